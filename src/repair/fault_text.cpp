/*
 * Builds the operator's wording for a fault from the fields that its kind uses. writeFailureText
 * starts from faultText and adds what became of the record; faultText in turn hands plain failures
 * to cannotText and a damaged journal to damageText. The fields number, at and value change
 * meaning with the kind, so a case must read them as its kind means them. The texts end without a
 * full stop or line break, which lets one be built into another.
 */
#include "repair/fault_text.h"

#include "platform/files.h"

namespace gx {

namespace {

const char* actionText(FileAction action) {
  switch (action) {
    case FileAction::kExamine:
      return "examine";
    case FileAction::kFindLength:
      return "find the length of";
    case FileAction::kRead:
      return "read";
    case FileAction::kReadEnd:
      return "read the end of";
    case FileAction::kWrite:
      return "write";
    case FileAction::kCutBack:
      return "cut back";
    case FileAction::kOpen:
      return "open";
    case FileAction::kCreate:
      return "create";
  }
  // Reached by a value that no case lists. With no default case, a compiler can warn when a new
  // action is given no word.
  return "use";
}

// Here number is that of a journal entry and at is a byte offset in the journal, not a place in a
// data file.
std::string damageText(const FileFault& fault) {
  const std::string entry = "entry " + std::to_string(fault.number);
  const std::string at = std::to_string(fault.at);
  switch (fault.damage) {
    case JournalDamage::kNotAJournal:
      return "it does not begin as an undo journal";
    case JournalDamage::kHeaderCheck:
      return "its header fails its CRC";
    case JournalDamage::kEndMark:
      return "its end mark at offset " + at + " is damaged";
    case JournalDamage::kAfterEndMark:
      return "bytes follow its end mark at offset " + at;
    case JournalDamage::kEntryCheck:
      return entry + " at offset " + at + " fails its CRC";
    case JournalDamage::kWithdrawsAnother:
      return entry + " at offset " + at + " withdraws a write that is not the one before it";
    case JournalDamage::kNotARecord:
      return entry + " at offset " + at + " is not a record of a data file";
    case JournalDamage::kNumberNobodyHas:
      return entry + " names number " + std::to_string(fault.value) + ", which no ship or player has";
  }
  return "it cannot be read";
}

// "cannot <action> <what>: <reason>", for a data file's record or the whole
// file, or for the undo journal.
std::string cannotText(const FileFault& fault) {
  std::string message = std::string("cannot ") + actionText(fault.action);
  // The journal flag is tested first, so a journal fault can carry a record's entity and number
  // without being worded as that record's; the kJournalWithdrawn text relies on this. Without the
  // flag, a negative number means the whole file.
  if (fault.journal) {
    message += " the undo journal " + fault.file;
  } else if (fault.number >= 0) {
    // With kRead, entity "ship", number 7, file GXSHIP.DAT and at 1200, this gives "cannot read
    // ship 7 of GXSHIP.DAT (at byte 1200)", and the reason follows.
    message += " " + fault.entity + " " + std::to_string(fault.number) + " of " + fault.file + " (at byte " +
               std::to_string(fault.at) + ")";
  } else {
    message += " " + fault.file;
  }
  return message + ": " + fileErrorText(fault.error);
}

}  // namespace

std::string faultText(const FileFault& fault) {
  const std::string journal = "the undo journal " + fault.file;
  switch (fault.kind) {
    case FileFault::Kind::kNone:
      return "nothing failed";
    case FileFault::Kind::kCannot:
      return cannotText(fault);
    case FileFault::Kind::kReplaced:
      // An error of 0 means there is no system error to quote: the name is there, but leads to a
      // new file.
      return fault.file + " was replaced by another file during the run (" +
             (fault.error != 0 ? fileErrorText(fault.error) : std::string("a new file under its name")) +
             "); nothing more was written to it";
    case FileFault::Kind::kMatchesButForCase: {
      std::string list;
      // The separator goes before each name but the first: the names a and A give "a, A".
      for (const std::string& name : fault.names) list += (list.empty() ? "" : ", ") + name;
      return "cannot open " + fault.file + ": there is no file of that name, and " +
             std::to_string(fault.names.size()) + " files match it but for case: " + list;
    }
    // REQUIRES: two names at least, as at() throws std::out_of_range on fewer.
    case FileFault::Kind::kOneFileUnderTwoNames:
      return fault.names.at(0) + " and " + fault.names.at(1) +
             " are one file under two names (a link), and the game keeps them apart; nothing was done";
    case FileFault::Kind::kJournalExists:
      return journal + " exists already; an old journal is never overwritten";
    case FileFault::Kind::kJournalGone:
      return journal + (fault.error != 0 ? " is gone (" + fileErrorText(fault.error) + ")" : " is another file now") +
             ", so it could not hold the next write; stopped before it";
    case FileFault::Kind::kJournalWithdrawn: {
      const std::string entry = fault.entity + " " + std::to_string(fault.number);
      // Two errors can meet here: error says why the journal failed, cutError why it could not
      // then be cut back. Entity and number name the data record whose write was waiting on that
      // entry.
      if (fault.cutError != 0) {
        return cannotText(fault) + "; nor could it be cut back to before the entry of " + entry + " (" +
               fileErrorText(fault.cutError) + "), whose write was never made";
      }
      return cannotText(fault) + "; it was cut back to before the entry of " + entry + ", whose write was never made";
    }
    // Here value is the journal's length and at is the length of its header, not an offset: 10 and
    // 32 give "is 10 bytes long, shorter than its 32-byte header".
    case FileFault::Kind::kJournalShort:
      return journal + " is " + std::to_string(fault.value) + " bytes long, shorter than its " +
             std::to_string(fault.at) +
             "-byte header: the run was stopped before it wrote anything (or the journal was cut there); "
             "nothing was put back";
    case FileFault::Kind::kJournalVersion:
      return journal + " is of format version " + std::to_string(fault.value) +
             ", which this program does not know; nothing was put back";
    case FileFault::Kind::kJournalDamaged:
      return journal + " is damaged: " + damageText(fault) + "; nothing was put back";
  }
  return cannotText(fault);
}

std::string writeFailureText(const WriteFailure& failure) {
  const std::string message = faultText(failure.fault);
  // Taken from the write's own fault, since that record is the one left in doubt; putBackFault may
  // concern another file.
  const std::string record = failure.fault.entity + " " + std::to_string(failure.fault.number);
  switch (failure.putBack) {
    case PutBack::kNothingStands:
      return message;
    case PutBack::kTakenBack:
      return message + "; what of it reached the file was taken back";
    case PutBack::kLeft:
      return message + "; another writer wrote into the record meanwhile, so it was left to him";
    case PutBack::kCutByAnother:
      return message + "; another writer cut the file inside the record meanwhile";
    case PutBack::kKeptChanging:
      return message + "; and then the record kept changing while its put-back was journaled, so " + record +
             " may hold part of the write";
    // The second fault goes through faultText as well, so a put-back stopped by the journal is
    // worded like any other journal fault.
    case PutBack::kFailed:
      return message + "; and then " + faultText(failure.putBackFault) + ", so " + record +
             " may hold part of the write";
  }
  return message;
}

}  // namespace gx
