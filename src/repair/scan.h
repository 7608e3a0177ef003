#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/data_file.h"
#include "data/player_record.h"
#include "repair/free_ships.h"
#include "repair/occupancy.h"

namespace gx {

// How many numbers the run visits: ships 1 to ships, players 1 to players.
struct GameCounts {
  std::int32_t ships = 0;
  std::int32_t players = 0;
};

// Whether a player counts aboard a ship. Player number 0, and an empty
// record, hold no player, and no player there is active.
// Made, it is no one's: all its bits are 0, so that a table of them starts
// as memory cleared.
class PlayerStatus {
 public:
  constexpr PlayerStatus() = default;
  constexpr PlayerStatus(bool empty, bool deleted, bool shipDestroyed)
      : bits_(empty ? 0
                    : static_cast<std::uint8_t>(kHoldsPlayer | (deleted ? kDeleted : 0) |
                                                (shipDestroyed ? kShipDestroyed : 0))) {}
  constexpr bool empty() const { return (bits_ & kHoldsPlayer) == 0; }
  constexpr bool deleted() const { return (bits_ & kDeleted) != 0; }
  constexpr bool shipDestroyed() const { return (bits_ & kShipDestroyed) != 0; }
  constexpr bool isActive() const { return bits_ == kHoldsPlayer; }

 private:
  static constexpr std::uint8_t kHoldsPlayer = 1;
  static constexpr std::uint8_t kDeleted = 2;
  static constexpr std::uint8_t kShipDestroyed = 4;
  std::uint8_t bits_ = 0;
};

// The status of the player in a record or a view of one.
template <typename Player>
PlayerStatus statusOf(const Player& player) {
  return {player.isEmpty(), player.isDeleted(), player.isShipDestroyed()};
}

// What the scans saw of a ship: what the search's first look judges it on,
// in one byte. The player scan counts the players aboard and the active ones
// among them, each to 2 (which says "more than one"), and notes whether the
// first player aboard is its owner. Made, it holds no ship: all its bits are
// 0, so that the scans' table of them starts as memory cleared.
class ShipAtScan {
 public:
  constexpr ShipAtScan() = default;
  // The byte as bits() gave it.
  static constexpr ShipAtScan fromBits(std::uint8_t bits) {
    ShipAtScan ship;
    ship.bits_ = bits;
    return ship;
  }
  // A record that holds a ship, as the ship scan found it.
  static constexpr ShipAtScan holding(bool countsAsDeleted, bool privatelyOwned) {
    return fromBits(static_cast<std::uint8_t>(kHoldsShip | (countsAsDeleted ? kCountsAsDeleted : 0) |
                                              (privatelyOwned ? kPrivatelyOwned : 0)));
  }

  constexpr bool empty() const { return (bits_ & kHoldsShip) == 0; }
  constexpr bool countsAsDeleted() const { return (bits_ & kCountsAsDeleted) != 0; }
  constexpr bool privatelyOwned() const { return (bits_ & kPrivatelyOwned) != 0; }
  // The players aboard, and the active ones among them, counted to 2.
  constexpr int occupants() const { return (bits_ >> kOccupantsShift) & 3; }
  constexpr int active() const { return (bits_ >> kActiveShift) & 3; }
  constexpr bool firstOccupantIsOwner() const { return (bits_ & kFirstOccupantIsOwner) != 0; }
  constexpr std::uint8_t bits() const { return bits_; }
  // Whether none of the eight ships whose bytes begin at eight has a player
  // aboard: one look where most ships have none.
  static bool noneAboardOfEight(const ShipAtScan* eight) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, eight, sizeof bytes);
    return (bytes & (0x0101010101010101u * (3u << kOccupantsShift))) == 0;
  }

  // The player scan found one more player aboard: active or not, and, when
  // he is the first, whether he is its owner.
  constexpr void addOccupant(bool isActive, bool isOwner) {
    const int occupants = this->occupants();
    if (occupants == 0 && isOwner) bits_ = static_cast<std::uint8_t>(bits_ | kFirstOccupantIsOwner);
    if (occupants < 2) bits_ = static_cast<std::uint8_t>(bits_ + (1 << kOccupantsShift));
    if (isActive && active() < 2) bits_ = static_cast<std::uint8_t>(bits_ + (1 << kActiveShift));
  }

 private:
  static constexpr std::uint8_t kHoldsShip = 1;
  static constexpr std::uint8_t kCountsAsDeleted = 2;
  static constexpr std::uint8_t kPrivatelyOwned = 4;
  static constexpr int kOccupantsShift = 3;  // 2 bits
  static constexpr int kActiveShift = 5;     // 2 bits
  static constexpr std::uint8_t kFirstOccupantIsOwner = 128;

  std::uint8_t bits_ = 0;
};
static_assert(sizeof(ShipAtScan) == 1);

// A player's record as read, with his status.
struct PlayerInHand {
  PlayerInHand() = default;
  explicit PlayerInHand(PlayerRecord::ToBeRead toBeRead) : record(toBeRead) {}
  PlayerRecord record;
  PlayerStatus status;
};

// Player p's record as it is now; player 0 and below is no one.
PlayerInHand readPlayerStatus(DataFile& players, std::int32_t p);

// What the ship scan found, for the player scan.
struct ShipScan {
  GameCounts counts;
  OccupancyLists occupancy;
  FreeShips freeShips;
  // Per ship number 0..counts.ships.
  std::vector<ShipAtScan> ships;
};

// What both scans found, for the search.
struct GameScan {
  GameCounts counts;
  OccupancyLists occupancy;  // all added, to be sealed when first needed
  FreeShips freeShips;
  // The active players whose ship number named no ship at the scan, in
  // increasing number: past the ships visited, or an empty record.
  std::vector<std::int32_t> aboardNoShip;
  // What the scans saw: per ship number 0..counts.ships, and per player
  // number 0..counts.players his status.
  std::vector<ShipAtScan> ships;
  std::vector<PlayerStatus> players;
};

// Reads ships 1 to counts.ships: each ship's owner, and the free records.
// Throws RunFailure for an owner code that no occupancy list can show.
ShipScan scanShips(DataFile& ships, GameCounts counts);
// Reads players 1 to counts.players: who is aboard which ship, and who is
// aboard none. Throws RunFailure for a player number that no occupancy list
// can show.
GameScan scanPlayers(DataFile& players, ShipScan ships);

}  // namespace gx
