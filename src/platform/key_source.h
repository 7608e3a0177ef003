#pragma once

#include <memory>
#include <string>

#include "text/keys.h"

namespace gx {

// Where key bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next event (text/keys.h): a byte (0..255); KeyEvent::kEnd; kPause
  // when waitMs >= 0 and no byte came within that many milliseconds;
  // kResumed when the run came back from a stop (Ctrl-Z, fg) since the last
  // one; kFailed when the input cannot be read (failure() says why).
  // waitMs < 0 waits as long as it takes.
  virtual int next(int waitMs) = 0;
  // After kFailed: what failed and why ("cannot read standard input: ...").
  virtual std::string failure() const { return "cannot read standard input"; }
  // A question has just been written. On a terminal: asks the terminal to
  // mark pastes, waits until the question is on the operator's screen (gone
  // out, and where the terminal answers a cursor query, the reply back),
  // forgets the bytes that arrived before and were not read, and says so.
  // From a pipe or a file every byte stays and nothing is done.
  virtual bool startQuestion() { return false; }
  // After kResumed, the question has been shown anew: as startQuestion,
  // but its pastes are marked already.
  virtual bool questionShownAgain() { return false; }
  // The question has its answer, or the run stops at it: the terminal marks
  // pastes no longer.
  virtual void endQuestion() {}
};

// The keys of a file descriptor, one byte read at a time. On a terminal the
// waits are honoured; from a pipe or a file every read simply blocks. (On
// Windows, a console's key events as bytes.)
std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal);

}  // namespace gx
