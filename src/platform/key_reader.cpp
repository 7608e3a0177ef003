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
  if (quiet_) {
    quiet_ = false;
    bool early = false;
    for (;;) {
      const int b = arrivedWithin(kQuietMs);
      if (b == ByteSource::kTimedOut || b == ByteSource::kEnd) break;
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
  if (!fromTerminal() || key.kind == Key::Kind::kEnd) return key;
  int c = arrivedWithin(kBurstWaitMs);
  if (c == ByteSource::kTimedOut || c == ByteSource::kEnd) return key;
  // More came with it: everything up to a pause is one refused keystroke,
  // read key by key so that a sequence in it is read whole.
  for (std::size_t keys = 0; keys < KeyDecoder::kLongestKey; ++keys) {
    if (next().kind == Key::Kind::kEnd) break;
    c = arrivedWithin(kBurstWaitMs);
    if (c == ByteSource::kTimedOut || c == ByteSource::kEnd) break;
  }
  return Key::sequence();
}

}  // namespace gx
