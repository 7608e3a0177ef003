// The crowded-ship fix, and the new ship from a standard template that it
// gives each occupant who accepts.

#include <cmath>
#include <cstdint>

#include "data/new_ship_write.h"
#include "platform/signals.h"
#include "repair/choice_prompt.h"
#include "repair/fault_text.h"
#include "repair/name_tables.h"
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

std::int32_t Search::numberPastTheGamesAppend() {
  // Where the game appended ships since the scan, the number just beyond the
  // file's end is free, as the one beyond the end at the scan was; the run's
  // own append makes no number free.
  const std::uint64_t length = shipFile_.fileLength();
  if (length % ShipRecord::kLength != 0) return 0;
  const std::uint64_t beyond = length / ShipRecord::kLength;
  if (beyond > static_cast<std::uint64_t>(INT32_MAX)) return 0;
  const auto n = static_cast<std::int32_t>(beyond);
  if (!scan_.freeShips.mayOpenPastEnd(n)) return 0;
  // Nor may an active player be aboard it.
  for (const std::int32_t p : scan_.aboardNoShip) {
    const PlayerInHand player = readPlayerStatus(p);
    if (player.status.isActive() && player.record.shipNumber() == n) return 0;
  }
  scan_.freeShips.openPastEnd(n);
  return n;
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


// How many free records one answer tries while another writer fills them.
constexpr int kFreeRecordTries = 8;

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

  {
    // The new ship and the player's move onto it are one change: no signal
    // may end the run between the two writes, and should the player's write
    // fail, the ship is taken back, so that no ship is left without its
    // player.
    SignalHold hold;
    NewShipWrite write(shipFile_, playerFile_, p);
    // Every line of a change is sent within its hold: a signal never ends
    // the run with a write made and not said.
    const auto noNewShipSent = [&](const std::string& why) {
      noNewShip(why);
      sendConsole(console_);
    };
    if (const FileFault refused = write.checkWritable(shipNumber); refused.failed()) {
      throw RunFailure(faultText(refused));
    }
    // The free record is read again too: another writer may have put a
    // ship there. Then the next free number is taken, a few times at most:
    // one answer never walks every free record while the game fills them.
    for (int tried = 1;; ++tried) {
      const NewShipWrite::Outcome<NewShipWrite::ShipWritten> written = write.writeShip(shipNumber, ship);
      switch (written.kind) {
        case NewShipWrite::ShipWritten::kYes:
          break;
        case NewShipWrite::ShipWritten::kOverwritten:
          // The record is the other writer's now, and he is not moved onto it.
          scan_.freeShips.take(shipNumber);
          noNewShipSent(leftToAnotherWriter(shipNumber));
          return 0;
        case NewShipWrite::ShipWritten::kNotBegun:
        case NewShipWrite::ShipWritten::kFailed:
          throw RunFailure(writeFailureText(written.failure));
        case NewShipWrite::ShipWritten::kUnread:
          throw RunFailure(afterFailure(write, writeFailureText(written.failure), Aboard::kNo, p));
        case NewShipWrite::ShipWritten::kTaken:
        case NewShipWrite::ShipWritten::kChanged:
        case NewShipWrite::ShipWritten::kKeptChanging:
        case NewShipWrite::ShipWritten::kPastTheEnd:
        case NewShipWrite::ShipWritten::kCutShort:
          scan_.freeShips.take(shipNumber);
          console_.error("ship " + numberText(shipNumber) + " " + whyNotFree(written.kind) + "; looking further");
          if (tried == kFreeRecordTries) {
            noNewShipSent("another writer keeps filling the free ship records");
            return 0;
          }
          shipNumber = scan_.freeShips.lowest();
          // Asked only here, where a new ship is written: where the game
          // appended meanwhile, the number past its ship is free.
          if (shipNumber == 0) shipNumber = numberPastTheGamesAppend();
          if (shipNumber == 0) {
            printCannotFix(player.record.name(), kNoShipRecords);
            return 0;
          }
          continue;
      }
      break;
    }
    // A read that fails from here on ends the run like a failed write: the
    // ship is taken back unless the player may be aboard it.
    try {
      // The ship is durable, which takes its time: the player is judged once
      // more, right before his write (and after its journal entry), and the
      // ship taken back when he no longer needs it, so that no ship is left
      // without its player.
      const PlayerInHand now = readPlayerStatus(p);
      const auto stillNeeds = [&](const PlayerRecord& record) { return noNewShipReason(i, p, record); };
      std::string already = stillNeeds(now.record);
      const NewShipWrite::Outcome<NewShipWrite::Moved> moved =
          already.empty()
              ? write.movePlayer(now.record, stillNeeds)
              : NewShipWrite::Outcome<NewShipWrite::Moved>{NewShipWrite::Moved::kNoLongerNeeds, {}, std::move(already)};
      switch (moved.kind) {
        case NewShipWrite::Moved::kYes:
          break;
        case NewShipWrite::Moved::kShipReplaced:
        case NewShipWrite::Moved::kShipReplacedAboard: {
          // The record is the other writer's: nothing of it is taken back.
          const std::string why = whyNotMoved(moved.kind, moved.refusal, p, shipNumber, write.movedAwayTo());
          ShipRecord left;
          shipFile_.readRecord(shipNumber, left.bytes());
          if (!left.isFree()) scan_.freeShips.take(shipNumber);
          if (moved.kind == NewShipWrite::Moved::kShipReplacedAboard) {
            console_.error("player " + numberText(p) + " is aboard ship " + numberText(write.movedAwayTo()) +
                           " now, as another writer left his record");
          }
          noNewShipSent(why);
          return 0;
        }
        case NewShipWrite::Moved::kNoLongerNeeds:
        case NewShipWrite::Moved::kShipChanged:
        case NewShipWrite::Moved::kHeld:
        case NewShipWrite::Moved::kKeptChanging:
        case NewShipWrite::Moved::kNotWhole:
        case NewShipWrite::Moved::kMovedAway: {
          const std::string why = whyNotMoved(moved.kind, moved.refusal, p, shipNumber, write.movedAwayTo());
          const NewShipWrite::Outcome<NewShipWrite::ShipTakenBack> takenBack = write.takeBackShip();
          if (takenBack.kind == NewShipWrite::ShipTakenBack::kFailed) {
            throw RunFailure(writeFailureText(takenBack.failure));
          }
          ShipRecord left;
          shipFile_.readRecord(shipNumber, left.bytes());
          if (!left.isFree()) scan_.freeShips.take(shipNumber);
          noNewShipSent(why + "; " + takenBackText(takenBack.kind, shipNumber));
          return 0;
        }
        case NewShipWrite::Moved::kNotBegun:
        case NewShipWrite::Moved::kFailed:
          throw RunFailure(afterFailure(write, writeFailureText(moved.failure),
                                        NewShipWrite::mayBeAboard(moved) ? Aboard::kMayBe : Aboard::kNo, p));
        case NewShipWrite::Moved::kUnread:
        case NewShipWrite::Moved::kShipUnread:
          throw RunFailure(afterFailure(write, writeFailureText(moved.failure), Aboard::kMoved, p));
        case NewShipWrite::Moved::kTakeBackFailed:
          // The ship is the other writer's: only the failure is said.
          throw RunFailure(writeFailureText(moved.failure));
      }
    } catch (const FileFailure& failure) {
      throw RunFailure(afterFailure(write, faultText(failure.fault()), Aboard::kNo, p));
    }
    scan_.freeShips.built(shipNumber);
    // Reported only once both records are durable, and always once they are.
    reportWritten({"Created ship '" + nameText(ship.name()) + "' (" + makerName(ship.makerCode()) +
                       className(ship.classCode()) + ") in record " + numberText(shipNumber) + " ",
                   "You can use GXEDIT to edit this ship or restore it to its original specs."},
                  "the new ship " + numberText(shipNumber) + " and player " + numberText(p) +
                      "'s move onto it were written");
  }
  return shipNumber;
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

std::string Search::afterFailure(NewShipWrite& write, const std::string& failure, Aboard aboard, std::int32_t p) {
  const std::int32_t n = write.shipWritten();
  if (n == 0) return failure;
  // A player who may be aboard the ship keeps it: never a player aboard a
  // record that holds no ship.
  switch (aboard) {
    case Aboard::kMoved:
      return failure + "; the new ship " + numberText(n) + " and player " + numberText(p) +
             "'s move onto it were written all the same";
    case Aboard::kMayBe:
      return failure + "; player " + numberText(p) + " may be aboard the new ship " + numberText(n) +
             ", so it stays in ship record " + numberText(n);
    case Aboard::kNo:
      break;
  }
  const NewShipWrite::Outcome<NewShipWrite::ShipTakenBack> takenBack = write.takeBackShip();
  if (takenBack.kind == NewShipWrite::ShipTakenBack::kFailed) {
    return failure + "; and then " + writeFailureText(takenBack.failure) + ", so the new ship " + numberText(n) +
           " stays without player " + numberText(p);
  }
  return failure + "; " + takenBackText(takenBack.kind, n);
}

}  // namespace gx
