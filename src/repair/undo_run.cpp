#include "repair/undo_run.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "data/data_file.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "data/undo_journal.h"
#include "repair/choice_prompt.h"
#include "repair/exit_status.h"
#include "repair/fault_text.h"
#include "repair/game_files.h"
#include "text/run_failure.h"

namespace gx {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A data file that the undo cannot find or read, or one file under two of
// their names: exit status 1, as for a run.
class MissingDataFile : public RunFailure {
 public:
  using RunFailure::RunFailure;
};

// A journal that is one of the game's data files: exit status 64, as for a
// wrong command line.
class RefusedJournal : public RunFailure {
 public:
  using RunFailure::RunFailure;
};

// Refuses a journal that is a data file, or that standard output or error
// writes into (a shell's > J empties it before the undo can read it).
void refuseJournalOfTheGame(Directory& dataFiles, Directory& journalFiles, const std::string& journalName,
                            Console& console) {
  FileIdentity journal;
  if (journalFiles.identityOf(journalName, &journal) != 0) return;  // reading it will say why
  for (const char* data : {kCorpFileName, kShipFileName, kUserFileName}) {
    std::vector<std::string> found;
    if (dataFiles.findFile(data, &found) != 0) continue;
    for (const std::string& name : found) {
      FileIdentity id;
      if (dataFiles.identityOf(name, &id) == 0 && id == journal) {
        throw RefusedJournal("the undo journal " + journalName + " is the data file " + name +
                             "; nothing was put back");
      }
    }
  }
  if (const char* stream = console.takeStreamOff(journal)) {
    throw RunFailure(std::string(stream) + " is the undo journal " + journalName + "; nothing was put back");
  }
}

// What the undo does with a record, as judged from what it holds now.
enum class Verdict : std::uint8_t {
  kPutBack,     // it holds a state the journal knows: the writes after it go back, one by one
  kTorn,        // it holds a write a crash cut off: that one and those before it go back
  kNetOnly,     // another writer changed only bytes the run never wrote: the run's go back in one write
  kForced,      // another writer changed a byte the run wrote, and --force puts back the run's bytes alone
  kLeftToGame,  // another writer changed a byte the run wrote: without --force, the record is his
  kPastTheEnd,  // it lies past the file's end now, so it is left alone
  kTornAppend,  // the run appended it, and the file ends inside it with the run's bytes alone: cut
};

// The writes of one record in the run, oldest first. Its states: states[0]
// what the run found, states[k] what its k-th write left.
struct Chain {
  std::vector<std::size_t> entries;  // indexes into the journal's entries
  std::vector<const Bytes*> states;
  std::size_t undo = 0;  // how many of its writes are to be put back, newest first
  Verdict verdict = Verdict::kPutBack;
  Bytes forcedBytes;     // for kForced and kNetOnly: what it becomes
  bool appended = false;  // the run's first write of it appended it to the file
  Bytes now;              // what it held when judged (NUL past the end of the file)
  bool is(Verdict v) const { return verdict == v; }
  // One write of the bytes the run changed, as it found them.
  bool oneWrite() const { return is(Verdict::kForced) || is(Verdict::kNetOnly); }
};

// Every record the journal names, with its writes.
using Chains = std::map<std::pair<JournalFile, std::uint32_t>, Chain>;

// Where the run's own writes left the ship file: only what it appended may
// ever be cut off.
struct ShipFileSpan {
  std::optional<std::uint64_t> lengthBefore;  // none when the run wrote no ship
  std::optional<std::uint64_t> firstAppend;   // the length right before the run's first append
  std::uint64_t runEnd = 0;                   // where the run's writes left its end
  std::uint64_t lengthNow = 0;
  std::optional<std::uint64_t> tornAppendEnd;  // where a cut-off append of the run ends it
  bool runAppended() const { return lengthBefore && runEnd > *lengthBefore; }
};

Chains chainsOf(const std::vector<JournalEntry>& entries);

// Whether every write of the chain changed the in-use byte alone (an
// undelete): its ship stays the ship its players were aboard before the run.
bool undeletesOnly(const Chain& chain) {
  for (std::size_t k = 1; k < chain.states.size(); ++k) {
    const Bytes& before = *chain.states[k - 1];
    const Bytes& after = *chain.states[k];
    for (std::size_t b = 0; b < after.size(); ++b) {
      if (b != ShipRecord::kInUse && after[b] != before[b]) return false;
    }
  }
  return true;
}

bool isMix(const Bytes& now, const Bytes& a, const Bytes& b) {
  for (std::size_t k = 0; k < now.size(); ++k) {
    if (now[k] != a[k] && now[k] != b[k]) return false;
  }
  return true;
}

class Undo {
 public:
  Undo(Directory& dataFiles, Console& console, UndoSettings settings)
      : dataFiles_(dataFiles), console_(console), settings_(settings) {}

  int run(const JournalContents& journal, const std::string& journalName);

 private:
  // The phases of run, in order; each takes what the one before returned.
  void sayWhatTheJournalLacks(const JournalContents& journal, const std::string& journalName);
  // Throws when the journal is of other files than the game's here.
  void refuseAnotherGame(const JournalContents& journal, const std::string& journalName);
  // The journal's entries, less a last one whose write was never made.
  std::vector<JournalEntry> entriesMade(const JournalContents& journal, const std::string& journalName);
  ShipFileSpan shipFileSpan(const std::vector<JournalEntry>& entries);
  // Decides, for every record, how many of the run's writes go back, and
  // which records another writer changed where the run wrote.
  void judge(Chains& chains, const std::vector<JournalEntry>& entries, ShipFileSpan& ships);
  // Throws when the undo would strand a player or cannot write a file.
  void refuseWhatCannotBeDone(const Chains& chains, const ShipFileSpan& ships, const std::string& journalName);
  // Whether anything was (or in a dry run would be) put back.
  bool putBackWrites(const std::vector<JournalEntry>& entries, const Chains& chains, const ShipFileSpan& ships);
  bool cutShipFile(const Chains& chains, const ShipFileSpan& ships);

  DataFile& file(JournalFile code) {
    auto found = files_.find(code);
    if (found == files_.end()) {
      std::string name;
      try {
        name = findDataFile(dataFiles_, journalDataFileName(code));
      } catch (const FileFailure& failure) {
        throw MissingDataFile(faultText(failure.fault()) + "; nothing was put back");
      }
      if (int error = dataFiles_.checkReadable(name); error != 0) {
        throw MissingDataFile("cannot open " + name + ": " + fileErrorText(error) + "; nothing was put back");
      }
      found = files_
                  .emplace(code, openDataFile(dataFiles_, name, journalRecordLength(code), journalEntity(code)))
                  .first;
    }
    return found->second;
  }
  Bytes read(JournalFile code, std::uint32_t number) {
    Bytes now(journalRecordLength(code));
    file(code).readRecord(static_cast<std::int32_t>(number), now);
    return now;
  }
  // An active player who names one of the ships now, and whose record the
  // journal does not put back, with the ship he names; the player file is
  // read once, and not at all when no ship is to be taken back.
  std::optional<std::pair<std::int32_t, std::uint32_t>> strandedPlayer(
      const std::set<std::uint32_t>& ships, const Chains& chains) {
    if (ships.empty()) return std::nullopt;
    DataFile& players = file(JournalFile::kPlayer);
    const std::uint64_t count = players.fileLength() / PlayerRecord::kLength;
    PlayerRecord player;
    for (std::uint64_t p = 1; p < count; ++p) {
      players.readRecord(static_cast<std::int32_t>(p), player.bytes());
      if (!player.isActive() || player.shipNumber() <= 0) continue;
      const auto ship = static_cast<std::uint32_t>(player.shipNumber());
      if (!ships.contains(ship)) continue;
      auto own = chains.find({JournalFile::kPlayer, static_cast<std::uint32_t>(p)});
      if (own == chains.end() || own->second.undo == 0 || own->second.is(Verdict::kLeftToGame)) {
        return std::pair{static_cast<std::int32_t>(p), ship};
      }
    }
    return std::nullopt;
  }

  // Makes the record hold target where it still holds seen, what the undo
  // judged it to hold: whatever else another writer put into the record,
  // before or during the undo, stays. A write that fails ends the undo.
  [[nodiscard]] DataFile::Written putBack(JournalFile code, std::uint32_t number, const Bytes& seen,
                                          const Bytes& target) {
    DataFile::Result result =
        file(code).write({.number = static_cast<std::int32_t>(number), .seen = seen, .target = target});
    switch (result.outcome) {
      case DataFile::Written::kNotBegun:
      case DataFile::Written::kFailed:
      case DataFile::Written::kUnread:
        throw RunFailure(writeFailureText(result.failure));
      case DataFile::Written::kYes:
      case DataFile::Written::kUnchanged:
      case DataFile::Written::kHeld:
      case DataFile::Written::kRefused:
      case DataFile::Written::kKeptChanging:
      case DataFile::Written::kPastTheEnd:
      case DataFile::Written::kCutShort:
        break;
    }
    return result.outcome;
  }

  // A record as the undo's lines name it, with its file's name as the
  // directory holds it.
  std::string recordName(JournalFile code, std::uint32_t number) {
    return std::string(journalEntity(code)) + " " + std::to_string(number) + " of " + file(code).name();
  }
  std::string recordName(const JournalEntry& e) { return recordName(e.file, e.number); }

  // One line of what the undo does, or in a dry run would do.
  void say(std::string line) {
    if (settings_.dryRun) {
      line = "Would " + line;
    } else {
      line[0] = static_cast<char>(line[0] - 'a' + 'A');
    }
    console_.printText(line + "\n");
  }

  Directory& dataFiles_;
  Console& console_;
  UndoSettings settings_;
  std::map<JournalFile, DataFile> files_;
  // The records the undo left as they are, to another writer.
  int leftAlone_ = 0;
};

Chains chainsOf(const std::vector<JournalEntry>& entries) {
  Chains chains;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    Chain& chain = chains[{entries[k].file, entries[k].number}];
    if (chain.entries.empty()) chain.states.push_back(&entries[k].before);
    chain.entries.push_back(k);
    chain.states.push_back(&entries[k].after);
  }
  return chains;
}

void Undo::refuseAnotherGame(const JournalContents& journal, const std::string& journalName) {
  // A journal of another game's files (a copy, another directory) would put
  // that game's records into these: refused, --force or not.
  if (!journal.game) {
    // Format 1 names no files: it may be of these or of a copy of them.
    if (settings_.force) {
      throw RunFailure("the undo journal " + journalName + " is of an older format that does not name the files its " +
                       "run wrote, so --force, which would put its bytes back into whatever files these are, is " +
                       "refused; nothing was put back");
    }
    console_.error("the undo journal " + journalName + " is of an older format that does not name the files its run " +
                   "wrote: it cannot tell whether these are they, and puts back only records that hold what it wrote");
    return;
  }
  const std::pair<JournalFile, FileIdentity> files[] = {{JournalFile::kShip, journal.game->ships},
                                                         {JournalFile::kPlayer, journal.game->players}};
  for (const auto& [code, id] : files) {
    const FileIdentity& here = file(code).identity();
    const bool same = journal.game->births ? here == id : here.device == id.device && here.file == id.file;
    if (same) continue;
    throw RunFailure("the undo journal " + journalName + " is of other files than these: " + file(code).name() +
                     " here is not the file its run wrote (a copy, a backup restored, or another game's), and " +
                     "--force does not change that; nothing was put back. To undo onto a restored backup, copy " +
                     "the backup's bytes into the files the run wrote (cat BACKUP/" + file(code).name() + " > " +
                     file(code).name() + " in their folder keeps them those files), then undo there");
  }
}

std::vector<JournalEntry> Undo::entriesMade(const JournalContents& journal, const std::string& journalName) {
  std::vector<JournalEntry> entries = journal.entries;
  // A run cut off between an entry and its write (or between an entry and
  // its withdrawal) never made the last entry's write: when its record holds
  // neither of the entry's images, the record is another writer's, and left
  // alone.
  if (journal.ended || entries.empty()) return entries;
  const JournalEntry& last = entries.back();
  const Bytes now = read(last.file, last.number);
  if (now == last.before || now == last.after || isMix(now, last.before, last.after)) return entries;
  console_.error("the undo journal " + journalName + "'s last entry, of " + recordName(last) +
                 ", holds neither what the record held nor what the run wrote there: the run was cut off before "
                 "that write, so the record is left alone");
  entries.pop_back();
  return entries;
}

void Undo::sayWhatTheJournalLacks(const JournalContents& journal, const std::string& journalName) {
  // A last entry cut short: its record write never started, as each entry is
  // made durable before its write begins.
  if (journal.tornAt) {
    console_.error("the undo journal " + journalName + "'s last entry, at offset " + std::to_string(*journal.tornAt) +
                   ", was cut off before its record write began, so it is left out");
  }
  if (journal.endMarkCut) {
    console_.error("the undo journal " + journalName + "'s end mark was cut short: the run had made all its " +
                   "writes when it was cut off, and all it holds is put back");
  }
  if (!journal.ended) {
    console_.error("the undo journal " + journalName +
                   " has no end mark: the run was cut off (a crash or a kill), or the journal was cut; what it "
                   "holds is put back, but a cut journal does not put back the writes after the cut");
  }
}

ShipFileSpan Undo::shipFileSpan(const std::vector<JournalEntry>& entries) {
  ShipFileSpan span;
  for (const JournalEntry& e : entries) {
    if (e.file != JournalFile::kShip) continue;
    if (!span.lengthBefore) span.lengthBefore = e.lengthBefore;
    const std::uint64_t start = static_cast<std::uint64_t>(e.number) * journalRecordLength(e.file);
    if (!span.firstAppend && start >= e.lengthBefore) span.firstAppend = e.lengthBefore;
    span.runEnd = std::max({span.runEnd, e.lengthBefore,
                            (static_cast<std::uint64_t>(e.number) + 1) * journalRecordLength(e.file)});
  }
  if (span.lengthBefore) span.lengthNow = file(JournalFile::kShip).fileLength();
  return span;
}

void Undo::judge(Chains& chains, const std::vector<JournalEntry>& entries, ShipFileSpan& ships) {
  for (auto& [key, chain] : chains) {
    const auto [code, number] = key;
    const std::uint64_t start = static_cast<std::uint64_t>(number) * journalRecordLength(code);
    const std::uint64_t end = start + journalRecordLength(code);
    const Bytes now = read(code, number);
    chain.now = now;
    chain.appended = code == JournalFile::kShip && start >= entries[chain.entries.front()].lengthBefore;
    // An append that a kill cut off: the file ends inside the run's new
    // record, and what there is of it is the run's own bytes. It goes when
    // the file is cut back.
    const auto prefixOf = [&](const Bytes* state) {
      return std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(ships.lengthNow - start),
                        state->begin());
    };
    if (code == JournalFile::kShip && start >= entries[chain.entries.front()].lengthBefore &&
        ships.lengthNow > start && ships.lengthNow < end &&
        std::any_of(chain.states.begin() + 1, chain.states.end(), prefixOf)) {
      chain.verdict = Verdict::kTornAppend;
      chain.undo = chain.entries.size();
      ships.tornAppendEnd = ships.lengthNow;
      continue;
    }
    // The first state that the record holds: the run's writes after it are
    // the ones to put back (none, when it holds what the run found).
    std::optional<std::size_t> state;
    for (std::size_t s = 0; s < chain.states.size() && !state; ++s) {
      if (now == *chain.states[s]) state = s;
    }
    if (!state) {
      // A write cut off by a power cut: every byte is the before or the after image.
      for (std::size_t s = 1; s < chain.states.size() && !state; ++s) {
        if (isMix(now, *chain.states[s - 1], *chain.states[s])) {
          state = s;
          chain.verdict = Verdict::kTorn;
        }
      }
    }
    if (state) {
      chain.undo = *state;
    } else {
      // The record changed since the run. It is judged on the run's net
      // change, the bytes its writes left other than it found them, and
      // those are judged together: where they all still hold what the run
      // left, they go back in one write, whatever the game wrote into the
      // rest; where they all hold what the run found, nothing is left to put
      // back; else the record is another writer's.
      const Bytes& found = *chain.states[0];
      const Bytes& left = *chain.states.back();
      bool holdsLeft = true;
      bool holdsFound = true;
      for (std::size_t b = 0; b < now.size(); ++b) {
        if (left[b] == found[b]) continue;
        holdsLeft = holdsLeft && now[b] == left[b];
        holdsFound = holdsFound && now[b] == found[b];
      }
      chain.forcedBytes = now;
      for (std::size_t b = 0; b < now.size(); ++b) {
        if (left[b] != found[b]) chain.forcedBytes[b] = found[b];
      }
      if (holdsFound) {
        chain.undo = 0;
      } else if (holdsLeft) {
        chain.undo = chain.entries.size();
        chain.verdict = Verdict::kNetOnly;
      } else {
        console_.error(recordName(code, number) + " has changed since the run: another writer changed bytes " +
                       "that the run wrote there");
        chain.undo = chain.entries.size();
        if (settings_.force) {
          chain.verdict = Verdict::kForced;
        } else {
          chain.verdict = Verdict::kLeftToGame;
        }
      }
    }
    // Never a write past the end of a file as it is now: it would grow it.
    const std::uint64_t lengthNow = code == JournalFile::kShip ? ships.lengthNow : file(code).fileLength();
    if (chain.undo > 0 && end > lengthNow) chain.verdict = Verdict::kPastTheEnd;
  }
}

void Undo::refuseWhatCannotBeDone(const Chains& chains, const ShipFileSpan& ships, const std::string& journalName) {
  // A ship that the undo takes back must leave no active player aboard a
  // record that is no longer his ship: every player who names it now must
  // have his own write in the journal, to be put back with it. (A journal cut
  // short, or the game moving a player aboard since, would strand him.) This
  // holds with --force too, which overrides changed records only.
  std::set<std::uint32_t> takenBack;
  for (const auto& [key, chain] : chains) {
    if (key.first != JournalFile::kShip || chain.undo == 0 || chain.is(Verdict::kPastTheEnd) ||
        chain.is(Verdict::kLeftToGame) ||
        undeletesOnly(chain)) {
      continue;
    }
    takenBack.insert(key.second);
  }
  if (const std::optional<std::pair<std::int32_t, std::uint32_t>> stranded = strandedPlayer(takenBack, chains)) {
    throw RunFailure("player " + std::to_string(stranded->first) + " names ship " + std::to_string(stranded->second) +
                     ", which this undo would take back, and the journal " + journalName +
                     " holds no write of his; nothing was put back");
  }
  // Nothing is written unless every write can be made, the cut included.
  for (const auto& [key, chain] : chains) {
    const bool writes = chain.undo > 0 && !chain.is(Verdict::kPastTheEnd) && !chain.is(Verdict::kTornAppend) &&
                        !chain.is(Verdict::kLeftToGame);
    if (!writes && !(key.first == JournalFile::kShip && ships.runAppended())) continue;
    DataFile& data = file(key.first);
    if (const int refusal = data.writeRefusal(); refusal != 0) {
      throw RunFailure("cannot write " + data.name() + ": " + fileErrorText(refusal) + "; nothing was put back");
    }
  }
}

bool Undo::putBackWrites(const std::vector<JournalEntry>& entries, const Chains& chains, const ShipFileSpan& ships) {
  bool anything = false;
  // The records whose put-back another writer stopped: their older writes stay too.
  std::set<std::pair<JournalFile, std::uint32_t>> stopped;
  // Newest write first.
  for (std::size_t k = entries.size(); k-- > 0;) {
    const JournalEntry& e = entries[k];
    const Chain& chain = chains.at({e.file, e.number});
    const std::size_t position =
        static_cast<std::size_t>(std::find(chain.entries.begin(), chain.entries.end(), k) - chain.entries.begin());
    if (position >= chain.undo || stopped.contains({e.file, e.number})) continue;
    const bool newest = position + 1 == chain.undo;
    if (chain.is(Verdict::kTornAppend)) {
      if (newest) {
        say("cut off the " +
            std::to_string(*ships.tornAppendEnd - static_cast<std::uint64_t>(e.number) * ShipRecord::kLength) +
            " bytes of " + recordName(e) + " that a cut-off append of the run left");
      }
      continue;
    }
    if (chain.is(Verdict::kPastTheEnd)) {
      if (newest) say("leave " + recordName(e) + " alone: it lies past the end of the file now");
      continue;
    }
    if (chain.is(Verdict::kLeftToGame)) {
      if (newest) {
        say("leave " + recordName(e) + " to another writer, who changed bytes the run wrote there");
        ++leftAlone_;
      }
      continue;
    }
    // The write of what the record becomes, and the line that says it when made.
    const Bytes* seen = newest ? &chain.now : chain.states[position + 1];
    const Bytes* target = &e.before;
    std::string line =
        "put back " + recordName(e) + (chain.is(Verdict::kTorn) && newest ? ", whose write a crash had cut off" : "");
    if (chain.oneWrite()) {
      // One write of the record: the bytes the run changed, as it found them.
      if (!newest) continue;
      target = &chain.forcedBytes;
      line = chain.is(Verdict::kForced) ? "put back the bytes the run changed in " + recordName(e) + ", forced"
                          : "put back the bytes the run changed in " + recordName(e) +
                                ", keeping what another writer wrote into the rest";
    }
    if (settings_.dryRun) {
      anything = true;
      say(line);
      continue;
    }
    switch (putBack(e.file, e.number, *seen, *target)) {
      case DataFile::Written::kYes:
        anything = true;
        say(line);
        break;
      case DataFile::Written::kUnchanged:
        break;
      case DataFile::Written::kHeld:
      case DataFile::Written::kRefused:
      case DataFile::Written::kKeptChanging:
        stopped.insert({e.file, e.number});
        say("leave " + recordName(e) + " to another writer, who wrote into it during the undo");
        ++leftAlone_;
        break;
      case DataFile::Written::kPastTheEnd:
      case DataFile::Written::kCutShort:
        stopped.insert({e.file, e.number});
        say("leave " + recordName(e) + " alone: another writer cut the file inside it during the undo");
        ++leftAlone_;
        break;
      case DataFile::Written::kNotBegun:
      case DataFile::Written::kFailed:
      case DataFile::Written::kUnread:
        break;  // putBack ended the undo
    }
  }
  return anything;
}

bool Undo::cutShipFile(const Chains& chains, const ShipFileSpan& ships) {
  // The ship file is cut back only through records that are the run's own:
  // from its end down, each a record the run appended whose every write goes
  // back (or that holds what the run found, nothing), and never below the
  // length it had right before the run's first append. A ship another writer
  // appended stops the cut, and the run's records below it become free
  // records in place. The player and corporation files never grow in a run
  // and are never cut.
  if (!ships.firstAppend) return false;
  const std::uint64_t floor = *ships.firstAppend;
  std::uint64_t cut = ships.lengthNow;
  Bytes tail;
  // The record at which the cut stopped, when it is one the run wrote and
  // leaves standing.
  std::optional<std::uint32_t> standing;
  while (cut > floor) {
    const std::uint64_t start = (cut - 1) / ShipRecord::kLength * ShipRecord::kLength;
    const auto number = static_cast<std::uint32_t>(start / ShipRecord::kLength);
    const auto found = chains.find({JournalFile::kShip, number});
    if (start < floor || found == chains.end()) break;
    const Chain& chain = found->second;
    // Its writes go back to what the run found (a free record of NUL bytes):
    // from whichever state the record holds, or, forced or net-only, where
    // the one write leaves it so.
    const bool whole = !chain.oneWrite() || chain.forcedBytes == *chain.states[0];
    const bool goesBack =
        chain.undo > 0 && whole && !chain.is(Verdict::kLeftToGame) && !chain.is(Verdict::kPastTheEnd);
    const bool empty = chain.undo == 0 && chain.now == *chain.states[0];
    if (!chain.appended || !(chain.is(Verdict::kTornAppend) || goesBack || empty)) {
      standing = number;
      break;
    }
    // What the record holds once the writes are put back: its bytes in the
    // file as a cut-off append left them, else what the run found (NUL).
    Bytes left = chain.is(Verdict::kTornAppend) ? chain.now : *chain.states[0];
    left.resize(static_cast<std::size_t>(cut - start));
    tail.insert(tail.begin(), left.begin(), left.end());
    cut = start;
  }
  if (cut == ships.lengthNow) {
    // Said only where the run's appended ships were put back, not where
    // they were free records already.
    const bool putBack = std::ranges::any_of(chains, [](const auto& keyAndChain) {
      return keyAndChain.second.appended && keyAndChain.second.undo > 0;
    });
    if (!putBack) return false;
    if (standing && static_cast<std::uint64_t>(*standing) * ShipRecord::kLength <= floor) {
      say("leave " + file(JournalFile::kShip).name() + " at " + std::to_string(ships.lengthNow) + " bytes: " +
          recordName(JournalFile::kShip, *standing) + " at its end stays");
    } else if (standing) {
      say("leave " + file(JournalFile::kShip).name() + " at " + std::to_string(ships.lengthNow) + " bytes: " +
          recordName(JournalFile::kShip, *standing) + " at its end stays, so the run's appended ships below it were " +
          "made free records instead of cut off");
    } else if (ships.lengthNow > ships.runEnd) {
      say("leave " + file(JournalFile::kShip).name() + " at " + std::to_string(ships.lengthNow) +
          " bytes: it grew after the run, so the run's appended ships were made free records instead of cut off");
    } else if (ships.lengthNow > floor) {
      say("leave " + file(JournalFile::kShip).name() + " at " + std::to_string(ships.lengthNow) +
          " bytes: another writer appended ships behind the run's, so the run's appended ships were made free "
          "records instead of cut off");
    }
    return false;
  }
  // The game may have appended a ship while the undo wrote: the end is read
  // again right before the cut, which would take that ship away.
  const auto cutBack = [&] {
    const DataFile::Cut done = file(JournalFile::kShip).cutBackIfStill(cut, tail);
    switch (done.outcome) {
      case DataFile::CutBack::kCut:
        return true;
      case DataFile::CutBack::kNotStill:
        return false;
      case DataFile::CutBack::kFailed:
        break;
    }
    throw RunFailure(faultText(done.fault));
  };
  if (!settings_.dryRun && !cutBack()) {
    for (const auto& [key, chain] : chains) {
      if (key.first != JournalFile::kShip || !chain.is(Verdict::kTornAppend)) continue;
      if (putBack(key.first, key.second, chain.now, Bytes(ShipRecord::kLength, 0)) != DataFile::Written::kYes) {
        say("leave " + recordName(key.first, key.second) + " to another writer, who wrote into it during the undo");
        ++leftAlone_;
      }
    }
    say("leave " + file(JournalFile::kShip).name() + " at " + std::to_string(file(JournalFile::kShip).fileLength()) +
        " bytes: another writer changed its end during the undo, so the run's appended ships were made free records "
        "instead of cut off");
    return true;
  }
  say("cut " + file(JournalFile::kShip).name() + " back to " + std::to_string(cut) + " bytes" +
      (cut > floor ? ": another writer's ships appended during the run stay, and the run's below them were made "
                     "free records"
                   : ""));
  return true;
}

int Undo::run(const JournalContents& journal, const std::string& journalName) {
  const std::vector<std::string> dataFileNames = dataFileNamesIn(dataFiles_);
  std::vector<FileIdentity> dataFileIds;
  try {
    dataFileIds = refuseOneFileUnderTwoNames(dataFiles_, dataFileNames);
  } catch (const FileFailure& failure) {
    throw MissingDataFile(faultText(failure.fault()));
  }
  refuseConsoleOnDataFiles(console_, dataFileNames, dataFileIds);
  sayWhatTheJournalLacks(journal, journalName);
  if (!journal.entries.empty()) refuseAnotherGame(journal, journalName);
  const std::vector<JournalEntry> entries = entriesMade(journal, journalName);

  // Every record is judged, and everything checked, before anything is written.
  Chains chains = chainsOf(entries);
  ShipFileSpan ships = shipFileSpan(entries);
  judge(chains, entries, ships);
  refuseWhatCannotBeDone(chains, ships, journalName);

  bool anything = putBackWrites(entries, chains, ships);
  anything = cutShipFile(chains, ships) || anything;
  if (journal.entries.empty()) {
    console_.printText("The journal records no write; nothing to put back\n");
  } else if (!anything && leftAlone_ == 0) {
    console_.printText("The files already are as before the run; nothing to put back\n");
  }
  sendConsole(console_);
  if (leftAlone_ > 0) {
    // Said as it is: the rest put back only where there was a rest.
    const bool one = leftAlone_ == 1;
    std::string line = std::to_string(leftAlone_) + (one ? " record " : " records ") +
                       (settings_.dryRun ? "would be" : one ? "was" : "were") + " left to another writer";
    if (anything) {
      line += settings_.dryRun ? ", and the rest would be put back" : ", and the rest put back";
    } else {
      line += settings_.dryRun ? ", and nothing else would be put back" : ", and nothing else was there to put back";
    }
    console_.error(line + (settings_.force ? "" : "; --force puts back the bytes the run changed there all the same"));
    return kExitFailure;
  }
  return kExitOk;
}

int undo(Directory& dataFiles, Directory& journalFiles, const std::string& journalName, Console& console,
         UndoSettings settings) {
  if (!settings.dryRun) lockDataDirectory(dataFiles, console, dataFileNamesIn(dataFiles));
  refuseJournalOfTheGame(dataFiles, journalFiles, journalName, console);
  const JournalContents journal = readJournal(journalFiles, journalName);
  return Undo(dataFiles, console, settings).run(journal, journalName);
}

}  // namespace

int runUndo(Directory& dataFiles, Directory& journalFiles, const std::string& journalName, Console& console,
            UndoSettings settings) {
  try {
    return undo(dataFiles, journalFiles, journalName, console, settings);
  } catch (const MissingDataFile& failure) {
    console.error(failure.what());
    return kExitFileCheck;
  } catch (const RefusedJournal& failure) {
    console.error(failure.what());
    return kExitUsage;
  } catch (const RunFailure& failure) {
    console.error(failure.what());
    return kExitFailure;
  } catch (const FileFailure& failure) {
    console.error(faultText(failure.fault()));
    return kExitFailure;
  }
}

}  // namespace gx
