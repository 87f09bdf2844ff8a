// Control pipes: the request texts and their answers, users, the usage block
// and the client calls, against a process that serves its pipe.
#include "baselib/proc/control_pipe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_table.h"
#include "tests/baselib/proc/cntl_pipe_util.h"
#include "tests/baselib/proc/proc_test_util.h"
#include "winlib/password_pipe.h"
#include "winlib/posix.h"

namespace {

// The test tool that serves a process control pipe, with its output.
class PipeTarget {
  public:
    explicit PipeTarget(int seconds = 20) {
        std::string path = std::string(ZQV_BINARY_DIR) + "/tests/cntl_pipe_target";
        std::string secs = std::to_string(seconds);
        const char *argv[] = {path.c_str(), secs.c_str(), nullptr};
        std::uint32_t mask = PROC_REDIR_STDOUT;
        procStartAttr attr{1, &mask, &out_.writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
        procTabEnt rec{};
        if (procStart_(const_cast<char **>(argv), nullptr, 0, &attr, &rec) == 0)
            pid_ = static_cast<int>(rec.pid);
        out_.closeWrite();
        ready_ = pid_ > 0 && !waitLine(out_.readFd, "ready", &seen_).empty();
    }
    ~PipeTarget() {
        if (pid_ > 0 && !collected_) {
            kill(pid_, SIGKILL);
            procWaitChld_(pid_, nullptr, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    int pid() const { return pid_; }
    std::string socket(const CntlPipeDir &d) const {
        return d.dir() + "/ZQVPTCntl." + std::to_string(pid_);
    }
    std::string line(const std::string &prefix, int limitMs = 10000) {
        return waitLine(out_.readFd, prefix, &seen_, limitMs);
    }
    int collect() {
        int status = -1;
        procWaitChld_(pid_, &status, nullptr, 0);
        collected_ = true;
        return status;
    }

  private:
    TestPipe out_;
    std::string seen_;
    int pid_ = -1;
    bool ready_ = false;
    bool collected_ = false;
};

class ControlPipe : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(initNtLib_(), 0); }
    CntlPipeDir dir_;
};

TEST(ControlPipeText, RequestsParseOnlyAsWholeNumbers) {
    struct Case {
        const char *text;
        int ok, type, code, arg, except;
    } cases[] = {
        {"1024 11 0", 1, 1024, 11, 0, 0},
        {"1033 7 500 1234", 1, 1033, 7, 500, 1234},
        {"1033 16 0 1234", 1, 1033, 16, 0, 1234},
        {"1024 11", 0, 0, 0, 0, 0},
        {"1024 11 0 5", 0, 0, 0, 0, 0},  // four numbers need type 1033
        {"1033 7 0", 0, 0, 0, 0, 0},
        {"1025 11 0", 0, 0, 0, 0, 0},
        {"hello", 0, 0, 0, 0, 0},
        {"1024 11x 0", 0, 0, 0, 0, 0},
        {"1024 99999999999 0", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int type = 0, code = 0, arg = 0, except = 0;
        std::string text = c.text;
        EXPECT_EQ(parseCntlRequest_(text.c_str(), text.size() + 1, &type, &code, &arg, &except),
                  c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(type, c.type) << c.text;
            EXPECT_EQ(code, c.code) << c.text;
            EXPECT_EQ(arg, c.arg) << c.text;
            EXPECT_EQ(except, c.except) << c.text;
        }
    }
}

// A block of two processes, written by hand: S = 156 + 16 x 2 = 188.
std::vector<unsigned char> twoProcessBlock() {
    std::vector<unsigned char> b(4 + 188, 0);
    const std::int32_t words[] = {188, 2048, 4096, 7, 3, 2, 100, 100, 101, 100, 1, 100, 5};
    for (std::size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
        auto u = static_cast<std::uint32_t>(words[i]);
        for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<unsigned char>(u >> (8 * k));
    }
    return b;
}

TEST(ControlPipeUsage, GoldenBlockOfTwoProcessesReadsBack) {
    std::vector<unsigned char> block = twoProcessBlock();
    EXPECT_EQ(jRusageBlockSize(2), 188);
    jRusage ru{};
    ASSERT_EQ(setBufToJRusage(reinterpret_cast<const char *>(block.data()) + 4, 188, &ru), 0);
    EXPECT_EQ(ru.mem, 2048);
    EXPECT_EQ(ru.swap, 4096);
    EXPECT_EQ(ru.utime, 7);
    EXPECT_EQ(ru.stime, 3);
    ASSERT_EQ(ru.npids, 2);
    EXPECT_EQ(ru.pidInfo[0].pid, 100);
    EXPECT_EQ(ru.pidInfo[0].pgid, 100);
    EXPECT_EQ(ru.pidInfo[1].pid, 101);
    EXPECT_EQ(ru.pidInfo[1].pgid, 100);
    EXPECT_EQ(ru.pidInfo[1].ppid, 0);
    EXPECT_EQ(ru.pidInfo[1].jobid, 0);
    ASSERT_EQ(ru.npgids, 1);
    EXPECT_EQ(ru.pgid[0], 100);
    EXPECT_EQ(ru.nthreads, 5);

    // Written back, the body is the same bytes.
    std::vector<char> again(188, 0);
    EXPECT_EQ(setJRusageToBuf(&ru, again.data()), 0);
    EXPECT_EQ(0, memcmp(again.data(), block.data() + 4, 188));
    freeJRusageLists_(&ru);
}

TEST(ControlPipeUsage, CountsBeyondTheBodyAreRefused) {
    std::vector<unsigned char> block = twoProcessBlock();
    auto *body = reinterpret_cast<char *>(block.data()) + 4;
    struct Case {
        int offset;  // of the word to change in the body
        std::int32_t value;
        int size;
    } cases[] = {
        {16, 1000000, 188},                  // npids far beyond the body
        {16, -1, 188},      {36, 200, 188},  // npgids beyond the body
        {36, -3, 188},      {16, 2, 20},     // the body ends before the pairs
        {16, 2, 36},                         // ... and before npgids
        {16, 2, 44},                         // ... and before nthreads
        {16, 2, 40},                         // ... right after npgids
        {36, 0, 41},                         // no group ids, and nthreads cut
    };
    for (const Case &c : cases) {
        std::vector<char> copy(body, body + 188);
        auto u = static_cast<std::uint32_t>(c.value);
        for (int k = 0; k < 4; ++k) copy[c.offset + k] = static_cast<char>(u >> (8 * k));
        jRusage ru{};
        EXPECT_EQ(setBufToJRusage(copy.data(), c.size, &ru), -1) << c.offset << " " << c.value;
        EXPECT_EQ(ru.pidInfo, nullptr);
        EXPECT_EQ(ru.pgid, nullptr);
    }
}

TEST_F(ControlPipe, UsageSizeAboveTheBoundIsRefusedBeforeAllocating) {
    // The server must be the process the name names: the fake serves the
    // pipe named after its own process id.
    for (std::int32_t size : {JRUSAGE_BLOCK_MAX_SIZE + 1, 0x7fffffff, 0, -5}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t server = fork();
        if (server == 0) {
            close(fds[0]);
            std::string path = dir_.dir() + "/ZQVJobCntl." + std::to_string(getpid());
            mkdir(dir_.dir().c_str(), 01777);
            int l = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            if (bind(l, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(l, 4) != 0)
                _exit(1);
            if (write(fds[1], "r", 1) != 1)
                _exit(1);
            alarm(20);
            int c = accept(l, nullptr, nullptr);
            char buf[64];
            char reply[] = "1025 1026";
            char block[8] = {};
            for (int k = 0; k < 4; ++k)
                block[k] = static_cast<char>(static_cast<std::uint32_t>(size) >> (8 * k));
            if (recv(c, buf, sizeof buf, 0) > 0 && send(c, reply, sizeof reply, 0) > 0 &&
                recv(c, buf, sizeof buf, 0) > 0)
                send(c, block, sizeof block, 0);
            recv(c, buf, sizeof buf, 0);
            unlink(path.c_str());
            _exit(0);
        }
        close(fds[1]);
        char r;
        ASSERT_EQ(read(fds[0], &r, 1), 1);
        close(fds[0]);
        jRusage ru{};
        EXPECT_EQ(sigCntlRequest_(nullptr, server, 0, CNTL_USAGE, &ru, 0, CNTL_OPT_JOB),
                  CNTL_FAILED)
            << size;
        EXPECT_EQ(ru.pidInfo, nullptr);
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
}

TEST_F(ControlPipe, ProcessPipeAnswersEachRequest) {
    PipeTarget target;
    ASSERT_TRUE(target.ready());
    std::string path = target.socket(dir_);
    struct Case {
        const char *request;
        const char *reply;
    } cases[] = {
        {"1033 16 0 1234", "1025 1029"},  // a process to spare goes with a kill only
        {"1024 1026 0", "1025 1030"},     // no usage of a process
        {"1024 15 0", "1025 1030"},      {"1024 16 0", "1025 1030"}, {"1024 40 0", "1025 1030"},
        {"not numbers", "1025 1030"},    {"1024 12 0", "1025 12"},  // no handler: nothing runs
    };
    for (const Case &c : cases) EXPECT_EQ(rawExchange(path, c.request), c.reply) << c.request;
    // The handler of 11 runs once, in a thread of its own.
    EXPECT_EQ(rawExchange(path, "1024 11 0"), "1025 11");
    EXPECT_EQ(target.line("handler"), "handler 11");
    EXPECT_EQ(target.line("handler", 300), "");
}

TEST_F(ControlPipe, ClientCallsGiveTheirResults) {
    PipeTarget target;
    ASSERT_TRUE(target.ready());
    // Carried out is 0, code 0 only tests the pipe.
    EXPECT_EQ(sigCntlRequest_(nullptr, target.pid(), 0, 11, nullptr, 0, 0), 0);
    EXPECT_EQ(target.line("handler"), "handler 11");
    EXPECT_EQ(sigCntlRequest_(nullptr, target.pid(), 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(procSendSignalSimple_(target.pid(), 0, 0, 0), 0);
    EXPECT_EQ(procSendSignalSimple_(target.pid(), 32, 0, 0), 3);
    EXPECT_EQ(procSendSignalSimple_(target.pid(), 16, 0, 0), -1);
    EXPECT_EQ(sigCntlRequest_(nullptr, target.pid(), 0, 16, nullptr, 0, 0), CNTL_REPLY);
    EXPECT_EQ(sigCntlRequest_(nullptr, target.pid(), 0, CNTL_USAGE, nullptr, 0, 0), CNTL_BAD_REQ);
}

TEST_F(ControlPipe, KillThroughTheProcessPipeEndsItWithTheKillCode) {
    PipeTarget target;
    ASSERT_TRUE(target.ready());
    EXPECT_EQ(rawExchange(target.socket(dir_), "1024 7 0"), "1025 7");
    EXPECT_EQ(target.collect(), 0x1000007);
}

TEST_F(ControlPipe, PipesThatCannotOpenOrAreServedByAnotherProcess) {
    // No such pipe, a pipe of another host and an unsafe host name: -1.
    EXPECT_EQ(sigCntlRequest_(nullptr, 999999, 0, 11, nullptr, 0, 0), -1);
    EXPECT_EQ(sigCntlRequest_("otherhost", getpid(), 0, 11, nullptr, 0, 0), -1);
    EXPECT_EQ(sigCntlRequest_("..", getpid(), 0, 11, nullptr, 0, 0), -1);
    // A pipe named for another process but served by this one receives
    // nothing.
    PipeTarget target;
    ASSERT_TRUE(target.ready());
    char name[128];
    snprintf(name, sizeof name, CNTL_PIPE_NAME_FORMAT, PROC_CNTL_PIPE_PREFIX,
             target.pid() + 100000);
    win::HANDLE fake = createCntlPipe_(name);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(sigCntlRequest_(nullptr, target.pid() + 100000, 0, 11, nullptr, 0, 0), -1);
    EXPECT_EQ(sigCntlPipeChk(fake, 1), 0);  // the client went without a word
    closeCntlPipe_(fake);
    // A host folder stands for another host.
    snprintf(name, sizeof name, CNTL_PIPE_HOST_NAME_FORMAT, "hostb", PROC_CNTL_PIPE_PREFIX,
             static_cast<int>(getpid()));
    win::HANDLE hostPipe = createCntlPipe_(name);
    ASSERT_NE(hostPipe, nullptr);
    EXPECT_EQ(sigCntlRequest_("hostb", getpid(), 0, 0, nullptr, 0, 0), 0);
    closeCntlPipe_(hostPipe);
    EXPECT_EQ(sigCntlRequest_("hostb", getpid(), 0, 0, nullptr, 0, 0), -1);
}

TEST_F(ControlPipe, PipeFolderIsStickyAndAnUnsafeOneIsRefused) {
    char name[128];
    snprintf(name, sizeof name, CNTL_PIPE_NAME_FORMAT, "ZQVTestCntl", 1);
    win::HANDLE h = createCntlPipe_(name);
    ASSERT_NE(h, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(dir_.dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    closeCntlPipe_(h);
    EXPECT_NE(access((dir_.dir() + "/ZQVTestCntl.1").c_str(), F_OK), 0);
    // Writable by all without the sticky bit: anyone could replace a socket.
    ASSERT_EQ(chmod(dir_.dir().c_str(), 0777), 0);
    EXPECT_EQ(createCntlPipe_(name), nullptr);
}

TEST_F(ControlPipe, AnotherUserIsDeniedAndNothingRuns) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    PipeTarget target;
    ASSERT_TRUE(target.ready());
    std::string path = target.socket(dir_);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    uid_t uid = nobody->pw_uid;
    gid_t gid = nobody->pw_gid;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        close(fds[0]);
        alarm(20);
        if (setgid(gid) != 0 || setuid(uid) != 0)
            _exit(2);
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        char buf[65] = {};
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            _exit(3);
        static const char req[] = "1024 11 0";
        if (send(fd, req, sizeof req, 0) < 0)
            _exit(4);
        ssize_t n = recv(fd, buf, 64, 0);
        if (n > 0 && write(fds[1], buf, static_cast<size_t>(n)) < 0)
            _exit(5);
        _exit(0);
    }
    close(fds[1]);
    char buf[65] = {};
    ssize_t n = read(fds[0], buf, 64);
    close(fds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_GT(n, 0) << "child status " << status;
    EXPECT_STREQ(buf, "1025 1028");
    EXPECT_EQ(target.line("handler", 500), "");
}

}  // namespace
