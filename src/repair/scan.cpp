#include "repair/scan.h"

#include "data/ship_record.h"
#include "text/formatters.h"
#include "text/run_failure.h"

namespace gx {

namespace {

// Every number listed for a ship must have a four-character list field, as
// the game's own tools print the lists; one that has none stops the run
// before anything is written.
// The message is made only when it is needed: the scans check every record.
template <typename Subject>
void checkListable(std::int32_t n, Subject&& subject) {
  if (fitsListField(n)) return;
  throw RunFailure(subject() + ", which does not fit the four places of an occupancy list (-999 to 9999); " +
                   "stopped before anything was written");
}

}  // namespace

PlayerInHand readPlayerStatus(DataFile& players, std::int32_t p) {
  PlayerInHand player(PlayerRecord::ToBeRead{});
  if (p <= 0) {
    player.record = PlayerRecord();
    return player;
  }
  players.readRecord(p, player.record.bytes());
  player.status = statusOf(player.record);
  return player;
}

ShipScan scanShips(DataFile& ships, GameCounts counts) {
  const std::int32_t n = counts.ships;
  ShipScan scan{counts, OccupancyLists(n), FreeShips(n), std::vector<ShipAtScan>(static_cast<std::size_t>(n) + 1)};
  for (std::int32_t i = 1; i <= n; ++i) {
    const ShipView ship = ships.viewAhead<ShipView>(i);
    if (!ship.isEmpty()) {
      scan.ships[static_cast<std::size_t>(i)] = {false, ship.countsAsDeleted(), ship.isPrivatelyOwned()};
      checkListable(ship.owner(), [&] {
        return "ship " + numberText(i) + " of " + ships.name() + " (at byte " +
               std::to_string(recordOffset(i, ShipRecord::kLength)) + ") has the owner code " +
               numberText(ship.owner());
      });
      scan.occupancy.addOwner(i, ship.owner());
    }
    if (ship.isFree()) scan.freeShips.markFree(i);
  }
  // A last record cut short (the tail of another writer's append, it may be)
  // holds bytes that are no one's to overwrite.
  if (n > 0 && ships.fileLength() % ShipRecord::kLength != 0) scan.freeShips.take(n);
  return scan;
}

GameScan scanPlayers(DataFile& players, ShipScan ships) {
  GameScan scan{ships.counts, std::move(ships.occupancy), std::move(ships.freeShips), {}, std::move(ships.ships),
                std::vector<PlayerStatus>(static_cast<std::size_t>(ships.counts.players) + 1)};
  const std::int32_t shipCount = scan.counts.ships;
  scan.occupancy.reservePlayers(scan.counts.players);
  for (std::int32_t p = 1; p <= scan.counts.players; ++p) {
    const PlayerView player = players.viewAhead<PlayerView>(p);
    const PlayerStatus status = statusOf(player);
    scan.players[static_cast<std::size_t>(p)] = status;
    // An empty record holds no player, whatever ship number its bytes hold;
    // a player whose ship was destroyed is aboard nothing.
    if (status.empty || status.shipDestroyed) continue;
    const std::int32_t s = player.shipNumber();
    // Ship number 0 means no ship. An active player aboard a number that
    // holds no ship (past the ships visited, or an empty record) is lost to
    // the search: he is reported after it.
    if (s != 0 && status.isActive() && (s > shipCount || scan.ships[static_cast<std::size_t>(s)].empty)) {
      scan.aboardNoShip.push_back(p);
    }
    // A number beyond the ship file names no ship that the search visits.
    if (s == 0 || s > shipCount) continue;
    checkListable(p, [&] {
      return "player " + numberText(p) + " of " + players.name() + " (at byte " +
             std::to_string(recordOffset(p, PlayerRecord::kLength)) + ") is aboard ship " + numberText(s) +
             ", and his number is " + numberText(p);
    });
    scan.occupancy.addPlayer(s, p);
    ShipAtScan& ship = scan.ships[static_cast<std::size_t>(s)];
    if (ship.occupants == 0) ship.firstOccupantIsOwner = scan.occupancy.ownerCode(s) == p;
    if (ship.occupants < 2) ++ship.occupants;
    if (status.isActive() && ship.active < 2) ++ship.active;
    // A record that an active player is aboard never receives a new ship,
    // whatever its InUse or name say: he would find himself on another's.
    if (status.isActive()) scan.freeShips.take(s);
  }
  // The scan is done with the player file's block: its memory goes back,
  // for the lists to take, already touched (the search reads the file anew).
  players.releaseBlock();
  scan.occupancy.seal();
  return scan;
}

}  // namespace gx
