#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>

#include "platform/files.h"

namespace gx::posix {

// The identity (device and inode) of name relative to dirFd, or of dirFd
// itself with AT_EMPTY_PATH and "". The file is asked for its identity alone:
// a file asked for its times is given a new, finer change time by its next
// write (the kernel's multigrain timestamps), and that makes each later
// fdatasync commit the file system's journal too, a third again as long.
inline int identityAt(int dirFd, const char* name, int flags, FileIdentity* id) {
  struct statx info {};
  if (::statx(dirFd, name, flags, STATX_INO, &info) == 0) {
    *id = {static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
           static_cast<std::uint64_t>(info.stx_ino)};
    return 0;
  }
  if (errno != ENOSYS) return errno;
  struct stat old {};
  if (::fstatat(dirFd, name, &old, flags) != 0) return errno;
  *id = {static_cast<std::uint64_t>(old.st_dev), static_cast<std::uint64_t>(old.st_ino)};
  return 0;
}

}  // namespace gx::posix
