#include "text/console_keys.h"

namespace gx {

namespace {

// Keys that only change what other keys type.
bool isModifier(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case 0x10: case 0x11: case 0x12:  // Shift, Ctrl, Alt
    case 0x14: case 0x90: case 0x91:  // Caps Lock, Num Lock, Scroll Lock
    case 0x5B: case 0x5C:             // the Windows keys
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5:  // left and right Shift, Ctrl, Alt
      return true;
    default:
      return false;
  }
}

// One key that the decoder takes whole and refuses: a complete CSI sequence.
const std::string kRefusedKey = "\x1b[X";

}  // namespace

std::string consoleKeyBytes(const ConsoleKeyEvent& event) {
  if (!event.keyDown || isModifier(event.virtualKey)) return "";
  const bool altGr = (event.controlKeys & kRightAltPressed) != 0 && (event.controlKeys & kLeftCtrlPressed) != 0;
  const bool alt = (event.controlKeys & (kLeftAltPressed | kRightAltPressed)) != 0 && !altGr;
  if (event.character == 0) return kRefusedKey;
  if (event.character == 0x1B) return alt ? std::string("\x1b\x1b") : std::string("\x1b");
  if (event.character >= 0x80) return kRefusedKey;
  const std::string typed(1, static_cast<char>(event.character));
  return alt ? "\x1b" + typed : typed;
}

std::string ConsoleKeyPresses::bytesOf(std::span<const ConsoleKeyEvent> events) {
  std::string bytes;
  int typed = 0;
  const auto type = [&](const std::string& one) {
    bytes += one;
    ++typed;
  };
  for (const ConsoleKeyEvent& event : events) {
    if (isModifier(event.virtualKey)) continue;
    auto down = down_.begin();
    while (down != down_.end() && down->virtualKey != event.virtualKey) ++down;
    if (!event.keyDown) {
      if (down == down_.end()) continue;  // down before it was looked at
      if (down->counts) type(down->bytes);
      down_.erase(down);
    } else if (down != down_.end()) {
      // Down again without coming up: held, and repeating.
      if (down->counts) type(kRefusedKey);
      down->counts = false;
    } else if (event.repeat > 1) {
      type(kRefusedKey);
      down_.push_back({event.virtualKey, "", false});
    } else {
      down_.push_back({event.virtualKey, consoleKeyBytes(event), true});
    }
  }
  return typed > 1 ? kRefusedKey : bytes;
}

void ConsoleKeyPresses::forget() {
  for (Down& down : down_) down.counts = false;
}

}  // namespace gx
