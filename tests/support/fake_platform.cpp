/*
 * Runs the repair, the undo or the whole program inside the test process and gathers what it
 * printed and how it ended in a RunResult. A runner builds its own console, keys, clock and random
 * numbers for one run, so two runs share nothing but the directory they are given. The results are
 * copied out after the last flush, before the fakes go out of scope.
 */
#include "fake_platform.h"

#include <algorithm>
#include <stdexcept>

#include "program/program_host.h"
#include "repair/repair_run.h"

namespace gx::testing {

ClockReading sampleTime() { return ClockReading{1995, 1, 5, 19, 5, 9, 0}; }

RunResult runInProcess(Directory& files, const RunOptions& options) {
  CaptureConsole console;
  ScriptedBytes bytes(options.keys);
  RunResult result;
  // ScriptedBytes calls this before it looks at the wait or at the end of the script, so beforeKey
  // can run several times for one position: with the key "n", a wait of kAloneMs and the read that
  // follows both report 0.
  bytes.hook = [&] {
    if (!console.pending.empty()) ++result.readsWithUnflushedOutput;
    if (options.beforeKey) options.beforeKey(bytes.used());
  };
  KeyReader keys(bytes);
  FixedClock clock(options.clock);
  // The list needs at least one value once a number is drawn, since uniform() takes its index
  // modulo the list's size.
  ListedRandom random(options.random);
  RepairRun run({files, console, keys, clock, random}, options.settings);
  result.exitStatus = run.run();
  // Text still pending would otherwise be missing from result.out.
  static_cast<void>(console.flush());
  result.out = console.out;
  result.err = console.err;
  // CaptureConsole writes a bell as '\a' into err, among the messages.
  result.bells = static_cast<int>(std::count(result.err.begin(), result.err.end(), '\a'));
  result.keysUsed = bytes.used();
  return result;
}

RunResult undoInProcess(Directory& files, Directory& journalFiles, const std::string& journalName,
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
  std::unique_ptr<Directory> files = openDirectory(dir, &error);
  if (!files) throw std::runtime_error("cannot open " + dir);
  return runInProcess(*files, options);
}

namespace {
// bytes_ is declared before keys_, because members are built in that order and keys_ is built on
// it.
class MemoryHost : public ProgramHost {
 public:
  MemoryHost(Directory& files, const RunOptions& options)
      : bytes_(options.keys), files_(files), keys_(bytes_), clock_(options.clock), random_(options.random),
        readAhead_(options.settings.readAhead) {}
  Console& console() override { return console_; }
  void showNamesAs(NameView) override {}  // never asked: no terminal, a UTF-8 locale
  bool isTerminal(int) override { return false; }
  bool isPipe(int) override { return false; }
  bool localeIsUtf8() override { return true; }
  // The path is ignored; the caller owns a new wrapper, while files_ stays with the test.
  std::unique_ptr<Directory> openDirectory(const std::string&, int*) override {
    return std::make_unique<DirectoryWrapper>(files_);
  }
  KeyReader& keys(bool) override { return keys_; }
  Clock& clock() override { return clock_; }
  Random& random() override { return random_; }
  std::size_t readAhead() const override { return readAhead_; }
  CaptureConsole console_;
  ScriptedBytes bytes_;

 private:
  Directory& files_;
  KeyReader keys_;
  FixedClock clock_;
  ListedRandom random_;
  std::size_t readAhead_;
};
}  // namespace

RunResult runProgramInProcess(Directory& files, const std::vector<std::string>& words, const RunOptions& options) {
  MemoryHost host(files, options);
  // argv needs writable characters, and its pointers hold as long as copies is not changed. Three
  // words give a count of 3 and four pointers, the last null.
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  RunResult result;
  result.exitStatus = runProgram(static_cast<int>(copies.size()), argv.data(), host);
  static_cast<void>(host.console_.flush());
  result.out = host.console_.out;
  result.err = host.console_.err;
  result.bells = static_cast<int>(std::count(result.err.begin(), result.err.end(), '\a'));
  result.keysUsed = host.bytes_.used();
  return result;
}

}  // namespace gx::testing
