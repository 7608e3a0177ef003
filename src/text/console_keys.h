#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gx {

// One key event of a Windows console, with the fields of its input record
// that decide the key.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;        // the character it types, 0 for none
  std::uint32_t controlKeys = 0;  // which of Alt, Ctrl and Shift were held
  std::uint16_t repeat = 1;       // how many times the key came, held down
};

// The console's control-key bits.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;

// The bytes that the key decoder reads for one key event, so that a console
// gives the same keys as a terminal: an ordinary key is its character's byte
// (an ASCII character, Enter as CR); Esc is ESC alone; every key that types no
// character (arrows, function keys, ...) and every character beyond ASCII is
// one escape sequence, so one refused key; Alt with a character is ESC and that
// character, an Alt combination (AltGr, which the console reports as right Alt
// with left Ctrl, types its character). A key coming up, and Shift, Ctrl, Alt
// or a lock key alone, give nothing.
std::string consoleKeyBytes(const ConsoleKeyEvent& event);

// A console's keys as they come down and go up, so that a key answers only
// as one press: it counts when it goes up; a key held down (its key-down
// repeated with no key-up between, or a repeat count above one) is one
// refused key at its first repeat and nothing more; a key that was down
// before the question gives nothing.
class ConsoleKeyPresses {
 public:
  // The bytes that the key decoder reads for the key events that one read
  // of console input gave. Keys typed by hand come one at a time; several
  // that type something, together, are a paste or a terminal's reply, and
  // are one refused key.
  std::string bytesOf(std::span<const ConsoleKeyEvent> events);
  // A question is shown: the keys down now were pressed before it.
  void forget();

 private:
  struct Down {
    std::uint16_t virtualKey = 0;
    std::string bytes;  // what it types when it goes up
    bool counts = true;  // not repeated, and pressed since the question
  };
  std::vector<Down> down_;
};

}  // namespace gx
