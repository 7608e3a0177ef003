#include "platform/signals.h"

#include <atomic>

#include "platform/windows/ctrl.h"
#include "platform/windows/wide.h"

namespace gx {

namespace {

// A SignalHold owns the hold for its thread, re-entered by a hold within a
// hold; the handler takes it once the holds end and never gives it back, so
// no repair begins after it. gStopping keeps a new hold from racing the
// handler for it: the handler has waited long enough for one.
CRITICAL_SECTION gHold;
std::atomic<bool> gStopping{false};
thread_local int tDepth = 0;

void initHold() {
  static const bool initialized = [] {
    ::InitializeCriticalSection(&gHold);
    return true;
  }();
  (void)initialized;
}
std::atomic<void (*)()> gRestore{nullptr};
// The last act, changed only within a hold, which the handler waits for.
LastAct gLastAct = nullptr;
void* gLastContext = nullptr;

// The exit status for each event: the status a shell gives for the POSIX
// signal that the event stands for (128 + SIGINT, SIGTERM, SIGHUP), so that a
// script can tell an interrupted run from one that ended.
UINT exitStatusFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 130;
    case CTRL_BREAK_EVENT:
      return 143;
    default:  // the console closed, the user logging off, the system shutting down
      return 129;
  }
}

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI onCtrl(DWORD event) {
  // Waits for the repair whose writes are under way, however soon the next
  // one would begin, and keeps every later one from beginning.
  gStopping.store(true);
  initHold();
  ::EnterCriticalSection(&gHold);
  if (void (*restore)() = gRestore.load()) restore();
  if (gLastAct != nullptr) gLastAct(gLastContext);
  ::ExitProcess(exitStatusFor(event));
}

}  // namespace

namespace windows {

void installCtrlHandler() {
  initHold();
  static const bool installed = ::SetConsoleCtrlHandler(onCtrl, TRUE) != 0;
  (void)installed;
}

void setConsoleRestore(void (*restore)()) { gRestore.store(restore); }

}  // namespace windows

void setLastAct(LastAct act, void* context) {
  // The console's events end the run only through the handler.
  if (act != nullptr) windows::installCtrlHandler();
  const SignalHold hold;
  gLastAct = act;
  gLastContext = act != nullptr ? context : nullptr;
}

void clearLastAct(void* context) {
  const SignalHold hold;
  if (gLastContext == context) {
    gLastAct = nullptr;
    gLastContext = nullptr;
  }
}

struct SignalHold::Previous {};

SignalHold::SignalHold() {
  initHold();
  if (tDepth == 0) {
    // The run is ending: the handler ends the process in a moment.
    if (gStopping.load()) ::Sleep(INFINITE);
    ::EnterCriticalSection(&gHold);
    if (gStopping.load()) {
      ::LeaveCriticalSection(&gHold);
      ::Sleep(INFINITE);
    }
  } else {
    ::EnterCriticalSection(&gHold);
  }
  ++tDepth;
}

SignalHold::~SignalHold() {
  --tDepth;
  ::LeaveCriticalSection(&gHold);
}

}  // namespace gx
