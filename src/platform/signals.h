#pragma once

#include <memory>

namespace gx {

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT off while it lives, so that writes that
// belong together are never split; a signal that came meanwhile acts as soon
// as it ends.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

}  // namespace gx
