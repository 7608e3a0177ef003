#include "platform/failure.h"
#include "repair/repair_run.h"
#include "text/formatters.h"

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

void RepairRun::scanShips() {
  occupancyLists_.assign(static_cast<std::size_t>(shipCount_) + 1, OccupancyList());
  freeShipTable_.assign(static_cast<std::size_t>(shipCount_) + 1, 0);
  builtThisRun_.assign(static_cast<std::size_t>(shipCount_) + 1, false);
  emptyAtScan_.assign(static_cast<std::size_t>(shipCount_) + 1, true);
  aboardNoShip_.clear();
  ShipRecord ship;
  for (std::int32_t i = 1; i <= shipCount_; ++i) {
    shipFile_->readRecord(i, ship.bytes());
    if (!ship.isEmpty()) {
      emptyAtScan_[i] = false;
      checkListable(ship.owner(), [&] {
        return "ship " + numberText(i) + " of " + shipFile_->name() + " (at byte " +
               std::to_string(recordOffset(i, ShipRecord::kLength)) + ") has the owner code " +
               numberText(ship.owner());
      });
      occupancyLists_[i].push_back(ship.owner());
    }
    if (ship.isFree()) freeShipTable_[i] = 1;
  }
  // A last record cut short (the tail of another writer's append, it may be)
  // holds bytes that are no one's to overwrite.
  if (shipCount_ > 0 && shipFile_->fileLength() % ShipRecord::kLength != 0) freeShipTable_[shipCount_] = 0;
}

void RepairRun::scanPlayers() {
  for (std::int32_t p = 1; p <= playerCount_; ++p) {
    const PlayerInHand player = readPlayerStatus(p);
    // An empty record holds no player, whatever ship number its bytes hold;
    // a player whose ship was destroyed is aboard nothing.
    if (player.record.isEmpty() || player.status.shipDestroyed) continue;
    const std::int32_t s = player.record.shipNumber();
    // Ship number 0 means no ship. An active player aboard a number that
    // holds no ship (past the ships visited, or an empty record) is lost to
    // the search: he is reported after it.
    if (s != 0 && player.status.isActive() && (s > shipCount_ || emptyAtScan_[s])) aboardNoShip_.push_back(p);
    // A number beyond the ship file names no ship that the search visits.
    if (s == 0 || s > shipCount_) continue;
    checkListable(p, [&] {
      return "player " + numberText(p) + " of " + playerFile_->name() + " (at byte " +
             std::to_string(recordOffset(p, PlayerRecord::kLength)) + ") is aboard ship " + numberText(s) +
             ", and his number is " + numberText(p);
    });
    occupancyLists_[s].push_back(p);
    // A record that an active player is aboard never receives a new ship,
    // whatever its InUse or name say: he would find himself on another's.
    if (player.status.isActive()) freeShipTable_[s] = 0;
  }
}

PlayerInHand RepairRun::readPlayerStatus(std::int32_t p) {
  PlayerInHand player;
  if (p <= 0) return player;
  playerFile_->readRecord(p, player.record.bytes());
  player.status.empty = player.record.isEmpty();
  player.status.deleted = player.record.isDeleted();
  player.status.shipDestroyed = player.record.isShipDestroyed();
  return player;
}

}  // namespace gx
