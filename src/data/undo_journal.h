#pragma once

// The undo journal: before each record a run writes, one entry with the
// record as it was and as it is about to be, made durable before the record
// write starts, so that after a crash at any moment the journal knows every
// write that may have reached a file.
//
// Layout, integers little-endian:
//   header  8 bytes  magic "GXSHPUND"
//           2        format version, 3
//           2        0
//           8, 8, 8  GXSHIP.DAT's identity as the run opened it: device, file,
//                    birth time (0 where the system keeps none)
//           8, 8, 8  GXUSER.DAT's, alike
//           4        CRC-32 of the 60 bytes before it
//           (Formats 1 and 2 are still read: 1 has no identities, a 16-byte
//           header; 2 has device and file alone, a 48-byte header.)
//   entry   1        the data file: 1 GXSHIP.DAT, 2 GXUSER.DAT
//           1        0
//           2        record length L (156 or 1426)
//           4        number n (record n + 1)
//           8        the file's length before the write
//           L        the record before the write (NUL past the end of the file)
//           L        the record the run writes
//           4        CRC-32 of the entry's bytes before it
//   withdrawal 1     0x80 + the data file's code
//           1        0
//           2        0
//           4        number n
//           8        0
//           4        CRC-32 of the 16 bytes before it
//           The write of the entry before it, of the same record, was never
//           made (another writer changed the record first): it is no entry.
//   A take-back (of a new ship whose player was not moved, or of a write
//   that failed) is an entry like any other, the record going back; one
//   that cuts an appended record off has NUL bytes for its after image.
//   end mark 16      NUL bytes: file code 0, record length 0, number 0, length 0
//           4        CRC-32 of those 16 bytes
// The end mark closes the journal of a run that ended (normally, stopping
// with a message, or by a signal such as Ctrl-C, which comes only between
// repairs) after its last write; a journal without it was cut off, or an
// entry of it could not be written (no end mark follows one).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/file_fault.h"
#include "platform/files.h"

namespace gx {

inline constexpr std::size_t kJournalHeaderSize = 64;
inline constexpr std::uint16_t kJournalVersion = 3;

// The data file of an entry, as its code byte names it.
enum class JournalFile : std::uint8_t { kShip = 1, kPlayer = 2 };

struct JournalEntry {
  JournalFile file = JournalFile::kShip;
  std::uint32_t number = 0;
  std::uint64_t lengthBefore = 0;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

// What tells the game's files from another game's: the ship and player
// files as the run opened them.
struct JournalGame {
  FileIdentity ships;
  FileIdentity players;
  bool births = true;  // false in a journal of format 2, which names no birth times
  bool operator==(const JournalGame&) const = default;
};

// The data file of a journal file code, its record length and what its numbers count.
const char* journalDataFileName(JournalFile file);
std::size_t journalRecordLength(JournalFile file);
const char* journalEntity(JournalFile file);

class UndoJournal {
 public:
  // Creates the journal, which must not exist yet, and makes its header
  // durable. Throws FileFailure naming the journal and the reason.
  static std::unique_ptr<UndoJournal> create(Directory& files, const std::string& name, const JournalGame& game);
  ~UndoJournal() { standDown(); }
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  // Appends the entry and makes it durable, once the journal's name still
  // names the journal. An append that fails is cut back to the last whole
  // entry. No fault, or why it was not made.
  FileFault record(const JournalEntry& entry);
  // Appends the end mark, durably: the run has made its last write. No
  // fault, or why it was not made. REQUIRES: !failed().
  FileFault close();
  // Appends, durably, that the write of the last entry, of number n of the
  // file, was never made. When that cannot be written, the journal is cut
  // back to before that entry, and the fault says whether that was done.
  FileFault withdraw(JournalFile file, std::uint32_t number);
  // Whether an entry or a withdrawal could not be written: no end mark may
  // follow then.
  bool failed() const { return failed_; }
  // Whether no entry has been recorded.
  bool recordsNothing() const { return end_ == kJournalHeaderSize; }
  // Closes the journal and removes it, for a run that wrote nothing, unless
  // its name no longer names it. 0 or the error.
  int remove();
  const std::string& name() const { return name_; }
  const FileIdentity& identity() const { return identity_; }

 private:
  UndoJournal(Directory& files, std::string name, std::unique_ptr<RandomFile> file);
  FileFault fault(FileAction action, int error) const;
  // Appends bytes durably, or cuts the journal back to its end and says why.
  FileFault append(const std::vector<std::uint8_t>& bytes);
  // Should a signal end the run from now on, the end mark is written first,
  // where the journal ends now.
  void closeIfKilled();
  // From now on a signal ends the run as it would without a journal.
  void standDown();
  // The journal's last act (signals.h): what lastAct_ says, through its own
  // file's calls alone, which are safe in a signal handler.
  static void actLast(void* journal);
  static std::vector<std::uint8_t> endMark();

  // What a signal that ends the run does to the journal first: until the
  // first entry it removes the journal, which records no write; from then
  // on it writes the end mark at markAt_, once the last entry is made; once
  // the journal is closed, removed or failed, nothing. Changed only within a
  // SignalHold.
  enum class OnSignal : std::uint8_t { kNothing, kRemove, kEnd };
  OnSignal onSignal_ = OnSignal::kNothing;
  std::uint64_t markAt_ = 0;
  std::vector<std::uint8_t> mark_;

  Directory& files_;
  std::string name_;
  std::unique_ptr<RandomFile> file_;
  FileIdentity identity_;
  std::uint64_t end_ = 0;
  // Where the last entry begins.
  std::uint64_t lastEntry_ = 0;
  bool failed_ = false;
};

struct JournalContents {
  std::vector<JournalEntry> entries;  // oldest first
  std::optional<std::uint64_t> tornAt;  // where a last entry cut short begins
  bool ended = false;                 // it ends in its end mark
  bool endMarkCut = false;            // that end mark cut short: the run had ended its writes
  std::optional<JournalGame> game;    // none in a journal of format 1
};

// Reads a whole journal. Only the last entry may be torn, and only by being
// cut short; an entry of its whole length that fails its CRC, a head that
// makes no sense with the bytes of an entry after it, bytes after the end
// mark or a journal shorter than its header are damage and throw FileFailure
// naming the journal and the offset.
JournalContents readJournal(Directory& files, const std::string& name);

}  // namespace gx
