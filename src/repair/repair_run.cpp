/*
 * Drives one repair from the file check to the exit status. runSteps checks, locks and opens the
 * data files, counts their records, scans ships and then players, and passes what the scans found
 * to the search. run wraps those steps, turns the failures they throw into messages, and settles
 * the undo journal last. The journal and the open files are members, as the steps share them: the
 * journal has to exist before the files are opened, and the counts have to be taken before the
 * scans size their tables by them.
 */
#include "repair/repair_run.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/process.h"
#include "repair/choice_prompt.h"
#include "repair/exit_status.h"
#include "repair/fault_text.h"
#include "repair/search.h"
#include "text/formatters.h"
#include "text/run_failure.h"

namespace gx {

namespace {

// The counts are 16-bit numbers in the game: a file holding more than this
// many records cannot be visited without the numbers running over.
constexpr std::int64_t kLargestCount = 32767;

}  // namespace

RepairRun::RepairRun(Platform platform, RunSettings settings)
    : platform_(platform), settings_(std::move(settings)), console_(platform.console) {}

int RepairRun::run() {
  // Stays the result when a step throws, so no handler below has to set it.
  int status = kExitFailure;
  try {
    status = runSteps();
  } catch (const SaidFailure&) {
    // On standard error already.
  } catch (const RunFailure& failure) {
    console_.error(failure.what());
  } catch (const FileFailure& failure) {
    console_.error(faultText(failure.fault()));
  }
  if (!journal_) return status;
  // A journal of no write would only stand in the way of the next run that
  // is given the same name; any other is closed with its end mark, which
  // tells the undo that the run was not cut off.
  if (journal_->recordsNothing()) {
    // A journal that cannot be removed is only reported: the status the steps gave still stands.
    if (const int error = journal_->remove(); error != 0) {
      console_.error("cannot remove the undo journal " + journal_->name() + ", which records no write: " +
                     fileErrorText(error));
    }
    return status;
  }
  // Overrides even a good status, as the writes may be done while the undo cannot rely on the
  // journal being complete.
  if (journal_->failed()) {
    console_.error("the undo journal " + journal_->name() +
                   " gets no end mark, as a part of it could not be written; the undo takes it for one cut off");
    return kExitFailure;
  }
  if (const FileFault unclosed = journal_->close(); unclosed.failed()) {
    console_.error(faultText(unclosed) + "; without its end mark, the undo takes the journal for one cut off");
    return kExitFailure;
  }
  return status;
}

int RepairRun::runSteps() {
  // Refused before the banner, so that nothing lands in the file.
  if (settings_.questionsUnseen) {
    console_.error(std::string("the keys come from ") + terminalWord() + ", but standard output is neither " +
                   terminalWord() + " nor a pipe, so no question could be seen; " + keepingALogAdvice());
    return kExitUsage;
  }
  printBanner();
  // Every failure after this check leaves by an exception that run() catches; only the two
  // refusals up to here return a status early.
  const std::optional<CheckedFiles> checked = checkFiles();
  if (!checked) return kExitFileCheck;
  const DataFileNames& names = checked->names;
  refuseConsoleOnDataFiles(console_, names, checked->ids);
  // A check-only run opens the files for reading only, and so takes no lock.
  if (!settings_.checkOnly) lockDataDirectory(platform_.files, console_, names);
  if (settings_.journalFiles != nullptr) {
    journal_ = UndoJournal::create(*settings_.journalFiles, settings_.journalName, gameOf(*checked));
  }
  openFiles(names);
  warnReadOnlyFiles();
  const GameCounts counts = takeCounts();

  print("Scanning ship data file ... ");
  ShipScan ships = scanShips(*shipFile_, counts);
  shipFile_->passBlockTo(*playerFile_);
  printLine("done.");

  print("Scanning user data file ... ");
  // Needs the finished ship scan: each player is counted on the entry of his ship and compared
  // with its owner. The ship tables are moved on, so ships is not to be used after this.
  GameScan scan = scanPlayers(*playerFile_, std::move(ships));
  printLine("done.");
  printLine();

  // Nothing has been written since the counts were taken, so they hold.
  printLine("Searching for problems ...");
  Search search({*corpFile_, *shipFile_, *playerFile_}, platform_, settings_.checkOnly, std::move(scan));
  search.searchProblems();
  // Comes after the search, whose questions may have waited for minutes, and adds to the same
  // tally, so the totals are read only below.
  search.reportPlayersAboardNoShip();
  const SearchTally& tally = search.tally();

  if (tally.problems == 0) printLine("No problems found");
  printLine();
  printLine("GXSHPFIX Ended");
  sendConsole(console_);
  // Chooses singular or plural: a count of 1 gives "1 repair was not offered: " and the first
  // text, 3 gives "3 repairs were not offered: " and the second.
  const auto notOffered = [](std::int64_t count, const std::string& one, const std::string& many) {
    return count == 1 ? "1 repair was not offered: " + one
                      : std::to_string(count) + " repairs were not offered: " + many;
  };
  if (tally.notOffered > 0) {
    console_.error(notOffered(tally.notOffered, "a data file it writes can only be read",
                              "data files they write can only be read"));
  }
  if (tally.notWhole > 0) {
    console_.error(notOffered(tally.notWhole, "the ship record it writes is not whole in " + shipFile_->name(),
                              "the ship records they write are not whole in " + shipFile_->name()));
  }
  // The search raises neither count in a check-only run, so this never hides the status for
  // problems left.
  if (tally.notOffered > 0 || tally.notWhole > 0) return kExitFailure;
  // A repair run ends with kExitOk even when problems were found and the operator answered N to
  // them.
  return settings_.checkOnly && tally.problems > 0 ? kExitProblemsLeft : kExitOk;
}

JournalGame RepairRun::gameOf(const CheckedFiles& files) {
  JournalGame game;
  // The identities are taken to stand in the order of the names in checkFiles: 0 corporation, 1
  // ship, 2 player. The corporation file is left out, as openFiles attaches no journal to it.
  game.ships = files.ids[1];
  game.players = files.ids[2];
  return game;
}

void RepairRun::printBanner() {
  printLine("GXSHPFIX - Fix ships affected by the GX4004 ship records bug");
  printLine("A repair utility for the operators of GX4004 games");
  printLine();
  printLine("Please distribute this file as widely as possible");
  printLine();
}

std::optional<RepairRun::CheckedFiles> RepairRun::checkFiles() {
  // This order is relied on by index in openFiles and gameOf; changing it here means changing it
  // there.
  const char* names[] = {kCorpFileName, kShipFileName, kUserFileName};
  DataFileNames found;
  for (std::size_t k = 0; k < 3; ++k) {
    // Stays empty while the file passes. An error code and a thrown fault both end up here, so one
    // block below reports either, and the first file that fails ends the check.
    std::string why;
    try {
      found[k] = findDataFile(platform_.files, names[k]);
      if (int error = checkDataFile(platform_.files, found[k]); error != 0) {
        why = "cannot open " + found[k] + ": " + fileErrorText(error);
      }
    } catch (const FileFailure& failure) {
      why = faultText(failure.fault());
    }
    if (!why.empty()) {
      printLine(std::string("ABORT: Could not open file ") + names[k]);
      // The directory looked in, for a run started in the wrong one.
      const std::string dir = platform_.files.where();
      console_.error(why + (dir.empty() ? "" : " (in " + dir + ")"));
      return std::nullopt;
    }
  }
  try {
    return CheckedFiles{found, refuseOneFileUnderTwoNames(platform_.files, found)};
  } catch (const FileFailure& failure) {
    console_.error(faultText(failure.fault()));
    return std::nullopt;
  }
}

void RepairRun::openFiles(const DataFileNames& names) {
  const bool readOnly = settings_.checkOnly;
  corpFile_.emplace(openDataFile(platform_.files, names[0], CorpRecord::kLength, "corporation", readOnly));
  shipFile_.emplace(openDataFile(platform_.files, names[1], ShipRecord::kLength, "ship", readOnly));
  playerFile_.emplace(openDataFile(platform_.files, names[2], PlayerRecord::kLength, "player", readOnly));
  // Set before anything is read, so the limit holds from the first scan on.
  for (DataFile* file : {&*corpFile_, &*shipFile_, &*playerFile_}) file->limitReadAhead(settings_.readAhead);
  if (journal_) {
    // The files get a bare pointer while journal_ keeps ownership; it is declared before them in
    // the class, and so is destroyed after them.
    shipFile_->attachJournal(journal_.get(), JournalFile::kShip);
    playerFile_->attachJournal(journal_.get(), JournalFile::kPlayer);
  }
}

void RepairRun::warnReadOnlyFiles() {
  // A check-only run offers no repair, so there is nothing to warn about.
  if (settings_.checkOnly) return;
  for (const DataFile* file : {&*shipFile_, &*playerFile_}) {
    // Zero means the file can be written; any other value is the error code that explains the
    // refusal. The search asks the same before it offers a repair.
    if (const int refusal = file->writeRefusal(); refusal != 0) {
      console_.error(file->name() + " can only be read (" + fileErrorText(refusal) +
                     "): the repairs that write it are reported, not offered");
    }
  }
}

GameCounts RepairRun::takeCounts() {
  const std::uint64_t shipBytes = shipFile_->fileLength();
  const std::uint64_t playerBytes = playerFile_->fileLength();
  // The division drops a partial record. Ten whole records hold ships 1 to 9, so a count of 10
  // also takes in the number just past the end, where a partial record would lie.
  const std::int64_t ships = static_cast<std::int64_t>(shipBytes / ShipRecord::kLength);
  // Record 0's place is taken off here: ten records give players 1 to 9.
  const std::int64_t players = static_cast<std::int64_t>(playerBytes / PlayerRecord::kLength) - 1;
  // Ship n lives in record n + 1, so ships 1 to 32767 fill a file of 32768
  // records; in one that long no number past its end is left to be free.
  if (ships > kLargestCount + 1) {
    throw RunFailure(std::string(kShipFileName) + " holds " + std::to_string(ships) +
                     " records, more than the 32768 that ship numbers reach; nothing was changed");
  }
  if (players > kLargestCount) {
    // Adding 1 turns the highest player number back into the number of records, which is what the
    // message states.
    throw RunFailure(std::string(kUserFileName) + " holds " + std::to_string(players + 1) +
                     " records, more than the 32768 that player numbers reach; nothing was changed");
  }
  // A length that is not a whole number of records ends in a partial
  // record: the run goes on, but the operator should know.
  const struct {
    const DataFile* file;
    std::uint64_t length;
    std::uint64_t record;
  } lengths[] = {{&*shipFile_, shipBytes, ShipRecord::kLength}, {&*playerFile_, playerBytes, PlayerRecord::kLength}};
  for (const auto& [file, length, record] : lengths) {
    if (length % record == 0) continue;
    // With records of 100 bytes, a file of 230 leaves a remainder of 30, so its last record lacks
    // 70. The ship file's extra words hold because scanShips takes that last number off the free
    // ones.
    console_.error(file->name() + " is " + std::to_string(length) + " bytes long, not a whole number of " +
                   std::to_string(record) + "-byte records: its last record lacks " +
                   std::to_string(record - length % record) + (record - length % record == 1 ? " byte" : " bytes") +
                   (file == &*shipFile_ ? "; no new ship is written over it" : ""));
  }
  // A ship file of 32768 records passes the test above with a count of 32768, and is cut to 32767
  // here. Both counts then fit 32 bits.
  return {static_cast<std::int32_t>(std::min<std::int64_t>(ships, kLargestCount)), static_cast<std::int32_t>(players)};
}

void RepairRun::printLine(std::string_view text) {
  // An empty text, the default, leaves just the line end: a blank line.
  console_.print(text);
  console_.print(kEndOfLine);
}


}  // namespace gx
