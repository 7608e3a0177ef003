#include "repair/choice_prompt.h"

#include <string>

#include "text/run_failure.h"

namespace gx {

namespace {
// The question ends however the wait does.
class Question {
 public:
  explicit Question(KeyReader& keys) : keys_(keys) { keys_.startQuestion(); }
  ~Question() { keys_.endQuestion(); }
  Question(const Question&) = delete;
  Question& operator=(const Question&) = delete;

 private:
  KeyReader& keys_;
};
}  // namespace

char readChoice(std::string_view allowed, KeyReader& keys, Console& console) {
  // The question goes out first; only then are the keys typed ahead
  // forgotten, so that one typed while the screen was slow or held (Ctrl-S)
  // answers nothing it did not show.
  sendConsole(console);
  const Question question(keys);
  int refusedInARow = 0;
  for (;;) {
    const Key key = keys.nextKeystroke();
    if (key.kind == Key::Kind::kResumed) {
      // Back from a stop (Ctrl-Z, fg): the question is shown anew, and only
      // a key typed after it answers it.
      console.showLineAgain();
      keys.questionShownAgain();
      continue;
    }
    if (key.kind == Key::Kind::kEnd) {
      throw RunFailure("the input ended while a question waited for its answer; stopped here");
    }
    if (key.kind == Key::Kind::kByte) {
      char code = static_cast<char>(key.byte);
      if (key.byte >= 'a' && key.byte <= 'z') code = static_cast<char>(key.byte - 32);
      if (allowed.find(code) != std::string_view::npos) return code;
    }
    console.bell();
    if (!keys.fromTerminal() && ++refusedInARow == kMostRefusedKeys) {
      throw RunFailure("the input gave " + std::to_string(kMostRefusedKeys) +
                       " keys in a row that answer nothing; stopped here");
    }
  }
}

void sendConsole(Console& console) {
  if (const int error = console.flush(); error != 0) {
    throw RunFailure("cannot write to standard output: " + fileErrorText(error));
  }
}

}  // namespace gx
