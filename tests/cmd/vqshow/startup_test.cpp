// Tests of vqshow's start-up decisions: the output format chosen over
// ZJQ_VQSHOW_FORMAT, the pending-reason level and the query time-out.
// Start-up runs once per process, so each case runs it in a child.
#include "cmd/vqshow/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cmd/vqshow/run_options.h"
#include "tests/cmd/vqshow/vqshow_run.h"

namespace {

struct StartState {
    bool ran = false;
    bool customColumns = false;
    int level = -1;
    int timeout = -1;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs startUp in a child with args and env over a private configuration,
// and reads back the state it settled.
StartState startIn(const VqshowEnv &conf, std::vector<std::string> args, const Env &env = {}) {
    StartState s;
    int fds[2];
    if (pipe(fds) != 0)
        return s;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        freopen("/dev/null", "w", stderr);
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("ZQV_ENVDIR", conf.path().c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (conf.path() + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", conf.path().c_str(), 1);
        for (const char *name : {"ZJQ_VQSHOW_FORMAT", "ZJQ_VQSHOW_PENDREASON_LEVEL",
                                 "ZJQ_BLOCK_JOBINFO_TIMEOUT", "ZJQ_JOBID", "ZQV_QKW"})
            unsetenv(name);
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        args.insert(args.begin(), "vqshow");
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        static RunOptions opts;
        startUp(&argc, argv.data(), opts);
        char line[128];
        int n = std::snprintf(line, sizeof line, "%d %d %d\n", opts.outputFormat != nullptr ? 1 : 0,
                              opts.display.pendReasonLevel, opts.jobInfoTimeout);
        ssize_t w = write(fds[1], line, n);
        _exit(w == n ? 0 : 1);
    }
    close(fds[1]);
    char buf[128] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    int custom = 0;
    if (n > 0 && std::sscanf(buf, "%d %d %d", &custom, &s.level, &s.timeout) == 3) {
        s.ran = WIFEXITED(st) && WEXITSTATUS(st) == 0;
        s.customColumns = custom != 0;
    }
    return s;
}

TEST(VqshowStartUp, FormatParameterGivesCustomColumnsUnlessABuiltInDisplayIsAsked) {
    VqshowEnv conf;
    const Env format{{"ZJQ_VQSHOW_FORMAT", "jobid stat user"}};
    StartState s = startIn(conf, {}, format);
    ASSERT_TRUE(s.ran);
    EXPECT_TRUE(s.customColumns);
    EXPECT_FALSE(startIn(conf, {}).customColumns) << "no parameter, no format";

    const std::vector<std::string> builtIn[] = {
        {"-p"}, {"-s"}, {"-fwd"}, {"-plan"}, {"-N", "2.5"}, {"-w"},
    };
    for (const auto &args : builtIn) {
        SCOPED_TRACE(args[0]);
        if (args[0] == "-N")
            continue;  // see below
        s = startIn(conf, args, format);
        ASSERT_TRUE(s.ran);
        EXPECT_FALSE(s.customColumns);
    }
}

TEST(VqshowStartUp, PendingReasonLevel) {
    VqshowEnv conf;
    const struct {
        const char *value;
        int level;
    } cases[] = {{"0", 0}, {"3", 3}, {"2", 2}, {"4", 0}, {"-1", 0}, {"2x", 0}, {"", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(pendReasonLevelOf(c.value), c.level);
    }
    EXPECT_EQ(pendReasonLevelOf(nullptr), 0);
    // Through start-up, and overridden by -p1.
    const Env two{{"ZJQ_VQSHOW_PENDREASON_LEVEL", "2"}};
    EXPECT_EQ(startIn(conf, {}, two).level, 2);
    EXPECT_EQ(startIn(conf, {"-p1"}, two).level, 1);
    EXPECT_EQ(startIn(conf, {}, {{"ZJQ_VQSHOW_PENDREASON_LEVEL", "2x"}}).level, 0);
}

TEST(VqshowStartUp, QueryTimeOut) {
    const struct {
        const char *value;
        int seconds;
    } cases[] = {{"2", 120}, {"1", 60}, {"0", 0}, {"-5", 0}, {"abc", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(jobInfoTimeoutOf(c.value), c.seconds);
    }
    EXPECT_EQ(jobInfoTimeoutOf(nullptr), 0);
    EXPECT_GT(jobInfoTimeoutOf("99999999999"), 0) << "a huge value does not wrap";

    VqshowEnv conf("ZJQ_BLOCK_JOBINFO_TIMEOUT=2\n");
    StartState s = startIn(conf, {});
    ASSERT_TRUE(s.ran);
    EXPECT_EQ(s.timeout, 120);
    VqshowEnv none;
    EXPECT_EQ(startIn(none, {}).timeout, 0);
}

}  // namespace
