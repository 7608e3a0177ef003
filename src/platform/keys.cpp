#include "platform/keys.h"

#include <string>
#include <string_view>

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
  const int b = nextByte(-1);
  if (b == ByteSource::kEnd) return Key::end();
  if (b == kEsc) return escape();
  if (utf8_ && b >= 0xC2 && b <= 0xF4) return utf8Character(b);
  return Key::ofByte(static_cast<std::uint8_t>(b));
}

Key KeyReader::escape() {
  const int c = nextByte(kEscapeWaitMs);
  if (c == ByteSource::kEnd || c == ByteSource::kTimedOut) return Key::ofByte(kEsc);
  if (c == '[' || c == 'O') {
    skipSequence(c);
    return Key::sequence();
  }
  if (c == kEsc) {
    // Alt-Esc, or Alt with a key that sends a sequence of its own.
    const int d = nextByte(kEscapeWaitMs);
    if (d == '[' || d == 'O') {
      skipSequence(d);
    } else if (d >= 0) {
      pushedBack_ = d;
    }
  }
  // ESC and any other byte is an Alt combination: one key, never an answer
  // (Alt-Y is no Y).
  return Key::sequence();
}

void KeyReader::skipSequence(int introducer) {
  if (introducer == 'O') {
    nextByte(kEscapeWaitMs);  // the one byte that names the key, whatever it is
    return;
  }
  int d = nextByte(kEscapeWaitMs);
  if (d == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    nextByte(kEscapeWaitMs);
    return;
  }
  std::string parameters;
  while (isParameter(d)) {
    parameters += static_cast<char>(d);
    d = nextByte(kEscapeWaitMs);
  }
  while (isIntermediate(d)) d = nextByte(kEscapeWaitMs);
  // A sequence cut short ends where it was cut: the byte that broke it is no
  // part of it and counts as a key of its own.
  if (d >= 0 && !isFinal(d)) {
    pushedBack_ = d;
    return;
  }
  if (d == 'M' && parameters.empty()) {
    // An old-style mouse report: its button, column and row bytes follow,
    // and any of them may look like an answer.
    for (int k = 0; k < 3; ++k) {
      if (nextByte(kEscapeWaitMs) < 0) return;
    }
    return;
  }
  if (d == '~' && parameters == "200") {
    // A bracketed paste, up to and with its end mark.
    static constexpr std::string_view kEndMark = "\x1b[201~";
    std::size_t matched = 0;
    while (matched < kEndMark.size()) {
      const int x = nextByte(kPasteWaitMs);
      if (x < 0) return;
      matched = x == static_cast<unsigned char>(kEndMark[matched]) ? matched + 1
                : x == kEsc                                        ? 1
                                                                   : 0;
    }
  }
}

Key KeyReader::utf8Character(int lead) {
  const int continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  for (int k = 0; k < continuations; ++k) {
    const int x = nextByte(kEscapeWaitMs);
    if (x < 0) break;
    if (x < 0x80 || x > 0xBF) {
      pushedBack_ = x;
      break;
    }
  }
  return Key::sequence();
}

}  // namespace gx
