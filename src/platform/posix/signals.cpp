#include "platform/signals.h"

#include <signal.h>

namespace gx {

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
