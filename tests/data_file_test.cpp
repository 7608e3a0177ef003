#include "data/data_file.h"
#include "repair/fault_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "data/undo_journal.h"
#include "faulty_files.h"
#include "fixture.h"
#include "temp_dir.h"
#include "text/run_failure.h"

namespace gx {
namespace {

using fixture::Bytes;
using testing::TempDir;

class DataFileTest : public ::testing::Test {
 protected:
  // Runs before each test, and the ASSERT stops the test here if the directory cannot be opened,
  // since the tests dereference files_.
  void SetUp() override {
    int error = 0;
    files_ = openDirectory(dir_.path(), &error);
    ASSERT_TRUE(files_);
  }

  // Rewrites the file before opening it, so a second call with the same name starts again from the
  // given contents.
  DataFile open(const std::string& name, const Bytes& contents, std::size_t length) {
    fixture::writeFile(dir_.file(name), contents);
    return openDataFile(*files_, name, length, "ship");
  }

  TempDir dir_;
  std::unique_ptr<Directory> files_;
};

// The values run from 1 to 251 and start over, so no byte is 0 and data can be told from the NUL
// bytes that a read past the end gives.
Bytes counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(k % 251 + 1);
  return bytes;
}

TEST_F(DataFileTest, NumberNIsRecordNPlusOneAndPastTheEndReadsAsNul) {
  // Two whole records of 10 bytes and a partial third of 4.
  DataFile file = open("X.DAT", counting(24), 10);
  EXPECT_EQ(file.fileLength(), 24u);
  // Filled with a value that the file does not hold, so a byte readRecord left alone would show.
  // The buffer is reused below, so the NULs expected after 21 to 24 must really be written over
  // the bytes of record 1.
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

// Each case gives the bytes the caller saw, the bytes it wants and how strictly to compare them.
// The outcome must match, and except where it is kYes the file must be left exactly as it was.
TEST_F(DataFileTest, AWriteChangesItsBytesOnlyWhileTheyAllStillHoldWhatWasSeen) {
  using Written = DataFile::Written;
  using Claim = DataFile::Claim;
  const Bytes all = counting(24);  // two whole records of 10 bytes, a partial third of 4
  const Bytes first(all.begin(), all.begin() + 10);
  const Bytes second(all.begin() + 10, all.begin() + 20);
  const Bytes third{21, 22, 23, 24, 0, 0, 0, 0, 0, 0};
  const auto with = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  // Turns down whatever the record holds now, which shows that a write whose seen bytes match can
  // still be stopped by its judge.
  const DataFile::Judge refuse = [](const DataFile::RecordNow&) { return DataFile::refused(0); };
  struct Case {
    const char* what;
    std::int32_t n;
    Bytes seen;
    Bytes target;
    DataFile::Judge judge;
    Claim claim;
    Written written;
    Bytes file;  // afterwards
  };
  const Bytes filled = [&] {
    Bytes b = all;
    std::fill(b.begin() + 10, b.begin() + 20, 0x44);
    return b;
  }();
  // A write that failed part way: byte 3 already holds its target.
  const Bytes tornSeen = with(second, 3, 0x99);
  // Byte 3 of record 1 is 14 in the file. The seen bytes claim 0x99 there and the target wants 14,
  // so that byte matches only the target while the other nine match only what was seen. kWhole
  // holds such a mix back; kTorn writes the nine and leaves 14 at offset 13.
  const Bytes tornTarget = with(Bytes(10, 0x44), 3, second[3]);
  const Bytes tornFile = with(filled, 13, all[13]);
  const std::vector<Case> cases = {
      {"in place", 1, second, Bytes(10, 0x44), {}, Claim::kWhole, Written::kYes, filled},
      {"one byte it changes changed since: the record is the other writer's", 1, with(second, 3, 0), Bytes(10, 0x44),
       {}, Claim::kWhole, Written::kHeld, all},
      {"nothing holds what was seen", 1, Bytes(10, 0), Bytes(10, 0x55), {}, Claim::kWhole, Written::kHeld, all},
      {"it holds the target already", 1, Bytes(10, 0), second, {}, Claim::kWhole, Written::kUnchanged, all},
      {"part seen, part target: held when whole", 1, tornSeen, tornTarget, {}, Claim::kWhole, Written::kHeld, all},
      {"part seen, part target: the rest goes when torn", 1, tornSeen, tornTarget, {}, Claim::kTorn, Written::kYes,
       tornFile},
      {"the judgement refuses", 1, second, Bytes(10, 0x55), refuse, Claim::kWhole, Written::kRefused, all},
      {"the end cuts its field short: never split", 2, third, Bytes(10, 0x77), {}, Claim::kWhole, Written::kCutShort,
       all},
      {"past the record just beyond the end", 4, Bytes(10, 0), Bytes(10, 0x66), {}, Claim::kWhole,
       Written::kPastTheEnd, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFile file = open("X.DAT", all, 10);
    EXPECT_EQ(file.write({.number = c.n, .seen = c.seen, .target = c.target, .claim = c.claim}, c.judge).outcome,
              c.written);
    EXPECT_EQ(fixture::readFile(dir_.file("X.DAT")), c.file);
  }
  // A field that lies within the part of a record the file holds is written.
  DataFile partial = open("Z.DAT", all, 10);
  // Only byte 1 differs from what was seen, at offset 21 of a 24-byte file, so the missing end of
  // the record does not matter. In the table above, a target that changes all ten bytes of this
  // record is kCutShort.
  EXPECT_EQ(partial.write({.number = 2, .seen = third, .target = with(third, 1, 0x77)}).outcome, Written::kYes);
  EXPECT_EQ(fixture::readFile(dir_.file("Z.DAT")), with(all, 21, 0x77));
  // The record just beyond the end of a file of whole records is appended whole.
  DataFile whole = open("Y.DAT", counting(20), 10);
  // Record 2 would start at byte 20, exactly the end of the file. Its seen bytes are NUL because
  // that is how a record past the end reads.
  const DataFile::Result appended = whole.write({.number = 2, .seen = Bytes(10, 0), .target = Bytes(10, 0x33)});
  EXPECT_EQ(appended.outcome, Written::kYes);
  EXPECT_EQ(appended.afterwards, Bytes(10, 0x33));
  Bytes expected = counting(20);
  expected.insert(expected.end(), 10, 0x33);
  EXPECT_EQ(fixture::readFile(dir_.file("Y.DAT")), expected);
}

TEST_F(DataFileTest, AnAppendTakenBackIsEmptiedInPlaceAndOnlyATornOneIsCut) {
  using TakenBack = DataFile::TakenBack;
  const Bytes ours(10, 0x33);
  DataFile file = open("X.DAT", counting(20), 10);
  ASSERT_TRUE(file.write({.number = 2, .seen = Bytes(10, 0), .target = ours}).made());
  // A whole appended record is overwritten with NUL bytes and the file keeps its 30 bytes; only a
  // torn one is cut off.
  EXPECT_EQ(file.takeBackAppend(2, ours).outcome, TakenBack::kEmptied);
  Bytes emptied = counting(20);
  emptied.insert(emptied.end(), 10, 0);
  EXPECT_EQ(fixture::readFile(dir_.file("X.DAT")), emptied);

  // Torn: the file ends inside it with our bytes alone.
  Bytes torn = counting(20);
  torn.insert(torn.end(), 4, 0x33);
  fixture::writeFile(dir_.file("X.DAT"), torn);  // the same file, rewritten in place
  EXPECT_EQ(file.takeBackAppend(2, ours).outcome, TakenBack::kCut);
  EXPECT_EQ(fixture::readFile(dir_.file("X.DAT")), counting(20));

  // Another writer wrote into it: his, whole, torn or not.
  for (std::size_t size : {4, 10}) {
    SCOPED_TRACE(size);
    Bytes his = counting(20);
    his.insert(his.end(), size, 0x33);
    // Offset 21 is byte 1 of the record and lies within both sizes, so in each round a single
    // foreign byte is enough for the record to be left alone.
    his[21] = 'G';
    fixture::writeFile(dir_.file("X.DAT"), his);
    EXPECT_EQ(file.takeBackAppend(2, ours).outcome, TakenBack::kLeft);
    EXPECT_EQ(fixture::readFile(dir_.file("X.DAT")), his);
  }
  fixture::writeFile(dir_.file("X.DAT"), counting(20));
  EXPECT_EQ(file.takeBackAppend(2, ours).outcome, TakenBack::kNotThere);
}

TEST_F(DataFileTest, AJournaledWriteWhoseReadAfterTheEntryFailsWithdrawsTheEntryAndWritesNothing) {
  // The record is read again once its journal entry is durable; when that
  // read fails, nothing is written, and the journal says so: no entry
  // stands for a write that was never made.
  const Bytes ships(3 * 156, 0);
  fixture::writeFile(dir_.file("S.DAT"), ships);
  // The zeros set no numbered fault; the failure comes from the beforeEach hook below.
  FaultyDirectory faulty(*files_, 0, 0);
  DataFile file = openDataFile(faulty, "S.DAT", 156, "ship");
  // Created through the plain directory, so the journal's own operations are neither failed nor
  // counted by the hook.
  const std::unique_ptr<UndoJournal> journal = UndoJournal::create(*files_, "j.undo", JournalGame{});
  file.attachJournal(journal.get(), JournalFile::kShip);
  int reads = 0;
  // The hook returns the error an operation is to fail with, or 0 to let it run. The kind is
  // tested first, so the counter moves on reads alone and the second one gets EIO.
  faulty.beforeEach([&](const FaultyDirectory::Operation& op) { return op.kind == "read" && ++reads == 2 ? EIO : 0; });
  const DataFile::Result written = file.write({.number = 1, .seen = Bytes(156, 0), .target = Bytes(156, 0x41)});
  EXPECT_EQ(written.outcome, DataFile::Written::kNotBegun);
  EXPECT_EQ(writeFailureText(written.failure), "cannot read ship 1 of S.DAT (at byte 156): Input/output error");
  EXPECT_EQ(reads, 2) << "the read after the entry was the one that failed";
  EXPECT_EQ(fixture::readFile(dir_.file("S.DAT")), ships);
  EXPECT_TRUE(readJournal(*files_, "j.undo").entries.empty()) << "the entry was withdrawn";
  EXPECT_FALSE(journal->failed());
}

// checkDataFile answers with 0, an errno value or kNotRegularFile, while openDataFile throws for
// the same files. The missing name is looked for after each of the two, since neither may create
// it.
TEST_F(DataFileTest, TheCheckFailsForAnythingButARegularFileAndCreatesNothing) {
  fixture::writeFile(dir_.file("GOOD.DAT"), {});
  ASSERT_EQ(::mkdir(dir_.file("DIR.DAT").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir_.file("FIFO.DAT").c_str(), 0644), 0);  // opening it must not wait for a writer
  EXPECT_EQ(checkDataFile(*files_, "GOOD.DAT"), 0);
  EXPECT_EQ(checkDataFile(*files_, "MISSING.DAT"), ENOENT);
  EXPECT_NE(checkDataFile(*files_, "DIR.DAT"), 0);
  EXPECT_EQ(checkDataFile(*files_, "FIFO.DAT"), kNotRegularFile);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("MISSING.DAT")));
  EXPECT_THROW(openDataFile(*files_, "FIFO.DAT", 10, "ship"), FileFailure);
  EXPECT_THROW(openDataFile(*files_, "MISSING.DAT", 10, "ship"), FileFailure);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("MISSING.DAT")));
}

// A file whose every write fails with one error, and its reads too unless
// they are to read as an empty file.
class BrokenFile : public RandomFile {
 public:
  explicit BrokenFile(int error, std::uint64_t length = 0, bool readsFail = true)
      : error_(error), length_(length), readsFail_(readsFail) {}
  // Succeeds with the given length, so a failure seen by a test comes from a read or a write and
  // not from asking the size.
  int size(std::uint64_t* bytes) override {
    *bytes = length_;
    return 0;
  }
  // Sets the count to 0 in either case. Without an error that means end of file, so the record
  // reads as NUL bytes.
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
  // Stays -1 until truncate is called; 0 would not do, as it is a length a file can be cut to.
  std::int64_t truncatedTo = -1;

 private:
  int error_;
  std::uint64_t length_;
  bool readsFail_;
};

TEST(DataFileFailures, NameTheFileTheRecordAndTheReason) {
  auto broken = std::make_unique<BrokenFile>(EIO, 156 * 3);
  // The DataFile takes ownership of the file, so this pointer is good only while that DataFile
  // lives. It is pointed at the second file further down.
  BrokenFile* raw = broken.get();
  DataFile file("GXSHIP.DAT", 156, "ship", std::move(broken));
  Bytes buffer(156);
  try {
    file.readRecord(12, buffer);
    FAIL() << "the read should have failed";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(faultText(failure.fault()), "cannot read ship 12 of GXSHIP.DAT (at byte 1872): Input/output error");
  }
  // A write's failure is its outcome, never thrown.
  auto unwritable = std::make_unique<BrokenFile>(EIO, 156 * 3, false);
  // Reads succeed here so that the write gets past its comparison: the record reads as NUL, as the
  // seen bytes say, and the first error is that of the write itself.
  raw = unwritable.get();
  DataFile written("GXSHIP.DAT", 156, "ship", std::move(unwritable));
  const Bytes empty(156, 0);
  const DataFile::Result overwrite = written.write({.number = 2, .seen = empty, .target = Bytes(156, 0x41)});
  EXPECT_EQ(overwrite.outcome, DataFile::Written::kFailed);
  EXPECT_EQ(writeFailureText(overwrite.failure), "cannot write ship 2 of GXSHIP.DAT (at byte 312): Input/output error");
  EXPECT_FALSE(overwrite.failure.mayStand());
  EXPECT_EQ(raw->truncatedTo, -1) << "an overwrite is not cut back";
  // The file claims 468 bytes, three records of 156, so number 2 at byte 312 is an overwrite and
  // number 3 at byte 468 is an append.
  EXPECT_EQ(written.write({.number = 3, .seen = empty, .target = Bytes(156, 0x41)}).outcome,
            DataFile::Written::kFailed);
  EXPECT_EQ(raw->truncatedTo, -1) << "a failed append that left nothing is not cut";
}

}  // namespace
}  // namespace gx
