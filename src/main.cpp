// gxshpfix: finds and repairs the ships of a GX4004 game whose records
// disagree with the players' records.

#include <exception>
#include <memory>
#include <optional>

#include "options.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/key_source.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/terminal.h"
#include "repair/choice_prompt.h"
#include "repair/exit_status.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"
#include "platform/key_reader.h"
#include "text/names.h"
#include "text/run_failure.h"

namespace {

int runRepair(const gx::Options& options, gx::FdConsole& console) {
  int error = 0;
  const std::unique_ptr<gx::FileSystem> files = gx::openDirectory(options.directory.value_or(""), &error);
  if (!files) {
    console.error("cannot work in " + *options.directory + ": " + gx::fileErrorText(error));
    return gx::kExitFileCheck;
  }
  // A journal is named from where the program started.
  const std::unique_ptr<gx::FileSystem> startFiles = gx::openDirectory("", &error);
  if (options.action == gx::Options::Action::kUndo) {
    return gx::runUndo(*files, *startFiles, *options.undoFile, console, gx::undoSettingsOf(options));
  }
  // A check-only run reads no key, so it leaves the terminal alone.
  std::optional<gx::TerminalSession> terminal;
  if (!options.checkOnly) terminal.emplace(gx::kStandardInput);
  const bool keysFromTerminal = terminal && terminal->isTerminal();
  const std::unique_ptr<gx::ByteSource> bytes =
      gx::openKeySource(gx::kStandardInput, keysFromTerminal, [&console] { console.showLineAgain(); });
  // On a UTF-8 terminal one character typed is one key, however many bytes.
  const gx::KeyInput input = !keysFromTerminal    ? gx::KeyInput::kScript
                             : gx::localeIsUtf8() ? gx::KeyInput::kUtf8Terminal
                                                  : gx::KeyInput::kTerminal;
  gx::KeyReader keys(*bytes, input);
  gx::SystemClock clock;
  gx::SeededRandom random;
  gx::RunSettings settings = gx::runSettingsOf(options, startFiles.get());
  settings.questionsUnseen = keysFromTerminal && !gx::isTerminal(gx::kStandardOutput) &&
                             !gx::isPipe(gx::kStandardOutput);
  gx::RepairRun run({*files, console, keys, clock, random}, settings);
  return run.run();
}

}  // namespace

int main(int argc, char** argv) {
  const bool outputOpen = gx::prepareProcess();
  gx::FdConsole console(gx::kStandardOutput, gx::kStandardError);
  if (!outputOpen) {
    console.error("standard output is closed; nothing was done");
    return gx::kExitFailure;
  }
  try {
    const gx::Options options = gx::parseOptions(argc, argv);
    switch (options.action) {
      case gx::Options::Action::kHelp:
        console.printText(gx::helpText());
        gx::sendConsole(console);
        return gx::kExitOk;
      case gx::Options::Action::kVersion:
        console.printText(gx::versionText());
        gx::sendConsole(console);
        return gx::kExitOk;
      case gx::Options::Action::kUsageError:
        console.error(options.error + "\nTry 'gxshpfix --help' for more information.");
        return gx::kExitUsage;
      case gx::Options::Action::kRun:
      case gx::Options::Action::kUndo:
        break;
    }
    // Names are shown as a terminal shows them where they reach one: on
    // standard output, or in the log of an operator who answers by hand
    // (gxshpfix | tee fix.log), so that the log reads as the screen did.
    const bool answeredByHand = options.action == gx::Options::Action::kRun && !options.checkOnly &&
                                gx::isTerminal(gx::kStandardInput);
    const bool utf8 = gx::localeIsUtf8();
    if (gx::isTerminal(gx::kStandardOutput) || answeredByHand) {
      console.showNamesAs(utf8 ? gx::NameView::kUtf8Terminal : gx::NameView::kTerminal);
    } else if (!utf8) {
      // Where the locale is not UTF-8, a log read later with cat reaches a
      // terminal of the same codeset, which takes 0x80-0x9F for controls:
      // every output shows them as a terminal's does.
      console.showNamesAs(gx::NameView::kTerminal);
    }
    return runRepair(options, console);
  } catch (const std::exception& failure) {
    console.error(failure.what());
    return gx::kExitFailure;
  }
}
