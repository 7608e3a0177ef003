#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"

namespace gx {

// What the command line asks for.
struct Options {
  enum class Action { kRun, kUndo, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  bool checkOnly = false;
  std::optional<std::string> directory;  // none: the current directory
  std::optional<std::string> undoFile;   // the journal to keep (kRun) or to put back (kUndo)
  bool force = false;
  std::string error;      // for kUsageError: what was wrong, in one line
};

Options parseOptions(int argc, char** argv);

// The settings of the run and of the undo that the command line gives: a
// check, the journal to keep (named in journalFiles), a dry run, --force.
RunSettings runSettingsOf(const Options& options, Directory* journalFiles);
UndoSettings undoSettingsOf(const Options& options);

std::string helpText();
std::string versionText();

}  // namespace gx
