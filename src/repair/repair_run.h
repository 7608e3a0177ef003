#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/corp_record.h"
#include "data/data_file.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "data/undo_journal.h"
#include "platform/platform.h"
#include "repair/game_files.h"
#include "repair/scan.h"

namespace gx {

class ReportLine;

struct RunSettings {
  // Only report: the files are opened for reading, every question is
  // answered N without reading a key, and problems found give exit status 4.
  bool checkOnly = false;
  // Keep an undo journal of every record written, in this file of
  // journalFiles, which must not exist yet.
  FileSystem* journalFiles = nullptr;
  std::string journalName;
  // The operator answers on a terminal, but standard output goes where no
  // question can be seen (a file, /dev/null): the run refuses (exit 64).
  bool questionsUnseen = false;
  // The largest block the data files read ahead, in bytes; 0 reads each
  // record on its own.
  std::size_t readAhead = kReadAhead;
};

// One run of the repair, from the banner to the closing line: the file check,
// the ship and player scans, and the search with its reports and repairs.
// All of the run's state lives here.
class RepairRun {
 public:
  explicit RepairRun(Platform platform, RunSettings settings = {});

  // Runs once and returns the exit status: 0 at the normal end, 1 when a data
  // file fails the check, 2 when anything fails later (with a message on
  // standard error), 4 at the end of a check-only run that found problems, 64
  // when the keys come from a terminal but no question could be seen.
  int run();

 private:
  int runSteps();
  void printBanner();
  // The names under which the directory holds the data files; none when a
  // file fails the check (said on the console).
  std::optional<DataFileNames> checkFiles();
  void openFiles(const DataFileNames& names);
  // What the undo journal keeps to know these files again.
  JournalGame gameOf(const DataFileNames& names);
  GameCounts takeCounts();

  PlayerInHand readPlayerStatus(std::int32_t p) { return gx::readPlayerStatus(*playerFile_, p); }

  // search.cpp
  // Judges every ship the scan visited, and offers its repairs.
  void searchProblems(GameScan& scan);
  void judgeShip(std::int32_t i, GameScan& scan);
  void printReport(std::int32_t i, const ShipRecord& ship, OccupancyList list);
  // The rest of the line begun in line, for owner or occupant c, and its end.
  void printOwnerOrOccupant(ReportLine& line, std::int32_t c);
  void printPlayerLine(ReportLine& line, std::int32_t p, const PlayerRecord& player, PlayerStatus status);
  // Undeletes ship i (as reported) on the operator's Y; it is then no
  // longer free.
  void offerUndelete(std::int32_t i, ShipRecord ship, FreeShips& freeShips);
  // Every active player the scan found aboard a ship number that holds no
  // ship and still is, as the files stand after the search's repairs.
  void reportPlayersAboardNoShip(const GameScan& scan);

  // crowded_ship.cpp
  // Offers each active occupant of crowded ship i who may not stay aboard a
  // new ship in the lowest free record.
  // REQUIRES: activeOccupants are the ship's active players, in increasing number.
  void fixCrowdedShip(std::int32_t i, const ShipRecord& ship, std::span<const std::int32_t> activeOccupants,
                      GameScan& scan);
  // The number just beyond the ship file's end as it is now, opened in
  // freeShips, where the game appended since the scan and no active player
  // (of aboardNoShip, the only ones who can be) is aboard it; else 0. Asked
  // when a new ship's number is taken, not for every occupant judged.
  std::int32_t numberPastTheGamesAppend(FreeShips& freeShips, std::span<const std::int32_t> aboardNoShip);
  // An occupant who gets no new ship: the line naming him, then the reason.
  void printCannotFix(std::span<const std::uint8_t> name, std::string_view reason);
  // Why player p (as he is now, in player) needs no new ship off ship i any
  // more, judged on ship i's record as it is now: he left it or is no
  // longer active, stands in sector 0, or may stay aboard now (he became its
  // owner, or entered the sector of a corporation's ship). Empty when he
  // still needs one.
  std::string noNewShipReason(std::int32_t i, std::int32_t p, const PlayerInHand& player);
  // Prints the lines that report a repair just written, and sends them,
  // within the repair's signal hold; when they cannot be sent, the failure
  // names what was written (written: "ship 2 was undeleted", say).
  void reportWritten(std::initializer_list<std::string> lines, const std::string& written);
  // Says, before the scans, which data files that repairs write can only be
  // read.
  void warnReadOnlyFiles();
  // In place of a question whose repair writes these files: when one of them
  // can only be read, says so in the report (for the new ship of the player
  // whose name field this is, when one is given), counts the repair as not
  // offered, and returns true.
  bool cannotWrite(std::initializer_list<const DataFile*> files, std::span<const std::uint8_t> playerName = {});

  // new_ship.cpp
  // Builds player p, of crowded ship i, a new ship in the free record
  // shipNumber (or the next one free, should another writer have filled it
  // meanwhile) and moves him onto it: both records, or neither. Decided on
  // the records as they are at the moment of writing. Returns the number of
  // the ship written, marked built in the scan's free ships, or 0 when none
  // was.
  std::int32_t giveNewShip(std::int32_t i, std::int32_t p, std::int32_t shipNumber, GameScan& scan);
  // The menu of standard ships: the key of the one chosen, '1' to '3'.
  char askShipTemplate();

  // Prints text and ends the line.
  void printLine(std::string_view text = {});
  void print(std::string_view text) { console_.print(text); }
  // The answer to a question: a key, or N in a check-only run.
  char readChoice(std::string_view allowed);
  // Prints the answer to a question and ends its line, and makes sure it
  // reached standard output.
  void echoAnswer(char key);
  std::string nameText(std::span<const std::uint8_t> field);

  Platform platform_;
  RunSettings settings_;
  Console& console_;

  std::unique_ptr<UndoJournal> journal_;
  std::optional<DataFile> corpFile_;
  std::optional<DataFile> shipFile_;
  std::optional<DataFile> playerFile_;

  // The run's tally, kept by the search and read at its end.
  std::int64_t problemCount_ = 0;
  // Repairs that were not offered, since a file they write can only be read.
  std::int64_t repairsNotOffered_ = 0;
  // Undeletes that were not offered, since the ship's record is not whole in its file.
  std::int64_t repairsNotWhole_ = 0;
  std::int32_t newShipCounter_ = 0;
};

inline constexpr std::string_view kEndOfLine = "\r\n";
inline constexpr std::string_view kNoShipRecords = "*** No ship records are available ***";

}  // namespace gx
