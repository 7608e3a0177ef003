#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/random.h"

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
