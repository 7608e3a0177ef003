#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/files.h"
#include "text/run_failure.h"

namespace gx {

class UndoJournal;
enum class JournalFile : std::uint8_t;

inline constexpr const char* kCorpFileName = "GXCORP.DAT";
inline constexpr const char* kShipFileName = "GXSHIP.DAT";
inline constexpr const char* kUserFileName = "GXUSER.DAT";

// The byte position of number n (record n + 1) in a file of records of the
// given length, in 64 bits so that no number of the game can overflow it.
constexpr std::uint64_t recordOffset(std::int32_t number, std::size_t recordLength) {
  return static_cast<std::uint64_t>(number) * recordLength;
}

// A write that failed before it began, in its journal entry: nothing of it
// reached the data file.
class WriteNotBegun : public RunFailure {
 public:
  using RunFailure::RunFailure;
};

// One open data file of fixed-length records. Corporations, ships and players
// are numbered from 1, and number n lives in record n + 1. A failing read or
// write throws RunFailure naming the file, the record and the reason.
class DataFile {
 public:
  // entity names what a number counts, for messages: "ship", "player", "corporation".
  // files: where the file was opened by its name, to tell whether that name
  // still names this file before each write; none for a file opened otherwise.
  DataFile(std::string name, std::size_t recordLength, std::string entity, std::unique_ptr<RandomFile> file,
           FileSystem* files = nullptr);

  const std::string& name() const { return name_; }
  std::uint64_t fileLength();
  // Reads number n into buffer (of the record length); bytes past the end of the file read as NUL.
  void readRecord(std::int32_t n, std::span<std::uint8_t> buffer);
  // Writes buffer as number n, straight to the file, and makes it durable
  // before returning, if the record still holds expected once the journal's
  // entry for the write is durable, right before the write; false, with the
  // entry withdrawn and nothing written, when another writer changed it
  // first. A record past the end extends the file; should that append fail,
  // the file is cut back to the length it had.
  bool writeRecordIfStill(std::int32_t n, std::span<const std::uint8_t> expected, std::span<const std::uint8_t> buffer);
  // Writes bytes into number n, from byte at of the record on, in place, and
  // makes them durable: no other byte of the record is written, so whatever
  // another writer put there stays. The journal's entry holds the whole
  // record as read right before, and with these bytes in it. The record must
  // lie within the file.
  void writeField(std::int32_t n, std::size_t at, std::span<const std::uint8_t> bytes);
  // Writes bytes back into number n from byte at on, durably, never entered
  // in the journal: the journal's entry for the write being undone already
  // puts back the same bytes.
  void putBackField(std::int32_t n, std::size_t at, std::span<const std::uint8_t> bytes);
  // Cuts the file back to length bytes, durably.
  void cutBack(std::uint64_t length);
  // Throws, as a failed write of number n would, when the file cannot be
  // written (opened for reading only) or its name no longer names it.
  void checkWritable(std::int32_t n);
  // Why the file cannot be written (it was opened for reading only), or 0.
  int writeRefusal() const { return file_->writeRefusal(); }
  // Undoes a write of number n that this run made and that nothing may keep:
  // before back in place, or the file cut back to lengthBefore when the write
  // appended. Durable, and never entered in the journal: the journal's entry
  // for the write already puts back the same bytes.
  void putBack(std::int32_t n, std::span<const std::uint8_t> before, std::uint64_t lengthBefore);
  // The file as the run opened it.
  const FileIdentity& identity() const { return identity_; }

  // From now on every record write is first entered in the journal, under
  // the file code given.
  void attachJournal(UndoJournal* journal, JournalFile fileCode);

 private:
  [[noreturn]] void fail(const char* action, std::int32_t n, int error) const;
  // Writes bytes at byte at of number n; with expected, only while the
  // record still holds it after the journal's entry (false when not).
  bool writeBytes(std::int32_t n, std::size_t at, std::span<const std::uint8_t> bytes,
                  std::span<const std::uint8_t> expected = {});
  // Throws when the file's name now names another file.
  void checkNotReplaced();

  std::string name_;
  std::size_t recordLength_;
  std::string entity_;
  std::unique_ptr<RandomFile> file_;
  FileSystem* files_ = nullptr;
  FileIdentity identity_;
  UndoJournal* journal_ = nullptr;
  JournalFile journalCode_{};
  // The length the file had when it was last asked, or since grown to by our
  // own writes; files do not shrink under the run.
  std::uint64_t knownLength_ = 0;
};

// The name under which the directory holds the data file: its own, or the one
// entry that matches it but for case. Throws RunFailure when none does
// (ENOENT) or more than one does, naming the candidates.
std::string findDataFile(FileSystem& files, const std::string& name);

// Opens the file read-only and closes it again; 0 or the reason it failed.
// Throws RunFailure, naming both, when two of the names lead to one file (a
// hard link or a symbolic link to another): a record written as one would
// land in the other.
void refuseOneFileUnderTwoNames(FileSystem& files, std::span<const std::string> names);

int checkDataFile(FileSystem& files, const std::string& name);

// Opens the file for the run, with the best access the system grants, or
// for reading only.
DataFile openDataFile(FileSystem& files, const std::string& name, std::size_t recordLength,
                      const std::string& entity, bool readOnly = false);

}  // namespace gx
