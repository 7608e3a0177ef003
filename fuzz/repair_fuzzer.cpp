// Runs the whole repair on whatever three files and keys the fuzzer makes up,
// and stops at the first broken promise.

#include <cstdio>
#include <cstdlib>

#include "promises.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return -1;
  const std::string broken = gx::testing::checkFuzzCase(gx::testing::decodeFuzzCase(data, size));
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
