// The command line, parsed here rather than by getopt_long: the program has
// seven options and must take them alike on Linux, the BSDs, macOS and
// Windows, with the same messages (GNU's wording, which scripts and the tests
// read). glibc's getopt_long permutes the arguments unless POSIXLY_CORRECT is
// set and words its messages by the locale; mingw-w64's and the BSDs' accept
// other abbreviations and word theirs otherwise; macOS's differs again. A
// thin layer over each would be longer than this parser, and still not alike.
#include "program/options.h"

#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "platform/files.h"
#include "platform/process.h"

namespace gx {

namespace {

enum class Option { kCheck, kDirectory, kHelp, kVersion, kUndoFile, kUndo, kForce };

// Every option, once, in the order the help shows them: its letter (or
// none), its long name, its argument's name in the help (none: it takes
// none), and what it does, in the help's words: a line each, "{folder}" the
// system's word for a directory.
struct OptionRow {
  char letter;
  std::string_view name;
  std::string_view argument;
  Option option;
  std::string_view help;
};

constexpr OptionRow kOptionTable[] = {
    {'n', "check", "", Option::kCheck, "only report: open the files read-only and answer every\nquestion N"},
    {'C', "directory", "DIR", Option::kDirectory,
     "work on the data files in DIR instead of the current\n{folder}"},
    {0, "undo-file", "FILE", Option::kUndoFile,
     "keep a journal in FILE (which must not exist yet) of\nevery record the run writes, to put back with --undo"},
    {0, "undo", "FILE", Option::kUndo,
     "put back every record that the journal FILE recorded,\nnewest first; with -n only show what would be put back"},
    {0, "force", "", Option::kForce,
     "with --undo: put back the bytes the run changed even in\nrecords where the game changed them since the run"},
    {'h', "help", "", Option::kHelp, "show this help and exit"},
    {0, "version", "", Option::kVersion, "show the version and exit"},
};

Options usageError(std::string error) {
  Options options;
  options.action = Options::Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// What the user typed, fit to be shown: control bytes as '?'.
std::string shown(std::string_view typed) {
  std::string text(typed);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
  Options options;
  bool journal = false;
  bool undo = false;
  const auto take = [&](Option option, const std::string& value) -> std::optional<Options> {
    switch (option) {
      case Option::kCheck:
        options.checkOnly = true;
        break;
      case Option::kDirectory:
        options.directory = value;
        break;
      case Option::kHelp:
        options.action = Options::Action::kHelp;
        break;
      case Option::kVersion:
        options.action = Options::Action::kVersion;
        break;
      case Option::kUndoFile:
      case Option::kUndo:
        if ((option == Option::kUndo && journal) || (option == Option::kUndoFile && undo)) {
          return usageError("--undo-file and --undo do not go together");
        }
        options.undoFile = value;
        (option == Option::kUndo ? undo : journal) = true;
        break;
      case Option::kForce:
        options.force = true;
        break;
    }
    return std::nullopt;
  };

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      if (i + 1 < argc) return usageError("unexpected argument '" + shown(argv[i + 1]) + "'");
      break;
    }
    // Windows programs answer /? with their help.
    if (helpWord() != nullptr && arg == helpWord()) {
      if (auto error = take(Option::kHelp, "")) return *error;
      continue;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string_view name = arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
      const std::string typed = "--" + shown(name);
      const OptionRow* found = nullptr;
      std::vector<const OptionRow*> candidates;
      for (const OptionRow& o : kOptionTable) {
        if (o.name == name) {
          found = &o;
          break;
        }
        if (!name.empty() && o.name.starts_with(name)) candidates.push_back(&o);
      }
      if (found == nullptr && candidates.size() == 1) found = candidates[0];
      if (found == nullptr && candidates.size() > 1) {
        std::string error = "option '" + typed + "' is ambiguous; possibilities:";
        for (const OptionRow* o : candidates) error += " '--" + std::string(o->name) + "'";
        return usageError(error);
      }
      if (found == nullptr) return usageError("unrecognized option '" + typed + "'");
      const std::string full = "--" + std::string(found->name);
      std::string value;
      if (!found->argument.empty()) {
        if (equals != std::string_view::npos) {
          value = std::string(arg.substr(equals + 1));
        } else if (i + 1 < argc) {
          value = argv[++i];
        } else {
          return usageError("option '" + full + "' requires an argument");
        }
      } else if (equals != std::string_view::npos) {
        return usageError("option '" + full + "' doesn't allow an argument");
      }
      if (auto error = take(found->option, value)) return *error;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const char c = arg[k];
        const OptionRow* found = nullptr;
        for (const OptionRow& o : kOptionTable) {
          if (o.letter != 0 && o.letter == c) found = &o;
        }
        if (found == nullptr) return usageError("invalid option -- '" + shown(std::string_view(&arg[k], 1)) + "'");
        if (found->argument.empty()) {
          if (auto error = take(found->option, "")) return *error;
          continue;
        }
        // The rest of the word is its argument, or else the next word.
        std::string value;
        if (k + 1 < arg.size()) {
          value = std::string(arg.substr(k + 1));
        } else if (i + 1 < argc) {
          value = argv[++i];
        } else {
          return usageError(std::string("option requires an argument -- '") + c + "'");
        }
        if (auto error = take(found->option, value)) return *error;
        break;
      }
      continue;
    }
    return usageError("unexpected argument '" + shown(arg) + "'");
  }
  if (options.force && !undo) return usageError("--force goes with --undo");
  if (options.checkOnly && journal) {
    return usageError("--check writes nothing, so it keeps no journal: --check and --undo-file do not go together");
  }
  if (options.undoFile) {
    // A journal named like a data file, in whatever directory and case,
    // would be taken for that file once it lies among the game's.
    const std::string& path = *options.undoFile;
    const std::size_t slash = path.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* data : {kCorpFileName, kShipFileName, kUserFileName}) {
      if (sameButForCase(base, data)) {
        return usageError("the undo journal '" + shown(path) + "' is named like the data file " + data +
                          ", which it would be taken for; name it otherwise");
      }
    }
  }
  if (undo && options.action == Options::Action::kRun) options.action = Options::Action::kUndo;
  return options;
}

RunSettings runSettingsOf(const Options& options, Directory* journalFiles) {
  RunSettings settings;
  settings.checkOnly = options.checkOnly;
  if (options.undoFile && options.action == Options::Action::kRun) {
    settings.journalFiles = journalFiles;
    settings.journalName = *options.undoFile;
  }
  return settings;
}

UndoSettings undoSettingsOf(const Options& options) { return {options.checkOnly, options.force}; }

std::string helpText() {
  const std::string folder = folderWord();
  // Each option's forms, then what it does from column 23 on, its further
  // lines from column 25.
  std::string options;
  for (const OptionRow& o : kOptionTable) {
    std::string forms(6, ' ');
    if (o.letter != 0) {
      forms[2] = '-';
      forms[3] = o.letter;
      forms[4] = ',';
    }
    forms += "--";
    forms += o.name;
    if (!o.argument.empty()) {
      forms += ' ';
      forms += o.argument;
    }
    if (o.option == Option::kHelp && helpWord() != nullptr) {
      forms += ", ";
      forms += helpWord();
    }
    forms += std::string(forms.size() < 23 ? 23 - forms.size() : 1, ' ');
    std::string help(o.help);
    if (const std::size_t at = help.find("{folder}"); at != std::string::npos) help.replace(at, 8, folder);
    for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += 26) help.insert(at + 1, 25, ' ');
    options += forms + help + "\n";
  }
  std::string text =
      "Usage: gxshpfix [OPTION]...\n"
      "Find and repair the GX4004 ships whose records disagree with the players'\n"
      "records, in the game's data files GXCORP.DAT, GXSHIP.DAT and GXUSER.DAT.\n"
      "\n"
      "Every problem is reported; each repair is made only after its key is pressed.\n"
      "\n";
  text += options;
  text += "\nExit status: 0 done (in a check, no problem found), 1 the ";
  text += folder;
  text +=
      " or a\n"
      "data file could not be opened, 2 a failure during the run, 4 a check found\n"
      "problems, 64 a wrong command line (or questions that could not be seen),\n";
  text += endedStatusesLine();
  return text;
}

std::string versionText() { return std::string("gxshpfix ") + GXSHPFIX_VERSION + "\n"; }

}  // namespace gx
