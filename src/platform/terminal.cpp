#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace gx {

namespace {

// The signal handlers need these, and may reach nothing but plain data.
int gFd = -1;
struct termios gSaved;
volatile sig_atomic_t gActive = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gOldActions[3];

void restoreAndReraise(int signal) {
  if (gActive) ::tcsetattr(gFd, TCSANOW, &gSaved);
  // SA_RESETHAND has put back the default action; raising again ends the
  // program by the signal once this handler returns.
  ::raise(signal);
}

}  // namespace

TerminalSession::TerminalSession(int fd) {
  struct termios settings {};
  if (!::isatty(fd) || ::tcgetattr(fd, &settings) != 0) return;
  gFd = fd;
  gSaved = settings;
  for (int i = 0; i < 3; ++i) {
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(kSignals[i], &action, &gOldActions[i]);
  }
  settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  gActive = 1;
  // TCSANOW: keys already typed stay in the input queue.
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    gActive = 0;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &gOldActions[i], nullptr);
    return;
  }
  isTerminal_ = true;
}

TerminalSession::~TerminalSession() {
  if (!isTerminal_) return;
  ::tcsetattr(gFd, TCSANOW, &gSaved);
  gActive = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &gOldActions[i], nullptr);
}

}  // namespace gx
