#include "platform/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

// The signal handlers need these, and may reach nothing but plain data.
int gFd = -1;
struct termios gSaved;
struct termios gSingleKey;
volatile sig_atomic_t gActive = 0;
volatile sig_atomic_t gResumed = 0;
volatile sig_atomic_t gSingleKeyLater = 0;  // resumed in the background: single-key mode waits
// Where the bracketed-paste mode is set, and whether it is on.
int gPasteFd = -1;
bool gPasteFdOpened = false;  // opened for the marks alone, and closed with the session
volatile sig_atomic_t gPastesMarked = 0;

// Every signal whose default action ends the program and that a handler may
// catch: the terminal is put back before it takes its usual end.
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGXFSZ,   SIGABRT, SIGPIPE, SIGTRAP, SIGSYS,
#ifdef SIGPWR
                            SIGPWR,
#endif
#ifdef SIGIO
                            SIGIO,
#endif
#ifdef SIGSTKFLT
                            SIGSTKFLT,
#endif
                            SIGBUS,  SIGFPE,  SIGILL,    SIGSEGV};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction gOldActions[kSignalCount];
struct sigaction gOldStop;

// Sets the terminal without ever being stopped for it: a run in the
// background may not change its terminal, and SIGTTOU would stop it inside a
// handler, with the signal that is ending it held off, for good.
class NoTtou {
 public:
  NoTtou() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &previous_);
  }
  ~NoTtou() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  NoTtou(const NoTtou&) = delete;
  NoTtou& operator=(const NoTtou&) = delete;

 private:
  sigset_t previous_;
};

void setTerminal(const struct termios& settings) {
  const NoTtou held;
  ::tcsetattr(gFd, TCSANOW, &settings);
}

void sendPasteMode(bool on) {
  if (gPasteFd < 0) return;
  const NoTtou held;
  const ssize_t sent = ::write(gPasteFd, on ? "\x1b[?2004h" : "\x1b[?2004l", 8);
  static_cast<void>(sent);  // a terminal that takes no byte has no mode to set
}

// The same, from a handler: given up at once when the terminal does not
// take it (its screen held with Ctrl-S), so that the way out never waits.
void sendPasteModeOffNow() {
  if (gPasteFd < 0) return;
  const NoTtou held;
  const int flags = ::fcntl(gPasteFd, F_GETFL);
  if (flags < 0) return;
  ::fcntl(gPasteFd, F_SETFL, flags | O_NONBLOCK);
  const ssize_t sent = ::write(gPasteFd, "\x1b[?2004l", 8);
  static_cast<void>(sent);
  ::fcntl(gPasteFd, F_SETFL, flags);
}

// The terminal as it was found: its settings, and pastes unmarked.
void giveBack() {
  if (!gActive) return;
  setTerminal(gSaved);
  if (gPastesMarked) sendPasteMode(false);
}

void restoreAndReraise(int signal) {
  if (gActive) {
    setTerminal(gSaved);
    if (gPastesMarked) sendPasteModeOffNow();
  }
  // SA_RESETHAND has put back the default action; raising again ends the
  // program by the signal once this handler returns.
  ::raise(signal);
}

// Where pastes are marked: the terminal the keys come from, written to
// directly, whatever standard output and standard error are (a pipe through
// tee, a file); its own descriptor when it was opened for writing too, else
// a terminal on standard output or error. None where TERM is unset or dumb:
// such a terminal knows no marks and would show them.
int pasteMarkFd(int keysFd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return -1;
  const int access = ::fcntl(keysFd, F_GETFL);
  if (access >= 0 && (access & O_ACCMODE) != O_RDONLY) return keysFd;
  // Keys from a terminal opened for reading alone (< /dev/tty): the marks go
  // to that terminal, opened by its name for writing.
  if (const char* name = ::ttyname(keysFd)) {
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      gPasteFdOpened = true;
      return fd;
    }
  }
  return ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
}

void installStopHandler();

// Ctrl-Z: the shell gets its terminal back as it was, and when the run goes
// on (fg), single-key mode comes back with it.
void suspend(int) {
  const int savedErrno = errno;
  giveBack();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  installStopHandler();
  // Single-key mode comes back only in the foreground (fg): set from the
  // background (bg), the terminal would stop the run again right here, in
  // its handler. From the background it comes back when the run next waits
  // for a key, and is stopped there as any program reading its terminal.
  if (gActive) {
    if (::tcgetpgrp(gFd) == ::getpgrp()) {
      setTerminal(gSingleKey);
      if (gPastesMarked) sendPasteMode(true);
    } else {
      gSingleKeyLater = 1;
    }
  }
  gResumed = 1;
  errno = savedErrno;
}

void installStopHandler() {
  struct sigaction action {};
  action.sa_handler = suspend;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait for a key returns, so that the question can be
  // shown again once the run is back in the foreground.
  action.sa_flags = 0;
  ::sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

TerminalSession::TerminalSession(int fd) {
  struct termios settings {};
  if (!::isatty(fd) || ::tcgetattr(fd, &settings) != 0) return;
  gFd = fd;
  gSaved = settings;
  gPasteFd = pasteMarkFd(fd);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(kSignals[i], nullptr, &gOldActions[i]);
    // A signal the program was started to ignore (nohup, a pipe's end)
    // ends nothing, and stays ignored.
    if (gOldActions[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &action, nullptr);
  }
  settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  gSingleKey = settings;
  ::sigaction(SIGTSTP, nullptr, &gOldStop);
  if (gOldStop.sa_handler != SIG_IGN) installStopHandler();
  gActive = 1;
  // TCSANOW: keys already typed stay in the input queue.
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    gActive = 0;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gOldActions[i], nullptr);
    ::sigaction(SIGTSTP, &gOldStop, nullptr);
    return;
  }
  isTerminal_ = true;
}

void TerminalSession::beforeKey() {
  if (!gActive || gSingleKeyLater == 0) return;
  gSingleKeyLater = 0;
  // Outside any handler: in the background, this stops the run (SIGTTOU)
  // until fg, as it should.
  ::tcsetattr(gFd, TCSANOW, &gSingleKey);
  if (gPastesMarked) sendPasteMode(true);
}

bool TerminalSession::takeResumed() {
  if (gResumed == 0) return false;
  gResumed = 0;
  return true;
}

void TerminalSession::markPastes(bool on) {
  if (!gActive || (gPastesMarked != 0) == on) return;
  // The flag is set before the mode is turned on and cleared after it is
  // turned off, so that a signal in between never leaves it on.
  if (on) gPastesMarked = 1;
  sendPasteMode(on);
  if (!on) gPastesMarked = 0;
}

TerminalSession::~TerminalSession() {
  if (!isTerminal_) return;
  giveBack();
  gPastesMarked = 0;
  gActive = 0;
  if (gPasteFdOpened) ::close(gPasteFd);
  gPasteFdOpened = false;
  gPasteFd = -1;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gOldActions[i], nullptr);
  ::sigaction(SIGTSTP, &gOldStop, nullptr);
}

}  // namespace gx
