#include <cmath>

#include "platform/signals.h"
#include "repair/name_tables.h"
#include "repair/repair_run.h"
#include "text/formatters.h"
#include "text/stamp.h"

namespace gx {

namespace {

struct ShipTemplate {
  char key;
  const char* menuLine;
  const char* fixedName;  // nullptr: the default name
  ShipRecord::Template fields;
};

// classCode, specLongA, specLongB, specByteA, specByteB
constexpr ShipTemplate kTemplates[] = {
    {'1', " 1 - Give player a standard Merchant Cruiser", nullptr, {1, 0, 30, 20, 0}},
    {'2', " 2 - Give player a standard *** Escape Pod ***", "Galileo", {0, 30, 1, 1, 1}},
    {'3', " 3 - Give player a standard Scout Maurader", nullptr, {2, 0, 30, 10, 0}},
};

// The number of makers a new ship is drawn from: codes 0 to 26.
constexpr int kMakerChoices = 27;

}  // namespace

ShipRecord RepairRun::giveNewShip(std::int32_t p, PlayerRecord player, std::int32_t shipNumber) {
  ++newShipCounter_;
  ShipRecord ship;
  ship.setName("GX Bug Fix #" + numberText(newShipCounter_));

  for (const ShipTemplate& t : kTemplates) printLine(t.menuLine);
  print("Select: ");
  const char key = readChoice("123");
  printLine(std::string(1, key));
  const ShipTemplate& chosen = kTemplates[key - '1'];

  if (chosen.fixedName != nullptr) ship.setName(chosen.fixedName);
  const Stamp stamp = timeDateStamp(platform_.clock);
  ship.makeStandardShip(chosen.fields, stamp);
  ship.setOwner(static_cast<std::int16_t>(p));
  ship.setSector(player.sector());
  const int maker = static_cast<int>(std::floor(kMakerChoices * platform_.random.uniform()));
  ship.setMakerCode(static_cast<std::uint8_t>(maker < 0 ? 0 : maker >= kMakerChoices ? kMakerChoices - 1 : maker));

  {
    // The new ship and the player's move onto it are one change: no signal
    // may end the run between the two writes.
    SignalHold hold;
    shipFile_->writeRecord(shipNumber, ship.bytes());
    printLine("Created ship '" + nameText(ship.name()) + "' (" + makerName(ship.makerCode()) +
              className(ship.classCode()) + ") in record " + numberText(shipNumber) + " ");
    printLine("You can use GXEDIT to edit this ship or restore it to its original specs.");
    player.setShipNumber(static_cast<std::uint16_t>(shipNumber));
    playerFile_->writeRecord(p, player.bytes());
  }
  freeShipTable_[shipNumber] = 0;
  return ship;
}

}  // namespace gx
