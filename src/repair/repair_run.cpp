#include "repair/repair_run.h"

#include "platform/failure.h"
#include "text/choice_prompt.h"
#include "text/formatters.h"

namespace gx {

namespace {

// The counts are 16-bit numbers in the game: a file holding more than this
// many records cannot be visited without the numbers running over.
constexpr std::int64_t kLargestCount = 32767;

constexpr std::uint32_t secondsSinceMidnight(const ClockReading& r) {
  return static_cast<std::uint32_t>(r.hour * 3600 + r.minute * 60 + r.second);
}

}  // namespace

RepairRun::RepairRun(Platform platform, RunSettings settings)
    : platform_(platform), settings_(std::move(settings)), console_(platform.console) {}

int RepairRun::run() {
  try {
    return runSteps();
  } catch (const RunFailure& failure) {
    console_.error(failure.what());
    return kExitFailure;
  }
}

int RepairRun::runSteps() {
  platform_.random.seed(secondsSinceMidnight(platform_.clock.now()));
  printBanner();
  if (!checkFiles()) return kExitFileCheck;
  if (settings_.journalFiles != nullptr) {
    journal_ = UndoJournal::create(*settings_.journalFiles, settings_.journalName);
  }
  openFiles();
  takeCounts();

  print("Scanning ship data file ... ");
  scanShips();
  print("done.");
  print(kEndOfLine);

  print("Scanning user data file ... ");
  scanPlayers();
  print("done.");
  print(kEndOfLine);
  print(kEndOfLine);

  // Nothing has been written since the counts were taken, so ShipCount holds.
  print("Searching for problems ...");
  print(kEndOfLine);
  searchProblems();

  if (ProblemCount == 0) {
    print("No problems found");
    print(kEndOfLine);
  }
  print(kEndOfLine);
  print("GXSHPFIX Ended");
  print(kEndOfLine);
  console_.flush();
  return settings_.checkOnly && ProblemCount > 0 ? kExitProblemsLeft : kExitOk;
}

void RepairRun::printBanner() {
  print("GXSHPFIX - Fix ships affected by the GX4004 ship records bug\r\n");
  print("A repair utility for the operators of GX4004 games\r\n");
  print("\r\n");
  print("Please distribute this file as widely as possible\r\n");
  print("\r\n");
}

bool RepairRun::checkFiles() {
  for (const char* name : {kCorpFileName, kShipFileName, kUserFileName}) {
    if (int error = checkDataFile(platform_.files, name); error != 0) {
      print("ABORT: Could not open file ");
      print(name);
      print(kEndOfLine);
      console_.error(std::string("cannot open ") + name + ": " + fileErrorText(error));
      return false;
    }
  }
  return true;
}

void RepairRun::openFiles() {
  const bool readOnly = settings_.checkOnly;
  corpFile_.emplace(openDataFile(platform_.files, kCorpFileName, CorpRecord::kLength, "corporation", readOnly));
  shipFile_.emplace(openDataFile(platform_.files, kShipFileName, ShipRecord::kLength, "ship", readOnly));
  playerFile_.emplace(openDataFile(platform_.files, kUserFileName, PlayerRecord::kLength, "player", readOnly));
  if (journal_) {
    shipFile_->attachJournal(journal_.get(), 1);
    playerFile_->attachJournal(journal_.get(), 2);
  }
}

void RepairRun::takeCounts() {
  const std::uint64_t shipBytes = shipFile_->fileLength();
  const std::uint64_t playerBytes = playerFile_->fileLength();
  const std::int64_t ships = static_cast<std::int64_t>(shipBytes / ShipRecord::kLength);
  const std::int64_t players = static_cast<std::int64_t>(playerBytes / PlayerRecord::kLength) - 1;
  if (ships > kLargestCount) {
    throw RunFailure(std::string(kShipFileName) + " holds " + std::to_string(ships) +
                     " records, more than the 32767 that ship numbers reach; nothing was changed");
  }
  if (players > kLargestCount) {
    throw RunFailure(std::string(kUserFileName) + " holds " + std::to_string(players + 1) +
                     " records, more than the 32768 that player numbers reach; nothing was changed");
  }
  ShipCount = static_cast<std::int32_t>(ships);
  PlayerCount = static_cast<std::int32_t>(players);
}

char RepairRun::readChoice(std::string_view allowed) {
  // A check-only run answers every question N, and so never reaches the menu.
  if (settings_.checkOnly) return 'N';
  return gx::readChoice(allowed, platform_.keys, console_);
}

std::string RepairRun::nameText(std::span<const std::uint8_t> field) { return console_.showName(fieldText(field)); }

}  // namespace gx
