/*
 * Starts the built program as a child process and gathers what it leaves behind. runProgram sends
 * the three standard streams through scratch files, waits for the end and reads the output back.
 * SlowSyncRun instead returns while the program still runs under strace, so that a test can look
 * up its process with program and must then call wait.
 */
#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "fixture.h"
#include "temp_dir.h"

namespace gx::testing {

const char* programPath() { return GXSHPFIX_PROGRAM; }

ProgramResult runProgram(const std::string& dir, const std::string& input, const std::vector<std::string>& args,
                         Output output) {
  TempDir scratch;
  const std::string inPath = scratch.file("stdin");
  const std::string outPath = scratch.file("stdout");
  const std::string errPath = scratch.file("stderr");
  fixture::writeFile(inPath, fixture::Bytes(input.begin(), input.end()));

  std::vector<std::string> argv = {programPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  // execv wants a null-terminated array of writable pointers; these point into the strings of
  // argv, which must stay unchanged until the call.
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  int brokenPipe[2] = {-1, -1};
  // The read end is closed before the fork, so the child never has a reader for its output, not
  // even itself.
  if (output == Output::kBrokenPipe) {
    if (::pipe(brokenPipe) != 0) throw std::runtime_error("pipe failed");
    ::close(brokenPipe[0]);
  }
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The files are opened before chdir, so that their paths resolve from the test's own
    // directory.
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit leaves without running the exit handlers and stream flushes that the child inherited
    // from the test.
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(output == Output::kBrokenPipe ? brokenPipe[1] : out, 1);
    ::dup2(err, 2);
    if (output == Output::kClosed) ::close(1);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  if (brokenPipe[1] >= 0) ::close(brokenPipe[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  ProgramResult result;
  const fixture::Bytes out = fixture::readFile(outPath);
  const fixture::Bytes err = fixture::readFile(errPath);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  // Only one of these two applies; the other field keeps its default of -1 or 0.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// dir and the program's path stand in single quotes in the shell command, so neither may contain
// one; arguments is left for the shell to split.
SlowSyncRun::SlowSyncRun(const std::string& dir, const std::string& arguments, const std::string& inject,
                         const std::string& call) {
  // The leak checker of a sanitized build cannot work under strace (ptrace),
  // and would fail the program's exit status for it.
  const std::string run = "cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 exec strace -qq -o /dev/null -e trace=" +
                          call + " -e inject=" + call + ":" + inject + " '" + programPath() + "' " + arguments +
                          " < keys > out 2> err";
  // The shell replaces itself with strace through exec, so this process id becomes strace's own,
  // which program needs to find the child.
  strace_ = ::fork();
  if (strace_ < 0) throw std::runtime_error("fork failed");
  if (strace_ == 0) {
    ::execl("/bin/sh", "sh", "-c", run.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

// The kernel lists the child process ids as text; atoi takes the first and makes 0 of an empty
// list, which is also what strace shows before it has started the program.
int SlowSyncRun::program() const {
  const std::string children = "/proc/" + std::to_string(strace_) + "/task/" + std::to_string(strace_) + "/children";
  const fixture::Bytes listed = fixture::readFile(children);
  return std::atoi(std::string(listed.begin(), listed.end()).c_str());
}

// The status is undecoded: read it with WIFEXITED and its kin.
int SlowSyncRun::wait() {
  int status = 0;
  ::waitpid(strace_, &status, 0);
  return status;
}

bool straceAvailable() { return std::system("command -v strace > /dev/null 2>&1") == 0; }

}  // namespace gx::testing
