#include "platform/files.h"

#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/wide.h"

// After windows.h, which it builds on.
#include <sddl.h>

namespace gx {

namespace windows {

namespace {
constexpr int kWindowsCode = 0x20000000;  // marks a Windows error code
}  // namespace

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return L"";
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string narrow(const std::wstring& utf16) {
  if (utf16.empty()) return "";
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), n, nullptr, nullptr);
  return text;
}

int fromWindows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return kWindowsCode | static_cast<int>(code & 0x0FFFFFFF);
  }
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool isConsole(int fd) {
  const auto ask = [fd] {
    DWORD mode = 0;
    const HANDLE h = handleOf(fd);
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
  };
  if (fd < 0 || fd > 2) return ask();
  static std::atomic<signed char> known[3] = {-1, -1, -1};
  signed char answer = known[fd].load();
  if (answer < 0) {
    answer = ask() ? 1 : 0;
    known[fd].store(answer);
  }
  return answer == 1;
}

}  // namespace windows

using windows::fromWindows;
using windows::narrow;
using windows::widen;

std::string fileErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  if (error == kLockHeld) return "another holds its lock";
  if ((error & 0x20000000) != 0) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error & 0x0FFFFFFF), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : L"";
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' ')) {
      message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error & 0x0FFFFFFF) : narrow(message);
  }
  return std::strerror(error);
}

namespace {

// The names that Windows takes for devices in every directory: such a file is
// never a data file, and opening one (a serial port) could block.
bool isDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
    return true;
  }
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

// Where a positioned read or write of a synchronous handle starts.
OVERLAPPED at(std::uint64_t position) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

FileIdentity identityOfHandle(HANDLE h, int* error) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) {
    *error = fromWindows(::GetLastError());
    return {};
  }
  *error = 0;
  // No birth time: the creation time a file system reports is not kept
  // steady everywhere (wine on Linux moves it with each change), and an
  // identity must not change while the run writes the file.
  return {info.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | static_cast<std::uint64_t>(info.nFileIndexLow)};
}

class WindowsFile : public RandomFile {
 public:
  // created: the program made it, with DELETE access.
  WindowsFile(HANDLE h, int writeRefusal, bool created = false)
      : h_(h), writeRefusal_(writeRefusal), created_(created) {}
  // Opened without FILE_SHARE_DELETE: no one renames or removes it while it
  // is open, so its name names it.
  bool keepsItsName() override { return true; }
  // Deleted when its last handle closes, as the process ends.
  int removeIfStillNamed() override {
    if (!created_) return ENOTSUP;
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(h_, FileDispositionInfo, &disposition, sizeof disposition)
               ? 0
               : fromWindows(::GetLastError());
  }
  ~WindowsFile() override { ::CloseHandle(h_); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  int size(std::uint64_t* bytes) override {
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(h_, &length)) return fromWindows(::GetLastError());
    *bytes = static_cast<std::uint64_t>(length.QuadPart);
    return 0;
  }

  // Read from the file's position, set first, rather than with an OVERLAPPED
  // offset: a read given an OVERLAPPED posts its completion (under wine, a
  // round trip to its server for every read). Only this thread reads the
  // data files.
  int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      LARGE_INTEGER position{};
      position.QuadPart = static_cast<LONGLONG>(offset + done);
      if (!::SetFilePointerEx(h_, position, nullptr, FILE_BEGIN)) {
        *got = done;
        return fromWindows(::GetLastError());
      }
      DWORD n = 0;
      if (!::ReadFile(h_, buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &n, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        *got = done;
        return fromWindows(code);
      }
      if (n == 0) break;
      done += n;
    }
    *got = done;
    return 0;
  }

  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (writeRefusal_ != 0) return writeRefusal_;
    std::size_t done = 0;
    while (done < data.size()) {
      OVERLAPPED where = at(offset + done);
      DWORD n = 0;
      if (!::WriteFile(h_, data.data() + done, static_cast<DWORD>(data.size() - done), &n, &where)) {
        return fromWindows(::GetLastError());
      }
      if (n == 0) return EIO;
      done += n;
    }
    return 0;
  }

  // A failed flush is a failed write: it is reported, never retried.
  int sync() override { return ::FlushFileBuffers(h_) ? 0 : fromWindows(::GetLastError()); }

  int truncate(std::uint64_t length) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end) ? 0 : fromWindows(::GetLastError());
  }

  int writeRefusal() override { return writeRefusal_; }

  int identity(FileIdentity* id) override {
    int error = 0;
    *id = identityOfHandle(h_, &error);
    return error;
  }

 private:
  HANDLE h_;
  int writeRefusal_;
  bool created_;
};

// Opens an existing regular disk file, sharing reading and writing with the
// game and taking no lock; never creates one and never blocks.
int openRegular(const std::wstring& path, const std::string& name, DWORD access, HANDLE* h) {
  if (isDeviceName(name)) return kNotRegularFile;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fromWindows(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kNotRegularFile;
  // A file marked read-only is never written, whoever could open it so (an
  // administrator, or root under wine).
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (access & GENERIC_WRITE) != 0) return EACCES;
  // Shared for reading and writing (the game's own handles), not for
  // deletion: while the run holds the file, its name stays its own.
  HANDLE opened = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return fromWindows(::GetLastError());
  if (::GetFileType(opened) != FILE_TYPE_DISK) {
    ::CloseHandle(opened);
    return kNotRegularFile;
  }
  *h = opened;
  return 0;
}

// The security of a file for the user who runs the program alone; none (the
// folder's) where it cannot be made.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    wchar_t* sid = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
      ::LocalFree(sid);
      if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                 nullptr)) {
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
      }
    }
    ::CloseHandle(token);
  }
  ~OwnerOnly() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

class WindowsDirectory : public Directory {
 public:
  explicit WindowsDirectory(std::wstring dir) : dir_(std::move(dir)) {}
  ~WindowsDirectory() override {
    for (const auto& [name, mutex] : locks_) {
      ::ReleaseMutex(mutex);
      ::CloseHandle(mutex);
    }
    for (HANDLE file : lockedFiles_) ::CloseHandle(file);  // its byte lock goes with it
  }
  WindowsDirectory(const WindowsDirectory&) = delete;
  WindowsDirectory& operator=(const WindowsDirectory&) = delete;
  std::string where() const override { return narrow(dir_); }

  int checkReadable(const std::string& name) override {
    HANDLE h = nullptr;
    if (int error = openRegular(path(name), name, GENERIC_READ, &h); error != 0) return error;
    return ::CloseHandle(h) ? 0 : fromWindows(::GetLastError());
  }

  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
    return openRecordFileWith(readOnly, [&](FileAccess access, int writeRefusal) {
      const DWORD rights = access == FileAccess::kReadWrite  ? GENERIC_READ | GENERIC_WRITE
                           : access == FileAccess::kWriteOnly ? static_cast<DWORD>(GENERIC_WRITE)
                                                              : static_cast<DWORD>(GENERIC_READ);
      HANDLE h = nullptr;
      if (const int error = openRegular(path(name), name, rights, &h); error != 0) return error;
      *file = std::make_unique<WindowsFile>(h, writeRefusal);
      return 0;
    });
  }

  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override {
    // With DELETE, so that the Ctrl-C handler can have a journal that
    // records no write removed as the program ends.
    // Its owner's alone, as it holds copies of player records: a protected
    // DACL that grants the user who runs the program, and nobody else.
    OwnerOnly owner;
    HANDLE h = ::CreateFileW(path(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                             owner.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fromWindows(::GetLastError());
    *file = std::make_unique<WindowsFile>(h, 0, true);
    return 0;
  }

  int removeFile(const std::string& name) override {
    return ::DeleteFileW(path(name).c_str()) ? 0 : fromWindows(::GetLastError());
  }

  int identityOf(const std::string& name, FileIdentity* id) override {
    HANDLE h = ::CreateFileW(path(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fromWindows(::GetLastError());
    int error = 0;
    *id = identityOfHandle(h, &error);
    ::CloseHandle(h);
    return error;
  }

  // The system tells no case in names: the file asked for is found whatever
  // the case, and named as the folder holds it.
  int findFile(const std::string& name, std::vector<std::string>* matches) override {
    matches->clear();
    if (::GetFileAttributesW(path(name).c_str()) == INVALID_FILE_ATTRIBUTES) return fromWindows(::GetLastError());
    WIN32_FIND_DATAW found{};
    const bool plain = name.find_first_of("*?") == std::string::npos;
    HANDLE search = plain ? ::FindFirstFileW(path(name).c_str(), &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) {
      matches->push_back(name);
      return 0;
    }
    ::FindClose(search);
    const std::size_t slash = name.find_last_of("\\/");
    matches->push_back((slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) +
                       windows::narrow(found.cFileName));
    return 0;
  }

  // A named mutex of the full path of the folder where the file really lies
  // (links resolved), in the global namespace so that every session of this
  // machine sees it; and, for another machine that shares the folder, a lock
  // of one byte of the file far past any record, which the file server
  // keeps. No file is made among the game's, and the game, whose records lie
  // far below that byte, is not held off.
  int lockDirectoryOf(const std::string& file) override {
    if (const int error = lockFarByteOf(file); error != 0) return error;
    std::wstring folder = dir_;
    HANDLE h = ::CreateFileW(path(file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      wchar_t final[MAX_PATH * 4];
      const DWORD length = ::GetFinalPathNameByHandleW(h, final, MAX_PATH * 4, FILE_NAME_NORMALIZED);
      ::CloseHandle(h);
      if (length > 0 && length < MAX_PATH * 4) {
        const std::wstring resolved(final, length);
        const std::size_t slash = resolved.find_last_of(L"\\/");
        if (slash != std::wstring::npos) folder = resolved.substr(0, slash);
      }
    }
    std::wstring name = L"Global\\gxshpfix-lock:";
    for (wchar_t c : folder) name += c == L'\\' ? L'/' : static_cast<wchar_t>(::towlower(c));
    if (name.size() > MAX_PATH) name.resize(MAX_PATH);
    for (const auto& [held, mutex] : locks_) {
      if (held == name) return 0;
    }
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return fromWindows(::GetLastError());
    const DWORD waited = ::WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      locks_.emplace_back(name, mutex);
      return 0;
    }
    ::CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? kLockHeld : fromWindows(::GetLastError());
  }

  // The byte lock of lockDirectoryOf: 0, kLockHeld, or the error.
  // On a handle that can write: an exclusive lock on one that can only read
  // is a shared one to some (wine, and so the Linux program beside it, and a
  // file server's POSIX side). A file that cannot be opened for writing is
  // not repaired, and needs none.
  int lockFarByteOf(const std::string& file) {
    const DWORD attributes = ::GetFileAttributesW(path(file).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return 0;
    HANDLE h = ::CreateFileW(path(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT ? 0 : fromWindows(code);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info)) {
      for (HANDLE held : lockedFiles_) {
        BY_HANDLE_FILE_INFORMATION other{};
        if (::GetFileInformationByHandle(held, &other) && other.dwVolumeSerialNumber == info.dwVolumeSerialNumber &&
            other.nFileIndexHigh == info.nFileIndexHigh && other.nFileIndexLow == info.nFileIndexLow) {
          ::CloseHandle(h);
          return 0;  // held already
        }
      }
    }
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(kFarLockByte);
    where.OffsetHigh = static_cast<DWORD>(kFarLockByte >> 32);
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
      const DWORD code = ::GetLastError();
      ::CloseHandle(h);
      return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? kLockHeld : fromWindows(code);
    }
    lockedFiles_.push_back(h);
    return 0;
  }

  int linkCount(const std::string& file, std::uint64_t* links) override {
    HANDLE h = ::CreateFileW(path(file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fromWindows(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = ::GetFileInformationByHandle(h, &info) != 0;
    const DWORD code = ::GetLastError();
    ::CloseHandle(h);
    if (!got) return fromWindows(code);
    *links = info.nNumberOfLinks;
    return 0;
  }

 private:
  std::wstring path(const std::string& name) const {
    const std::wstring wide = widen(name);
    // A name with a drive or a leading slash stands for itself.
    if (wide.size() > 1 && (wide[1] == L':' || wide[0] == L'\\' || wide[0] == L'/')) return wide;
    return dir_ + L"\\" + wide;
  }

  std::wstring dir_;
  std::vector<std::pair<std::wstring, HANDLE>> locks_;  // the mutexes held, by name
  std::vector<HANDLE> lockedFiles_;                     // the files whose far byte is locked
};

}  // namespace

std::unique_ptr<Directory> openDirectory(const std::string& dir, int* error) {
  const std::wstring asked = dir.empty() ? L"." : widen(dir);
  const DWORD n = ::GetFullPathNameW(asked.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  if (n == 0 || ::GetFullPathNameW(asked.c_str(), n, full.data(), nullptr) == 0) {
    *error = fromWindows(::GetLastError());
    return nullptr;
  }
  full.resize(::wcslen(full.c_str()));
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = fromWindows(::GetLastError());
    return nullptr;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *error = ENOTDIR;
    return nullptr;
  }
  return std::make_unique<WindowsDirectory>(full);
}

}  // namespace gx
