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

// The last act before a signal ends the process (on Windows: Ctrl-C,
// Ctrl-Break, the console closed, a log-off or a shut-down): act(context)
// runs once, and then the process ends as the signal would have ended it.
// Every catchable signal whose default action ends the process counts, but
// one the program was started to ignore (nohup). One act at a time: a new
// one takes the place of the old, and clearLastAct(context) ends the one set
// with that context. Set and changed within a SignalHold, so that it never
// runs half-changed. On POSIX the act runs inside a signal handler, with
// every such signal held: it may make only the calls that are safe there
// (a file's writeAt, sync, removeIfStillNamed).
using LastAct = void (*)(void* context);
void setLastAct(LastAct act, void* context);
void clearLastAct(void* context);

}  // namespace gx
