// Allocation failures in the submission client: the job file text, the
// account map and the request digest either come out whole or fail with no
// memory, leaving nothing allocated and the request as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/acct_map.h"
#include "batchlib/submit/job_file.h"
#include "batchlib/submit/submit_send.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"
#include "winlib/identity.h"

extern char **environ;

namespace {

TEST(SubmitSweep, JobFileIsWholeOrNoMemory) {
    std::vector<std::string> vars = {"FOO=a'b", "DISPLAY=:0", "ZJQ_CONTAINER_IMAGE=img", "BAR=x"};
    for (int i = 0; i < 400; ++i)
        vars.push_back("V" + std::to_string(i) + "=" + std::string(20, 'v'));
    std::vector<char *> env;
    for (std::string &v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    char command[] = "run it";
    std::string whole;
    int rc = 0;
    subReqBytes out{0, nullptr};
    submitJobReq req;
    const long allocations = faults::sweepAllocations(
        [&] {
            initSubmitJobReq(&req);
            req.command = command;
            acctMapText = strdup("hostA ann ");
            faults::clearErrors();
            char **saved = environ;
            environ = env.data();
            rc = createJobInfoFile(&req, &out);
            environ = saved;
        },
        [&](long n, bool injected) {
            if (rc == 0) {
                const std::string text(out.data);
                if (whole.empty() && !injected)
                    whole = text;
                EXPECT_NE(text.find("export BAR\n"), std::string::npos) << "allocation " << n;
            } else {
                EXPECT_TRUE(injected);
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
                EXPECT_EQ(out.data, nullptr);
            }
            std::free(out.data);
            out = subReqBytes{0, nullptr};
            std::free(acctMapText);
            acctMapText = nullptr;
            freeIdValueList(&req.submitExt);
        });
    EXPECT_GT(allocations, 0);
    EXPECT_FALSE(whole.empty());
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(SubmitSweep, AccountMapIsWholeOrNoMemoryWithTheFlag) {
    char tmpl[] = "/tmp/acctsweepXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string home = tmpl;
    setenv("HOME", home.c_str(), 1);
    std::string file, map;
    for (int i = 0; i < 60; ++i) {
        file += "host" + std::to_string(i) + " \"user " + std::to_string(i) + "\"\n";
        map += "host" + std::to_string(i) + " user," + std::to_string(i) + " ";
    }
    std::ofstream(home + "/.zqvhosts") << file;
    chmod((home + "/.zqvhosts").c_str(), 0600);
    char user[512];
    ASSERT_GE(getZQVUser_(user, sizeof user), 0);
    char *text = nullptr;
    int error = 0;
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            error = 0;
            text = acctMapGet(&error, user);
        },
        [&](long n, bool injected) {
            if (!injected) {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(std::string(text), map);
            } else if (text != nullptr) {
                // A failure on the way to the file (the account lookup) only
                // finds no file; once reading, the map is whole.
                EXPECT_EQ(std::string(text), map) << "allocation " << n;
            } else if (error != 0) {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
            }
            std::free(text);
            text = nullptr;
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
    std::filesystem::remove_all(home);
}

TEST(SubmitSweep, DigestFailsWithNoMemoryAndKeepsTheOwnText) {
    submitReq wire{};
    char job[] = "job", cmd[] = "sleep 1", own[] = "own";
    wire.jobName = job;
    wire.command = cmd;
    wire.extsched = own;
    wire.submitTime = 1700000000;
    zqvAuth auth{};
    std::strcpy(auth.username, "ann");
    char data[] = "token";
    auth.kind = static_cast<zqvAuthKind>(2);
    auth.data = data;
    auth.len = 5;
    char *saved = nullptr;
    int rc = 0;
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            rc = attachRequestDigest(&wire, &auth, &saved);
        },
        [&](long n, bool injected) {
            if (rc == 0) {
                EXPECT_EQ(std::string(wire.extsched).rfind("3|own|32|", 0), 0u);
                restoreRequestDigest(&wire, saved);
            } else {
                EXPECT_TRUE(injected);
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
            }
            EXPECT_EQ(wire.extsched, own);
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
