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
};

// Turns bytes into keys. An escape sequence is one key: ESC "[" with
// parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and a final byte
// 0x40-0x7E (and the console's ESC "[" "[" plus one byte), or ESC "O" plus one
// byte. ESC followed by anything else, or by nothing within the wait, is the Esc
// key alone, and the byte after it is a key of its own.
class KeyReader {
 public:
  static constexpr int kEscapeWaitMs = 50;
  explicit KeyReader(ByteSource& source) : source_(source) {}
  Key next();

 private:
  int nextByte(int waitMs);
  ByteSource& source_;
  std::optional<int> pushedBack_;
};

}  // namespace gx
