/*
 * Turns the command line into an Options value and supplies the help and version texts. A wrong
 * command line is not thrown or printed here: parseOptions returns it as an action of its own with
 * the message in error, which main prints before it exits. Parsing goes in two steps, since
 * getopt_long first walks the options and the rules that depend on several of them are checked
 * after the loop. It works on getopt's global state, so two calls must not overlap.
 */
#include "options.h"

#include <getopt.h>

#include <string_view>

namespace gx {

namespace {

// Starting at 256 keeps these codes clear of every option letter and of the ':' and '?' that
// getopt_long returns.
enum LongOnly { kVersionOption = 256, kUndoFileOption, kUndoOption, kForceOption };

// With a null flag, getopt_long returns the last field, so --check and -n reach the same case. The
// all-zero row ends the table.
const struct option kLongOptions[] = {
    {"check", no_argument, nullptr, 'n'},
    {"directory", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {"undo-file", required_argument, nullptr, kUndoFileOption},
    {"undo", required_argument, nullptr, kUndoOption},
    {"force", no_argument, nullptr, kForceOption},
    {nullptr, 0, nullptr, 0},
};

// Starts from fresh Options, so nothing parsed before the error reaches the caller.
Options usageError(std::string error) {
  Options options;
  options.action = Options::Action::kUsageError;
  options.error = std::move(error);
  return options;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
  Options options;
  // Both options store their file in undoFile; these flags remember which one filled it.
  bool journal = false;
  bool undo = false;
  opterr = 0;  // the messages are ours
  optind = 0;  // start afresh: getopt keeps its place between calls
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' rather than '?'.
    const int c = getopt_long(argc, argv, ":nC:h", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'n':
        options.checkOnly = true;
        break;
      case 'C':
        options.directory = optarg;
        break;
      case 'h':
        options.action = Options::Action::kHelp;
        break;
      case kVersionOption:
        options.action = Options::Action::kVersion;
        break;
      case kUndoFileOption:
        if (undo) return usageError("--undo-file and --undo do not go together");
        options.undoFile = optarg;
        journal = true;
        break;
      case kUndoOption:
        if (journal) return usageError("--undo-file and --undo do not go together");
        options.undoFile = optarg;
        undo = true;
        break;
      case kForceOption:
        options.force = true;
        break;
      case ':':
        if (std::string_view(argv[optind - 1]).starts_with("--")) {
          return usageError(std::string("option ") + argv[optind - 1] + " needs an argument");
        }
        return usageError(std::string("option -") + static_cast<char>(optopt) + " needs an argument");
      default:
        // For an unknown letter optopt holds it, even inside a group such as -nx; for an unknown
        // long option it is 0, and the word itself is quoted.
        if (optopt != 0) return usageError(std::string("unknown option -") + static_cast<char>(optopt));
        return usageError(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  if (optind < argc) return usageError(std::string("unexpected argument '") + argv[optind] + "'");
  // Checked after the loop so that --force may come before --undo.
  if (options.force && !undo) return usageError("--force goes with --undo");
  // --help or --version wins over --undo, wherever it stands.
  if (undo && options.action == Options::Action::kRun) options.action = Options::Action::kUndo;
  return options;
}

// Written by hand, apart from kLongOptions: a changed option must be changed here too.
std::string helpText() {
  return "Usage: gxshpfix [OPTION]...\n"
         "Find and repair the GX4004 ships whose records disagree with the players'\n"
         "records, in the game's data files GXCORP.DAT, GXSHIP.DAT and GXUSER.DAT.\n"
         "\n"
         "Every problem is reported; each repair is made only after its key is pressed.\n"
         "\n"
         "  -n, --check          only report: open the files read-only and answer every\n"
         "                         question N\n"
         "  -C, --directory DIR  work on the data files in DIR instead of the current\n"
         "                         directory\n"
         "      --undo-file FILE keep a journal in FILE (which must not exist yet) of\n"
         "                         every record the run writes, to put back with --undo\n"
         "      --undo FILE      put back every record that the journal FILE recorded,\n"
         "                         newest first; with -n only show what would be put back\n"
         "      --force          with --undo: put records back even where they changed\n"
         "                         since the run\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Exit status: 0 done (in a check, no problem found), 1 a data file could not\n"
         "be opened, 2 a failure during the run, 4 a check found problems, 64 a wrong\n"
         "command line.\n";
}

std::string versionText() { return std::string("gxshpfix ") + GXSHPFIX_VERSION + "\n"; }

}  // namespace gx
