#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace gx {

// The numbers listed for one ship number by the scans: first the ship's
// owner code, when its record held a ship, then every player whose record
// names that ship, in increasing player number. Each fits a list field
// (-999 to 9999, checked as the scans add it), and so 16 bits: the lists of
// the largest game take half the memory, and half the first touches.
using OccupancyList = std::span<const std::int16_t>;

// The occupancy lists of every ship number, built by the two scans and fixed
// from then on. They are kept in one array, whatever the number of ships.
class OccupancyLists {
 public:
  OccupancyLists() = default;
  // Ship numbers 0 to shipCount, every list empty.
  explicit OccupancyLists(std::int32_t shipCount);

  // During the ship scan: ship i's owner code. REQUIRES: it fits a list field.
  void addOwner(std::int32_t i, std::int32_t owner);
  // Before the player scan: room for this many players, made once.
  void reservePlayers(std::int32_t count) { aboard_.reserve(static_cast<std::size_t>(count > 0 ? count : 0)); }
  // During the player scan, in increasing player number: player p names ship i.
  void addPlayer(std::int32_t i, std::int32_t p);
  // Before seal(): ship i's owner code, or a value no owner or player has.
  std::int32_t ownerBeforeSeal(std::int32_t i) const { return owners_[static_cast<std::size_t>(i)]; }
  // After both scans: makes the lists. Nothing is added afterwards.
  void seal();

  // REQUIRES: seal() was called. The list of ship number i.
  OccupancyList operator[](std::int32_t i) const {
    const auto k = static_cast<std::size_t>(i);
    return std::span(numbers_).subspan(start_[k], start_[k + 1] - start_[k]);
  }

 private:
  static constexpr std::int16_t kNoOwner = std::numeric_limits<std::int16_t>::min();

  std::vector<std::int16_t> owners_;                           // per ship number, until seal()
  std::vector<std::pair<std::uint16_t, std::int16_t>> aboard_;  // (ship, player), until seal()
  // After seal(): the list of ship i is numbers_[start_[i], start_[i + 1]).
  // Every number listed is an owner (one a ship number, 32768 at most) or a
  // player (9999 at most): 16 bits reach the end of the last list.
  std::vector<std::uint16_t> start_;
  std::vector<std::int16_t> numbers_;
};

}  // namespace gx
