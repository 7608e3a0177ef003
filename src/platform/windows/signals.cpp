#include "platform/signals.h"

#include <atomic>

#include "platform/windows/ctrl.h"
#include "platform/windows/wide.h"

namespace gx {

namespace {

std::atomic<int> gHeld{0};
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
  while (gHeld.load() > 0) ::Sleep(5);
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

SignalHold::SignalHold() { ++gHeld; }

SignalHold::~SignalHold() { --gHeld; }

}  // namespace gx
