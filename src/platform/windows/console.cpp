/*
 * Writes a whole text to a descriptor, as UTF-16 to a console and as unchanged bytes to anything
 * else, and tells which disk file a descriptor leads to.
 */
#include "platform/console.h"

#include "platform/windows/wide.h"

namespace gx {

using windows::fromWindows;
using windows::handleOf;

int writeAll(int fd, std::string_view data) {
  if (fd < 0) return 0;  // a stream taken off
  HANDLE h = handleOf(fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return EBADF;
  if (windows::isConsole(fd)) {
    // A console window shows text as UTF-16: names arrive here as UTF-8.
    const std::wstring wide = windows::widen(std::string(data));
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD n = 0;
      if (!::WriteConsoleW(h, wide.data() + done, static_cast<DWORD>(wide.size() - done), &n, nullptr)) {
        return fromWindows(::GetLastError());
      }
      // Counted in UTF-16 units, not UTF-8 bytes: when 10 of 25 are taken, the next call starts at
      // 10 and offers 15.
      done += n;
    }
    return 0;
  }
  while (!data.empty()) {
    DWORD n = 0;
    if (!::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr)) return fromWindows(::GetLastError());
    data.remove_prefix(n);
  }
  return 0;
}

// Built from the same volume serial and file index as identityOfHandle, so the two compare equal
// for one file. On false, for a pipe or console too, *id is left untouched.
bool streamIdentity(int fd, FileIdentity* id) {
  HANDLE h = handleOf(fd);
  BY_HANDLE_FILE_INFORMATION info{};
  if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)) {
    return false;
  }
  *id = FileIdentity{info.dwVolumeSerialNumber, static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 |
                                                    static_cast<std::uint64_t>(info.nFileIndexLow)};
  return true;
}

}  // namespace gx
