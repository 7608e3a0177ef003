#pragma once

#include <optional>
#include <string>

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

std::string helpText();
std::string versionText();

}  // namespace gx
