#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/corp_record.h"
#include "data/data_file.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "data/undo_journal.h"
#include "platform/platform.h"

namespace gx {

struct RunSettings {
  // Only report: the files are opened for reading, every question is
  // answered N without reading a key, and problems found give exit status 4.
  bool checkOnly = false;
  // Keep an undo journal of every record written, in this file of
  // journalFiles, which must not exist yet.
  FileSystem* journalFiles = nullptr;
  std::string journalName;
};

// One run of the repair, from the banner to the closing line: the file check,
// the ship and player scans, and the search with its reports and repairs.
// All of the run's state lives here.
class RepairRun {
 public:
  explicit RepairRun(Platform platform, RunSettings settings = {});

  // Runs once and returns the exit status: 0 at the normal end, 1 when a data
  // file fails the check, 2 when anything fails later (with a message on
  // standard error), 4 at the end of a check-only run that found problems.
  int run();

 private:
  int runSteps();
  void printBanner();
  bool checkFiles();
  void openFiles();
  void takeCounts();

  friend struct RepairRunProbe;  // the micro-benchmarks time the phases one by one

  // scan.cpp
  void scanShips();
  void scanPlayers();
  void readPlayerStatus(std::int32_t p);

  // search.cpp
  void searchProblems();
  void judgeShip(std::int32_t i);
  void printReport(std::int32_t i, const std::string& list);
  void printOwnerOrOccupant(std::int32_t c);
  void printPlayerLine(std::int32_t p);
  void offerUndelete(std::int32_t i);

  // crowded_ship.cpp
  void fixCrowdedShip();
  std::int32_t lowestFreeShip();

  // new_ship.cpp
  void giveNewShip(std::int32_t p, std::int32_t shipNumber);

  void print(std::string_view text) { console_.print(text); }
  // The answer to a question: a key, or N in a check-only run.
  char readChoice(std::string_view allowed);
  std::string nameText(std::span<const std::uint8_t> field);

  Platform platform_;
  RunSettings settings_;
  Console& console_;

  std::unique_ptr<UndoJournal> journal_;
  std::optional<DataFile> corpFile_;
  std::optional<DataFile> shipFile_;
  std::optional<DataFile> playerFile_;
  CorpRecord corp_;
  ShipRecord ship_;
  PlayerRecord player_;

  std::int32_t ShipCount = 0;    // ship numbers 1..ShipCount are visited
  std::int32_t PlayerCount = 0;  // player numbers 1..PlayerCount are visited

  // Per ship number 0..ShipCount: the owner and the players aboard as four-
  // character list fields, as the scans found them; never changed afterwards.
  std::vector<std::string> OccupancyList;
  // Per ship number 0..ShipCount: 1 when a new ship may be written there.
  std::vector<std::uint8_t> FreeShipTable;
  // Entries of FreeShipTable only ever go from 1 to 0 in a run, so the lowest
  // free number never lies below this.
  std::int32_t lowestFreeCandidate_ = 1;

  struct PlayerStatus {
    bool deleted = false;
    bool shipDestroyed = false;
  } PlayerStatus;

  // The active players aboard the ship in hand, in increasing player number.
  std::vector<std::int32_t> ActiveOccupantList;
  std::int32_t shipInHand_ = 0;

  std::int64_t ProblemCount = 0;
  std::int32_t NewShipCounter = 0;
};

inline constexpr std::string_view kEndOfLine = "\r\n";

}  // namespace gx
