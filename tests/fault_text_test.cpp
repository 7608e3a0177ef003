/*
 * Pins the exact sentences that faultText and writeFailureText make from fault values, without
 * touching a file. Three helpers fill in the fields that a ship file fault, a journal fault and a
 * damaged journal have in common, and the tests set the rest by hand. The system's part of a
 * message, such as "No space left on device", comes from the errno value in the fault, so the
 * expected texts hold for the platform's own wording.
 */
#include "repair/fault_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace gx {
namespace {

// Builds a fault on the ship file. A negative number means that the fault concerns the file and no
// single record, and the text then names neither ship nor byte. Otherwise the offset is the number
// times the record length: ship 12 is at 12 * 156 = 1872.
FileFault shipFault(FileAction action, std::int32_t number, int error) {
  FileFault fault;
  fault.kind = FileFault::Kind::kCannot;
  fault.action = action;
  fault.file = "GXSHIP.DAT";
  fault.entity = "ship";
  fault.number = number;
  // The sign is tested before the cast, because -1 as an unsigned 64-bit value would become a huge
  // offset.
  fault.at = number >= 0 ? static_cast<std::uint64_t>(number) * 156 : 0;
  fault.error = error;
  return fault;
}

// The journal flag makes the text say "the undo journal fix.undo" where a data file is given by
// its bare name. Action and error stay at their defaults for the caller to set.
FileFault journalFault(FileFault::Kind kind) {
  FileFault fault;
  fault.kind = kind;
  fault.file = "fix.undo";
  fault.journal = true;
  return fault;
}

// Reuses the general fields for the journal: number is the entry and at is its offset in the
// journal. The value is needed only where the text quotes one, as with the number 40000 that
// nobody has.
FileFault damaged(JournalDamage damage, std::int32_t entry, std::uint64_t at, std::uint64_t value = 0) {
  FileFault fault = journalFault(FileFault::Kind::kJournalDamaged);
  fault.damage = damage;
  fault.number = entry;
  fault.at = at;
  fault.value = value;
  return fault;
}

// Each kind of fault as the operator reads it: the data layer only says
// what happened, and these are the words.
TEST(FaultText, EveryKindOfFaultInTheOperatorsWords) {
  // Starts from an ordinary ship file fault and changes the kind, which is enough to select
  // another sentence; the action is then not mentioned.
  FileFault replaced = shipFault(FileAction::kWrite, -1, 0);
  replaced.kind = FileFault::Kind::kReplaced;
  FileFault matches = shipFault(FileAction::kOpen, -1, 0);
  matches.kind = FileFault::Kind::kMatchesButForCase;
  matches.names = {"gxship.dat", "GXShip.dat"};
  // Built from nothing, with no file set, since this sentence takes both of its names from the
  // list.
  FileFault twoNames;
  twoNames.kind = FileFault::Kind::kOneFileUnderTwoNames;
  twoNames.names = {"GXSHIP.DAT", "GXUSER.DAT"};
  FileFault journalWrite = journalFault(FileFault::Kind::kCannot);
  journalWrite.action = FileAction::kWrite;
  journalWrite.error = ENOSPC;
  FileFault gone = journalFault(FileFault::Kind::kJournalGone);
  gone.error = ENOENT;
  // Copied from the failed journal write so that it keeps the action and ENOSPC, which form the
  // first half of its sentence. The player and number added here name the entry that was cut back.
  FileFault withdrawn = journalWrite;
  withdrawn.kind = FileFault::Kind::kJournalWithdrawn;
  withdrawn.entity = "player";
  withdrawn.number = 7;
  FileFault notCut = withdrawn;
  // This error alone separates the two withdrawn cases: left at its default the text says the
  // journal was cut back, and set it says that it could not be and gives the second reason in
  // brackets.
  notCut.cutError = EIO;
  FileFault shortJournal = journalFault(FileFault::Kind::kJournalShort);
  // Here value is the length the journal has and at is the length its header needs, so the text
  // reads 30 bytes against 64.
  shortJournal.value = 30;
  shortJournal.at = 64;
  FileFault version = journalFault(FileFault::Kind::kJournalVersion);
  version.value = 9;
  const struct {
    FileFault fault;
    const char* text;
  } cases[] = {
      {shipFault(FileAction::kRead, 12, EIO), "cannot read ship 12 of GXSHIP.DAT (at byte 1872): Input/output error"},
      {shipFault(FileAction::kFindLength, -1, EIO), "cannot find the length of GXSHIP.DAT: Input/output error"},
      {shipFault(FileAction::kReadEnd, -1, EIO), "cannot read the end of GXSHIP.DAT: Input/output error"},
      {shipFault(FileAction::kCutBack, -1, ENOSPC), "cannot cut back GXSHIP.DAT: No space left on device"},
      {replaced, "GXSHIP.DAT was replaced by another file during the run (a new file under its name); nothing more "
                 "was written to it"},
      {matches, "cannot open GXSHIP.DAT: there is no file of that name, and 2 files match it but for case: "
                "gxship.dat, GXShip.dat"},
      {twoNames, "GXSHIP.DAT and GXUSER.DAT are one file under two names (a link), and the game keeps them apart; "
                 "nothing was done"},
      {journalWrite, "cannot write the undo journal fix.undo: No space left on device"},
      {journalFault(FileFault::Kind::kJournalExists),
       "the undo journal fix.undo exists already; an old journal is never overwritten"},
      {gone, "the undo journal fix.undo is gone (No such file or directory), so it could not hold the next write; "
             "stopped before it"},
      {withdrawn, "cannot write the undo journal fix.undo: No space left on device; it was cut back to before the "
                  "entry of player 7, whose write was never made"},
      {notCut, "cannot write the undo journal fix.undo: No space left on device; nor could it be cut back to before "
               "the entry of player 7 (Input/output error), whose write was never made"},
      {shortJournal, "the undo journal fix.undo is 30 bytes long, shorter than its 64-byte header: the run was "
                     "stopped before it wrote anything (or the journal was cut there); nothing was put back"},
      {version, "the undo journal fix.undo is of format version 9, which this program does not know; nothing was "
                "put back"},
      {damaged(JournalDamage::kNotAJournal, 0, 0),
       "the undo journal fix.undo is damaged: it does not begin as an undo journal; nothing was put back"},
      {damaged(JournalDamage::kHeaderCheck, 0, 0),
       "the undo journal fix.undo is damaged: its header fails its CRC; nothing was put back"},
      {damaged(JournalDamage::kEndMark, 0, 420),
       "the undo journal fix.undo is damaged: its end mark at offset 420 is damaged; nothing was put back"},
      {damaged(JournalDamage::kAfterEndMark, 0, 420),
       "the undo journal fix.undo is damaged: bytes follow its end mark at offset 420; nothing was put back"},
      {damaged(JournalDamage::kEntryCheck, 2, 400),
       "the undo journal fix.undo is damaged: entry 2 at offset 400 fails its CRC; nothing was put back"},
      {damaged(JournalDamage::kWithdrawsAnother, 3, 64),
       "the undo journal fix.undo is damaged: entry 3 at offset 64 withdraws a write that is not the one before "
       "it; nothing was put back"},
      {damaged(JournalDamage::kNotARecord, 1, 64),
       "the undo journal fix.undo is damaged: entry 1 at offset 64 is not a record of a data file; nothing was "
       "put back"},
      {damaged(JournalDamage::kNumberNobodyHas, 1, 64, 40000),
       "the undo journal fix.undo is damaged: entry 1 names number 40000, which no ship or player has; nothing "
       "was put back"},
  };
  // Compares whole sentences, so a change of a comma or of the closing "nothing was put back"
  // fails the case.
  for (const auto& c : cases) EXPECT_EQ(faultText(c.fault), c.text);
}

// A failed write's text is the fault itself followed by what became of the bytes that reached the
// file. Only kFailed brings a second fault, whose own text is placed inside the sentence; the
// other cases pass an empty one.
TEST(FaultText, AFailedWriteSaysWhatBecameOfWhatReachedTheFile) {
  const FileFault write = shipFault(FileAction::kWrite, 2, EIO);
  // Ship 2 starts at byte 2 * 156 = 312. With kNothingStands this is the whole message, with
  // nothing added.
  const std::string base = "cannot write ship 2 of GXSHIP.DAT (at byte 312): Input/output error";
  const struct {
    PutBack putBack;
    FileFault putBackFault;
    std::string text;
  } cases[] = {
      {PutBack::kNothingStands, {}, base},
      {PutBack::kTakenBack, {}, base + "; what of it reached the file was taken back"},
      {PutBack::kLeft, {}, base + "; another writer wrote into the record meanwhile, so it was left to him"},
      {PutBack::kCutByAnother, {}, base + "; another writer cut the file inside the record meanwhile"},
      {PutBack::kKeptChanging, {},
       base + "; and then the record kept changing while its put-back was journaled, so ship 2 may hold part of the "
              "write"},
      {PutBack::kFailed, shipFault(FileAction::kWrite, 2, ENOSPC),
       base + "; and then cannot write ship 2 of GXSHIP.DAT (at byte 312): No space left on device, so ship 2 may "
              "hold part of the write"},
  };
  for (const auto& c : cases) {
    const WriteFailure failure{write, c.putBack, c.putBackFault};
    EXPECT_EQ(writeFailureText(failure), c.text);
    // True for just the two outcomes whose text ends in "may hold part of the write". The fault
    // injection tests search standard error for those words to excuse a damaged record, so text
    // and flag have to change together.
    EXPECT_EQ(failure.mayStand(), c.putBack == PutBack::kKeptChanging || c.putBack == PutBack::kFailed);
  }
}

}  // namespace
}  // namespace gx
