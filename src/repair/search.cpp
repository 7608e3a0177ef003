#include <charconv>

#include "data/owner_code.h"
#include "platform/signals.h"
#include "repair/name_tables.h"
#include "repair/repair_run.h"
#include "text/formatters.h"

namespace gx {

namespace {

// The number held in the list field that starts at pos.
std::int32_t listNumber(const std::string& list, std::size_t pos) {
  const char* first = list.data() + pos;
  const char* last = first + kListFieldWidth;
  while (first < last && *first == ' ') ++first;
  std::int32_t value = 0;
  std::from_chars(first, last, value);
  return value;
}

constexpr const char* kErrorNotOwner = "ERROR: This ship is privately owned and is not occupied by its owner";
constexpr const char* kErrorCrowded = "ERROR: This ship has more than one active player on board";
constexpr const char* kErrorDeleted = "ERROR: This ship is deleted but has an active player on board";

}  // namespace

void RepairRun::searchProblems() {
  for (std::int32_t i = 1; i <= ShipCount; ++i) judgeShip(i);
}

void RepairRun::judgeShip(std::int32_t i) {
  shipFile_->readRecord(i, ship_.bytes());
  if (ship_.isEmpty()) return;
  shipInHand_ = i;

  // The scans' list for this number, even when a new ship was written here
  // earlier in the search: the lists are never rebuilt.
  const std::string& list = OccupancyList[i];
  ActiveOccupantList.clear();

  // All three problems are decided here, once, before anything is printed or repaired.
  const bool notOccupiedByOwner = ship_.sector() != 0 && ship_.owner() > 0 && list.size() == 2 * kListFieldWidth &&
                                  list.compare(0, kListFieldWidth, list, kListFieldWidth, kListFieldWidth) != 0;
  for (std::size_t pos = kListFieldWidth; pos < list.size(); pos += kListFieldWidth) {
    const std::int32_t p = listNumber(list, pos);
    readPlayerStatus(p);
    if (!PlayerStatus.deleted && !PlayerStatus.shipDestroyed) ActiveOccupantList.push_back(p);
  }
  const bool crowded = ActiveOccupantList.size() > 1;
  const bool deletedWithPlayer = ship_.sector() == 0 && !ActiveOccupantList.empty();
  if (!notOccupiedByOwner && !crowded && !deletedWithPlayer) return;

  printReport(i, list);
  if (notOccupiedByOwner) {
    print(kErrorNotOwner);
    print(kEndOfLine);
    ++ProblemCount;
  }
  if (crowded) {
    print(kErrorCrowded);
    print(kEndOfLine);
    ++ProblemCount;
    fixCrowdedShip();
  }
  if (deletedWithPlayer) {
    print(kErrorDeleted);
    print(kEndOfLine);
    ++ProblemCount;
    offerUndelete(i);
  }
}

void RepairRun::printReport(std::int32_t i, const std::string& list) {
  print(kEndOfLine);
  std::string line = "Ship " + numberText(i) + ": " + nameText(ship_.name()) + " (" + makerName(ship_.makerCode()) +
                     className(ship_.classCode()) + ") ";
  line += ship_.countsAsDeleted() ? std::string("<<Deleted>>") : "in sector " + numberText(ship_.sector());
  print(line);
  print(kEndOfLine);
  for (std::size_t pos = 0; pos < list.size(); pos += kListFieldWidth) {
    print(pos == 0 ? "  Owned by " : "  Occupied by ");
    printOwnerOrOccupant(listNumber(list, pos));
  }
}

void RepairRun::printOwnerOrOccupant(std::int32_t c) {
  const std::int16_t code = static_cast<std::int16_t>(c);
  switch (ownerKind(code)) {
    case OwnerKind::kNobody:
      print("No one");
      break;
    case OwnerKind::kPlayer:
      readPlayerStatus(c);
      printPlayerLine(c);
      return;
    case OwnerKind::kCorporation: {
      const int k = corporationNumber(code);
      corpFile_->readRecord(k, corp_.bytes());
      print(nameText(corp_.name()) + " (Corp #" + numberText(k) + ")");
      break;
    }
    case OwnerKind::kInvalid:
      // Codes -1 to -9 would name a record before the first one.
      print("<<Unknown owner code " + numberText(c) + ">>");
      break;
  }
  print(kEndOfLine);
}

// Prints the line of player p, whose record readPlayerStatus (p) has just
// read into the player buffer.
void RepairRun::printPlayerLine(std::int32_t p) {
  std::string line = nameText(player_.name()) + " (#" + numberText(p) + ") ";
  if (PlayerStatus.deleted) line += "<<DELETED>> ";
  if (PlayerStatus.shipDestroyed) {
    line += "<<SHIP DESTROYED>> ";
  } else {
    line += "in sector " + numberText(player_.sector()) + " ";
  }
  print(line);
  print(kEndOfLine);
}

void RepairRun::offerUndelete(std::int32_t i) {
  print(kEndOfLine);
  print("Do you want to undelete this ship record? (Y/N) ");
  const char key = readChoice("YN");
  print(std::string(1, key));
  print(kEndOfLine);
  if (key != 'Y') return;
  ship_.setInUse(1);
  {
    SignalHold hold;
    shipFile_->writeRecord(i, ship_.bytes());
  }
  FreeShipTable[i] = 0;
  print("*** FIXED ***");
  print(kEndOfLine);
}

}  // namespace gx
