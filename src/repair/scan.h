#pragma once

#include <cstdint>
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
struct PlayerStatus {
  bool empty : 1 = true;
  bool deleted : 1 = false;
  bool shipDestroyed : 1 = false;
  bool isActive() const { return !empty && !deleted && !shipDestroyed; }
};

// The status of the player in a record or a view of one.
template <typename Player>
PlayerStatus statusOf(const Player& player) {
  return {player.isEmpty(), player.isDeleted(), player.isShipDestroyed()};
}

// What the scans saw of a ship: what the search's first look judges it on,
// in one byte. The player scan counts the players aboard and the active ones
// among them, each to 2 (which says "more than one"), and notes whether the
// first player aboard is its owner.
struct ShipAtScan {
  bool empty : 1 = true;
  bool countsAsDeleted : 1 = false;
  bool privatelyOwned : 1 = false;
  std::uint8_t occupants : 2 = 0;
  std::uint8_t active : 2 = 0;
  bool firstOccupantIsOwner : 1 = false;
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
  OccupancyLists occupancy;  // sealed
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
