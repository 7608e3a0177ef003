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

namespace gx {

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
};

// Whether a player counts aboard a ship. Player number 0, and an empty
// record, hold no player, and no player there is active.
struct PlayerStatus {
  bool empty = true;
  bool deleted = false;
  bool shipDestroyed = false;
  bool isActive() const { return !empty && !deleted && !shipDestroyed; }
};

// A player's record as read, with his status.
struct PlayerInHand {
  PlayerRecord record;
  PlayerStatus status;
};

// The numbers listed for one ship number by the scans: first the ship's
// owner code, when its record held a ship, then every player whose record
// names that ship, in increasing player number.
using OccupancyList = std::vector<std::int32_t>;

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
  PlayerInHand readPlayerStatus(std::int32_t p);

  // search.cpp
  void searchProblems();
  void judgeShip(std::int32_t i);
  void printReport(std::int32_t i, const ShipRecord& ship, const OccupancyList& list);
  void printOwnerOrOccupant(std::int32_t c);
  void printPlayerLine(std::int32_t p, const PlayerRecord& player, PlayerStatus status);
  void offerUndelete(std::int32_t i, ShipRecord ship);
  // Every active player the scan found aboard a ship number that holds no
  // ship and still is, as the files stand after the search's repairs.
  void reportPlayersAboardNoShip();

  // crowded_ship.cpp
  // REQUIRES: activeOccupants are the ship's active players, in increasing number.
  void fixCrowdedShip(std::int32_t i, const ShipRecord& ship, std::span<const std::int32_t> activeOccupants);
  std::int32_t lowestFreeShip();
  // The number just beyond the ship file's end as it is now, where the game
  // appended since the scan and no active player is aboard it; else 0. Asked
  // when a new ship's number is taken, not for every occupant judged.
  std::int32_t numberPastTheGamesAppend();
  // An occupant who gets no new ship: the line naming him, then the reason.
  void printCannotFix(const std::string& name, std::string_view reason);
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
  // can only be read, says so in the report (for the named player's new
  // ship, when one is named), counts the repair as not offered, and returns
  // true.
  bool cannotWrite(std::initializer_list<const DataFile*> files, const std::string* player = nullptr);

  // new_ship.cpp
  // Builds player p, of crowded ship i, a new ship in the free record
  // shipNumber (or the next one free, should another writer have filled it
  // meanwhile) and moves him onto it: both records, or neither. Decided on
  // the records as they are at the moment of writing.
  void giveNewShip(std::int32_t i, std::int32_t p, std::int32_t shipNumber);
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

  // The names under which the directory holds GXCORP.DAT, GXSHIP.DAT and
  // GXUSER.DAT, as the file check found them.
  std::array<std::string, 3> dataFileNames_;
  std::unique_ptr<UndoJournal> journal_;
  std::optional<DataFile> corpFile_;
  std::optional<DataFile> shipFile_;
  std::optional<DataFile> playerFile_;

  std::int32_t shipCount_ = 0;    // ship numbers 1..shipCount_ are visited
  std::int32_t playerCount_ = 0;  // player numbers 1..playerCount_ are visited

  // Per ship number 0..shipCount_, as the scans found them; never changed afterwards.
  std::vector<OccupancyList> occupancyLists_;
  // Per ship number 0..shipCount_: 1 when a new ship may be written there.
  std::vector<std::uint8_t> freeShipTable_;
  // Entries of freeShipTable_ only ever go from 1 to 0 in a run, so the lowest
  // free number never lies below this.
  std::int32_t lowestFreeCandidate_ = 1;
  // Per ship number 0..shipCount_: a new ship was written there in this run.
  std::vector<bool> builtThisRun_;
  // Per ship number 0..shipCount_: the scan found its record empty.
  std::vector<bool> emptyAtScan_;
  // The active players whose ship number named no ship at the scan, in
  // increasing number: past the ships visited, or an empty record.
  std::vector<std::int32_t> aboardNoShip_;

  std::int64_t problemCount_ = 0;
  // Repairs that were not offered, since a file they write can only be read.
  std::int64_t repairsNotOffered_ = 0;
  std::int32_t newShipCounter_ = 0;
};

inline constexpr std::string_view kEndOfLine = "\r\n";
inline constexpr std::string_view kNoShipRecords = "*** No ship records are available ***";

}  // namespace gx
