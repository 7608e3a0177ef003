// The run's frame: the banner, the file check, the counts and the closing lines.

#include <filesystem>

#include <gmock/gmock.h>

#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;

// Keeps the names of the files the run asked for, and passes every call on.
class LoggingDirectory : public DirectoryWrapper {
 public:
  using DirectoryWrapper::DirectoryWrapper;
  int findFile(const std::string& name, std::vector<std::string>* matches) override {
    log += "find " + name + "\n";
    return DirectoryWrapper::findFile(name, matches);
  }
  int checkReadable(const std::string& name) override {
    log += "check " + name + "\n";
    return DirectoryWrapper::checkReadable(name);
  }
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
    log += "open " + name + "\n";
    return DirectoryWrapper::openRecordFile(name, readOnly, file);
  }
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override {
    log += "create " + name + "\n";
    return DirectoryWrapper::createNewFile(name, file);
  }
  std::string log;
};

class RunFrameTest : public RunTest {};

TEST_F(RunFrameTest, ThreeEmptyFilesFindNoProblems) {
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
  EXPECT_EQ(result.err, "");
  expectFilesUnchanged();
}

TEST_F(RunFrameTest, TheCheckStopsAtTheFirstMissingFileAndOpensNothing) {
  files.put("GXCORP.DAT", {});
  LoggingDirectory logging(files);
  RunResult result = runInProcess(logging, {});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kBanner + "ABORT: Could not open file GXSHIP.DAT\r\n");
  EXPECT_EQ(result.err, "gxshpfix: cannot open GXSHIP.DAT: No such file or directory\n");
  EXPECT_EQ(logging.log, "find GXCORP.DAT\ncheck GXCORP.DAT\nfind GXSHIP.DAT\n");
  EXPECT_FALSE(files.exists("GXSHIP.DAT"));
  EXPECT_FALSE(files.exists("GXUSER.DAT"));
}

TEST_F(RunFrameTest, SmallFilesVisitNothing) {
  // A ship file shorter than one record, and a player file of record 1 and a
  // partial second: no ship and no player is visited.
  game.shipRecords(0).playerRecords(1);
  game.shipFile.resize(155, 0x41);
  game.playerFile.resize(1426 + 1000, 0x41);
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
  EXPECT_EQ(result.err,
            "gxshpfix: GXSHIP.DAT is 155 bytes long, not a whole number of 156-byte records: its last record lacks "
            "1 byte; no new ship is written over it\n"
            "gxshpfix: GXUSER.DAT is 2426 bytes long, not a whole number of 1426-byte records: its last record "
            "lacks 426 bytes\n");
  EXPECT_EQ(result.bells, 0);
  expectFilesUnchanged();
}

TEST_F(RunFrameTest, CountsBeyondSixteenBitsStopBeforeTheScans) {
  struct Case {
    const char* file;
    std::uint64_t length;
    const char* message;
  } cases[] = {
      {"GXSHIP.DAT", 32769ull * 156,
       "gxshpfix: GXSHIP.DAT holds 32769 records, more than the 32768 that ship numbers reach; nothing was changed\n"},
      {"GXUSER.DAT", 32769ull * 1426,
       "gxshpfix: GXUSER.DAT holds 32769 records, more than the 32768 that player numbers reach; nothing was "
       "changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    TempDir here;
    fixture::GameData{}.writeTo(here.path());
    std::filesystem::resize_file(here.file(c.file), c.length);
    RunResult result = runInProcess(here.path(), {});
    EXPECT_EQ(result.exitStatus, 2) << c.file;
    EXPECT_EQ(result.out, kBanner) << c.file;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(std::filesystem::file_size(here.file(c.file)), c.length);
  }
}

TEST_F(RunFrameTest, FilesOfTheLargestCountsAreVisitedWhole) {
  // 32767 ship records and 32768 player records, all empty: the last ship
  // number is 32767, read from past the end.
  game.shipRecords(1).playerRecords(1);
  game.shipFile.resize(32767 * 156, 0);
  game.playerFile.resize(32768 * 1426, 0);
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
}

TEST_F(RunFrameTest, AShipFileGrownToTheLastNumberIsStillVisitedWhole) {
  // 32767 records, all in use but for the number past the end: the new ship
  // is appended as ship 32767 and the file holds 32768 records, every one of
  // them a ship number. The next run takes it whole, with nothing free.
  game.shipRecords(2).playerRecords(4);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  game.add(Player{.number = 3, .name = "Cy", .sector = 20, .ship = 1});
  for (int n = 2; n < 32767; ++n) game.add(Ship{.number = n, .name = "Docked", .owner = 0, .sector = 20});
  ASSERT_EQ(game.shipFile.size(), 32767u * 156);
  RunResult first = run("y1nn");
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("in record 32767 \r\n"));
  ASSERT_EQ(shipFile().size(), 32768u * 156);

  game.shipFile = shipFile();
  game.playerFile = playerFile();
  RunResult second = run("n");
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_THAT(second.out, HasSubstr("Occupied by Bo (#2)"));
  EXPECT_THAT(second.out, HasSubstr("*** No ship records are available ***"));
  EXPECT_THAT(second.out, Not(HasSubstr("Ship 32767:"))) << "Ann's new ship is consistent";
}

}  // namespace
}  // namespace gx::testing
