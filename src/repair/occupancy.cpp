#include "repair/occupancy.h"

#include <cassert>

namespace gx {

OccupancyLists::OccupancyLists(std::int32_t shipCount) : owners_(static_cast<std::size_t>(shipCount) + 1, kNoOwner) {}

void OccupancyLists::seal() {
  if (sealed_) return;
  sealed_ = true;
  // Counted, each count made the end of its list, then filled from the
  // ends down, the highest player first, so that each list holds its
  // players in increasing number and each end has come down to its list's
  // start. No second table is made.
  const std::size_t ships = owners_.size();
  assert(shipOf_.size() <= std::numeric_limits<std::uint16_t>::max());
  start_.assign(ships + 1, 0);
  for (const std::uint16_t i : shipOf_) {
    if (i != 0) ++start_[i];
  }
  for (std::size_t i = 1; i < ships; ++i) start_[i] = static_cast<std::uint16_t>(start_[i] + start_[i - 1]);
  start_[ships] = ships > 0 ? start_[ships - 1] : 0;
  players_.resize(start_[ships]);
  for (std::size_t p = shipOf_.size(); p-- > 1;) {
    if (const std::uint16_t i = shipOf_[p]; i != 0) players_[--start_[i]] = static_cast<std::int16_t>(p);
  }
  shipOf_ = {};
}

}  // namespace gx
