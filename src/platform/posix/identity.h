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

// The identity in a stat: device and inode, and the birth time where the
// system's stat has one (the BSDs and macOS).
inline FileIdentity fromStat(const struct stat& info) {
  std::uint64_t birth = 0;
#if defined(__APPLE__)
  birth = static_cast<std::uint64_t>(info.st_birthtimespec.tv_sec) * 1000000000u +
          static_cast<std::uint64_t>(info.st_birthtimespec.tv_nsec);
#elif defined(__FreeBSD__) || defined(__NetBSD__)
  birth = static_cast<std::uint64_t>(info.st_birthtim.tv_sec) * 1000000000u +
          static_cast<std::uint64_t>(info.st_birthtim.tv_nsec);
#endif
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), birth};
}

#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
// The identity in a statx asked for the inode and the birth time.
inline FileIdentity fromStatx(const struct statx& info) {
  const std::uint64_t birth =
      (info.stx_mask & STATX_BTIME) != 0
          ? static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec
          : 0;
  return {static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
          static_cast<std::uint64_t>(info.stx_ino), birth};
}
#endif

// The identity (device and inode, and birth time) of name relative to dirFd. On Linux the
// file is asked for its identity alone (statx): a file asked for its times is
// given a new, finer change time by its next write (the kernel's multigrain
// timestamps), and that makes each later fdatasync commit the file system's
// journal too, a third again as long. Elsewhere, and in the portable build,
// fstatat serves.
inline int identityAt(int dirFd, const char* name, int flags, FileIdentity* id) {
#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
  // The birth time asks for no change or modification time, so it leaves
  // the next write's timestamps as coarse as they were.
  struct statx info {};
  if (::statx(dirFd, name, flags, STATX_INO | STATX_BTIME, &info) == 0) {
    *id = fromStatx(info);
    return 0;
  }
  if (errno != ENOSYS) return errno;
#endif
  struct stat old {};
  if (::fstatat(dirFd, name, &old, flags) != 0) return errno;
  *id = fromStat(old);
  return 0;
}

// Whether the open file fd is a regular file, and its identity, in one
// look (on Linux one that asks for no times, as identityAt's).
inline int regularFileIdentity(int fd, bool* regular, FileIdentity* id) {
#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
  struct statx info {};
  const int asked = ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_BTIME, &info);
  if (asked != 0 && errno != ENOSYS) return errno;
  if (asked == 0 && (info.stx_mask & STATX_TYPE) != 0) {
    *regular = S_ISREG(info.stx_mode);
    *id = fromStatx(info);
    return 0;
  }
#endif
  struct stat old {};
  if (::fstat(fd, &old) != 0) return errno;
  *regular = S_ISREG(old.st_mode);
  *id = fromStat(old);
  return 0;
}

// The identity of the open file fd.
inline int identityOf(int fd, FileIdentity* id) {
#if defined(__linux__) && !defined(GXSHPFIX_PORTABLE)
  return identityAt(fd, "", AT_EMPTY_PATH, id);
#else
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  *id = fromStat(info);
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
