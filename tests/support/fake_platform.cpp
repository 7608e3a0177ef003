#include "fake_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "repair/repair_run.h"

namespace gx::testing {

ClockReading sampleTime() { return ClockReading{1995, 1, 5, 19, 5, 9, 0}; }

RunResult runInProcess(const std::string& dir, const RunOptions& options) {
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) throw std::runtime_error("cannot open " + dir);
  PosixFileSystem posixFiles(dirFd);
  CaptureConsole console;
  ScriptedBytes bytes(options.keys);
  RunResult result;
  bytes.hook = [&] {
    if (!console.pending.empty()) ++result.readsWithUnflushedOutput;
  };
  KeyReader keys(bytes);
  FixedClock clock(options.clock);
  ListedRandom random(options.random);
  RepairRun run({options.files != nullptr ? *options.files : posixFiles, console, keys, clock, random});
  result.exitStatus = run.run();
  ::close(dirFd);
  console.flush();
  result.out = console.out;
  result.err = console.err;
  result.bells = static_cast<int>(std::count(result.err.begin(), result.err.end(), '\a'));
  result.keysUsed = bytes.used();
  return result;
}

}  // namespace gx::testing
