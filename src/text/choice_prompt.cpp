#include "text/choice_prompt.h"

#include "platform/failure.h"

namespace gx {

char readChoice(std::string_view allowed, KeyReader& keys, Console& console) {
  // Keys typed before the question is shown do not answer it: a phrase typed
  // ahead or pasted on a terminal would answer one question after another.
  keys.discardPending();
  console.flush();
  for (;;) {
    const Key key = keys.next();
    if (key.kind == Key::Kind::kEnd) {
      throw RunFailure("the input ended while a question waited for its answer; stopped here");
    }
    if (key.kind == Key::Kind::kByte) {
      char code = static_cast<char>(key.byte);
      if (key.byte >= 'a' && key.byte <= 'z') code = static_cast<char>(key.byte - 32);
      if (allowed.find(code) != std::string_view::npos) return code;
    }
    console.bell();
  }
}

}  // namespace gx
