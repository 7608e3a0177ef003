#include "data/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "fixture.h"
#include "temp_dir.h"
#include "text/run_failure.h"

namespace gx {
namespace {

using fixture::Bytes;
using testing::TempDir;

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    files_ = openDirectory(dir_.path(), &error);
    ASSERT_TRUE(files_);
  }

  DataFile open(const std::string& name, const Bytes& contents, std::size_t length) {
    fixture::writeFile(dir_.file(name), contents);
    return openDataFile(*files_, name, length, "ship");
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> files_;
};

Bytes counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(k % 251 + 1);
  return bytes;
}

TEST_F(DataFileTest, NumberNIsRecordNPlusOneAndPastTheEndReadsAsNul) {
  // Two whole records of 10 bytes and a partial third of 4.
  DataFile file = open("X.DAT", counting(24), 10);
  EXPECT_EQ(file.fileLength(), 24u);
  Bytes buffer(10, 0xEE);
  file.readRecord(1, buffer);
  const Bytes all = counting(24);
  EXPECT_EQ(buffer, Bytes(all.begin() + 10, all.begin() + 20));
  file.readRecord(2, buffer);
  EXPECT_EQ(buffer, (Bytes{21, 22, 23, 24, 0, 0, 0, 0, 0, 0}));
  file.readRecord(3, buffer);
  EXPECT_EQ(buffer, Bytes(10, 0));
  file.readRecord(32767, buffer);
  EXPECT_EQ(buffer, Bytes(10, 0));
}

TEST_F(DataFileTest, WritePastTheEndAppendsAndOverwritesInPlace) {
  DataFile file = open("X.DAT", counting(20), 10);
  EXPECT_TRUE(file.writeRecordIfStill(2, Bytes(10, 0), Bytes(10, 0x33)));
  const Bytes all = counting(20);
  EXPECT_TRUE(file.writeRecordIfStill(1, Bytes(all.begin() + 10, all.end()), Bytes(10, 0x44)));
  EXPECT_FALSE(file.writeRecordIfStill(1, Bytes(10, 0), Bytes(10, 0x55))) << "it no longer holds what was expected";
  Bytes expected = counting(10);
  expected.insert(expected.end(), 10, 0x44);
  expected.insert(expected.end(), 10, 0x33);
  EXPECT_EQ(fixture::readFile(dir_.file("X.DAT")), expected);
}

TEST_F(DataFileTest, TheCheckFailsForAnythingButARegularFileAndCreatesNothing) {
  fixture::writeFile(dir_.file("GOOD.DAT"), {});
  ASSERT_EQ(::mkdir(dir_.file("DIR.DAT").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir_.file("FIFO.DAT").c_str(), 0644), 0);  // opening it must not wait for a writer
  EXPECT_EQ(checkDataFile(*files_, "GOOD.DAT"), 0);
  EXPECT_EQ(checkDataFile(*files_, "MISSING.DAT"), ENOENT);
  EXPECT_NE(checkDataFile(*files_, "DIR.DAT"), 0);
  EXPECT_EQ(checkDataFile(*files_, "FIFO.DAT"), kNotRegularFile);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("MISSING.DAT")));
  EXPECT_THROW(openDataFile(*files_, "FIFO.DAT", 10, "ship"), RunFailure);
  EXPECT_THROW(openDataFile(*files_, "MISSING.DAT", 10, "ship"), RunFailure);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("MISSING.DAT")));
}

// A file whose every write fails with one error, and its reads too unless
// they are to read as an empty file.
class BrokenFile : public RandomFile {
 public:
  explicit BrokenFile(int error, std::uint64_t length = 0, bool readsFail = true)
      : error_(error), length_(length), readsFail_(readsFail) {}
  int size(std::uint64_t* bytes) override {
    *bytes = length_;
    return 0;
  }
  int readAt(std::uint64_t, std::span<std::uint8_t>, std::size_t* got) override {
    *got = 0;
    return readsFail_ ? error_ : 0;
  }
  int writeAt(std::uint64_t, std::span<const std::uint8_t>) override { return error_; }
  int sync() override { return 0; }
  int identity(FileIdentity*) override { return 0; }
  int truncate(std::uint64_t length) override {
    truncatedTo = static_cast<std::int64_t>(length);
    return 0;
  }
  std::int64_t truncatedTo = -1;

 private:
  int error_;
  std::uint64_t length_;
  bool readsFail_;
};

TEST(DataFileFailures, NameTheFileTheRecordAndTheReason) {
  auto broken = std::make_unique<BrokenFile>(EIO, 156 * 3);
  BrokenFile* raw = broken.get();
  DataFile file("GXSHIP.DAT", 156, "ship", std::move(broken));
  Bytes buffer(156);
  try {
    file.readRecord(12, buffer);
    FAIL() << "the read should have failed";
  } catch (const RunFailure& failure) {
    EXPECT_STREQ(failure.what(), "cannot read ship 12 of GXSHIP.DAT (at byte 1872): Input/output error");
  }
  auto unwritable = std::make_unique<BrokenFile>(EIO, 156 * 3, false);
  raw = unwritable.get();
  DataFile written("GXSHIP.DAT", 156, "ship", std::move(unwritable));
  const Bytes empty(156, 0);
  try {
    written.writeRecordIfStill(2, empty, buffer);
    FAIL() << "the write should have failed";
  } catch (const RunFailure& failure) {
    EXPECT_STREQ(failure.what(), "cannot write ship 2 of GXSHIP.DAT (at byte 312): Input/output error");
  }
  EXPECT_EQ(raw->truncatedTo, -1) << "an overwrite is not cut back";
  EXPECT_THROW(written.writeRecordIfStill(3, empty, buffer), RunFailure);
  EXPECT_EQ(raw->truncatedTo, 156 * 3) << "a failed append is cut back to the old length";
}

}  // namespace
}  // namespace gx
