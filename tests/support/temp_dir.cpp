/*
 * Makes a randomly named directory under the system's temporary directory and removes it with its
 * contents on destruction.
 */
#include "temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace gx::testing {

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device entropy;
  std::mt19937_64 names(entropy());
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path candidate = base / ("gxshpfix-test-" + std::to_string(names()));
    std::error_code error;
    // False for a name already taken as well as for an error; either way another name is tried.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace gx::testing
