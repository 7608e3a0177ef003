// The scans stop at a number that no occupancy list can show, and read each
// data file once; the first look finds every ship they saw a problem with.

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "faulty_files.h"
#include "transcript.h"

namespace gx::testing {
namespace {

using fixture::Player;
using fixture::Ship;

// Runs the repair on small made-up games and checks the two scans that come before the search. One
// test gives them an owner code or a player number outside -999 to 9999 and expects the run to end
// with status 2; the other records the reads of a whole run and checks that they cover each data
// file once, without gap or overlap.
class ScanTest : public RunTest {};

TEST_F(ScanTest, NumbersThatDoNotFitAListFieldStopTheRunBeforeAnyWrite) {
  struct Case {
    std::int16_t owner;
    int playerNumber;
    const char* message;
  } cases[] = {
      {-1000, 1,
       "gxshpfix: ship 1 of GXSHIP.DAT (at byte 156) has the owner code -1000, which does not fit the four places of an "
       "occupancy list (-999 to 9999); stopped before anything was written\n"},
      {10000, 1,
       "gxshpfix: ship 1 of GXSHIP.DAT (at byte 156) has the owner code 10000, which does not fit the four places of an "
       "occupancy list (-999 to 9999); stopped before anything was written\n"},
      {0, 10000,
       "gxshpfix: player 10000 of GXUSER.DAT (at byte 14260000) is aboard ship 1, and his number is 10000, which does "
       "not fit the four places of an occupancy list (-999 to 9999); stopped before anything was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    TempDir here;
    fixture::GameData data;
    data.shipRecords(2).playerRecords(2);
    // The ship is not in use and lies in sector 0, yet a bad owner code stops the run: the check
    // does not pass over deleted records.
    data.add(Ship{.number = 1, .name = "Orca", .owner = c.owner, .sector = 0, .inUse = 0});
    data.add(Player{.number = c.playerNumber, .name = "Late", .sector = 5, .ship = 1});
    data.writeTo(here.path());
    RunResult result = runInProcess(here.path(), {});
    EXPECT_EQ(result.exitStatus, 2);
    // Ships are scanned before players, so a bad owner code ends the output before the first
    // "done.", and a bad player number only after the user scan has begun.
    EXPECT_EQ(result.out, kBanner + "Scanning ship data file ... " +
                              (c.playerNumber == 1 ? "" : "done.\r\nScanning user data file ... "));
    EXPECT_EQ(result.err, c.message);
  }
  // -999 and 9999 still fit.
  game.shipRecords(3).playerRecords(1);
  game.add(Ship{.number = 1, .name = "Low", .owner = -999, .sector = 5});
  game.add(Ship{.number = 2, .name = "High", .owner = 9999, .sector = 5});
  EXPECT_EQ(run().exitStatus, 0);
}

// Until the first key the search judges on what the scans read: a game with
// nothing to report has each data file's bytes read once, in reads that tile
// it from number 1 on (the first record, number 0, holds no one), whatever
// the read-ahead size.
TEST_F(ScanTest, NothingToReportReadsEachDataFileOnce) {
  game.shipRecords(400).playerRecords(300);
  for (int n = 1; n <= 300; ++n) {
    game.add(Ship{.number = n, .name = "Own", .owner = static_cast<std::int16_t>(n), .sector = 7});
    game.add(Player{.number = n, .name = "Pilot", .sector = 7, .ship = static_cast<std::uint16_t>(n)});
  }
  putGame(files, game);
  for (const std::size_t readAhead : {kReadAhead, std::size_t{4096}, std::size_t{0}}) {
    SCOPED_TRACE("read-ahead " + std::to_string(readAhead));
    FaultyDirectory counted(files, 0, 0);
    RunOptions options;
    options.settings.readAhead = readAhead;
    const RunResult result = runInProcess(counted, options);
    ASSERT_EQ(result.out, transcript(kNoProblems));
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>> reads;
    for (const FaultyDirectory::Operation& op : counted.operations()) {
      if (op.kind == "read" && op.length > 0) reads[op.file].emplace_back(op.offset, op.offset + op.length);
    }
    for (const auto& [name, length] : {std::pair{"GXSHIP.DAT", ShipRecord::kLength},
                                       std::pair{"GXUSER.DAT", PlayerRecord::kLength}}) {
      std::vector<std::pair<std::uint64_t, std::uint64_t>>& spans = reads[name];
      std::ranges::sort(spans);
      std::uint64_t covered = length;
      for (const auto& [from, to] : spans) {
        EXPECT_EQ(from, covered) << name << ": a byte read twice, or never";
        covered = to;
      }
      EXPECT_EQ(covered, files.get(name).size()) << name;
    }
  }
}

// The first look passes over eight ships at a time where none has a player
// aboard, and looks at each of the eight where one has: a ship with a problem
// is found wherever it lies among them or in the last few, the others beside
// it empty or each with its owner aboard.
TEST_F(ScanTest, TheFirstLookFindsAShipWithAProblemWhereverItLies) {
  for (const int ships : {1, 7, 8, 9, 16, 17, 23}) {
    for (const bool othersAboard : {false, true}) {
      for (int lone = 1; lone <= ships; ++lone) {
        SCOPED_TRACE(std::to_string(ships) + " ships, ship " + std::to_string(lone) +
                     (othersAboard ? ", the others with their owners aboard" : ", the others empty"));
        fixture::GameData data;
        data.shipRecords(ships + 1).playerRecords(200);
        // Ship lone's owner is player 2, aboard nothing; player 1 is aboard it.
        data.add(Ship{.number = lone, .name = "Lone", .owner = 2, .sector = 5});
        data.add(Player{.number = 1, .name = "Stray", .sector = 5, .ship = static_cast<std::uint16_t>(lone)});
        data.add(Player{.number = 2, .name = "Owner", .sector = 5, .ship = 0});
        for (int other = 1; othersAboard && other <= ships; ++other) {
          if (other == lone) continue;
          data.add(Ship{.number = other, .name = "Own", .owner = static_cast<std::int16_t>(100 + other), .sector = 5});
          data.add(
              Player{.number = 100 + other, .name = "Pilot", .sector = 5, .ship = static_cast<std::uint16_t>(other)});
        }
        MemoryDirectory here;
        putGame(here, data);
        const RunResult result = runInProcess(here, {});
        std::size_t reports = 0;
        for (std::size_t at = result.out.find("\r\nShip "); at != std::string::npos;
             at = result.out.find("\r\nShip ", at + 1)) {
          ++reports;
        }
        EXPECT_EQ(reports, 1u) << result.out;
        EXPECT_NE(result.out.find("\r\nShip " + std::to_string(lone) + ": Lone"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("ERROR: This ship is privately owned and is not occupied by its owner"),
                  std::string::npos)
            << result.out;
      }
    }
  }
}

TEST_F(ScanTest, AfterEachKeyThePlayerFileReadsOnlyWhatTheNextQuestionNeeds) {
  // 200 crowded ships of two players each (no owner aboard), every question
  // answered N: the player file is read by its scan, then each ship's two
  // occupants in one read, and the second again after the first's key, and
  // nothing is read ahead that the next key throws away: at most 2.5 times
  // the file.
  game.shipRecords(201).playerRecords(401);
  for (int n = 1; n <= 200; ++n) {
    game.add(Ship{.number = n, .name = "Crowd", .owner = 0, .sector = 7});
    for (const int p : {2 * n - 1, 2 * n}) {
      game.add(Player{.number = p, .name = "Crew", .sector = 7, .ship = static_cast<std::uint16_t>(n)});
    }
  }
  putGame(files, game);
  FaultyDirectory counted(files, 0, 0);
  RunOptions options;
  options.keys = std::string(400, 'n');
  const RunResult result = runInProcess(counted, options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::uint64_t read = 0;
  for (const FaultyDirectory::Operation& op : counted.operations()) {
    if (op.kind == "read" && op.file == "GXUSER.DAT") read += op.length;
  }
  EXPECT_LE(read, files.get("GXUSER.DAT").size() * 5 / 2) << read << " bytes of " << files.get("GXUSER.DAT").size();
}

TEST_F(ScanTest, BetweenTwoQuestionsTheSearchReadsAheadAsItWalksOn) {
  // One question at ship 1, then 400 ships each with its owner aboard: the
  // search walks them reading the player file ahead in blocks, not a read
  // for each ship.
  game.shipRecords(402).playerRecords(402);
  game.add(Ship{.number = 1, .name = "Wreck", .owner = 1, .sector = 0, .inUse = 0});
  for (int n = 1; n <= 401; ++n) {
    if (n > 1) game.add(Ship{.number = n, .name = "Own", .owner = static_cast<std::int16_t>(n), .sector = 7});
    game.add(Player{.number = n, .name = "Pilot", .sector = 7, .ship = static_cast<std::uint16_t>(n)});
  }
  putGame(files, game);
  FaultyDirectory counted(files, 0, 0);
  RunOptions options;
  options.keys = "n";
  const RunResult result = runInProcess(counted, options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::size_t reads = 0;
  for (const FaultyDirectory::Operation& op : counted.operations()) {
    if (op.kind == "read" && op.file == "GXUSER.DAT") ++reads;
  }
  EXPECT_LT(reads, 60u) << "a read for each of the 400 ships";
}

}  // namespace
}  // namespace gx::testing
