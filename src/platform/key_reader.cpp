#include "platform/key_reader.h"

#include "text/run_failure.h"

namespace gx {

namespace {
int millisecondsOf(KeyDecoder::Wait wait) {
  switch (wait) {
    case KeyDecoder::Wait::kEscape:
      return KeyReader::kEscapeWaitMs;
    case KeyDecoder::Wait::kSequence:
      return KeyReader::kSequenceWaitMs;
    case KeyDecoder::Wait::kString:
      return KeyReader::kStringWaitMs;
    case KeyDecoder::Wait::kForever:
      break;
  }
  return -1;
}
}  // namespace

int KeyReader::read(int waitMs) {
  const int e = source_.next(waitMs);
  // The input cannot be read: no answer can come.
  if (e == KeyEvent::kFailed) throw RunFailure(source_.failure());
  return e;
}

int KeyReader::arrivedWithin(int waitMs) {
  const int pending = decoder_.pending();
  if (pending != KeyEvent::kPause) return pending;
  const int e = read(waitMs);
  if (e != KeyEvent::kPause) decoder_.push(e);
  return e;
}

Key KeyReader::next() {
  for (;;) {
    const KeyDecoder::Step step = decoder_.step();
    if (step.key) return *step.key;
    decoder_.push(read(millisecondsOf(step.wait)));
  }
}

void KeyReader::questionShownAgain() {
  if (source_.questionShownAgain()) decoder_.forget();
  // The question, shown anew, has its quiet moment again.
  quiet_ = fromTerminal();
}

Key KeyReader::nextKeystroke() {
  if (quiet_ && moreWithin(kQuietMs)) {
    // Meant for what went before: refused now, and the moment starts again
    // after it.
    const Key key = readKeystroke();
    return key.kind == Key::Kind::kEnd || key.kind == Key::Kind::kResumed ? key : Key::sequence();
  }
  quiet_ = false;
  return readKeystroke();
}

bool KeyReader::moreWithin(int waitMs) {
  const int e = arrivedWithin(waitMs);
  if (e == KeyEvent::kPause) decoder_.pausedBetweenKeys();
  return e != KeyEvent::kPause && e != KeyEvent::kEnd;
}

Key KeyReader::readKeystroke() {
  const Key key = next();
  if (!fromTerminal() || key.kind == Key::Kind::kEnd || key.kind == Key::Kind::kResumed) return key;
  if (!moreWithin(kAloneMs)) return key;
  // More came with it or right after it: everything up to a pause of
  // kAloneMs is one refused keystroke, read key by key so that a sequence in
  // it is read whole. A stop on the way drops it whole.
  for (std::size_t keys = 0; keys < KeyDecoder::kLongestKey; ++keys) {
    const Key more = next();
    if (more.kind == Key::Kind::kResumed) return more;
    if (more.kind == Key::Kind::kEnd) break;
    if (!moreWithin(kAloneMs)) break;
  }
  return Key::sequence();
}

}  // namespace gx
