#include "platform/signals.h"

#include <signal.h>

namespace gx {

struct SignalHold::Previous {
  sigset_t mask;
};

SignalHold::SignalHold() : previous_(std::make_unique<Previous>()) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGQUIT);
  sigprocmask(SIG_BLOCK, &held, &previous_->mask);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_->mask, nullptr); }

}  // namespace gx
