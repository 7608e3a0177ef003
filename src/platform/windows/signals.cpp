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
std::atomic<HANDLE> gRemoved{nullptr};
// The end mark: its bytes, set before its file is published.
std::atomic<HANDLE> gMarked{nullptr};
std::atomic<unsigned long long> gMarkAt{0};
unsigned char gMark[64];
unsigned gMarkSize = 0;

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
  if (HANDLE file = gMarked.load()) {
    const unsigned long long at = gMarkAt.load();
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD wrote = 0;
    if (::WriteFile(file, gMark, gMarkSize, &wrote, &where) && wrote == gMarkSize) ::FlushFileBuffers(file);
  }
  if (HANDLE file = gRemoved.load()) {
    // Deleted when its last handle closes, as the process ends.
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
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

void setRemovedOnCtrl(HANDLE file) {
  gMarked.store(nullptr);
  gRemoved.store(file);
}

void setEndMarkOnCtrl(HANDLE file, unsigned long long at, const unsigned char* mark, unsigned size) {
  gRemoved.store(nullptr);
  if (file == nullptr || size > sizeof gMark) {
    gMarked.store(nullptr);
    return;
  }
  if (gMarked.load() != file) {
    gMarked.store(nullptr);
    for (unsigned k = 0; k < size; ++k) gMark[k] = mark[k];
    gMarkSize = size;
  }
  gMarkAt.store(at);
  gMarked.store(file);
}

}  // namespace windows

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
