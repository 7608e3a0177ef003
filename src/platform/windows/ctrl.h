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
}  // namespace gx::windows
