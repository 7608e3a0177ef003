#pragma once

// src/platform/ is the only door to the operating system: no other directory
// includes an OS header. Its interfaces (files, console, clock, terminal,
// signals, process) are implemented once for POSIX (posix/) and once for
// Windows (windows/), and CMake builds the side of the target; the pure units
// they use (the key decoder, the name views) live in text/, and random
// numbers beside the clock here.

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/random.h"
#include "text/keys.h"

namespace gx {

// What the run gets from the operating system; tests give it their own.
struct Platform {
  FileSystem& files;
  Console& console;
  KeyReader& keys;
  Clock& clock;
  Random& random;
};

}  // namespace gx
