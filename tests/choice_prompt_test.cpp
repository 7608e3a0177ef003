/*
 * Checks how readChoice takes one answer from typed keys. Scripted bytes go through a KeyReader,
 * and a capturing console keeps what is printed apart from the tones. The tests cover which keys
 * are accepted, the end of input, and the limit on refused keys that holds for a script but not
 * for a terminal.
 */
#include "repair/choice_prompt.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "text/run_failure.h"

namespace gx {
namespace {

struct Answer {
  char key;
  int bells;
  std::size_t used;
};

// Runs one question. The tones are counted as the bytes on the captured standard error, so
// anything else written there would raise the count.
Answer ask(const std::string& allowed, const std::string& typed, KeyInput input = KeyInput::kScript) {
  testing::ScriptedBytes source(typed);
  KeyReader keys(source, input);
  testing::CaptureConsole console;
  console.print("Question? ");
  char key = readChoice(allowed, keys, console);
  EXPECT_EQ(console.out, "Question? ") << "output is flushed before the wait, and nothing is echoed";
  return {key, static_cast<int>(console.err.size()), source.used()};
}

TEST(ReadChoice, AcceptsAllowedKeysAndToneForEveryOther) {
  // The answer is the last key in each row, so the bytes used must equal the bytes typed. Some
  // literals are split to keep a following digit out of the escape, and the row with a zero byte
  // gives its length because the byte would otherwise end the string.
  struct Case {
    const char* allowed;
    std::string typed;
    char key;
    int bells;
  } cases[] = {
      {"YN", "y", 'Y', 0},
      {"YN", "n", 'N', 0},
      {"YN", "Y", 'Y', 0},
      {"YN", "x1\r\n Y", 'Y', 5},
      {"YN", "\x1b[Ay", 'Y', 1},       // an arrow key: one tone
      {"YN", "\x1b[15~n", 'N', 1},     // F5: one tone
      {"YN", "\x1bYn", 'N', 1},        // Alt-Y is no Y: one tone
      {"YN", "\x1b\x1bn", 'N', 1},     // Alt-Esc: one tone
      {"123", "\x1b" "12", '2', 1},    // Alt-1 is no 1
      {"YN", "\x1bOYn", 'N', 1},       // the Y of ESC O Y is no answer
      {"YN", "qzY", 'Y', 2},           // keys typed ahead
      {"YN", "\xf9y", 'Y', 1},         // 0xF9 is not "y"
      {"123", "40a2", '2', 3},
      {"123", "\x1b[[A3", '3', 1},
      {"123", std::string("\0" "1", 2), '1', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    Answer answer = ask(c.allowed, c.typed);
    EXPECT_EQ(answer.key, c.key) << ::testing::PrintToString(c.typed);
    EXPECT_EQ(answer.bells, c.bells) << ::testing::PrintToString(c.typed);
    EXPECT_EQ(answer.used, c.typed.size()) << "no key past the answer is taken";
  }
}

TEST(ReadChoice, EndOfInputStopsTheRun) {
  EXPECT_THROW(ask("YN", ""), RunFailure);
  EXPECT_THROW(ask("YN", "xq"), RunFailure);
  // An escape sequence cut off by the end of input ends the run too.
  EXPECT_THROW(ask("YN", "\x1b"), RunFailure);
}

TEST(ReadChoice, AScriptThatAnswersNothingEndsTheRunWhereAPersonMayGoOn) {
  const std::string refused(kMostRefusedKeys - 1, 'x');
  EXPECT_EQ(ask("YN", refused + "y").bells, kMostRefusedKeys - 1);
  try {
    // The arrow key is three bytes but counts as one key, the 1000th refused, so the run must stop
    // before the "y" behind it is read.
    ask("YN", refused + "\x1b[Ay");
    ADD_FAILURE() << "the run goes on";
  } catch (const RunFailure& failure) {
    EXPECT_STREQ(failure.what(), "the input gave 1000 keys in a row that answer nothing; stopped here");
  }
  std::string typed(3 * kMostRefusedKeys, 'x');
  typed += 'y';
  const Answer atTerminal = ask("YN", typed, KeyInput::kTerminal);
  EXPECT_EQ(atTerminal.key, 'Y');
  EXPECT_EQ(atTerminal.bells, 3 * kMostRefusedKeys);
}

}  // namespace
}  // namespace gx
