#include "data/data_file.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "data/undo_journal.h"

namespace gx {

DataFile::DataFile(std::string name, std::size_t recordLength, std::string entity,
                   std::unique_ptr<RandomFile> file, Directory* files)
    : name_(std::move(name)),
      recordLength_(recordLength),
      entity_(std::move(entity)),
      file_(std::move(file)),
      files_(files),
      block_(recordLength) {
  if (files_ != nullptr) {
    if (int error = file_->identity(&identity_); error != 0) fail(FileAction::kExamine, -1, error);
  }
}

FileFault DataFile::notReplaced() const {
  if (files_ == nullptr || file_->keepsItsName()) return {};
  FileIdentity now;
  const int error = files_->identityOf(name_, &now);
  if (error == 0 && now == identity_) return {};
  FileFault replaced = fault(FileAction::kWrite, -1, error);
  replaced.kind = FileFault::Kind::kReplaced;
  return replaced;
}

FileFault DataFile::checkWritable(std::int32_t n) {
  if (int refusal = file_->writeRefusal(); refusal != 0) return fault(FileAction::kWrite, n, refusal);
  return notReplaced();
}

FileFault DataFile::fault(FileAction action, std::int32_t n, int error) const {
  FileFault fault;
  fault.kind = FileFault::Kind::kCannot;
  fault.action = action;
  fault.file = name_;
  fault.entity = entity_;
  fault.number = n;
  fault.at = n >= 0 ? recordOffset(n, recordLength_) : 0;
  fault.error = error;
  return fault;
}

void DataFile::fail(FileAction action, std::int32_t n, int error) const { throw FileFailure(fault(action, n, error)); }

std::uint64_t DataFile::fileLength() {
  std::uint64_t length = 0;
  if (int error = file_->size(&length); error != 0) fail(FileAction::kFindLength, -1, error);
  return length;
}

void DataFile::readRecord(std::int32_t n, std::span<std::uint8_t> buffer) {
  if (FileFault unread = readNow(n, buffer); unread.failed()) throw FileFailure(std::move(unread));
}

FileFault DataFile::readNow(std::int32_t n, std::span<std::uint8_t> buffer) {
  assert(n >= 0 && buffer.size() == recordLength_);
  std::size_t got = 0;
  if (int error = file_->readAt(recordOffset(n, recordLength_), buffer, &got); error != 0) {
    return fault(FileAction::kRead, n, error);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), std::uint8_t{0});
  return {};
}

FileFault DataFile::lookNow(std::int32_t n, std::uint64_t* length, std::span<std::uint8_t> record) {
  if (int error = file_->size(length); error != 0) return fault(FileAction::kFindLength, -1, error);
  return readNow(n, record);
}

void DataFile::readAhead(std::int32_t n, std::span<std::uint8_t> buffer) {
  assert(buffer.size() == recordLength_);
  std::ranges::copy(viewAheadBytes(n), buffer.begin());
}

std::span<const std::uint8_t> DataFile::viewAheadBytes(std::int32_t n) {
  assert(n >= 0);
  if (block_.limit() < recordLength_) {
    single_.resize(recordLength_);
    readRecord(n, single_);
    return single_;
  }
  std::span<const std::uint8_t> record;
  if (int error = block_.view(*file_, recordOffset(n, recordLength_), &record); error != 0) {
    fail(FileAction::kRead, n, error);
  }
  return record;
}

int ReadAheadBlock::view(RandomFile& file, std::uint64_t offset, std::span<const std::uint8_t>* record) {
  const std::uint64_t end = start_ + filled_;
  const bool inBlock = filled_ > 0 || atEnd_;
  if (!inBlock || offset < start_ || (offset + recordLength_ > end && !atEnd_)) {
    // Reading on from the block doubles the window; a read elsewhere starts
    // it again at one record.
    const bool onward = inBlock && offset >= start_ && offset <= end;
    if (int error = fill(file, offset, onward ? 2 * window_ : recordLength_); error != 0) return error;
  }
  // Within the block, or past the end of the file where the block found it.
  const std::size_t at = offset >= start_ + filled_ ? filled_ : static_cast<std::size_t>(offset - start_);
  *record = std::span<const std::uint8_t>(bytes_.get() + at, recordLength_);
  return 0;
}

int ReadAheadBlock::fill(RandomFile& file, std::uint64_t offset, std::size_t window) {
  window_ = std::min(window, limit_);
  // Whole records, so that the next block begins where this one ends. The
  // buffer only grows: the bytes a read gets are read over, never cleared
  // first.
  const std::size_t size = std::max(window_ / recordLength_, std::size_t{1}) * recordLength_;
  if (capacity_ < size + recordLength_) {
    // Made once for the largest window a block of the usual limit reaches,
    // and never cleared: its pages are touched only as far as reads reach.
    // Of one size for every file's records, so that a block given back
    // (passBlockTo) is taken whole by the next file's.
    capacity_ = std::max(size + recordLength_, std::min(limit_, kReadAhead) + kBlockSlack);
    bytes_.reset(new std::uint8_t[capacity_]);
  }
  std::size_t got = 0;
  filled_ = 0;
  atEnd_ = false;
  if (int error = file.readAt(offset, std::span<std::uint8_t>(bytes_.get(), size), &got); error != 0) return error;
  start_ = offset;
  filled_ = got;
  atEnd_ = got < size;
  // Past the file's end a record reads as NUL bytes (a record's worth is
  // all a view reaches past it); short of it, the bytes after the block are
  // never looked at (a record not whole in the block is read anew).
  if (atEnd_) std::fill(bytes_.get() + got, bytes_.get() + got + recordLength_, std::uint8_t{0});
  return 0;
}

namespace {
// The bytes that numbers first to last span, as far as limit.
std::size_t spanOf(std::int32_t first, std::int32_t last, std::size_t recordLength, std::size_t limit) {
  const std::uint64_t bytes = (static_cast<std::uint64_t>(last - first) + 1) * recordLength;
  return bytes < limit ? static_cast<std::size_t>(bytes) : limit;
}
}  // namespace

void DataFile::readFresh(std::int32_t first, std::int32_t last) {
  assert(first >= 0 && last >= first);
  if (block_.limit() < recordLength_) return;
  const std::size_t window = spanOf(first, last, recordLength_, block_.limit());
  if (int error = block_.fill(*file_, recordOffset(first, recordLength_), window); error != 0) {
    fail(FileAction::kRead, first, error);
  }
}

void DataFile::readAheadSpan(std::int32_t first, std::int32_t last) {
  assert(first >= 0 && last >= first);
  if (block_.limit() < recordLength_) return;
  const std::size_t span = spanOf(first, last, recordLength_, block_.limit());
  if (int error = block_.cover(*file_, recordOffset(first, recordLength_), span); error != 0) {
    fail(FileAction::kRead, first, error);
  }
}

int ReadAheadBlock::cover(RandomFile& file, std::uint64_t offset, std::size_t span) {
  const std::uint64_t end = start_ + filled_;
  const bool inBlock = filled_ > 0 || atEnd_;
  const std::uint64_t last = offset + span - recordLength_;
  if (inBlock && offset >= start_ && (last + recordLength_ <= end || atEnd_)) return 0;
  const bool onward = inBlock && offset >= start_ && offset <= end;
  return fill(file, offset, onward ? std::max(2 * window_, span) : span);
}

void DataFile::attachJournal(UndoJournal* journal, JournalFile fileCode) {
  journal_ = journal;
  journalCode_ = fileCode;
}

namespace {

// Tries a write a few times when another writer changes the record while
// its journal entry is made durable; past that the record is left to him.
constexpr int kWriteTries = 4;

}  // namespace

DataFile::Result DataFile::write(const Change& change, const Judge& judge) {
  const std::int32_t n = change.number;
  const std::span<const std::uint8_t> seen = change.seen;
  const std::span<const std::uint8_t> target = change.target;
  const Claim claim = change.claim;
  Field field = change.field;
  assert(n >= 0 && seen.size() == recordLength_ && target.size() == recordLength_);
  dropBlock();
  const auto notBegun = [](FileFault why) {
    Result result{Written::kNotBegun, {}};
    result.failure.fault = std::move(why);
    return result;
  };
  if (FileFault replaced = notReplaced(); replaced.failed()) return notBegun(std::move(replaced));
  if (field.length == 0) {
    const auto first = std::mismatch(seen.begin(), seen.end(), target.begin()).first - seen.begin();
    if (first == static_cast<std::ptrdiff_t>(seen.size())) return {Written::kUnchanged, {}};
    const auto last = seen.rend() - std::mismatch(seen.rbegin(), seen.rend(), target.rbegin()).first;
    field = {static_cast<std::size_t>(first), static_cast<std::size_t>(last - first)};
  }
  assert(field.at + field.length <= recordLength_);
  const std::size_t fieldEnd = field.at + field.length;
  const std::uint64_t offset = recordOffset(n, recordLength_);
  std::vector<std::uint8_t> now(recordLength_);
  std::vector<std::uint8_t> again(recordLength_);
  Spans spans;
  const auto refusedFor = [](const Verdict& verdict, std::span<const std::uint8_t> judged) {
    Result result{Written::kRefused, std::vector<std::uint8_t>(judged.begin(), judged.end())};
    result.refusal = verdict.reason;
    result.failure.fault = verdict.fault;
    return result;
  };
  for (int attempt = 1;; ++attempt) {
    std::uint64_t length = 0;
    if (FileFault unread = lookNow(n, &length, now); unread.failed()) return notBegun(std::move(unread));
    if (judge) {
      if (const Verdict verdict = judge({now, length}); !verdict.passes) return refusedFor(verdict, now);
    }
    // The bytes that are the write's, as runs. A record wholly past the end
    // is appended whole, and only where the file ends: a gap would read as
    // records of NUL bytes. Within the file, the bytes it changes are judged
    // together: each must hold seen (or, for a torn write, seen or target).
    spans.clear();
    if (offset >= length) {
      if (offset != length) return {Written::kPastTheEnd, {}};
      if (std::ranges::equal(target, now)) return {Written::kUnchanged, {}};
      spans.emplace_back(0, recordLength_);
    } else {
      if (offset + fieldEnd > length) return {Written::kCutShort, {}};
      bool held = false;
      bool anyTarget = false;
      bool anySeen = false;
      for (std::size_t b = field.at; b < fieldEnd; ++b) {
        // Every byte of the field that still holds seen is written, those it
        // does not change with the value they hold, so that a field goes out
        // in as few writes as the other writer's bytes allow.
        if (now[b] == seen[b]) {
          if (!spans.empty() && spans.back().second == b) {
            spans.back().second = b + 1;
          } else {
            spans.emplace_back(b, b + 1);
          }
          anySeen = anySeen || seen[b] != target[b];
        } else if (seen[b] == target[b]) {
          continue;  // a byte the write does not change, another writer's
        } else if (now[b] == target[b]) {
          anyTarget = true;
        } else {
          held = true;
        }
      }
      if (held || (claim == Claim::kWhole && anyTarget && anySeen)) return {Written::kHeld, {}};
      if (!anySeen) return {Written::kUnchanged, {}};
    }
    std::vector<std::uint8_t> after = now;
    for (const auto& [begin, end] : spans) {
      std::copy(target.begin() + static_cast<std::ptrdiff_t>(begin), target.begin() + static_cast<std::ptrdiff_t>(end),
                after.begin() + static_cast<std::ptrdiff_t>(begin));
    }
    if (journal_ != nullptr) {
      if (FileFault unjournaled = journal_->record({journalCode_, static_cast<std::uint32_t>(n), length, now, after});
          unjournaled.failed()) {
        return notBegun(std::move(unjournaled));
      }
      // Making the entry durable takes its time, and another writer may
      // have written meanwhile: the record is read and judged once more.
      std::uint64_t lengthAgain = 0;
      FileFault unread = lookNow(n, &lengthAgain, again);
      const bool sameShape = offset + recordLength_ <= length ? offset + recordLength_ <= lengthAgain
                                                              : lengthAgain == length;
      const Verdict verdict = unread.failed() || !judge ? Verdict{} : judge({again, lengthAgain});
      if (unread.failed() || !verdict.passes || !sameShape || !std::ranges::equal(again, now)) {
        if (FileFault unwithdrawn = journal_->withdraw(journalCode_, static_cast<std::uint32_t>(n));
            unwithdrawn.failed()) {
          return notBegun(std::move(unwithdrawn));
        }
        if (unread.failed()) return notBegun(std::move(unread));
        if (!verdict.passes) return refusedFor(verdict, again);
        if (attempt == kWriteTries) return {Written::kKeptChanging, {}};
        continue;
      }
    }
    if (const int error = writeSpans(offset, target, spans); error != 0) {
      Result failed{Written::kFailed, {}};
      if (takingBack_) {
        failed.failure.fault = fault(FileAction::kWrite, n, error);
      } else {
        failed.failure = takeBackFailedWrite(n, now, after, length, field, error);
      }
      return failed;
    }
    Result made{Written::kYes, std::vector<std::uint8_t>(recordLength_)};
    if (FileFault unread = readNow(n, made.afterwards); unread.failed()) {
      Result stands{Written::kUnread, {}};
      stands.failure.fault = std::move(unread);
      return stands;
    }
    return made;
  }
}

int DataFile::writeSpans(std::uint64_t offset, std::span<const std::uint8_t> target, const Spans& spans) {
  // One write for each run of the write's bytes: a byte it does not change
  // ends the run, so that whatever another writer put there is never written.
  for (const auto& [begin, end] : spans) {
    if (const int error = file_->writeAt(offset + begin, target.subspan(begin, end - begin)); error != 0) return error;
  }
  return file_->sync();
}

WriteFailure DataFile::takeBackFailedWrite(std::int32_t n, std::span<const std::uint8_t> before,
                                           std::span<const std::uint8_t> after, std::uint64_t lengthBefore,
                                           Field field, int error) {
  // A failed write, or a write whose fdatasync failed, may still have reached
  // the file, whole or in part: what of it is there goes back, through the
  // same write (and a journal entry of its own).
  WriteFailure failure;
  failure.fault = fault(FileAction::kWrite, n, error);
  takingBack_ = true;
  if (recordOffset(n, recordLength_) >= lengthBefore) {
    TakeBack takenBack = takeBackAppend(n, after);
    switch (takenBack.outcome) {
      case TakenBack::kEmptied:
      case TakenBack::kCut:
        failure.putBack = PutBack::kTakenBack;
        break;
      case TakenBack::kLeft:
        failure.putBack = PutBack::kLeft;
        break;
      case TakenBack::kNotThere:
        failure.putBack = PutBack::kNothingStands;
        break;
      case TakenBack::kFailed:
        failure.putBack = PutBack::kFailed;
        failure.putBackFault = std::move(takenBack.failure.fault);
        break;
    }
  } else {
    Result putBack = write({.number = n, .seen = after, .target = before, .field = field, .claim = Claim::kTorn});
    switch (putBack.outcome) {
      case Written::kYes:
        failure.putBack = PutBack::kTakenBack;
        break;
      case Written::kUnchanged:
        failure.putBack = PutBack::kNothingStands;
        break;
      case Written::kHeld:
        failure.putBack = PutBack::kLeft;
        break;
      case Written::kCutShort:
      case Written::kPastTheEnd:
        failure.putBack = PutBack::kCutByAnother;
        break;
      case Written::kRefused:
      case Written::kKeptChanging:
        failure.putBack = PutBack::kKeptChanging;
        break;
      case Written::kNotBegun:
      case Written::kFailed:
      case Written::kUnread:
        failure.putBack = PutBack::kFailed;
        failure.putBackFault = std::move(putBack.failure.fault);
        break;
    }
  }
  takingBack_ = false;
  return failure;
}

DataFile::TakeBack DataFile::cutTornAppend(std::int32_t n, std::span<const std::uint8_t> now, std::uint64_t length) {
  const std::uint64_t offset = recordOffset(n, recordLength_);
  const auto failed = [](FileFault why) {
    TakeBack result{TakenBack::kFailed, {}};
    result.failure.fault = std::move(why);
    return result;
  };
  if (journal_ != nullptr) {
    if (FileFault unjournaled = journal_->record({journalCode_, static_cast<std::uint32_t>(n), length,
                                                  std::vector<std::uint8_t>(now.begin(), now.end()),
                                                  std::vector<std::uint8_t>(recordLength_, 0)});
        unjournaled.failed()) {
      return failed(std::move(unjournaled));
    }
  }
  const std::vector<std::uint8_t> tail(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(length - offset));
  Cut cut = cutBackIfStill(offset, tail);
  switch (cut.outcome) {
    case CutBack::kCut:
      return {TakenBack::kCut, {}};
    case CutBack::kFailed:
      // What the cut did is not known: the entry stays, for the undo.
      return failed(std::move(cut.fault));
    case CutBack::kNotStill:
      break;
  }
  // Another writer wrote while the entry was made durable.
  if (journal_ != nullptr) {
    if (FileFault unwithdrawn = journal_->withdraw(journalCode_, static_cast<std::uint32_t>(n)); unwithdrawn.failed()) {
      return failed(std::move(unwithdrawn));
    }
  }
  return {TakenBack::kLeft, {}};
}

DataFile::TakeBack DataFile::takeBackAppend(std::int32_t n, std::span<const std::uint8_t> ours) {
  assert(ours.size() == recordLength_);
  dropBlock();
  const auto failed = [](FileFault why) {
    TakeBack result{TakenBack::kFailed, {}};
    result.failure.fault = std::move(why);
    return result;
  };
  if (FileFault replaced = notReplaced(); replaced.failed()) return failed(std::move(replaced));
  const std::uint64_t offset = recordOffset(n, recordLength_);
  std::uint64_t length = 0;
  std::vector<std::uint8_t> now(recordLength_);
  if (FileFault unread = lookNow(n, &length, now); unread.failed()) return failed(std::move(unread));
  if (length <= offset) return {TakenBack::kNotThere, {}};
  if (length < offset + recordLength_) {
    // A torn append: cut only when every byte of it there is still ours.
    const bool stillOurs = std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(length - offset),
                                      ours.begin());
    if (!stillOurs) return {TakenBack::kLeft, {}};
    return cutTornAppend(n, now, length);
  }
  // A whole record stays in the file, beside whatever the game appends
  // behind it: what is still wholly ours becomes NUL in place, a free record.
  const std::vector<std::uint8_t> empty(recordLength_, 0);
  Result emptied = write({.number = n, .seen = ours, .target = empty, .field = {0, recordLength_}});
  switch (emptied.outcome) {
    case Written::kYes:
      return {TakenBack::kEmptied, {}};
    case Written::kCutShort:
    case Written::kPastTheEnd:
      return {TakenBack::kNotThere, {}};
    case Written::kUnchanged:  // none of ours is left there: another writer wrote over it
    case Written::kHeld:
    case Written::kRefused:
    case Written::kKeptChanging:
      return {TakenBack::kLeft, {}};
    case Written::kNotBegun:
    case Written::kFailed:
    case Written::kUnread:
      return {TakenBack::kFailed, std::move(emptied.failure)};
  }
  return {TakenBack::kLeft, {}};
}

DataFile::Cut DataFile::cutBackIfStill(std::uint64_t length, std::span<const std::uint8_t> tail) {
  dropBlock();
  const auto failed = [](FileFault why) { return Cut{CutBack::kFailed, std::move(why)}; };
  if (FileFault replaced = notReplaced(); replaced.failed()) return failed(std::move(replaced));
  std::uint64_t end = 0;
  if (int error = file_->size(&end); error != 0) return failed(fault(FileAction::kFindLength, -1, error));
  if (end != length + tail.size()) return {CutBack::kNotStill, {}};
  std::vector<std::uint8_t> now(tail.size());
  std::size_t got = 0;
  if (int error = file_->readAt(length, now, &got); error != 0 || got != now.size()) {
    return failed(fault(FileAction::kReadEnd, -1, error != 0 ? error : EIO));
  }
  if (!std::ranges::equal(now, tail)) return {CutBack::kNotStill, {}};
  int error = file_->truncate(length);
  if (error == 0) error = file_->sync();
  if (error != 0) return failed(fault(FileAction::kCutBack, -1, error));
  return {CutBack::kCut, {}};
}

namespace {

[[noreturn]] void cannotOpen(const std::string& name, int error) {
  FileFault fault;
  fault.kind = FileFault::Kind::kCannot;
  fault.action = FileAction::kOpen;
  fault.file = name;
  fault.error = error;
  throw FileFailure(std::move(fault));
}

}  // namespace

std::string findDataFile(Directory& files, const std::string& name) {
  std::vector<std::string> matches;
  if (int error = files.findFile(name, &matches); error != 0) cannotOpen(name, error);
  if (matches.size() > 1) {
    FileFault fault;
    fault.kind = FileFault::Kind::kMatchesButForCase;
    fault.action = FileAction::kOpen;
    fault.file = name;
    fault.names = std::move(matches);
    throw FileFailure(std::move(fault));
  }
  return matches.front();
}

int checkDataFile(Directory& files, const std::string& name) { return files.checkReadable(name); }

std::vector<FileIdentity> refuseOneFileUnderTwoNames(Directory& files, std::span<const std::string> names) {
  std::vector<FileIdentity> ids(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (int error = files.identityOf(names[k], &ids[k]); error != 0) cannotOpen(names[k], error);
    for (std::size_t j = 0; j < k; ++j) {
      if (ids[j] == ids[k]) {
        FileFault fault;
        fault.kind = FileFault::Kind::kOneFileUnderTwoNames;
        fault.action = FileAction::kOpen;
        fault.names = {names[j], names[k]};
        throw FileFailure(std::move(fault));
      }
    }
  }
  return ids;
}

DataFile openDataFile(Directory& files, const std::string& name, std::size_t recordLength,
                      const std::string& entity, bool readOnly) {
  std::unique_ptr<RandomFile> file;
  if (int error = files.openRecordFile(name, readOnly, &file); error != 0) cannotOpen(name, error);
  return DataFile(name, recordLength, entity, std::move(file), &files);
}

}  // namespace gx
