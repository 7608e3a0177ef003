#include "platform/signals.h"

#include <signal.h>

#include <iterator>

#include "platform/posix/fatal_signals.h"

namespace gx {

namespace {

// The last act, as plain data for the handler, and the actions the handler
// stands in front of.
struct LastActs {
  LastAct act = nullptr;
  void* context = nullptr;
  struct sigaction previous[std::size(posix::kFatalSignals)] = {};
  bool installed[std::size(posix::kFatalSignals)] = {};
};
LastActs gLast;
// Whether the act is to run: cleared before it runs, so that it runs once.
volatile sig_atomic_t gLastArmed = 0;

void runLastAct(int signal) {
  if (gLastArmed != 0) {
    gLastArmed = 0;
    gLast.act(gLast.context);
  }
  // The action before this one (the terminal's, which puts it back, or the
  // default) takes the signal as soon as this handler returns.
  for (std::size_t k = 0; k < std::size(posix::kFatalSignals); ++k) {
    if (posix::kFatalSignals[k] == signal && gLast.installed[k]) ::sigaction(signal, &gLast.previous[k], nullptr);
  }
  ::raise(signal);
}

void standDown() {
  gLastArmed = 0;
  for (std::size_t k = 0; k < std::size(posix::kFatalSignals); ++k) {
    if (gLast.installed[k]) ::sigaction(posix::kFatalSignals[k], &gLast.previous[k], nullptr);
    gLast.installed[k] = false;
  }
  gLast.act = nullptr;
  gLast.context = nullptr;
}

}  // namespace

void setLastAct(LastAct act, void* context) {
  standDown();
  if (act == nullptr) return;
  gLast.act = act;
  gLast.context = context;
  gLastArmed = 1;
  // The handler stands in front of each signal that ends the program.
  for (std::size_t k = 0; k < std::size(posix::kFatalSignals); ++k) {
    struct sigaction action {};
    action.sa_handler = runLastAct;
    sigemptyset(&action.sa_mask);
    for (int other : posix::kFatalSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(posix::kFatalSignals[k], nullptr, &gLast.previous[k]);
    // A signal the program was started to ignore (nohup) ends nothing.
    if (gLast.previous[k].sa_handler == SIG_IGN) continue;
    ::sigaction(posix::kFatalSignals[k], &action, nullptr);
    gLast.installed[k] = true;
  }
}

void clearLastAct(void* context) {
  if (gLast.context == context) standDown();
}

struct SignalHold::Previous {
  sigset_t mask;
};

SignalHold::SignalHold() : previous_(std::make_unique<Previous>()) {
  // Every signal that can be held: the ones that end the run, Ctrl-Z and the
  // terminal's stops, and the ones whose default action ends a program
  // (SIGUSR1, SIGALRM, SIGPWR ...). Not the ones a fault of the program
  // itself raises, which may not be held.
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&held, fault);
  sigprocmask(SIG_BLOCK, &held, &previous_->mask);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_->mask, nullptr); }

}  // namespace gx
