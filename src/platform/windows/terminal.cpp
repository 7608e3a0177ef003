#include "platform/terminal.h"

#include "platform/windows/ctrl.h"
#include "platform/windows/wide.h"

namespace gx {

namespace {

HANDLE gConsole = nullptr;
DWORD gSaved = 0;

void restoreConsole() {
  if (gConsole != nullptr) ::SetConsoleMode(gConsole, gSaved);
  // A run ended at a question leaves the prompt that follows on a line of
  // its own, as a POSIX shell's ^C does.
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out, &info) && info.dwCursorPosition.X != 0) {
    DWORD wrote = 0;
    ::WriteConsoleW(out, L"\r\n", 2, &wrote, nullptr);
  }
}

}  // namespace

// Single-key mode: no line input and no echo; Ctrl-C still ends the run.
TerminalSession::TerminalSession(int fd) {
  HANDLE h = windows::handleOf(fd);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode)) return;
  gConsole = h;
  gSaved = mode;
  windows::installCtrlHandler();
  windows::setConsoleRestore(restoreConsole);
  const DWORD singleKey = (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
  if (!::SetConsoleMode(h, singleKey)) {
    windows::setConsoleRestore(nullptr);
    gConsole = nullptr;
    return;
  }
  isTerminal_ = true;
}

bool TerminalSession::takeResumed() { return false; }

void TerminalSession::beforeKey() {}

// A console marks no paste; a paste is told by its keys arriving together.
void TerminalSession::markPastes(bool) {}

// A console shows what it is given before the write returns: nothing to ask.
bool TerminalSession::askCursorPosition() { return false; }
TerminalSession::Reply TerminalSession::awaitReply() { return Reply::kNone; }
void TerminalSession::noReplyComing() {}
int TerminalSession::screenFd() { return -1; }

TerminalSession::~TerminalSession() {
  if (!isTerminal_) return;
  windows::setConsoleRestore(nullptr);
  restoreConsole();
  gConsole = nullptr;
}

}  // namespace gx
