#include "text/keys.h"

#include <string>
#include <string_view>

#include "text/run_failure.h"

namespace gx {

namespace {
constexpr int kEsc = 0x1B;
constexpr int kBel = 0x07;
constexpr int kCsi8 = 0x9B;
constexpr int kSs38 = 0x8F;
constexpr int kSt8 = 0x9C;
bool isParameter(int b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(int b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(int b) { return b >= 0x40 && b <= 0x7E; }
bool isLead(int b) { return b >= 0xC2 && b <= 0xF4; }
bool isContinuation(int b) { return b >= 0x80 && b <= 0xBF; }
// The byte after ESC that opens a control string: OSC, DCS, APC, PM, SOS.
bool opensString(int b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }
bool opensString8(int b) { return b == 0x9D || b == 0x90 || b == 0x9F || b == 0x9E || b == 0x98; }
}  // namespace

int KeyReader::nextByte(int waitMs) {
  if (!pushedBack_.empty()) {
    const int b = pushedBack_.front();
    pushedBack_.pop_front();
    return b;
  }
  const int b = source_.next(waitMs);
  // The input cannot be read: no answer can come.
  if (b == ByteSource::kFailed) throw RunFailure(source_.failure());
  return b;
}

Key KeyReader::next() {
  const int b = nextByte(-1);
  if (b == ByteSource::kEnd) return Key::end();
  if (b == kEsc) return escape();
  if (eightBit()) {
    if (b == kCsi8) {
      csi();
      return Key::sequence();
    }
    if (b == kSs38) {
      ss3();
      return Key::sequence();
    }
    if (opensString8(b)) {
      controlString();
      return Key::sequence();
    }
  }
  if (utf8() && isLead(b)) {
    character(b);
    return Key::sequence();
  }
  return Key::ofByte(static_cast<std::uint8_t>(b));
}

Key KeyReader::escape() {
  const int c = nextByte(kEscapeWaitMs);
  if (c == ByteSource::kEnd || c == ByteSource::kTimedOut) return Key::ofByte(kEsc);
  if (c == '[') {
    csi();
  } else if (c == 'O') {
    ss3();
  } else if (opensString(c)) {
    controlString();
  } else if (c == kEsc) {
    // Alt-Esc, or Alt with a key that sends a sequence of its own.
    const int d = nextByte(kEscapeWaitMs);
    if (d == '[') {
      csi();
    } else if (d == 'O') {
      ss3();
    } else if (d >= 0) {
      pushedBack_.push_back(d);
    }
  } else if (utf8() && isLead(c)) {
    character(c);  // Alt with a character beyond ASCII
  }
  // ESC and any other byte is an Alt combination.
  return Key::sequence();
}

void KeyReader::csi() {
  int d = nextByte(kSequenceWaitMs);
  if (d == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    nextByte(kSequenceWaitMs);
    return;
  }
  if (d == 'M') {
    mouseReport();
    return;
  }
  std::string parameters;
  bool intermediates = false;
  while (isParameter(d) || isIntermediate(d)) {
    if (isIntermediate(d)) intermediates = true;
    if (!intermediates) parameters += static_cast<char>(d);
    d = nextByte(kSequenceWaitMs);
  }
  if (d < 0) return;  // cut off by a pause or by the end of the input
  if (!isFinal(d)) {
    endOfSequence(d);
    return;
  }
  if (d == '~' && parameters == "200" && !intermediates) paste();
}

void KeyReader::mouseReport() {
  // Its button, column and row follow, and any of them may look like an answer.
  for (int k = 0; k < 3; ++k) {
    const int b = nextByte(kSequenceWaitMs);
    if (b < 0) return;
    if (utf8() && isLead(b)) character(b);
  }
}

void KeyReader::paste() {
  // Up to and with its end mark.
  static constexpr std::string_view kEndMark = "\x1b[201~";
  std::size_t matched = 0;
  while (matched < kEndMark.size()) {
    const int x = nextByte(kStringWaitMs);
    if (x < 0) return;
    matched = x == static_cast<unsigned char>(kEndMark[matched]) ? matched + 1 : x == kEsc ? 1 : 0;
  }
}

void KeyReader::controlString() {
  for (;;) {
    const int x = nextByte(kStringWaitMs);
    if (x < 0 || x == kBel || (x == kSt8 && eightBit())) return;
    if (x == kEsc) {
      const int y = nextByte(kSequenceWaitMs);
      if (y < 0 || y == '\\') return;
      // A terminal drops a string that another sequence breaks into; that
      // sequence is the next key.
      pushedBack_.push_back(kEsc);
      pushedBack_.push_back(y);
      return;
    }
  }
}

void KeyReader::character(int lead) {
  const int continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  for (int k = 0; k < continuations; ++k) {
    const int x = nextByte(kSequenceWaitMs);
    if (x < 0) return;
    if (!isContinuation(x)) {
      pushedBack_.push_back(x);
      return;
    }
    if (k == 0 && lead == 0xC2 && x == kCsi8) return csi();
    if (k == 0 && lead == 0xC2 && x == kSs38) return ss3();
  }
}

void KeyReader::endOfSequence(int b) {
  if (b == kEsc) {
    pushedBack_.push_back(kEsc);
  } else if (utf8() && isLead(b)) {
    character(b);
  }
}

}  // namespace gx
