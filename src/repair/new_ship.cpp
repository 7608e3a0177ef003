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

// Builds a new ship for player p from the template the operator picks, in the
// ship buffer, writes it as ship shipNumber, moves the player onto it, and
// reads the ship in hand back.
void RepairRun::giveNewShip(std::int32_t p, std::int32_t shipNumber) {
  ++NewShipCounter;
  ship_.setName("GX Bug Fix #" + numberText(NewShipCounter));

  for (const ShipTemplate& t : kTemplates) {
    print(t.menuLine);
    print(kEndOfLine);
  }
  print("Select: ");
  const char key = readChoice("123");
  print(std::string(1, key));
  print(kEndOfLine);
  const ShipTemplate& chosen = kTemplates[key - '1'];

  if (chosen.fixedName != nullptr) ship_.setName(chosen.fixedName);
  const Stamp stamp = timeDateStamp(platform_.clock);
  ship_.makeStandardShip(chosen.fields, stamp);
  ship_.setOwner(static_cast<std::int16_t>(p));
  ship_.setSector(player_.sector());
  const int maker = static_cast<int>(std::floor(kMakerChoices * platform_.random.uniform()));
  ship_.setMakerCode(static_cast<std::uint8_t>(maker < 0 ? 0 : maker >= kMakerChoices ? kMakerChoices - 1 : maker));

  {
    // The new ship and the player's move onto it are one change: no signal
    // may end the run between the two writes.
    SignalHold hold;
    shipFile_->writeRecord(shipNumber, ship_.bytes());
    print("Created ship '" + nameText(ship_.name()) + "' (" + makerName(ship_.makerCode()) +
          className(ship_.classCode()) + ") in record " + numberText(shipNumber) + " ");
    print(kEndOfLine);
    print("You can use GXEDIT to edit this ship or restore it to its original specs.");
    print(kEndOfLine);
    player_.setShipNumber(static_cast<std::uint16_t>(shipNumber));
    playerFile_->writeRecord(p, player_.bytes());
  }
  FreeShipTable[shipNumber] = 0;
  shipFile_->readRecord(shipInHand_, ship_.bytes());
}

}  // namespace gx
