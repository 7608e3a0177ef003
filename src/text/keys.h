#pragma once

#include <string>

#include <cstdint>
#include <deque>

namespace gx {

// One key press as the prompt sees it.
struct Key {
  enum class Kind {
    kByte,      // an ordinary key: one byte
    kSequence,  // an escape sequence (arrow, function key, paste, reply ...): never an answer
    kEnd,       // the input has ended
  };
  Kind kind = Kind::kEnd;
  std::uint8_t byte = 0;  // for kByte

  static Key ofByte(std::uint8_t b) { return {Kind::kByte, b}; }
  static Key sequence() { return {Kind::kSequence, 0}; }
  static Key end() { return {Kind::kEnd, 0}; }
};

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
  // A question has just been written. On a terminal: waits until it has gone
  // out to the screen, forgets the bytes that arrived before and were not
  // read, asks the terminal to mark pastes, and says so. From a pipe or a
  // file every byte stays and nothing is done.
  virtual bool startQuestion() { return false; }
  // The question has its answer, or the run stops at it: the terminal marks
  // pastes no longer.
  virtual void endQuestion() {}
};

// Whether the keys come from a script (a pipe or a file) or from a terminal,
// and that terminal's codeset.
enum class KeyInput { kScript, kTerminal, kUtf8Terminal };

// Turns bytes into keys. Whatever a key sends that is not one plain byte is
// one key, never an answer:
// - a CSI sequence: ESC "[", parameter bytes 0x30-0x3F, intermediate bytes
//   0x20-0x2F, one final byte 0x40-0x7E. Any other byte ends it as part of
//   it, but ESC, which begins the next key. Also the console's ESC "[" "["
//   plus one byte, and ESC "O" plus one byte (SS3);
// - an old-style mouse report, ESC "[" "M" and three coordinates;
// - a bracketed paste, ESC "[200~" through ESC "[201~";
// - a control string, a terminal's reply to a query: ESC "]", "P", "_", "^"
//   or "X", up to and with its end, BEL or ESC "\";
// - ESC and any other one key: an Alt combination (Alt-Y is no Y).
// ESC followed by nothing within kEscapeWaitMs, or by the end of the input,
// is the Esc key alone. Once a sequence has begun, each of its bytes is
// waited for kSequenceWaitMs, each byte of a paste or a control string
// kStringWaitMs, and a sequence that stops arriving ends there (from a script
// every byte is simply read). A CSI cut off by a pause keeps its end: a
// final byte (0x40-0x7E) that comes next is the rest of it, one refused key.
// On a terminal whose codeset is UTF-8 the bytes of one character are one key,
// and a mouse report's coordinates are characters. On every terminal the
// 8-bit forms open what they open: 0x9B (CSI), 0x8F (SS3), and 0x90, 0x98,
// 0x9D, 0x9E, 0x9F (control strings, which 0x9C ends too); on a UTF-8
// terminal, where no character begins with such a byte, so do their two-byte
// forms (C2 9B ...).
// A sequence, a paste or a control string that has not ended after
// kLongestKey bytes is one key there, and so is each further kOpenKeyPart
// bytes of it, until it ends: endless input is a run of refused keys, which
// ends a script's run after 1,000 of them (read a byte at a time, as a
// script's input must be, that is a tenth of a second, not minutes).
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
  static constexpr std::size_t kLongestKey = 64 * 1024;
  static constexpr std::size_t kOpenKeyPart = 64;
  explicit KeyReader(ByteSource& source, KeyInput input = KeyInput::kScript) : source_(source), input_(input) {}
  Key next();
  // The next keystroke. From a script, the next key. On a terminal, the bytes
  // that arrive together (with no pause of kBurstWaitMs) are what one key
  // sends: one key, or one refused key when they are more than one key (a
  // paste that is not marked, an answerback, the rest of a split reply, two
  // keys at once on a slow link). The keystrokes of a question's quiet moment
  // are one refused key, once it has passed.
  Key nextKeystroke();
  bool fromTerminal() const { return input_ != KeyInput::kScript; }
  // See ByteSource; on a terminal, the keys not yet read are forgotten too.
  void startQuestion() {
    if (source_.startQuestion()) {
      pushedBack_.clear();
      quiet_ = terminal();
      cutOff_ = false;
    }
  }
  void endQuestion() { source_.endQuestion(); }

 private:
  // One keystroke, as nextKeystroke reads it past the quiet moment.
  Key readKeystroke();
  Key keystrokeAfterTheQuiet();
  bool utf8() const { return input_ == KeyInput::kUtf8Terminal; }
  bool terminal() const { return input_ != KeyInput::kScript; }
  int nextByte(int waitMs);
  // Reads on in a key: the next byte, or kTimedOut once the key has run to
  // kLongestKey bytes (it stays open for the next key).
  int nextInKey(int waitMs);
  // A key that stays open: the rest of it is the next key.
  enum class Open : std::uint8_t { kNone, kCsi, kPaste, kString };
  Key resume();
  Key escape();
  void csi();
  // The rest of a CSI from its parameter bytes on, d being the first.
  void csiFrom(int d, std::string parameters, bool intermediates);
  void ss3() { nextInKey(kSequenceWaitMs); }
  void mouseReport();
  void paste();
  void controlString();
  // The rest of the character whose first byte is lead, or the sequence
  // that its C2 9B or C2 8F opens.
  void character(int lead);
  // The byte that ended a sequence, as part of it: the rest of its character.
  void endOfSequence(int b);
  ByteSource& source_;
  KeyInput input_;
  // Bytes read ahead and given back: at most the ESC and the byte after it.
  std::deque<int> pushedBack_;
  Open open_ = Open::kNone;
  bool quiet_ = false;  // a question's quiet moment is still to pass
  bool cutOff_ = false;  // the last key was a CSI that a pause cut off before its final byte
  // Thrown by nextByte when the run came back from a stop: the keystroke
  // being read is dropped whole.
  struct Resumed {};
  std::size_t keyBytes_ = 0;  // of the key being read
  std::size_t keyLimit_ = kLongestKey;  // its most: less for the rest of a key left open
  std::size_t pasteMatched_ = 0;  // of a paste's end mark, while it stays open
  std::size_t stringExpected_ = 0;  // continuation bytes of a UTF-8 character in a control string
  int stringLead_ = 0;              // and the byte that began it
};

}  // namespace gx
