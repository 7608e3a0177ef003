// gxshpfix: finds and repairs the ships of a GX4004 game whose records
// disagree with the players' records.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/key_reader.h"
#include "platform/key_source.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/terminal.h"
#include "program/program_host.h"

namespace {

// The system the program runs on.
class SystemHost : public gx::ProgramHost {
 public:
  gx::Console& console() override { return console_; }
  void showNamesAs(gx::NameView view) override { console_.showNamesAs(view); }
  bool isTerminal(int fd) override { return gx::isTerminal(fd); }
  bool isPipe(int fd) override { return gx::isPipe(fd); }
  bool localeIsUtf8() override { return gx::localeIsUtf8(); }
  std::unique_ptr<gx::Directory> openDirectory(const std::string& path, int* error) override {
    return gx::openDirectory(path, error);
  }
  gx::KeyReader& keys(bool leaveTheTerminalAlone) override {
    if (!leaveTheTerminalAlone) terminal_.emplace(gx::kStandardInput);
    const bool fromTerminal = terminal_ && terminal_->isTerminal();
    bytes_ = gx::openKeySource(gx::kStandardInput, fromTerminal);
    // On a UTF-8 terminal one character typed is one key, however many bytes.
    const gx::KeyInput input = !fromTerminal          ? gx::KeyInput::kScript
                               : gx::localeIsUtf8() ? gx::KeyInput::kUtf8Terminal
                                                    : gx::KeyInput::kTerminal;
    keys_.emplace(*bytes_, input);
    return *keys_;
  }
  void closeKeys() override {
    keys_.reset();
    bytes_.reset();
    terminal_.reset();
  }
  gx::Clock& clock() override { return clock_; }
  gx::Random& random() override { return random_; }
  bool outputOpen() override { return outputOpen_; }
  std::vector<std::string> commandLine(int argc, char** argv) override { return gx::commandLineWords(argc, argv); }

 private:
  // Asked first: the process made ready before anything else is done.
  bool outputOpen_ = gx::prepareProcess();
  gx::FdConsole console_{gx::kStandardOutput, gx::kStandardError};
  // The terminal's single-key mode, while the keys are read.
  std::optional<gx::TerminalSession> terminal_;
  std::unique_ptr<gx::ByteSource> bytes_;
  std::optional<gx::KeyReader> keys_;
  gx::SystemClock clock_;
  gx::SeededRandom random_;
};

}  // namespace

int main(int argc, char** argv) {
  SystemHost host;
  return gx::runProgram(argc, argv, host);
}
