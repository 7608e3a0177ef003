#include "platform/signals.h"

#include <atomic>

#include "platform/windows/ctrl.h"
#include "platform/windows/wide.h"

namespace gx {

namespace {

std::atomic<int> gHeld{0};
std::atomic<void (*)()> gRestore{nullptr};

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI onCtrl(DWORD) {
  while (gHeld.load() > 0) ::Sleep(5);
  if (void (*restore)() = gRestore.load()) restore();
  return FALSE;  // the default: the process ends
}

}  // namespace

namespace windows {

void installCtrlHandler() {
  static const bool installed = ::SetConsoleCtrlHandler(onCtrl, TRUE) != 0;
  (void)installed;
}

void setConsoleRestore(void (*restore)()) { gRestore.store(restore); }

}  // namespace windows

struct SignalHold::Previous {};

SignalHold::SignalHold() { ++gHeld; }

SignalHold::~SignalHold() { --gHeld; }

}  // namespace gx
