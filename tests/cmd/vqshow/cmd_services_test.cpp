// Tests of vqshow's small services: the inside-a-batch-job test, the
// visibility rule, the time-out handler and usage exit, and the cluster
// named in the -m host list and the administrator test against the test
// load daemon.
#include "cmd/vqshow/cmd_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "cmd/vqshow/job_visibility.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"
#include "winlib/identity.h"

namespace {

// Exercises each service through the state it reads: environment variables, a RunOptions value, or
// the lists the fixture's daemon serves. Each test sets that state before the call, and several
// change it between calls to show that the answer follows. The functions that end the process run
// as death tests.
TEST(VqshowServices, InsideBatchJob) {
    const struct {
        const char *jobId;
        const char *interactive;
        int inside;
    } cases[] = {
        {nullptr, nullptr, 0}, {"12", nullptr, 1}, {"12", "n", 1},
        {"12", "y", 0},        {"12", "Y", 0},     {nullptr, "n", 0},
    };
    for (const auto &c : cases) {
        // A null in the table means the variable is unset, which has to be done explicitly because
        // the previous case may have left it set.
        if (c.jobId)
            setenv("ZJQ_JOBID", c.jobId, 1);
        else
            unsetenv("ZJQ_JOBID");
        if (c.interactive)
            setenv("ZJQ_INTERACTIVE", c.interactive, 1);
        else
            unsetenv("ZJQ_INTERACTIVE");
        EXPECT_EQ(isInsideBatchJob(), c.inside)
            << (c.jobId ? c.jobId : "-") << " " << (c.interactive ? c.interactive : "-");
    }
}

TEST(VqshowServices, VisibilityRule) {
    RunOptions opts;
    std::strcpy(opts.callerUserName, "ann");
    EXPECT_EQ(isJobVisible(opts, "bob"), 1) << "without the parameter every job is visible";
    // Mixes a comma and a double space as separators. The caller ann is the start of annette, so a
    // plain substring search would wrongly count her as listed.
    opts.secureJobInfoUsers = "bob, annette  carl";
    EXPECT_EQ(isJobVisible(opts, "ann"), 1) << "own job";
    EXPECT_EQ(isJobVisible(opts, "bob"), 0) << "ann is only part of a listed name";
    EXPECT_EQ(isJobVisible(opts, nullptr), 0);
    // From here the caller is a listed user, who sees jobs of other owners: carl is the last name
    // in the list and bob the first, so both ends are covered.
    std::strcpy(opts.callerUserName, "carl");
    EXPECT_EQ(isJobVisible(opts, "bob"), 1);
    std::strcpy(opts.callerUserName, "bob");
    EXPECT_EQ(isJobVisible(opts, "zed"), 1);
}

TEST(VqshowServicesDeath, TimeOutHandlerAndUsageExit) {
    // The exit happens in a child process, so the test run goes on; the pattern is matched against
    // the child's stderr.
    EXPECT_EXIT(jobInfoTimeoutHandler(14), testing::ExitedWithCode(255),
                "^Timeout receiving job information from the server.\n$");
    EXPECT_EXIT(usageExit("vqshow"), testing::ExitedWithCode(255), "^\nvqshow\nUsage: vqshow ");
}

class ClusterHostOption : public infofix::InfoTest {
  protected:
    static char **names(std::vector<const char *> in) {
        // One zeroed slot more than the names leaves a null pointer after the last one; freeNames
        // goes by the count instead.
        char **out = static_cast<char **>(std::calloc(in.size() + 1, sizeof(char *)));
        for (size_t i = 0; i < in.size(); ++i) out[i] = putstr_(in[i]);
        return out;
    }
    static void freeNames(char **list, int n) {
        for (int i = 0; i < n; ++i) std::free(list[i]);
        std::free(list);
    }
};

TEST_F(ClusterHostOption, KnownClusterBecomesEveryArgumentsCluster) {
    knownClusters = {"clusterA", "clusterB"};
    char **clusters = names({"", "elsewhere", "clusterA"});
    // Keeps the first pointer so that the next check can tell an untouched array from a replaced
    // one.
    char **before = clusters;
    applyClusterHostOption(&clusters, 3, "h[1-2] h3");
    EXPECT_EQ(clusters, before) << "no cluster among the hosts";
    EXPECT_EQ(clusterNamedInHostList, 0);

    applyClusterHostOption(&clusters, 3, "h1 clusterB");
    EXPECT_EQ(clusterNamedInHostList, 1);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(clusters[i], "clusterB") << i;
    freeNames(clusters, 3);

    applyClusterHostOption(nullptr, 0, "clusterB");  // nothing to do, no crash
    char **none = names({"x"});
    applyClusterHostOption(&none, 1, nullptr);
    EXPECT_STREQ(none[0], "x");
    applyClusterHostOption(&none, 1, "h[1-");  // bad expression: unchanged
    EXPECT_STREQ(none[0], "x");
    freeNames(none, 1);
}

TEST_F(ClusterHostOption, AdministratorOfTheLocalCluster) {
    hxd->setClusterName("clusterA");
    char me[512] = "";
    // The name has to be the one the process really runs under, since it is entered as
    // administrator below; without it the rest would prove nothing.
    ASSERT_EQ(getZQVUser_(me, sizeof me), 0);
    EXPECT_EQ(isZQVAdmin(), 0);
    // The same question is asked before and after this entry is added, so the change from 0 to 1
    // comes from the list alone, and an earlier 0 must not be remembered.
    info.clusters[0].admins.push_back({me, 0});
    EXPECT_EQ(isZQVAdmin(), 1);
}

}  // namespace
