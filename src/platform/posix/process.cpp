#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace gx {

bool prepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit a write fails (EFBIG), and a failed append is cut
  // back, instead of the program dying with half a record appended.
  ::signal(SIGXFSZ, SIG_IGN);
  bool outputOpen = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) outputOpen = false;
    const int filler = ::open("/dev/null", O_RDWR);
    // Without /dev/null to fill the gap, a data file could take the number:
    // go no further.
    if (filler != fd) ::_exit(2);
  }
  return outputOpen;
}

std::vector<std::string> commandLineWords(int argc, char** argv) { return {argv, argv + argc}; }

const char* textLineEnd() { return "\n"; }

const char* folderWord() { return "directory"; }
const char* terminalWord() { return "a terminal"; }
const char* helpWord() { return nullptr; }
const char* endedStatusesLine() { return "129, 130, 131, 143 ended by SIGHUP, SIGINT, SIGQUIT, SIGTERM.\n"; }

const char* keepingALogAdvice() { return "use -n for a report, or | tee FILE to keep a log"; }

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool isPipe(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace gx
