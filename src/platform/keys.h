#pragma once

#include <cstdint>
#include <optional>

namespace gx {

// One key press as the prompt sees it.
struct Key {
  enum class Kind {
    kByte,      // an ordinary key: one byte
    kSequence,  // an escape sequence (arrow, function key ...): never an answer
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
  virtual ~ByteSource() = default;
  // The next byte (0..255), kEnd, or kTimedOut when waitMs >= 0 and no byte
  // came within that many milliseconds. waitMs < 0 waits as long as it takes.
  virtual int next(int waitMs) = 0;
  // Forgets the bytes that have arrived and not been read, where they come
  // from a terminal, and says so; from a pipe or a file every byte stays.
  virtual bool discardPending() { return false; }
};

// Turns bytes into keys. An escape sequence is one key: ESC "[" with
// parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and a final byte
// 0x40-0x7E (and the console's ESC "[" "[" plus one byte), or ESC "O" plus one
// byte. ESC followed by any other byte (ESC too) is an Alt combination, also
// one key. ESC followed by nothing within the wait, or by the end of the
// input, is the Esc key alone. An old-style mouse report (ESC "[" "M" and
// three bytes) and a bracketed paste (ESC "[200~" through ESC "[201~") are one
// key each. With utf8Keys, as on a terminal whose codeset is UTF-8, the bytes
// of one UTF-8 character are one key too.
class KeyReader {
 public:
  static constexpr int kEscapeWaitMs = 50;
  static constexpr int kPasteWaitMs = 1000;
  explicit KeyReader(ByteSource& source, bool utf8Keys = false) : source_(source), utf8_(utf8Keys) {}
  Key next();
  // Forgets every key that has arrived and not been read (on a terminal).
  void discardPending() {
    if (source_.discardPending()) pushedBack_.reset();
  }

 private:
  int nextByte(int waitMs);
  Key escape();
  void skipSequence(int introducer);
  Key utf8Character(int lead);
  ByteSource& source_;
  bool utf8_;
  std::optional<int> pushedBack_;
};

}  // namespace gx
