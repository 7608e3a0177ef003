#include "platform/random.h"

namespace gx {

double SeededRandom::uniform() {
  // 53 random bits: every value is exact and below 1.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace gx
