// gxshpfix: finds and repairs the ships of a GX4004 game whose records
// disagree with the players' records, in the current directory.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <exception>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/random.h"
#include "platform/terminal.h"
#include "repair/repair_run.h"

int main() {
  // A closed pipe on standard output is reported as a failed write, not
  // suffered as a silent death.
  ::signal(SIGPIPE, SIG_IGN);

  gx::FdConsole console(STDOUT_FILENO, STDERR_FILENO);
  try {
    gx::PosixFileSystem files(AT_FDCWD);
    gx::TerminalSession terminal(STDIN_FILENO);
    gx::FdByteSource bytes(STDIN_FILENO, terminal.isTerminal());
    gx::KeyReader keys(bytes);
    gx::SystemClock clock;
    gx::SeededRandom random;
    gx::RepairRun run({files, console, keys, clock, random});
    return run.run();
  } catch (const std::exception& failure) {
    console.error(failure.what());
    return gx::kExitFailure;
  }
}
