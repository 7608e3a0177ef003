#include "repair/repair_run.h"
#include "text/formatters.h"

namespace gx {

// Offers every active occupant of the ship in hand who may not stay aboard a
// new ship of his own. Leaves the ship in hand in the ship buffer as it now
// stands in the file.
void RepairRun::fixCrowdedShip() {
  const std::size_t count = ActiveOccupantList.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t p = ActiveOccupantList[k];
    playerFile_->readRecord(p, player_.bytes());

    // Judged against whatever the ship buffer holds now: after a new ship was
    // written over the ship in hand, that new ship.
    const std::int16_t owner = ship_.owner();
    const bool stays = (owner > 0 && owner == p) || (owner < 0 && ship_.sector() == player_.sector());
    if (stays) continue;

    const std::int32_t shipNumber = lowestFreeShip();
    const std::string name = nameText(player_.name());
    if (shipNumber == 0) {
      print(kEndOfLine);
      print("*** Cannot fix ship belonging to " + name + " ***");
      print(kEndOfLine);
      print("*** No ship records are available ***");
      print(kEndOfLine);
      continue;
    }
    print(kEndOfLine);
    print("Do you want to give " + name + " a new ship? (Y/N) ");
    const char key = readChoice("YN");
    print(std::string(1, key));
    print(kEndOfLine);
    if (key == 'Y') giveNewShip(p, shipNumber);
  }
}

std::int32_t RepairRun::lowestFreeShip() {
  while (lowestFreeCandidate_ <= ShipCount && FreeShipTable[lowestFreeCandidate_] == 0) ++lowestFreeCandidate_;
  return lowestFreeCandidate_ <= ShipCount ? lowestFreeCandidate_ : 0;
}

}  // namespace gx
