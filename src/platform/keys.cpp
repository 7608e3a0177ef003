#include "platform/keys.h"


namespace gx {

namespace {
constexpr int kEsc = 0x1B;
bool isParameter(int b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(int b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(int b) { return b >= 0x40 && b <= 0x7E; }
}  // namespace

int KeyReader::nextByte(int waitMs) {
  if (pushedBack_) {
    int b = *pushedBack_;
    pushedBack_.reset();
    return b;
  }
  return source_.next(waitMs);
}

Key KeyReader::next() {
  int b = nextByte(-1);
  if (b == ByteSource::kEnd) return Key::end();
  if (b != kEsc) return Key::ofByte(static_cast<std::uint8_t>(b));

  int c = nextByte(kEscapeWaitMs);
  if (c == ByteSource::kEnd || c == ByteSource::kTimedOut) return Key::ofByte(kEsc);
  if (c == 'O') {
    nextByte(kEscapeWaitMs);  // the one byte that names the key, whatever it is
    return Key::sequence();
  }
  if (c != '[') {
    pushedBack_ = c;
    return Key::ofByte(kEsc);
  }

  int d = nextByte(kEscapeWaitMs);
  if (d == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    nextByte(kEscapeWaitMs);
    return Key::sequence();
  }
  while (isParameter(d)) d = nextByte(kEscapeWaitMs);
  while (isIntermediate(d)) d = nextByte(kEscapeWaitMs);
  // A sequence cut short ends where it was cut: the byte that broke it is no
  // part of it and counts as a key of its own.
  if (d >= 0 && !isFinal(d)) pushedBack_ = d;
  return Key::sequence();
}

}  // namespace gx
