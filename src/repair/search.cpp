#include "repair/search.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "data/owner_code.h"
#include "platform/signals.h"
#include "repair/choice_prompt.h"
#include "repair/fault_text.h"
#include "repair/judgement.h"
#include "repair/name_tables.h"
#include "repair/report_line.h"
#include "repair/undelete.h"
#include "text/formatters.h"
#include "text/run_failure.h"

namespace gx {

Search::Search(SearchFiles files, Platform platform, bool checkOnly, GameScan scan)
    : corpFile_(files.corps),
      shipFile_(files.ships),
      playerFile_(files.players),
      platform_(platform),
      console_(platform.console),
      checkOnly_(checkOnly),
      scan_(std::move(scan)) {}

void Search::searchProblems() {
  const std::int32_t ships = scan_.counts.ships;
  for (std::int32_t i = 1; i <= ships; ++i) {
    // Until the first key the scans' look at the files is as good as a new
    // one: only a ship they found a problem with is looked at again, its
    // occupants as the scan found them. After it, which may have waited
    // minutes while the game went on, every ship and occupant is.
    if (!keyRead_) i = nextProblemAtScan(i);
    if (i > ships) break;
    searchShip(i);
  }
}

std::int32_t Search::nextProblemAtScan(std::int32_t from) const {
  const std::int32_t ships = scan_.counts.ships;
  const ShipAtScan* const seen = scan_.ships.data();
  std::int32_t i = from;
  // Eight at a time, and none of them at all when none has a player aboard,
  // as every problem needs one.
  for (; ships - i >= 7; i += 8) {
    if (ShipAtScan::noneAboardOfEight(seen + i)) continue;
    for (std::int32_t k = 0; k < 8; ++k) {
      if (kProblemAtScan[seen[i + k].bits()]) return i + k;
    }
  }
  while (i <= ships && !kProblemAtScan[seen[i].bits()]) ++i;
  return i;
}

PlayerStatus Search::statusForTheJudgement(std::int32_t p) {
  if (!keyRead_) return scan_.players[static_cast<std::size_t>(p)];
  return statusOf(playerFile_.viewAhead<PlayerView>(p));
}

void Search::searchShip(std::int32_t i) {
  // A ship this run built is consistent by construction: its owner is the
  // one player it was built for, aboard it. The scans' list for its number
  // is that of the record it replaced.
  if (scan_.freeShips.builtThisRun(i)) return;
  // Read ahead: what is decided on is read again right before its write.
  const ShipView view = shipFile_.viewAhead<ShipView>(i);
  if (view.isEmpty()) return;

  // The scans' list for this number, even when a new ship was written here
  // earlier in the search: the lists are never rebuilt. They are made for
  // the first ship looked at again: a game the first look finds without a
  // problem never needs them.
  scan_.occupancy.seal();
  const OccupancyList list = scan_.occupancy[i];
  // The occupants of a ship looked at are read in one read of the records
  // they span (in increasing number) where the block does not hold them:
  // read ahead as the search walks on, but after a key (which drops the
  // block) no further than them, so that the next key throws nothing away.
  // Their report and, after a key, their judgement come from it.
  if (list.size() > 1) playerFile_.readAheadSpan(list[1], list.back());

  // The active occupants, in increasing number; the few that most ships
  // have are kept on the stack.
  std::array<std::int32_t, 8> few;
  std::vector<std::int32_t> many;
  const std::size_t occupants = list.empty() ? 0 : list.size() - 1;
  if (occupants > few.size()) many.resize(occupants);
  std::int32_t* const active = occupants > few.size() ? many.data() : few.data();
  std::size_t activeCount = 0;
  for (std::size_t k = 1; k < list.size(); ++k) {
    if (statusForTheJudgement(list[k]).isActive()) active[activeCount++] = list[k];
  }
  const std::span<const std::int32_t> activeOccupantList(active, activeCount);
  const ShipProblems problems = judgeShip({.countsAsDeleted = view.countsAsDeleted(),
                                           .privatelyOwned = view.isPrivatelyOwned(),
                                           .loneOccupantNotOwner = loneOccupantNotOwner(list),
                                           .activeOccupants = activeCount});
  if (!problems.any()) return;

  const ShipRecord ship(view.bytes());
  printReport(i, ship, list);
  for (const ProblemRow& row : kProblemTable) {
    if (!problems.has(row.problem)) continue;
    printLine(row.report);
    ++tally_.problems;
    switch (row.repair) {
      case Repair::kNone:
        break;
      case Repair::kNewShips:
        fixCrowdedShip(i, ship, activeOccupantList);
        break;
      case Repair::kUndelete:
        offerUndelete(i, ship);
        break;
    }
  }
}

void Search::reportPlayersAboardNoShip() {
  for (const std::int32_t p : scan_.aboardNoShip) {
    // Judged again on the files as they are now: the game may have moved
    // him, or written his ship, while the search's questions waited.
    const PlayerInHand player = readPlayerStatus(p);
    if (!player.status.isActive()) continue;
    const std::int32_t s = player.record.shipNumber();
    if (s == 0) continue;
    if (s <= scan_.counts.ships) {
      ShipRecord ship;
      shipFile_.readRecord(s, ship.bytes());
      if (!ship.isEmpty()) continue;
    }
    printLine();
    ReportLine line(console_);
    line.text("Player ").number(p).text(": ").name(player.record.name()).text(" in sector ");
    line.number(player.record.sector()).end();
    line.text("ERROR: This player is aboard ship ").number(s).text(", which holds no ship").end();
    ++tally_.problems;
  }
}

void Search::printReport(std::int32_t i, const ShipRecord& ship, OccupancyList list) {
  printLine();
  ReportLine line(console_);
  line.text("Ship ").number(i).text(": ").name(ship.name()).text(" (");
  line.text(makerName(ship.makerCode())).text(className(ship.classCode())).text(") ");
  if (ship.countsAsDeleted()) {
    line.text("<<Deleted>>");
  } else {
    line.text("in sector ").number(ship.sector());
  }
  line.end();
  for (std::size_t k = 0; k < list.size(); ++k) {
    line.text(k == 0 ? "  Owned by " : "  Occupied by ");
    printOwnerOrOccupant(line, list[k]);
  }
}

void Search::printOwnerOrOccupant(ReportLine& line, std::int32_t c) {
  const std::int16_t code = static_cast<std::int16_t>(c);
  switch (ownerKind(code)) {
    case OwnerKind::kNobody:
      line.text("No one").end();
      break;
    case OwnerKind::kPlayer: {
      const PlayerView player = playerFile_.viewAhead<PlayerView>(c);
      printPlayerLine(line, c, player.name(), player.sector(), statusOf(player));
      break;
    }
    case OwnerKind::kCorporation: {
      const int k = corporationNumber(code);
      CorpRecord corp;
      corpFile_.readAhead(k, corp.bytes());
      line.name(corp.name()).text(" (Corp #").number(k).text(")").end();
      break;
    }
    case OwnerKind::kInvalid:
      // Codes -1 to -9 would name a record before the first one.
      line.text("<<Unknown owner code ").number(c).text(">>").end();
      break;
  }
}

void Search::printPlayerLine(ReportLine& line, std::int32_t p, std::span<const std::uint8_t> name,
                             std::uint16_t sector, PlayerStatus status) {
  line.name(name).text(" (#").number(p).text(") ");
  if (status.deleted()) line.text("<<DELETED>> ");
  if (status.shipDestroyed()) {
    line.text("<<SHIP DESTROYED>> ");
  } else {
    line.text("in sector ").number(sector).text(" ");
  }
  line.end();
}

void Search::offerUndelete(std::int32_t i, ShipRecord ship) {
  // A record that the file's end cuts short may be an append under way, of
  // the game's: it is never written.
  const auto whole = [i](std::uint64_t fileLength) {
    return recordOffset(i, ShipRecord::kLength) + ShipRecord::kLength <= fileLength;
  };
  // The block it was just judged from, if it holds the record whole, saw
  // the file reach past it.
  if (!shipFile_.wholeInBlock(i) && !whole(shipFile_.fileLength())) {
    printLine();
    printLine("*** Cannot fix: ship " + numberText(i) + " is not whole in " + shipFile_.name() + " ***");
    if (!checkOnly_) ++tally_.notWhole;
    return;
  }
  if (cannotWrite({&shipFile_})) return;
  printLine();
  print(kUndeleteQuestion);
  const char key = readChoice("YN");
  echoAnswer(key);
  if (key != 'Y') return;
  // Every line of the repair is said within its hold: a signal never ends
  // the run with a write made and not said.
  const SignalHold hold;
  const UndeleteOutcome undeleted = undeleteShip(shipFile_, i, ship);
  switch (undeleted.kind) {
    case Undeleted::kYes:
      scan_.freeShips.take(i);
      reportWritten({"*** FIXED ***"}, "ship " + numberText(i) + " was undeleted");
      return;
    case Undeleted::kChanged:
      printLine("*** Not undeleted: the record changed since it was reported, and was left alone ***");
      break;
    case Undeleted::kAlreadyInUse:
      printLine("*** Nothing to undelete: the record is already in use ***");
      break;
    case Undeleted::kOverwritten:
      printLine("*** Not undeleted: another writer wrote into ship record " + numberText(i) +
                " right after it was undeleted, so it was left to him ***");
      break;
    case Undeleted::kFailed:
      throw RunFailure(writeFailureText(undeleted.failure));
    case Undeleted::kUnread:
      throw RunFailure(writeFailureText(undeleted.failure) + "; ship " + numberText(i) + " was undeleted all the same");
  }
  sendConsole(console_);
}

void Search::reportWritten(std::initializer_list<std::string> lines, const std::string& written) {
  try {
    for (const std::string& line : lines) printLine(line);
    sendConsole(console_);
  } catch (const RunFailure& failure) {
    // Said here, within the repair's hold: the hang-up that failed the
    // report ends the run with its signal as soon as the hold ends.
    const std::string message = std::string(failure.what()) + "; " + written + " all the same";
    console_.error(message);
    throw SaidFailure(message);
  }
}

bool Search::cannotWrite(std::initializer_list<const DataFile*> files, std::span<const std::uint8_t> playerName) {
  if (checkOnly_) return false;
  for (const DataFile* file : files) {
    if (file->writeRefusal() == 0) continue;
    const std::string reason = "*** Cannot fix: " + file->name() + " cannot be written ***";
    if (!playerName.empty()) {
      printCannotFix(playerName, reason);
    } else {
      printLine();
      printLine(reason);
    }
    ++tally_.notOffered;
    return true;
  }
  return false;
}

char Search::readChoice(std::string_view allowed) {
  // A check-only run answers every question N, and so never reaches the menu.
  if (checkOnly_) return 'N';
  const char key = gx::readChoice(allowed, platform_.keys, console_);
  keyRead_ = true;
  // The game goes on while a question waits: nothing read ahead before it
  // is read after it.
  for (DataFile* file : {&corpFile_, &shipFile_, &playerFile_}) file->dropBlock();
  return key;
}

void Search::echoAnswer(char key) {
  const char answer[] = {key};
  printLine(std::string_view(answer, 1));
  // The console is the only record of a run: the answer is on it before the
  // write it allows, or the run stops here with nothing written for it.
  sendConsole(console_);
}

std::string Search::nameText(std::span<const std::uint8_t> field) { return console_.showName(fieldText(field)); }

void Search::printLine(std::string_view text) {
  console_.print(text);
  console_.print(kEndOfLine);
}

}  // namespace gx
