// Whole configuration files read in the order a daemon reads them: the
// parameters file, then the users or the hosts file, checking the records,
// the logged lines and zjqerrno.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_results.h"
#include "winlib/user_map.h"

namespace {

std::set<std::string> wordsOf(const char *text) {
    std::set<std::string> out;
    std::istringstream words(text != nullptr ? text : "");
    for (std::string w; words >> w;) out.insert(w);
    return out;
}

class ConfFilesEndToEnd : public ReaderResultsTest {
  protected:
    FakeCluster cluster;

    void SetUp() override {
        ReaderResultsTest::SetUp();
        ns_setNoLookup_();  // host names are taken as given
        handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
        predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
    }
    void TearDown() override {
        setReaderClusterConf(nullptr);
        handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
        predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
        ReaderResultsTest::TearDown();
    }
    static const hostInfoEnt *host(const hostsFileConf *conf, const std::string &name) {
        for (int i = 0; conf != nullptr && i < conf->numHosts; i++)
            if (conf->hosts[i].host != nullptr && name == conf->hosts[i].host)
                return &conf->hosts[i];
        return nullptr;
    }
};

// Cluster hosts h1-h3 of model M (factor 12.5) and compute-unit types
// enclosure and rack; a default Host row and a condensed one.
TEST_F(ConfFilesEndToEnd, HostsFile) {
    cluster.addModel("M", 12.5f);
    for (const char *name : {"h1", "h2", "h3"}) cluster.addHost({name, "M", {}});
    ConfText params("Begin Parameters\nCOMPUTE_UNIT_TYPES = enclosure rack\nEnd Parameters\n",
                    "zjq.params");
    {
        LogCapture log;
        ASSERT_NE(zjq_readparam(params.conf()), nullptr);
        ASSERT_EQ(zjqerrno, 0);
    }
    ConfText file(
        "Begin Host\n"
        "HOST_NAME MXJ r1m EXIT_RATE\n"
        "default ! - 2.5\n"
        "h[1-2] 4 0.7/0.9 -\n"
        "End Host\n"
        "Begin HostPartition\n"
        "HPART_NAME = p1\n"
        "HOSTS = all ~h1\n"
        "End HostPartition\n"
        "Begin ComputeUnit\n"
        "NAME MEMBER TYPE\n"
        "enc1 (h1 h2) enclosure\n"
        "enc2 (h2 h3) enclosure\n"
        "End ComputeUnit\n",
        "zjq.hosts");
    LogCapture log;
    zjqerrno = -1;
    const hostsFileConf *conf = zjq_readhost(file.conf(), cluster.info(), 1, cluster.cluster());
    ASSERT_NE(conf, nullptr);
    // The second compute unit's h2 is the one thing refused.
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(LogCapture::saw("File " + file.path() +
                                " at line 13: <h2> appears in more than one compute unit of type "
                                "<enclosure> in zjq.hosts. Ignored after first entry."));
    ASSERT_EQ(conf->numHosts, 3);
    const int r1m = cluster.indexOf("r1m");
    for (const char *name : {"h1", "h2", "h3"}) {
        SCOPED_TRACE(name);
        const hostInfoEnt *h = host(conf, name);
        ASSERT_NE(h, nullptr);
        // The model's factor of the shared information.
        EXPECT_FLOAT_EQ(h->cpuFactor, 12.5f);
        const bool condensed = name[1] != '3';
        EXPECT_EQ(h->maxJobs, condensed ? 4 : -1);
        EXPECT_FLOAT_EQ(h->loadSched[r1m], condensed ? 0.7f : 2147483648.0f);
        EXPECT_FLOAT_EQ(h->loadStop[r1m], condensed ? 0.9f : 2147483648.0f);
    }
    EXPECT_FLOAT_EQ(getDefaultHostExitRate(), 2.5f);

    ASSERT_EQ(conf->numHparts, 1);
    const hostPartitionRec &p1 = conf->hparts[0];
    EXPECT_STREQ(p1.hostPart, "p1");
    EXPECT_EQ(wordsOf(p1.hostList), (std::set<std::string>{"h2", "h3"}));
    EXPECT_STREQ(p1.hostsAsWritten, "all ~h1 ");
    std::map<std::string, std::set<std::string>> units;
    for (int i = 0; i < conf->numHgroups; i++)
        units[conf->hgroups[i].groupName] = wordsOf(conf->hgroups[i].memberList);
    EXPECT_EQ(units, (std::map<std::string, std::set<std::string>>{{"enc1", {"h1", "h2"}},
                                                                   {"enc2", {"h3"}}}));
}

// Accounts alice and bob; a shared configuration that knows clusters c1 and
// c2; a user group with shares, a group row with '@', the default user and
// a mapping.
TEST_F(ConfFilesEndToEnd, UsersFile) {
    FakeAccounts accounts("user alice 1001\nuser bob 1002\n");
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    unsetenv("ZQV_EXECUTE_DOMAIN");
    char c1[] = "c1";
    char c2[] = "c2";
    char *clusters[] = {c1, c2};
    sharedConf shared{nullptr, 2, clusters, nullptr};
    ConfText file(
        "Begin UserGroup\n"
        "GROUP_NAME GROUP_MEMBER USER_SHARES\n"
        "g1 (alice bob) ([alice,1] [bob,2])\n"
        "End UserGroup\n"
        "Begin User\n"
        "USER_NAME MAX_JOBS\n"
        "g1@ 5\n"
        "default 1\n"
        "End User\n"
        "Begin UserMap\n"
        "LOCAL REMOTE DIRECTION\n"
        "(all alice) (u@c2) export\n"
        "End UserMap\n",
        "zjq.users");
    LogCapture log;
    zjqerrno = -1;
    const usersFileConf *conf = zjq_readuser_ex(file.conf(), 1, cluster.cluster(), &shared);
    readerSharedConf = sharedConf{};
    ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    std::map<std::string, int> users;
    for (int i = 0; i < conf->numUsers; i++) users[conf->users[i].user] = conf->users[i].maxJobs;
    EXPECT_EQ(users, (std::map<std::string, int>{{"alice", 5}, {"bob", 5}, {"default", 1}}));
    ASSERT_EQ(conf->numUgroups, 1);
    EXPECT_STREQ(conf->ugroups[0].groupName, "g1");
    EXPECT_EQ(conf->ugroups[0].numUserShares, 2);
    ASSERT_TRUE(h_tabReady_(&nameIndexes.groupLimits));
    const hEnt *limits = h_getEnt_(&nameIndexes.groupLimits, "g1");
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(static_cast<const userInfoEnt *>(limits->data)->maxJobs, 5);
    ASSERT_EQ(conf->numUserMapping, 1);
    EXPECT_STREQ(conf->userMapping[0].local, "all alice ");
    EXPECT_STREQ(conf->userMapping[0].remote, "u@c2 ");
    EXPECT_STREQ(conf->userMapping[0].direction, "export");
    enableNameIndexes(1);  // the group limits go
    disableNameIndexes();
}

}  // namespace
