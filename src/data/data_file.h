#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/file_fault.h"
#include "platform/files.h"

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

// The largest block that a data file reads ahead, as cat reads a file.
inline constexpr std::size_t kReadAhead = 128 * 1024;
// The room a block has past that, for a record past the file's end: more
// than the longest record (1426 bytes).
inline constexpr std::size_t kBlockSlack = 4096;

// The bytes of a record that a write covers, from byte at on; a length of 0
// covers the bytes from the first to the last that the write changes.
struct RecordField {
  std::size_t at = 0;
  std::size_t length = 0;
};

// The block a data file reads ahead, for reads on which nothing is decided:
// records read one after another come from one read of the file, in a
// window that starts at one record and doubles with each block read on from
// the last, up to the limit; a read elsewhere starts small again. Its bytes
// may be as old as the block.
class ReadAheadBlock {
 public:
  explicit ReadAheadBlock(std::size_t recordLength) : recordLength_(recordLength) {}
  // Points record at the record at offset where it lies in the block (NUL
  // past the end of the file), reading a new block from file when the block
  // does not hold it; 0 or the read's error. Good until the next view.
  // REQUIRES: limit() is a record or more.
  int view(RandomFile& file, std::uint64_t offset, std::span<const std::uint8_t>* record);
  // Reads a new block from offset on, of window bytes (whole records, one
  // at least, the limit at most); 0 or the read's error.
  int fill(RandomFile& file, std::uint64_t offset, std::size_t window);
  // Makes the block hold the span bytes of records from offset on (as far as
  // the limit), as view would record by record: nothing when it holds them;
  // else a new block from offset, of the span, or, read on from the block,
  // of the doubled window when that is more. 0 or the read's error.
  int cover(RandomFile& file, std::uint64_t offset, std::size_t span);
  // The next read reads the file again.
  void drop() {
    filled_ = 0;
    atEnd_ = false;
    window_ = 0;
  }
  // Drops the block and gives its memory back, for another file's block.
  void release() {
    drop();
    bytes_.reset();
    capacity_ = 0;
  }
  // Drops the block and gives its memory to next (another file's block,
  // dropped too), which then reads into memory already touched.
  void giveTo(ReadAheadBlock& next) {
    next.release();
    next.bytes_ = std::move(bytes_);
    next.capacity_ = capacity_;
    release();
  }
  // Whether the block holds the whole record at offset: the file reached
  // past it when the block was read.
  bool holdsWhole(std::uint64_t offset) const {
    return offset >= start_ && offset + recordLength_ <= start_ + filled_;
  }
  // The record at offset where it lies in the block, when the block holds it
  // whole; else null (view reads it). Inline: the scans take most records so.
  const std::uint8_t* whole(std::uint64_t offset) const {
    return holdsWhole(offset) ? bytes_.get() + (offset - start_) : nullptr;
  }
  // How many records from offset on the block holds whole, one after
  // another: 0 when it holds not even the first.
  std::size_t wholeRecordsFrom(std::uint64_t offset) const {
    return offset >= start_ && offset < start_ + filled_
               ? static_cast<std::size_t>(start_ + filled_ - offset) / recordLength_
               : 0;
  }
  // The largest block, in bytes: 0, or less than a record, reads nothing ahead.
  void limit(std::size_t bytes) { limit_ = bytes; }
  std::size_t limit() const { return limit_; }

 private:
  std::size_t recordLength_;
  // The file's bytes from start_ on, as read then (capacity_ bytes in all),
  // and, when the file ended within them (atEnd_), a record's worth of NUL
  // bytes after them.
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
  bool atEnd_ = false;
  std::size_t window_ = 0;
  std::size_t limit_ = kReadAhead;
};

// One open data file of fixed-length records. Corporations, ships and players
// are numbered from 1, and number n lives in record n + 1. A failing read
// throws FileFailure naming the file, the record and the reason; the writes
// return every outcome, failures included.
class DataFile {
 public:
  // entity names what a number counts, for messages: "ship", "player", "corporation".
  // files: where the file was opened by its name, to tell whether that name
  // still names this file before each write; none for a file opened otherwise.
  DataFile(std::string name, std::size_t recordLength, std::string entity, std::unique_ptr<RandomFile> file,
           Directory* files = nullptr);

  const std::string& name() const { return name_; }
  std::uint64_t fileLength();
  std::size_t recordLength() const { return recordLength_; }
  // Reads number n into buffer (of the record length); bytes past the end of the file read as NUL.
  void readRecord(std::int32_t n, std::span<std::uint8_t> buffer);
  // Reads number n as readRecord does; no fault, or why it could not.
  FileFault readNow(std::int32_t n, std::span<std::uint8_t> buffer);
  // The file's length and number n's record as they are now, for a write's
  // judgement; no fault, or why they could not be read.
  FileFault lookNow(std::int32_t n, std::uint64_t* length, std::span<std::uint8_t> record);
  // Reads number n as readRecord does, from the block read ahead
  // (ReadAheadBlock), for reads on which nothing is decided: the scans, the
  // search's judgement and report of a ship. Its bytes may be as old as the
  // block.
  void readAhead(std::int32_t n, std::span<std::uint8_t> buffer);
  // Number n as readAhead reads it, where it lies in the block, without a
  // copy: good until the next read of this file. View is the record's view
  // type (ShipView, PlayerView).
  template <typename View>
  View viewAhead(std::int32_t n) {
    const std::uint8_t* in = block_.whole(recordOffset(n, recordLength_));
    return View(std::span<const std::uint8_t, View::kLength>(in != nullptr ? in : viewAheadBytes(n).data(),
                                                             View::kLength));
  }
  // Visits numbers first to last in increasing order, each as viewAhead
  // serves it: visit(n, view) with View as there. The records a block holds
  // are visited in one loop over it, with no look at the block for each.
  // visit reads nothing of this file. Inline: the scans visit every record.
  // Throws FileFailure as readAhead does.
  template <typename View, typename Visit>
  void visitAhead(std::int32_t first, std::int32_t last, Visit&& visit) {
    static_assert(View::kLength > 0);
    assert(recordLength_ == View::kLength);
    // All of them are to be read: the first block is as large as the limit
    // allows, not a record that doubles block by block.
    if (first <= last) readAheadSpan(first, last);
    std::int32_t n = first;
    while (n <= last) {
      const std::uint64_t offset = recordOffset(n, recordLength_);
      const std::size_t held = block_.wholeRecordsFrom(offset);
      if (held == 0) {
        // Not in the block: the read of the next one.
        visit(n, View(std::span<const std::uint8_t, View::kLength>(viewAheadBytes(n).data(), View::kLength)));
        ++n;
        continue;
      }
      const std::int32_t end =
          held > static_cast<std::size_t>(last - n) ? last : n + static_cast<std::int32_t>(held) - 1;
      const std::uint8_t* at = block_.whole(offset);
      for (; n <= end; ++n, at += View::kLength) {
        visit(n, View(std::span<const std::uint8_t, View::kLength>(at, View::kLength)));
      }
    }
  }
  // Reads numbers first to last anew, in one read of the span they cover
  // (as far as the block's limit), for readAhead and viewAhead to serve:
  // records on which the next moments decide, read at this one.
  void readFresh(std::int32_t first, std::int32_t last);
  // Numbers first to last for viewAhead to serve as readAhead would, in one
  // read of their span where the block does not hold them: read ahead as
  // far as the search walks on, but never, after a dropped block, past what
  // is asked for.
  void readAheadSpan(std::int32_t first, std::int32_t last);
  // Whether number n lies whole in the block read ahead: the file reached
  // past it when the block was read (a block read at this moment answers
  // for the file's length as a new look at it would).
  bool wholeInBlock(std::int32_t n) const { return block_.holdsWhole(recordOffset(n, recordLength_)); }
  // Drops the block read ahead: the next readAhead reads the file again.
  // Every write, take-back and cut drops it; the run drops it at each key.
  void dropBlock() { block_.drop(); }
  // Drops it and gives its memory to next's block, whatever is made in
  // between: for the player file's scan, after the ship file's.
  void passBlockTo(DataFile& next) { block_.giveTo(next.block_); }
  // The largest block read ahead, in bytes: 0, or less than a record, reads
  // every record on its own.
  void limitReadAhead(std::size_t bytes) { block_.limit(bytes); }

  // The record and the file's length as they are right before a write, for
  // the writer's judgement.
  struct RecordNow {
    std::span<const std::uint8_t> bytes;
    std::uint64_t fileLength = 0;
  };
  // The judgement of a record right before a write: it passes, or is
  // refused for a reason of the caller's own, which the result carries back.
  // A judgement that could not read what it judges says why in fault.
  struct Verdict {
    bool passes = true;
    std::uint8_t reason = 0;
    FileFault fault{};
  };
  static Verdict passes() { return {}; }
  static Verdict refused(std::uint8_t reason, FileFault fault = {}) { return {false, reason, std::move(fault)}; }
  using Judge = std::function<Verdict(const RecordNow&)>;
  using Field = RecordField;
  // What became of a write, and why. The bytes a write changes are those of
  // its field where target differs from seen; they are judged together,
  // never one by one, since a byte another writer set to the value it held
  // cannot be told from one nobody wrote.
  enum class [[nodiscard]] Written : std::uint8_t {
    kYes,           // made, durable, and read again after its fdatasync
    kUnchanged,     // every byte it changes holds its target already: nothing to write
    kHeld,          // another writer changed a byte it changes since it was seen: the record is his, untouched
    kRefused,       // the record as it is now failed the judgement: nothing written
    kKeptChanging,  // another writer changed the record while each of its journal entries was made durable
    kPastTheEnd,    // the record lies past the one just beyond the file's end: nothing written
    kCutShort,      // the file ends inside the write's field: nothing written, no field is split
    kNotBegun,      // failed before any of it reached the file (a read, the name's check, the journal): failure
    kFailed,        // its write or fdatasync failed: failure, with what became of what reached the file
    kUnread,        // made and durable, but reading it again failed (failure): it stands
  };
  // How the bytes the write changes must stand right before it.
  enum class Claim : std::uint8_t {
    kWhole,  // every one of them still holds seen
    kTorn,   // each holds seen or target (a write that failed part way): those holding seen go
  };
  // One change of number n's record: what the program last saw there, and
  // what the bytes of the field are to hold.
  struct Change {
    std::int32_t number = 0;
    std::span<const std::uint8_t> seen;    // REQUIRES: one record long
    std::span<const std::uint8_t> target;  // REQUIRES: one record long
    Field field{};  // within the record; length 0: from the first byte it changes to the last
    Claim claim = Claim::kWhole;
  };
  // What became of a change, and the record as read right after it was
  // made durable (kRefused: as the judgement saw it; else empty); kRefused:
  // the judgement's reason (and its fault, in failure); kNotBegun, kFailed,
  // kUnread: the failure.
  struct [[nodiscard]] Result {
    Written outcome = Written::kRefused;
    std::vector<std::uint8_t> afterwards;
    std::uint8_t refusal = 0;
    WriteFailure failure{};
    bool made() const { return outcome == Written::kYes; }
  };
  // The one write of every change the program makes, forward or back.
  // - The bytes it changes (of its field, where target differs from seen)
  //   must all still hold seen (kTorn: seen or target); else the record is
  //   another writer's, and nothing is written (kHeld). A byte that does
  //   not hold what was seen is never written; the field's other bytes go
  //   out whole with it (a two-byte number is never torn).
  // - Right before the write the record is read and judged (kRefused). A
  //   record wholly past the file's end is appended whole, only where the
  //   file ends (else kPastTheEnd); a field the end cuts short is never
  //   written (kCutShort).
  // - With a journal, the entry is made durable first and the record read
  //   and judged again: a refused one withdraws it (kRefused); a changed one
  //   withdraws it and tries again, 4 times in all (then kKeptChanging).
  // - kYes: durable, and read again into Result::afterwards.
  // - A write that fails (kFailed) is taken back through this same write,
  //   and the failure says how that went; a failure before the write began
  //   (kNotBegun) left the file untouched; a failed reading afterwards
  //   (kUnread) leaves the write standing. Nothing here throws but the
  //   judge.
  [[nodiscard]] Result write(const Change& change, const Judge& judge = {});
  // How a record appended by the program was taken back.
  enum class [[nodiscard]] TakenBack : std::uint8_t {
    kEmptied,   // it became NUL bytes in place, a free record: the file keeps its length
    kCut,       // a torn append (the file ends inside it, with the program's bytes alone) was cut off
    kLeft,      // another writer wrote into it: his, left whole
    kNotThere,  // the file no longer reaches it: nothing of it to take back
    kFailed,    // the take-back failed (failure): part of it, or all, may stand
  };
  struct [[nodiscard]] TakeBack {
    TakenBack outcome = TakenBack::kNotThere;
    WriteFailure failure{};
  };
  // Takes back number n, which the program appended and last saw holding
  // ours. A whole record is never cut away beside the game: its bytes become
  // NUL in place, by write, when every byte of ours is still there. Only a
  // torn append is cut, when every byte from its start to the file's end is
  // still ours, as read right before the cut (and journaled, with a
  // journal).
  [[nodiscard]] TakeBack takeBackAppend(std::int32_t n, std::span<const std::uint8_t> ours);
  enum class CutBack : std::uint8_t {
    kCut,       // cut back, durably
    kNotStill,  // the file no longer ends so, or its tail changed: nothing cut
    kFailed,    // the read of its end, the cut or its fdatasync failed (fault)
  };
  struct [[nodiscard]] Cut {
    CutBack outcome = CutBack::kNotStill;
    FileFault fault{};
  };
  // Cuts the file back to length, durably, when it still ends where it was
  // seen to, with tail, the bytes from length on, still there, as read right
  // before the cut. Never journaled: for the undo, whose cut goes back to
  // what the journal found.
  Cut cutBackIfStill(std::uint64_t length, std::span<const std::uint8_t> tail);
  // Why a write of number n would fail before it began: the file cannot be
  // written (opened for reading only) or its name no longer names it; or
  // no fault.
  FileFault checkWritable(std::int32_t n);
  // Why the file cannot be written (it was opened for reading only), or 0.
  int writeRefusal() const { return file_->writeRefusal(); }
  // The file as the run opened it.
  const FileIdentity& identity() const { return identity_; }

  // From now on every record write is first entered in the journal, under
  // the file code given.
  void attachJournal(UndoJournal* journal, JournalFile fileCode);

 private:
  // The fault of action on number n (or, -1, on the whole file).
  FileFault fault(FileAction action, std::int32_t n, int error) const;
  [[noreturn]] void fail(FileAction action, std::int32_t n, int error) const;
  // Number n's bytes for viewAhead. REQUIRES: a record long.
  std::span<const std::uint8_t> viewAheadBytes(std::int32_t n);

  // The runs of bytes [begin, end) of a record that a write makes.
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  // Writes the spans of target that write decided on, and makes them
  // durable; 0 or the error.
  int writeSpans(std::uint64_t offset, std::span<const std::uint8_t> target, const Spans& spans);
  // After a write of number n that failed with error: puts back what of it
  // reached the file, and says how that went.
  WriteFailure takeBackFailedWrite(std::int32_t n, std::span<const std::uint8_t> before,
                                   std::span<const std::uint8_t> after, std::uint64_t lengthBefore, Field field,
                                   int error);
  // Cuts a torn append of number n (the file ends inside it, from its start
  // on the bytes of ours alone), journaled: kCut, or kLeft when the file no
  // longer ends so, with nothing cut, or kFailed.
  TakeBack cutTornAppend(std::int32_t n, std::span<const std::uint8_t> now, std::uint64_t length);
  // Why the file's name names another file now, or no fault.
  FileFault notReplaced() const;

  std::string name_;
  std::size_t recordLength_;
  std::string entity_;
  std::unique_ptr<RandomFile> file_;
  Directory* files_ = nullptr;
  FileIdentity identity_;
  UndoJournal* journal_ = nullptr;
  JournalFile journalCode_{};
  ReadAheadBlock block_;
  // The record viewAhead reads on its own when nothing is read ahead.
  std::vector<std::uint8_t> single_;
  // While a failed write is taken back: a take-back that fails is not taken
  // back in turn.
  bool takingBack_ = false;
};

// The name under which the directory holds the data file: its own, or the one
// entry that matches it but for case. Throws FileFailure when none does
// (ENOENT) or more than one does, naming the candidates.
std::string findDataFile(Directory& files, const std::string& name);

// Throws FileFailure, naming both, when two of the names lead to one file (a
// hard link or a symbolic link to another): a record written as one would
// land in the other. Else the identities of the files they name, in order.
std::vector<FileIdentity> refuseOneFileUnderTwoNames(Directory& files, std::span<const std::string> names);

// Opens the file read-only and closes it again; 0 or the reason it failed.
int checkDataFile(Directory& files, const std::string& name);

// Opens the file for the run, with the best access the system grants, or
// for reading only.
DataFile openDataFile(Directory& files, const std::string& name, std::size_t recordLength,
                      const std::string& entity, bool readOnly = false);

}  // namespace gx
