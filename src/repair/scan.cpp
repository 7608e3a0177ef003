#include "platform/failure.h"
#include "repair/repair_run.h"
#include "text/formatters.h"

namespace gx {

namespace {

[[noreturn]] void stopForListField(const std::string& subject) {
  throw RunFailure(subject + ", which does not fit the four places of an occupancy list (-999 to 9999); " +
                   "stopped before anything was written");
}

}  // namespace

void RepairRun::scanShips() {
  OccupancyList.assign(static_cast<std::size_t>(ShipCount) + 1, std::string());
  FreeShipTable.assign(static_cast<std::size_t>(ShipCount) + 1, 0);
  for (std::int32_t i = 1; i <= ShipCount; ++i) {
    shipFile_->readRecord(i, ship_.bytes());
    if (!ship_.isEmpty()) {
      std::optional<std::string> field = listField(ship_.owner());
      if (!field) {
        stopForListField("ship " + numberText(i) + " (record " + numberText(i + 1) + " of " + kShipFileName +
                         ") has the owner code " + numberText(ship_.owner()));
      }
      OccupancyList[i] = std::move(*field);
    }
    if (ship_.isFree()) FreeShipTable[i] = 1;
  }
}

void RepairRun::scanPlayers() {
  for (std::int32_t p = 1; p <= PlayerCount; ++p) {
    readPlayerStatus(p);
    if (PlayerStatus.shipDestroyed) continue;
    const std::int32_t s = player_.shipNumber();
    // Ship number 0 means no ship, and a number beyond the ship file names no
    // ship that the search visits: such a player is aboard nothing.
    if (s == 0 || s > ShipCount) continue;
    std::optional<std::string> field = listField(p);
    if (!field) {
      stopForListField("player " + numberText(p) + " (record " + numberText(p + 1) + " of " + kUserFileName +
                       ") is aboard ship " + numberText(s) + ", and his number is " + numberText(p));
    }
    OccupancyList[s] += *field;
  }
}

void RepairRun::readPlayerStatus(std::int32_t p) {
  PlayerStatus = {};
  if (p <= 0) return;
  playerFile_->readRecord(p, player_.bytes());
  PlayerStatus.deleted = player_.isDeleted();
  PlayerStatus.shipDestroyed = player_.isShipDestroyed();
}

}  // namespace gx
