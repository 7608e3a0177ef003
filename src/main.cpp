// gxshpfix: finds and repairs the ships of a GX4004 game whose records
// disagree with the players' records.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "options.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/names.h"
#include "platform/random.h"
#include "platform/terminal.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"

namespace {

// Makes sure that file descriptors 0, 1 and 2 are open, so that no data file
// can be opened under one of their numbers and receive the console's text.
// Returns false when standard output itself was closed.
bool secureStandardFiles() {
  bool outputOpen = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) outputOpen = false;
    const int filler = ::open("/dev/null", O_RDWR);
    if (filler != fd) {
      // /dev/null cannot be had: go no further than this.
      ::_exit(gx::kExitFailure);
    }
  }
  return outputOpen;
}

// The directory of the data files, open for the whole run.
struct DataDirectory {
  int fd = AT_FDCWD;
  ~DataDirectory() {
    if (fd != AT_FDCWD) ::close(fd);
  }
};

int runRepair(const gx::Options& options, gx::Console& console) {
  DataDirectory dir;
  if (options.directory) {
    dir.fd = ::open(options.directory->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) {
      dir.fd = AT_FDCWD;
      console.error("cannot work in " + *options.directory + ": " + std::strerror(errno));
      return gx::kExitFailure;
    }
  }
  gx::PosixFileSystem files(dir.fd);
  gx::PosixFileSystem startFiles(AT_FDCWD);  // a journal is named from where the program started
  if (options.action == gx::Options::Action::kUndo) {
    return gx::runUndo(files, startFiles, *options.undoFile, console, {options.checkOnly, options.force});
  }
  // A check-only run reads no key, so it leaves the terminal alone.
  std::optional<gx::TerminalSession> terminal;
  if (!options.checkOnly) terminal.emplace(STDIN_FILENO);
  gx::FdByteSource bytes(STDIN_FILENO, terminal && terminal->isTerminal());
  gx::KeyReader keys(bytes);
  gx::SystemClock clock;
  gx::SeededRandom random;
  gx::RunSettings settings;
  settings.checkOnly = options.checkOnly;
  if (options.undoFile) {
    settings.journalFiles = &startFiles;
    settings.journalName = *options.undoFile;
  }
  gx::RepairRun run({files, console, keys, clock, random}, settings);
  return run.run();
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output is reported as a failed write, not
  // suffered as a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  const bool outputOpen = secureStandardFiles();

  gx::FdConsole console(STDOUT_FILENO, STDERR_FILENO, gx::NameTranslator::forTerminal(STDOUT_FILENO));
  if (!outputOpen) {
    console.error("standard output is closed; nothing was done");
    return gx::kExitFailure;
  }
  try {
    const gx::Options options = gx::parseOptions(argc, argv);
    switch (options.action) {
      case gx::Options::Action::kHelp:
        console.print(gx::helpText());
        console.flush();
        return gx::kExitOk;
      case gx::Options::Action::kVersion:
        console.print(gx::versionText());
        console.flush();
        return gx::kExitOk;
      case gx::Options::Action::kUsageError:
        console.error(options.error + "\nTry 'gxshpfix --help' for more information.");
        return gx::kExitUsage;
      case gx::Options::Action::kRun:
      case gx::Options::Action::kUndo:
        break;
    }
    return runRepair(options, console);
  } catch (const std::exception& failure) {
    console.error(failure.what());
    return gx::kExitFailure;
  }
}
