// An undo that a damaged journal cannot fool, that can be run again, and that
// never cuts or grows what the run did not write. In memory, so that every
// byte of a journal can be broken in turn.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "data/ship_record.h"
#include "data/player_record.h"
#include "data/undo_journal.h"
#include "faulty_files.h"
#include "promises.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;

using fixture::Player;
using fixture::Ship;

constexpr std::size_t kEndMark = 20;

// Ship 1 in use and crowded with its owner Ann, Bo and Cy; ship 2 in use: the
// only free number is 3, past the end.
fixture::GameData fullGame() {
  fixture::GameData game;
  game.shipRecords(3).playerRecords(5);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 1, .sector = 20});
  game.add(Ship{.number = 2, .name = "Busy", .owner = 0, .sector = 20});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 21, .ship = 1});
  game.add(Player{.number = 3, .name = "Cy", .sector = 22, .ship = 1});
  return game;
}

struct Outcome {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// A repair run on files, journaled in journalName there.
Outcome repair(MemoryDirectory& files, const std::string& keys, const std::string& journalName) {
  RunOptions options;
  options.keys = keys;
  options.settings.journalFiles = &files;
  options.settings.journalName = journalName;
  const RunResult result = runInProcess(files, options);
  return {result.exitStatus, result.out, result.err};
}

Outcome undo(Directory& files, const std::string& journalName, UndoSettings settings = {}) {
  const RunResult result = undoInProcess(files, files, journalName, settings);
  return {result.exitStatus, result.out, result.err};
}

class UndoTrust : public ::testing::Test {
 protected:
  // One new ship (appended as ship 3) for Bo; Cy finds no record.
  void SetUp() override {
    putGame(files, game);
    ASSERT_EQ(repair(files, "y1", "j").exitStatus, 0);
    repaired = takeGame(files);
    journal = files.get("j");
    ASSERT_EQ(journal.size(), kJournalHeaderSize + (16 + 2 * ShipRecord::kLength + 4) + (16 + 2 * PlayerRecord::kLength + 4) + kEndMark);
  }
  void restore(const fixture::GameData& state) {
    rewriteGame(files, state);
    files.put("j", journal);
  }
  fixture::GameData now() const { return takeGame(files); }
  // The files and journal of a run killed inside the append of Bo's new
  // ship: the file ends that many bytes into it, and the journal holds the
  // ship's entry alone, with no end mark.
  fixture::GameData tornAppend(std::size_t bytes) {
    fixture::GameData torn = game;
    torn.shipFile = repaired.shipFile;
    torn.shipFile.resize(game.shipFile.size() + bytes);
    restore(torn);
    files.put("j", fixture::Bytes(journal.begin(), journal.begin() + kJournalHeaderSize + 16 + 2 * ShipRecord::kLength + 4));
    return torn;
  }

  fixture::GameData game = fullGame();
  MemoryDirectory files;
  fixture::GameData repaired;
  fixture::Bytes journal;
};

bool same(const fixture::GameData& a, const fixture::GameData& b) { return a.corpFile == b.corpFile && a.shipFile == b.shipFile && a.playerFile == b.playerFile; }

constexpr const char* kNoEndMark = "has no end mark";

TEST_F(UndoTrust, EveryByteFlippedIsRefused) {
  // Any flip is damage, the end mark's own bytes among them: in its body or
  // in its check, it is said one way.
  for (std::size_t k = 0; k < journal.size(); ++k) {
    SCOPED_TRACE("byte " + std::to_string(k));
    restore(repaired);
    fixture::Bytes broken = journal;
    broken[k] ^= 0x01;
    files.put("j", broken);
    const Outcome o = undo(files, "j");
    EXPECT_EQ(o.exitStatus, 2) << o.out << o.err;
    EXPECT_TRUE(same(now(), repaired)) << o.err;
    if (k >= journal.size() - kEndMark) {
      EXPECT_EQ(o.err, "gxshpfix: the undo journal j is damaged: its end mark at offset " +
                           std::to_string(journal.size() - kEndMark) + " is damaged; nothing was put back\n");
    }
  }
}

TEST_F(UndoTrust, EveryCutIsRefusedOrPutBackWholeOrSaidToBeCut) {
  // A journal cut short has no end mark, and the undo says so: it puts back
  // what the journal holds whole, or refuses. Cut at an entry's end it holds
  // only the header, or the ship's entry alone, whose undo would strand Bo,
  // who names the ship.
  for (std::size_t length = 0; length < journal.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    restore(repaired);
    files.put("j", fixture::Bytes(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(length)));
    const Outcome o = undo(files, "j");
    if (length < kJournalHeaderSize) {
      EXPECT_EQ(o.exitStatus, 2);
      EXPECT_TRUE(same(now(), repaired));
      continue;
    }
    if (o.exitStatus == 0) {
      // Cut inside the end mark (its 20 bytes), the run had made every write.
      const bool inTheEndMark = length > journal.size() - 20;
      EXPECT_THAT(o.err, HasSubstr(inTheEndMark ? "end mark was cut short" : kNoEndMark)) << o.err;
      if (inTheEndMark) {
        EXPECT_THAT(o.err, ::testing::Not(HasSubstr("cut off before its record write began"))) << o.err;
      }
      EXPECT_TRUE(same(now(), game) || same(now(), repaired)) << o.out << o.err;
      if (same(now(), repaired)) {
        EXPECT_THAT(o.out, HasSubstr("nothing to put back")) << o.out;
      }
    } else {
      EXPECT_TRUE(same(now(), repaired)) << o.err;
    }
  }
  restore(repaired);
  files.put("j", fixture::Bytes(journal.begin(), journal.begin() + kJournalHeaderSize + 16 + 2 * ShipRecord::kLength + 4));
  const Outcome shipAlone = undo(files, "j");
  EXPECT_TRUE(shipAlone.err.ends_with(
      "gxshpfix: player 2 names ship 3, which this undo would take back, and the journal j holds no write of "
      "his; nothing was put back\n"))
      << shipAlone.err;
}

TEST_F(UndoTrust, ACutJournalWhoseRunNeverReachedTheRecordIsLeftOut) {
  // The run stopped inside the player's entry: his record never moved.
  fixture::GameData partly = repaired;
  partly.playerFile = game.playerFile;
  for (std::size_t cut : {std::size_t{20}, std::size_t{1000}, 2 * PlayerRecord::kLength}) {
    SCOPED_TRACE(cut);
    restore(partly);
    files.put("j", fixture::Bytes(journal.begin(),
                                  journal.begin() + static_cast<std::ptrdiff_t>(kJournalHeaderSize + 16 + 2 * ShipRecord::kLength +
                                                                                4 + cut)));
    const Outcome o = undo(files, "j");
    EXPECT_EQ(o.exitStatus, 0) << o.err;
    EXPECT_TRUE(same(now(), game));
  }
}

TEST_F(UndoTrust, AnUndoStoppedAtAnyOperationCompletesWhenRunAgain) {
  long total = 0;
  {
    restore(repaired);
    FaultyDirectory counting(files, 0, 0);
    ASSERT_EQ(undo(counting, "j").exitStatus, 0);
    total = static_cast<long>(counting.operations().size());
  }
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    restore(repaired);
    FaultyDirectory faulty(files, k, EIO);
    const Outcome stopped = undo(faulty, "j");
    EXPECT_NE(stopped.exitStatus, 0);
    const Outcome again = undo(files, "j");
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_TRUE(same(now(), game));
  }
}

TEST_F(UndoTrust, AFinishedUndoRunAgainWritesNothing) {
  ASSERT_EQ(undo(files, "j").exitStatus, 0);
  ASSERT_TRUE(same(now(), game));
  RecordingDirectory recording(files);
  const Outcome again = undo(recording, "j");
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(again.out, "The files already are as before the run; nothing to put back\n");
  EXPECT_TRUE(recording.writes.empty());
  EXPECT_TRUE(same(now(), game));
}

TEST_F(UndoTrust, ARecordTornByAPowerCutIsPutBack) {
  fixture::GameData torn = repaired;
  torn.shipFile = game.shipFile;
  torn.shipFile.resize(4 * ShipRecord::kLength, 0);
  std::copy_n(repaired.shipFile.begin() + 3 * ShipRecord::kLength, 80, torn.shipFile.begin() + 3 * ShipRecord::kLength);
  restore(torn);
  const Outcome o = undo(files, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr("Put back ship 3 of GXSHIP.DAT, whose write a crash had cut off\n"))
      << o.out;
  EXPECT_TRUE(same(now(), game));
}

TEST_F(UndoTrust, AGameChangeToAByteTheRunNeverWroteDoesNotBlockTheUndo) {
  fixture::GameData later = repaired;
  later.playerFile[2 * PlayerRecord::kLength + 500] ^= 0xFF;  // the game changed Bo's credits
  restore(later);
  const Outcome o = undo(files, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr("Put back the bytes the run changed in player 2 of GXUSER.DAT, keeping what another writer "
                       "wrote into the rest\n"))
      << o.out;
  fixture::Bytes expected = game.playerFile;
  expected[2 * PlayerRecord::kLength + 500] ^= 0xFF;
  EXPECT_EQ(now().playerFile, expected);
  EXPECT_EQ(now().shipFile, game.shipFile);
}

TEST_F(UndoTrust, ARecordWhoseRunBytesTheGameChangedIsLeftToItAndTheRestPutBack) {
  // The game moved Bo again after the run: his ship number is the game's.
  fixture::GameData later = repaired;
  later.playerFile[2 * PlayerRecord::kLength + PlayerRecord::kShipNumber] = 7;
  later.playerFile[2 * PlayerRecord::kLength + PlayerRecord::kShipNumber + 1] = 0;
  restore(later);
  const Outcome o = undo(files, "j");
  EXPECT_EQ(o.exitStatus, 2);
  EXPECT_THAT(o.out, HasSubstr("Leave player 2 of GXUSER.DAT to another writer, who changed bytes the run wrote there\n"))
      << o.out;
  EXPECT_THAT(o.err, HasSubstr("1 record was left to another writer, and the rest put back; --force puts back the bytes the "
                       "run changed there all the same"))
      << o.err;
  EXPECT_EQ(now().playerFile, later.playerFile);

  // --force puts back the bytes the run changed, as it found them.
  const Outcome forced = undo(files, "j", {.force = true});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_THAT(forced.out, HasSubstr("Put back the bytes the run changed in player 2 of GXUSER.DAT, forced"))
      << forced.out;
  EXPECT_EQ(now().playerFile, game.playerFile);
  EXPECT_EQ(now().shipFile, game.shipFile);
}

TEST_F(UndoTrust, WhatOthersAppendedAfterTheRunIsKept) {
  fixture::GameData later = repaired;
  later.playerFile.resize(later.playerFile.size() + PlayerRecord::kLength, 0x44);  // a player registered
  fixture::Bytes theirs(ShipRecord::kLength, 0x55);
  later.shipFile.insert(later.shipFile.end(), theirs.begin(), theirs.end());  // and the game appended a ship
  restore(later);
  const Outcome shown = undo(files, "j", {.dryRun = true});
  const Outcome o = undo(files, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err;
  std::string would;
  for (std::size_t at = 0; at < o.out.size();) {
    const std::size_t end = o.out.find('\n', at) + 1;
    std::string line = o.out.substr(at, end - at);
    line[0] = static_cast<char>(line[0] - 'A' + 'a');
    would += "Would " + line;
    at = end;
  }
  EXPECT_EQ(shown.out, would) << "the dry run says what the undo does";
  EXPECT_THAT(o.out, HasSubstr("Leave GXSHIP.DAT at 780 bytes")) << o.out;
  fixture::Bytes ships = game.shipFile;
  ships.resize(4 * ShipRecord::kLength, 0);
  ships.insert(ships.end(), theirs.begin(), theirs.end());
  EXPECT_EQ(now().shipFile, ships) << "the run's ship is a free record again, the game's is kept";
  fixture::Bytes players = game.playerFile;
  players.resize(players.size() + PlayerRecord::kLength, 0x44);
  EXPECT_EQ(now().playerFile, players);
}

TEST_F(UndoTrust, AShipTheGameAppendsDuringTheUndoIsKept) {
  // The game appends a ship while the undo makes its first write durable:
  // the file is not cut, and the run's appended ship is left a free record.
  restore(repaired);
  const fixture::Bytes theirs(ShipRecord::kLength, 0x66);
  struct AppendOnSync : DirectoryWrapper {
    struct File : RandomFileWrapper {
      File(std::unique_ptr<RandomFile> f, std::function<void()>* hook) : RandomFileWrapper(std::move(f)), hook_(hook) {}
      int sync() override {
        if (*hook_) std::exchange(*hook_, nullptr)();
        return RandomFileWrapper::sync();
      }
      std::function<void()>* hook_;
    };
    AppendOnSync(MemoryDirectory& target, std::function<void()> hook) : DirectoryWrapper(target), hook(std::move(hook)) {}
    int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
      std::unique_ptr<RandomFile> inner;
      const int error = DirectoryWrapper::openRecordFile(name, readOnly, &inner);
      if (error == 0) *file = std::make_unique<File>(std::move(inner), &hook);
      return error;
    }
    std::function<void()> hook;
  } appending(files, [&] { files.appendInPlace("GXSHIP.DAT", theirs); });
  const Outcome o = undo(appending, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr("Leave GXSHIP.DAT at 780 bytes: another writer changed its end during the undo, so the run's "
                       "appended ships were made "
                       "free records instead of cut off\n"))
      << o.out;
  fixture::Bytes ships = game.shipFile;
  ships.resize(4 * ShipRecord::kLength, 0);
  ships.insert(ships.end(), theirs.begin(), theirs.end());
  EXPECT_EQ(now().shipFile, ships);
  EXPECT_EQ(now().playerFile, game.playerFile);
}

TEST_F(UndoTrust, AShipFileShorterThanTheRunLeftItIsNeverGrown) {
  fixture::GameData later = repaired;
  later.shipFile.resize(3 * ShipRecord::kLength);  // the run's ship cut off by another hand
  restore(later);
  const Outcome o = undo(files, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err;
  EXPECT_EQ(o.out, "Put back player 2 of GXUSER.DAT\n");
  EXPECT_EQ(now().shipFile, game.shipFile);
  EXPECT_EQ(now().playerFile, game.playerFile);
}

TEST_F(UndoTrust, TwoAppendingRunsUndoneInTheWrongOrderLoseNothing) {
  // A second run gives Cy a ship, appended as ship 4.
  ASSERT_EQ(repair(files, "y1", "k").exitStatus, 0);
  ASSERT_EQ(now().shipFile.size(), 5u * ShipRecord::kLength);
  const Outcome first = undo(files, "j");
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(now().shipFile.size(), 5u * ShipRecord::kLength) << "the second run's ship is still there";
  EXPECT_EQ(fixture::recordOf(now().shipFile, 4, ShipRecord::kLength)[106], 3) << "Cy's";
  const Outcome second = undo(files, "k");
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  fixture::Bytes ships = game.shipFile;
  ships.resize(4 * ShipRecord::kLength, 0);  // ship 3 a free record, cut no further than the second run's start
  EXPECT_EQ(now().shipFile, ships);
  EXPECT_EQ(now().playerFile, game.playerFile);
}

TEST_F(UndoTrust, AnAppendCutOffByAKillIsCutBack) {
  fixture::GameData torn = tornAppend(89);
  const Outcome o = undo(files, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr("Cut off the 89 bytes of ship 3 of GXSHIP.DAT that a cut-off append of the run left\n"))
      << o.out;
  EXPECT_THAT(o.err, HasSubstr(kNoEndMark));
  EXPECT_TRUE(same(now(), game));
  // Bytes there that are not the run's are someone else's: left alone.
  torn.shipFile[game.shipFile.size() + 10] ^= 0xFF;
  restore(torn);
  files.put("j", fixture::Bytes(journal.begin(), journal.begin() + kJournalHeaderSize + 16 + 2 * ShipRecord::kLength + 4));
  undo(files, "j");
  EXPECT_EQ(now().shipFile, torn.shipFile);
}

TEST_F(UndoTrust, AShipTheGameAppendsBehindATornAppendDuringTheUndoIsKept) {
  // The run was killed inside its append (89 bytes of ship 3 there); the
  // game appends a ship of its own behind them right before the undo's cut.
  // The cut is given up, and only the run's 89 bytes become NUL.
  tornAppend(89);
  fixture::Bytes theirs(ShipRecord::kLength, 0x33);
  theirs[0] = 5;
  FaultyDirectory through(files, 0, 0);
  // Ship 3 is read twice before the cut (whether the journal's last write
  // was made, and the judgement); the length asked after that is the cut's.
  int reads = 0;
  bool appended = false;
  through.beforeEach([&](const FaultyDirectory::Operation& op) {
    if (op.file != "GXSHIP.DAT") return 0;
    if (op.kind == "read" && op.offset == game.shipFile.size()) ++reads;
    if (reads == 2 && !appended && op.kind == "size") {
      files.appendInPlace("GXSHIP.DAT", theirs);
      appended = true;
    }
    return 0;
  });
  const Outcome o = undo(through, "j");
  EXPECT_EQ(o.exitStatus, 0) << o.err << o.out;
  EXPECT_TRUE(appended);
  EXPECT_THAT(o.out, HasSubstr("another writer changed its end during the undo")) << o.out;
  fixture::Bytes expected = game.shipFile;
  expected.insert(expected.end(), 89, 0);
  expected.insert(expected.end(), theirs.begin(), theirs.end());
  EXPECT_EQ(now().shipFile, expected);
}

TEST_F(UndoTrust, ForceNeverStrandsAPlayerTheGameMovedAboardSinceTheRun) {
  fixture::GameData later = repaired;
  later.playerFile[3 * PlayerRecord::kLength + 1418] = 3;  // Cy boarded Bo's new ship 3
  later.playerFile[3 * PlayerRecord::kLength + 1419] = 0;
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "plain");
    restore(later);
    const Outcome o = undo(files, "j", {.force = force});
    EXPECT_EQ(o.exitStatus, 2);
    EXPECT_THAT(o.err, HasSubstr("player 3 names ship 3, which this undo would take back")) << o.err;
    EXPECT_TRUE(same(now(), later));
  }
}

TEST_F(UndoTrust, AFileThatCannotBeWrittenIsRefusedBeforeAnyWrite) {
  restore(repaired);
  files.makeReadOnly("GXUSER.DAT");
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "undo");
    const Outcome o = undo(files, "j", {.dryRun = dryRun});
    EXPECT_EQ(o.exitStatus, 2);
    EXPECT_EQ(o.err, "gxshpfix: cannot write GXUSER.DAT: Read-only file system; nothing was put back\n");
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(same(now(), repaired));
  }
}

TEST_F(UndoTrust, AJournalShorterThanItsHeaderSaysTheRunWroteNothing) {
  for (std::size_t length : {std::size_t{0}, std::size_t{5}}) {
    SCOPED_TRACE(length);
    files.put("j", fixture::Bytes(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(length)));
    const Outcome o = undo(files, "j");
    EXPECT_EQ(o.exitStatus, 2);
    EXPECT_EQ(o.err, "gxshpfix: the undo journal j is " + std::to_string(length) + " bytes long, shorter than its " +
                         std::to_string(kJournalHeaderSize) +
                         "-byte header: the run was stopped before it wrote anything (or the journal was cut "
                         "there); nothing was put back\n");
    EXPECT_TRUE(same(now(), repaired));
  }
}

TEST_F(UndoTrust, WithoutTheDataFilesItExitsOne) {
  MemoryDirectory elsewhere;
  elsewhere.put("j", journal);
  const Outcome o = undo(elsewhere, "j");
  EXPECT_EQ(o.exitStatus, 1);
  EXPECT_EQ(o.err, "gxshpfix: cannot open GXSHIP.DAT: No such file or directory; nothing was put back\n");
}

TEST(UndoOfUndeletes, AJournalWhoseFirstHeadIsDamagedIsRefused) {
  fixture::GameData game;
  game.shipRecords(7).playerRecords(7);
  for (int n = 1; n <= 5; ++n) {
    game.add(Ship{.number = n, .name = "Ghost", .owner = static_cast<std::int16_t>(n), .sector = 0, .inUse = 0});
    game.add(Player{.number = n, .name = "P", .sector = 9, .ship = static_cast<std::uint16_t>(n)});
  }
  MemoryDirectory files;
  putGame(files, game);
  ASSERT_EQ(repair(files, "yyyyy", "j").exitStatus, 0);
  const fixture::GameData repaired = takeGame(files);
  const fixture::Bytes journal = files.get("j");
  for (std::size_t k = kJournalHeaderSize; k < kJournalHeaderSize + 16; ++k) {
    SCOPED_TRACE("byte " + std::to_string(k));
    fixture::Bytes broken = journal;
    broken[k] ^= 0x01;
    files.put("j", broken);
    const Outcome o = undo(files, "j");
    EXPECT_EQ(o.exitStatus, 2);
    EXPECT_THAT(o.err, HasSubstr("the undo journal j is damaged")) << o.err;
    EXPECT_TRUE(same(takeGame(files), repaired));
  }
}

}  // namespace
}  // namespace gx::testing

namespace gx::testing {
namespace {

TEST(UndoNames, TheUndosLinesNameTheFilesAsTheDirectoryHoldsThem) {
  const fixture::GameData game = fullGame();
  MemoryDirectory files;
  files.put("gxcorp.dat", game.corpFile);
  files.put("gxship.dat", game.shipFile);
  files.put("gxuser.dat", game.playerFile);
  ASSERT_EQ(repair(files, "y1", "j").exitStatus, 0);
  const Outcome undone = undo(files, "j");
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_EQ(undone.out, "Put back player 2 of gxuser.dat\nPut back ship 3 of gxship.dat\nCut gxship.dat back to 468 bytes\n");
  EXPECT_EQ(files.get("gxship.dat"), game.shipFile);
}

}  // namespace
}  // namespace gx::testing
