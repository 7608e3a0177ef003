// The run's frame: the banner, the file check, the counts and the closing lines.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "transcript.h"

namespace gx::testing {
namespace {

// Keeps the names of the files the run asked for, and passes every call on.
class LoggingFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  int checkReadable(const std::string& name) override {
    log += "check " + name + "\n";
    return FileSystemWrapper::checkReadable(name);
  }
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
    log += "open " + name + "\n";
    return FileSystemWrapper::openRecordFile(name, readOnly, file);
  }
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override {
    log += "create " + name + "\n";
    return FileSystemWrapper::createNewFile(name, file);
  }
  std::string log;
};

class SkeletonTest : public RunTest {};

TEST_F(SkeletonTest, ThreeEmptyFilesFindNoProblems) {
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
  EXPECT_EQ(result.err, "");
  expectFilesUnchanged();
}

TEST_F(SkeletonTest, TheCheckStopsAtTheFirstMissingFileAndOpensNothing) {
  files.put("GXCORP.DAT", {});
  LoggingFileSystem logging(files);
  RunResult result = runInProcess(logging, {});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kBanner + "ABORT: Could not open file GXSHIP.DAT\r\n");
  EXPECT_EQ(result.err, "gxshpfix: cannot open GXSHIP.DAT: No such file or directory\n");
  EXPECT_EQ(logging.log, "check GXCORP.DAT\ncheck GXSHIP.DAT\n");
  EXPECT_FALSE(files.exists("GXSHIP.DAT"));
  EXPECT_FALSE(files.exists("GXUSER.DAT"));
}

TEST_F(SkeletonTest, SmallFilesVisitNothing) {
  // A ship file shorter than one record, and a player file of record 1 and a
  // partial second: no ship and no player is visited.
  game.shipRecords(0).playerRecords(1);
  game.shipFile.resize(155, 0x41);
  game.playerFile.resize(1426 + 1000, 0x41);
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
  expectFilesUnchanged();
}

TEST_F(SkeletonTest, CountsBeyondSixteenBitsStopBeforeTheScans) {
  struct Case {
    const char* file;
    std::uint64_t length;
    const char* message;
  } cases[] = {
      {"GXSHIP.DAT", 32768ull * 156,
       "gxshpfix: GXSHIP.DAT holds 32768 records, more than the 32767 that ship numbers reach; nothing was changed\n"},
      {"GXUSER.DAT", 32769ull * 1426,
       "gxshpfix: GXUSER.DAT holds 32769 records, more than the 32768 that player numbers reach; nothing was "
       "changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    TempDir here;
    fixture::GameData{}.writeTo(here.path());
    ASSERT_EQ(::truncate(here.file(c.file).c_str(), static_cast<off_t>(c.length)), 0);
    RunResult result = runInProcess(here.path(), {});
    EXPECT_EQ(result.exitStatus, 2) << c.file;
    EXPECT_EQ(result.out, kBanner) << c.file;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(std::filesystem::file_size(here.file(c.file)), c.length);
  }
}

TEST_F(SkeletonTest, FilesOfTheLargestCountsAreVisitedWhole) {
  // 32767 ship records and 32768 player records, all empty: the last ship
  // number is 32767, read from past the end.
  game.shipRecords(1).playerRecords(1);
  game.shipFile.resize(32767 * 156, 0);
  game.playerFile.resize(32768 * 1426, 0);
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
}

}  // namespace
}  // namespace gx::testing
