// Beside a running game, at the moments between a write and what follows it:
// the writes that take something back (a new ship whose player was not
// moved, a write that failed, the undo's put-backs and its cut) never lose
// what the game wrote meanwhile, and the journal never claims a write that
// was not made. Another writer acts right before a chosen file operation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include "data/player_record.h"
#include "data/ship_record.h"
#include "data/undo_journal.h"
#include "faulty_files.h"
#include "games.h"
#include "repair/undo_run.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Bytes;
using fixture::Player;
using fixture::Ship;
using Operation = FaultyDirectory::Operation;


// A ship of the game's own.
Bytes theirs() {
  Bytes ship(ShipRecord::kLength, 0x33);
  ship[0] = 5;
  ship[88] = 1;
  return ship;
}

// The game's write into a file in place.
void gameWrites(MemoryDirectory& files, const char* name, std::size_t at, const Bytes& bytes) {
  std::unique_ptr<RandomFile> file;
  ASSERT_EQ(files.openRecordFile(name, false, &file), 0);
  ASSERT_EQ(file->writeAt(at, bytes), 0);
}

// Rigel moved off ship 1 by the game, onto no ship.
void gameMovesRigel(MemoryDirectory& files) { gameWrites(files, "GXUSER.DAT", 2 * PlayerRecord::kLength + PlayerRecord::kShipNumber, {0}); }

// A run in memory, its files (and its journal j, when kept) reached through
// a layer that lets the game act right before any operation.
class TakingBack : public ::testing::Test {
 protected:
  RunResult run(const std::string& keys, bool journaled = false) {
    putGame(files, game);
    RunOptions options;
    options.keys = keys;
    if (journaled) {
      options.settings.journalFiles = &through;
      options.settings.journalName = "j";
    }
    return runInProcess(through, options);
  }
  RunResult undo(UndoSettings settings = {}) { return undoInProcess(files, files, "j", settings); }
  // The game acts once, right before the first operation that at picks out.
  void gameActs(std::function<bool(const Operation&)> at, std::function<void()> act, int error = 0) {
    through.beforeEach([at = std::move(at), act = std::move(act), error, done = false](const Operation& op) mutable {
      if (done || !at(op)) return 0;
      done = true;
      act();
      return error;
    });
  }
  Bytes ship(int n) const { return fixture::recordOf(files.get("GXSHIP.DAT"), n, ShipRecord::kLength); }
  Bytes player(int n) const { return fixture::recordOf(files.get("GXUSER.DAT"), n, PlayerRecord::kLength); }
  Bytes shipWas(int n) const { return fixture::recordOf(game.shipFile, n, ShipRecord::kLength); }
  Bytes playerWas(int n) const { return fixture::recordOf(game.playerFile, n, PlayerRecord::kLength); }

  fixture::GameData game = crowdAndWreck();
  MemoryDirectory files;
  FaultyDirectory through{files, 0, 0};
};

// Picks the k-th operation of a kind on a file (from 1).
std::function<bool(const Operation&)> nth(int k, const char* kind, const char* file) {
  return [k, kind, file, seen = 0](const Operation& op) mutable {
    return op.kind == kind && op.file == file && ++seen == k;
  };
}

TEST_F(TakingBack, AShipTheGameWritesRightAfterTheNewShipIsHisAndNoOneIsMovedOntoIt) {
  gameActs(nth(1, "sync", "GXSHIP.DAT"), [&] { gameWrites(files, "GXSHIP.DAT", 3 * ShipRecord::kLength, theirs()); });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Select: 1\r\n*** No new ship for Rigel: another writer wrote into ship record 3 right "
                            "after the new ship was written there, so it was left to him ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
  EXPECT_EQ(ship(3), theirs());
  EXPECT_EQ(player(2), playerWas(2));
}

// One run of its own, for a table of cases.
struct OneRun : TakingBack {
  void TestBody() override {}
  using TakingBack::files;
  using TakingBack::game;
  using TakingBack::through;
  using TakingBack::undo;
  using TakingBack::gameActs;
  using TakingBack::player;
  using TakingBack::playerWas;
  using TakingBack::run;
  using TakingBack::ship;
};

TEST(TakingBackTheMove, ANewShipTheGameReplacesWhileTheMoveIsMadeDurableTakesTheMoveBack) {
  // While Rigel's move onto the new ship 3 is made durable, the game writes
  // NUL bytes or a ship of its own over ship 3: no ship is created, and
  // Rigel is back aboard ship 1, with a journal or without.
  for (const bool journaled : {false, true}) {
    for (const Bytes& over : {Bytes(ShipRecord::kLength, 0), theirs()}) {
      SCOPED_TRACE(std::string(journaled ? "journaled, " : "") + (over[0] == 0 ? "NUL bytes" : "the game's ship"));
      OneRun live;
      live.gameActs(nth(1, "sync", "GXUSER.DAT"),
                    [&] { gameWrites(live.files, "GXSHIP.DAT", 3 * ShipRecord::kLength, over); });
      const RunResult result = live.run("y1n", journaled);
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_THAT(result.out, HasSubstr("Select: 1\r\n*** No new ship for Rigel: another writer replaced ship record 3 "
                                        "right after his move onto it was written, so his move was taken back and the "
                                        "record left to him ***\r\n"))
          << result.out;
      EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
      EXPECT_EQ(live.ship(3), over);
      EXPECT_EQ(live.player(2), live.playerWas(2));
    }
  }
}

TEST(TakingBackTheMove, AMoveTheGameChangesAroundItsTakeBackIsLeftToTheGameAndSaid) {
  // Ship 3 replaced during the move's fdatasync, as above; then the game
  // gives Rigel ship 9 right before the take-back's write (it is held), or
  // during its fdatasync (it is made, and read back as 9): his record is
  // the game's, the line says so, and standard error says where he is.
  for (const int moment : {1, 2}) {
    SCOPED_TRACE(moment == 1 ? "before the take-back" : "during its fdatasync");
    OneRun live;
    int syncs = 0;
    int reads = 0;
    live.through.beforeEach([&](const Operation& op) {
      if (op.file != "GXUSER.DAT") return 0;
      if (op.kind == "sync" && ++syncs == 1) gameWrites(live.files, "GXSHIP.DAT", 3 * ShipRecord::kLength, theirs());
      // After the move's fdatasync: its read back, then the take-back's
      // reading of the record it judges.
      const bool now = moment == 1 ? op.kind == "read" && syncs == 1 && ++reads == 2 : op.kind == "sync" && syncs == 2;
      if (now) gameWrites(live.files, "GXUSER.DAT", 2 * PlayerRecord::kLength + PlayerRecord::kShipNumber, {9});
      return 0;
    });
    const RunResult result = live.run("y1n");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: another writer replaced ship record 3 right after his "
                                      "move onto it was written, and changed his ship number to 9, so both were left "
                                      "to him ***\r\n"))
        << result.out;
    EXPECT_EQ(result.err, "gxshpfix: player 2 is aboard ship 9 now, as another writer left his record\n");
    EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
    EXPECT_EQ(live.ship(3), theirs());
    EXPECT_EQ(live.player(2)[PlayerRecord::kShipNumber], 9);
  }
}

TEST_F(TakingBack, AnAppendedShipTheGameCutShortIsSaidToBeCutOff) {
  // Ship 3 in use: the new ship is appended as 4. While it is made durable
  // the game cuts the file inside it and moves Rigel off: what is left of
  // the ship, the run's bytes alone, is cut off, and the report says so.
  game.add(Ship{.number = 3, .name = "Busy", .owner = 0, .sector = 30});
  // Once the new ship is durable and read back: when Rigel is read again.
  bool shipWritten = false;
  gameActs(
      [&](const Operation& op) {
        if (op.kind == "sync" && op.file == "GXSHIP.DAT") shipWritten = true;
        return shipWritten && op.kind == "read" && op.file == "GXUSER.DAT";
      },
      [&] {
        files.cutInPlace("GXSHIP.DAT", 4 * ShipRecord::kLength + 50);
        gameMovesRigel(files);
      });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: he is no longer aboard ship 1 but aboard ship 0; the new ship "
                                    "4 was taken back, what of it reached the ship file's end cut off ***\r\n"))
      << result.out;
  EXPECT_EQ(files.get("GXSHIP.DAT"), game.shipFile);
}

TEST_F(TakingBack, AnAppendedShipTakenBackNeverCutsAwayTheShipTheGameAppendedBehindIt) {
  // Ship 3 in use: the new ship is appended as 4. While it is made durable
  // the game appends a ship of its own behind it, and moves Rigel off.
  game.add(Ship{.number = 3, .name = "Busy", .owner = 0, .sector = 30});
  gameActs(nth(1, "sync", "GXSHIP.DAT"), [&] {
    files.appendInPlace("GXSHIP.DAT", theirs());
    gameMovesRigel(files);
  });
  const RunResult result = run("y1n", true);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: he is no longer aboard ship 1 but aboard ship 0; the new ship "
                            "4 was taken back, its record left empty in place as a free record ***\r\n"))
      << result.out;
  Bytes expected = game.shipFile;
  expected.insert(expected.end(), ShipRecord::kLength, 0);
  const Bytes game5 = theirs();
  expected.insert(expected.end(), game5.begin(), game5.end());
  EXPECT_EQ(files.get("GXSHIP.DAT"), expected);

  // The take-back is in the journal: the undo finds nothing to put back,
  // and cuts nothing.
  const RunResult undone = undo({.force = true});
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_EQ(undone.out, "The files already are as before the run; nothing to put back\n");
  EXPECT_EQ(files.get("GXSHIP.DAT"), expected);
}

TEST_F(TakingBack, ANewShipTheGameWroteIntoIsLeftToItWhole) {
  // Right before Rigel is judged once more, the game names the new ship's
  // record its own way and moves him off: the record is the game's now, and
  // no byte of it is taken back.
  bool shipWritten = false;
  through.beforeEach([&](const Operation& op) {
    if (op.kind == "sync" && op.file == "GXSHIP.DAT") shipWritten = true;
    if (shipWritten && op.kind == "read" && op.file == "GXUSER.DAT" && op.offset == 2 * PlayerRecord::kLength) {
      gameWrites(files, "GXSHIP.DAT", 3 * ShipRecord::kLength, {4, 'M', 'i', 'n', 'e'});
      gameMovesRigel(files);
      shipWritten = false;
    }
    return 0;
  });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: he is no longer aboard ship 1 but aboard ship 0; another "
                            "writer wrote into ship record 3 after the new ship was written there, so it was left to "
                            "him ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("taken back"))) << result.out;
  const Bytes name = {4, 'M', 'i', 'n', 'e'};
  EXPECT_TRUE(std::equal(name.begin(), name.end(), ship(3).begin()));
  EXPECT_EQ(ship(3)[ShipRecord::kInUse], 1);
  EXPECT_EQ(player(2)[PlayerRecord::kShipNumber], 0);
}

TEST_F(TakingBack, AWholeShipTheGameWritesWhileTheMoveIsJournaledSurvivesByteForByte) {
  // The journal's syncs: its header, the ship's entry, Rigel's entry. While
  // Rigel's is made durable the game writes a whole ship of its own into the
  // run's new ship, in a free record inside the file and in an appended one.
  for (const bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "appended" : "inside the file");
    game = crowdAndWreck();
    files = MemoryDirectory();
    if (appended) game.add(Ship{.number = 3, .name = "Busy", .owner = 0, .sector = 30});
    const int n = appended ? 4 : 3;
    Bytes gameShip = theirs();
    const Bytes gameName = {4, 'G', 'a', 'm', 'e'};
    std::copy(gameName.begin(), gameName.end(), gameShip.begin());
    gameActs(nth(3, "sync", "j"), [&, n] { gameWrites(files, "GXSHIP.DAT", n * ShipRecord::kLength, gameShip); });
    const RunResult result = run("y1n", true);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: ship record " + std::to_string(n) +
                              " changed before he could be moved onto it; another writer wrote into ship record " +
                              std::to_string(n) + " after the new ship was written there, so it was left to him ***"))
        << result.out;
    EXPECT_EQ(ship(n), gameShip);
    EXPECT_EQ(player(2), playerWas(2));
    // The undo leaves the game's ship too.
    through.beforeEach([](const Operation&) { return 0; });
    const RunResult undone = undo();
    EXPECT_EQ(ship(n), gameShip) << undone.out << undone.err;
    EXPECT_EQ(player(2), playerWas(2));
  }
}

TEST_F(TakingBack, APlayerMovedWhileHisEntryIsMadeDurableIsNotWrittenAndTheUndoKeepsTheGamesMove) {
  // The journal's writes: its header, the ship's entry, Rigel's entry.
  gameActs(nth(3, "sync", "j"), [&] { gameMovesRigel(files); });
  const RunResult result = run("y1n", true);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: he is no longer aboard ship 1 but aboard ship 0; the new ship "
                            "3 was taken back ***\r\n"))
      << result.out;
  EXPECT_EQ(ship(3), shipWas(3));
  EXPECT_EQ(player(2)[PlayerRecord::kShipNumber], 0);

  const RunResult undone = undo({.force = true});
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_EQ(undone.out, "The files already are as before the run; nothing to put back\n");
  EXPECT_EQ(player(2)[PlayerRecord::kShipNumber], 0);
  EXPECT_EQ(ship(3), shipWas(3));
}

TEST_F(TakingBack, ARecordTheRunWroteAndTookBackIsNothingToTheUndoWhateverTheGameBuiltThereLater) {
  // The new ship goes back (the game moved Rigel while its entry was made
  // durable), and later the game builds a ship of its own in that record.
  gameActs(nth(3, "sync", "j"), [&] { gameMovesRigel(files); });
  ASSERT_EQ(run("y1n", true).exitStatus, 0);
  ASSERT_EQ(ship(3), shipWas(3));
  gameWrites(files, "GXSHIP.DAT", 3 * ShipRecord::kLength, theirs());
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "plain");
    const RunResult undone = undo({.force = force});
    EXPECT_EQ(undone.exitStatus, 0) << undone.err;
    EXPECT_EQ(undone.out, "The files already are as before the run; nothing to put back\n");
    EXPECT_EQ(undone.err, "");
    EXPECT_EQ(ship(3), theirs());
  }
}

TEST_F(TakingBack, AShipEmptiedWhileTheUndeletesEntryIsMadeDurableIsNotUndeleted) {
  // The journal's writes: its header, the undelete's entry.
  gameActs(nth(2, "sync", "j"), [&] { gameWrites(files, "GXSHIP.DAT", 2 * ShipRecord::kLength, Bytes(ShipRecord::kLength, 0)); });
  const RunResult result = run("ny", true);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("(Y/N) Y\r\n*** Not undeleted: the record changed since it was reported, and was left "
                            "alone ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("FIXED")));
  EXPECT_EQ(ship(2), Bytes(ShipRecord::kLength, 0));
  const RunResult undone = undo({.force = true});
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_EQ(ship(2), Bytes(ShipRecord::kLength, 0));
}

TEST_F(TakingBack, AShipTheGameEmptiesDuringTheUndeletesFdatasyncIsNotReportedFixed) {
  // No journal: the in-use byte is written, and while it is made durable the
  // game empties the record. Read again, it holds no undelete: none is
  // reported, and the game's empty record stays.
  gameActs(nth(1, "sync", "GXSHIP.DAT"),
           [&] { gameWrites(files, "GXSHIP.DAT", 2 * ShipRecord::kLength, Bytes(ShipRecord::kLength, 0)); });
  const RunResult result = run("ny");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("(Y/N) Y\r\n*** Not undeleted: another writer wrote into ship record 2 right after it "
                            "was undeleted, so it was left to him ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("FIXED")));
  EXPECT_EQ(ship(2), Bytes(ShipRecord::kLength, 0));
}

TEST_F(TakingBack, AFailedPlayerWriteIsNeverPutBackOverTheGamesNewerNumber) {
  // Rigel's write reaches the file, its fdatasync fails, and the game gives
  // him ship 9 before the run can put his number back.
  bool failed = false;
  through.beforeEach([&](const Operation& op) {
    if (op.kind == "sync" && op.file == "GXUSER.DAT" && !failed) {
      failed = true;
      return EIO;
    }
    if (failed && op.kind == "read" && op.file == "GXUSER.DAT") {
      gameWrites(files, "GXUSER.DAT", 2 * PlayerRecord::kLength + PlayerRecord::kShipNumber, {9});
      failed = false;
    }
    return 0;
  });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "gxshpfix: cannot write player 2 of GXUSER.DAT (at byte 2852): Input/output error; another writer wrote "
            "into the record meanwhile, so it was left to him; the new ship 3 was taken back\n");
  EXPECT_EQ(player(2)[PlayerRecord::kShipNumber], 9);
  EXPECT_EQ(ship(3), shipWas(3));
}

TEST_F(TakingBack, TwoFaultsInARowNeverLeaveAPlayerAboardNothing) {
  // Rigel's fdatasync fails, and so does the write that would put his
  // number back: he may be aboard the new ship, so it stays.
  int failures = 0;
  through.beforeEach([&](const Operation& op) {
    if (op.file != "GXUSER.DAT" || failures == 2) return 0;
    if ((failures == 0 && op.kind == "sync") || (failures == 1 && op.kind == "write")) {
      ++failures;
      return EIO;
    }
    return 0;
  });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "gxshpfix: cannot write player 2 of GXUSER.DAT (at byte 2852): Input/output error; and then cannot write "
            "player 2 of GXUSER.DAT (at byte 2852): Input/output error, so player 2 may hold part of the write; "
            "player 2 may be aboard the new ship 3, so it stays in ship record 3\n");
  EXPECT_EQ(player(2)[PlayerRecord::kShipNumber], 3);
  EXPECT_EQ(ship(3)[ShipRecord::kInUse], 1);
  EXPECT_THAT(result.out, Not(HasSubstr("taken back")));
}

TEST(TakingBackTheMove, AFailedTakeBackOfAnAppendedShipIsUndoneToTheFileAsFound) {
  // Ship 3 in use: the new ship is appended as 4, and Rigel, moved off by
  // the game before his write, needs it no longer. The take-back's
  // fdatasync fails, and so does the write that would put the ship back,
  // failing or after it reached the file. The undo then leaves the ship file
  // as the run found it, and a second undo has nothing to do.
  for (const bool reached : {false, true}) {
    SCOPED_TRACE(reached ? "the put-back reached the file" : "the put-back failed");
    OneRun live;
    live.game.add(Ship{.number = 3, .name = "Busy", .owner = 0, .sector = 30});
    int shipSyncs = 0;
    bool putBackFails = false;
    Bytes ours;
    live.through.beforeEach([&](const Operation& op) {
      if (op.file == "GXUSER.DAT" && op.kind == "read" && shipSyncs == 1 && !putBackFails) gameMovesRigel(live.files);
      if (op.file != "GXSHIP.DAT") return 0;
      if (op.kind == "sync" && ++shipSyncs == 1) ours = live.ship(4);
      if (op.kind == "sync" && shipSyncs == 2) {
        putBackFails = true;
        return EIO;
      }
      if (putBackFails && op.kind == "write") {
        putBackFails = false;
        if (reached) gameWrites(live.files, "GXSHIP.DAT", 4 * ShipRecord::kLength, ours);
        return EIO;
      }
      return 0;
    });
    const RunResult result = live.run("y1n", true);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(live.ship(4), reached ? ours : Bytes(ShipRecord::kLength, 0));
    live.through.beforeEach({});
    const RunResult undone = live.undo();
    EXPECT_EQ(undone.exitStatus, 0) << undone.err;
    EXPECT_EQ(live.files.get("GXSHIP.DAT"), live.game.shipFile) << result.err << undone.out << undone.err;
    EXPECT_THAT(undone.out, Not(HasSubstr("stays"))) << undone.out;
    EXPECT_EQ(live.player(2)[PlayerRecord::kShipNumber], 0);
    const RunResult again = live.undo();
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(again.out, "The files already are as before the run; nothing to put back\n");
  }
}

TEST_F(TakingBack, APlayerRecordTheFileEndCutsShortGetsNoHalfOfHisShipNumber) {
  // At the menu the game cuts the player file inside Rigel's ship number,
  // keeping its low byte (1, his ship still): nothing of his move is
  // written, and the new ship goes back.
  gameActs(nth(1, "write", "GXSHIP.DAT"),
           [&] { files.cutInPlace("GXUSER.DAT", 2 * PlayerRecord::kLength + PlayerRecord::kShipNumber + 1); });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: player record 2 is not whole in GXUSER.DAT now; the new ship "
                            "3 was taken back ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
  EXPECT_EQ(files.get("GXUSER.DAT").size(), 2 * PlayerRecord::kLength + PlayerRecord::kShipNumber + 1);
  EXPECT_EQ(files.get("GXUSER.DAT").back(), 1);
  EXPECT_EQ(ship(3), shipWas(3));
}

TEST_F(TakingBack, AMoveTheGameUndoesDuringItsFdatasyncIsTheGamesAndTheShipGoesBack) {
  // While Rigel's move is made durable the game moves him onto ship 9.
  gameActs(nth(1, "sync", "GXUSER.DAT"),
           [&] { gameWrites(files, "GXUSER.DAT", 2 * PlayerRecord::kLength + PlayerRecord::kShipNumber, {9, 0}); });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: another writer moved him onto ship 9 right after his move onto "
                            "ship 3 was written, so it was left to him; the new ship 3 was taken back ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
  EXPECT_EQ(player(2)[PlayerRecord::kShipNumber], 9);
  EXPECT_EQ(ship(3), shipWas(3));
}

TEST_F(TakingBack, OneAnswerTriesAFewFreeRecordsWhileTheGameKeepsFillingThem) {
  // Twenty free records; the game fills each one right as the run reads it
  // to write the new ship there.
  game = crowdAndWreck();
  game.shipRecords(24);
  std::string previous;
  int filled = 0;
  through.beforeEach([&](const Operation& op) {
    const bool afterSize = previous == "size GXSHIP.DAT";
    previous = op.kind + " " + op.file;
    if (!afterSize || op.kind != "read" || op.file != "GXSHIP.DAT" || op.offset < 3 * ShipRecord::kLength) return 0;
    if (fixture::recordOf(files.get("GXSHIP.DAT"), static_cast<int>(op.offset / ShipRecord::kLength), ShipRecord::kLength)[0] == 0) {
      gameWrites(files, "GXSHIP.DAT", op.offset, theirs());
      ++filled;
    }
    return 0;
  });
  const RunResult result = run("y1n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Select: 1\r\n*** No new ship for Rigel: another writer keeps filling the free ship "
                            "records ***\r\n"))
      << result.out;
  EXPECT_EQ(filled, 8);
  std::size_t lines = 0;
  for (std::size_t at = result.err.find("looking further"); at != std::string::npos;
       at = result.err.find("looking further", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 8u) << result.err;
}

TEST_F(TakingBack, AGameWriteDuringTheUndoIsKeptAndNamedNeverPutBack) {
  ASSERT_EQ(run("y1n", true).exitStatus, 0);
  const Bytes made = ship(3);
  // The undo reads ship 3 to judge it, and again right before its write:
  // the game renames it in between.
  int reads = 0;
  through.beforeEach([&](const Operation& op) {
    if (op.kind == "read" && op.file == "GXSHIP.DAT" && op.offset == 3 * ShipRecord::kLength && ++reads == 2) {
      gameWrites(files, "GXSHIP.DAT", 3 * ShipRecord::kLength + 1, {'Z'});
    }
    return 0;
  });
  const RunResult undone = undoInProcess(through, files, "j", {});
  EXPECT_EQ(undone.exitStatus, 2);
  EXPECT_EQ(undone.out,
            "Put back player 2 of GXUSER.DAT\n"
            "Leave ship 3 of GXSHIP.DAT to another writer, who wrote into it during the undo\n");
  EXPECT_THAT(undone.err, HasSubstr("1 record was left to another writer, and the rest put back"))
      << undone.err;
  Bytes expected = made;
  expected[1] = 'Z';
  EXPECT_EQ(ship(3), expected);
  EXPECT_EQ(player(2), playerWas(2));
}

TEST_F(TakingBack, AWithdrawalThatCannotBeWrittenCutsTheJournalBackAndNoEndMarkFollows) {
  // The journal's writes: its header, the new ship's entry and Rigel's, the
  // undelete's entry; while that is made durable the game writes ship 2,
  // and the withdrawal finds the disk full.
  int syncs = 0;
  bool full = false;
  through.beforeEach([&](const Operation& op) {
    if (op.file != "j") return 0;
    if (op.kind == "sync" && ++syncs == 4) {
      gameWrites(files, "GXSHIP.DAT", 2 * ShipRecord::kLength + 1, {'V'});
      full = true;
    }
    return full && op.kind == "write" ? ENOSPC : 0;
  });
  const RunResult result = run("y1y", true);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("cannot write the undo journal j: No space left on device; it was cut back to before "
                            "the entry of ship 2, whose write was never made"))
      << result.err;
  EXPECT_THAT(result.err, HasSubstr("gets no end mark")) << result.err;
  EXPECT_EQ(files.get("j").size(), kJournalHeaderSize + (16 + 2 * ShipRecord::kLength + 4) + (16 + 2 * PlayerRecord::kLength + 4));
  EXPECT_EQ(ship(2)[88], 0) << "not undeleted";

  // The undo puts back the new ship and Rigel's move, and leaves ship 2 as
  // the game wrote it.
  const RunResult undone = undo();
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_THAT(undone.err, HasSubstr("has no end mark")) << undone.err;
  Bytes expected = shipWas(2);
  expected[1] = 'V';
  EXPECT_EQ(ship(2), expected);
  EXPECT_EQ(ship(3), shipWas(3));
  EXPECT_EQ(player(2), playerWas(2));
}

TEST_F(TakingBack, AnEntryWhoseWriteWasNeverMadeIsLeftAloneEvenWhenForced) {
  // A run killed between the new ship's entry and its write: the journal
  // ends in that entry, and the game has since built a ship in the record.
  ASSERT_EQ(run("y1n", true).exitStatus, 0);
  const Bytes journal = files.get("j");
  rewriteGame(files, game);
  gameWrites(files, "GXSHIP.DAT", 3 * ShipRecord::kLength, theirs());
  files.put("j", Bytes(journal.begin(), journal.begin() + kJournalHeaderSize + 16 + 2 * ShipRecord::kLength + 4));
  const RunResult undone = undo({.force = true});
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_THAT(undone.err, HasSubstr("the undo journal j's last entry, of ship 3 of GXSHIP.DAT, holds neither what the record "
                            "held nor what the run wrote there: the run was cut off before that write, so the record "
                            "is left alone"))
      << undone.err;
  EXPECT_EQ(ship(3), theirs());
}

TEST_F(TakingBack, TheUndosCutKeepsAShipTheGameAppendedBeforeTheRunsFirstAppend) {
  // Ship 1 deleted with Vega aboard, undeleted first; at the question for
  // ship 2's crowd the game appends ship 3, so Rigel's ship goes past it,
  // as 4. The undo cuts the file back to where the run's first append
  // began, not to where its first write found it.
  game = fixture::GameData();
  game.shipRecords(3).playerRecords(4);
  game.add(Ship{.number = 1, .name = "Wreck", .owner = 3, .sector = 0, .inUse = 0});
  game.add(Player{.number = 3, .name = "Vega", .sector = 9, .ship = 1});
  game.add(Ship{.number = 2, .name = "Crowd", .owner = 1, .sector = 20});
  game.add(Player{.number = 1, .name = "Altair", .sector = 20, .ship = 2});
  game.add(Player{.number = 2, .name = "Rigel", .sector = 21, .ship = 2});
  putGame(files, game);
  RunOptions options;
  options.keys = "yy1";
  options.settings.journalFiles = &files;
  options.settings.journalName = "j";
  options.beforeKey = [&](std::size_t position) {
    if (position == 1) files.appendInPlace("GXSHIP.DAT", theirs());
  };
  const RunResult result = runInProcess(files, options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  ASSERT_THAT(result.out, HasSubstr("in record 4 ")) << result.out;

  const RunResult undone = undo();
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_TRUE(undone.out.ends_with("Cut GXSHIP.DAT back to 624 bytes\n")) << undone.out;
  Bytes expected = game.shipFile;
  const Bytes game3 = theirs();
  expected.insert(expected.end(), game3.begin(), game3.end());
  EXPECT_EQ(files.get("GXSHIP.DAT"), expected);
  EXPECT_EQ(files.get("GXUSER.DAT"), game.playerFile);
}

TEST_F(TakingBack, AJournalOfOtherFilesIsRefusedEvenWhenForced) {
  ASSERT_EQ(run("y1n", true).exitStatus, 0);
  const Bytes journal = files.get("j");
  const auto refused = [](const RunResult& undone) {
    EXPECT_EQ(undone.exitStatus, 2);
    EXPECT_TRUE(undone.err.starts_with(
        "gxshpfix: the undo journal j is of other files than these: GXSHIP.DAT here is not the file its run wrote "
        "(a copy, a backup restored, or another game's), and --force does not change that; nothing was put back. To "
        "undo onto a restored backup, copy the backup's bytes into the files the run wrote"))
        << undone.err;
  };
  {
    // The same bytes in another directory: a copy of the game.
    SCOPED_TRACE("a copy");
    MemoryDirectory other;
    putGame(other, game);
    other.put("j", journal);
    refused(undoInProcess(other, other, "j", {.force = true}));
    EXPECT_EQ(takeGame(other).shipFile, game.shipFile);
    EXPECT_EQ(takeGame(other).playerFile, game.playerFile);
  }
  {
    // Another game's files under the old numbers: only their birth tells.
    SCOPED_TRACE("the old numbers reused");
    fixture::GameData another = crowdAndWreck();
    another.add(Ship{.number = 3, .name = "Theirs", .owner = 2, .sector = 21});
    files.putReusingNumber("GXCORP.DAT", another.corpFile);
    files.putReusingNumber("GXSHIP.DAT", another.shipFile);
    files.putReusingNumber("GXUSER.DAT", another.playerFile);
    refused(undoInProcess(files, files, "j", {.force = true}));
    EXPECT_EQ(takeGame(files).shipFile, another.shipFile);
    EXPECT_EQ(takeGame(files).playerFile, another.playerFile);
  }
}

TEST_F(TakingBack, AJournalOfTheOldestFormatIsUndoneOnlyPlainlyAndSaysItCannotTellItsGame) {
  ASSERT_EQ(run("y1n", true).exitStatus, 0);
  // The same entries behind a 16-byte header of format 1.
  const Bytes journal = files.get("j");
  Bytes old(journal.begin(), journal.begin() + 8);
  old.insert(old.end(), {1, 0, 0, 0});
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), old.data(), static_cast<uInt>(old.size()));
  for (int k = 0; k < 4; ++k) old.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
  old.insert(old.end(), journal.begin() + kJournalHeaderSize, journal.end());
  files.put("j", old);
  const RunResult forced = undo({.force = true});
  EXPECT_EQ(forced.exitStatus, 2);
  EXPECT_THAT(forced.err, HasSubstr("is of an older format that does not name the files its run wrote, so --force"))
      << forced.err;
  const RunResult undone = undo();
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_EQ(undone.err,
            "gxshpfix: the undo journal j is of an older format that does not name the files its run wrote: it cannot "
            "tell whether these are they, and puts back only records that hold what it wrote\n");
  EXPECT_EQ(ship(3), shipWas(3));
  EXPECT_EQ(player(2), playerWas(2));
}

}  // namespace
}  // namespace gx::testing
