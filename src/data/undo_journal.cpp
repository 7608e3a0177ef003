#include "data/undo_journal.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <optional>

#include "data/data_file.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "platform/signals.h"

namespace gx {

namespace {

constexpr char kMagic[8] = {'G', 'X', 'S', 'H', 'P', 'U', 'N', 'D'};
constexpr std::size_t kEntryHead = 16;
constexpr std::size_t kHeaderOfVersion1 = 16;
constexpr std::size_t kHeaderOfVersion2 = 48;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crcOf(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

void put(Bytes& out, std::uint64_t value, int width) {
  for (int k = 0; k < width; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

std::uint64_t get(const Bytes& in, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int k = width - 1; k >= 0; --k) value = value << 8 | in[at + static_cast<std::size_t>(k)];
  return value;
}

}  // namespace

const char* journalDataFileName(JournalFile file) { return file == JournalFile::kShip ? kShipFileName : kUserFileName; }

std::size_t journalRecordLength(JournalFile file) {
  return file == JournalFile::kShip ? ShipRecord::kLength : PlayerRecord::kLength;
}

const char* journalEntity(JournalFile file) { return file == JournalFile::kShip ? "ship" : "player"; }

namespace {

// The file a code byte names, if any.
std::optional<JournalFile> journalFileOf(std::uint8_t code) {
  if (code == static_cast<std::uint8_t>(JournalFile::kShip)) return JournalFile::kShip;
  if (code == static_cast<std::uint8_t>(JournalFile::kPlayer)) return JournalFile::kPlayer;
  return std::nullopt;
}

}  // namespace

UndoJournal::UndoJournal(Directory& files, std::string name, std::unique_ptr<RandomFile> file)
    : files_(files), name_(std::move(name)), file_(std::move(file)) {}

FileFault UndoJournal::fault(FileAction action, int error) const {
  FileFault fault;
  fault.kind = FileFault::Kind::kCannot;
  fault.action = action;
  fault.file = name_;
  fault.journal = true;
  fault.error = error;
  return fault;
}

namespace {

FileFault journalFault(FileFault::Kind kind, const std::string& name) {
  FileFault fault;
  fault.kind = kind;
  fault.file = name;
  fault.journal = true;
  return fault;
}

}  // namespace

std::unique_ptr<UndoJournal> UndoJournal::create(Directory& files, const std::string& name,
                                                 const JournalGame& game) {
  // A signal while the journal is made acts once it is armed to take the
  // journal away: no half-made journal stays to refuse the next run.
  const SignalHold hold;
  std::unique_ptr<RandomFile> file;
  if (int error = files.createNewFile(name, &file); error != 0) {
    if (error == EEXIST) throw FileFailure(journalFault(FileFault::Kind::kJournalExists, name));
    FileFault cannot = journalFault(FileFault::Kind::kCannot, name);
    cannot.action = FileAction::kCreate;
    cannot.error = error;
    throw FileFailure(std::move(cannot));
  }
  std::unique_ptr<UndoJournal> journal(new UndoJournal(files, name, std::move(file)));
  // Until it records a write, a signal that ends the run takes it away.
  journal->mark_ = endMark();
  journal->onSignal_ = OnSignal::kRemove;
  setLastAct(&UndoJournal::actLast, journal.get());
  if (int error = journal->file_->identity(&journal->identity_); error != 0) {
    // Just made, under a name no file had: ours to remove by that name.
    journal->standDown();
    journal->file_.reset();
    files.removeFile(name);
    throw FileFailure(journal->fault(FileAction::kExamine, error));
  }
  Bytes header(kMagic, kMagic + sizeof kMagic);
  put(header, kJournalVersion, 2);
  put(header, 0, 2);
  for (const FileIdentity& id : {game.ships, game.players}) {
    put(header, id.device, 8);
    put(header, id.file, 8);
    put(header, id.birth, 8);
  }
  put(header, crcOf(header.data(), header.size()), 4);
  if (FileFault unwritten = journal->append(header); unwritten.failed()) {
    // Not a journal yet, and no run has written anything: it goes.
    journal->remove();
    throw FileFailure(std::move(unwritten));
  }
  return journal;
}

FileFault UndoJournal::append(const Bytes& bytes) {
  int error = file_->writeAt(end_, bytes);
  if (error == 0) error = file_->sync();
  if (error != 0) {
    // What reached the file of a torn append is no entry: the journal ends
    // where its last whole entry ends.
    if (file_->truncate(end_) == 0) file_->sync();
    return fault(FileAction::kWrite, error);
  }
  end_ += bytes.size();
  return {};
}

FileFault UndoJournal::record(const JournalEntry& entry) {
  // The journal must still be where it was made: one that vanished, or was
  // replaced, would not hold the write about to be made. (A file that keeps
  // its name while open is there.)
  FileIdentity now;
  const int error = file_->keepsItsName() ? 0 : files_.identityOf(name_, &now);
  if (!file_->keepsItsName() && (error != 0 || !(now == identity_))) {
    FileFault gone = journalFault(FileFault::Kind::kJournalGone, name_);
    gone.error = error;
    return gone;
  }
  Bytes out;
  out.reserve(kEntryHead + 2 * entry.after.size() + 4);
  put(out, static_cast<std::uint8_t>(entry.file), 1);
  put(out, 0, 1);
  put(out, entry.after.size(), 2);
  put(out, entry.number, 4);
  put(out, entry.lengthBefore, 8);
  out.insert(out.end(), entry.before.begin(), entry.before.end());
  out.insert(out.end(), entry.after.begin(), entry.after.end());
  put(out, crcOf(out.data(), out.size()), 4);
  const std::uint64_t start = end_;
  // From its first entry on, the journal stays whatever ends the run, and
  // gets its end mark. The entry is made within the write's signal hold, so
  // no signal comes while it is written.
  if (FileFault unwritten = append(out); unwritten.failed()) {
    failed_ = true;
    standDown();  // no end mark may follow
    return unwritten;
  }
  lastEntry_ = start;
  closeIfKilled();
  return {};
}

void UndoJournal::closeIfKilled() {
  // Every entry is made, with its write, within a repair's signal hold: a
  // signal that ends the run comes after the last write the journal holds,
  // and the end mark says so.
  const SignalHold hold;
  markAt_ = end_;
  onSignal_ = OnSignal::kEnd;
}

void UndoJournal::standDown() {
  const SignalHold hold;
  onSignal_ = OnSignal::kNothing;
  clearLastAct(this);
}

void UndoJournal::actLast(void* journal) {
  UndoJournal& self = *static_cast<UndoJournal*>(journal);
  switch (self.onSignal_) {
    case OnSignal::kRemove:
      if (self.file_) self.file_->removeIfStillNamed();
      break;
    case OnSignal::kEnd:
      if (self.file_ && self.file_->writeAt(self.markAt_, self.mark_) == 0) self.file_->sync();
      break;
    case OnSignal::kNothing:
      break;
  }
}

int UndoJournal::remove() {
  standDown();
  file_.reset();
  FileIdentity now;
  if (files_.identityOf(name_, &now) != 0 || !(now == identity_)) return 0;  // gone, or not ours to remove
  return files_.removeFile(name_);
}

FileFault UndoJournal::withdraw(JournalFile file, std::uint32_t number) {
  Bytes out;
  put(out, 0x80u | static_cast<std::uint8_t>(file), 1);
  put(out, 0, 1);
  put(out, 0, 2);
  put(out, number, 4);
  put(out, 0, 8);
  put(out, crcOf(out.data(), out.size()), 4);
  FileFault unwritten = append(out);
  if (!unwritten.failed()) {
    closeIfKilled();
    return {};
  }
  // The entry's write never began: without its withdrawal, the journal
  // must end before it, or it would claim a write that was never made.
  failed_ = true;
  standDown();
  int error = file_->truncate(lastEntry_);
  if (error == 0) error = file_->sync();
  if (error == 0) end_ = lastEntry_;
  unwritten.kind = FileFault::Kind::kJournalWithdrawn;
  unwritten.entity = journalEntity(file);
  unwritten.number = static_cast<std::int32_t>(number);
  unwritten.cutError = error;
  return unwritten;
}

std::vector<std::uint8_t> UndoJournal::endMark() {
  Bytes mark(kEntryHead, 0);
  put(mark, crcOf(mark.data(), mark.size()), 4);
  return mark;
}

FileFault UndoJournal::close() {
  assert(!failed_);
  // Held, so that no signal writes a second end mark behind this one.
  const SignalHold hold;
  FileFault unwritten = append(mark_);
  if (!unwritten.failed()) standDown();
  return unwritten;
}

namespace {

constexpr std::size_t kSmallestEntry = kEntryHead + 2 * ShipRecord::kLength + 4;
constexpr std::size_t kEndMark = kEntryHead + 4;

const Bytes& endMarkHead() {
  static const Bytes head(kEntryHead, 0);
  return head;
}

// Reads the part of the journal that begins at offset at into contents: an
// entry, a withdrawal of the entry before it, the end mark, or a last entry
// cut short. Returns where the next part begins, or the journal's size when
// nothing may follow. Damage throws, as damaged makes it.
std::size_t readPart(const Bytes& bytes, std::size_t at, JournalContents& contents,
                     const std::function<FileFailure(JournalDamage, std::uint64_t)>& damaged) {
  const auto damagedAt = [&](std::size_t offset, JournalDamage damage) {
    FileFailure failure = damaged(damage, offset);
    FileFault fault = failure.fault();
    fault.number = static_cast<std::int32_t>(contents.entries.size() + 1);
    return FileFailure(std::move(fault));
  };
  const std::size_t left = bytes.size() - at;
  // The end mark cut short, as a crash while it was written leaves it: it
  // is written only once the run's writes are done. No entry begins with NUL.
  if (left < kEndMark && bytes[at] == 0) {
    Bytes mark = endMarkHead();
    put(mark, crcOf(mark.data(), mark.size()), 4);
    if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), mark.begin())) {
      contents.ended = true;
      contents.endMarkCut = true;
      return bytes.size();
    }
  }
  // The end mark, damaged in its body or in its check, is damage alike: its
  // check is that of sixteen NUL bytes, which no entry's head ends in.
  if (left == kEndMark && !(bytes[at] & 0x80) &&
      (get(bytes, at + kEntryHead, 4) == crcOf(endMarkHead().data(), kEntryHead)) !=
          std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + kEntryHead), [](std::uint8_t b) { return b == 0; })) {
    throw damaged(JournalDamage::kEndMark, at);
  }
  if (bytes[at] == 0 && left >= kEndMark && std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + kEntryHead),
                                                        [](std::uint8_t b) { return b == 0; })) {
    if (get(bytes, at + kEntryHead, 4) != crcOf(bytes.data() + at, kEntryHead)) {
      throw damagedAt(at, JournalDamage::kEntryCheck);
    }
    if (left > kEndMark) {
      throw damaged(JournalDamage::kAfterEndMark, at);
    }
    contents.ended = true;
    return bytes.size();
  }
  if ((bytes[at] & 0x80) != 0 && left >= kEndMark) {
    const std::optional<JournalFile> withdrawn = journalFileOf(static_cast<std::uint8_t>(bytes[at] & 0x7F));
    const bool sane = withdrawn && bytes[at + 1] == 0 && get(bytes, at + 2, 2) == 0 && get(bytes, at + 8, 8) == 0;
    if (sane) {
      if (get(bytes, at + kEntryHead, 4) != crcOf(bytes.data() + at, kEntryHead)) {
        throw damagedAt(at, JournalDamage::kEntryCheck);
      }
      const std::uint64_t number = get(bytes, at + 4, 4);
      if (contents.entries.empty() || contents.entries.back().file != *withdrawn ||
          contents.entries.back().number != number) {
        throw damagedAt(at, JournalDamage::kWithdrawsAnother);
      }
      contents.entries.pop_back();
      return at + kEndMark;
    }
  }
  if (left < kEntryHead) {
    // Cut inside its head: nothing is known of it but that it was begun.
    contents.tornAt = at;
    return bytes.size();
  }
  const std::optional<JournalFile> code = journalFileOf(bytes[at]);
  const std::size_t length = code ? journalRecordLength(*code) : 0;
  const std::size_t entrySize = kEntryHead + 2 * length + 4;
  const std::uint64_t number = get(bytes, at + 4, 4);
  const bool headSane = code && bytes[at + 1] == 0 && get(bytes, at + 2, 2) == length;
  if (!headSane) {
    // A cut leaves what it keeps of a head as it was written: a head that
    // makes no sense is damage, unless too few bytes follow it for any
    // entry at all (a tail a crash left unwritten).
    if (left >= kSmallestEntry) throw damagedAt(at, JournalDamage::kNotARecord);
    contents.tornAt = at;
    return bytes.size();
  }
  if (number < 1 || number > 32767) {
    FileFault fault = damaged(JournalDamage::kNumberNobodyHas, at).fault();
    fault.number = static_cast<std::int32_t>(contents.entries.size() + 1);
    fault.value = number;
    throw FileFailure(std::move(fault));
  }
  if (left < entrySize) {
    contents.tornAt = at;
    return bytes.size();
  }
  if (get(bytes, at + entrySize - 4, 4) != crcOf(bytes.data() + at, entrySize - 4)) {
    throw damagedAt(at, JournalDamage::kEntryCheck);
  }
  JournalEntry entry;
  entry.file = *code;
  entry.number = static_cast<std::uint32_t>(number);
  entry.lengthBefore = get(bytes, at + 8, 8);
  entry.before.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + kEntryHead),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + kEntryHead + length));
  entry.after.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + kEntryHead + length),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + kEntryHead + 2 * length));
  contents.entries.push_back(std::move(entry));
  return at + entrySize;
}

}  // namespace

JournalContents readJournal(Directory& files, const std::string& name) {
  const auto cannot = [&](FileAction action, int error) {
    FileFault fault = journalFault(FileFault::Kind::kCannot, name);
    fault.action = action;
    fault.error = error;
    return FileFailure(std::move(fault));
  };
  std::unique_ptr<RandomFile> file;
  if (int error = files.openRecordFile(name, true, &file); error != 0) throw cannot(FileAction::kOpen, error);
  std::uint64_t size = 0;
  if (int error = file->size(&size); error != 0) throw cannot(FileAction::kRead, error);
  Bytes bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (int error = file->readAt(0, bytes, &got); error != 0 || got != bytes.size()) {
    throw cannot(FileAction::kRead, error != 0 ? error : EIO);
  }

  JournalContents contents;
  const auto damaged = [&](JournalDamage damage, std::uint64_t at) {
    FileFault fault = journalFault(FileFault::Kind::kJournalDamaged, name);
    fault.damage = damage;
    fault.at = at;
    return FileFailure(std::move(fault));
  };
  // A run makes its journal's header durable before its first write: one cut
  // inside its header (a kill at the start) records nothing.
  const auto stoppedBeforeItWrote = [&](std::size_t headerSize) {
    FileFault fault = journalFault(FileFault::Kind::kJournalShort, name);
    fault.value = bytes.size();
    fault.at = headerSize;
    return FileFailure(std::move(fault));
  };
  const std::size_t magic = std::min(bytes.size(), sizeof kMagic);
  if (!std::equal(kMagic, kMagic + magic, bytes.begin())) throw damaged(JournalDamage::kNotAJournal, 0);
  if (bytes.size() < 10) throw stoppedBeforeItWrote(kJournalHeaderSize);
  const std::uint64_t version = get(bytes, 8, 2);
  if (version < 1 || version > kJournalVersion) {
    FileFault fault = journalFault(FileFault::Kind::kJournalVersion, name);
    fault.value = version;
    throw FileFailure(std::move(fault));
  }
  const std::size_t headerSize = version == 1 ? kHeaderOfVersion1 : version == 2 ? kHeaderOfVersion2 : kJournalHeaderSize;
  if (bytes.size() < headerSize) throw stoppedBeforeItWrote(headerSize);
  if (get(bytes, headerSize - 4, 4) != crcOf(bytes.data(), headerSize - 4)) {
    throw damaged(JournalDamage::kHeaderCheck, 0);
  }
  if (version == 2) {
    JournalGame game;
    game.ships = {get(bytes, 12, 8), get(bytes, 20, 8)};
    game.players = {get(bytes, 28, 8), get(bytes, 36, 8)};
    game.births = false;
    contents.game = game;
  } else if (version == kJournalVersion) {
    JournalGame game;
    game.ships = {get(bytes, 12, 8), get(bytes, 20, 8), get(bytes, 28, 8)};
    game.players = {get(bytes, 36, 8), get(bytes, 44, 8), get(bytes, 52, 8)};
    contents.game = game;
  }

  for (std::size_t at = headerSize; at < bytes.size();) at = readPart(bytes, at, contents, damaged);
  return contents;
}

}  // namespace gx
