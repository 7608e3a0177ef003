// The crowded-ship fix, and the new ship from a standard template that it
// gives each occupant who accepts.

#include <cmath>
#include <cstdint>

#include "data/new_ship_write.h"
#include "platform/signals.h"
#include "repair/choice_prompt.h"
#include "repair/fault_text.h"
#include "repair/name_tables.h"
#include "repair/new_ship.h"
#include "repair/report_line.h"
#include "repair/search.h"
#include "text/formatters.h"
#include "text/run_failure.h"
#include "text/stamp.h"

namespace gx {

// Offers every active occupant of the ship in hand who may not stay aboard a
// new ship of his own. The ship in hand itself is never written: its active
// occupants keep its number from being free.
void Search::fixCrowdedShip(std::int32_t i, const ShipRecord& ship, std::span<const std::int32_t> activeOccupants) {
  // Each occupant is judged on his record as it is now: those up to the
  // next question come from one read of the records they span, made now
  // (the judgement's own read of them, when nothing was read between), and
  // after each key (which drops the block) from a new one.
  bool fresh = !activeOccupants.empty() && playerFile_.wholeInBlock(activeOccupants.front()) &&
               playerFile_.wholeInBlock(activeOccupants.back());
  for (const std::int32_t p : activeOccupants) {
    if (!fresh) playerFile_.readFresh(p, activeOccupants.back());
    fresh = true;
    // Where he lies in the block, good until the player file is read again.
    const PlayerView player = playerFile_.viewAhead<PlayerView>(p);

    const bool stays = (ship.isPrivatelyOwned() && ship.owner() == p) ||
                       (ship.isCorporateOwned() && ship.sector() == player.sector());
    if (stays) continue;

    // A ship in sector 0 counts as deleted: a new ship there would be
    // reported again on every later run.
    if (player.sector() == 0) {
      printCannotFix(player.name(), "*** The player is in sector 0, where a new ship would count as deleted ***");
      continue;
    }
    const std::int32_t shipNumber = scan_.freeShips.lowest();
    if (shipNumber == 0) {
      printCannotFix(player.name(), kNoShipRecords);
      continue;
    }
    if (cannotWrite({&shipFile_, &playerFile_}, player.name())) continue;
    // Nor is he asked when, with the game going on, the records as they are
    // now no longer give him a new ship.
    if (!noNewShipReason(i, p, player).empty()) continue;
    printLine();
    ReportLine(console_).text("Do you want to give ").name(player.name()).text(" a new ship? (Y/N) ").send();
    const char key = readChoice("YN");
    fresh = checkOnly_;  // a key read dropped the block
    echoAnswer(key);
    if (key == 'Y') giveNewShip(i, p, shipNumber);
  }
}

template <typename Player>
std::string Search::noNewShipReason(std::int32_t i, std::int32_t p, const Player& player) {
  if (!player.isActive()) return "he is no longer an active player";
  if (player.shipNumber() != i) {
    return "he is no longer aboard ship " + numberText(i) + " but aboard ship " + numberText(player.shipNumber());
  }
  if (player.sector() == 0) return "he is in sector 0 now, where a new ship would count as deleted";
  ShipRecord ship;
  shipFile_.readRecord(i, ship.bytes());
  if (ship.isPrivatelyOwned() && ship.owner() == p) return "he owns ship " + numberText(i) + " now";
  if (ship.isCorporateOwned() && ship.sector() == player.sector()) {
    return "he is in the sector of the corporation's ship " + numberText(i) + " now";
  }
  return "";
}

void Search::printCannotFix(std::span<const std::uint8_t> name, std::string_view reason) {
  printLine();
  ReportLine(console_).text("*** Cannot fix ship belonging to ").name(name).text(" ***").end();
  printLine(reason);
}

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

// The new ship's record: the template's standard ship with its creation
// stamp, named for the counter (or by the template's own name), owned by
// player p and placed in his sector, of the maker that draw (a uniform number
// in [0, 1)) picks.
ShipRecord buildNewShip(const ShipTemplate& chosen, std::int32_t counter, std::int32_t p, std::uint16_t sector,
                        std::span<const std::uint8_t> stamp, double draw) {
  ShipRecord ship;
  ship.setName(chosen.fixedName != nullptr ? std::string(chosen.fixedName) : "GX Bug Fix #" + numberText(counter));
  ship.makeStandardShip(chosen.fields, stamp);
  ship.setOwner(static_cast<std::int16_t>(p));
  ship.setSector(sector);
  const int maker = static_cast<int>(std::floor(kMakerChoices * draw));
  ship.setMakerCode(static_cast<std::uint8_t>(maker < 0 ? 0 : maker >= kMakerChoices ? kMakerChoices - 1 : maker));
  return ship;
}


std::string leftToAnotherWriter(std::int32_t shipNumber) {
  return "another writer wrote into ship record " + numberText(shipNumber) +
         " right after the new ship was written there, so it was left to him";
}

// Why a free record took no new ship, after "ship N ".
std::string whyNotFree(NewShipWrite::ShipWritten written) {
  switch (written) {
    case NewShipWrite::ShipWritten::kTaken:
      return "was taken by another writer since the scan";
    case NewShipWrite::ShipWritten::kChanged:
      return "was changed by another writer since the scan";
    case NewShipWrite::ShipWritten::kKeptChanging:
      return "kept changing while the new ship was journaled";
    case NewShipWrite::ShipWritten::kPastTheEnd:
      return "lies past the ship file's end now";
    case NewShipWrite::ShipWritten::kCutShort:
      return "is cut short by the ship file's end now";
    case NewShipWrite::ShipWritten::kYes:
    case NewShipWrite::ShipWritten::kOverwritten:
    case NewShipWrite::ShipWritten::kNotBegun:
    case NewShipWrite::ShipWritten::kFailed:
    case NewShipWrite::ShipWritten::kUnread:
      break;
  }
  return "was not written";
}

// What became of a new ship taken back, for the report.
std::string takenBackText(NewShipWrite::ShipTakenBack takenBack, std::int32_t n) {
  const std::string ship = "the new ship " + numberText(n);
  switch (takenBack) {
    case NewShipWrite::ShipTakenBack::kYes:
      return ship + " was taken back";
    case NewShipWrite::ShipTakenBack::kEmptied:
      return ship + " was taken back, its record left empty in place as a free record";
    case NewShipWrite::ShipTakenBack::kCut:
      return ship + " was taken back, what of it reached the ship file's end cut off";
    case NewShipWrite::ShipTakenBack::kLeft:
      return "another writer wrote into ship record " + numberText(n) +
             " after the new ship was written there, so it was left to him";
    case NewShipWrite::ShipTakenBack::kNotThere:
      return ship + " is no longer in the ship file: another writer cut it";
    case NewShipWrite::ShipTakenBack::kFailed:
      break;  // a failure, said as one
  }
  return ship;
}

}  // namespace

char Search::askShipTemplate() {
  for (const ShipTemplate& t : kTemplates) printLine(t.menuLine);
  print("Select: ");
  const char key = readChoice("123");
  echoAnswer(key);
  return key;
}

std::int32_t Search::giveNewShip(std::int32_t i, std::int32_t p, std::int32_t shipNumber) {
  ++newShipCounter_;
  const ShipTemplate& chosen = kTemplates[askShipTemplate() - '1'];

  // The game may have moved on while the questions waited: the player is
  // read again, and the new ship built and written from what he is now.
  const PlayerInHand player = readPlayerStatus(p);
  // Said in the report, so that a log of the session shows it too.
  const std::string name = player.record.isEmpty() ? "player " + numberText(p) : nameText(player.record.name());
  const auto noNewShip = [&](const std::string& why) { printLine("*** No new ship for " + name + ": " + why + " ***"); };
  if (const std::string why = noNewShipReason(i, p, player.record); !why.empty()) {
    noNewShip(why);
    return 0;
  }

  const ClockReading now = platform_.clock.now();
  if (!seeded_) {
    platform_.random.seed(static_cast<std::uint32_t>(now.hour * 3600 + now.minute * 60 + now.second));
    seeded_ = true;
  }
  const Stamp stamp = timeDateStamp(now);
  const ShipRecord ship =
      buildNewShip(chosen, newShipCounter_, p, player.record.sector(), stamp, platform_.random.uniform());

  // The new ship and the player's move onto it are one change: no signal
  // may end the run between the two writes, and every line of the change
  // is said within its hold, so that a signal never ends the run with a
  // write made and not said.
  const SignalHold hold;
  const NewShipMade made = writeNewShip({.ships = shipFile_,
                                         .players = playerFile_,
                                         .freeShips = scan_.freeShips,
                                         .aboardNoShip = scan_.aboardNoShip,
                                         .player = p,
                                         .shipNumber = shipNumber,
                                         .ship = ship,
                                         .stillNeeds = [&](const PlayerRecord& record) {
                                           return noNewShipReason(i, p, record);
                                         }});
  for (const auto& [n, written] : made.filled) {
    console_.error("ship " + numberText(n) + " " + whyNotFree(written) + "; looking further");
  }
  const std::int32_t n = made.shipNumber;
  const auto noNewShipSent = [&](const std::string& why) {
    noNewShip(why);
    sendConsole(console_);
  };
  switch (made.kind) {
    case NewShipMade::Kind::kCreated:
      scan_.freeShips.built(n);
      // Reported only once both records are durable, and always once they are.
      reportWritten({"Created ship '" + nameText(ship.name()) + "' (" + makerName(ship.makerCode()) +
                         className(ship.classCode()) + ") in record " + numberText(n) + " ",
                     "You can use GXEDIT to edit this ship or restore it to its original specs."},
                    "the new ship " + numberText(n) + " and player " + numberText(p) + "'s move onto it were written");
      return n;
    case NewShipMade::Kind::kLeftToAnother:
      noNewShipSent(leftToAnotherWriter(n));
      return 0;
    case NewShipMade::Kind::kKeptFilling:
      noNewShipSent("another writer keeps filling the free ship records");
      return 0;
    case NewShipMade::Kind::kNoRecords:
      printCannotFix(player.record.name(), kNoShipRecords);
      sendConsole(console_);
      return 0;
    case NewShipMade::Kind::kShipReplaced:
      if (made.moved == NewShipWrite::Moved::kShipReplacedAboard) {
        console_.error("player " + numberText(p) + " is aboard ship " + numberText(made.movedAwayTo) +
                       " now, as another writer left his record");
      }
      noNewShipSent(whyNotMoved(made.moved, made.why, p, n, made.movedAwayTo));
      return 0;
    case NewShipMade::Kind::kNotMoved:
      noNewShipSent(whyNotMoved(made.moved, made.why, p, n, made.movedAwayTo) + "; " + takenBackText(made.takenBack, n));
      return 0;
    case NewShipMade::Kind::kFailed:
      break;
  }
  throw RunFailure(failureText(made, p));
}

std::string Search::whyNotMoved(NewShipWrite::Moved moved, const std::string& why, std::int32_t p,
                                std::int32_t shipNumber, std::int32_t movedTo) {
  switch (moved) {
    case NewShipWrite::Moved::kNoLongerNeeds:
      return why;
    case NewShipWrite::Moved::kShipChanged:
      return "ship record " + numberText(shipNumber) + " changed before he could be moved onto it";
    case NewShipWrite::Moved::kHeld:
      return "another writer changed his ship number in player record " + numberText(p) +
             " before he could be moved, so it was left to him";
    case NewShipWrite::Moved::kKeptChanging:
      return "another writer kept changing player record " + numberText(p) + " while his move was journaled";
    case NewShipWrite::Moved::kNotWhole:
      return "player record " + numberText(p) + " is not whole in " + playerFile_.name() + " now";
    case NewShipWrite::Moved::kMovedAway:
      return "another writer moved him onto ship " + numberText(movedTo) + " right after his move onto ship " +
             numberText(shipNumber) + " was written, so it was left to him";
    case NewShipWrite::Moved::kShipReplaced:
      return "another writer replaced ship record " + numberText(shipNumber) +
             " right after his move onto it was written, so his move was taken back and the record left to him";
    case NewShipWrite::Moved::kShipReplacedAboard:
      if (movedTo == shipNumber) {
        return "another writer replaced ship record " + numberText(shipNumber) +
               " right after his move onto it was written, and his move could not be taken back";
      }
      return "another writer replaced ship record " + numberText(shipNumber) +
             " right after his move onto it was written, and changed his ship number to " + numberText(movedTo) +
             ", so both were left to him";
    case NewShipWrite::Moved::kYes:
    case NewShipWrite::Moved::kNotBegun:
    case NewShipWrite::Moved::kFailed:
    case NewShipWrite::Moved::kUnread:
    case NewShipWrite::Moved::kShipUnread:
    case NewShipWrite::Moved::kTakeBackFailed:
      break;  // moved, or a failure, said as one
  }
  return why;
}

std::string Search::failureText(const NewShipMade& made, std::int32_t p) {
  const std::string failure = writeFailureText(made.failure);
  const std::string n = numberText(made.shipNumber);
  switch (made.after) {
    case NewShipMade::After::kNoShip:
      return failure;
    case NewShipMade::After::kMoveStands:
      return failure + "; the new ship " + n + " and player " + numberText(p) +
             "'s move onto it were written all the same";
    case NewShipMade::After::kMayBeAboard:
      return failure + "; player " + numberText(p) + " may be aboard the new ship " + n + ", so it stays in ship record " +
             n;
    case NewShipMade::After::kTakenBack:
      return failure + "; " + takenBackText(made.takenBack, made.shipNumber);
    case NewShipMade::After::kNotTakenBack:
      return failure + "; and then " + writeFailureText(made.takeBackFailure) + ", so the new ship " + n +
             " stays without player " + numberText(p);
  }
  return failure;
}

}  // namespace gx
