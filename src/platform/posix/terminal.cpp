#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/fatal_signals.h"

namespace gx {

namespace {

// The signal handlers need these, and may reach nothing but plain data.
int gFd = -1;
struct termios gSaved;
struct termios gSingleKey;
volatile sig_atomic_t gActive = 0;
volatile sig_atomic_t gResumed = 0;
volatile sig_atomic_t gSingleKeyLater = 0;  // resumed in the background: single-key mode waits
// The terminal the keys come from, for writing; where the bracketed-paste
// mode is set and the cursor asked after (none for a terminal that knows no
// escapes), and whether pastes are marked.
int gScreenFd = -1;
bool gScreenFdOpened = false;  // opened by its name, and closed with the session
int gPasteFd = -1;
volatile sig_atomic_t gPastesMarked = 0;
// Replies to cursor queries asked and not yet read.
volatile sig_atomic_t gRepliesOwed = 0;

// The terminal is put back before each of these takes its usual end.
constexpr const auto& kSignals = posix::kFatalSignals;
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

int millisecondsSince(const struct timespec& start) {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000);
}

// How far the bytes so far are into a cursor position reply, ESC [ row ;
// column R, after one more: 0 not at all, 6 the whole reply.
int replyAfter(int at, unsigned char b) {
  const bool digit = b >= '0' && b <= '9';
  switch (at) {
    case 1:
      if (b == '[') return 2;
      break;
    case 2:
    case 3:
      if (digit) return 3;
      if (at == 3 && b == ';') return 4;
      break;
    case 4:
    case 5:
      if (digit) return 5;
      if (at == 5 && b == 'R') return 6;
      break;
    default:
      break;
  }
  return b == 0x1B ? 1 : 0;
}

// What readWaiting returns when the bytes poll found are gone.
constexpr ssize_t kNothingWaiting = -2;

// Reads a byte that poll found waiting, with every signal whose handler
// reads the replies owed held off meanwhile: such a handler between the poll
// and the read (Ctrl-Z as the reply comes in) takes the reply, and the read
// would then wait for a key, the question never shown again. 1, 0 at the
// end, -1 (errno), or kNothingWaiting. Safe in a handler.
ssize_t readWaiting(const struct pollfd& polled, unsigned char* byte) {
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  for (int signal : kSignals) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  int waiting = 0;
  ssize_t n = kNothingWaiting;
  // A terminal hung up reads its end at once.
  const bool ended = (polled.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (::ioctl(gFd, FIONREAD, &waiting) != 0 || waiting > 0 || ended) n = ::read(gFd, byte, 1);
  const int error = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

// Reads the keys until a reply is whole; every other byte was typed before
// the question was seen, and is forgotten. A terminal writes its reply in
// one go, so no key's byte falls inside it. Safe in a handler (stopping at a
// resume only outside one).
TerminalSession::Reply readReply(bool stopAtResume) {
  using Reply = TerminalSession::Reply;
  int at = 0;
  struct timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // Back from a stop whose handler read the replies owed, this one among
    // them: none is coming.
    if (stopAtResume && gResumed != 0 && gRepliesOwed == 0) return Reply::kResumed;
    const int left = TerminalSession::kReplyWaitMs - millisecondsSince(start);
    if (left <= 0) return Reply::kNone;
    struct pollfd poller {gFd, POLLIN, 0};
    const int ready = ::poll(&poller, 1, left);
    unsigned char byte = 0;
    const ssize_t n = ready > 0 ? readWaiting(poller, &byte) : 0;
    if (n == kNothingWaiting) continue;
    if (ready < 0 || n < 0) {
      if (errno != EINTR) return Reply::kGone;
      if (stopAtResume && gResumed != 0) return Reply::kResumed;
      continue;
    }
    if (ready == 0) continue;
    if (n == 0) return Reply::kGone;
    at = replyAfter(at, byte);
    if (at == 6) {
      if (gRepliesOwed > 0) gRepliesOwed = gRepliesOwed - 1;
      return Reply::kReplied;
    }
  }
}

// Reads the replies still owed, so that none is left for the shell; only in
// the foreground (a read from the background would stop the run) and in
// single-key mode, where a reply, which ends in no line end, can be read at
// all. Safe in a handler.
void readOwedReplies() {
  if (gRepliesOwed > 0 && ::tcgetpgrp(gFd) == ::getpgrp()) {
    while (gRepliesOwed > 0 && readReply(false) == TerminalSession::Reply::kReplied) {
    }
  }
  gRepliesOwed = 0;
}

// The terminal as it was found: its settings, and pastes unmarked.
void giveBack() {
  if (!gActive) return;
  readOwedReplies();
  setTerminal(gSaved);
  if (gPastesMarked) sendPasteMode(false);
}

void restoreAndReraise(int signal) {
  if (gActive) {
    readOwedReplies();
    setTerminal(gSaved);
    if (gPastesMarked) sendPasteModeOffNow();
  }
  // SA_RESETHAND has put back the default action; raising again ends the
  // program by the signal once this handler returns.
  ::raise(signal);
}

// The terminal the keys come from, written to directly, whatever standard
// output and standard error are (a pipe through tee, a file): its own
// descriptor when it was opened for writing too, else that terminal opened
// by its name for writing (keys < /dev/tty), else a terminal on standard
// output or error.
int screenFdOf(int keysFd) {
  const int access = ::fcntl(keysFd, F_GETFL);
  if (access >= 0 && (access & O_ACCMODE) != O_RDONLY) return keysFd;
  if (const char* name = ::ttyname(keysFd)) {
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      gScreenFdOpened = true;
      return fd;
    }
  }
  return ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
}

// Whether the terminal takes escapes: not where TERM is unset or dumb, which
// would show them.
bool knowsEscapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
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
  gScreenFd = screenFdOf(fd);
  gPasteFd = knowsEscapes() ? gScreenFd : -1;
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

bool TerminalSession::askCursorPosition() {
  if (!gActive || gPasteFd < 0) return false;
  const NoTtou held;
  gRepliesOwed = gRepliesOwed + 1;
  if (::write(gPasteFd, "\x1b[6n", 4) == 4) return true;
  gRepliesOwed = gRepliesOwed - 1;
  return false;
}

TerminalSession::Reply TerminalSession::awaitReply() { return readReply(true); }

void TerminalSession::noReplyComing() { gRepliesOwed = 0; }

int TerminalSession::screenFd() { return gActive ? gScreenFd : -1; }

TerminalSession::~TerminalSession() {
  if (!isTerminal_) return;
  giveBack();
  gPastesMarked = 0;
  gActive = 0;
  if (gScreenFdOpened) ::close(gScreenFd);
  gScreenFdOpened = false;
  gScreenFd = -1;
  gPasteFd = -1;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gOldActions[i], nullptr);
  ::sigaction(SIGTSTP, &gOldStop, nullptr);
}

}  // namespace gx
