#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/key_reader.h"

namespace gx {

// Keys from a script that answer nothing, in a row at one question, after
// which the run stops: a script that gives no answer would go on for ever.
inline constexpr int kMostRefusedKeys = 1000;

// Waits for one of the allowed keys (capital letters or digits) and returns it.
// A lower-case letter counts as its capital. Any other key, an escape sequence
// included, sounds one tone and is forgotten. Standard output is flushed
// before the wait; on a terminal nothing typed before the question is on the
// screen answers it. The end of input throws RunFailure: no answer can come;
// so do kMostRefusedKeys refused keys in a row from a script.
char readChoice(std::string_view allowed, KeyReader& keys, Console& console);

// Sends what the console holds; throws RunFailure when standard output
// cannot take it.
void sendConsole(Console& console);

}  // namespace gx
