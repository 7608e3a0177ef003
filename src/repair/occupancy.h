#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace gx {

// The numbers listed for one ship number by the scans: first the ship's
// owner code, when its record held a ship, then every player whose record
// names that ship, in increasing player number.
using OccupancyList = std::span<const std::int32_t>;

// The occupancy lists of every ship number, built by the two scans and fixed
// from then on. They are kept in one array, whatever the number of ships.
class OccupancyLists {
 public:
  OccupancyLists() = default;
  // Ship numbers 0 to shipCount, every list empty.
  explicit OccupancyLists(std::int32_t shipCount);

  // During the ship scan: ship i's owner code.
  void addOwner(std::int32_t i, std::int32_t owner);
  // Before the player scan: room for this many players, made once.
  void reservePlayers(std::int32_t count) { aboard_.reserve(static_cast<std::size_t>(count > 0 ? count : 0)); }
  // During the player scan, in increasing player number: player p names ship i.
  void addPlayer(std::int32_t i, std::int32_t p);
  // After both scans: makes the lists. Nothing is added afterwards.
  void seal();

  // REQUIRES: seal() was called. The list of ship number i.
  OccupancyList operator[](std::int32_t i) const {
    const auto k = static_cast<std::size_t>(i);
    return std::span(numbers_).subspan(start_[k], start_[k + 1] - start_[k]);
  }

 private:
  static constexpr std::int32_t kNoOwner = std::numeric_limits<std::int32_t>::min();

  std::vector<std::int32_t> owners_;                          // per ship number, until seal()
  std::vector<std::pair<std::int32_t, std::int32_t>> aboard_;  // (ship, player), until seal()
  // After seal(): the list of ship i is numbers_[start_[i], start_[i + 1]).
  std::vector<std::uint32_t> start_;
  std::vector<std::int32_t> numbers_;
};

}  // namespace gx
