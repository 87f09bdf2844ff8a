// Test tools of the environment-loading tests: a clean process environment
// with a private registry and system root, the fixture folders, and a run of
// a function in a child process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"

// The folder of a configuration fixture under tests/fixtures/conf/env.
inline std::string envFixture(const std::string &name) {
    return fixturePath("conf/env/" + name);
}

// Clears the variables the loader reads and points the registry and the
// system root at a private directory (no registry keys, no zqv.conf).
class EnvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name :
             {"ZQV_ENVDIR", "ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_LOGDIR", "ZAN_LOGDIR",
              "ZQV_ENABLE_ZAN", "ZQV_TMPDIR", "ZQV_CMD_LOGDIR", "ZQV_CMD_LOG_MASK", "ZQV_LOG_MASK",
              "ZQV_DEBUG_CMD", "ZQV_TIME_CMD", "ZQV_MASTER_LIST", "ZQV_AUTH"})
            unsetenv(name);
        setenv("ZQV_REGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir.path().c_str(), 1);
    }

    // Uses a fixture folder as ZQV_ENVDIR.
    static void useFixture(const std::string &name) {
        setenv("ZQV_ENVDIR", envFixture(name).c_str(), 1);
    }

    // Writes the machine registry file of the private registry.
    void writeRegistry(const std::string &lines) const {
        std::filesystem::create_directories(dir.path() + "/registry");
        dir.write("registry/registry", lines);
    }

    TempDir dir;
};

// Runs fn in a child process and returns its exit status (-1 when it did not
// exit normally).  Output of the child on standard error goes to errText
// when given.
inline int runInChild(const std::function<int()> &fn, std::string *errText = nullptr) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        alarm(30);  // a hung child ends instead of hanging the test
        int rc = fn();
        std::fflush(nullptr);
        _exit(rc);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (errText != nullptr)
        *errText = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
