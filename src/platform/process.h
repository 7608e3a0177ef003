#pragma once

#include <string>
#include <vector>

namespace gx {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Readies the process for a run: a closed pipe on standard output and a
// write past the file-size limit become failed writes, not deaths; and standard input, output and error
// are made open, so that no data file can be opened under one of their
// numbers and receive the console's text. Returns false when standard output
// itself was closed.
bool prepareProcess();

// How the program's own texts (help, messages, the undo's lines) end a line:
// LF here, CR LF on Windows.
const char* textLineEnd();

// The shell's way to keep a run's output, for the advice given where a
// repair's questions could not be seen: a pipe through tee on POSIX; on
// Windows, whose cmd has no tee, a check's report into a file.
const char* keepingALogAdvice();

// The command line's words in UTF-8, the program's name first: argv as the
// system gave it on POSIX; on Windows read anew as UTF-16, so that a folder
// or a journal named outside the ANSI code page arrives as typed.
std::vector<std::string> commandLineWords(int argc, char** argv);

// The system's words for messages: what it calls a directory ("directory";
// on Windows "folder"), and what keys are typed at ("a terminal"; on Windows
// "a console").
const char* folderWord();
const char* terminalWord();
// The system's own way of asking a program for its help, besides -h and
// --help ("/?" on Windows), or null where there is none.
const char* helpWord();
// How a run ended by the system's signals (on Windows its console's events)
// shows in its exit status, for the help: one line.
const char* endedStatusesLine();

// What a standard stream is connected to.
bool isTerminal(int fd);
bool isPipe(int fd);

}  // namespace gx
