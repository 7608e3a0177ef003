#include "program/program_host.h"

#include <exception>

#include "program/options.h"
#include "platform/process.h"
#include "repair/choice_prompt.h"
#include "repair/exit_status.h"
#include "repair/fault_text.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"

namespace gx {

namespace {

int runRepair(const Options& options, ProgramHost& host) {
  Console& console = host.console();
  int error = 0;
  const std::unique_ptr<Directory> files = host.openDirectory(options.directory.value_or(""), &error);
  if (!files) {
    console.error("cannot work in " + *options.directory + ": " + fileErrorText(error));
    return kExitFileCheck;
  }
  // A journal is named from where the program started.
  const std::unique_ptr<Directory> startFiles = host.openDirectory("", &error);
  if (options.action == Options::Action::kUndo) {
    return runUndo(*files, *startFiles, *options.undoFile, console, undoSettingsOf(options));
  }
  // A check-only run reads no key, so it leaves the terminal alone. The
  // terminal has its settings back before anything the run throws is said.
  struct KeysClosed {
    ProgramHost& host;
    ~KeysClosed() { host.closeKeys(); }
  } closed{host};
  KeyReader& keys = host.keys(options.checkOnly);
  RunSettings settings = runSettingsOf(options, startFiles.get());
  settings.questionsUnseen =
      keys.fromTerminal() && !host.isTerminal(kStandardOutput) && !host.isPipe(kStandardOutput);
  settings.readAhead = host.readAhead();
  RepairRun run({*files, console, keys, host.clock(), host.random()}, settings);
  return run.run();
}

}  // namespace

int runProgram(int argc, char** argv, ProgramHost& host) {
  Console& console = host.console();
  if (!host.outputOpen()) {
    console.error("standard output is closed; nothing was done");
    return kExitFailure;
  }
  try {
    std::vector<std::string> words = host.commandLine(argc, argv);
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const Options options = parseOptions(static_cast<int>(words.size()), pointers.data());
    switch (options.action) {
      case Options::Action::kHelp:
        console.printText(helpText());
        sendConsole(console);
        return kExitOk;
      case Options::Action::kVersion:
        console.printText(versionText());
        sendConsole(console);
        return kExitOk;
      case Options::Action::kUsageError:
        console.error(options.error + "\nTry 'gxshpfix --help' for more information.");
        return kExitUsage;
      case Options::Action::kRun:
      case Options::Action::kUndo:
        break;
    }
    // Names are shown as a terminal shows them where they reach one: on
    // standard output, or in the log of an operator who answers by hand
    // (gxshpfix | tee fix.log), so that the log reads as the screen did.
    const bool answeredByHand =
        options.action == Options::Action::kRun && !options.checkOnly && host.isTerminal(kStandardInput);
    const bool utf8 = host.localeIsUtf8();
    if (host.isTerminal(kStandardOutput) || answeredByHand) {
      host.showNamesAs(utf8 ? NameView::kUtf8Terminal : NameView::kTerminal);
    } else if (!utf8) {
      // Where the locale is not UTF-8, a log read later with cat reaches a
      // terminal of the same codeset, which takes 0x80-0x9F for controls:
      // every output shows them as a terminal's does.
      host.showNamesAs(NameView::kTerminal);
    }
    return runRepair(options, host);
  } catch (const FileFailure& failure) {
    console.error(faultText(failure.fault()));
    return kExitFailure;
  } catch (const std::exception& failure) {
    console.error(failure.what());
    return kExitFailure;
  }
}

}  // namespace gx
