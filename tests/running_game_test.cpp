// Beside a running game: what another writer puts into the files while a
// question waits is never overwritten, and two repairs never run at once.

#include <sys/wait.h>

#include <functional>

#include <gmock/gmock.h>

#include "data/ship_record.h"
#include "data/player_record.h"
#include "games.h"
#include "program.h"
#include "promises.h"
#include "pty_session.h"
#include "repair/repair_run.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;


// Runs the repair in memory; meanwhile runs the other writer just before
// the key of the given position is read.
struct LiveRun {
  RunResult run(const std::string& keys, std::size_t atKey, std::function<void(MemoryDirectory&)> writer) {
    putGame(files, game);
    RunOptions options;
    options.keys = keys;
    options.beforeKey = [&](std::size_t position) {
      if (position == atKey && writer) {
        writer(files);
        writer = nullptr;
      }
    };
    return runInProcess(files, options);
  }
  fixture::Bytes file(const char* name) const { return files.get(name); }
  fixture::Bytes record(const char* name, int n, std::size_t length) const {
    return fixture::recordOf(files.get(name), n, length);
  }

  fixture::GameData game = crowdAndWreck();
  MemoryDirectory files;
};

void poke(MemoryDirectory& files, const char* name, std::size_t at, std::uint8_t value) {
  fixture::Bytes bytes = files.get(name);
  if (bytes.size() <= at) bytes.resize(at + 1, 0);
  bytes[at] = value;
  // Written in place, as the game writes a record: the same file.
  std::unique_ptr<RandomFile> file;
  ASSERT_EQ(files.openRecordFile(name, false, &file), 0);
  ASSERT_EQ(file->writeAt(at, std::span<const std::uint8_t>(&bytes[at], 1)), 0);
}

TEST(RunningGame, APlayerRecordChangedAtTheQuestionKeepsTheChange) {
  LiveRun live;
  // Rigel's record changes one byte that no repair names while "give Rigel a
  // new ship?" waits (keys: y to him, 1, then n to the undelete).
  const RunResult result = live.run("y1n", 0, [](MemoryDirectory& files) {
    poke(files, "GXUSER.DAT", 2 * PlayerRecord::kLength + 500, 0x5A);
  });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, HasSubstr("in record 3 \r\n"));
  fixture::Bytes expected = fixture::recordOf(live.game.playerFile, 2, PlayerRecord::kLength);
  expected[500] = 0x5A;
  expected[1418] = 3;
  EXPECT_EQ(live.record("GXUSER.DAT", 2, PlayerRecord::kLength), expected);
}

TEST(RunningGame, WhatIsReadAheadBeforeAQuestionIsReadAgainAfterIt) {
  // Vega's record is read ahead with Rigel's, for ship 1's report; the game
  // renames him while the question waits, and ship 2's report shows the name
  // the game wrote.
  LiveRun live;
  const RunResult result = live.run("nn", 0, [](MemoryDirectory& files) {
    poke(files, "GXUSER.DAT", 3 * PlayerRecord::kLength + 1, 'W');
  });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("  Occupied by Wega (#3) in sector 9 \r\n")) << result.out;
}

TEST(RunningGame, AShipChangedAtTheUndeleteQuestionIsLeftAlone) {
  LiveRun live;
  const RunResult result = live.run("ny", 1, [](MemoryDirectory& files) {
    poke(files, "GXSHIP.DAT", 2 * ShipRecord::kLength + 120, 0x77);
  });
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, HasSubstr("(Y/N) Y\r\n*** Not undeleted: the record changed since it was reported, and was left "
                            "alone ***\r\n"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("*** FIXED ***")));
  fixture::Bytes expected = fixture::recordOf(live.game.shipFile, 2, ShipRecord::kLength);
  expected[120] = 0x77;
  EXPECT_EQ(live.record("GXSHIP.DAT", 2, ShipRecord::kLength), expected);
}

TEST(RunningGame, AFreeRecordFilledAtTheQuestionIsPassedOver) {
  LiveRun live;
  // Another writer puts a ship into record 3 while the question waits: the
  // new ship goes to 4, the number past the end.
  fixture::Bytes other(ShipRecord::kLength, 0x33);
  other[0] = 5;
  other[88] = 1;
  const RunResult result = live.run("y1n", 0, [&](MemoryDirectory& files) {
    std::unique_ptr<RandomFile> file;
    ASSERT_EQ(files.openRecordFile("GXSHIP.DAT", false, &file), 0);
    ASSERT_EQ(file->writeAt(3 * ShipRecord::kLength, other), 0);
  });
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "gxshpfix: ship 3 was taken by another writer since the scan; looking further\n");
  EXPECT_THAT(result.out, HasSubstr("Created ship 'GX Bug Fix #1' (Bofors Merchant Cruiser) in record 4 \r\n"));
  EXPECT_EQ(live.record("GXSHIP.DAT", 3, ShipRecord::kLength), other);
  EXPECT_EQ(live.record("GXUSER.DAT", 2, PlayerRecord::kLength)[1418], 4);
  EXPECT_EQ(live.record("GXSHIP.DAT", 4, ShipRecord::kLength)[106], 2);
}

TEST(RunningGame, ANumberPastTheGamesOwnAppendIsFree) {
  // Ship 2 in use and ship 3, the number past the end, the only free one;
  // the game appends a ship there while the question waits. The new ship
  // goes past the game's; the run's own append makes no number free.
  fixture::GameData game;
  game.shipRecords(3).playerRecords(4);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Ship{.number = 2, .name = "Busy", .owner = 0, .sector = 30});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  game.add(Player{.number = 3, .name = "Cy", .sector = 20, .ship = 1});
  MemoryDirectory files;
  putGame(files, game);
  fixture::Bytes theirs(ShipRecord::kLength, 0x33);
  theirs[0] = 5;
  theirs[88] = 1;
  RunOptions options;
  options.keys = "y1y1";
  options.beforeKey = [&](std::size_t position) {
    if (position == 0) files.appendInPlace("GXSHIP.DAT", theirs);
  };
  const RunResult result = runInProcess(files, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "gxshpfix: ship 3 was taken by another writer since the scan; looking further\n");
  EXPECT_THAT(result.out, HasSubstr("Created ship 'GX Bug Fix #1' (Bofors Merchant Cruiser) in record 4 \r\n"))
      << result.out;
  EXPECT_THAT(result.out, HasSubstr("*** Cannot fix ship belonging to Bo ***\r\n*** No ship records are available ***"))
      << result.out;
  EXPECT_EQ(fixture::recordOf(files.get("GXSHIP.DAT"), 3, ShipRecord::kLength), theirs);
  EXPECT_EQ(files.get("GXSHIP.DAT").size(), 5 * ShipRecord::kLength);
}

TEST(RunningGame, APlayerWhoNoLongerNeedsANewShipAfterTheKeysGetsNone) {
  // The game changes the records while the question waits; the reason is a
  // line of the report, so that a log shows it too.
  struct Case {
    const char* file;
    std::size_t at;
    std::uint8_t value;
    const char* reason;
  } cases[] = {
      {"GXUSER.DAT", 2 * PlayerRecord::kLength + 1418, 0, "he is no longer aboard ship 1 but aboard ship 0"},
      {"GXUSER.DAT", 2 * PlayerRecord::kLength + 1405, 0, "he is no longer an active player"},
      {"GXUSER.DAT", 2 * PlayerRecord::kLength + 1401, 0, "he is in sector 0 now, where a new ship would count as deleted"},
      {"GXSHIP.DAT", 1 * ShipRecord::kLength + 106, 2, "he owns ship 1 now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    LiveRun live;
    const RunResult result = live.run("y1n", 0, [&](MemoryDirectory& files) {
      poke(files, c.file, c.at, c.value);
      if (c.at == 2 * PlayerRecord::kLength + 1401) poke(files, c.file, c.at + 1, 0);
    });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("Select: 1\r\n*** No new ship for Rigel: " + std::string(c.reason) + " ***\r\n"))
        << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
    EXPECT_EQ(live.file("GXSHIP.DAT").size(), live.game.shipFile.size());
  }
}

TEST(RunningGame, APlayerWhoLeftWhileHisNewShipWasMadeDurableLeavesNoShip) {
  // The game moves Rigel off the crowded ship while the new ship's fdatasync
  // goes on: the ship is taken back before his record is written.
  LiveRun live;
  putGame(live.files, live.game);
  RunOptions options;
  options.keys = "y1n";
  int syncs = 0;
  const RunResult result = [&] {
    struct OnSync : RandomFileWrapper {
      OnSync(std::unique_ptr<RandomFile> f, std::function<void()> hook)
          : RandomFileWrapper(std::move(f)), hook_(std::move(hook)) {}
      int sync() override {
        hook_();
        return RandomFileWrapper::sync();
      }
      std::function<void()> hook_;
    };
    struct Files : DirectoryWrapper {
      Files(Directory& target, std::function<void()> hook) : DirectoryWrapper(target), hook_(std::move(hook)) {}
      int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
        std::unique_ptr<RandomFile> inner;
        const int error = DirectoryWrapper::openRecordFile(name, readOnly, &inner);
        if (error == 0) *file = name == "GXSHIP.DAT" ? std::make_unique<OnSync>(std::move(inner), hook_) : std::move(inner);
        return error;
      }
      std::function<void()> hook_;
    } files(live.files, [&] {
      if (++syncs == 1) live.files.flipInPlace("GXUSER.DAT", 2 * PlayerRecord::kLength + 1418, 1);  // ship 1 -> 0
    });
    return runInProcess(files, options);
  }();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** No new ship for Rigel: he is no longer aboard ship 1 but aboard ship 0; the new "
                            "ship 3 was taken back ***\r\n"))
      << result.out;
  EXPECT_EQ(live.record("GXSHIP.DAT", 3, ShipRecord::kLength), fixture::recordOf(live.game.shipFile, 3, ShipRecord::kLength));
  EXPECT_EQ(live.record("GXUSER.DAT", 2, PlayerRecord::kLength)[1418], 0);
}

class RunningGameOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    crowdAndWreck().writeTo(dir.path());
    before = fixture::GameData::readFrom(dir.path());
    session = std::make_unique<PtySession>(dir.path());
    ASSERT_TRUE(session->waitForQuestion("Do you want to give Rigel a new ship? (Y/N) ")) << session->screen();
  }
  TempDir dir;
  fixture::GameData before;
  std::unique_ptr<PtySession> session;
};

TEST_F(RunningGameOnATerminal, TheGamesWriteAtAQuestionIsKept) {
  // The game writes Rigel's record while the question waits.
  fixture::Bytes players = fixture::readFile(dir.file("GXUSER.DAT"));
  players[2 * PlayerRecord::kLength + 700] ^= 0xFF;
  fixture::writeFile(dir.file("GXUSER.DAT"), players);  // in place: same file
  session->type("y");
  ASSERT_TRUE(session->waitForQuestion("Select: ")) << session->screen();
  session->type("1");
  ASSERT_TRUE(session->waitForQuestion("undelete this ship record? (Y/N) ")) << session->screen();
  session->type("n");
  const int status = session->wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  players[2 * PlayerRecord::kLength + 1418] = 3;
  EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), players);
}

TEST_F(RunningGameOnATerminal, ASecondRepairIsRefusedWhileTheFirstWaits) {
  const ProgramResult second = runProgram(dir.path(), "y1y", {});
  EXPECT_EQ(second.exitStatus, 2);
  EXPECT_EQ(second.err,
            "gxshpfix: another repair is at work on these files (it holds the data directory's lock); nothing was "
            "done\n");
  const ProgramResult check = runProgram(dir.path(), "", {"-n"});
  EXPECT_EQ(check.exitStatus, 4) << "a check takes no lock and works beside a waiting repair";
  const fixture::GameData between = fixture::GameData::readFrom(dir.path());
  EXPECT_EQ(between.shipFile, before.shipFile);
  EXPECT_EQ(between.playerFile, before.playerFile);
  session->type("y");
  ASSERT_TRUE(session->waitForQuestion("Select: ")) << session->screen();
  session->type("1");
  ASSERT_TRUE(session->waitForQuestion("undelete this ship record? (Y/N) ")) << session->screen();
  session->type("y");
  ASSERT_TRUE(session->waitFor("*** FIXED ***")) << session->screen();
  const int status = session->wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The first run's repairs are whole: Rigel aboard his new ship 3, owned by
  // him, and ship 2 undeleted.
  const fixture::GameData after = fixture::GameData::readFrom(dir.path());
  EXPECT_EQ(fixture::recordOf(after.playerFile, 2, PlayerRecord::kLength)[1418], 3);
  EXPECT_EQ(fixture::recordOf(after.shipFile, 3, ShipRecord::kLength)[106], 2);
  EXPECT_EQ(fixture::recordOf(after.shipFile, 2, ShipRecord::kLength)[88], 1);
}

TEST_F(RunningGameOnATerminal, ASecondRepairThroughAnotherPathIsRefusedToo) {
  // A directory of symbolic links to the waiting run's files, one of
  // relative links to those links, and one of hard links: the first two are
  // kept apart; the third cannot be, and says so.
  TempDir symbolic;
  TempDir chained;
  TempDir hard;
  for (const char* name : {"GXCORP.DAT", "GXSHIP.DAT", "GXUSER.DAT"}) {
    std::filesystem::create_symlink(dir.file(name), symbolic.file(name));
    std::filesystem::create_symlink(std::filesystem::relative(symbolic.file(name), chained.path()), chained.file(name));
    std::filesystem::create_hard_link(dir.file(name), hard.file(name));
  }
  for (const TempDir* links : {&symbolic, &chained}) {
    const ProgramResult viaLinks = runProgram(links->path(), "y1y", {});
    EXPECT_EQ(viaLinks.exitStatus, 2);
    EXPECT_EQ(viaLinks.err,
              "gxshpfix: another repair is at work on these files (it holds the data directory's lock); nothing "
              "was done\n");
  }
  const ProgramResult undoViaLinks = runProgram(symbolic.path(), "", {"--undo", dir.file("none.undo")});
  EXPECT_EQ(undoViaLinks.exitStatus, 2);
  EXPECT_THAT(undoViaLinks.err, HasSubstr("another repair is at work on these files")) << undoViaLinks.err;
  const ProgramResult viaHardLinks = runProgram(hard.path(), "n", {"-n"});
  EXPECT_EQ(viaHardLinks.exitStatus, 4) << viaHardLinks.err;
  EXPECT_EQ(viaHardLinks.err, "") << "a check takes no lock, and warns of nothing";
  const fixture::GameData between = fixture::GameData::readFrom(dir.path());
  EXPECT_EQ(between.shipFile, before.shipFile);
  EXPECT_EQ(between.playerFile, before.playerFile);
  session->type("\x03");
  session->wait();
  const ProgramResult alone = runProgram(hard.path(), "nnn", {});
  EXPECT_EQ(alone.exitStatus, 0) << alone.err;
  EXPECT_THAT(alone.err, HasSubstr("GXSHIP.DAT has 2 names (hard links): a repair through another of them would not be "
                           "kept apart from this one\n"))
      << alone.err;
}

}  // namespace
}  // namespace gx::testing
