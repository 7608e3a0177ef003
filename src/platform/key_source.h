#pragma once

#include <functional>
#include <memory>
#include <string>

namespace gx {

// Where key bytes come from.
class ByteSource {
 public:
  static constexpr int kTimedOut = -1;
  static constexpr int kEnd = -2;
  static constexpr int kFailed = -3;
  // The run came back from a stop (Ctrl-Z, fg) and the question is shown
  // anew: the key being read when it stopped answers nothing.
  static constexpr int kResumed = -4;
  virtual ~ByteSource() = default;
  // The next byte (0..255), kEnd, kTimedOut when waitMs >= 0 and no byte
  // came within that many milliseconds, kResumed, or kFailed when the input
  // cannot be read (failure() says why). waitMs < 0 waits as long as it
  // takes.
  virtual int next(int waitMs) = 0;
  // After kFailed: what failed and why ("cannot read standard input: ...").
  virtual std::string failure() const { return "cannot read standard input"; }
  // A question has just been written. On a terminal: asks the terminal to
  // mark pastes, waits until the question is on the operator's screen (gone
  // out, and where the terminal answers a cursor query, the reply back),
  // forgets the bytes that arrived before and were not read, and says so.
  // From a pipe or a file every byte stays and nothing is done.
  virtual bool startQuestion() { return false; }
  // The question has its answer, or the run stops at it: the terminal marks
  // pastes no longer.
  virtual void endQuestion() {}
};

// Bytes from a file descriptor, one read at a time. On a terminal the waits
// are honoured; from a pipe or a file every read simply blocks.
// onResume runs when the run is back from Ctrl-Z while it waits for a key.
std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal, std::function<void()> onResume = {});

}  // namespace gx
