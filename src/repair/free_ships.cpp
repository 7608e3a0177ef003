#include "repair/free_ships.h"

#include <algorithm>

namespace gx {

namespace {
constexpr std::int32_t kLargestShipNumber = 32767;
}  // namespace

FreeShips::FreeShips(std::int32_t shipCount)
    : free_(shipCount + 1), built_(shipCount + 1) {}

void FreeShips::built(std::int32_t n) {
  take(n);
  built_.set(n);
}

std::int32_t FreeShips::lowest() {
  while (lowestCandidate_ < size() && !free_.has(lowestCandidate_)) ++lowestCandidate_;
  return lowestCandidate_ < size() ? lowestCandidate_ : 0;
}

bool FreeShips::mayOpenPastEnd(std::int32_t n) const {
  if (n < size() || n > kLargestShipNumber) return false;
  // The file ends right after the last known number, which this run filled:
  // the end is the run's own append, and makes no number free.
  return !(n == size() && built_.has(n - 1));
}

void FreeShips::openPastEnd(std::int32_t n) {
  free_.resize(n + 1);
  built_.resize(n + 1);
  markFree(n);
}

}  // namespace gx
