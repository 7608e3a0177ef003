#include "platform/key_source.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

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
  // Calls onResume when the run came back from Ctrl-Z since last asked.
  void resumed();
  // Keeps what failed, and returns kFailed.
  int failed(std::string what);

  int fd_;
  bool isTerminal_;
  std::function<void()> onResume_;
  std::string failure_;  // after kFailed
};


void FdByteSource::resumed() {
  if (TerminalSession::takeResumed() && onResume_) onResume_();
}

int FdByteSource::failed(std::string what) {
  failure_ = std::move(what);
  return kFailed;
}

int FdByteSource::next(int waitMs) {
  for (;;) {
    if (isTerminal_) TerminalSession::beforeKey();
    if (isTerminal_ && waitMs >= 0) {
      struct pollfd poller {fd_, POLLIN, 0};
      int ready = ::poll(&poller, 1, waitMs);
      if (ready < 0) {
        if (errno == EINTR) {
          resumed();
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
      resumed();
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
  // Until the question is on the screen, every key typed is typed ahead.
  while (::tcdrain(fd_) != 0 && errno == EINTR) resumed();
  ::tcflush(fd_, TCIFLUSH);
  TerminalSession::markPastes(true);
  return true;
}

void FdByteSource::endQuestion() {
  if (isTerminal_) TerminalSession::markPastes(false);
}

}  // namespace

std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal, std::function<void()> onResume) {
  return std::make_unique<FdByteSource>(fd, isTerminal, std::move(onResume));
}

}  // namespace gx
