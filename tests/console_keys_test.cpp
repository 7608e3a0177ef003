/*
 * Checks how console key events become the bytes a terminal would send, read back as text through
 * decodedKeys. Single events go through consoleKeyBytes one at a time. Whole reads go to
 * ConsoleKeyPresses, which remembers between calls which key is down, so the order of the reads
 * matters there.
 */
#include "text/console_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_platform.h"
#include "key_script.h"
#include "text/keys.h"

namespace gx {
namespace {

using testing::decodedKeys;

// ASCII characters come through as themselves, while é and € give {seq}. Left Alt turns y into
// {seq}, but right Alt with left Ctrl, the AltGr pair, leaves the typed @ plain.
TEST(ConsoleKeys, EveryKeyEventIsTheKeyATerminalWouldGive) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    const char* keys;
  } cases[] = {
      {"y", {true, 'Y', u'y', 0}, "y"},
      {"Y with Shift", {true, 'Y', u'Y', 0x0010}, "Y"},
      {"1", {true, '1', u'1', 0}, "1"},
      {"Enter", {true, 0x0D, u'\r', 0}, "\r"},
      {"Esc", {true, 0x1B, 0x1B, 0}, "{esc}"},
      {"an arrow", {true, 0x26, 0, 0x0100}, "{seq}"},
      {"F1", {true, 0x70, 0, 0}, "{seq}"},
      {"F12", {true, 0x7B, 0, 0}, "{seq}"},
      {"Alt-Y", {true, 'Y', u'y', kLeftAltPressed}, "{seq}"},
      {"Alt-Esc", {true, 0x1B, 0x1B, kLeftAltPressed}, "{seq}"},
      {"Alt alone with a key that types nothing", {true, 0x70, 0, kLeftAltPressed}, "{seq}"},
      {"AltGr's @", {true, 'Q', u'@', kRightAltPressed | kLeftCtrlPressed}, "@"},
      {"an accented letter", {true, 0xDE, u'\u00e9', 0}, "{seq}"},
      {"the euro sign", {true, 'E', u'\u20ac', kRightAltPressed | kLeftCtrlPressed}, "{seq}"},
      {"a key coming up", {false, 'Y', u'y', 0}, ""},
      {"a lone Shift", {true, 0x10, 0, 0x0010}, ""},
      {"a lone Ctrl", {true, 0x11, 0, kLeftCtrlPressed}, ""},
      {"a lone Alt", {true, 0x12, 0, kLeftAltPressed}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodedKeys(consoleKeyBytes(c.event)), c.keys);
  }
}

// Changes its own copy, so the caller's press stays usable and the release matches it in key,
// character and state.
ConsoleKeyEvent up(ConsoleKeyEvent event) {
  event.keyDown = false;
  return event;
}

TEST(ConsoleKeys, KeysThatArriveTogetherAreOnePaste) {
  const ConsoleKeyEvent y{true, 'Y', u'y', 0};
  const ConsoleKeyEvent shift{true, 0x10, 0, 0x0010};
  const ConsoleKeyEvent esc{true, 0x1B, 0x1B, 0};
  const ConsoleKeyEvent bracket{true, 0xDD, u']', 0};
  const ConsoleKeyEvent one{true, '1', u'1', 0};
  ConsoleKeyEvent held = y;
  // One event that counts for three presses, so a single down and up gives {seq} and not y.
  held.repeat = 3;
  struct Case {
    const char* what;
    std::vector<ConsoleKeyEvent> events;
    const char* keys;
  } cases[] = {
      {"a key, down and up", {shift, y, up(y), up(shift)}, "y"},
      {"a key, down alone", {y}, ""},
      {"a pasted word", {y, up(y), one, up(one), y, up(y)}, "{seq}"},
      {"a terminal's reply", {esc, up(esc), bracket, up(bracket), one, up(one)}, "{seq}"},
      {"a key held down, with a count", {held, up(held)}, "{seq}"},
      {"nothing typed", {up(y), shift}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case: the y left down by the second case would otherwise carry over into the
    // third.
    ConsoleKeyPresses presses;
    EXPECT_EQ(decodedKeys(presses.bytesOf(c.events), KeyInput::kTerminal), c.keys);
  }
}

TEST(ConsoleKeys, AKeyCountsOnItsReleaseAndAHeldKeyIsOneRefusedKeyAtMost) {
  // Each read's events, and the keys they give.
  const ConsoleKeyEvent y{true, 'Y', u'y', 0};
  const ConsoleKeyEvent n{true, 'N', u'n', 0};
  ConsoleKeyPresses presses;
  const auto keysOf = [&](std::vector<ConsoleKeyEvent> events) {
    return decodedKeys(presses.bytesOf(events), KeyInput::kTerminal);
  };
  EXPECT_EQ(keysOf({y}), "");
  EXPECT_EQ(keysOf({up(y)}), "y");
  // Held: a key-down repeated, read by read, then let go.
  EXPECT_EQ(keysOf({y}), "");
  // A second key-down with no release between marks the key as held. That gives one {seq}; the
  // later repeats and the release give nothing.
  EXPECT_EQ(keysOf({y}), "{seq}");
  EXPECT_EQ(keysOf({y}), "");
  EXPECT_EQ(keysOf({y}), "");
  EXPECT_EQ(keysOf({up(y)}), "");
  EXPECT_EQ(keysOf({n}), "");
  EXPECT_EQ(keysOf({up(n)}), "n");
  // Down before the question, up after it: no press of the question's.
  EXPECT_EQ(keysOf({y}), "");
  // The y is still down here, and forgetting does not make its next key-down a new press: neither
  // that nor the release counts, and y works again only from the following full press.
  presses.forget();
  EXPECT_EQ(keysOf({y}), "");
  EXPECT_EQ(keysOf({up(y)}), "");
  EXPECT_EQ(keysOf({y, up(y)}), "y");
}

}  // namespace
}  // namespace gx
