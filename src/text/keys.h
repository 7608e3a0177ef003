#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace gx {

// One key press as the prompt sees it.
struct Key {
  enum class Kind {
    kByte,      // an ordinary key: one byte
    kSequence,  // an escape sequence (arrow, function key, paste, reply ...): never an answer
    kEnd,       // the input has ended
    kResumed,   // the run came back from a stop (Ctrl-Z, fg): the key being read answers nothing
  };
  Kind kind = Kind::kEnd;
  std::uint8_t byte = 0;  // for kByte

  static Key ofByte(std::uint8_t b) { return {Kind::kByte, b}; }
  static Key sequence() { return {Kind::kSequence, 0}; }
  static Key end() { return {Kind::kEnd, 0}; }
  static Key resumed() { return {Kind::kResumed, 0}; }
};

// What a byte source gives, and a key decoder is given: a byte (0..255), or
// one of these. One set, from the source to the decoder.
struct KeyEvent {
  static constexpr int kPause = -1;    // no byte came within the wait
  static constexpr int kEnd = -2;      // the input ended (and stays ended)
  static constexpr int kFailed = -3;   // the input cannot be read: the source says why
  static constexpr int kResumed = -4;  // the run came back from a stop, and the question is to be shown anew
};

// Whether the keys come from a script (a pipe or a file) or from a terminal,
// and that terminal's codeset.
enum class KeyInput { kScript, kTerminal, kUtf8Terminal };

// Turns bytes into keys, and does nothing else: events are pushed in, and
// each step gives a key, or says that the bytes so far are part of a key and
// how long the one who reads them should wait for the rest, or that no key
// has begun. It neither reads nor waits; the one who pushes the events does
// both, and pushes KeyEvent::kPause when a wait ran out with nothing, kEnd
// when the input ended (which stays: every key after it is the end), and
// kResumed when the run came back from a stop (the key being read is
// dropped whole, and the next step gives Key::resumed()).
//
// Whatever a key sends that is not one plain byte is one key, never an
// answer:
// - a CSI sequence: ESC "[", parameter bytes 0x30-0x3F, intermediate bytes
//   0x20-0x2F, one final byte 0x40-0x7E. Any other byte ends it as part of
//   it, but ESC, which begins the next key. Also the console's ESC "[" "["
//   plus one byte, and ESC "O" plus one byte (SS3);
// - an old-style mouse report, ESC "[" "M" and three coordinates;
// - a bracketed paste, ESC "[200~" through ESC "[201~";
// - a control string, a terminal's reply to a query: ESC "]", "P", "_", "^"
//   or "X", up to and with its end, BEL or ESC "\";
// - ESC and any other one key: an Alt combination (Alt-Y is no Y).
// ESC followed by a pause (a wait of kEscape) or by the end of the input is
// the Esc key alone. Once a sequence has begun, a pause (a wait of kSequence,
// or kString within a paste or a control string) ends it there. A CSI cut off
// by a pause keeps its end: a final byte (0x40-0x7E) that comes next is the
// rest of it, one refused key, until the keys pause between keys
// (pausedBetweenKeys).
// On a terminal whose codeset is UTF-8 the bytes of one character are one key,
// and a mouse report's coordinates are characters. On every terminal the
// 8-bit forms open what they open: 0x9B (CSI), 0x8F (SS3), and 0x90, 0x98,
// 0x9D, 0x9E, 0x9F (control strings, which 0x9C ends too); on a UTF-8
// terminal, where no character begins with such a byte, so do their two-byte
// forms (C2 9B ...).
// A sequence, a paste or a control string that has not ended after
// kLongestKey bytes is one key there, and so is each further kOpenKeyPart
// bytes of it, until it ends: endless input is a run of refused keys.
class KeyDecoder {
 public:
  static constexpr std::size_t kLongestKey = 64 * 1024;
  static constexpr std::size_t kOpenKeyPart = 64;
  // How long the bytes so far call for the rest to be waited for.
  enum class Wait : std::uint8_t {
    kForever,   // no key has begun
    kEscape,    // after ESC: is it the Esc key alone?
    kSequence,  // within a sequence
    kString,    // within a paste or a control string
  };
  struct Step {
    std::optional<Key> key;  // a whole key; or none yet, and then
    Wait wait = Wait::kForever;
  };

  explicit KeyDecoder(KeyInput input = KeyInput::kScript) : input_(input) {}
  // A byte (0..255), KeyEvent::kPause, kEnd or kResumed.
  void push(int event) {
    if (event == KeyEvent::kResumed) {
      dropTheKey();
      resumed_ = true;
      return;
    }
    events_.push_back(event);
  }
  Step step();
  // What has been pushed and not yet decoded, first: kResumed, a byte,
  // kEnd, or kPause when there is nothing.
  int pending() const {
    if (resumed_) return KeyEvent::kResumed;
    return events_.empty() ? KeyEvent::kPause : events_.front();
  }
  // A question has been shown: the bytes pushed before it are forgotten, and
  // a late end of a cut-off sequence is no longer looked for.
  void forget() {
    events_.clear();
    cutOff_ = false;
  }
  // The keys have paused for as long as a key stands alone: a late end of a
  // cut-off sequence is no longer looked for, so the next key is a key of its
  // own, however it begins.
  void pausedBetweenKeys() { cutOff_ = false; }
  // The key being decoded, and the bytes pushed for it, are dropped whole.
  void dropTheKey();
  bool fromTerminal() const { return input_ != KeyInput::kScript; }

 private:
  enum class State : std::uint8_t {
    kBegin,       // a new key: its limit set, or the rest of an open one resumed
    kFirst,       // its first byte
    kEscape,      // after ESC
    kEscEsc,      // after ESC ESC
    kCsi,         // after CSI's opener
    kCsiBracket,  // ESC [ [: one byte more
    kCsiBody,     // a CSI's parameters and intermediates, then its final byte
    kSs3,         // one byte more
    kMouse,       // a mouse report's coordinates
    kPaste,       // up to the paste's end mark
    kString,      // up to the control string's end
    kStringEsc,   // ESC within a control string
    kCharacter,   // the continuation bytes of a UTF-8 character
  };
  // A key that stays open: the rest of it is the next key.
  enum class Open : std::uint8_t { kNone, kCsi, kPaste, kString };
  bool utf8() const { return input_ == KeyInput::kUtf8Terminal; }
  bool terminal() const { return input_ != KeyInput::kScript; }
  static Wait waitOf(State state);
  // Where the bytes that come next are read: a state, or the key is whole.
  void go(State state) { state_ = state; }
  // A new key: its limit set, or the rest of an open one resumed.
  void beginKey();
  // Event e in each state: consumed, or left as the next key's.
  void firstByte(int e);
  void afterEscape(int e);
  void afterEscEsc(int e);
  void afterCsi(int e);
  void mouseByte(int e);
  void pasteByte(int e);
  void afterStringEsc(int e);
  void continuationByte(int e);
  void finish() { finish(Key::sequence()); }
  void finish(Key key);
  // Takes event e, just looked at, from those pushed, unless it is the end,
  // which stays, or the pause of a key at its most, which was never pushed.
  void take(int e);
  // A key cut off by running to its most bytes (not by a pause or the end)
  // stays open as open: the rest of it is the next key.
  bool leftOpen(Open open);
  void beginCsi();
  void beginCharacter(int lead);
  // d, a CSI's byte after its opener (or a pause or the end, or kPause when
  // the key ran to its most bytes): consumed, or left as the next key's.
  void csiByte(int d);
  // The byte that ended a sequence, as part of it: the rest of its character.
  void endOfSequence(int b);
  void stringByte(int x);
  KeyInput input_;
  std::deque<int> events_;
  State state_ = State::kBegin;
  std::optional<Key> done_;
  Open open_ = Open::kNone;
  bool cutOff_ = false;  // the last key was a CSI that a pause cut off before its final byte
  bool resumed_ = false;  // the next step says the run came back from a stop
  std::size_t keyBytes_ = 0;  // of the key being read
  std::size_t keyLimit_ = kLongestKey;  // its most: less for the rest of a key left open
  std::string parameters_;  // of a CSI, only as long as it may be a paste's 200
  bool intermediates_ = false;
  std::vector<int> mouses_;  // coordinates left of the mouse reports a character is within
  int mouseLeft_ = 0;
  int lead_ = 0;  // of the character being read
  int continuationsLeft_ = 0;
  bool firstContinuation_ = false;
  std::size_t pasteMatched_ = 0;  // of a paste's end mark, while it stays open
  std::size_t stringExpected_ = 0;  // continuation bytes of a UTF-8 character in a control string
  int stringLead_ = 0;              // and the byte that began it
};

}  // namespace gx
