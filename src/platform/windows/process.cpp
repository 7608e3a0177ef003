/*
 * Readies the process and tells the program about its surroundings: arguments as UTF-8, words for
 * its messages, what a descriptor is connected to. prepareProcess must precede any output, since
 * it sets how bytes are written.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <io.h>

#include "platform/windows/ctrl.h"
#include "platform/windows/wide.h"

#include <shellapi.h>  // after windows.h, which it needs

namespace gx {

bool prepareProcess() {
  // Every byte as written: the run's lines end in CR LF of their own.
  for (int fd : {kStandardInput, kStandardOutput, kStandardError}) ::_setmode(fd, _O_BINARY);
  windows::installCtrlHandler();
  const HANDLE out = windows::handleOf(kStandardOutput);
  return out != INVALID_HANDLE_VALUE && out != nullptr;
}

// The C runtime's argv is in the ANSI code page, which can lose characters, so the words are split
// anew from the UTF-16 command line; argv serves only if that fails.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return {argv, argv + argc};
  std::vector<std::string> utf8;
  for (int k = 0; k < count; ++k) utf8.push_back(windows::narrow(words[k]));
  ::LocalFree(words);
  return utf8;
}

const char* textLineEnd() { return "\r\n"; }

const char* folderWord() { return "folder"; }
const char* terminalWord() { return "a console"; }
const char* helpWord() { return "/?"; }
// The numbers repeat those of exitStatusFor in signals.cpp and must change with them.
const char* endedStatusesLine() { return "129 the console window closed, 130 ended by Ctrl-C, 143 ended by Ctrl-Break.\n"; }

const char* keepingALogAdvice() { return "use gxshpfix -n > FILE for a report"; }

bool isTerminal(int fd) { return windows::isConsole(fd); }

bool isPipe(int fd) {
  const HANDLE h = windows::handleOf(fd);
  // A socket counts as a pipe too: GetFileType reports both alike.
  return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_PIPE;
}

}  // namespace gx
