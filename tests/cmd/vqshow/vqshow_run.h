// Test tool: runs the built vqshow with a private configuration folder and
// captures its standard error and exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "cmd/vqshow/cmd_help.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"

struct VqshowResult {
    std::string err;
    int status = -1;  // exit status, -1 when it did not exit normally
};

// A private ZQV_ENVDIR holding a minimal zqv.conf plus the given lines.
class VqshowEnv {
  public:
    explicit VqshowEnv(const std::string &confLines = "") {
        dir_.write("zqv.conf", "ZQV_CONFDIR=" + dir_.path() +
                                   "\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=/share\n" +
                                   confLines);
    }

    // Runs vqshow with args (argv[0] is "vqshow") and the extra environment
    // settings; bounded to 20 seconds.
    VqshowResult run(const std::vector<std::string> &args,
                     const std::vector<std::pair<std::string, std::string>> &env = {}) const {
        int fds[2];
        VqshowResult r;
        if (pipe(fds) != 0)
            return r;
        const std::string bin = binaryPath("cmd/vqshow/vqshow");
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 2);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            close(fds[0]);
            clearenv();
            setenv("PATH", "/usr/bin:/bin", 1);
            setenv("ZQV_ENVDIR", dir_.path().c_str(), 1);
            setenv("ZQV_REGISTRY_DIR", (dir_.path() + "/registry").c_str(), 1);
            setenv("SYSTEMROOT", dir_.path().c_str(), 1);
            setenv("ZQV_SERVER_HOSTS", "127.0.0.1", 1);
            for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            std::vector<char *> argv{const_cast<char *>("vqshow")};
            for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buf[4096];
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0)
                    break;
                r.err.append(buf, n);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                break;
            }
        }
        close(fds[0]);
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }

    const std::string &path() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// What usageExit prints after a message.
inline std::string usageText() {
    return std::string("\nvqshow\n") + vqshowHelpTable[0].description;
}

// The text of a run that got through start-up to the query paths.
inline const char *passedStartUp() {
    return "vqshow: job queries are not available yet\n";
}
