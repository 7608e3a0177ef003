#include "platform/files.h"

#include <fcntl.h>
#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/identity.h"

namespace gx {

std::string fileErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  if (error == kLockHeld) return "another holds its lock";
  return std::strerror(error);
}


namespace {

// Opens without creating, without becoming the controlling terminal, and
// without waiting on a FIFO or a device; then insists on a regular file,
// whose identity it gives. blocking: the descriptor is made to block again,
// for the reads and writes of a file kept open.
int openRegular(int dirFd, const std::string& name, int access, int* fd, FileIdentity* id, bool blocking = true) {
  int opened;
  do {
    opened = ::openat(dirFd, name.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  bool regular = false;
  if (const int error = posix::regularFileIdentity(opened, &regular, id); error != 0) {
    ::close(opened);
    return error;
  }
  if (!regular) {
    ::close(opened);
    return kNotRegularFile;
  }
  // Of the status flags it was opened with, only O_NONBLOCK is one that
  // F_SETFL sets: all of them cleared, it blocks again.
  if (blocking) ::fcntl(opened, F_SETFL, 0);
  *fd = opened;
  return 0;
}

class PosixFile : public RandomFile {
 public:
  // writeRefusal: why write access was refused at the opening, or 0.
  // identity: the file's, where the opening asked it already.
  PosixFile(int fd, int writeRefusal, std::optional<FileIdentity> identity = std::nullopt)
      : fd_(fd), writeRefusal_(writeRefusal), identity_(identity) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // The length from the file's end, not from fstat: see identityAt. Every
  // read and write gives its own offset, so the descriptor's own matters to
  // none of them.
  int size(std::uint64_t* bytes) override {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return errno;
    *bytes = static_cast<std::uint64_t>(end);
    return 0;
  }

  int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return errno;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *got = done;
    return 0;
  }

  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (writeRefusal_ != 0) return writeRefusal_;
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return EIO;
      done += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int sync() override {
    // A failed sync is a failed write: it is reported, never retried.
    return posix::syncData(fd_);
  }

  int writeRefusal() override { return writeRefusal_; }

  // An open file's identity never changes: it is asked once.
  int identity(FileIdentity* id) override {
    if (!identity_) {
      FileIdentity asked;
      if (const int error = posix::identityOf(fd_, &asked); error != 0) return error;
      identity_ = asked;
    }
    *id = *identity_;
    return 0;
  }

  int truncate(std::uint64_t length) override {
    int result;
    do {
      result = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
  int writeRefusal_;
  std::optional<FileIdentity> identity_;
};

// A file the program created: it knows its directory, its name and its
// identity, so that it can remove itself while that name still names it.
class PosixCreatedFile : public PosixFile {
 public:
  PosixCreatedFile(int fd, int dirFd, std::string name) : PosixFile(fd, 0), dirFd_(dirFd), name_(std::move(name)) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
      device_ = info.st_dev;
      inode_ = info.st_ino;
      known_ = true;
    }
  }
  // Only fstatat and unlinkat, on what was set at the creation: safe in a
  // signal handler.
  int removeIfStillNamed() override {
    struct stat info {};
    if (!known_) return ENOENT;
    if (::fstatat(dirFd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (info.st_dev != device_ || info.st_ino != inode_) return ENOENT;  // not ours any more
    return ::unlinkat(dirFd_, name_.c_str(), 0) == 0 ? 0 : errno;
  }

 private:
  int dirFd_;  // the directory's, which outlives the files it made
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool known_ = false;
};

// The directory's path for messages: absolute, as the operator gave it.
std::string pathForMessages(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return dir;
  cwd.resize(std::strlen(cwd.c_str()));
  if (dir.empty() || dir == ".") return cwd;
  return cwd + (cwd == "/" ? "" : "/") + dir;
}

// The data files of one directory, through POSIX calls.
class PosixDirectory : public Directory {
 public:
  // dirFd: the directory to work in, AT_FDCWD for the current one; owned from now on.
  // dir: the path it was opened by, made the directory's path for messages
  // when one first needs it (the program never changes its directory).
  PosixDirectory(int dirFd, std::string dir) : dirFd_(dirFd), dir_(std::move(dir)) {}
  ~PosixDirectory() override {
    if (dirFd_ != AT_FDCWD) ::close(dirFd_);
    for (const auto& [id, fd] : locks_) ::close(fd);
    for (const auto& [id, fd] : byteLocks_) ::close(fd);
  }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;
  int checkReadable(const std::string& name) override;
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override;
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override;
  int removeFile(const std::string& name) override;
  int identityOf(const std::string& name, FileIdentity* id) override {
    return posix::identityAt(dirFd_, name.c_str(), 0, id);
  }

  int findFile(const std::string& name, std::vector<std::string>* matches) override {
    matches->clear();
    struct stat info {};
    if (::fstatat(dirFd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      matches->push_back(name);
      return 0;
    }
    if (errno != ENOENT) return errno;
    const int fd = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
      if (sameButForCase(entry->d_name, name)) matches->push_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(matches->begin(), matches->end());
    return matches->empty() ? ENOENT : 0;
  }

  int lockDirectoryOf(const std::string& name) override {
    if (const int error = lockFarByteOf(name); error != 0) return error;
    // Once this directory's own lock is held, a file that lies in it (a
    // name without a slash, and no link) needs no further look.
    if (ownLocked_ && name.find('/') == std::string::npos) {
      struct stat info {};
      if (::fstatat(dirFd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(info.st_mode)) return 0;
    }
    // The directory where the file really lies: a directory of links to
    // another's files is that other directory.
    int fd = -1;
    bool own = false;
    if (const int error = realDirectoryOf(name, &fd, &own); error != 0) return error;
    FileIdentity id;
    if (const int error = posix::identityOf(fd, &id); error != 0) {
      ::close(fd);
      return error;
    }
    if (holds(locks_, id)) {
      ::close(fd);
      ownLocked_ = ownLocked_ || own;
      return 0;
    }
    int result;
    do {
      result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int error = errno == EWOULDBLOCK ? kLockHeld : errno;
      ::close(fd);
      return error;
    }
    locks_.emplace_back(id, fd);
    ownLocked_ = ownLocked_ || own;
    return 0;
  }

  // Beside the directory's lock, the lock that the Windows program takes on
  // the same files: one byte far past any record, exclusive, on a
  // descriptor that can write. A Windows program on this machine (under
  // wine) or on another that shares the folder (a file server maps its byte
  // locks to these) sees it, and this one sees theirs. An open file
  // description's lock, which closing another descriptor of the file does
  // not drop. 0, kLockHeld, or the error; a file that cannot be opened for
  // writing is not repaired, and needs none.
  int lockFarByteOf(const std::string& name) {
#ifdef F_OFD_SETLK
    int fd;
    do {
      fd = ::openat(dirFd_, name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EACCES || errno == EROFS || errno == EPERM ? 0 : errno;
    FileIdentity id;
    if (const int error = posix::identityOf(fd, &id); error != 0) {
      ::close(fd);
      return error;
    }
    if (holds(byteLocks_, id)) {
      ::close(fd);
      return 0;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kFarLockByte);
    lock.l_len = 1;
    int result;
    do {
      result = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int error = errno == EAGAIN || errno == EACCES ? kLockHeld : errno;
      ::close(fd);
      // Where the system or the file system has no such locks, the
      // directory's lock alone keeps two repairs apart, as ever.
      return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP ? 0 : error;
    }
    byteLocks_.emplace_back(id, fd);
#else
    static_cast<void>(name);
#endif
    return 0;
  }

  std::string where() const override {
    if (!where_) where_ = pathForMessages(dir_);
    return *where_;
  }

  int linkCount(const std::string& name, std::uint64_t* links) override {
    struct stat info {};
    if (::fstatat(dirFd_, name.c_str(), &info, 0) != 0) return errno;
    *links = static_cast<std::uint64_t>(info.st_nlink);
    return 0;
  }

 private:
  // Opens the directory that holds the file of this name once every
  // symbolic link on the way to it is followed, by reading the links
  // themselves (so that it needs no /proc). The directories on the way are
  // opened by the system, which follows their links too. *own: it is this
  // directory itself, the name no link.
  int realDirectoryOf(const std::string& name, int* dirFd, bool* own) const {
    int base = dirFd_;
    std::string path = name;
    // As many links as the system itself follows before ELOOP.
    for (int hops = 0; hops <= 40; ++hops) {
      struct stat info {};
      if (::fstatat(base, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
      const std::size_t slash = path.rfind('/');
      const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      if (!S_ISLNK(info.st_mode)) {
        const int fd = ::openat(base, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        *dirFd = fd;
        *own = hops == 0 && slash == std::string::npos;
        return 0;
      }
      std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
      const ssize_t length = ::readlinkat(base, path.c_str(), target.data(), target.size());
      if (length < 0) return errno;
      if (static_cast<std::size_t>(length) >= target.size()) return ENAMETOOLONG;  // it grew meanwhile
      target.resize(static_cast<std::size_t>(length));
      if (target.empty()) return ENOENT;
      if (target[0] == '/') {
        base = AT_FDCWD;
        path = target;
      } else {
        path = dir + "/" + target;
      }
    }
    return ELOOP;
  }

  int dirFd_;
  std::string dir_;
  mutable std::optional<std::string> where_;
  // The locks held, each by a descriptor of its own, so that a lock is this
  // file system's alone: of the directories, and of the files' far bytes.
  using Locks = std::vector<std::pair<FileIdentity, int>>;
  static bool holds(const Locks& locks, const FileIdentity& id) {
    return std::ranges::any_of(locks, [&](const auto& held) { return held.first == id; });
  }
  Locks locks_;
  Locks byteLocks_;
  // This directory's own lock is among locks_.
  bool ownLocked_ = false;
};

}  // namespace


std::unique_ptr<Directory> openDirectory(const std::string& dir, int* error) {
  if (dir.empty()) return std::make_unique<PosixDirectory>(AT_FDCWD, dir);
  int fd;
  do {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  return std::make_unique<PosixDirectory>(fd, dir);
}

int PosixDirectory::checkReadable(const std::string& name) {
  int fd = -1;
  FileIdentity id;
  // Closed at once: it is never read, so it may stay non-blocking.
  int error = openRegular(dirFd_, name, O_RDONLY, &fd, &id, false);
  if (error != 0) return error;
  return ::close(fd) == 0 ? 0 : errno;
}

int PosixDirectory::openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) {
  return openRecordFileWith(readOnly, [&](FileAccess access, int writeRefusal) {
    const int flags = access == FileAccess::kReadWrite ? O_RDWR : access == FileAccess::kWriteOnly ? O_WRONLY : O_RDONLY;
    int fd = -1;
    FileIdentity id;
    if (const int error = openRegular(dirFd_, name, flags, &fd, &id); error != 0) return error;
    *file = std::make_unique<PosixFile>(fd, writeRefusal, id);
    return 0;
  });
}

namespace {
// Makes durable the entries of the directory that holds name (relative to
// dirFd).
int syncDirectoryOf(int dirFd, const std::string& name) {
  const std::string slash = name.find('/') == std::string::npos ? "." : name.substr(0, name.rfind('/') + 1);
  const int dir = ::openat(dirFd, slash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;  // a directory that cannot be opened cannot be synced either
  const int synced = ::fsync(dir);
  const int error = errno;
  ::close(dir);
  return synced == 0 ? 0 : error;
}
}  // namespace

int PosixDirectory::createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) {
  int fd;
  do {
    fd = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // The new name itself must survive a crash, or the journal is lost with it;
  // a file whose name could not be made durable goes again.
  if (const int error = syncDirectoryOf(dirFd_, name); error != 0) {
    ::close(fd);
    ::unlinkat(dirFd_, name.c_str(), 0);
    return error;
  }
  *file = std::make_unique<PosixCreatedFile>(fd, dirFd_, name);
  return 0;
}

int PosixDirectory::removeFile(const std::string& name) {
  if (::unlinkat(dirFd_, name.c_str(), 0) != 0) return errno;
  return syncDirectoryOf(dirFd_, name);
}

}  // namespace gx
