#pragma once

// src/platform/ is the only door to the operating system: no other directory
// includes an OS header. Its interfaces (files, console, clock, terminal,
// signals, process) are implemented once for POSIX (posix/) and once for
// Windows (windows/), and CMake builds the side of the target. The key
// reader waits here for what the decoder, which only decodes, says a key
// still needs; the decoder and the name views live in text/.

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/key_reader.h"

namespace gx {

// What the run gets from the operating system; tests give it their own.
struct Platform {
  Directory& files;
  Console& console;
  KeyReader& keys;
  Clock& clock;
  Random& random;
};

}  // namespace gx
