#include "platform/key_source.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/process.h"
#include "platform/terminal.h"

namespace gx {

namespace {

class FdByteSource : public ByteSource {
 public:
  FdByteSource(int fd, bool isTerminal) : fd_(fd), isTerminal_(isTerminal) {}
  int next(int waitMs) override;
  std::string failure() const override { return failure_; }
  bool startQuestion() override;
  bool questionShownAgain() override;
  void endQuestion() override;

 private:
  // Whether the run came back from Ctrl-Z since last asked.
  bool resumed() const { return isTerminal_ && TerminalSession::takeResumed(); }
  // Waits until what was written before is on the operator's screen, and
  // forgets the keys typed meanwhile: until it has left this machine, then,
  // on a terminal that answers, until the terminal's reply to a cursor query
  // sent after it comes back (so over a slow link too).
  void waitUntilShown();
  void forgetWhatCameBeforeTheScreen();
  // Keeps what failed, and returns kFailed.
  int failed(std::string what);

  int fd_;
  bool isTerminal_;
  std::string failure_;  // after kFailed
  bool asking_ = true;   // the terminal is asked where its cursor is, until it once does not answer
};


int FdByteSource::failed(std::string what) {
  failure_ = std::move(what);
  return KeyEvent::kFailed;
}

int FdByteSource::next(int waitMs) {
  // Stopped and back while no key was waited for.
  if (resumed()) return KeyEvent::kResumed;
  for (;;) {
    if (isTerminal_) TerminalSession::beforeKey();
    if (isTerminal_ && waitMs >= 0) {
      struct pollfd poller {fd_, POLLIN, 0};
      int ready = ::poll(&poller, 1, waitMs);
      if (ready < 0) {
        if (errno == EINTR) {
          // Back from a stop: the key being read, if any, answers nothing.
          if (resumed()) return KeyEvent::kResumed;
          continue;
        }
        return failed(std::string("cannot read the keyboard: ") + std::strerror(errno));
      }
      if (ready == 0) return KeyEvent::kPause;
    }
    unsigned char byte = 0;
    ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return KeyEvent::kEnd;
    if (errno == EINTR) {
      if (resumed()) return KeyEvent::kResumed;
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      struct pollfd poller {fd_, POLLIN, 0};
      ::poll(&poller, 1, -1);
      continue;
    }
    if (errno == EIO) return KeyEvent::kEnd;  // the terminal has gone away
    return failed(std::string("cannot read standard input: ") + std::strerror(errno));
  }
}

bool FdByteSource::startQuestion() {
  if (!isTerminal_) return false;
  // The mark first: its write waits while the screen is held (Ctrl-S), and
  // the keys typed meanwhile are forgotten after it.
  TerminalSession::markPastes(true);
  waitUntilShown();
  return true;
}

bool FdByteSource::questionShownAgain() {
  if (!isTerminal_) return false;
  // What was typed before it is typed ahead again.
  waitUntilShown();
  return true;
}

void FdByteSource::waitUntilShown() {
  forgetWhatCameBeforeTheScreen();
  if (asking_ && TerminalSession::askCursorPosition() &&
      TerminalSession::awaitReply() == TerminalSession::Reply::kNone) {
    // No reply within the bound: this terminal does not answer, and from
    // now on the quiet moment counts from the question's leaving, as for a
    // terminal that is not asked.
    asking_ = false;
    TerminalSession::noReplyComing();
  }
  // Stopped meanwhile (Ctrl-Z) and back: the next read says so, and the
  // question is shown again and waited for anew.
}

void FdByteSource::forgetWhatCameBeforeTheScreen() {
  // Until the question is on the screen, every key typed is typed ahead.
  // Through a pipe (| tee) it is there once the pipe has been read empty and
  // the terminal has sent on what the reader wrote to it.
  int unread = 0;
  while (isPipe(kStandardOutput) && ::ioctl(kStandardOutput, FIONREAD, &unread) == 0 && unread > 0) {
    struct timespec moment {0, 2'000'000};
    ::nanosleep(&moment, nullptr);
  }
  while (::tcdrain(fd_) != 0 && errno == EINTR) {
  }
  ::tcflush(fd_, TCIFLUSH);
}

void FdByteSource::endQuestion() {
  if (isTerminal_) TerminalSession::markPastes(false);
}

}  // namespace

std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal) {
  return std::make_unique<FdByteSource>(fd, isTerminal);
}

}  // namespace gx
