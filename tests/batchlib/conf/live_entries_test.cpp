// The daemon's getters and the live-reconfiguration entries of the
// configuration reader.
#include "batchlib/conf/live_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/param_texts_lists.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/reader_results.h"

namespace {

TEST(CpuFreqSwitch, OffUntilSet) {
    EXPECT_EQ(isCpuFreqMgmtEnabled(), 0);
    EXPECT_EQ(setCpuFreqMgmtEnabled(1), 1);
    EXPECT_EQ(isCpuFreqMgmtEnabled(), 1);
    EXPECT_EQ(setCpuFreqMgmtEnabled(0), 0);
    EXPECT_EQ(isCpuFreqMgmtEnabled(), 0);
}

class LiveEntries : public ReaderResultsTest {
  protected:
    void SetUp() override {
        ReaderResultsTest::SetUp();
        ns_setNoLookup_();  // host names are taken as given
    }
    void TearDown() override {
        setReaderClusterConf(nullptr);
        ReaderResultsTest::TearDown();
    }

    // Hosts h1 and h2 read from the hosts file; h3 and h4 only in the
    // cluster file.
    void readHosts() {
        for (const char *name : {"h1", "h2", "h3", "h4"}) cluster.addHost({name, "fast", {}});
        setReaderClusterConf(cluster.cluster());
        for (const char *name : {"h1", "h2"}) {
            hostInfoEnt h = hostNamed(name);
            ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        }
        mirrorHostsResult();
    }
    FakeCluster cluster;
};

TEST_F(LiveEntries, UpdateNewHostAddsAClusterHostOnce) {
    readHosts();
    hostsFileConf *before = readerHostsConf;
    hostInfoEnt *firstHosts = readerHostsConf->hosts;
    EXPECT_EQ(LiC_updateNewHost("h1"), 1);  // known: the result is left alone
    EXPECT_EQ(readerHostsConf->hosts, firstHosts);
    EXPECT_EQ(readerHostsConf->numHosts, 2);
    EXPECT_EQ(LiC_updateNewHost("nowhere"), 0);  // not in the cluster file
    EXPECT_EQ(LiC_updateNewHost(nullptr), 0);
    EXPECT_EQ(readerHostsConf->numHosts, 2);

    ASSERT_EQ(LiC_updateNewHost("h3"), 0);
    EXPECT_EQ(readerHostsConf, before);
    ASSERT_EQ(readerHostsConf->numHosts, 3);
    EXPECT_STREQ(readerHostsConf->hosts[2].host, "h3");
    EXPECT_EQ(readerHostsConf->hosts[2].maxJobs, INT_MAX);
    // The result element shares the table record's members.
    EXPECT_EQ(readerHostsConf->hosts[2].host, findHostEnt("h3")->host);
    EXPECT_EQ(LiC_updateNewHost("h3"), 1);
    EXPECT_EQ(readerHostsConf->numHosts, 3);
}

// A table that setDefaultHost filled has no result elements: the first new
// host brings every table record into the result, so none is left out.
TEST_F(LiveEntries, UpdateNewHostAfterDefaultHosts) {
    for (const char *name : {"h1", "h2", "h3"}) cluster.addHost({name, "fast", {}});
    setReaderClusterConf(cluster.cluster());
    cluster.addHost({"h4", "fast", {}});
    ASSERT_EQ(setDefaultHost(cluster.info()), 0);
    setReaderClusterConf(cluster.cluster());
    ASSERT_EQ(LiC_updateNewHost("h4"), 0);
    ASSERT_EQ(readerHostsConf->numHosts, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(readerHostsConf->hosts[i].host, readerTabs.hosts[i]->host) << i;
}

TEST_F(LiveEntries, RemovedUserGroupComesBack) {
    putUserGroup("ga", "u1 ");
    putUserGroup("gb", "u2 ");
    mirrorUsersResult();
    EXPECT_EQ(findUgroupConf("ga"), &readerUsersConf->ugroups[0]);
    EXPECT_EQ(findActiveUgroupConf("gb"), &readerUsersConf->ugroups[1]);
    EXPECT_EQ(findUgroupConf("gc"), nullptr);
    EXPECT_EQ(findUgroupConf(nullptr), nullptr);

    readerUsersConf->ugroups[1].options |= GROUP_REMOVED;
    EXPECT_EQ(findActiveUgroupConf("gb"), nullptr);
    EXPECT_EQ(findUgroupConf("gb"), &readerUsersConf->ugroups[1]);
    groupInfoRec *back = LiC_addGroupInfoEnt("gb");
    EXPECT_EQ(back, &readerUsersConf->ugroups[1]);
    EXPECT_EQ(findActiveUgroupConf("gb"), back);
    EXPECT_EQ(readerUsersConf->numUgroups, 2);

    groupInfoRec *added = LiC_addGroupInfoEnt("gc");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(readerUsersConf->numUgroups, 3);
    EXPECT_STREQ(added->groupName, "gc");
    EXPECT_EQ(readerTabs.numUgroups, 3);
    EXPECT_EQ(added->groupName, findUserGrp("gc")->groupName);
    EXPECT_EQ(findActiveUgroupConf("gc"), added);
}

// A full user-group table refuses the name: no record, and the last group
// of the table is not handed out in its place.
TEST_F(LiveEntries, FullUserGroupTableGivesNoRecord) {
    for (int i = 0; i < MAX_GROUPS; i++) putUserGroup(("g" + std::to_string(i)).c_str(), nullptr);
    mirrorUsersResult();
    EXPECT_EQ(LiC_addGroupInfoEnt("extra"), nullptr);
    EXPECT_EQ(readerUsersConf->numUgroups, MAX_GROUPS);
    EXPECT_EQ(findUgroupConf("extra"), nullptr);
}

// The entries take the caller's texts over: an update, the re-read that
// follows and the final release free every text exactly once (the
// sanitizers report a text freed twice or never).
TEST_F(LiveEntries, MemberTextsChangeHandsAndAreFreedOnce) {
    putHostGroup("hg", "h1 h2 ");
    putHostGroup("other", "h9 ");
    mirrorHostsResult();
    EXPECT_EQ(setHostGroupHostsText("hg", strdup("h1 ")), 1);
    EXPECT_STREQ(readerTabs.hgroups[0]->memberList, "h1 ");
    EXPECT_STREQ(readerHostsConf->hgroups[0].memberList, "h1 h2 ");
    EXPECT_EQ(setHostGroupHostsText("hg", strdup("h2 ")), 1);  // frees "h1 "
    EXPECT_EQ(updateHostGroupHostsText("hg", strdup("h3 ")), 1);
    EXPECT_STREQ(readerTabs.hgroups[0]->memberList, "h3 ");
    EXPECT_EQ(readerHostsConf->hgroups[0].memberList, readerTabs.hgroups[0]->memberList);
    EXPECT_STREQ(readerHostsConf->hgroups[1].memberList, "h9 ");
    char *unused = strdup("x ");
    EXPECT_EQ(updateHostGroupHostsText("none", unused), 1);  // no group takes it
    std::free(unused);
    EXPECT_EQ(setHostGroupHostsText("other", strdup("h8 ")), 1);  // table only

    // A re-read of the hosts file releases all of it.
    ConfText empty("# no sections\n", "zjq.hosts");
    FakeCluster none;
    ASSERT_NE(zjq_readhost(empty.conf(), none.info(), 0, none.cluster()), nullptr);
    EXPECT_EQ(readerTabs.numHgroups, 0);
    EXPECT_EQ(readerHostsConf->numHgroups, 0);
}

TEST_F(LiveEntries, ReplacedRecordsTakeTheMembersOver) {
    putUserGroup("ga", "u1 ");
    mirrorUsersResult();
    groupInfoRec replacement{};
    replacement.groupName = strdup("ga");
    replacement.memberList = strdup("u1 u2 ");
    replacement.groupAdmin = strdup("adm ");
    EXPECT_EQ(replaceUgroupRec(&replacement), 0);
    EXPECT_EQ(readerTabs.ugroups[0]->memberList, replacement.memberList);
    EXPECT_STREQ(readerUsersConf->ugroups[0].memberList, "u1 ");
    // A second replacement frees what only the table held.
    groupInfoRec again = replacement;
    again.memberList = strdup("u3 ");
    EXPECT_EQ(replaceUgroupRec(&again), 0);
    EXPECT_STREQ(readerTabs.ugroups[0]->memberList, "u3 ");
    EXPECT_EQ(replaceUgroupRec(nullptr), 0);

    hostPartitionRec part;
    initHpartRec(&part);
    std::strcpy(part.hostPart, "p1");
    part.hostList = strdup("h1 ");
    ASSERT_TRUE(addHpart(&part));
    mirrorHostsResult();
    EXPECT_EQ(findHpartConf("p1"), &readerHostsConf->hparts[0]);
    EXPECT_EQ(findHpartConf("p2"), nullptr);
    EXPECT_EQ(findHpartConf(nullptr), nullptr);
    hostPartitionRec newPart;
    initHpartRec(&newPart);
    std::strcpy(newPart.hostPart, "p1");
    newPart.hostList = strdup("h1 h2 ");
    newPart.hostsAsWritten = strdup("h1 h2");
    EXPECT_EQ(replaceHpartRec(&newPart), 0);
    EXPECT_STREQ(findHpartEnt("p1")->hostList, "h1 h2 ");
    std::strcpy(newPart.hostPart, "p9");  // no such partition: nothing taken
    EXPECT_EQ(replaceHpartRec(&newPart), 0);
}

TEST_F(LiveEntries, QueueAdministratorsText) {
    queueInfoEnt queue;
    initQueueInfoEnt(&queue);
    queue.queue = strdup("normal");
    queue.admins = strdup("old ");
    ASSERT_TRUE(addQueue(&queue));
    queuesFileConf conf{1, static_cast<queueInfoEnt *>(std::malloc(sizeof(queueInfoEnt)))};
    conf.queues[0] = *readerTabs.queues[0];
    readerQueuesConf = &conf;
    setAdminsTextOfQueue("normal", strdup("new "));
    EXPECT_STREQ(conf.queues[0].admins, "new ");
    EXPECT_EQ(readerTabs.queues[0]->admins, conf.queues[0].admins);
    char *unused = strdup("x ");
    setAdminsTextOfQueue("other", unused);  // no such queue: the text stays the caller's
    std::free(unused);
    setAdminsTextOfQueue(nullptr, nullptr);
    readerQueuesConf = nullptr;
    freeQueueConf(&conf, 1);
    freeQueueTable(0);
}

TEST_F(LiveEntries, EstimatedRuntimeHostSpecTakesTheFastestHost) {
    EXPECT_EQ(setEstimatedRuntimeHostSpec(), 0);  // nothing pending
    ConfText set("Begin Parameters\nSCHED_METRIC_SAMPLE_PERIOD = 120\nEnd Parameters\n",
                 "zjq.params");
    ASSERT_NE(zjq_readparam(set.conf()), nullptr);
    EXPECT_EQ(getSchedMetricSamplePeriod(), 120);
    ConfText params("Begin Parameters\nEnd Parameters\n", "zjq.params");
    ASSERT_NE(zjq_readparam(params.conf()), nullptr);
    EXPECT_EQ(getSchedMetricSamplePeriod(), 60);
    const struct {
        float factors[3];
        const char *chosen;
    } cases[] = {
        {{2.0f, 8.0f, 8.0f}, "h2"},           // the first of equals
        {{2147483648.0f, 3.0f, 1.0f}, "h2"},  // an undefined factor is not a speed
        {{0.0f, 0.0f, 0.0f}, ""},             // nothing beats 0
    };
    for (const auto &c : cases) {
        emptyReaderTables(false);
        for (int i = 0; i < 3; i++) {
            std::string name = "h" + std::to_string(i + 1);
            hostInfoEnt h = hostNamed(name.c_str());
            h.cpuFactor = c.factors[i];
            ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        }
        mirrorHostsResult();
        estRuntimeHostSpecPending = 1;
        EXPECT_EQ(setEstimatedRuntimeHostSpec(), 1);
        EXPECT_EQ(estRuntimeHostSpecPending, 0);
        EXPECT_STREQ(readerParamsConf->param->HOSTSPEC_ESTIMATED_RUNTIME, c.chosen);
        EXPECT_EQ(setEstimatedRuntimeHostSpec(), 0);
        freeHostsFileConf(readerHostsConf, 0);
    }
}

}  // namespace
