#include "repair/scan.h"

#include "data/ship_record.h"
#include "text/formatters.h"
#include "text/run_failure.h"

namespace gx {

namespace {

// Every number listed for a ship must have a four-character list field, as
// the game's own tools print the lists; one that has none stops the run
// before anything is written. The scans check every record, and so the
// message is made apart, only when it is needed.
[[noreturn, gnu::noinline, gnu::cold]] void refuseUnlistable(const std::string& subject) {
  throw RunFailure(subject + ", which does not fit the four places of an occupancy list (-999 to 9999); " +
                   "stopped before anything was written");
}

[[noreturn, gnu::noinline, gnu::cold]] void refuseOwner(const DataFile& ships, std::int32_t i, std::int32_t owner) {
  refuseUnlistable("ship " + numberText(i) + " of " + ships.name() + " (at byte " +
                   std::to_string(recordOffset(i, ShipRecord::kLength)) + ") has the owner code " + numberText(owner));
}

[[noreturn, gnu::noinline, gnu::cold]] void refusePlayer(const DataFile& players, std::int32_t p, std::int32_t s) {
  refuseUnlistable("player " + numberText(p) + " of " + players.name() + " (at byte " +
                   std::to_string(recordOffset(p, PlayerRecord::kLength)) + ") is aboard ship " + numberText(s) +
                   ", and his number is " + numberText(p));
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
  ShipAtScan* const seen = scan.ships.data();
  // Each visit takes what it needs of the record before it stores anything,
  // as a store may, for all the compiler knows, change the record's bytes.
  ships.visitAhead<ShipView>(1, n, [&](std::int32_t i, const ShipView ship) {
    if (ship.isEmpty()) {
      scan.freeShips.markFree(i);
      return;
    }
    const std::int32_t owner = ship.owner();
    const bool inUse = ship.inUse() != 0;
    seen[i] = ShipAtScan::holding(ship.countsAsDeleted(), owner > 0);
    if (!fitsListField(owner)) [[unlikely]] refuseOwner(ships, i, owner);
    scan.occupancy.addOwner(i, owner);
    if (!inUse) scan.freeShips.markFree(i);
  });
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
  ShipAtScan* const seen = scan.ships.data();
  PlayerStatus* const statuses = scan.players.data();
  // Inlined into the visit's loop, although long: it runs for every player.
  players.visitAhead<PlayerView>(1, scan.counts.players, [&](std::int32_t p, const PlayerView player)
                                                             __attribute__((always_inline)) {
    const PlayerStatus status = statusOf(player);
    const std::int32_t s = player.shipNumber();
    statuses[p] = status;
    // An empty record holds no player, whatever ship number its bytes hold;
    // a player whose ship was destroyed is aboard nothing.
    if (status.empty() || status.shipDestroyed()) return;
    // Ship number 0 means no ship. An active player aboard a number that
    // holds no ship (past the ships visited, or an empty record) is lost to
    // the search: he is reported after it.
    if (s != 0 && status.isActive() && (s > shipCount || seen[s].empty())) scan.aboardNoShip.push_back(p);
    // A number beyond the ship file names no ship that the search visits.
    if (s == 0 || s > shipCount) return;
    if (!fitsListField(p)) [[unlikely]] refusePlayer(players, p, s);
    scan.occupancy.addPlayer(s, p);
    seen[s].addOccupant(status.isActive(), scan.occupancy.ownerCode(s) == p);
    // A record that an active player is aboard never receives a new ship,
    // whatever its InUse or name say: he would find himself on another's.
    if (status.isActive()) scan.freeShips.take(s);
  });
  // The player file's block is kept, for the search's reads of occupants.
  return scan;
}

}  // namespace gx
