#pragma once

#include <cassert>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace gx {

// The numbers listed for one ship number by the scans: first the ship's
// owner code, when its record held a ship, then every player whose record
// names that ship, in increasing player number. Each fits a list field
// (-999 to 9999, checked as the scans add it), and so 16 bits. The owner is
// kept apart from the players, so that the largest game's lists take the
// memory of its owners and its players, and no more.
class OccupancyList {
 public:
  OccupancyList() = default;
  OccupancyList(std::int16_t owner, bool hasOwner, std::span<const std::int16_t> players)
      : owner_(owner), hasOwner_(hasOwner), players_(players) {}
  std::size_t size() const { return (hasOwner_ ? 1 : 0) + players_.size(); }
  bool empty() const { return size() == 0; }
  // REQUIRES: k < size().
  std::int16_t operator[](std::size_t k) const {
    if (!hasOwner_) return players_[k];
    return k == 0 ? owner_ : players_[k - 1];
  }
  std::int16_t back() const { return (*this)[size() - 1]; }

 private:
  std::int16_t owner_ = 0;
  bool hasOwner_ = false;
  std::span<const std::int16_t> players_;
};

// The occupancy lists of every ship number, built by the two scans and fixed
// from then on. They are kept in one array, whatever the number of ships.
class OccupancyLists {
 public:
  OccupancyLists() = default;
  // Ship numbers 0 to shipCount, every list empty.
  explicit OccupancyLists(std::int32_t shipCount);

  // During the ship scan: ship i's owner code. REQUIRES: it fits a list field.
  // Inline, as the scans call these for every record.
  void addOwner(std::int32_t i, std::int32_t owner) {
    owners_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(owner);
  }
  // Before the player scan: room for players 0 to count, made once.
  void reservePlayers(std::int32_t count) { shipOf_.assign(static_cast<std::size_t>(count > 0 ? count : 0) + 1, 0); }
  // During the player scan: player p names ship i (1 or more). Once for
  // each player. REQUIRES: p is within the count reserved.
  void addPlayer(std::int32_t i, std::int32_t p) {
    assert(static_cast<std::size_t>(p) < shipOf_.size());
    shipOf_[static_cast<std::size_t>(p)] = static_cast<std::uint16_t>(i);
  }
  // Ship i's owner code, or a value no owner or player has.
  std::int32_t ownerCode(std::int32_t i) const { return owners_[static_cast<std::size_t>(i)]; }
  // After both scans: makes the lists, once (a second call does nothing).
  // Nothing is added afterwards.
  void seal();

  // REQUIRES: seal() was called. The list of ship number i.
  OccupancyList operator[](std::int32_t i) const {
    assert(sealed_);
    const auto k = static_cast<std::size_t>(i);
    return OccupancyList(owners_[k], owners_[k] != kNoOwner,
                         std::span(players_).subspan(start_[k], start_[k + 1] - start_[k]));
  }

 private:
  static constexpr std::int16_t kNoOwner = std::numeric_limits<std::int16_t>::min();

  std::vector<std::int16_t> owners_;                           // per ship number
  std::vector<std::uint16_t> shipOf_;  // per player number, the ship he names or 0, until seal()
  // After seal(): the players aboard ship i are players_[start_[i],
  // start_[i + 1]). There are 9999 at most: 16 bits reach the end.
  std::vector<std::uint16_t> start_;
  std::vector<std::int16_t> players_;
  bool sealed_ = false;
};

}  // namespace gx
