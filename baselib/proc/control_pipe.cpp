// Control pipes of processes and jobs: signal requests from other processes.
#include "baselib/proc/control_pipe.h"

// Completed later with the pipe server: the pipe is a handle that no client
// reaches yet.
win::HANDLE createCntlPipe_(const char *name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    return win::CreateEvent(1, 0, nullptr);
}

// Completed later with the pipe server: no client is ever waiting.
int sigCntlPipeChk(win::HANDLE, int) {
    return 0;
}
