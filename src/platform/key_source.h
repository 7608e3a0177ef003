#pragma once

#include <functional>
#include <string>

#include "text/keys.h"

namespace gx {

// Bytes from a file descriptor, one read at a time. On a terminal the wait
// after ESC is honoured; from a pipe or a file every read simply blocks.
class FdByteSource : public ByteSource {
 public:
  FdByteSource(int fd, bool isTerminal) : fd_(fd), isTerminal_(isTerminal) {}
  int next(int waitMs) override;
  std::string failure() const override { return failure_; }
  bool startQuestion() override;
  void endQuestion() override;

  // Runs when the run is back from Ctrl-Z while it waits for a key.
  std::function<void()> onResume;

 private:
  // Calls onResume when the run came back from Ctrl-Z since last asked.
  void resumed();
  // Keeps what failed, and returns kFailed.
  int failed(std::string what);

  int fd_;
  bool isTerminal_;
  // Bytes of a console's key events not yet handed out (Windows).
  std::string pending_;
  std::string failure_;  // after kFailed
};

}  // namespace gx
