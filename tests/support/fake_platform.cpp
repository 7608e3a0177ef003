#include "fake_platform.h"

#include <algorithm>
#include <stdexcept>

#include "repair/repair_run.h"

namespace gx::testing {

ClockReading sampleTime() { return ClockReading{1995, 1, 5, 19, 5, 9, 0}; }

RunResult runInProcess(FileSystem& files, const RunOptions& options) {
  CaptureConsole console;
  ScriptedBytes bytes(options.keys);
  RunResult result;
  bytes.hook = [&] {
    if (!console.pending.empty()) ++result.readsWithUnflushedOutput;
    if (options.beforeKey) options.beforeKey(bytes.used());
  };
  KeyReader keys(bytes);
  FixedClock clock(options.clock);
  ListedRandom random(options.random);
  RepairRun run({files, console, keys, clock, random}, options.settings);
  result.exitStatus = run.run();
  static_cast<void>(console.flush());
  result.out = console.out;
  result.err = console.err;
  result.bells = static_cast<int>(std::count(result.err.begin(), result.err.end(), '\a'));
  result.keysUsed = bytes.used();
  return result;
}

RunResult undoInProcess(FileSystem& files, FileSystem& journalFiles, const std::string& journalName,
                        UndoSettings settings) {
  CaptureConsole console;
  RunResult result;
  result.exitStatus = runUndo(files, journalFiles, journalName, console, settings);
  static_cast<void>(console.flush());
  result.out = console.out;
  result.err = console.err;
  return result;
}

RunResult runInProcess(const std::string& dir, const RunOptions& options) {
  int error = 0;
  std::unique_ptr<FileSystem> files = openDirectory(dir, &error);
  if (!files) throw std::runtime_error("cannot open " + dir);
  return runInProcess(*files, options);
}

}  // namespace gx::testing
