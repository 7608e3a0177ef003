#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "data/corp_record.h"
#include "data/data_file.h"
#include "data/new_ship_write.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "platform/platform.h"
#include "repair/judgement.h"
#include "repair/scan.h"

namespace gx {

class ReportLine;
struct NewShipMade;

// The data files the search reads, and writes (ships and players).
struct SearchFiles {
  DataFile& corps;
  DataFile& ships;
  DataFile& players;
};

// What the search found and did, for the run's end.
struct SearchTally {
  std::int64_t problems = 0;
  // Repairs not offered since a data file they write can only be read.
  std::int64_t notOffered = 0;
  // Undeletes not offered since the ship's record is not whole in its file.
  std::int64_t notWhole = 0;
};

// How the console's lines end, the game's way.
inline constexpr std::string_view kEndOfLine = "\r\n";
inline constexpr std::string_view kNoShipRecords = "*** No ship records are available ***";

// The search's first look at a ship, by what the scans saw of it (its byte):
// whether they found it with a problem. Every problem needs an occupant, and
// most ships have none.
inline constexpr auto kProblemAtScan = [] {
  std::array<bool, 256> table{};
  for (std::size_t bits = 0; bits < table.size(); ++bits) {
    const ShipAtScan ship = ShipAtScan::fromBits(static_cast<std::uint8_t>(bits));
    table[bits] = !ship.empty() && ship.occupants() > 0 &&
                  judgeShip({.countsAsDeleted = ship.countsAsDeleted(),
                             .privatelyOwned = ship.privatelyOwned(),
                             .loneOccupantNotOwner = ship.occupants() == 1 && !ship.firstOccupantIsOwner(),
                             .activeOccupants = static_cast<std::size_t>(ship.active())})
                      .any();
  }
  return table;
}();

// The search of one game, as the scans found it: for each ship number in
// turn, judge the ship, print its report and offer its repairs, asking
// through the platform's console and keys (none read in a check). It owns the
// free records, the tally and the count of new ships. Defined in search.cpp
// (the judgement, the reports, the undelete) and crowded_ship.cpp (the
// crowded ship and the new ships it gives).
class Search {
 public:
  Search(SearchFiles files, Platform platform, bool checkOnly, GameScan scan);

  // Judges every ship the scan visited, and offers its repairs.
  void searchProblems();
  // Every active player the scan found aboard a ship number that holds no
  // ship and still is, as the files stand after the search's repairs.
  void reportPlayersAboardNoShip();
  const SearchTally& tally() const { return tally_; }

 private:
  // search.cpp
  // Judges ship i as the files stand, reports its problems and offers their
  // repairs, as the problem table says.
  void searchShip(std::int32_t i);
  // The first ship number from from on that the scans found with a problem,
  // or one past the last ship.
  std::int32_t nextProblemAtScan(std::int32_t from) const;
  // Player p's status for the judgement of a ship: as the scan found it
  // until the first key, read ahead after it.
  PlayerStatus statusForTheJudgement(std::int32_t p);
  void printReport(std::int32_t i, const ShipRecord& ship, OccupancyList list);
  // The rest of the line begun in line, for owner or occupant c, and its end.
  void printOwnerOrOccupant(ReportLine& line, std::int32_t c);
  void printPlayerLine(ReportLine& line, std::int32_t p, std::span<const std::uint8_t> name, std::uint16_t sector,
                       PlayerStatus status);
  // Undeletes ship i (as reported) on the operator's Y; it is then no
  // longer free.
  void offerUndelete(std::int32_t i, ShipRecord ship);
  // Prints the lines that report a repair just written, and sends them,
  // within the repair's signal hold; when they cannot be sent, the failure
  // names what was written (written: "ship 2 was undeleted", say), said on
  // standard error within the hold.
  void reportWritten(std::initializer_list<std::string> lines, const std::string& written);
  // In place of a question whose repair writes these files: when one of them
  // can only be read, says so in the report (for the new ship of the player
  // whose name field this is, when one is given), counts the repair as not
  // offered, and returns true.
  bool cannotWrite(std::initializer_list<const DataFile*> files, std::span<const std::uint8_t> playerName = {});
  PlayerInHand readPlayerStatus(std::int32_t p) { return gx::readPlayerStatus(playerFile_, p); }
  // Prints text and ends the line.
  void printLine(std::string_view text = {});
  void print(std::string_view text) { console_.print(text); }
  // The answer to a question: a key, or N in a check.
  char readChoice(std::string_view allowed);
  // Prints the answer to a question and ends its line, and makes sure it
  // reached standard output.
  void echoAnswer(char key);
  std::string nameText(std::span<const std::uint8_t> field);

  // crowded_ship.cpp
  // Offers each active occupant of crowded ship i who may not stay aboard a
  // new ship in the lowest free record.
  // REQUIRES: activeOccupants are the ship's active players, in increasing number.
  void fixCrowdedShip(std::int32_t i, const ShipRecord& ship, std::span<const std::int32_t> activeOccupants);
  // An occupant who gets no new ship: the line naming him, then the reason.
  void printCannotFix(std::span<const std::uint8_t> name, std::string_view reason);
  // Why player p (as he is now, in player: a record or a view of one) needs
  // no new ship off ship i any more, judged on ship i's record as it is now:
  // he left it or is no longer active, stands in sector 0, or may stay
  // aboard now (he became its owner, or entered the sector of a
  // corporation's ship). Empty when he still needs one.
  template <typename Player>
  std::string noNewShipReason(std::int32_t i, std::int32_t p, const Player& player);
  // Builds player p, of crowded ship i, a new ship in the free record
  // shipNumber (or the next one free, should another writer have filled it
  // meanwhile) and moves him onto it: both records, or neither. Decided on
  // the records as they are at the moment of writing. Returns the number of
  // the ship written, marked built in the free records, or 0 when none was.
  std::int32_t giveNewShip(std::int32_t i, std::int32_t p, std::int32_t shipNumber);
  // Why the player was not moved onto the new ship shipNumber, for the
  // report; why is the judgement's reason, when it refused, and movedTo the
  // ship his record named when read back, when another writer moved him.
  std::string whyNotMoved(NewShipWrite::Moved moved, const std::string& why, std::int32_t p, std::int32_t shipNumber,
                          std::int32_t movedTo);
  // The words of a new ship's change that failed, for player p: the
  // failure, and what became of the ship.
  std::string failureText(const NewShipMade& made, std::int32_t p);
  // The menu of standard ships: the key of the one chosen, '1' to '3'.
  char askShipTemplate();

  DataFile& corpFile_;
  DataFile& shipFile_;
  DataFile& playerFile_;
  Platform platform_;
  Console& console_;
  bool checkOnly_;
  GameScan scan_;
  SearchTally tally_;
  std::int32_t newShipCounter_ = 0;
  // The random numbers are seeded from the time of day when the first new
  // ship is built: a run that builds none reads no clock.
  bool seeded_ = false;
  // A question has read its key: the scans' look is old.
  bool keyRead_ = false;
};

}  // namespace gx
