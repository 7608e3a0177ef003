#include <cstdint>

#include "repair/repair_run.h"
#include "repair/report_line.h"
#include "text/formatters.h"

namespace gx {

// Offers every active occupant of the ship in hand who may not stay aboard a
// new ship of his own. The ship in hand itself is never written: its active
// occupants keep its number from being free.
void RepairRun::fixCrowdedShip(std::int32_t i, const ShipRecord& ship, std::span<const std::int32_t> activeOccupants,
                               GameScan& scan) {
  for (const std::int32_t p : activeOccupants) {
    const PlayerInHand now = readPlayerStatus(p);
    const PlayerRecord& player = now.record;

    const bool stays = (ship.isPrivatelyOwned() && ship.owner() == p) ||
                       (ship.isCorporateOwned() && ship.sector() == player.sector());
    if (stays) continue;

    // A ship in sector 0 counts as deleted: a new ship there would be
    // reported again on every later run.
    if (player.sector() == 0) {
      printCannotFix(player.name(), "*** The player is in sector 0, where a new ship would count as deleted ***");
      continue;
    }
    const std::int32_t shipNumber = scan.freeShips.lowest();
    if (shipNumber == 0) {
      printCannotFix(player.name(), kNoShipRecords);
      continue;
    }
    if (cannotWrite({&*shipFile_, &*playerFile_}, player.name())) continue;
    // Nor is he asked when, with the game going on, the records as they are
    // now no longer give him a new ship.
    if (!noNewShipReason(i, p, now).empty()) continue;
    printLine();
    ReportLine(console_).text("Do you want to give ").name(player.name()).text(" a new ship? (Y/N) ").send();
    const char key = readChoice("YN");
    echoAnswer(key);
    if (key == 'Y') giveNewShip(i, p, shipNumber, scan);
  }
}

std::string RepairRun::noNewShipReason(std::int32_t i, std::int32_t p, const PlayerInHand& player) {
  if (!player.status.isActive()) return "he is no longer an active player";
  if (player.record.shipNumber() != i) {
    return "he is no longer aboard ship " + numberText(i) + " but aboard ship " + numberText(player.record.shipNumber());
  }
  if (player.record.sector() == 0) return "he is in sector 0 now, where a new ship would count as deleted";
  ShipRecord ship;
  shipFile_->readRecord(i, ship.bytes());
  if (ship.isPrivatelyOwned() && ship.owner() == p) return "he owns ship " + numberText(i) + " now";
  if (ship.isCorporateOwned() && ship.sector() == player.record.sector()) {
    return "he is in the sector of the corporation's ship " + numberText(i) + " now";
  }
  return "";
}

void RepairRun::printCannotFix(std::span<const std::uint8_t> name, std::string_view reason) {
  printLine();
  ReportLine(console_).text("*** Cannot fix ship belonging to ").name(name).text(" ***").end();
  printLine(reason);
}

std::int32_t RepairRun::numberPastTheGamesAppend(FreeShips& freeShips, std::span<const std::int32_t> aboardNoShip) {
  // Where the game appended ships since the scan, the number just beyond the
  // file's end is free, as the one beyond the end at the scan was; the run's
  // own append makes no number free.
  const std::uint64_t length = shipFile_->fileLength();
  if (length % ShipRecord::kLength != 0) return 0;
  const std::uint64_t beyond = length / ShipRecord::kLength;
  if (beyond > static_cast<std::uint64_t>(INT32_MAX)) return 0;
  const auto n = static_cast<std::int32_t>(beyond);
  if (!freeShips.mayOpenPastEnd(n)) return 0;
  // Nor may an active player be aboard it.
  for (const std::int32_t p : aboardNoShip) {
    const PlayerInHand player = readPlayerStatus(p);
    if (player.status.isActive() && player.record.shipNumber() == n) return 0;
  }
  freeShips.openPastEnd(n);
  return n;
}

}  // namespace gx
