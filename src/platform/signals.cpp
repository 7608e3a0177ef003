/*
 * Blocks SIGINT, SIGTERM and SIGHUP while the object lives, then restores the mask saved at
 * construction.
 */
#include "platform/signals.h"

namespace gx {

SignalHold::SignalHold() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace gx
