// The interactive I/O program's start after an accepted job: subprobe
// submits against the test master with a test qwio in the server directory
// that records its arguments and variables and exits with the codes of a
// list, one per start.
#include "batchlib/submit/qwio_start.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "batchlib/codec/submit_xdr.h"
#include "tests/batchlib/submit/submit_harness.h"

namespace {

TEST(ReplaceAllPattern, EveryOccurrenceLeftToRight) {
    struct Case {
        const char *text;
        const char *pattern;
        const char *replacement;
        const char *result;  // null: no text
    };
    const Case cases[] = {
        {"kill %J; echo %J", "%J", "1234", "kill 1234; echo 1234"},
        {"%J%J", "%J", "", ""},
        {"no pattern", "%J", "1", "no pattern"},
        {"aaa", "aa", "b", "ba"},
        {"%J", "%J", "%J%J", "%J%J"},
        {"", "%J", "1", ""},
        {nullptr, "%J", "1", nullptr},
        {"x", nullptr, "1", nullptr},
        {"x", "%J", nullptr, nullptr},
        {"x", "", "1", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        char *r = replaceAllPattern(c.text, c.pattern, c.replacement);
        if (c.result == nullptr) {
            EXPECT_EQ(r, nullptr);
        } else {
            EXPECT_STREQ(r, c.result);
        }
        std::free(r);
    }
}

// A test qwio in dir: each start appends its number, arguments, whether its
// descriptor argument is open, and its variables to dir/qwio.log, then
// exits with the start's line of dir/qwio.codes (0 when there is none).
void writeTestQwio(const std::string &dir) {
    const std::string script = dir + "/qwio";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "n=$(($(cat " << dir << "/qwio.count 2>/dev/null || echo 0)+1))\n"
                          << "echo $n > " << dir << "/qwio.count\n"
                          << "fd=closed; [ -e /proc/$$/fd/$2 ] && fd=open\n"
                          << "{ echo \"start $n: $* fd=$fd\"\n"
                          << "  echo \"ZJQ_JOBID=$ZJQ_JOBID\"\n"
                          << "  echo \"ZQV_QWIO_DIE_CMD=$ZQV_QWIO_DIE_CMD\"\n"
                          << "  echo \"VQPOST_BLOCK=${VQPOST_BLOCK-unset}\"\n"
                          << "  echo \"ZJQ_SUB_JOB_ID=${ZJQ_SUB_JOB_ID-unset}\"\n"
                          << "  echo \"ZJQ_SUB_JOB_QUEUE=${ZJQ_SUB_JOB_QUEUE-unset}\"; } >> " << dir
                          << "/qwio.log\n"
                          << "code=$(sed -n \"${n}p\" " << dir << "/qwio.codes 2>/dev/null)\n"
                          << "exit ${code:-0}\n";
    chmod(script.c_str(), 0755);
}

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// startQwio called in a child process of this (single-threaded) test
// process with a listening socket of its own and the wire request's option
// words; the child's exit code (-1 when it did not exit, killed by its own
// alarm after 30 seconds).
int startQwioInChild(const std::string &dir, std::uint32_t options, std::uint32_t options2,
                     std::int64_t jobId, bool withCheck = false) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir.c_str(), 1);
        const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        submitReq wire{};
        wire.options = options;
        wire.options2 = options2;
        if (withCheck) {
            submitJobReq req;
            initSubmitJobReq(&req);
            char queue[] = "night";
            submitJobReply reply{};
            reply.queue = queue;
            runXpostvetAndStartQwio(&req, &reply, &wire, sock, jobId);
        }
        startQwio(&wire, sock, jobId);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StartQwio : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qwiostartXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/zqv.conf")
            << "ZQV_CONFDIR=" << dir << "\nZQV_SERVERDIR=" << dir << "\nZQV_ENABLE_ZAN=N\n";
        writeTestQwio(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(StartQwio, AfterSubmissionCheckLearnsTheJobOrMinusOne) {
    struct Case {
        std::int64_t jobId;
        const char *lines;
    };
    const Case cases[] = {
        {77, "ZJQ_SUB_JOB_ID=77\nZJQ_SUB_JOB_QUEUE=night\n"},
        // Without a job ID the queue is empty.
        {-1, "ZJQ_SUB_JOB_ID=-1\nZJQ_SUB_JOB_QUEUE=\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jobId);
        std::filesystem::remove(dir + "/qwio.log");
        std::filesystem::remove(dir + "/qwio.count");
        EXPECT_EQ(startQwioInChild(dir, ZJQ_SUB_INTERACTIVE, 0, c.jobId, true), 0);
        const std::string got = readFile(dir + "/qwio.log");
        EXPECT_NE(got.find(c.lines), std::string::npos) << got;
        EXPECT_NE(got.find("ZJQ_JOBID=" + std::to_string(c.jobId) + "\n"), std::string::npos)
            << got;
    }
}

TEST_F(StartQwio, TerminalModeFollowsThePseudoTerminalBits) {
    struct Case {
        std::uint32_t options;
        std::uint32_t options2;
        std::int64_t jobId;
        std::string line;
    };
    const std::int64_t element = (std::int64_t{3} << 32) | 12;
    const Case cases[] = {
        {ZJQ_SUB_INTERACTIVE, 0, 77,
         "0 fd=open\nZJQ_JOBID=77\nZQV_QWIO_DIE_CMD=vqterm 77\n"
         "VQPOST_BLOCK=unset\n"},
        {ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY, 0, 77, "1 fd=open\n"},
        {ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY | ZJQ_SUB_PTY_SHELL, 0, 77, "2 fd=open\n"},
        // The shell bit alone asks for no pseudo-terminal.
        {ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY_SHELL, 0, 77, "0 fd=open\n"},
        {0, ZJQ_SUB2_BLOCK, element,
         "0 fd=open\nZJQ_JOBID=12884901900\nZQV_QWIO_DIE_CMD=vqterm 12884901900\n"
         "VQPOST_BLOCK=12884901900\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(dir + "/qwio.log");
        std::filesystem::remove(dir + "/qwio.count");
        EXPECT_EQ(startQwioInChild(dir, c.options, c.options2, c.jobId), 0);
        const std::string got = readFile(dir + "/qwio.log");
        EXPECT_TRUE(std::regex_search(got, std::regex("^start 1: -N [0-9]+ " + c.line))) << got;
    }
}

class QwioStartE2E : public SubmitE2E {
  protected:
    void SetUp() override {
        SubmitE2E::SetUp();
        log = dir + "/qwio.log";
        writeTestQwio(dir);
        acceptAll();
    }
    void exitCodes(const std::string &codes) { std::ofstream(dir + "/qwio.codes") << codes; }
    std::string recorded() const { return readFile(log); }
    // The process ends with threads of the library still running, which the
    // leak checker would report at exit.
    ProbeRun submit(const std::string &fixture, std::vector<std::string> env = {}) {
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return probe(fixture, env);
    }

    std::string log;
};

TEST_F(QwioStartE2E, TerminalModeAndVariablesOfAnInteractiveJob) {
    struct Case {
        const char *name;
        std::string fixture;
        std::vector<std::string> env;
        std::string mode;
        std::string die;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"no pseudo-terminal", "options 0x4000000\n", {}, "0", "vqterm 1234", "unset"},
        {"own die command",
         "options 0x4000000\n",
         {"ZQV_QWIO_DIE_CMD=kill %J; echo %J done"},
         "0",
         "kill 1234; echo 1234 done",
         "unset"},
        {"empty die command",
         "options 0x4000000\n",
         {"ZQV_QWIO_DIE_CMD="},
         "0",
         "vqterm 1234",
         "unset"},
        {"waiting job", "options2 0x4\n", {}, "0", "vqterm 1234", "1234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        std::filesystem::remove(dir + "/qwio.count");
        const ProbeRun r = submit("command notepad\n" + c.fixture, c.env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Job <1234> is submitted to default queue <normal>.\n");
        const std::string got = recorded();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(got, m, std::regex("start 1: -N ([0-9]+) ([0-9]) fd=(\\w+)")))
            << got;
        EXPECT_EQ(m[2].str(), c.mode);
        // The listening socket reaches qwio open.
        EXPECT_EQ(m[3].str(), "open");
        EXPECT_GT(std::stoi(m[1].str()), 2);
        EXPECT_NE(got.find("ZJQ_JOBID=1234\n"), std::string::npos) << got;
        EXPECT_NE(got.find("ZQV_QWIO_DIE_CMD=" + c.die + "\n"), std::string::npos) << got;
        EXPECT_NE(got.find("VQPOST_BLOCK=" + c.block + "\n"), std::string::npos) << got;
        EXPECT_EQ(got.find("start 2"), std::string::npos) << got;
    }
}

TEST_F(QwioStartE2E, RequeuedJobStartsQwioAgainAndItsLastCodeEndsTheProcess) {
    exitCodes("127\n127\n3\n");
    const ProbeRun r = submit("command notepad\noptions 0x4000000\n");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(r.report.empty());
    const std::string got = recorded();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(got, m, std::regex("start 1: (-N [0-9]+ 0) fd=open"))) << got;
    EXPECT_NE(got.find("start 2: " + m[1].str() + " fd=open\n"), std::string::npos) << got;
    EXPECT_NE(got.find("start 3: " + m[1].str() + " fd=open\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("start 4"), std::string::npos) << got;
}

TEST_F(QwioStartE2E, QwioThatCannotRestartEndsTheProcessWithMinusOne) {
    // The first start removes the program, so the restart finds nothing.
    std::ofstream(dir + "/qwio", std::ios::app);
    std::ofstream(dir + "/qwio.codes") << "127\n";
    std::ifstream in(dir + "/qwio");
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    text.insert(text.find('\n') + 1, "rm -f " + dir + "/qwio\n");
    std::ofstream(dir + "/qwio") << text;
    const ProbeRun r = submit("command notepad\noptions 0x4000000\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("Can't start process " + dir + "/qwio"), std::string::npos) << r.err;
    EXPECT_NE(recorded().find("start 1"), std::string::npos);
}

}  // namespace
