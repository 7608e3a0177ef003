#pragma once

#include <cstddef>
#include <string>

namespace gx::testing {

// A small tmpfs of its own, for a real full disk or a read-only file system.
// Mounting needs root; where it is not allowed, mounted() is false and the
// test skips.
class TmpfsMount {
 public:
  explicit TmpfsMount(std::size_t bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool remountReadOnly();

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace gx::testing
