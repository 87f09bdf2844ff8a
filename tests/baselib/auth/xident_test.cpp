// The external authentication program: client-mode runs (arguments,
// environment, output, failures, time-out, folder rules) and the server-mode
// exchange (request line, data, verdicts, restarts, hand-over, time-out).
#include "baselib/auth/xident.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/auth/ext_prog.h"
#include "baselib/comm/fixed_io.h"
#include "tests/baselib/auth/auth_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

using authtest::elapsedMs;
using authtest::ProgramTest;

class XidentClient : public ProgramTest {
  protected:
    // runXIdent's data as text; "<failed N>" with the error number.
    std::string run(const char *host, const xidentEnv *env = nullptr) {
        zqvAuth a{};
        qwzerrno = 0;
        if (runXIdent(&a, host, env) != 0) {
            EXPECT_EQ(a.data, nullptr);
            return "<failed " + std::to_string(qwzerrno) + ">";
        }
        EXPECT_EQ(a.data[a.len], '\0');
        std::string out(a.data, a.len);
        free(a.data);
        return out;
    }
};

TEST_F(XidentClient, ArgumentsAreDashCAndTheServerHostWhenGiven) {
    script("xident", "printf '%s|' \"$#\" \"$@\"");
    EXPECT_EQ(run("master.example"), "2|-c|master.example|");
    EXPECT_EQ(run(nullptr), "1|-c|");
    EXPECT_EQ(run("two words"), "2|-c|two words|");  // one argument, no shell
}

TEST_F(XidentClient, EnvironmentCarriesTheRecordsTexts) {
    script("xident",
           "for v in ZQV_XIDENT_CLIENT ZQV_XIDENT_SERVER ZQV_XIDENT_AUX_DATA "
           "ZQV_XIDENT_AUX_STATUS ZQV_XIDENT_AUX_PASS ZQV_XIDENT_CHUNK ZQV_XIDENT_CLUSTERNAME "
           "ZJQ_KRB_IMPERSONATE; do eval \"printf '%s=%s;' $v \\\"\\${$v-unset}\\\"\"; done");
    xidentEnv full{"user", "qhubd@c1", XIDENT_NO_DATA, "ad", "as", "yes", "ch", "c1", "imp"};
    EXPECT_EQ(run("m", &full),
              "ZQV_XIDENT_CLIENT=user;ZQV_XIDENT_SERVER=qhubd@c1;ZQV_XIDENT_AUX_DATA=ad;"
              "ZQV_XIDENT_AUX_STATUS=as;ZQV_XIDENT_AUX_PASS=yes;ZQV_XIDENT_CHUNK=ch;"
              "ZQV_XIDENT_CLUSTERNAME=c1;ZJQ_KRB_IMPERSONATE=imp;");
    // Null texts: the first six become empty, the last two keep their value.
    xidentEnv sparse{"user",  nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(run("m", &sparse),
              "ZQV_XIDENT_CLIENT=user;ZQV_XIDENT_SERVER=;ZQV_XIDENT_AUX_DATA=;"
              "ZQV_XIDENT_AUX_STATUS=;ZQV_XIDENT_AUX_PASS=;ZQV_XIDENT_CHUNK=;"
              "ZQV_XIDENT_CLUSTERNAME=c1;ZJQ_KRB_IMPERSONATE=imp;");
}

TEST_F(XidentClient, OutputIsKeptByteForByte) {
    script("xident", "printf ' a\\000b\\n\\n'");
    EXPECT_EQ(run("m"), std::string(" a\0b\n\n", 6));
}

TEST_F(XidentClient, ExitStatusCountsOnlyAsTheAbortValue) {
    script("xident", "printf token; exit 3");
    EXPECT_EQ(run("m"), "token");
    setenv("ZJQ_SUB_ABORT_VALUE", "4", 1);
    EXPECT_EQ(run("m"), "token");
    setenv("ZJQ_SUB_ABORT_VALUE", "3", 1);
    EXPECT_EQ(run("m"), "<failed 79>");
}

TEST_F(XidentClient, FailuresAreExternalAuthenticationFailed) {
    struct Case {
        const char *what;
        const char *body;  // null: nothing installed
    } cases[] = {
        {"prints nothing", "exit 0"},
        {"prints nothing and fails", "exit 1"},
        {"missing", nullptr},
        {"not executable", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir + "/xident");
        if (c.body && std::strcmp(c.body, "-") == 0) {
            script("xident", "echo x");
            chmod((dir + "/xident").c_str(), 0644);
        } else if (c.body) {
            script("xident", c.body);
        }
        EXPECT_EQ(run("m"), "<failed 79>");
    }
    authtest::currentUser = nullptr;  // no scheduler name: not run at all
    script("xident", "touch \"$ZQV_SERVERDIR/ran\"; echo x");
    EXPECT_EQ(run("m"), "<failed 79>");
    EXPECT_FALSE(exists("ran"));
}

TEST_F(XidentClient, HungProgramIsStoppedAfterTheTimeOut) {
    xidentReadTimeoutMs_ = 300;
    struct Case {
        const char *what;
        const char *body;
    } cases[] = {
        {"silent", "exec sleep 30"},
        {"partial output", "printf abc; exec sleep 30"},
        {"closes its output and stays", "printf abc; exec >&-; exec sleep 30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        script("xident", c.body);
        std::string out;
        long ms = elapsedMs([&] { out = run("m"); });
        EXPECT_EQ(out, "<failed 79>");
        EXPECT_LT(ms, 10000);
    }
}

TEST_F(XidentClient, OnlyAnAbsoluteConfiguredFolderIsSearched) {
    // A program in the current folder and at the root must never run
    // because the folder setting is missing or relative.
    script("xident", "touch \"$PWD/ran\"; echo x");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct Case {
        const char *what;
        const char *folder;  // null: unset
    } cases[] = {{"unset", nullptr}, {"empty", ""}, {"relative", "."}, {"relative name", "sub"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            setenv("ZQV_SERVERDIR", c.folder, 1);
        else
            unsetenv("ZQV_SERVERDIR");
        EXPECT_EQ(run("m"), "<failed 79>");
        EXPECT_FALSE(exists("ran"));
    }
    ASSERT_EQ(chdir(cwd), 0);
}

// ---- Server mode ---------------------------------------------------------

// A server program that records every request (its pid, the line and the
// data) in "requests" and answers by the user field: good 1, bad 0, restart
// 2, junk x, quit 1 and then exits, hang never answers.
const char serverBody[] = R"(while IFS= read -r line; do
  set -- $line
  data=$(head -c "$6")
  printf '%s <%s> <%s>\n' "$$" "$line" "$data" >> "$ZQV_SERVERDIR/requests"
  case "$3" in
    good) printf 1 ;; bad) printf 0 ;; restart) printf 2 ;; junk) printf x ;;
    quit) printf 1; exit 0 ;; hang) exec sleep 30 ;;
  esac
done)";

class XidentServer : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setenv("ZQV_AUTH", "xident", 1);
        script("xident", serverBody);
        peer.sin_family = AF_INET;
        peer.sin_port = htons(1023);
        inet_pton(AF_INET, "10.0.0.5", &peer.sin_addr);
    }
    void TearDown() override {
        xidentDisconnect_();
        ProgramTest::TearDown();
    }
    int check(const char *user, const char *data = "", const xidentEnv *env = nullptr) {
        zqvAuth a{};
        a.uid = 1001;
        std::snprintf(a.username, sizeof a.username, "%s", user);
        a.len = static_cast<int>(std::strlen(data));
        a.data = const_cast<char *>(data);
        return verifyXIdent(&a, reinterpret_cast<sockaddr *>(&peer), env);
    }
    // The pids of the recorded requests, in order.
    std::vector<std::string> pids() const {
        std::vector<std::string> out;
        std::istringstream in(file("requests"));
        std::string line;
        while (std::getline(in, line)) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }
    // Waits (bounded) until a program that said it quits has ended, so the
    // next check finds it gone rather than racing its exit.
    static bool ended(const std::string &pid) {
        for (int i = 0; i < 1000; ++i) {
            std::string stat = authtest::readFile("/proc/" + pid + "/stat");
            std::size_t close = stat.rfind(')');
            if (stat.empty() || close == std::string::npos || stat[close + 2] == 'Z')
                return true;
            usleep(10000);
        }
        return false;
    }
    sockaddr_in peer{};
};

TEST_F(XidentServer, RequestLineFormat) {
    zqvAuth a{};
    a.uid = 1003;
    a.gid = 0;
    std::strcpy(a.username, "build admin");
    char data[12] = {};
    a.len = 12;
    a.data = data;
    xidentEnv env{"user", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    char line[256];
    int n = xidentRequestLine(&a, reinterpret_cast<sockaddr *>(&peer), &env, line, sizeof line);
    EXPECT_STREQ(line, "1003 0 build|admin 10.0.0.5 1023 12 user NULL NULL NULL\n");
    EXPECT_EQ(n, static_cast<int>(std::strlen(line)));
    // No peer address: an empty field, so two blanks follow each other.
    n = xidentRequestLine(&a, nullptr, nullptr, line, sizeof line);
    EXPECT_STREQ(line, "1003 0 build|admin  0 12 NULL NULL NULL NULL\n");
    EXPECT_EQ(xidentRequestLine(&a, nullptr, nullptr, line, 10), -1);

    char text[] = "a b|c";
    EXPECT_STREQ(encodeBlanks_(text), "a|b|c");
    EXPECT_STREQ(decodeBlanks_(text), "a b c");
    EXPECT_EQ(encodeBlanks_(nullptr), nullptr);
    EXPECT_EQ(decodeBlanks_(nullptr), nullptr);
}

TEST_F(XidentServer, LineAndDataReachTheProgramAndOneProgramServesAll) {
    EXPECT_EQ(check("good", "twelve bytes"), 0);
    EXPECT_EQ(check("bad", "xy"), -1);
    EXPECT_EQ(check("bad", ""), -1);
    EXPECT_EQ(check("good", "z"), 0);
    std::vector<std::string> p = pids();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], p[3]);  // a refusal keeps the program
    std::string log = file("requests");
    EXPECT_NE(log.find("<1001 0 good 10.0.0.5 1023 12 NULL NULL NULL NULL> <twelve bytes>"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<1001 0 bad 10.0.0.5 1023 0 NULL NULL NULL NULL> <>"), std::string::npos);
}

TEST_F(XidentServer, LongTextsMakeALongerLine) {
    // Texts far beyond a fixed line buffer still travel whole.
    std::string longClient(2000, 'c');
    xidentEnv env{
        longClient.c_str(), "qhubd@c1", nullptr, "ad", nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(check("good", "d", &env), 0);
    EXPECT_NE(
        file("requests").find("good 10.0.0.5 1023 1 " + longClient + " qhubd@c1 ad NULL> <d>"),
        std::string::npos);
}

TEST_F(XidentServer, RestartVerdictsAndEndedProgramsStartAFreshCopy) {
    struct Step {
        const char *user;
        int rc;
        bool newProgram;  // the request went to a program not used before
    } steps[] = {
        {"good", 0, true}, {"restart", -1, false}, {"good", 0, true}, {"junk", -1, false},
        {"good", 0, true}, {"quit", 0, false},     {"good", 0, true}, {"good", 0, false},
    };
    std::vector<std::string> seen;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.user);
        if (!seen.empty() && std::strcmp((&s)[-1].user, "quit") == 0) {
            ASSERT_TRUE(ended(seen.back()));
        }
        EXPECT_EQ(check(s.user, "d"), s.rc);
        std::vector<std::string> p = pids();
        ASSERT_FALSE(p.empty());
        bool fresh = std::find(seen.begin(), seen.end(), p.back()) == seen.end();
        EXPECT_EQ(fresh, s.newProgram);
        seen.push_back(p.back());
    }
}

// The verdict wait of the hung-program test: the limits asked for are
// recorded, and the wait ends as the time-out once the program is hung, that
// is once it has recorded the request it will never answer and there is
// nothing to read (or, should it never get there, after the limit).
std::string hungRequests;
std::vector<int> verdictLimits;
int waitUntilHung(int fd, int timeoutMs) {
    verdictLimits.push_back(timeoutMs);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const bool hung = authtest::readFile(hungRequests).find(" hang ") != std::string::npos;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, hung ? 0 : 10);
        if (rc != 0)
            return rc;
        if (hung || std::chrono::steady_clock::now() >= end)
            return 0;
    }
}

TEST_F(XidentServer, HungProgramFailsTheCheckAndIsReplaced) {
    xidentReadTimeoutMs_ = 300;
    hungRequests = dir + "/requests";
    verdictLimits.clear();
    xidentVerdictWait_ = waitUntilHung;
    int rc = 0;
    long ms = elapsedMs([&] { rc = check("hang", "d"); });
    xidentVerdictWait_ = waitProgramOutput_;
    EXPECT_EQ(rc, -1);
    EXPECT_LT(ms, 10000);
    EXPECT_EQ(verdictLimits, std::vector<int>{300});
    // The fresh program gets the whole shipped limit to answer.
    xidentReadTimeoutMs_ = XIDENT_READ_TIMEOUT_MS;
    EXPECT_EQ(check("good", "d"), 0);
    std::vector<std::string> p = pids();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NE(p[0], p[1]);
}

TEST_F(XidentServer, ProgramThatEndsWithoutAnswerFailsTheCheck) {
    // Whether the program is gone before the request is written (a failed
    // write, not a broken-pipe signal here) or after (end of its output),
    // the check fails and the next one starts a new copy.
    for (const char *body : {"exit 3", "head -c 1 >/dev/null; exit 0", "read line; exit 1"}) {
        SCOPED_TRACE(body);
        script("xident", body);
        EXPECT_EQ(check("good", std::string(200000, 'd').c_str()), -1);
        EXPECT_EQ(check("good", "d"), -1);
    }
    script("xident", serverBody);
    EXPECT_EQ(check("good", "d"), 0);
}

TEST_F(XidentServer, SettingDecidesBeforeAnythingStarts) {
    struct Case {
        const char *setting;  // null: unset
        int rc;
    } cases[] = {{"none", 0}, {"ident", -1}, {nullptr, -1}, {"Xident", -1}, {"NONE", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        if (c.setting)
            setenv("ZQV_AUTH", c.setting, 1);
        else
            unsetenv("ZQV_AUTH");
        EXPECT_EQ(check("good", "d"), c.rc);
        EXPECT_FALSE(exists("requests"));
    }
    setenv("ZQV_AUTH", "xident", 1);
    setenv("ZQV_SERVERDIR", "relative", 1);
    EXPECT_EQ(check("good", "d"), -1);
    EXPECT_FALSE(exists("requests"));
}

TEST_F(XidentServer, HandOverGivesThePipesToTheCaller) {
    xidentEnv env{nullptr, nullptr, XIDENT_NO_DATA, nullptr, nullptr,
                  nullptr, nullptr, nullptr,        nullptr};
    zqvAuth a{};
    ASSERT_EQ(verifyXIdent(&a, nullptr, &env), 0);
    EXPECT_FALSE(exists("requests"));  // nothing was sent
    const char line[] = "1 0 good  0 2 NULL NULL NULL NULL\n";
    ASSERT_EQ(b_write_fix(a.uid, line, sizeof line - 1), static_cast<int>(sizeof line - 1));
    ASSERT_EQ(b_write_fix(a.uid, "ok", 2), 2);
    char verdict = 0;
    ASSERT_EQ(waitReadableSec_(a.gid, 10), 0);
    ASSERT_EQ(b_read_fix(a.gid, &verdict, 1), 1);
    EXPECT_EQ(verdict, '1');
    // The same program then serves an ordinary check.
    EXPECT_EQ(check("good", "d"), 0);
    std::vector<std::string> p = pids();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], p[1]);
}

}  // namespace
