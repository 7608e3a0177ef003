#pragma once

#include <cstdint>
#include <span>
#include <string>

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

// The bytes for the key events that one read of console input gave. Keys
// typed by hand come one at a time; several that type something, together, are
// a paste or a terminal's reply, and are one refused key.
std::string consoleReadBytes(std::span<const ConsoleKeyEvent> events);

}  // namespace gx
