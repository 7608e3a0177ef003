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
  if (b == ByteSource::kResumed) throw Resumed{};
  return b;
}

int KeyReader::nextInKey(int waitMs) {
  if (++keyBytes_ > keyLimit_) return ByteSource::kTimedOut;
  return nextByte(waitMs);
}

Key KeyReader::next() {
  keyBytes_ = 0;
  keyLimit_ = open_ != Open::kNone ? kOpenKeyPart : kLongestKey;
  if (open_ != Open::kNone) return resume();
  const int b = nextByte(-1);
  if (b == ByteSource::kEnd) return Key::end();
  // The final byte of a sequence that a pause cut off, come late: the end
  // of that sequence, never an answer.
  const bool lateEnd = cutOff_ && isFinal(b);
  cutOff_ = false;
  if (lateEnd) return Key::sequence();
  if (b == kEsc) return escape();
  // No character begins with a C1 byte, in UTF-8 or not: on a terminal they
  // are the 8-bit forms that open what they open.
  if (terminal()) {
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

Key KeyReader::resume() {
  const Open open = open_;
  open_ = Open::kNone;
  switch (open) {
    case Open::kCsi:
      csiFrom(nextInKey(kSequenceWaitMs), "", true);
      break;
    case Open::kPaste:
      paste();
      break;
    case Open::kString:
      controlString();
      break;
    case Open::kNone:
      break;
  }
  return Key::sequence();
}

Key KeyReader::nextKeystroke() {
  for (;;) {
    try {
      return keystrokeAfterTheQuiet();
    } catch (const Resumed&) {
      // What was read of a key before the stop is gone, and the question,
      // shown anew, has its quiet moment again.
      pushedBack_.clear();
      open_ = Open::kNone;
      keyBytes_ = 0;
      keyLimit_ = kLongestKey;
      pasteMatched_ = 0;
      stringExpected_ = 0;
      quiet_ = true;
    }
  }
}

Key KeyReader::keystrokeAfterTheQuiet() {
  if (quiet_) {
    quiet_ = false;
    bool early = false;
    for (;;) {
      const int b = nextByte(kQuietMs);
      if (b == ByteSource::kTimedOut) break;
      pushedBack_.push_front(b);
      if (b == ByteSource::kEnd) break;
      const Key key = readKeystroke();
      if (key.kind == Key::Kind::kEnd) return key;
      early = true;
    }
    if (early) return Key::sequence();
  }
  return readKeystroke();
}

Key KeyReader::readKeystroke() {
  const Key key = next();
  if (!terminal() || key.kind == Key::Kind::kEnd) return key;
  int c = nextByte(kBurstWaitMs);
  if (c == ByteSource::kTimedOut) return key;
  if (c == ByteSource::kEnd) {
    pushedBack_.push_front(c);  // the next keystroke is the end
    return key;
  }
  // More came with it: everything up to a pause is one refused keystroke,
  // read key by key so that a sequence in it is read whole.
  for (std::size_t keys = 0; keys < kLongestKey; ++keys) {
    pushedBack_.push_front(c);
    if (next().kind == Key::Kind::kEnd) {
      pushedBack_.push_front(ByteSource::kEnd);
      break;
    }
    c = nextByte(kBurstWaitMs);
    if (c == ByteSource::kTimedOut) break;
    if (c == ByteSource::kEnd) {
      pushedBack_.push_front(c);
      break;
    }
  }
  return Key::sequence();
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
  const int d = nextInKey(kSequenceWaitMs);
  if (d == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    nextInKey(kSequenceWaitMs);
    return;
  }
  if (d == 'M') {
    mouseReport();
    return;
  }
  csiFrom(d, "", false);
}

void KeyReader::csiFrom(int d, std::string parameters, bool intermediates) {
  while (isParameter(d) || isIntermediate(d)) {
    if (isIntermediate(d)) intermediates = true;
    // Only a paste's 200 is looked for: a longer one is no paste.
    if (!intermediates && parameters.size() < 4) parameters += static_cast<char>(d);
    d = nextInKey(kSequenceWaitMs);
  }
  if (d < 0) {
    // Cut off by a pause or by the end of the input; or still going at its
    // longest, when the rest of it is the next key.
    if (keyBytes_ > keyLimit_) {
      open_ = Open::kCsi;
    } else if (d == ByteSource::kTimedOut) {
      cutOff_ = true;
    }
    return;
  }
  if (!isFinal(d)) {
    endOfSequence(d);
    return;
  }
  if (d == '~' && parameters == "200" && !intermediates) paste();
}

void KeyReader::mouseReport() {
  // Its button, column and row follow, and any of them may look like an answer.
  for (int k = 0; k < 3; ++k) {
    const int b = nextInKey(kSequenceWaitMs);
    if (b < 0) return;
    if (utf8() && isLead(b)) character(b);
  }
}

void KeyReader::paste() {
  // Up to and with its end mark.
  static constexpr std::string_view kEndMark = "\x1b[201~";
  while (pasteMatched_ < kEndMark.size()) {
    const int x = nextInKey(kStringWaitMs);
    if (x < 0) {
      if (keyBytes_ > keyLimit_) {
        open_ = Open::kPaste;
      } else {
        pasteMatched_ = 0;
      }
      return;
    }
    pasteMatched_ = x == static_cast<unsigned char>(kEndMark[pasteMatched_]) ? pasteMatched_ + 1 : x == kEsc ? 1 : 0;
  }
  pasteMatched_ = 0;
}

void KeyReader::controlString() {
  for (;;) {
    const int x = nextInKey(kStringWaitMs);
    if (x < 0) {
      if (keyBytes_ > keyLimit_) {
        open_ = Open::kString;
      } else {
        stringExpected_ = 0;
      }
      return;
    }
    // On a UTF-8 terminal a character's continuation byte may be 0x9C: only
    // a 0x9C that continues no character is ST (and C2 9C, its UTF-8 form).
    if (utf8() && stringExpected_ > 0 && isContinuation(x)) {
      const bool st = stringLead_ == 0xC2 && x == kSt8;
      --stringExpected_;
      if (st) {
        stringExpected_ = 0;
        return;
      }
      continue;
    }
    stringExpected_ = 0;
    if (utf8() && isLead(x)) {
      stringLead_ = x;
      stringExpected_ = x < 0xE0 ? 1 : x < 0xF0 ? 2 : 3;
      continue;
    }
    if (x == kBel || (x == kSt8 && terminal())) return;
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
    const int x = nextInKey(kSequenceWaitMs);
    if (x < 0) return;
    if (!isContinuation(x)) {
      pushedBack_.push_back(x);
      return;
    }
    if (k == 0 && lead == 0xC2 && x == kCsi8) return csi();
    if (k == 0 && lead == 0xC2 && x == kSs38) return ss3();
    if (k == 0 && lead == 0xC2 && opensString8(x)) return controlString();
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
