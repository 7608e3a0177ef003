#include "tmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace gx::testing {

TmpfsMount::TmpfsMount(std::size_t bytes) {
  // mkdtemp replaces the six X's in place, so pattern then holds the real path.
  std::string pattern = "/tmp/gxshpfix-mount-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a mount point");
  path_ = pattern;
  const std::string size = "size=" + std::to_string(bytes);
  // Without root the mount is not even tried, and mounted_ stays false.
  mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  // A detached mount leaves the tree even while files in it are open, so rmdir finds the bare
  // directory.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  ::rmdir(path_.c_str());
}

bool TmpfsMount::remountReadOnly() {
  return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

}  // namespace gx::testing
