// Console control on Linux: the two control events are signals.
#include "winlib/console.h"

#include <signal.h>

namespace win {

// Turns a console handler into signal actions by asking it at once, when it is added, what it
// would answer to each event. The handler itself is not installed, so it does not run when a
// signal arrives.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    const struct {
        DWORD event;
        int sig;
    } events[] = {{CTRL_C_EVENT, SIGINT}, {CTRL_BREAK_EVENT, SIGQUIT}};
    for (const auto &e : events) {
        struct sigaction act {};
        sigemptyset(&act.sa_mask);
        if (handler == nullptr || !add)
            act.sa_handler = SIG_DFL;
        else if (handler(e.event))
            act.sa_handler = SIG_IGN;
        else
            continue;
        if (sigaction(e.sig, &act, nullptr) != 0)
            return 0;
    }
    return 1;
}

BOOL AllocConsole() {
    return 1;
}

}  // namespace win
