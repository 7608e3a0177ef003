#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "text/names.h"

namespace gx {

// The operator's console: buffered standard output, the tone for a refused
// key, and messages on standard error.
class Console {
 public:
  virtual ~Console() = default;
  // Appends text to standard output; lines carry their own CR LF.
  virtual void print(std::string_view text) = 0;
  // Appends a text of the program's own, whose lines end in LF: as the
  // system ends its lines.
  virtual void printText(std::string_view text) { print(text); }
  // Sends what has been printed. Returns 0, or the error code of the file
  // layer with which standard output failed, now or at an earlier print;
  // once failed, it stays failed.
  [[nodiscard]] virtual int flush() = 0;
  // One BEL byte on standard error.
  virtual void bell() = 0;
  // Flushes standard output as far as it can, then writes "gxshpfix: " and the
  // message as one line on standard error. Never throws.
  virtual void error(std::string_view message) = 0;
  // How the console shows stored names: by default as into a pipe or a
  // file, their control bytes as "?".
  virtual const NameTranslator& names() const {
    static const NameTranslator stream(NameView::kStream);
    return stream;
  }
  // A stored name as the console shows it.
  std::string showName(std::string_view name) const { return names()(name); }
  // The console's stream that writes into this file, "standard output" or
  // "standard error", if any. From then on the console writes nothing more
  // into that file: what is pending for it is dropped, and messages go to
  // the other stream.
  virtual const char* takeStreamOff(const FileIdentity&) { return nullptr; }
  // Shows the line that waits for its answer once more, on a line of its
  // own (after Ctrl-Z and fg, the shell has written since), on the terminal
  // the keys come from.
  virtual void showLineAgain() {}
};

// The console on two file descriptors.
class FdConsole : public Console {
 public:
  FdConsole(int outFd, int errFd, NameView view = NameView::kStream);
  // Names are shown from now on as this view says.
  void showNamesAs(NameView view) { names_ = NameTranslator(view); }
  void print(std::string_view text) override;
  void printText(std::string_view text) override;
  [[nodiscard]] int flush() override;
  void bell() override;
  void error(std::string_view message) override;
  const NameTranslator& names() const override { return names_; }
  const char* takeStreamOff(const FileIdentity& file) override;
  // Through standard output where that is the terminal the keys come from,
  // else straight to that terminal, so that a log behind a pipe never gets
  // the line twice.
  void showLineAgain() override;

 private:
  // Makes room for n more bytes in the pending block: sends what is there
  // when they would not fit. False when n is larger than the block itself.
  bool makeRoom(std::size_t n);
  // Prints a text that does not fit in what is left of the block.
  [[gnu::noinline]] void printPastTheBlock(std::string_view text);
  std::string_view pending() const { return {pending_.get(), pendingSize_}; }
  // Keeps what follows the last line end of a text just sent.
  void keepLastLine(std::string_view sent);

  int outFd_;
  int errFd_;
  bool outIsTerminal_;
  NameTranslator names_;
  // What was printed and is not sent yet; the block is sent whenever full,
  // and at every flush.
  std::unique_ptr<char[]> pending_;
  std::size_t pendingSize_ = 0;
  std::string lastLine_;  // what was sent after the last line end
  int error_ = 0;          // the first failure of standard output
  // The files standard output and standard error write into, asked once:
  // the descriptors never change.
  struct StreamFiles {
    bool outIsFile = false;
    bool errIsFile = false;
    FileIdentity out;
    FileIdentity err;
  };
  std::optional<StreamFiles> streamFiles_;
};

// The text with each LF made the system's line end.
std::string withTextLineEnds(std::string_view text);

// Writes all of data to fd (nothing when fd is negative); returns 0 or an
// error code of the file layer.
int writeAll(int fd, std::string_view data);
// The identity of the file the stream on fd writes into, if it is a file
// (on Windows, a disk file); false when it is none, or cannot be told.
bool streamIdentity(int fd, FileIdentity* id);

}  // namespace gx
