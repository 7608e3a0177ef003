#pragma once

#include <memory>

namespace gx {

// Holds every signal that can be held off while it lives (those that end the
// run, Ctrl-Z and the terminal's stops, SIGUSR1, SIGALRM and the like), so
// that writes that belong together are never split and a repair written is
// always reported; a signal that came meanwhile acts as soon as it ends. On
// Windows, Ctrl-C, Ctrl-Break and a closed console wait for it.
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
