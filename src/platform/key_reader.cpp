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
  const int b = source_.next(waitMs);
  // The input cannot be read: no answer can come.
  if (b == ByteSource::kFailed) throw RunFailure(source_.failure());
  if (b == ByteSource::kResumed) throw Resumed{};
  return b;
}

int KeyReader::arrivedWithin(int waitMs) {
  const int pending = decoder_.pending();
  if (pending != KeyDecoder::kPause) return pending == KeyDecoder::kEnd ? ByteSource::kEnd : pending;
  const int b = read(waitMs);
  if (b == ByteSource::kEnd) {
    decoder_.push(KeyDecoder::kEnd);
  } else if (b != ByteSource::kTimedOut) {
    decoder_.push(b);
  }
  return b;
}

Key KeyReader::next() {
  for (;;) {
    const KeyDecoder::Step step = decoder_.step();
    if (step.key) return *step.key;
    const int b = read(millisecondsOf(step.wait));
    decoder_.push(b == ByteSource::kEnd ? KeyDecoder::kEnd : b == ByteSource::kTimedOut ? KeyDecoder::kPause : b);
  }
}

Key KeyReader::nextKeystroke() {
  for (;;) {
    try {
      return keystrokeAfterTheQuiet();
    } catch (const Resumed&) {
      // What was read of a key before the stop is gone, and the question,
      // shown anew, has its quiet moment again.
      decoder_.dropTheKey();
      quiet_ = true;
    }
  }
}

Key KeyReader::keystrokeAfterTheQuiet() {
  if (quiet_ && moreWithin(kQuietMs)) {
    // Meant for what went before: refused now, and the moment starts again
    // after it.
    const Key key = readKeystroke();
    return key.kind == Key::Kind::kEnd ? key : Key::sequence();
  }
  quiet_ = false;
  return readKeystroke();
}

bool KeyReader::moreWithin(int waitMs) {
  const int b = arrivedWithin(waitMs);
  if (b == ByteSource::kTimedOut) decoder_.pausedBetweenKeys();
  return b != ByteSource::kTimedOut && b != ByteSource::kEnd;
}

Key KeyReader::readKeystroke() {
  const Key key = next();
  if (!fromTerminal() || key.kind == Key::Kind::kEnd) return key;
  if (!moreWithin(kAloneMs)) return key;
  // More came with it or right after it: everything up to a pause of
  // kAloneMs is one refused keystroke, read key by key so that a sequence in
  // it is read whole.
  for (std::size_t keys = 0; keys < KeyDecoder::kLongestKey; ++keys) {
    if (next().kind == Key::Kind::kEnd) break;
    if (!moreWithin(kAloneMs)) break;
  }
  return Key::sequence();
}

}  // namespace gx
