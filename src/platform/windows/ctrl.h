#pragma once

// The console's Ctrl-C, Ctrl-Break and close events, which end the run as
// SIGINT, SIGTERM and SIGHUP do on POSIX. For the Windows side only.

#include <windows.h>

namespace gx::windows {

// Installs the handler, once: while a SignalHold lives, an event waits for
// it to end; then the console is restored and the run ends.
void installCtrlHandler();
// What puts the console back as the operator had it; nullptr for nothing.
void setConsoleRestore(void (*restore)());
// The open file (opened with DELETE access) that an event ending the run
// removes, as the program ends: a journal that records no write; nullptr for
// none.
void setRemovedOnCtrl(HANDLE file);
// The open file that an event ending the run gets mark written into at
// offset at, made durable, first: a journal's end mark; nullptr for none.
// It takes the place of the file removed, and setRemovedOnCtrl(nullptr)
// ends it too.
void setEndMarkOnCtrl(HANDLE file, unsigned long long at, const unsigned char* mark, unsigned size);

}  // namespace gx::windows
