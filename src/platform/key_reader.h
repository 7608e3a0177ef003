#pragma once

#include "platform/key_source.h"
#include "text/keys.h"

namespace gx {

// Reads keys from a byte source, waiting for what the decoder says a key
// still needs: after ESC kEscapeWaitMs for the rest (none: the Esc key
// alone), within a sequence kSequenceWaitMs for each further byte, within a
// paste or a control string kStringWaitMs; a sequence that stops arriving
// ends there. From a script every byte is simply read. Endless input is a
// run of refused keys, which ends a script's run after 1,000 of them (read a
// byte at a time, as a script's input must be, that is a tenth of a second,
// not minutes).
class KeyReader {
 public:
  static constexpr int kEscapeWaitMs = 50;
  // Nobody types the middle of a sequence by hand: within one, each byte is
  // waited for as long as within a control string.
  static constexpr int kSequenceWaitMs = 1000;
  static constexpr int kStringWaitMs = 1000;
  // On a terminal, bytes that arrive within this of each other came together.
  static constexpr int kBurstWaitMs = 10;
  // On a terminal, the quiet moment after a question reaches the screen: no
  // one reads a question and answers it sooner, so a key that comes within
  // it (a second press, a key that bounces or is held, type-ahead a slow link
  // delayed) was meant for what went before, and answers nothing; one that
  // comes within it starts it again.
  static constexpr int kQuietMs = 200;
  explicit KeyReader(ByteSource& source, KeyInput input = KeyInput::kScript) : source_(source), decoder_(input) {}
  // The next key, as the decoder makes it.
  Key next();
  // The next keystroke. From a script, the next key. On a terminal, the bytes
  // that arrive together (with no pause of kBurstWaitMs) are what one key
  // sends: one key, or one refused key when they are more than one key (a
  // paste that is not marked, an answerback, the rest of a split reply, two
  // keys at once on a slow link). The keystrokes of a question's quiet moment
  // are one refused key, once it has passed.
  Key nextKeystroke();
  bool fromTerminal() const { return decoder_.fromTerminal(); }
  // See ByteSource; on a terminal, the keys not yet read are forgotten too.
  void startQuestion() {
    if (source_.startQuestion()) {
      decoder_.forget();
      quiet_ = fromTerminal();
    }
  }
  void endQuestion() { source_.endQuestion(); }

 private:
  // Thrown by read when the run came back from a stop: the keystroke being
  // read is dropped whole.
  struct Resumed {};
  // A byte from the source, kTimedOut or kEnd.
  int read(int waitMs);
  // The byte that arrives within waitMs, left for the decoder (or kTimedOut,
  // or kEnd).
  int arrivedWithin(int waitMs);
  Key keystrokeAfterTheQuiet();
  // One keystroke, as nextKeystroke reads it past the quiet moment.
  Key readKeystroke();
  ByteSource& source_;
  KeyDecoder decoder_;
  bool quiet_ = false;  // a question's quiet moment is still to pass
};

}  // namespace gx
