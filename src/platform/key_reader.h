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
  // A terminal sends a sequence in one write; a pause within one is longer
  // than the link ever holds its bytes apart, and shorter than a key
  // stands alone (Alt-[ typed by hand is a sequence cut off, and the key
  // after it a key of its own).
  static constexpr int kSequenceWaitMs = 100;
  static constexpr int kStringWaitMs = 1000;
  // On a terminal, a key answers only when it stands alone: no other key
  // comes within this before or after it. A key held down repeats faster
  // (the Linux console every 92 ms, X every 40, Windows every 33), and so
  // do two presses of one tap (a double press, a bounce) and bytes that
  // arrive together (a paste the terminal did not mark, an answerback, two
  // keys at once on a slow link); such a run of keys is one refused key, one
  // tone, once it has paused. A key that stands alone is answered this long
  // after it came.
  static constexpr int kAloneMs = 120;
  // On a terminal, the quiet moment after a question reaches the screen: no
  // one reads a question and answers it sooner, so a key that comes within
  // it (a held key's repeats, type-ahead a slow link delayed) was meant for
  // what went before, and answers nothing: it is refused at once, and the
  // moment starts again after it.
  static constexpr int kQuietMs = 200;
  explicit KeyReader(ByteSource& source, KeyInput input = KeyInput::kScript) : source_(source), decoder_(input) {}
  // The next key, as the decoder makes it.
  Key next();
  // The next keystroke. From a script, the next key. On a terminal, a key
  // that stands alone (kAloneMs), or one refused key for a run of keys with
  // no pause of kAloneMs between them, and for a keystroke within a
  // question's quiet moment; or Key::resumed() when the run came back from
  // a stop, which drops the keystroke being read: the question is then to
  // be shown again, and questionShownAgain called.
  Key nextKeystroke();
  bool fromTerminal() const { return decoder_.fromTerminal(); }
  // See ByteSource; on a terminal, the keys not yet read are forgotten too.
  void startQuestion() {
    if (source_.startQuestion()) {
      decoder_.forget();
      quiet_ = fromTerminal();
    }
  }
  // After Key::resumed(), the question is on the screen again: the keys not
  // yet read are forgotten, and it has its quiet moment again.
  void questionShownAgain();
  void endQuestion() { source_.endQuestion(); }

 private:
  // The source's next event (a byte, kPause, kEnd or kResumed); a source
  // that cannot be read ends the run.
  int read(int waitMs);
  // The event that arrives within waitMs, pushed for the decoder, or the
  // one pushed and not decoded yet.
  int arrivedWithin(int waitMs);
  // One keystroke, as nextKeystroke reads it past the quiet moment.
  Key readKeystroke();
  // Whether another byte comes within waitMs; a pause tells the decoder so.
  bool moreWithin(int waitMs);
  ByteSource& source_;
  KeyDecoder decoder_;
  bool quiet_ = false;  // a question's quiet moment is still to pass
};

}  // namespace gx
