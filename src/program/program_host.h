#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "platform/platform.h"
#include "text/names.h"

namespace gx {

// What the program gets from where it runs: main gives it the real system,
// a test a system of its own (files in memory, scripted keys, a fixed clock).
class ProgramHost {
 public:
  virtual ~ProgramHost() = default;
  // Standard output and standard error, and how names are shown there.
  virtual Console& console() = 0;
  virtual void showNamesAs(NameView view) = 0;
  virtual bool isTerminal(int fd) = 0;
  virtual bool isPipe(int fd) = 0;
  virtual bool localeIsUtf8() = 0;
  // The directory path names ("" the one the program started in).
  virtual std::unique_ptr<Directory> openDirectory(const std::string& path, int* error) = 0;
  // The keys of standard input, until closeKeys. On a terminal, unless
  // leaveTheTerminalAlone (a check reads no key), in single-key mode until
  // then. Asked for once.
  virtual KeyReader& keys(bool leaveTheTerminalAlone) = 0;
  // The keys are done with: a terminal is given back its settings.
  virtual void closeKeys() {}
  virtual Clock& clock() = 0;
  virtual Random& random() = 0;
  // The largest block the data files read ahead.
  virtual std::size_t readAhead() const { return kReadAhead; }
  // Whether standard output was open when the program started.
  virtual bool outputOpen() { return true; }
  // The command line's words, in UTF-8, from main's.
  virtual std::vector<std::string> commandLine(int argc, char** argv) { return {argv, argv + argc}; }
};

// The whole program, from its command line to its exit status: main's
// arguments as main got them.
int runProgram(int argc, char** argv, ProgramHost& host);

}  // namespace gx
