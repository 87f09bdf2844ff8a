// Test tool: installs a handler for signal 11 through the process layer and
// lives while its manager thread polls the process control pipe.
//
//   cntl_pipe_target SECONDS
//
// Prints "ready PID" once the pipe exists and "handler SIG" each time the
// handler runs; exits 0 after SECONDS.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "baselib/proc/proc_table.h"

namespace {

void onSignal(int sig) {
    char line[32];
    int n = std::snprintf(line, sizeof line, "handler %d\n", sig);
    if (write(1, line, static_cast<size_t>(n)) < 0)
        _exit(3);
}

}  // namespace

int main(int argc, char **argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (procInit_(nullptr) != 0)
        return 2;
    if (procSignal_(11, onSignal) == PROC_SIG_ERR)
        return 2;
    std::printf("ready %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    for (int i = 0; i < seconds * 10; ++i) usleep(100 * 1000);
    return 0;
}
