#include "repair/undo_run.h"

#include <map>

#include "data/data_file.h"
#include "data/undo_journal.h"
#include "platform/failure.h"
#include "repair/exit_status.h"
#include "repair/repair_run.h"

namespace gx {

namespace {

std::string recordName(const JournalEntry& e) {
  return "record " + std::to_string(static_cast<std::uint64_t>(e.number) + 1) + " (" + journalEntity(e.file) + " " +
         std::to_string(e.number) + ") of " + journalFileName(e.file);
}

int undo(FileSystem& dataFiles, FileSystem& journalFiles, const std::string& journalName, Console& console,
         UndoSettings settings) {
  if (!settings.dryRun) lockDataDirectory(dataFiles, console);
  const JournalContents journal = readJournal(journalFiles, journalName);
  if (journal.tornHeader) {
    console.print("Note: the journal's header was cut off, so the run wrote no record; nothing to put back\n");
    return kExitOk;
  }
  if (journal.tornEntry) {
    console.print("Note: the journal's last entry was cut off; its record write never started, so it is left out\n");
  }

  std::map<JournalFile, DataFile> files;
  for (const JournalEntry& e : journal.entries) {
    if (files.contains(e.file)) continue;
    files.emplace(e.file, openDataFile(dataFiles, journalFileName(e.file), journalRecordLength(e.file),
                                       journalEntity(e.file), settings.dryRun));
  }

  // Each record as the run left it must be what the run wrote there last or
  // what it found there then: a write that a crash cut off may have reached
  // the file or not.
  std::map<std::pair<JournalFile, std::uint32_t>, const JournalEntry*> newest;
  for (const JournalEntry& e : journal.entries) newest[{e.file, e.number}] = &e;
  int changed = 0;
  for (const auto& [key, e] : newest) {
    std::vector<std::uint8_t> now(e->after.size());
    files.at(e->file).readRecord(static_cast<std::int32_t>(e->number), now);
    if (now != e->after && now != e->before) {
      console.error(recordName(*e) + " has changed since the run: it holds neither what the run wrote nor what it " +
                    "found there");
      ++changed;
    }
  }
  if (changed > 0 && !settings.force) {
    console.error("nothing was put back; --force puts the records back all the same");
    return kExitFailure;
  }

  const char* verb = settings.dryRun ? "Would put back " : "Put back ";
  for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e) {
    if (!settings.dryRun) files.at(e->file).writeRecord(static_cast<std::int32_t>(e->number), e->before);
    console.print(verb + recordName(*e) + "\n");
  }
  // The length each file had before its first write in the run.
  std::map<JournalFile, std::uint64_t> lengthBefore;
  for (const JournalEntry& e : journal.entries) lengthBefore.emplace(e.file, e.lengthBefore);
  for (const auto& [code, length] : lengthBefore) {
    DataFile& file = files.at(code);
    if (file.fileLength() <= length) continue;
    if (!settings.dryRun) file.cutBack(length);
    console.print(std::string(settings.dryRun ? "Would cut " : "Cut ") + file.name() + " back to " +
                  std::to_string(length) + " bytes\n");
  }
  if (journal.entries.empty()) console.print("The journal records no write; nothing to put back\n");
  console.flush();
  return kExitOk;
}

}  // namespace

int runUndo(FileSystem& dataFiles, FileSystem& journalFiles, const std::string& journalName, Console& console,
            UndoSettings settings) {
  try {
    return undo(dataFiles, journalFiles, journalName, console, settings);
  } catch (const RunFailure& failure) {
    console.error(failure.what());
    return kExitFailure;
  }
}

}  // namespace gx
