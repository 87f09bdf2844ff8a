// Remote command execution against the test remote-execution daemon and the
// test qwio: the task start request, the I/O program's task notices and the
// options' rules.
#include "baselib/rexec/rexec.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "baselib/conf/params.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_tasks.h"
#include "tests/baselib/rexec/qwio_fixture.h"
#include "tests/fakes/fake_vxd.h"
#include "tests/fakes/fake_vxd_tasks.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr std::uint16_t TASK_PORT = 4321;
const char *const HOST = "localhost";

class Rexec : public QwioFixture {
  protected:
    void SetUp() override {
        QwioFixture::SetUp();
        vxd = std::make_unique<fakes::FakeVxd>();
        ASSERT_TRUE(vxd->start());
        fakes::serveVxdTaskStarts(*vxd, TASK_PORT);
        for (const char *n : {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_VXD_PORT", "ZQV_VXD_DEBUG",
                              "ZQV_VXD_TIMEOUT", "ZQV_LOG_MASK", "ZQV_INTERACTIVE_STDERR"})
            unsetenv(n);
        std::ofstream(dir + "/zqv.conf")
            << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=" << qwioServerDir() << "\nZQV_ENABLE_ZAN=N\n";
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir.c_str(), 1);
        // The first load fills only empty rows.
        setParam(BP_ZQV_SERVERDIR, nullptr);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
        setServerDir(qwioServerDir());
        // Connections from an ordinary port: no privileged port is needed.
        setParam(BP_ZQV_AUTH, "none");
        setParam(BP_ZQV_VXD_TIMEOUT, "5");
        setParam(BP_ZQV_VXD_PORT, std::to_string(vxd->port()).c_str());
        ASSERT_EQ(vxdClientInit(0, 0), 0) << qwzerrno;
        // The working directory as the shell gave it.
        if (const char *pwd = std::getenv("PWD"))
            savedPwd = pwd;
        setenv("PWD", dir.c_str(), 1);
    }
    void TearDown() override {
        setenv("PWD", savedPwd.c_str(), 1);
        QwioFixture::TearDown();
        vxdConnInfo *list = nullptr;
        const int n = vxdListConnections(&list);
        for (int i = 0; i < n; ++i)
            if (list[i].sock >= 0)
                ::close(list[i].sock);
        vxdClientReset_();
        qwzRexecReset_();
        for (int row :
             {BP_ZQV_VXD_PORT, BP_ZQV_VXD_TIMEOUT, BP_ZQV_AUTH, BP_ZQV_INTERACTIVE_STDERR})
            setParam(row, nullptr);
        vxd.reset();
    }

    static void setParam(int row, const char *value) {
        std::free(baseParams[row].value);
        baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    // Standard input and output are not terminals during a call, whatever
    // started the test.
    template <typename Call>
    int redirected(Call call) {
        redirectStdio();
        const int rc = call();
        restoreStdio();
        return rc;
    }

    // Starts "hostname -f" with standard input and output redirected.
    int run(int options, char **env = nullptr, bool ext = false) {
        return redirected([&] { return start(options, env, ext); });
    }
    static int start(int options, char **env = nullptr, bool ext = false) {
        static char a0[] = "hostname", a1[] = "-f";
        static char *argv[] = {a0, a1, nullptr};
        return ext ? qwzRexecvExec104(HOST, argv, options, env)
                   : qwzRexecvExec(HOST, argv, options, env);
    }

    // The task starts the daemon got once n requests are in.
    std::vector<fakes::VxdTaskStart> startsAfter(std::size_t n) {
        vxd->waitSeen(n);
        return fakes::vxdTaskStarts(*vxd);
    }

    std::vector<int> opcodes() {
        std::vector<int> out;
        for (const fakes::VxdSeen &s : vxd->seen()) out.push_back(s.opcode);
        return out;
    }

    // The qwio log's task notice of a task ID.
    static std::string notice(int taskId) {
        return "msg 0 8 " + std::to_string(taskId) + " " +
               std::to_string(static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)));
    }

    std::unique_ptr<fakes::FakeVxd> vxd;
    std::string savedPwd;
};

TEST_F(Rexec, TasksStartOnOneConnectionWithTheirIdsAndTheIoProgramsPort) {
    ASSERT_EQ(run(0), 1) << qwzerrno;
    ASSERT_EQ(run(0), 2) << qwzerrno;
    ASSERT_EQ(run(0, nullptr, true), 3) << qwzerrno;

    const std::vector<fakes::VxdTaskStart> starts = startsAfter(4);
    EXPECT_EQ(opcodes(), (std::vector<int>{1, 3, 3, 104}));
    EXPECT_EQ(vxd->connections(), 1);
    ASSERT_EQ(starts.size(), 3u);
    const mode_t mask = umask(0);
    umask(mask);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const fakes::VxdTaskStart &t = starts[i];
        EXPECT_EQ(t.taskId, i + 1);
        EXPECT_EQ(t.port, qwioPort());
        EXPECT_EQ(t.umask, static_cast<int>(mask));
        EXPECT_EQ(t.reserved, 0);
        EXPECT_EQ(t.options, 0);
        EXPECT_EQ(t.cwd, dir);
        EXPECT_EQ(t.argv, (std::vector<std::string>{"hostname", "-f"}));
        for (const auto &l : t.limits) {
            EXPECT_EQ(l[0], ~0ull);
            EXPECT_EQ(l[1], ~0ull);
        }
        const vxdTask *task = vxdFindTask(i + 1);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->port, 0);
        EXPECT_EQ(task->queue, nullptr);
    }
    // One I/O program, told of each task with the daemon's IPv4 address.
    const std::vector<std::string> lines = logWith(notice(3));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("start ", 0), 0u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ', 6) + 1, 2), "0 ");
    EXPECT_EQ(messages(), (std::vector<std::string>{notice(1), notice(2), notice(3)}));
    EXPECT_EQ(qwioCtl7(), 0);
}

TEST_F(Rexec, WithoutQwioNoTaskStartsAndTheErrorIs13) {
    setServerDir(dir);  // holds no qwio
    qwzerrno = 0;
    EXPECT_EQ(run(0), -1);
    EXPECT_EQ(qwzerrno, QWZE_NIOS_DOWN);
    EXPECT_EQ(vxd->waitSeen(2, 300), 1u);
    EXPECT_EQ(opcodes(), std::vector<int>{1});
    EXPECT_EQ(vxdIsConnected(HOST), 0);
    EXPECT_FALSE(qwioStarted());
    EXPECT_FALSE(std::filesystem::exists(dir + "/qwio.log"));
}

TEST_F(Rexec, AnIoProgramThatFailsToStartKeepsTheConnectionOnlyWhenItCouldNotRun) {
    const struct {
        const char *name;
        mode_t mode;  // of a qwio that exits at once
        int err;
        int connected;
    } cases[] = {
        {"not executable", 0644, QWZE_FORK, 1},
        {"no port", 0755, QWZE_MSG_SYS, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string server = dir + "/" + std::to_string(c.mode);
        std::filesystem::create_directory(server);
        std::ofstream(server + "/qwio") << "#!/bin/sh\nexit 0\n";
        chmod((server + "/qwio").c_str(), c.mode);
        setServerDir(server);
        qwzerrno = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(0), -1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(qwzerrno, c.err);
        EXPECT_EQ(vxdIsConnected(HOST), c.connected);
        EXPECT_FALSE(qwioStarted());
    }
    EXPECT_TRUE(fakes::vxdTaskStarts(*vxd).empty());
}

TEST_F(Rexec, WithRedirectedStdioTheTerminalOptionIsDroppedAndNoTerminalRequestSent) {
    const struct {
        int options;
        int sent;
    } cases[] = {{0x1, 0x0}, {0x9, 0x8}, {0x81, 0x80}, {0x11, 0x10}};
    for (const auto &c : cases) ASSERT_GT(run(c.options), 0) << c.options;
    const std::vector<fakes::VxdTaskStart> starts = startsAfter(1 + std::size(cases));
    ASSERT_EQ(starts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(starts[i].options, cases[i].sent) << cases[i].options;
    for (int op : opcodes()) EXPECT_TRUE(op != 5 && op != 15) << op;
    const std::vector<std::string> lines = logWith(notice(4));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(lines[0].find(' ', 6) + 1, 2), "0 ") << lines[0];
}

TEST_F(Rexec, WithATerminalTheSettingsGoFirstAndTheTerminalOptionStays) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Standard input is the terminal, standard output is redirected.
    auto onTerminal = [&](int options) {
        return redirected([&] {
            dup2(slave, 0);
            return start(options);
        });
    };
    EXPECT_EQ(onTerminal(QWZ_REXEC_PTY), 1) << qwzerrno;
    EXPECT_EQ(onTerminal(QWZ_REXEC_PTY | QWZ_REXEC_ASYNC_TERM), 2) << qwzerrno;
    EXPECT_EQ(onTerminal(QWZ_REXEC_SHELL_MODE), 3) << qwzerrno;
    EXPECT_EQ(onTerminal(0), 4) << qwzerrno;
    close(slave);
    close(master);
    const std::vector<fakes::VxdTaskStart> starts = startsAfter(8);
    EXPECT_EQ(opcodes(), (std::vector<int>{1, 5, 3, 15, 3, 5, 3, 3}));
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].options, QWZ_REXEC_PTY);
    EXPECT_EQ(starts[1].options, QWZ_REXEC_PTY | QWZ_REXEC_ASYNC_TERM);
    EXPECT_EQ(starts[2].options, QWZ_REXEC_PTY | QWZ_REXEC_SHELL_MODE);
    EXPECT_EQ(starts[3].options, 0);
    // The I/O program was started by the first call, in mode 1.
    const std::vector<std::string> lines = logWith(notice(4));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(lines[0].find(' ', 6) + 1, 2), "1 ") << lines[0];
}

TEST_F(Rexec, NegatedIdOnlyOnTheCallThatStartsTheIoProgram) {
    ASSERT_EQ(run(QWZ_REXEC_NEG_TASKID), 1);
    ASSERT_EQ(run(QWZ_REXEC_NEG_TASKID), 2);
    const std::vector<fakes::VxdTaskStart> starts = startsAfter(3);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].options, 0);
    EXPECT_EQ(starts[1].options, 0);
    logWith(notice(2));
    EXPECT_EQ(messages(), (std::vector<std::string>{notice(-1), notice(2)}));
}

TEST_F(Rexec, TaskPortAndTaskDataOptionsShapeTheTask) {
    ASSERT_EQ(run(QWZ_REXEC_TASK_PORT), 1) << qwzerrno;
    ASSERT_EQ(run(QWZ_REXEC_TASK_DATA), 2) << qwzerrno;
    const vxdTask *withPort = vxdFindTask(1);
    ASSERT_NE(withPort, nullptr);
    EXPECT_EQ(withPort->port, htons(TASK_PORT));
    EXPECT_EQ(withPort->queue, nullptr);
    const vxdTask *withData = vxdFindTask(2);
    ASSERT_NE(withData, nullptr);
    EXPECT_EQ(withData->port, 0);
    EXPECT_NE(withData->queue, nullptr);
    const std::vector<fakes::VxdTaskStart> starts = startsAfter(3);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].options, QWZ_REXEC_TASK_PORT);
    EXPECT_EQ(starts[1].options, QWZ_REXEC_TASK_DATA);
}

TEST_F(Rexec, ATaskPortReplyOfZeroFailsTheStartAndDropsTheConnection) {
    fakes::serveVxdTaskStarts(*vxd, 0);
    EXPECT_EQ(run(QWZ_REXEC_TASK_PORT), -1);
    EXPECT_EQ(vxdIsConnected(HOST), 0);
    EXPECT_EQ(vxdFindTask(1), nullptr);
    // The I/O program heard of no task.
    EXPECT_TRUE(messages().empty());
}

TEST_F(Rexec, AnEnvironmentGoesFirstWithoutAcknowledgement) {
    char a[] = "REXEC_ONE=1";
    char *env[] = {a, nullptr};
    ASSERT_EQ(run(0, env), 1) << qwzerrno;
    setenv("REXEC_MARK", "whole env", 1);
    static char a0[] = "true";
    static char *argv[] = {a0, nullptr};
    ASSERT_EQ(redirected([] { return qwzRexecvWithEnv(HOST, argv, 0); }), 2) << qwzerrno;
    unsetenv("REXEC_MARK");
    vxd->waitSeen(5);
    const std::vector<fakes::VxdSeen> seen = vxd->seen();
    ASSERT_EQ(opcodes(), (std::vector<int>{1, 14, 3, 14, 3}));
    EXPECT_NE(seen[1].body.find("REXEC_ONE=1"), std::string::npos);
    EXPECT_NE(seen[3].body.find("REXEC_MARK=whole env"), std::string::npos);
}

TEST_F(Rexec, TheRemoteDirectoryOverrideReplacesTheCurrentOne) {
    ASSERT_EQ(vxdSetRemoteCwd("/remote/work"), 0);
    ASSERT_EQ(run(0), 1);
    // Too long: refused, the override kept.
    const std::string tooLong(VXD_REMOTE_CWD_MAX + 1, 'd');
    EXPECT_EQ(vxdSetRemoteCwd(tooLong.c_str()), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    ASSERT_EQ(run(0), 2);
    const std::string longest = "/" + std::string(VXD_REMOTE_CWD_MAX - 1, 'e');
    ASSERT_EQ(vxdSetRemoteCwd(longest.c_str()), 0);
    ASSERT_EQ(run(0), 3);
    ASSERT_EQ(vxdSetRemoteCwd(nullptr), 0);
    ASSERT_EQ(run(0), 4);
    const std::vector<fakes::VxdTaskStart> starts = startsAfter(5);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].cwd, "/remote/work");
    EXPECT_EQ(starts[1].cwd, "/remote/work");
    EXPECT_EQ(starts[2].cwd, longest);
    EXPECT_EQ(starts[3].cwd, dir);
}

TEST_F(Rexec, InteractiveStderrAddsItsOption) {
    const struct {
        const char *value;
        int sent;
    } cases[] = {{"y", 0x100}, {"Y", 0x100}, {"n", 0}, {"yes", 0}};
    for (const auto &c : cases) {
        setParam(BP_ZQV_INTERACTIVE_STDERR, c.value);
        ASSERT_GT(run(0), 0) << c.value;
    }
    const std::vector<fakes::VxdTaskStart> starts = startsAfter(1 + std::size(cases));
    ASSERT_EQ(starts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(starts[i].options, cases[i].sent) << cases[i].value;
}

TEST_F(Rexec, ARefusedConnectFailsAndDropsTheConnection) {
    vxd->setAck(5);  // user permission denied
    qwzerrno = 0;
    EXPECT_EQ(run(0), -1);
    EXPECT_EQ(qwzerrno, QWZE_DENIED);
    EXPECT_EQ(vxdIsConnected(HOST), 0);
    EXPECT_EQ(vxd->waitSeen(2, 300), 1u);
    EXPECT_FALSE(qwioStarted());
}

}  // namespace
