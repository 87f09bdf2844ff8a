// Starting children: arguments, environment, redirection, jobs, stored passwords.
#include "baselib/proc/proc_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/proc/nt_lib.h"
#include "tests/baselib/proc/proc_test_util.h"
#include "winlib/identity_switch.h"
#include "winlib/password_store.h"
#include "winlib/qwz_errno.h"

namespace {

class ProcStart : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(initNtLib_(), 0); }

    // Runs argv with the given environment and attributes, its standard
    // output into a pipe; the output, with the status word in *status.
    std::string run(std::vector<const char *> argv, std::vector<const char *> env = {},
                    std::uint32_t flags = 0, procStartAttr *attr = nullptr, int *status = nullptr) {
        TestPipe out;
        std::uint32_t mask = PROC_REDIR_STDOUT;
        procStartAttr own{1, &mask, &out.writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
        if (attr == nullptr)
            attr = &own;
        argv.push_back(nullptr);
        if (!env.empty())
            env.push_back(nullptr);
        procTabEnt rec{};
        int rc =
            procStart_(const_cast<char **>(argv.data()),
                       env.empty() ? nullptr : const_cast<char **>(env.data()), flags, attr, &rec);
        EXPECT_EQ(rc, 0);
        if (rc != 0)
            return "<not started>";
        std::string text = out.read();
        int st = -1;
        EXPECT_EQ(procWaitChld_(static_cast<int>(rec.pid), &st, nullptr, 0),
                  static_cast<int>(rec.pid));
        if (status)
            *status = st;
        return text;
    }
};

TEST(ProcCmdLine, BlanksAreQuotedAndNothingElseChanges) {
    struct Case {
        std::vector<const char *> argv;
        const char *line;
    };
    const Case cases[] = {
        {{"prog", "plain"}, "prog plain"},
        {{"my prog", "an arg"}, "\"my prog\" \"an arg\""},
        {{"\"my prog\" x", "y"}, "\"my prog\" x y"},  // already quoted first word
        {{"prog", "\"q\" r"}, "prog \"\"q\" r\""},
        {{"prog", ""}, "prog "},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv = c.argv;
        argv.push_back(nullptr);
        char *line = procBuildCmdLine_(const_cast<char **>(argv.data()));
        EXPECT_STREQ(line, c.line);
        free(line);
    }
}

TEST(ProcCmdLine, LinuxFormOfProgramNames) {
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"C:\\ZQV\\bin\\tool.exe", "/ZQV/bin/tool"},
        {"tool.EXE", "tool"},
        {"/usr/bin/env", "/usr/bin/env"},
        {".exe", ".exe"},
        {"bin\\sub\\x", "bin/sub/x"},
    };
    for (const auto &c : cases) {
        char *p = procLinuxProgram_(c.in);
        EXPECT_STREQ(p, c.out);
        free(p);
    }
}

TEST_F(ProcStart, QuotesAndBlanksStayInsideTheirArgument) {
    // Joined into an unescaped command line and split again, these would
    // come out as other arguments; the child gets them as they are.
    EXPECT_EQ(run({"/usr/bin/printf", "[%s]", "a\"b c", "\"", "x y\"z", "$HOME;ls"}),
              "[a\"b c][\"][x y\"z][$HOME;ls]");
    EXPECT_EQ(run({"C:\\usr\\bin\\printf.exe", "%s", "ok"}), "ok");
}

TEST_F(ProcStart, EnvironmentListOrTheCallersEnvironment) {
    EXPECT_EQ(run({"/usr/bin/env"}, {"ZQVT_A=1", "ZQVT_B=two words"}),
              "ZQVT_A=1\nZQVT_B=two words\n");
    setenv("ZQVT_INHERITED", "yes", 1);
    std::string all = run({"/usr/bin/env"});
    EXPECT_NE(all.find("ZQVT_INHERITED=yes\n"), std::string::npos);
    // A list without strings also inherits.
    const char *emptyEnv[] = {nullptr};
    TestPipe out;
    std::uint32_t mask = PROC_REDIR_STDOUT;
    procStartAttr attr{1, &mask, &out.writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
    const char *argv[] = {"/usr/bin/env", nullptr};
    procTabEnt rec{};
    ASSERT_EQ(procStart_(const_cast<char **>(argv), const_cast<char **>(emptyEnv), 0, &attr, &rec),
              0);
    EXPECT_NE(out.read().find("ZQVT_INHERITED=yes\n"), std::string::npos);
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec.pid), nullptr, nullptr, 0),
              static_cast<int>(rec.pid));
}

TEST_F(ProcStart, RedirectionEntriesInOrder) {
    TestPipe first, second, errs;
    std::uint32_t masks[] = {PROC_REDIR_STDOUT, PROC_REDIR_STDOUT | PROC_REDIR_STDERR};
    win::HANDLE handles[] = {first.writeEnd, second.writeEnd};
    procStartAttr attr{2, masks, handles, -1, nullptr, nullptr, nullptr, nullptr};
    int status = -1;
    // Standard output: the first entry that names it; standard error: the
    // second entry, the first to name it.
    run({"/bin/sh", "-c", "echo out; echo err >&2"}, {}, 0, &attr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first.read(), "out\n");
    EXPECT_EQ(second.read(), "err\n");
}

TEST_F(ProcStart, NoInheritanceRedirectsNothing) {
    TestPipe out;
    std::uint32_t mask = PROC_REDIR_STDIN | PROC_REDIR_STDOUT;
    procStartAttr attr{1, &mask, &out.writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
    const char *argv[] = {"/bin/true", nullptr};
    procTabEnt rec{};
    ASSERT_EQ(procStart_(const_cast<char **>(argv), nullptr, PROC_START_NOINHERIT, &attr, &rec), 0);
    int status = -1;
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec.pid), &status, nullptr, 0),
              static_cast<int>(rec.pid));
    EXPECT_EQ(status, 0);
    // The child never held the write end: the pipe ends at once, empty.
    EXPECT_EQ(out.read(), "");
}

TEST_F(ProcStart, WorkingDirectoryAndBadRequests) {
    char tmpl[] = "/tmp/zqvprocXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    TestPipe out;
    std::uint32_t mask = PROC_REDIR_STDOUT;
    procStartAttr attr{1, &mask, &out.writeEnd, -1, nullptr, nullptr, tmpl, nullptr};
    run({"/bin/pwd"}, {}, 0, &attr);
    EXPECT_EQ(out.read(), std::string(tmpl) + "\n");
    rmdir(tmpl);

    procTabEnt rec{};
    const char *none[] = {nullptr};
    const char *missing[] = {"/no/such/program", nullptr};
    const char *ok[] = {"/bin/true", nullptr};
    EXPECT_EQ(procStart_(nullptr, nullptr, 0, nullptr, &rec), QWZE_INTERNAL);
    EXPECT_EQ(procStart_(const_cast<char **>(none), nullptr, 0, nullptr, &rec), QWZE_INTERNAL);
    EXPECT_EQ(procStart_(const_cast<char **>(ok), nullptr, 0, nullptr, nullptr), QWZE_INTERNAL);
    EXPECT_EQ(procStart_(const_cast<char **>(missing), nullptr, 0, nullptr, &rec), QWZE_FORK);
    // A redirection handle without a descriptor.
    win::HANDLE ev = win::CreateEvent(0, 0, nullptr);
    procStartAttr bad{1, &mask, &ev, -1, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(procStart_(const_cast<char **>(ok), nullptr, 0, &bad, &rec), QWZE_MISC_SYS);
    win::CloseHandle(ev);
    int status = 0;
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, 0), -1);  // nothing was started
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
}

TEST_F(ProcStart, JobRunsUnderItsThreadAndOnlyOneAtATime) {
    procStartAttr attr{};
    attr.priority = -1;
    const char *argv[] = {"/bin/sh", "-c", "exit 4", nullptr};
    procTabEnt rec{};
    ASSERT_EQ(procStart_(const_cast<char **>(argv), nullptr, PROC_START_JOB, &attr, &rec), 0);
    EXPECT_EQ(rec.jobNum, static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(rec.flags, PROC_RUNNING | PROC_JOB);
    EXPECT_NE(rec.hJobThread, nullptr);
    EXPECT_STREQ(getenv("ZQV_ID_UPG"), std::to_string(getpid()).c_str());
    int status = -1;
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec.jobNum), &status, nullptr, PROC_WJOB), 0);
    EXPECT_EQ(status, 0x400);

    // The job state stays with the process: a second job is refused.
    // (One job per process: the redirected job is its own test.)
    const char *again[] = {"/bin/true", nullptr};
    EXPECT_EQ(procStart_(const_cast<char **>(again), nullptr, PROC_START_JOB, &attr, &rec),
              QWZE_BAD_ARGS);
}

TEST_F(ProcStart, StoredPasswordOfAUser) {
    char dir[] = "/tmp/zqvpassXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/" + PASSWD_STORE_FILE;
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    userPasswdRec recs[2] = {};
    strcpy(recs[0].user, "alice");
    strcpy(recs[0].passwd, "short-text");
    strcpy(recs[1].user, "bob");
    memset(recs[1].passwd, 'P', sizeof recs[1].passwd);  // a full text has no NUL
    fwrite(recs, sizeof recs, 1, fp);
    fwrite("trailing", 8, 1, fp);  // a short piece at the end is ignored
    fclose(fp);
    setenv("ZQV_PASSWD_DIR", dir, 1);

    struct Case {
        const char *user;
        std::string expected;
    };
    const Case cases[] = {
        {"alice", "short-text"},
        {"ALICE", "short-text"},
        {"bob", std::string(64, 'P')},
        {"carol", ""},  // no entry: a zero-filled text
        {"ali", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        char *pw = getZQVUserPass_(c.user);
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(std::string(pw), c.expected);
        EXPECT_EQ(pw[64], '\0');
        if (c.expected.empty()) {
            for (int i = 0; i < 65; ++i) {
                EXPECT_EQ(pw[i], '\0');
            }
        }
        free(pw);
    }
    unlink(path.c_str());
    rmdir(dir);
}

TEST_F(ProcStart, AttributePriorityChoosesNormalOrIdleClass) {
    win::DWORD mine = 0;
    ASSERT_EQ(getProcPriority_(getpid(), &mine), 0);
    struct Case {
        std::int32_t priority;
        std::uint32_t flags;
        bool idle;
    };
    const Case cases[] = {
        {-1, 0, false},
        {0, 0, true},
        {5, 0, true},
        {5, PROC_START_CALLER_PRIO, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priority);
        procStartAttr attr{};
        attr.priority = c.priority;
        const char *argv[] = {"/bin/sleep", "30", nullptr};
        procTabEnt rec{};
        ASSERT_EQ(procStart_(const_cast<char **>(argv), nullptr, c.flags, &attr, &rec), 0);
        win::DWORD cls = 0;
        EXPECT_EQ(getProcPriority_(static_cast<int>(rec.pid), &cls), 0);
        EXPECT_EQ(cls, c.idle ? win::IDLE_PRIORITY_CLASS : mine);
        kill(static_cast<int>(rec.pid), SIGKILL);
        EXPECT_EQ(procWaitChld_(static_cast<int>(rec.pid), nullptr, nullptr, 0),
                  static_cast<int>(rec.pid));
    }
}

TEST_F(ProcStart, JobOutputGoesToTheRedirectedHandle) {
    TestPipe out;
    std::uint32_t mask = PROC_REDIR_STDOUT;
    procStartAttr attr{1, &mask, &out.writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
    const char *argv[] = {"/bin/sh", "-c", "echo from-job; exit 0", nullptr};
    const char *env[] = {"ZQVT_JOB=1", nullptr};
    procTabEnt rec{};
    ASSERT_EQ(procStart_(const_cast<char **>(argv), const_cast<char **>(env), PROC_START_JOB, &attr,
                         &rec),
              0);
    // The job keeps handles of its own: the caller's may go at once.
    EXPECT_EQ(out.read(), "from-job\n");
    int status = -1;
    zqvRusage ru;
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec.jobNum), &status, &ru, PROC_WJOB), 0);
    EXPECT_EQ(status, 0);
    EXPECT_GE(ru.utime, 0);
    EXPECT_EQ(ru.maxrss, -1);  // a job reports its times only
}

// The credentials a child reports: "uid gid groups".
constexpr const char *kIdScript = "echo $(id -u) $(id -g) $(id -G)";

TEST_F(ProcStart, KeptLogonTokenStartsTheChildAsItsUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "starting as another user needs user ID 0";
    logonToken *token = newLogonToken_("nobody");
    ASSERT_NE(token, nullptr);
    const std::string want = std::to_string(token->uid) + " " + std::to_string(token->gid) + " " +
                             std::to_string(token->gid);
    hCurrentUserToken_ = token;
    // A plain start, with or without a logon session, leaves the token with
    // identity switching.
    for (int session : {0, 2}) {
        SCOPED_TRACE(session);
        setLogonSessionId(session);
        int status = -1;
        EXPECT_EQ(run({"/bin/sh", "-c", kIdScript}, {}, 0, nullptr, &status), want + "\n");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(hCurrentUserToken_, token);
    }
    setLogonSessionId(0);
    EXPECT_EQ(geteuid(), 0u);  // the starter itself is unchanged

    // A job takes the token over and its root runs as the user.
    TestPipe out;
    std::uint32_t mask = PROC_REDIR_STDOUT;
    procStartAttr attr{1, &mask, &out.writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
    const char *argv[] = {"/bin/sh", "-c", kIdScript, nullptr};
    procTabEnt rec{};
    ASSERT_EQ(procStart_(const_cast<char **>(argv), nullptr, PROC_START_JOB, &attr, &rec), 0);
    EXPECT_EQ(hCurrentUserToken_, nullptr);
    EXPECT_EQ(out.read(), want + "\n");
    int status = -1;
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec.jobNum), &status, nullptr, PROC_WJOB), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(ProcStart, KeptLogonTokenReachesTheWorkingDirectoryAsItsUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "starting as another user needs user ID 0";
    // A folder only root may enter: the start as the user must fail there
    // rather than enter it with this process's rights.
    char dir[] = "/tmp/zqvt_tokcwd_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chmod(dir, 0700), 0);
    hCurrentUserToken_ = newLogonToken_("nobody");
    ASSERT_NE(hCurrentUserToken_, nullptr);
    procStartAttr attr{};
    attr.priority = -1;
    attr.workDir = dir;
    const char *argv[] = {"/bin/true", nullptr};
    procTabEnt rec{};
    EXPECT_EQ(procStart_(const_cast<char **>(argv), nullptr, 0, &attr, &rec), QWZE_FORK);
    // The same start without a token enters it.
    logonToken *kept = hCurrentUserToken_;
    hCurrentUserToken_ = nullptr;
    TestPipe out;
    std::uint32_t mask = PROC_REDIR_STDOUT;
    procStartAttr withDir{1, &mask, &out.writeEnd, -1, nullptr, nullptr, dir, nullptr};
    const char *pwd[] = {"/bin/sh", "-c", "pwd", nullptr};
    ASSERT_EQ(procStart_(const_cast<char **>(pwd), nullptr, 0, &withDir, &rec), 0);
    EXPECT_EQ(out.read(), std::string(dir) + "\n");
    int status = -1;
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec.pid), &status, nullptr, 0),
              static_cast<int>(rec.pid));
    closeLogonToken_(kept);
    rmdir(dir);
}

}  // namespace
