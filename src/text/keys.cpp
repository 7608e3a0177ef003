#include "text/keys.h"

#include <string_view>

namespace gx {

namespace {
constexpr int kEsc = 0x1B;
constexpr int kBel = 0x07;
constexpr int kCsi8 = 0x9B;
constexpr int kSs38 = 0x8F;
constexpr int kSt8 = 0x9C;
// A byte read in a key that has run to its most bytes: a pause that takes
// nothing from what was pushed (never an event of a byte source).
constexpr int kPastTheLimit = -16;
bool isParameter(int b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(int b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(int b) { return b >= 0x40 && b <= 0x7E; }
bool isLead(int b) { return b >= 0xC2 && b <= 0xF4; }
bool isContinuation(int b) { return b >= 0x80 && b <= 0xBF; }
int continuationsOf(int lead) { return lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3; }
// The byte after ESC that opens a control string: OSC, DCS, APC, PM, SOS.
bool opensString(int b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }
bool opensString8(int b) { return b == 0x9D || b == 0x90 || b == 0x9F || b == 0x9E || b == 0x98; }
}  // namespace

KeyDecoder::Wait KeyDecoder::waitOf(State state) {
  switch (state) {
    case State::kBegin:
    case State::kFirst:
      return Wait::kForever;
    case State::kEscape:
    case State::kEscEsc:
      return Wait::kEscape;
    case State::kPaste:
    case State::kString:
      return Wait::kString;
    case State::kCsi:
    case State::kCsiBracket:
    case State::kCsiBody:
    case State::kSs3:
    case State::kMouse:
    case State::kStringEsc:
    case State::kCharacter:
      break;
  }
  return Wait::kSequence;
}

void KeyDecoder::dropTheKey() {
  events_.clear();
  state_ = State::kBegin;
  done_.reset();
  open_ = Open::kNone;
  keyBytes_ = 0;
  keyLimit_ = kLongestKey;
  mouses_.clear();
  pasteMatched_ = 0;
  stringExpected_ = 0;
}

void KeyDecoder::finish(Key key) {
  // A character within a mouse report is one of its coordinates: the report
  // goes on.
  if (key.kind == Key::Kind::kSequence && !mouses_.empty()) {
    mouseLeft_ = mouses_.back();
    mouses_.pop_back();
    go(State::kMouse);
    return;
  }
  done_ = key;
}

void KeyDecoder::beginCsi() {
  parameters_.clear();
  intermediates_ = false;
  go(State::kCsi);
}

void KeyDecoder::beginCharacter(int lead) {
  lead_ = lead;
  continuationsLeft_ = continuationsOf(lead);
  firstContinuation_ = true;
  go(State::kCharacter);
}

void KeyDecoder::take(int e) {
  if (e >= 0 || e == KeyEvent::kPause) events_.pop_front();
}

bool KeyDecoder::leftOpen(Open open) {
  if (keyBytes_ <= keyLimit_) return false;
  open_ = open;
  return true;
}

void KeyDecoder::beginKey() {
  keyBytes_ = 0;
  keyLimit_ = open_ != Open::kNone ? kOpenKeyPart : kLongestKey;
  const Open open = open_;
  open_ = Open::kNone;
  switch (open) {
    case Open::kCsi:
      parameters_.clear();
      intermediates_ = true;
      go(State::kCsiBody);
      break;
    case Open::kPaste:
      go(State::kPaste);
      break;
    case Open::kString:
      go(State::kString);
      break;
    case Open::kNone:
      go(State::kFirst);
      break;
  }
}

KeyDecoder::Step KeyDecoder::step() {
  if (resumed_) {
    resumed_ = false;
    return {Key::resumed(), Wait::kForever};
  }
  while (!done_) {
    if (state_ == State::kBegin) {
      beginKey();
      continue;
    }
    const bool counted = state_ != State::kFirst && state_ != State::kEscape && state_ != State::kEscEsc &&
                         state_ != State::kStringEsc;
    int e = kPastTheLimit;
    if (!counted || keyBytes_ + 1 <= keyLimit_) {
      if (events_.empty()) return {std::nullopt, waitOf(state_)};
      e = events_.front();
    }
    if (counted) ++keyBytes_;
    switch (state_) {
      case State::kBegin:
        break;
      case State::kFirst:
        firstByte(e);
        break;
      case State::kEscape:
        afterEscape(e);
        break;
      case State::kEscEsc:
        afterEscEsc(e);
        break;
      case State::kCsi:
        afterCsi(e);
        break;
      case State::kCsiBody:
        csiByte(e);
        break;
      case State::kCsiBracket:
      case State::kSs3:
        take(e);
        finish();
        break;
      case State::kMouse:
        mouseByte(e);
        break;
      case State::kPaste:
        pasteByte(e);
        break;
      case State::kString:
        stringByte(e);
        break;
      case State::kStringEsc:
        afterStringEsc(e);
        break;
      case State::kCharacter:
        continuationByte(e);
        break;
    }
  }
  const Key key = *done_;
  done_.reset();
  state_ = State::kBegin;
  return {key, Wait::kForever};
}

void KeyDecoder::firstByte(int e) {
  if (e == KeyEvent::kEnd) {
    finish(Key::end());
    return;
  }
  take(e);
  if (e == KeyEvent::kPause) return;
  if (cutOff_ && isFinal(e)) {
    // The final byte of a sequence that a pause cut off, come late: the end
    // of that sequence, never an answer.
    cutOff_ = false;
    finish();
    return;
  }
  cutOff_ = false;
  if (e == kEsc) {
    go(State::kEscape);
  } else if (terminal() && e == kCsi8) {
    // No character begins with a C1 byte, in UTF-8 or not: on a terminal
    // they are the 8-bit forms that open what they open.
    beginCsi();
  } else if (terminal() && e == kSs38) {
    go(State::kSs3);
  } else if (terminal() && opensString8(e)) {
    go(State::kString);
  } else if (utf8() && isLead(e)) {
    beginCharacter(e);
  } else {
    finish(Key::ofByte(static_cast<std::uint8_t>(e)));
  }
}

void KeyDecoder::afterEscape(int e) {
  take(e);
  if (e < 0) {
    finish(Key::ofByte(kEsc));
  } else if (e == '[') {
    beginCsi();
  } else if (e == 'O') {
    go(State::kSs3);
  } else if (opensString(e)) {
    go(State::kString);
  } else if (e == kEsc) {
    // Alt-Esc, or Alt with a key that sends a sequence of its own.
    go(State::kEscEsc);
  } else if (utf8() && isLead(e)) {
    beginCharacter(e);  // Alt with a character beyond ASCII
  } else {
    finish();  // ESC and any other byte is an Alt combination
  }
}

void KeyDecoder::afterEscEsc(int e) {
  if (e == '[' || e == 'O' || e < 0) take(e);
  if (e == '[') {
    beginCsi();
  } else if (e == 'O') {
    go(State::kSs3);
  } else {
    finish();  // a byte of its own is the next key
  }
}

void KeyDecoder::afterCsi(int e) {
  if (e == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    take(e);
    go(State::kCsiBracket);
  } else if (e == 'M') {
    take(e);
    mouseLeft_ = 3;
    go(State::kMouse);
  } else {
    csiByte(e);
  }
}

void KeyDecoder::mouseByte(int e) {
  // Its button, column and row, and any of them may look like an answer.
  take(e);
  if (e < 0) {
    finish();
  } else if (utf8() && isLead(e)) {
    if (mouseLeft_ > 1) mouses_.push_back(mouseLeft_ - 1);
    beginCharacter(e);
  } else if (--mouseLeft_ == 0) {
    finish();
  }
}

void KeyDecoder::pasteByte(int e) {
  // Up to and with its end mark.
  static constexpr std::string_view kEndMark = "\x1b[201~";
  take(e);
  if (e < 0) {
    if (!leftOpen(Open::kPaste)) pasteMatched_ = 0;
    finish();
    return;
  }
  pasteMatched_ = e == static_cast<unsigned char>(kEndMark[pasteMatched_]) ? pasteMatched_ + 1 : e == kEsc ? 1 : 0;
  if (pasteMatched_ == kEndMark.size()) {
    pasteMatched_ = 0;
    finish();
  }
}

void KeyDecoder::afterStringEsc(int e) {
  if (e < 0 || e == '\\') {
    take(e);
  } else {
    // A terminal drops a string that another sequence breaks into; that
    // sequence is the next key.
    events_.push_front(kEsc);
  }
  finish();
}

void KeyDecoder::continuationByte(int e) {
  if (e >= 0 && !isContinuation(e)) {
    finish();  // the next key's
    return;
  }
  take(e);
  if (e < 0) {
    finish();
  } else if (firstContinuation_ && lead_ == 0xC2 && e == kCsi8) {
    beginCsi();
  } else if (firstContinuation_ && lead_ == 0xC2 && e == kSs38) {
    go(State::kSs3);
  } else if (firstContinuation_ && lead_ == 0xC2 && opensString8(e)) {
    go(State::kString);
  } else {
    firstContinuation_ = false;
    if (--continuationsLeft_ == 0) finish();
  }
}

void KeyDecoder::csiByte(int d) {
  if (d >= 0 && (isParameter(d) || isIntermediate(d))) {
    take(d);
    if (isIntermediate(d)) intermediates_ = true;
    // Only a paste's 200 is looked for: a longer one is no paste.
    if (!intermediates_ && parameters_.size() < 4) parameters_ += static_cast<char>(d);
    go(State::kCsiBody);
    return;
  }
  if (d < 0) {
    // Cut off by a pause or by the end of the input; or still going at its
    // longest, when the rest of it is the next key.
    take(d);
    if (!leftOpen(Open::kCsi) && d == KeyEvent::kPause) cutOff_ = true;
    finish();
    return;
  }
  if (!isFinal(d)) {
    endOfSequence(d);
    return;
  }
  take(d);
  if (d == '~' && parameters_ == "200" && !intermediates_) {
    go(State::kPaste);
  } else {
    finish();
  }
}

void KeyDecoder::endOfSequence(int b) {
  if (b == kEsc) {
    finish();  // which begins the next key
    return;
  }
  take(b);
  if (utf8() && isLead(b)) {
    beginCharacter(b);
  } else {
    finish();
  }
}

void KeyDecoder::stringByte(int x) {
  if (x < 0) {
    take(x);
    if (!leftOpen(Open::kString)) stringExpected_ = 0;
    finish();
    return;
  }
  take(x);
  // On a UTF-8 terminal a character's continuation byte may be 0x9C: only
  // a 0x9C that continues no character is ST (and C2 9C, its UTF-8 form).
  if (utf8() && stringExpected_ > 0 && isContinuation(x)) {
    const bool st = stringLead_ == 0xC2 && x == kSt8;
    --stringExpected_;
    if (st) {
      stringExpected_ = 0;
      finish();
    }
    return;
  }
  stringExpected_ = 0;
  if (utf8() && isLead(x)) {
    stringLead_ = x;
    stringExpected_ = static_cast<std::size_t>(continuationsOf(x));
    return;
  }
  if (x == kBel || (x == kSt8 && terminal())) {
    finish();
  } else if (x == kEsc) {
    go(State::kStringEsc);
  }
}

}  // namespace gx
