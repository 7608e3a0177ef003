#include "platform/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "key_script.h"

namespace gx {
namespace {

using testing::decodedKeys;
using testing::keysOf;

constexpr KeyInput kScript = KeyInput::kScript;
constexpr KeyInput kTerminal = KeyInput::kTerminal;
constexpr KeyInput kUtf8 = KeyInput::kUtf8Terminal;

struct Case {
  const char* bytes;
  const char* keys;
  std::vector<KeyInput> inputs = {kScript, kTerminal, kUtf8};
};

void expectDecoded(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (KeyInput input : c.inputs) {
      SCOPED_TRACE("input " + std::to_string(static_cast<int>(input)) + ": " +
                   ::testing::PrintToString(std::string(c.bytes)));
      EXPECT_EQ(decodedKeys(c.bytes, input), c.keys);
    }
  }
}

// The decoder alone: what it makes of bytes pushed so far, without a wait or
// a read of its own.
TEST(KeyDecoder, SaysAKeyOrWhatTheRestIsToBeWaitedFor) {
  using Wait = KeyDecoder::Wait;
  struct Pushed {
    std::vector<int> events;
    const char* keys;  // the keys made of them, as keysOf writes them
    Wait wait;         // and then what the bytes left call for
  } cases[] = {
      {{}, "", Wait::kForever},                                 // nothing yet
      {{'y'}, "y", Wait::kForever},
      {{0x1b}, "", Wait::kEscape},                              // Esc alone, or more?
      {{0x1b, KeyEvent::kPause}, "{esc}", Wait::kForever},
      {{0x1b, '['}, "", Wait::kSequence},
      {{0x1b, '[', '1'}, "", Wait::kSequence},
      {{0x1b, '[', '1', KeyEvent::kPause, 'A', 'y'}, "{seq}{seq}y", Wait::kForever},
      {{0x1b, '[', '2', '0', '0', '~', 'y'}, "", Wait::kString},  // within a paste
      {{0x1b, ']', '1', 0x07, 'n', 'y'}, "{seq}ny", Wait::kForever},
      {{'y', KeyEvent::kEnd}, "y", Wait::kForever},
  };
  for (const Pushed& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.events));
    KeyDecoder decoder;
    for (int e : c.events) decoder.push(e);
    std::string keys;
    KeyDecoder::Step step = decoder.step();
    for (; step.key && step.key->kind != Key::Kind::kEnd; step = decoder.step()) {
      keys += step.key->kind == Key::Kind::kSequence ? std::string("{seq}")
              : step.key->byte == 0x1b               ? std::string("{esc}")
                                                     : std::string(1, static_cast<char>(step.key->byte));
    }
    EXPECT_EQ(keys, c.keys);
    if (step.key) {
      EXPECT_EQ(c.events.back(), KeyEvent::kEnd);  // and every key after it is the end
      EXPECT_EQ(decoder.step().key->kind, Key::Kind::kEnd);
    } else {
      EXPECT_EQ(step.wait, c.wait);
    }
  }
}

TEST(KeyReader, EscapeSequencesAreOneKeyEach) {
  expectDecoded({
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
      {"\x1b[12", "{seq}"},             // cut off by the end of input
      // A CSI broken by a byte of no place in it ends with that byte.
      {"\x1b[1\n", "{seq}"},
      {"\x1b[1$2y", "{seq}"},           // a parameter byte after an intermediate
      {"\x1b[?2004;2$y", "{seq}"},      // a mode report (DECRPM)
      {"\x1b[1\x1b[Ay", "{seq}{seq}y"},  // ESC begins the next key
  });
  EXPECT_EQ(decodedKeys(std::string("\0\xe0\xff", 3)), std::string("\0\xe0\xff", 3));
}

TEST(KeyReader, ATerminalsRepliesAreOneKeyEach) {
  expectDecoded({
      {"\x1b]11;rgb:0000/0000/0000\x1b\\y", "{seq}y"},  // the background colour
      {"\x1b]11;rgb:ffff/ffff/ffff\a1", "{seq}1"},      // ended by BEL
      {"\x1b]52;c;eWVz\x07Y", "{seq}Y"},                // the clipboard (OSC 52)
      {"\x1bP1$r0;1m\x1b\\2", "{seq}2"},                // a setting (DECRQSS)
      {"\x1bP>|xterm(1) 3\x1b\\", "{seq}"},             // the terminal's version (XTVERSION)
      {"\x1b_Gi=1;OK\x1b\\n", "{seq}n"},                // APC
      {"\x1b^note 1\x1b\\", "{seq}"},                   // PM
      {"\x1bXyes\x07", "{seq}"},                        // SOS
      {"\x1b]11;rgb", "{seq}"},                         // cut off by the end of input
      {"\x1b]11;\x1b[Ay", "{seq}{seq}y"},               // broken into by another sequence
  });
}

TEST(KeyReader, EightBitFormsOnATerminalAsItsCodesetSays) {
  expectDecoded({
      // From a script the bytes are keys, as ever.
      {"\x9b" "15~", "\x9b" "15~", {kScript}},
      {"\x9d" "1\x9c", "\x9d" "1\x9c", {kScript}},
      // A terminal of a single-byte codeset: CSI, SS3 and control strings.
      {"\x9b" "15~y", "{seq}y", {kTerminal}},
      {"\x8fPy", "{seq}y", {kTerminal}},
      {"\x9d" "11;rgb:0/0/0\x9cy", "{seq}y", {kTerminal}},
      {"\x90" "1$r0m\x1b\\1", "{seq}1", {kTerminal}},
      {"\x9f" "a\x9c\x9e" "b\a\x98" "c\x9c", "{seq}{seq}{seq}", {kTerminal}},
      {"\x1b\xe9y", "{seq}y", {kTerminal}},  // Alt-é: one byte
      {"\xe9y", "\xe9y", {kTerminal}},
      // A UTF-8 terminal: a character is one key; the raw C1 bytes, which
      // begin no character, open what they open, and so do their two-byte
      // forms (xterm in UTF-8 mode replies with the raw bytes).
      {"\xc2\x9b" "15~y", "{seq}y", {kUtf8}},
      {"\xc2\x8fPy", "{seq}y", {kUtf8}},
      {"\x9b" "1", "{seq}", {kUtf8}},
      {"\x9b?1;2cy", "{seq}y", {kUtf8}},                 // DA1's reply
      {"\x9b?2004;2$yy", "{seq}y", {kUtf8}},             // DECRQM's
      {"\x8fPy", "{seq}y", {kUtf8}},
      {"\x9d" "11;rgb:0/0/0\x9cy", "{seq}y", {kUtf8}},
      {"\x90" "1$r0m\x9cy\x98" "a\x9c\x9e" "b\x9c\x9f" "c\ay", "{seq}y{seq}{seq}{seq}y", {kUtf8}},
      {"\xc2\x90" "1$r0m\xc2\x9cy", "{seq}y", {kUtf8}},
      {"\xc2\x9d" "0;t\ay\xc2\x98" "a\ay\xc2\x9e" "b\ay\xc2\x9f" "c\ay", "{seq}y{seq}y{seq}y{seq}y", {kUtf8}},
      // A 0x9C that continues a character (U+00DC) does not end the string.
      {"\x9d" "0;\xc3\x9cy\x9cn", "{seq}n", {kUtf8}},
      {"\xc3\xa9\xe2\x82\xacy", "{seq}{seq}y", {kUtf8}},
      {"\x1b\xc3\xa9y", "{seq}y", {kUtf8}},               // Alt-é
      {"\x1b[M \xc4\x80\xc4\x80y", "{seq}y", {kUtf8}},     // a mouse report past column 223
      {"\x1b[M \xc4\x80\xc4\x80y", "{seq}\xc4\x80y", {kTerminal}},  // three bytes there
      {"\x1b[1\xc3\xa9y", "{seq}y", {kUtf8}},
  });
}

// A terminal whose bytes come with pauses: "|N|" in the script is a pause of
// N ms before the next byte.
class PausedBytes : public ByteSource {
 public:
  explicit PausedBytes(const std::string& script) {
    for (std::size_t k = 0; k < script.size(); ++k) {
      if (script[k] == '|') {
        const std::size_t end = script.find('|', k + 1);
        pause_.back() += std::stoi(script.substr(k + 1, end - k - 1));
        k = end;
      } else {
        bytes_ += script[k];
        pause_.push_back(0);
      }
    }
    pause_.insert(pause_.begin(), 0);
  }
  int next(int waitMs) override {
    if (pos_ >= bytes_.size()) return KeyEvent::kEnd;
    int& pause = pause_[pos_];
    if (waitMs >= 0 && waitMs < pause) {
      pause -= waitMs;
      return KeyEvent::kPause;
    }
    pause = 0;
    return static_cast<unsigned char>(bytes_[pos_++]);
  }

 private:
  std::string bytes_;
  std::vector<int> pause_;  // before each byte; one more at the end
  std::size_t pos_ = 0;
};

TEST(KeyReader, EndlessInputIsARunOfRefusedKeys) {
  // A paste, a control string or a sequence that never ends: its first
  // 64 KiB one key, each 64 bytes after them another, and none of its bytes
  // an answer.
  const std::string endless(KeyDecoder::kLongestKey + 10 * KeyDecoder::kOpenKeyPart, 'y');
  for (const char* opener : {"\x1b[200~", "\x1b]", "\x1b[", "\x1bP"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(opener)));
    const std::string keys = decodedKeys(opener + (opener == std::string("\x1b[") ? std::string(endless.size(), '1')
                                                                                  : endless));
    EXPECT_EQ(keys.find_first_not_of("{seq}"), std::string::npos) << keys.substr(0, 40);
    EXPECT_GE(keys.size(), 10 * 5u);
  }
}

TEST(KeyReader, OnATerminalOnlyAKeyThatStandsAloneIsAKeystrokeOfItsOwn) {
  // "|N|" is a pause of N ms. Keys with less than 120 ms between them are a
  // run: one refused keystroke.
  struct Timed {
    const char* script;
    const char* keys;
  } cases[] = {
      {"y", "y"},
      {"y|150|n", "yn"},
      {"y|50|n", "{seq}"},                     // a double press, a bounce
      {"y|92|y|92|y|92|y", "{seq}"},           // a held key's repeats
      // One press, its repeats from 300 ms on, and a press once it is let go.
      {"y|300|y|40|y|40|y|150|n", "y{seq}n"},
      {"\x1b[A|150|y", "{seq}y"},
      {"\x1b[Ay", "{seq}"},                    // a key's sequence and another key at once
      {"PuTTY|150|y", "{seq}y"},               // an answerback
      {"okay, thanks|150|n", "{seq}n"},        // a paste that is not marked
      {"abc1|150|1", "{seq}1"},
      {"\x1b\x1by|150|y", "{seq}y"},           // Esc, then Alt-y, quickly
      {"yy|150|y", "{seq}y"},                  // two keys that arrived together on a slow link
      {"\xc3\xa9|150|y", "{seq}y"},            // one character of UTF-8
      {"\x1b[200~y\x1b[201~|150|y", "{seq}y"},  // a marked paste
      {"\x1b[|500|y", "{seq}y"},               // Alt-[ typed by hand, and a key long after it
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.script)));
    for (KeyInput input : {kTerminal, kUtf8}) {
      PausedBytes source(c.script);
      KeyReader reader(source, input);
      std::string keys;
      for (Key key = reader.nextKeystroke(); key.kind != Key::Kind::kEnd; key = reader.nextKeystroke()) {
        keys += key.kind == Key::Kind::kSequence ? std::string("{seq}") : std::string(1, static_cast<char>(key.byte));
      }
      if (input == kTerminal && std::string(c.script).starts_with("\xc3")) continue;  // two bytes there
      EXPECT_EQ(keys, c.keys);
    }
  }
  // From a script the bytes are keys, as ever.
  testing::ScriptedBytes script("PuTTY");
  KeyReader reader(script, kScript);
  EXPECT_EQ(reader.nextKeystroke().byte, 'P');
}

TEST(KeyReader, WaitsLongerInsideASequenceThanAfterALoneEsc) {
  struct Timed {
    const char* script;
    const char* keys;
  } cases[] = {
      {"\x1b|100|y", "{esc}y"},                    // Esc, then a key
      {"\x1b[|60|A", "{seq}"},                     // within a sequence
      {"\x1b[?2004;2$|80|y", "{seq}"},
      {"\x1b[1;|150|5Ay", "{seq}5Ay"},             // a sequence that stopped arriving
      // A reply's final byte past the wait is its end, not an answer; the
      // key after it answers.
      {"\x1b[?2004;2$|150|y|50|y", "{seq}{seq}y"},
      {"\x1b[0|150|n|50|n", "{seq}{seq}n"},
      {"\x1b]11;|800|rgb:0/0/0\ay", "{seq}y"},     // a slow reply
      {"\x1b]11;|1200|y", "{seq}y"},               // a reply that stopped arriving
      {"\x1b[200~y|900|es\x1b[201~n", "{seq}n"},   // a paste
      {"\x1b[M |60|Y|60|%y", "{seq}y"},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.script)));
    PausedBytes source(c.script);
    KeyReader reader(source, kTerminal);
    EXPECT_EQ(keysOf(reader), c.keys);
  }
}

}  // namespace
}  // namespace gx
