#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "key_script.h"

namespace gx {
namespace {

using testing::decodedKeys;

TEST(KeyReader, EscapeSequencesAreOneKeyEach) {
  struct Case {
    const char* bytes;
    const char* keys;
  } cases[] = {
      {"yN1", "yN1"},
      {"\x1b[A", "{seq}"},              // an arrow
      {"\x1b[15~", "{seq}"},            // F5
      {"\x1b[1;5A", "{seq}"},           // Ctrl + arrow
      {"\x1b[ q", "{seq}"},             // an intermediate byte
      {"\x1b[[A\x1b[[E", "{seq}{seq}"},  // the Linux console's F1 and F5
      {"\x1bOP", "{seq}"},              // F1 as xterm sends it
      {"\x1bOy", "{seq}"},              // the byte after ESC O is never an answer
      {"\x1b[Ay", "{seq}y"},
      {"\x1b", "{esc}"},                // ESC and then the end of input
      {"\x1by", "{seq}"},               // Alt-Y: one key, never Y
      {"\x1b" "1y", "{seq}y"},          // Alt-1, then y
      {"\x1b\x1b", "{seq}"},            // Alt-Esc
      {"\x1b\x1b[B", "{seq}"},          // Alt with an arrow
      {"\x1b[M Y%y", "{seq}y"},         // a mouse click whose column byte is Y
      {"\x1b[200~yes\x1b[201~n", "{seq}n"},  // a bracketed paste
      {"\x1b[200~y\x1b\x1b[201~n", "{seq}n"},
      {"\x1b[<0;12;5M", "{seq}"},         // an SGR mouse report
      {"\x1b[I\x1b[O", "{seq}{seq}"},    // focus in and out
      {"\x1b[1\n", "{seq}\n"},          // cut short: the breaking byte is a key
      {"\x1b[12", "{seq}"},             // cut off by the end of input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    EXPECT_EQ(decodedKeys(c.bytes), c.keys) << ::testing::PrintToString(std::string(c.bytes));
  }
  EXPECT_EQ(decodedKeys(std::string("\0\xe0\xff", 3)), std::string("\0\xe0\xff", 3));
}

// A terminal that falls silent after ESC: the wait ends and ESC is a key of
// its own.
class SilentAfterEsc : public ByteSource {
 public:
  int next(int waitMs) override {
    waits += waitMs >= 0;
    if (pos_ == 0) return bytes_[pos_++];
    if (waitMs >= 0 && pos_ == 1) return kTimedOut;
    return pos_ < bytes_.size() ? bytes_[pos_++] : kEnd;
  }
  int waits = 0;

 private:
  std::string bytes_ = "\x1b[";
  std::size_t pos_ = 0;
};

TEST(KeyReader, EscAloneWhenNothingFollowsInTime) {
  SilentAfterEsc source;
  KeyReader reader(source);
  Key first = reader.next();
  EXPECT_EQ(first.kind, Key::Kind::kByte);
  EXPECT_EQ(first.byte, 0x1B);
  EXPECT_EQ(source.waits, 1);
  Key second = reader.next();
  EXPECT_EQ(second.kind, Key::Kind::kByte);
  EXPECT_EQ(second.byte, '[');
}

}  // namespace
}  // namespace gx
