// The user and cluster filters of the job queries: names that would break
// out of their condition-text pair are refused, and a calling user that
// cannot be found is an error the caller gets (the process goes on).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

TEST(QueryConditionText, ParenthesesInUserOrClusterNamesAreRefused) {
    struct Case {
        const char *what;
        const char *user;
        const char *cluster;
        int error;
    };
    const Case cases[] = {
        {"plain names", "alice", "c1", 0},
        {"user closing its pair", "x) jobIds=(1", "c1", 16},
        {"user opening a pair", "a(b", "c1", 16},
        {"cluster closing its pair", "alice", "c1)", ZJQE_BAD_CLUSTER},
        {"cluster opening a pair", "alice", "(c1", ZJQE_BAD_CLUSTER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t ids[] = {12};
        char *clusters[] = {const_cast<char *>(c.cluster)};
        jobQueryCond cond{};
        cond.user = const_cast<char *>(c.user);
        cond.numJobIds = 1;
        cond.jobIds = ids;
        cond.srcClusterNames = clusters;
        EXPECT_EQ(checkJobQueryReq(&cond), c.error);

        // The request builder refuses the same names without a text.
        jobInfoQueryReq req{};
        zjqerrno = 0;
        const int built = BuildQueryReq(&req, c.user, 0, &cond, nullptr, nullptr, 0, 0);
        if (c.error == 0) {
            ASSERT_EQ(built, 0);
            EXPECT_NE(std::strstr(req.queryText, "user=(alice) "), nullptr) << req.queryText;
        } else {
            EXPECT_EQ(built, -1);
            EXPECT_EQ(zjqerrno, c.error);
            EXPECT_EQ(req.queryText, nullptr);
        }
        freeJobQueryReq(&req);
    }
}

TEST(QueryConditionText, AppendRefusesValuesWithParentheses) {
    int size = 8;
    int space = 7;
    char *text = static_cast<char *>(std::calloc(static_cast<std::size_t>(size), 1));
    for (const char *bad : {"a) user=(root", "(x", "y)"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(appendQueryCondText(&text, "queue", bad, &size, &space), 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(size, 8);
        EXPECT_EQ(space, 7);
    }
    EXPECT_EQ(appendQueryCondText(&text, "queue", "night", &size, &space), 1);
    EXPECT_STREQ(text, " queue=(night) ");
    std::free(text);
}

// The calling user comes from a Kerberos ticket that cannot be had (no
// Kerberos library in the configured folder).
class UnknownCallingUserTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        setBatch(BT_ZJQ_KRB_IMPERSONATE, "y");
        setBatch(BT_ZJQ_KRB_LIB_PATH, "/nonexistent-krb-folder");
        savedImpersonate_ = krbImpersonate;
        krbImpersonate = 1;
        fakes::SampleJob job;
        job.jobNumber = 3;
        fakes::installClassicQuery(*qhb, {job});
    }
    void TearDown() override {
        krbImpersonate = savedImpersonate_;
        zjq_closejobinfo();
        QhbTest::TearDown();
    }
    int savedImpersonate_ = 0;
};

TEST_F(UnknownCallingUserTest, EveryQueryReturnsTheError) {
    static char empty[] = "";
    jobQueryReq req{};
    req.options = 0x1;
    for (char **t : {&req.jobName, &req.queue, &req.hosts, &req.application, &req.jobDescription,
                     &req.projectName, &req.jobGroup, &req.serviceClass, &req.licenseProject,
                     &req.clusterName, &req.rsvId})
        *t = empty;
    // userName null: the calling user.  What the lookup itself reports:
    char name[64];
    ASSERT_NE(krb5GetUserFromTicket(name, sizeof name), 0);
    const int lookupError = zjqerrno;
    ASSERT_NE(lookupError, 0);

    zjqerrno = 0;
    EXPECT_EQ(zjq_openjobinfo_req(&req), nullptr);
    EXPECT_EQ(zjqerrno, lookupError);

    zjqerrno = 0;
    EXPECT_EQ(zjq_jobpendingsummary(&req), nullptr);
    EXPECT_EQ(zjqerrno, lookupError);

    jobQueryCond cond{};
    jobInfoQueryReq fieldReq{};
    zjqerrno = 0;
    EXPECT_EQ(BuildQueryReq(&fieldReq, nullptr, 0, &cond, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(zjqerrno, lookupError);
    freeJobQueryReq(&fieldReq);

    // Nothing reached the master, and this process is still here to say so.
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_QUERY), 0);
    EXPECT_EQ(qhb->count(226), 0);
}

}  // namespace
