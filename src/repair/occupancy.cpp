/*
 * Packs the owner and players of each ship into one array by a counting sort: list lengths,
 * running sums as list starts, then placement. Owners are placed before players, which is why an
 * owner code heads its list.
 */
#include "repair/occupancy.h"

namespace gx {

OccupancyLists::OccupancyLists(std::int32_t shipCount)
    : owners_(static_cast<std::size_t>(shipCount) + 1, kNoOwner),
      start_(static_cast<std::size_t>(shipCount) + 2, 0) {}

void OccupancyLists::addOwner(std::int32_t i, std::int32_t owner) { owners_[static_cast<std::size_t>(i)] = owner; }

void OccupancyLists::addPlayer(std::int32_t i, std::int32_t p) { aboard_.emplace_back(i, p); }

void OccupancyLists::seal() {
  // Counted first, then filled in the order added, so that each list holds
  // its players in increasing number.
  const std::size_t ships = owners_.size();
  for (std::size_t i = 0; i < ships; ++i) start_[i + 1] = owners_[i] != kNoOwner ? 1 : 0;
  for (const auto& [i, p] : aboard_) ++start_[static_cast<std::size_t>(i) + 1];
  // With three ship numbers whose lists hold 0, 3 and 1 entries, start_ goes from 0, 0, 3, 1 to 0,
  // 0, 3, 4.
  for (std::size_t i = 0; i < ships; ++i) start_[i + 1] += start_[i];
  numbers_.resize(start_[ships]);
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < ships; ++i) {
    if (owners_[i] != kNoOwner) numbers_[next[i]++] = owners_[i];
  }
  for (const auto& [i, p] : aboard_) numbers_[next[static_cast<std::size_t>(i)]++] = p;
  owners_ = {};
  aboard_ = {};
}

}  // namespace gx
