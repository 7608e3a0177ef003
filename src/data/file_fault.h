#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace gx {

// What a file operation was doing when it failed.
enum class FileAction : std::uint8_t {
  kExamine,     // asking the system for the file's identity
  kFindLength,  // asking for its length
  kRead,        // a read of a record, or of the whole file
  kReadEnd,     // the read of the bytes a cut is to take away
  kWrite,       // a write and its fdatasync
  kCutBack,     // a truncate and its fdatasync
  kOpen,
  kCreate,
};

// How an undo journal read back is damaged.
enum class JournalDamage : std::uint8_t {
  kNotAJournal,        // it does not begin as one
  kHeaderCheck,        // its header fails its CRC
  kEndMark,            // its end mark, at at, is damaged
  kAfterEndMark,       // bytes follow its end mark at at
  kEntryCheck,         // entry number, at at, fails its CRC
  kWithdrawsAnother,   // entry number, at at, withdraws a write not the one before it
  kNotARecord,         // entry number, at at, is not a record of a data file
  kNumberNobodyHas,    // entry number names value, which no ship or player has
};

// What went wrong with a data file or the undo journal, as data: the run
// words it. The fields a kind uses are named beside it.
struct FileFault {
  enum class Kind : std::uint8_t {
    kNone,
    kCannot,             // action on file (entity number, from byte at, when number >= 0) failed with error
    kReplaced,           // file's name names another file now (error: why it could not be looked at, or 0)
    kMatchesButForCase,  // no file is named file; names match it but for case
    kOneFileUnderTwoNames,  // names[0] and names[1] are one file
    kJournalExists,      // the undo journal file exists already
    kJournalGone,        // the undo journal file is gone (error), or another file (0), before an entry
    kJournalWithdrawn,   // the journal's write (error) failed while it withdrew the entry of entity number;
                         // cutError: why it could not be cut back to before that entry, or 0
    kJournalShort,       // the undo journal file is value bytes long, shorter than its header of at bytes
    kJournalVersion,     // the undo journal file is of format version value
    kJournalDamaged,     // the undo journal file is damaged: damage
  };
  Kind kind = Kind::kNone;
  FileAction action = FileAction::kRead;
  // The file's name as the run opened it; for the journal's kinds, the journal's.
  std::string file;
  // What a number of the file counts ("ship", "player", "corporation"), and
  // the number, or -1 where the fault concerns the whole file.
  std::string entity;
  std::int32_t number = -1;
  std::uint64_t at = 0;
  int error = 0;
  int cutError = 0;
  bool journal = false;  // the fault is the undo journal's
  std::uint64_t value = 0;
  JournalDamage damage = JournalDamage::kNotAJournal;
  std::vector<std::string> names;

  bool failed() const { return kind != Kind::kNone; }
};

// A file fault that ends what was under way, where no caller can go on: a
// read the run's judgement stands on, an open, a journal that cannot be
// read. The words are the run's.
class FileFailure : public std::exception {
 public:
  explicit FileFailure(FileFault fault) : fault_(std::move(fault)) {}
  const FileFault& fault() const { return fault_; }
  const char* what() const noexcept override { return "a file operation failed"; }

 private:
  FileFault fault_;
};

// What became of the part of a failed write that may have reached the file.
enum class PutBack : std::uint8_t {
  kNothingStands,  // none of it is there: nothing to put back
  kTakenBack,      // what of it reached the file was taken back
  kLeft,           // another writer wrote into the record meanwhile: left to him
  kCutByAnother,   // another writer cut the file inside the record meanwhile
  kKeptChanging,   // the record kept changing while its put-back was journaled: part may stand
  kFailed,         // the put-back failed in turn (putBackFault): part may stand
};

// A write that failed: why, and what became of what of it reached the file.
struct WriteFailure {
  FileFault fault;
  PutBack putBack = PutBack::kNothingStands;
  FileFault putBackFault{};
  // Part of the write may stand in the file.
  bool mayStand() const { return putBack == PutBack::kKeptChanging || putBack == PutBack::kFailed; }
};

}  // namespace gx
