#include "platform/key_source.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/process.h"
#include "platform/terminal.h"

namespace gx {

namespace {

class FdByteSource : public ByteSource {
 public:
  FdByteSource(int fd, bool isTerminal, std::function<void()> onResume)
      : fd_(fd), isTerminal_(isTerminal), onResume_(std::move(onResume)) {}
  int next(int waitMs) override;
  std::string failure() const override { return failure_; }
  bool startQuestion() override;
  void endQuestion() override;

 private:
  // Calls onResume when the run came back from Ctrl-Z since last asked, and
  // says whether it did.
  bool resumed();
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
  std::function<void()> onResume_;
  std::string failure_;  // after kFailed
  bool asking_ = true;   // the terminal is asked where its cursor is, until it once does not answer
};


bool FdByteSource::resumed() {
  if (!TerminalSession::takeResumed()) return false;
  if (onResume_) onResume_();
  // The question is shown anew after fg: what was typed before it is typed
  // ahead again.
  if (isTerminal_) waitUntilShown();
  return true;
}

int FdByteSource::failed(std::string what) {
  failure_ = std::move(what);
  return kFailed;
}

int FdByteSource::next(int waitMs) {
  // Stopped and back while no key was waited for.
  if (isTerminal_ && resumed()) return kResumed;
  for (;;) {
    if (isTerminal_) TerminalSession::beforeKey();
    if (isTerminal_ && waitMs >= 0) {
      struct pollfd poller {fd_, POLLIN, 0};
      int ready = ::poll(&poller, 1, waitMs);
      if (ready < 0) {
        if (errno == EINTR) {
          // Back from a stop: the key being read, if any, answers nothing.
          if (resumed()) return kResumed;
          continue;
        }
        return failed(std::string("cannot read the keyboard: ") + std::strerror(errno));
      }
      if (ready == 0) return kTimedOut;
    }
    unsigned char byte = 0;
    ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return kEnd;
    if (errno == EINTR) {
      if (resumed()) return kResumed;
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      struct pollfd poller {fd_, POLLIN, 0};
      ::poll(&poller, 1, -1);
      continue;
    }
    if (errno == EIO) return kEnd;  // the terminal has gone away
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

void FdByteSource::waitUntilShown() {
  for (;;) {
    forgetWhatCameBeforeTheScreen();
    if (asking_ && TerminalSession::askCursorPosition() &&
        TerminalSession::awaitReply() == TerminalSession::Reply::kNone) {
      // No reply within the bound: this terminal does not answer, and from
      // now on the quiet moment counts from the question's leaving, as for
      // a terminal that is not asked.
      asking_ = false;
      TerminalSession::noReplyComing();
    }
    // Stopped meanwhile (Ctrl-Z) and back: the question is shown again, and
    // waited for anew.
    if (!TerminalSession::takeResumed()) return;
    if (onResume_) onResume_();
  }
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

std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal, std::function<void()> onResume) {
  return std::make_unique<FdByteSource>(fd, isTerminal, std::move(onResume));
}

}  // namespace gx
