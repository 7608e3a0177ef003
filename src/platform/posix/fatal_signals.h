#pragma once

#include <signal.h>

namespace gx::posix {

// Every signal whose default action ends the program and that a handler may
// catch: the terminal is put back, and a journal closed or removed, before
// it takes its usual end.
inline constexpr int kFatalSignals[] = {
    SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGXFSZ, SIGABRT, SIGPIPE,   SIGTRAP, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
    SIGBUS,  SIGFPE,  SIGILL,    SIGSEGV};

}  // namespace gx::posix
