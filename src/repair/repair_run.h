#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_file.h"
#include "data/undo_journal.h"
#include "platform/platform.h"
#include "repair/game_files.h"
#include "repair/scan.h"

namespace gx {

struct RunSettings {
  // Only report: the files are opened for reading, every question is
  // answered N without reading a key, and problems found give exit status 4.
  bool checkOnly = false;
  // Keep an undo journal of every record written, in this file of
  // journalFiles, which must not exist yet.
  Directory* journalFiles = nullptr;
  std::string journalName;
  // The operator answers on a terminal, but standard output goes where no
  // question can be seen (a file, /dev/null): the run refuses (exit 64).
  bool questionsUnseen = false;
  // The largest block the data files read ahead, in bytes; 0 reads each
  // record on its own.
  std::size_t readAhead = kReadAhead;
};

// One run of the repair, from the banner to the closing line: the file check,
// the lock and the journal, the ship and player scans, the search (an object
// of its own, which owns the free records and the tally), and the end.
class RepairRun {
 public:
  explicit RepairRun(Platform platform, RunSettings settings = {});

  // Runs once and returns the exit status: 0 at the normal end, 1 when a data
  // file fails the check, 2 when anything fails later (with a message on
  // standard error), 4 at the end of a check-only run that found problems, 64
  // when the keys come from a terminal but no question could be seen.
  int run();

 private:
  int runSteps();
  void printBanner();
  // The names under which the directory holds the data files, and the
  // identities of the files they name, asked once; none when a file fails
  // the check (said on the console).
  struct CheckedFiles {
    DataFileNames names;
    std::vector<FileIdentity> ids;
  };
  std::optional<CheckedFiles> checkFiles();
  void openFiles(const DataFileNames& names);
  // What the undo journal keeps to know these files again.
  static JournalGame gameOf(const CheckedFiles& files);
  GameCounts takeCounts();

  // Says, before the scans, which data files that repairs write can only be
  // read.
  void warnReadOnlyFiles();
  // Prints text and ends the line.
  void printLine(std::string_view text = {});
  void print(std::string_view text) { console_.print(text); }

  Platform platform_;
  RunSettings settings_;
  Console& console_;

  std::unique_ptr<UndoJournal> journal_;
  std::optional<DataFile> corpFile_;
  std::optional<DataFile> shipFile_;
  std::optional<DataFile> playerFile_;
};


}  // namespace gx
