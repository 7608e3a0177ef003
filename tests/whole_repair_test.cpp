// A repair is written whole or not at all, and only into the files the run
// opened: a file that cannot be written, a journal that fills up, a file
// replaced while a question waits, standard output on a data file, a
// file-size limit, SIGQUIT.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>

#include "faulty_files.h"
#include "games.h"
#include "platform/signals.h"
#include "program.h"
#include "promises.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;

class WholeRepairTest : public RunTest {
 protected:
  void SetUp() override { game = crowdOfTwo(); }
};

TEST_F(WholeRepairTest, APlayerFileThatCannotBeWrittenIsSaidBeforeAnyQuestion) {
  putGame(files, game);
  files.makeReadOnly("GXUSER.DAT");
  RunOptions options;
  options.keys = "y1";
  const RunResult result = runInProcess(files, options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "gxshpfix: GXUSER.DAT can only be read (Read-only file system): the repairs that write it are reported, "
            "not offered\n"
            "gxshpfix: 2 repairs were not offered: data files they write can only be read\n");
  EXPECT_EQ(result.keysUsed, 0u);
  EXPECT_THAT(result.out, HasSubstr("*** Cannot fix: GXUSER.DAT cannot be written ***")) << result.out;
  EXPECT_EQ(shipFile(), game.shipFile);
  EXPECT_EQ(playerFile(), game.playerFile);
}

TEST_F(WholeRepairTest, AJournalThatFillsUpBetweenTheTwoEntriesTakesTheShipBack) {
  putGame(files, game);
  MemoryDirectory journalDir;
  // The journal's operations: create, header write and sync, then the ship's
  // entry (write, sync), then the player's entry, whose write fails; it is
  // cut back to the ship's entry (truncate, sync), and the ship's take-back
  // follows, an entry of its own (write, sync). No end mark follows a
  // failed entry.
  FaultyDirectory journalFiles(journalDir, 6, ENOSPC);
  RunOptions options;
  options.keys = "y1";
  options.settings.journalFiles = &journalFiles;
  options.settings.journalName = "fix.undo";
  const RunResult result = runInProcess(files, options);
  EXPECT_EQ(result.exitStatus, 2);
  ASSERT_EQ(journalFiles.operations().size(), 10u);
  EXPECT_EQ(journalFiles.operations()[5].kind, "write");
  EXPECT_TRUE(journalFiles.operations()[5].failed);
  EXPECT_EQ(journalFiles.operations()[6].kind, "truncate");
  EXPECT_EQ(journalDir.get("fix.undo").size(), kJournalHeaderSize + 2 * (16 + 2 * 156 + 4))
      << "the ship's entry and its take-back";
  EXPECT_EQ(result.err,
            "gxshpfix: cannot write the undo journal fix.undo: No space left on device; the new ship 2 was taken "
            "back\ngxshpfix: the undo journal fix.undo gets no end mark, as a part of it could not be written; the "
            "undo takes it for one cut off\n");
  EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
  EXPECT_EQ(shipFile(), game.shipFile);
  EXPECT_EQ(playerFile(), game.playerFile);
}

TEST_F(WholeRepairTest, AJournalThatVanishedOrWasReplacedStopsTheRunBeforeItsWrite) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "gone");
    putGame(files, game);
    MemoryDirectory journalDir;
    RunOptions options;
    options.keys = "y1";
    options.settings.journalFiles = &journalDir;
    options.settings.journalName = "fix.undo";
    // Its directory removed, or another file put in its place, while the
    // question waits.
    options.beforeKey = [&](std::size_t position) {
      if (position != 0) return;
      journalDir.remove("fix.undo");
      if (replaced) journalDir.put("fix.undo", {});
    };
    const RunResult result = runInProcess(files, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, replaced ? "gxshpfix: the undo journal fix.undo is another file now, so it could not hold "
                                     "the next write; stopped before it\n"
                                   : "gxshpfix: the undo journal fix.undo is gone (No such file or directory), so it "
                                     "could not hold the next write; stopped before it\n");
    EXPECT_EQ(shipFile(), game.shipFile);
    EXPECT_EQ(playerFile(), game.playerFile);
  }
}

// The game writes into the files while each of the run's syncs of the ship
// file goes on: as on a slow disk, where an fdatasync takes its time.
class GameWritesDuringSyncs : public DirectoryWrapper {
 public:
  GameWritesDuringSyncs(MemoryDirectory& files, std::function<void()> game)
      : DirectoryWrapper(files), game_(std::move(game)) {}
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
    std::unique_ptr<RandomFile> inner;
    const int error = DirectoryWrapper::openRecordFile(name, readOnly, &inner);
    if (error == 0) *file = std::make_unique<Syncing>(std::move(inner), name == "GXSHIP.DAT" ? &game_ : nullptr);
    return error;
  }

 private:
  class Syncing : public RandomFileWrapper {
   public:
    Syncing(std::unique_ptr<RandomFile> target, std::function<void()>* game)
        : RandomFileWrapper(std::move(target)), game_(game) {}
    int sync() override {
      if (game_ != nullptr) (*game_)();
      return RandomFileWrapper::sync();
    }

   private:
    std::function<void()>* game_;
  };
  std::function<void()> game_;
};

TEST_F(WholeRepairTest, WhatTheGameWritesIntoARecordBesideTheRepairStays) {
  // Ann's credits (byte 300 of her record) change while her new ship is
  // made durable, after her record was read for the repair: only her ship
  // number is written, so the game's write stays.
  game.add(Ship{.number = 2, .name = "Ghost", .owner = 3, .sector = 0, .inUse = 0});
  game.add(Player{.number = 3, .name = "Cy", .sector = 9, .ship = 2});
  game.shipRecords(4).playerRecords(4);
  putGame(files, game);
  int syncs = 0;
  GameWritesDuringSyncs gameFiles(files, [&] {
    if (++syncs == 1) files.flipInPlace("GXUSER.DAT", 1 * 1426 + 300, 0x5A);
  });
  RunOptions options;
  options.keys = "y1ny";
  const RunResult result = runInProcess(gameFiles, options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  ASSERT_EQ(syncs, 2) << "the new ship's, then the undelete's";
  fixture::Bytes expected = game.playerFile;
  expected[1 * 1426 + 300] ^= 0x5A;
  expected[1 * 1426 + 1418] = 3;
  EXPECT_EQ(files.get("GXUSER.DAT"), expected);
  EXPECT_EQ(files.get("GXSHIP.DAT")[2 * 156 + 88], 1);
}

TEST_F(WholeRepairTest, AFreeRecordFilledWhileItsJournalEntryIsMadeDurableIsPassedOver) {
  // The game puts a ship into record 2 while the journal's entry for the new
  // ship there is made durable: the entry is withdrawn, the new ship goes to
  // 3, and an undo later leaves the game's ship alone.
  putGame(files, game);
  fixture::Bytes theirs(156, 0x33);
  theirs[0] = 5;
  theirs[88] = 1;
  MemoryDirectory journalDir;
  int journalSyncs = 0;
  struct JournalFiles : DirectoryWrapper {
    JournalFiles(Directory& target, std::function<void()> hook) : DirectoryWrapper(target), hook_(std::move(hook)) {}
    int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override {
      std::unique_ptr<RandomFile> inner;
      const int error = DirectoryWrapper::createNewFile(name, &inner);
      struct OnSync : RandomFileWrapper {
        OnSync(std::unique_ptr<RandomFile> f, std::function<void()>* hook) : RandomFileWrapper(std::move(f)), hook_(hook) {}
        int sync() override {
          (*hook_)();
          return RandomFileWrapper::sync();
        }
        std::function<void()>* hook_;
      };
      if (error == 0) *file = std::make_unique<OnSync>(std::move(inner), &hook_);
      return error;
    }
    std::function<void()> hook_;
  } journalFiles(journalDir, [&] {
    // The header's sync, then the new ship's entry's.
    if (++journalSyncs != 2) return;
    std::unique_ptr<RandomFile> ships;
    ASSERT_EQ(files.openRecordFile("GXSHIP.DAT", false, &ships), 0);
    ASSERT_EQ(ships->writeAt(2 * 156, theirs), 0);
  });
  RunOptions options;
  options.keys = "y1n";
  options.settings.journalFiles = &journalFiles;
  options.settings.journalName = "fix.undo";
  const RunResult result = runInProcess(files, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "gxshpfix: ship 2 was taken by another writer since the scan; looking further\n");
  EXPECT_THAT(result.out, HasSubstr(") in record 3 ")) << result.out;
  EXPECT_EQ(fixture::recordOf(shipFile(), 2, 156), theirs);
  const RunResult undone = undoInProcess(files, journalDir, "fix.undo");
  ASSERT_EQ(undone.exitStatus, 0) << undone.err;
  fixture::Bytes expected = game.shipFile;
  std::copy(theirs.begin(), theirs.end(), expected.begin() + 2 * 156);
  EXPECT_EQ(shipFile(), expected) << "the game's ship stays, the run's is cut off";
  EXPECT_EQ(playerFile(), game.playerFile);
}

TEST_F(WholeRepairTest, AFileReplacedWhileAQuestionWaitsIsNeverWritten) {
  putGame(files, game);
  // The game saves the player file anew (a copy renamed over the old one)
  // while the question waits.
  fixture::Bytes saved = game.playerFile;
  saved[1426 * 2 + 100] ^= 0xFF;
  RunOptions options;
  options.keys = "y1";
  options.beforeKey = [&](std::size_t position) {
    if (position == 0) files.put("GXUSER.DAT", saved);
  };
  const RunResult result = runInProcess(files, options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "gxshpfix: GXUSER.DAT was replaced by another file during the run (a new file under its name); nothing "
            "more was written to it\n");
  EXPECT_EQ(shipFile(), game.shipFile);
  EXPECT_EQ(playerFile(), saved);
}

TEST(StandardStreams, OnADataFileTheRunRefusesAndWritesNothing) {
  TempDir dir;
  crowdOfTwo().writeTo(dir.path());
  const fixture::GameData before = fixture::GameData::readFrom(dir.path());
  struct Case {
    const char* redirection;
    const char* file;
    const char* message;  // where the message is found
  } cases[] = {
      {"-n >> GXUSER.DAT 2> err", "GXUSER.DAT", "err"},
      {">> GXSHIP.DAT 2> err", "GXSHIP.DAT", "err"},
      {"> out 2>> GXUSER.DAT", "GXUSER.DAT", "out"},
      {"-n > out 2>> GXCORP.DAT", "GXCORP.DAT", "out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirection);
    const std::string command = "cd '" + dir.path() + "' && printf y1 | '" + programPath() + "' " + c.redirection;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const fixture::GameData now = fixture::GameData::readFrom(dir.path());
    EXPECT_EQ(now.corpFile, before.corpFile);
    EXPECT_EQ(now.shipFile, before.shipFile);
    EXPECT_EQ(now.playerFile, before.playerFile);
    const fixture::Bytes said = fixture::readFile(dir.file(c.message));
    EXPECT_THAT(std::string(said.begin(), said.end()), HasSubstr(std::string("is the data file ") + c.file));
  }
}

TEST(StandardStreams, OnADataFileTheUndoRefusesAndWritesNothing) {
  TempDir dir;
  crowdOfTwo().writeTo(dir.path());
  const std::string program = "'" + std::string(programPath()) + "'";
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && printf y1n | " + program + " --undo-file j > out").c_str()), 0);
  const fixture::GameData repaired = fixture::GameData::readFrom(dir.path());
  for (const char* file : {"GXSHIP.DAT", "GXCORP.DAT"}) {
    SCOPED_TRACE(file);
    const std::string command = "cd '" + dir.path() + "' && " + program + " --undo j >> " + file + " 2> err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const fixture::GameData now = fixture::GameData::readFrom(dir.path());
    EXPECT_EQ(now.corpFile, repaired.corpFile);
    EXPECT_EQ(now.shipFile, repaired.shipFile);
    EXPECT_EQ(now.playerFile, repaired.playerFile);
    const fixture::Bytes err = fixture::readFile(dir.file("err"));
    EXPECT_THAT(std::string(err.begin(), err.end()), HasSubstr(std::string("standard output is the data file ") + file));
  }
}

TEST(FileSizeLimit, AnAppendPastTheLimitFailsAndIsCutBack) {
  // 128 ship records are 39 blocks of 512 bytes exactly: the new ship, past
  // the end, is the first byte over the limit.
  TempDir dir;
  fixture::GameData game = crowdOfTwo();
  game.shipRecords(128);
  for (int n = 2; n < 128; ++n) game.add(Ship{.number = n, .name = "Docked", .owner = 0, .sector = 20});
  game.writeTo(dir.path());
  const fixture::GameData before = fixture::GameData::readFrom(dir.path());
  const std::string command = "cd '" + dir.path() + "' && ulimit -f 39 && printf y1n | '" + programPath() +
                              "' > out 2> err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const fixture::Bytes err = fixture::readFile(dir.file("err"));
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "gxshpfix: cannot write ship 128 of GXSHIP.DAT (at byte 19968): File too large\n");
  const fixture::GameData now = fixture::GameData::readFrom(dir.path());
  EXPECT_EQ(now.shipFile, before.shipFile);
  EXPECT_EQ(now.playerFile, before.playerFile);
}

TEST(SignalHold, HoldsEverySignalThatCanEndOrStopTheRun) {
  // In a child of its own: a signal held is pending, and the child ends
  // before the hold does.
  static constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTOU, SIGTTIN,
                                  SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SignalHold hold;
    for (int s : kHeld) ::raise(s);
    sigset_t pending;
    ::sigpending(&pending);
    bool all = true;
    for (int s : kHeld) all = all && sigismember(&pending, s) == 1;
    ::_exit(all ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A signal that comes while a repair's records are made durable: the repair
// is written whole and reported, and only then does the signal end the run.
// fdatasync is slowed to a second by strace's fault injection, as on a slow
// disk.
TEST(NoValgrindSignalHold, ASignalDuringTheWritesEndsTheRunOnlyOnceTheRepairIsReported) {
  if (!straceAvailable()) GTEST_SKIP() << "no strace";
  for (int signal : {SIGTERM, SIGUSR1, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    TempDir dir;
    const fixture::GameData game = crowdOfTwo();
    game.writeTo(dir.path());
    // The keys come from a file: y1 for Ann, then n for Bo, read at once.
    fixture::writeFile(dir.file("keys"), fixture::Bytes{'y', '1', 'n'});
    SlowSyncRun run(dir.path(), "", "delay_enter=1000000:when=1");
    // It waits in its first fdatasync, the new ship's.
    ::usleep(400000);
    ASSERT_GT(run.program(), 0);
    ASSERT_EQ(::kill(run.program(), signal), 0);
    run.wait();
    const fixture::Bytes out = fixture::readFile(dir.file("out"));
    const std::string text(out.begin(), out.end());
    EXPECT_THAT(text, HasSubstr("Created ship 'GX Bug Fix #1'")) << text;
    EXPECT_THAT(text, Not(HasSubstr("Bo a new ship"))) << "the signal ended the run right after the report";
    EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT"))[1 * 1426 + 1418], 2) << "Ann aboard her new ship 2";
  }
}

}  // namespace
}  // namespace gx::testing
