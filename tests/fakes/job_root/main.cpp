// Test tool: the root program of a test job.  Runs its commands in order:
//
//   spawn N MS     starts N children that each sleep MS milliseconds
//   sleep MS       sleeps MS milliseconds
//   trapint CODE   from now on exits with CODE on SIGINT
//   ignore         ignores SIGINT and SIGTERM (its later children too)
//   touch PATH     creates the file PATH once every child started so far
//                  has ended, then goes on
//   exit CODE      exits with CODE (without waiting for its children)
//
// Without an exit command it exits 0 at the end.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

int intCode = 0;

void onInt(int) {
    _exit(intCode);
}

void sleepMs(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *cmd = argv[i];
        auto arg = [&](int k) { return i + k < argc ? std::atol(argv[i + k]) : 0; };
        if (std::strcmp(cmd, "spawn") == 0) {
            long n = arg(1), ms = arg(2);
            i += 2;
            for (long k = 0; k < n; ++k) {
                pid_t p = fork();
                if (p == 0) {
                    sleepMs(ms);
                    _exit(0);
                }
            }
        } else if (std::strcmp(cmd, "sleep") == 0) {
            sleepMs(arg(1));
            ++i;
        } else if (std::strcmp(cmd, "trapint") == 0) {
            intCode = static_cast<int>(arg(1));
            ++i;
            signal(SIGINT, onInt);
        } else if (std::strcmp(cmd, "ignore") == 0) {
            signal(SIGINT, SIG_IGN);
            signal(SIGTERM, SIG_IGN);
        } else if (std::strcmp(cmd, "touch") == 0 && i + 1 < argc) {
            while (wait(nullptr) > 0) {
            }
            int fd = open(argv[++i], O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                close(fd);
        } else if (std::strcmp(cmd, "exit") == 0) {
            _exit(static_cast<int>(arg(1)));
        }
    }
    return 0;
}
