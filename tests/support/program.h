#pragma once

#include <string>
#include <vector>

namespace gx::testing {

// What one run of the built program left behind.
struct ProgramResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;       // the signal that ended it, or 0
};

// Where the program's standard output goes.
enum class Output {
  kFile,        // a file, read back into ProgramResult::out
  kClosed,      // nowhere: the descriptor is closed
  kBrokenPipe,  // a pipe whose reader has already gone
};

// Runs the built gxshpfix in dir with input as its standard input (a file),
// and collects standard output and standard error.
ProgramResult runProgram(const std::string& dir, const std::string& input,
                         const std::vector<std::string>& args = {}, Output output = Output::kFile);

// The path of the built program.
const char* programPath();

// The built program run in dir under strace, with its fdatasync calls (or
// those of another system call) slowed or failed as the inject spec says
// ("delay_enter=25000", "error=ENOSPC", ":when=1" for the first alone), as
// on a slow or full disk; standard input from the file keys in dir,
// standard output and error into out and err there.
class SlowSyncRun {
 public:
  SlowSyncRun(const std::string& dir, const std::string& arguments, const std::string& inject,
              const std::string& call = "fdatasync");
  // The program, strace's only child; 0 when it has ended.
  int program() const;
  // Waits for strace to end; its wait status.
  int wait();

 private:
  int strace_ = -1;
};

// Whether strace is there to run a SlowSyncRun.
bool straceAvailable();

}  // namespace gx::testing
