#include "data/data_file.h"

#include <algorithm>
#include <cassert>

#include "data/undo_journal.h"
#include "text/run_failure.h"

namespace gx {

DataFile::DataFile(std::string name, std::size_t recordLength, std::string entity,
                   std::unique_ptr<RandomFile> file, FileSystem* files)
    : name_(std::move(name)),
      recordLength_(recordLength),
      entity_(std::move(entity)),
      file_(std::move(file)),
      files_(files) {
  if (files_ != nullptr) {
    if (int error = file_->identity(&identity_); error != 0) fail("examine", -1, error);
  }
}

void DataFile::checkNotReplaced() {
  if (files_ == nullptr) return;
  FileIdentity now;
  const int error = files_->identityOf(name_, &now);
  if (error == 0 && now == identity_) return;
  throw RunFailure(name_ + " was replaced by another file during the run (" +
                   (error != 0 ? fileErrorText(error) : std::string("a new file under its name")) +
                   "); nothing more was written to it");
}

void DataFile::checkWritable(std::int32_t n) {
  if (int refusal = file_->writeRefusal(); refusal != 0) fail("write", n, refusal);
  checkNotReplaced();
}

void DataFile::putBack(std::int32_t n, std::span<const std::uint8_t> before, std::uint64_t lengthBefore) {
  const std::uint64_t offset = recordOffset(n, recordLength_);
  int error = offset >= lengthBefore ? file_->truncate(lengthBefore) : file_->writeAt(offset, before);
  if (error == 0) error = file_->sync();
  if (error != 0) fail("put back", n, error);
  if (offset >= lengthBefore) knownLength_ = lengthBefore;
}

void DataFile::fail(const char* action, std::int32_t n, int error) const {
  std::string message = std::string("cannot ") + action;
  if (n >= 0) {
    message += " " + entity_ + " " + std::to_string(n) + " of " + name_ + " (at byte " +
               std::to_string(recordOffset(n, recordLength_)) + ")";
  } else {
    message += " " + name_;
  }
  message += ": " + fileErrorText(error);
  throw RunFailure(message);
}

std::uint64_t DataFile::fileLength() {
  std::uint64_t length = 0;
  if (int error = file_->size(&length); error != 0) fail("find the length of", -1, error);
  knownLength_ = length;
  return length;
}

void DataFile::readRecord(std::int32_t n, std::span<std::uint8_t> buffer) {
  assert(n >= 0 && buffer.size() == recordLength_);
  std::size_t got = 0;
  if (int error = file_->readAt(recordOffset(n, recordLength_), buffer, &got); error != 0) {
    fail("read", n, error);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), std::uint8_t{0});
}

void DataFile::attachJournal(UndoJournal* journal, JournalFile fileCode) {
  journal_ = journal;
  journalCode_ = fileCode;
}

void DataFile::cutBack(std::uint64_t length) {
  int error = file_->truncate(length);
  if (error == 0) error = file_->sync();
  if (error != 0) fail("cut back", -1, error);
}

bool DataFile::writeRecordIfStill(std::int32_t n, std::span<const std::uint8_t> expected,
                                  std::span<const std::uint8_t> buffer) {
  assert(buffer.size() == recordLength_ && expected.size() == recordLength_);
  return writeBytes(n, 0, buffer, expected);
}

void DataFile::writeField(std::int32_t n, std::size_t at, std::span<const std::uint8_t> bytes) {
  assert(at + bytes.size() <= recordLength_);
  writeBytes(n, at, bytes);
}

bool DataFile::writeBytes(std::int32_t n, std::size_t at, std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> expected) {
  assert(n >= 0);
  checkNotReplaced();
  const std::uint64_t offset = recordOffset(n, recordLength_);
  const bool whole = at == 0 && bytes.size() == recordLength_;
  // A record within what the file is known to hold is overwritten in place;
  // only an append, a field, or an entry for the journal, needs the length
  // as it is now.
  const bool within = offset + recordLength_ <= knownLength_;
  const std::uint64_t lengthBefore = within && whole && journal_ == nullptr ? knownLength_ : fileLength();
  if (!whole && offset + recordLength_ > lengthBefore) {
    throw RunFailure("cannot write " + entity_ + " " + std::to_string(n) + " of " + name_ + " (at byte " +
                     std::to_string(offset) + "): the record lies past the end of the file now");
  }
  if (journal_ != nullptr) {
    JournalEntry entry{journalCode_, static_cast<std::uint32_t>(n), lengthBefore,
                       std::vector<std::uint8_t>(recordLength_), {}};
    readRecord(n, entry.before);
    entry.after = entry.before;
    std::copy(bytes.begin(), bytes.end(), entry.after.begin() + static_cast<std::ptrdiff_t>(at));
    if (!expected.empty() && !std::ranges::equal(entry.before, expected)) return false;
    try {
      journal_->record(entry);
      // Making the entry durable takes its time; the record is read once
      // more right before its write.
      if (!expected.empty()) {
        std::vector<std::uint8_t> now(recordLength_);
        readRecord(n, now);
        const std::uint64_t lengthNow = fileLength();
        const bool stillFits =
            offset >= lengthBefore ? lengthNow == lengthBefore : offset + recordLength_ <= lengthNow;
        if (!std::ranges::equal(now, expected) || !stillFits) {
          journal_->withdraw(journalCode_, static_cast<std::uint32_t>(n));
          return false;
        }
      }
    } catch (const RunFailure& failure) {
      throw WriteNotBegun(failure.what());
    }
  } else if (!expected.empty()) {
    std::vector<std::uint8_t> now(recordLength_);
    readRecord(n, now);
    if (!std::ranges::equal(now, expected)) return false;
  }
  int error = file_->writeAt(offset + at, bytes);
  if (error == 0) error = file_->sync();
  if (error != 0) {
    // A record appended in part would read as a ship of its own next time.
    if (offset >= lengthBefore && file_->truncate(lengthBefore) == 0) file_->sync();
    fail("write", n, error);
  }
  knownLength_ = std::max(knownLength_, offset + at + bytes.size());
  return true;
}

void DataFile::putBackField(std::int32_t n, std::size_t at, std::span<const std::uint8_t> bytes) {
  int error = file_->writeAt(recordOffset(n, recordLength_) + at, bytes);
  if (error == 0) error = file_->sync();
  if (error != 0) fail("put back", n, error);
}

std::string findDataFile(FileSystem& files, const std::string& name) {
  std::vector<std::string> matches;
  if (int error = files.findFile(name, &matches); error != 0) {
    throw RunFailure("cannot open " + name + ": " + fileErrorText(error));
  }
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& m : matches) list += (list.empty() ? "" : ", ") + m;
    throw RunFailure("cannot open " + name + ": there is no file of that name, and " +
                     std::to_string(matches.size()) + " files match it but for case: " + list);
  }
  return matches.front();
}

int checkDataFile(FileSystem& files, const std::string& name) { return files.checkReadable(name); }

void refuseOneFileUnderTwoNames(FileSystem& files, std::span<const std::string> names) {
  std::vector<FileIdentity> ids(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (int error = files.identityOf(names[k], &ids[k]); error != 0) {
      throw RunFailure("cannot open " + names[k] + ": " + fileErrorText(error));
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (ids[j] == ids[k]) {
        throw RunFailure(names[j] + " and " + names[k] +
                         " are one file under two names (a link), and the game keeps them apart; nothing was done");
      }
    }
  }
}

DataFile openDataFile(FileSystem& files, const std::string& name, std::size_t recordLength,
                      const std::string& entity, bool readOnly) {
  std::unique_ptr<RandomFile> file;
  if (int error = files.openRecordFile(name, readOnly, &file); error != 0) {
    throw RunFailure("cannot open " + name + ": " + fileErrorText(error));
  }
  return DataFile(name, recordLength, entity, std::move(file), &files);
}

}  // namespace gx
