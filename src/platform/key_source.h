#pragma once

#include "platform/keys.h"

namespace gx {

// Bytes from a file descriptor, one read at a time. On a terminal the wait
// after ESC is honoured; from a pipe or a file every read simply blocks.
class FdByteSource : public ByteSource {
 public:
  FdByteSource(int fd, bool isTerminal) : fd_(fd), isTerminal_(isTerminal) {}
  int next(int waitMs) override;
  void discardPending() override;
  bool discardsPending() const override { return isTerminal_; }

 private:
  int fd_;
  bool isTerminal_;
};

}  // namespace gx
