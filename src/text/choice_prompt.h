#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/keys.h"

namespace gx {

// Waits for one of the allowed keys (capital letters or digits) and returns it.
// A lower-case letter counts as its capital. Any other key, an escape sequence
// included, sounds one tone and is forgotten. Standard output is flushed
// before the wait. The end of input throws RunFailure: no answer can come.
char readChoice(std::string_view allowed, KeyReader& keys, Console& console);

}  // namespace gx
