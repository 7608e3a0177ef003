#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <cstdint>

#include "platform/files.h"

namespace gx::posix {

// The identity (device and inode) of name relative to dirFd. On Linux the
// file is asked for its identity alone (statx): a file asked for its times is
// given a new, finer change time by its next write (the kernel's multigrain
// timestamps), and that makes each later fdatasync commit the file system's
// journal too, a third again as long. Elsewhere, and in the portable build,
// fstatat serves.
inline int identityAt(int dirFd, const char* name, int flags, FileIdentity* id) {
#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
  struct statx info {};
  if (::statx(dirFd, name, flags, STATX_INO, &info) == 0) {
    *id = {static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
           static_cast<std::uint64_t>(info.stx_ino)};
    return 0;
  }
  if (errno != ENOSYS) return errno;
#endif
  struct stat old {};
  if (::fstatat(dirFd, name, &old, flags) != 0) return errno;
  *id = {static_cast<std::uint64_t>(old.st_dev), static_cast<std::uint64_t>(old.st_ino)};
  return 0;
}

// The identity of the open file fd.
inline int identityOf(int fd, FileIdentity* id) {
#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
  return identityAt(fd, "", AT_EMPTY_PATH, id);
#else
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  *id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return 0;
#endif
}

// Makes what was written to fd durable: its data, and what finds it again.
// macOS's fsync leaves the data in the drive's cache, F_FULLFSYNC does not;
// a system without fdatasync has fsync.
inline int syncData(int fd) {
#if defined(F_FULLFSYNC)
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd) == 0 ? 0 : errno;
#else
  return ::fsync(fd) == 0 ? 0 : errno;
#endif
}

}  // namespace gx::posix
