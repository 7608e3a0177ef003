// Runs the whole repair on whatever three files and keys the fuzzer makes up,
// and stops at the first broken promise.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_platform.h"
#include "promises.h"
#include "temp_dir.h"

namespace {

gx::testing::TempDir& workDir() {
  static gx::testing::TempDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gx::testing;
  if (size > 64 * 1024) return -1;
  const FuzzCase c = decodeFuzzCase(data, size);
  const std::string& dir = workDir().path();
  c.files.writeTo(dir);

  RunOptions options;
  options.keys = c.keys;
  options.random = {0.25, 0.999999};
  const RunResult result = runInProcess(dir, options);

  const GameFiles after = GameFiles::readFrom(dir);
  const std::string broken = brokenPromise(c.files, after, result.out, result.exitStatus);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\n--- transcript ---\n%s\n--- errors ---\n%s\n", broken.c_str(),
                 result.out.c_str(), result.err.c_str());
    std::abort();
  }
  return 0;
}
