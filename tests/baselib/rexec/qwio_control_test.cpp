// The interactive I/O program's start and control messages, against the test
// qwio over the library's socket pair.
#include "baselib/rexec/qwio_control.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/socket.h>

#include <functional>
#include <regex>
#include <thread>

#include "tests/baselib/rexec/qwio_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

using QwioControl = QwioFixture;

TEST_F(QwioControl, EveryRoutineBeforeTheStartFailsWith13) {
    int ids[4] = {1, 2, 3, 4};
    const struct {
        const char *name;
        std::function<int()> call;
    } calls[] = {
        {"onoff", [] { return qwioCtlOnOff(1); }},
        {"setstdin", [&] { return qwioSetStdin(0, 4, ids); }},
        {"getstdin", [&] { return qwioGetStdin(0, ids, 4); }},
        {"stop", [] { return qwioStop(); }},
        {"ctl7", [] { return qwioCtl7(); }},
        {"ctl8", [] { return qwioCtl8(1, "text"); }},
        {"ctl9", [] { return qwioCtl9(2); }},
        {"notice", [] { return qwioNotifyTask(1, 0); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        qwzerrno = 0;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(qwzerrno, QWZE_NIOS_DOWN);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/qwio.log"));
}

TEST_F(QwioControl, StartPassesTheSocketAndModeAndLearnsThePort) {
    const struct {
        int options;
        const char *mode;
    } cases[] = {{0, "0"}, {0x1, "1"}, {0x9, "2"}, {0x8, "0"}, {0x41, "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        std::filesystem::remove(dir + "/qwio.log");
        ASSERT_EQ(qwioStart(c.options), 0);
        ASSERT_TRUE(qwioStarted());
        // A second start while it runs starts nothing.
        ASSERT_EQ(qwioStart(0x1), 0);
        ASSERT_EQ(qwioStop(), 0);
        const std::vector<std::string> lines = logWith("stopped");
        ASSERT_EQ(lines.size(), 3u);
        std::smatch m;
        ASSERT_TRUE(
            std::regex_match(lines[0], m, std::regex("start (\\d+) (\\d) pid=(\\d+) port=(\\d+)")))
            << lines[0];
        EXPECT_EQ(m[2].str(), c.mode);
        EXPECT_EQ(std::stoi(m[3].str()), getpid());
        EXPECT_EQ(qwioPort(), htons(static_cast<std::uint16_t>(std::stoi(m[4].str()))));
        EXPECT_EQ(lines[1], "msg 6 0");
        EXPECT_FALSE(qwioStarted());
    }
}

TEST_F(QwioControl, MessagesCarryTheirWordsAndSucceedOnTheirReplies) {
    ASSERT_EQ(qwioStart(0), 0);
    const int three[3] = {4, 5, 6};
    int got[4] = {};
    const struct {
        std::function<int()> call;
        const char *line;
    } cases[] = {
        {[] { return qwioCtlOnOff(1); }, "msg 2 0"},
        {[] { return qwioCtlOnOff(0); }, "msg 3 0"},
        {[&] { return qwioSetStdin(7, 3, three); }, "msg 4 20 7 3 4 5 6"},
        {[] { return qwioSetStdin(-2, 0, nullptr); }, "msg 4 8 -2 0"},
        {[&] { return qwioGetStdin(9, got, 4); }, "msg 5 4 9"},
        {[] { return qwioCtl7(); }, "msg 7 0"},
        {[] { return qwioCtl8(3, "abc"); }, "msg 8 12 3 4 text=abc"},
        {[] { return qwioCtl8(3, ""); }, "msg 8 8 3 0 text="},
        {[] { return qwioCtl8(5, nullptr); }, "msg 8 8 5 0 text="},
        {[] { return qwioCtl9(0); }, "msg 9 0"},
        {[] { return qwioCtl9(11); }, "msg 9 11"},
    };
    std::vector<std::string> want;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.call(), 0);
        want.push_back(c.line);
    }
    EXPECT_EQ(qwioNotifyTask(-3, htonl(0x7f000001)), 0);
    want.push_back("msg 0 8 -3 " + std::to_string(static_cast<std::int32_t>(htonl(0x7f000001))));
    EXPECT_EQ(qwioStop(), 0);
    want.push_back("msg 6 0");
    logWith("stopped");
    EXPECT_EQ(messages(), want);
}

TEST_F(QwioControl, OtherRepliesAreRefusalsOrProtocolErrorsAndTheSocketStaysUsable) {
    // One scripted reply per case, used in order by messages of its code.
    const struct {
        const char *answer;
        std::function<int()> call;
        int err;
    } cases[] = {
        {"4 4 0", [] { return qwioSetStdin(1, 0, nullptr); }, QWZE_SETPARAM},
        {"4 6 0", [] { return qwioSetStdin(1, 0, nullptr); }, QWZE_PROTOC_QWIO},
        {"8 7 0", [] { return qwioCtl8(1, "x"); }, QWZE_SETPARAM},
        {"8 5 0", [] { return qwioCtl8(1, "x"); }, QWZE_PROTOC_QWIO},
        {"9 9 0", [] { return qwioCtl9(1); }, QWZE_SETPARAM},
        {"9 6 0", [] { return qwioCtl9(1); }, QWZE_PROTOC_QWIO},
        {"2 2 0", [] { return qwioCtlOnOff(1); }, QWZE_PROTOC_QWIO},
        {"7 7 0", [] { return qwioCtl7(); }, QWZE_PROTOC_QWIO},
        {"5 4 0", [] { return qwioGetStdin(1, nullptr, 0); }, QWZE_PROTOC_QWIO},
        {"5 5 -4", [] { return qwioGetStdin(1, nullptr, 0); }, QWZE_PROTOC_QWIO},
        {"6 5 0", [] { return qwioStop(); }, QWZE_PROTOC_QWIO},
    };
    std::string script;
    for (const auto &c : cases) script += std::string(c.answer) + "\n";
    answers(script);
    ASSERT_EQ(qwioStart(0), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        qwzerrno = 0;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(qwzerrno, c.err);
    }
    // A refused stop leaves the program running and reachable.
    EXPECT_TRUE(qwioStarted());
    EXPECT_EQ(qwioCtl7(), 0);
    EXPECT_EQ(messages().size(), std::size(cases) + 1);
}

TEST_F(QwioControl, BadSetstdinArgumentsFailWith49BeforeSending) {
    ASSERT_EQ(qwioStart(0), 0);
    std::vector<int> ids(65, 1);
    const struct {
        int count;
        const int *list;
    } cases[] = {{65, ids.data()}, {-1, ids.data()}, {2, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        qwzerrno = 0;
        EXPECT_EQ(qwioSetStdin(0, c.count, c.list), -1);
        EXPECT_EQ(qwzerrno, QWZE_SETPARAM);
    }
    // The largest list goes, and is the only message the program got.
    EXPECT_EQ(qwioSetStdin(0, 64, ids.data()), 0);
    const std::vector<std::string> msgs = messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("msg 4 264 0 64 1 1 ", 0), 0u) << msgs[0];
}

TEST_F(QwioControl, NegativeCtl9NumberFailsWith3BeforeSending) {
    ASSERT_EQ(qwioStart(0), 0);
    EXPECT_EQ(qwioCtl9(-1), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(qwioCtl7(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"msg 7 0"});
}

TEST_F(QwioControl, GetstdinCopiesTheIdsThatFitAndDropsALongerReply) {
    answers(
        "5 5 12 11 12 13\n"     // fits a buffer of 3
        "5 5 16 21 22 23 24\n"  // one too many for 3
        "5 5 1000000\n"         // far too many
        "5 5 0\n"               // none
        "5 5 8 31 32\n"         // fits again
        "5 5 6 51 52\n");       // a partial last ID
    ASSERT_EQ(qwioStart(0), 0);
    int ids[3] = {-7, -7, -7};
    EXPECT_EQ(qwioGetStdin(1, ids, 3), 3);
    EXPECT_EQ(std::vector<int>(ids, ids + 3), (std::vector<int>{11, 12, 13}));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int small[3] = {-7, -7, -7};
        qwzerrno = 0;
        EXPECT_EQ(qwioGetStdin(1, small, 3), -1);
        EXPECT_EQ(qwzerrno, QWZE_RPIDLISTLEN);
        EXPECT_EQ(std::vector<int>(small, small + 3), (std::vector<int>{-7, -7, -7}));
    }
    EXPECT_EQ(qwioGetStdin(1, ids, 3), 0);
    // The dropped bytes were read to their end: the next reply is whole.
    int two[2] = {};
    EXPECT_EQ(qwioGetStdin(2, two, 2), 2);
    EXPECT_EQ(std::vector<int>(two, two + 2), (std::vector<int>{31, 32}));
    // Only whole IDs are handed on.
    int partial[2] = {-7, -7};
    EXPECT_EQ(qwioGetStdin(3, partial, 2), 1);
    EXPECT_EQ(std::vector<int>(partial, partial + 2), (std::vector<int>{51, -7}));
    EXPECT_EQ(qwioCtl7(), 0);
}

// A peer in place of the program: for each step it reads the message of the
// given size and writes the reply a byte at a time, then, when asked, closes.
struct PiecewisePeer {
    struct Step {
        int messageBytes;
        std::vector<std::int32_t> reply;
        int replyBytes;  // of the reply's bytes, how many are sent (-1: all)
        bool close;
    };
    explicit PiecewisePeer(std::vector<Step> steps) : steps_(std::move(steps)) {
        int pair[2];
        ok = ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
        if (!ok)
            return;
        client = pair[0];
        peer_ = pair[1];
        thread_ = std::thread([this] { serve(); });
    }
    ~PiecewisePeer() {
        if (thread_.joinable())
            thread_.join();
        if (peer_ >= 0)
            ::close(peer_);
        if (client >= 0)
            ::close(client);
    }
    void serve() {
        for (const Step &s : steps_) {
            std::vector<char> msg(static_cast<std::size_t>(s.messageBytes));
            if (::recv(peer_, msg.data(), msg.size(), MSG_WAITALL) != s.messageBytes)
                return;
            const char *bytes = reinterpret_cast<const char *>(s.reply.data());
            const int n = s.replyBytes < 0 ? static_cast<int>(4 * s.reply.size()) : s.replyBytes;
            for (int i = 0; i < n; ++i) {
                ::send(peer_, bytes + i, 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            if (s.close) {
                ::shutdown(peer_, SHUT_RDWR);
                return;
            }
        }
    }
    bool ok = false;
    int client = -1;

  private:
    std::vector<Step> steps_;
    int peer_ = -1;
    std::thread thread_;
};

TEST_F(QwioControl, RepliesArrivingInPiecesAreGatheredAndCutOnesFail) {
    PiecewisePeer peer({
        {12, {5, 12, 7, 8, 9}, -1, false},
        {24, {5, 0}, -1, false},
        {12, {5, 12, 41, 42, 43}, 12, true},  // three of the announced IDs missing
    });
    ASSERT_TRUE(peer.ok);
    qwioAdopt_(peer.client, 0x1234);
    int ids[4] = {-7, -7, -7, -7};
    EXPECT_EQ(qwioGetStdin(1, ids, 4), 3);
    EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{7, 8, 9, -7}));
    const int two[2] = {3, 4};
    EXPECT_EQ(qwioSetStdin(0, 2, two), 0);
    int cut[3] = {-7, -7, -7};
    qwzerrno = 0;
    EXPECT_EQ(qwioGetStdin(1, cut, 3), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(std::vector<int>(cut, cut + 3), (std::vector<int>{-7, -7, -7}));
    // Once the peer has gone, a message fails too.
    qwzerrno = 0;
    EXPECT_EQ(qwioCtl7(), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    qwioAdopt_(-1, 0);

    // A reply cut inside its 8 bytes.
    PiecewisePeer cutShort({{8, {6, 0}, 5, true}});
    ASSERT_TRUE(cutShort.ok);
    qwioAdopt_(cutShort.client, 0x1234);
    qwzerrno = 0;
    EXPECT_EQ(qwioCtl7(), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    qwioAdopt_(-1, 0);
}

TEST_F(QwioControl, AProgramThatCannotStartFailsWith75) {
    setServerDir(dir);  // no qwio in it
    testing::internal::CaptureStderr();
    qwzerrno = 0;
    EXPECT_EQ(qwioStart(0x1), -2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(qwzerrno, QWZE_FORK);
    EXPECT_TRUE(
        std::regex_match(err, std::regex("qwz_rexecv: procStart_ failed cc=75 errno=\\d+\n")))
        << err;
    EXPECT_FALSE(qwioStarted());
    EXPECT_EQ(qwioCtl7(), -1);
    EXPECT_EQ(qwzerrno, QWZE_NIOS_DOWN);
}

TEST_F(QwioControl, AProgramThatGivesNoPortFailsTheStartWith2) {
    const std::string server = dir + "/server";
    std::filesystem::create_directory(server);
    std::ofstream(server + "/qwio") << "#!/bin/sh\nexit 0\n";
    chmod((server + "/qwio").c_str(), 0755);
    setServerDir(server);
    qwzerrno = 0;
    EXPECT_EQ(qwioStart(0), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_FALSE(qwioStarted());
}

// The child brings the process layer up itself: this process stays without
// its threads until the fork.
class QwioAtExit : public QwioFixture {
  protected:
    void SetUp() override {
        startProcessLayer = false;
        QwioFixture::SetUp();
    }
};

TEST_F(QwioAtExit, TheProgramIsStoppedAtProcessExit) {
    // A child of a process whose earlier tests started the process layer's
    // threads inherits their state half-way; ctest runs each test alone.
    if (std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator{}) > 1)
        GTEST_SKIP() << "needs a process without threads";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        if (initNtLib_() != 0 || qwioStart(0) != 0)
            _exit(3);
        qwioStopAtExit();
        qwioStopAtExit();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> lines = logWith("stopped");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "msg 6 0");
    EXPECT_EQ(lines[2], "stopped");
}

}  // namespace
