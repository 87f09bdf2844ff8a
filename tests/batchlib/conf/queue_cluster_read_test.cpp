// One cluster's configuration read end to end, in the readers' order: the
// parameters, users and hosts files, then the queues file, whose queues look
// at what the earlier readers left (users, hosts and their CPU factors, the
// parameters' DEFAULT_HOST_SPEC and FWD_JOB_FACTOR) and at each other
// (preemption lists and priorities).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_read.h"
#include "tests/fakes/reader_results.h"
#include "winlib/user_map.h"

namespace {

// Feeds short configuration texts to the readers and checks the queue records that come out. A
// test builds a FakeCluster, runs those of the parameters, users and hosts readers it needs, and
// then calls readQueueFile, which returns a QueueRead holding the result, the error code and the
// logged messages. The earlier readers' results are only tested for non-null, so whatever the
// queues take from them travels through state the readers keep, and the order of the calls
// matters. loggedLines joins the captured messages so that a failed check can show why a reader
// complained.
std::string loggedLines() {
    std::string all;
    for (const auto &line : LogCapture::lines()) all += line.second + "\n";
    return all;
}

// Adds its own steps inside those of ReaderResultsTest: the base is set up first and torn down
// last.
class QueueClusterRead : public ReaderResultsTest {
  protected:
    void SetUp() override {
        ReaderResultsTest::SetUp();
        ns_setNoLookup_();  // host names are taken as given
    }
    void TearDown() override {
        // The FakeCluster of a test is a local of the test body and is gone by now, so the
        // readers' cluster configuration is set to null before anything else can use it.
        setReaderClusterConf(nullptr);
        ReaderResultsTest::TearDown();
    }
};

// The three queues name each other in PREEMPTION with priorities 40, 30 and 20, so the result for
// one queue depends on the others: high keeps both lower queues, mid loses high, and low keeps
// high as a queue that may preempt it.
TEST_F(QueueClusterRead, QueuesOverTheParametersUsersAndHostsOfOneCluster) {
    FakeAccounts accounts("user alice 1001\nuser bob 1002\n");
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    // Removes a value the test process may have inherited, so the outcome does not depend on the
    // shell that starts the test.
    unsetenv("ZQV_EXECUTE_DOMAIN");
    FakeCluster cluster;
    // These CPU factors scale the time limits checked below: 1.0 leaves a limit as it is, 2.5
    // stretches it.
    cluster.addModel("slow", 1.0f);
    cluster.addModel("fast", 2.5f);
    cluster.addHost({"h1", "slow", {}});
    cluster.addHost({"h2", "fast", {}});
    ConfText params(
        "Begin Parameters\nDEFAULT_HOST_SPEC = fast\nFWD_JOB_FACTOR = 2\n"
        "End Parameters\n",
        "zjq.params");
    ConfText users("Begin User\nUSER_NAME MAX_JOBS\nalice 10\nbob 5\nEnd User\n", "zjq.users");
    ConfText hosts("Begin Host\nHOST_NAME MXJ\nh1 2\nh2 4\nEnd Host\n", "zjq.hosts");
    {
        // The block ends this capture before the queues are read; their messages are looked up
        // through r instead.
        LogCapture log;
        ASSERT_NE(zjq_readparam(params.conf()), nullptr);
        // A non-null result is not enough: a reader can return a result and still have refused
        // something, as the queue read below does with error 98.
        ASSERT_EQ(zjqerrno, 0) << loggedLines();
        ASSERT_NE(zjq_readuser(users.conf(), 1, cluster.cluster()), nullptr);
        ASSERT_EQ(zjqerrno, 0) << loggedLines();
        ASSERT_NE(zjq_readhost(hosts.conf(), cluster.info(), 1, cluster.cluster()), nullptr);
        ASSERT_EQ(zjqerrno, 0) << loggedLines();
    }
    const QueueRead r = readQueueFile(
        namedQueue("high",
                   "PRIORITY = 40\nPREEMPTION = PREEMPTIVE[low mid]\nCPULIMIT = 10\n"
                   "USERS = alice bob\nFAIRSHARE = USER_SHARES[[alice,1] [bob,2]]\n") +
            namedQueue("mid",
                       "PRIORITY = 30\nPREEMPTION = PREEMPTIVE[high low]\n"
                       "RUNLIMIT = 1:30/h1\n") +
            namedQueue("low",
                       "PRIORITY = 20\nPREEMPTION = PREEMPTABLE[high] PREEMPTIVE\n"
                       "TASKLIMIT = 2 4 8\nJOB_SIZE_LIST = 4 2 8 2\n"
                       "EXTENDABLE_RUNLIMIT = BASE[60] INCREMENT[30]\n"),
        0x4, &cluster);
    ASSERT_EQ(r.count(), 3) << r.errors();
    // The error stands beside three kept queues: refusing the name high in mid's list costs the
    // name, not the queue.
    EXPECT_EQ(r.error, 98);

    const queueInfoEnt *high = r.queue("high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->priority, 40);
    // The text is rebuilt from the parsed list rather than copied, hence the two blanks at its
    // end.
    EXPECT_STREQ(high->preemption, "PREEMPTIVE[low mid]  ");
    // The mask picks three bits: 0x4 for fairshare and 0x8 for preemptive are set by this queue's
    // settings, while 0x40 for preemptable must stay clear.
    EXPECT_EQ(high->queueAttributes & 0x4c, 0xc);
    // The parameters' DEFAULT_HOST_SPEC names the fast model.
    EXPECT_EQ(high->maxLimits64[0], 1500);
    // The 1500 above is 10 minutes, 600 seconds, times the factor 2.5 of fast; the name that chose
    // the factor is kept with the queue.
    EXPECT_STREQ(high->hostSpec, "fast");
    EXPECT_STREQ(high->userShares, "[alice, 1] [bob, 2] ");
    EXPECT_FLOAT_EQ(high->fwdJobFactor, 2.0f);

    const queueInfoEnt *mid = r.queue("mid");
    ASSERT_NE(mid, nullptr);
    // Only a queue of lower priority stays in a preemptive list: low has 20 against 30 and stays,
    // high has 40 and goes.
    EXPECT_STREQ(mid->preemption, "PREEMPTIVE[low]  ");
    EXPECT_TRUE(r.logged(LOG_ERR,
                         "copyPreemptionQueues: The priority of queue <high> is <40>, which is "
                         "equal to or greater than <30> -- the priority of the preemptive queue "
                         "<mid>; The queue name will be ignored."))
        << r.errors();
    // The host named by the value itself, of the slow model.
    EXPECT_EQ(mid->maxLimits64[9], 5400);
    // A host in the value wins over DEFAULT_HOST_SPEC: 1:30 is 5400 seconds, times 1.0 for h1,
    // where fast would have given 13500.
    EXPECT_STREQ(mid->hostSpec, "h1");

    const queueInfoEnt *low = r.queue("low");
    ASSERT_NE(low, nullptr);
    // The setting names PREEMPTABLE first, but the rebuilt text puts PREEMPTIVE in front.
    EXPECT_STREQ(low->preemption, "PREEMPTIVE PREEMPTABLE[high]  ");
    EXPECT_EQ(low->queueAttributes & 0x48, 0x48);
    EXPECT_EQ(low->minProcLimit, 2);
    EXPECT_EQ(low->defProcLimit, 4);
    EXPECT_EQ(low->procLimit, 8);
    // JOB_SIZE_LIST = 4 2 8 2 comes out sorted and with the second 2 dropped, hence three entries.
    ASSERT_EQ(low->numJobSizeList, 3);
    EXPECT_EQ(low->jobSizeList[0], 2);
    EXPECT_EQ(low->jobSizeList[1], 4);
    EXPECT_EQ(low->jobSizeList[2], 8);
    // The pair may stand anywhere in the list, so all are searched. GRACE and REQUEUE were not
    // given and are filled in as 0.
    bool extendable = false;
    for (int i = 0; i < low->queueKvs.numkvs; i++)
        extendable =
            extendable || (std::string(low->queueKvs.kvs[i].key) == "EXTENDABLE_RUNLIMIT" &&
                           std::string(low->queueKvs.kvs[i].value) ==
                               "BASE[60] INCREMENT[30] GRACE[0] REQUEUE[0]");
    EXPECT_TRUE(extendable);
}

// One partition in the hosts file is enough to refuse fairshare in both forms, POLICIES and
// FAIRSHARE. The queues themselves stay, without the 0x4 bit and without shares.
TEST_F(QueueClusterRead, HostPartitionsOfTheHostsFileRuleOutQueueFairshare) {
    FakeCluster cluster;
    cluster.addModel("m", 1.0f);
    cluster.addHost({"h1", "m", {}});
    ConfText hosts(
        "Begin Host\nHOST_NAME MXJ\nh1 2\nEnd Host\n"
        "Begin HostPartition\nHPART_NAME = p1\nHOSTS = h1\n"
        "USER_SHARES = [default, 1]\nEnd HostPartition\n",
        "zjq.hosts");
    {
        LogCapture log;
        ASSERT_NE(zjq_readhost(hosts.conf(), cluster.info(), 0, cluster.cluster()), nullptr);
        ASSERT_EQ(zjqerrno, 0) << loggedLines();
    }
    const QueueRead r =
        readQueueFile(namedQueue("a", "POLICIES = FAIRSHARE\n") +
                          namedQueue("b", "FAIRSHARE = USER_SHARES[[default, 1]]\n"),
                      0, &cluster);
    ASSERT_EQ(r.count(), 2) << r.errors();
    for (const char *name : {"a", "b"}) {
        EXPECT_EQ(r.queue(name)->queueAttributes & 0x4, 0) << name;
        EXPECT_EQ(r.queue(name)->userShares, nullptr) << name;
    }
    // The frame carries the line of the End line. A section with one setting takes four lines, so
    // a ends at 4 and b at 8.
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(4) +
                                      "Fairshare policy cannot be specified when a host partition "
                                      "is defined in the system; ignoring <FAIRSHARE>"))
        << r.errors();
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(8) +
                                      "Fairshare policy cannot be specified when a host partition "
                                      "is defined in the system; ignoring <FAIRSHARE>"))
        << r.errors();
}

// Unlike a refused value, which leaves error 98 and a usable result, this conflict ends the whole
// read with 97 and a null result, although queue a had nothing wrong.
TEST_F(QueueClusterRead, ConflictingRequirementsFailTheReadAndTheNextReadStartsClean) {
    FakeCluster cluster;
    const QueueRead failed =
        readQueueFile(namedQueue("a", "DESCRIPTION = first\n") +
                          namedQueue("b", "RES_REQ = select[mem>10]\nCPU_REQ = 2\n"),
                      0, &cluster);
    EXPECT_EQ(failed.result, nullptr);
    EXPECT_EQ(failed.error, 97);
    EXPECT_TRUE(failed.saw("CPU_REQ cannot coexist with REQ_REQ in the same queue"))
        << failed.errors();
    // The queue read before the conflict is gone with the failed read.
    const QueueRead next = readQueueFile(namedQueue("a", "DESCRIPTION = again\n"), 0, &cluster);
    // The second read uses the name a again: a count of 1 with the new description shows that no
    // record of the failed read was carried over.
    ASSERT_EQ(next.count(), 1) << next.errors();
    EXPECT_STREQ(next.result->queues[0].description, "again");
    EXPECT_EQ(next.error, 0) << next.errors();
}

// The parameters are read first because rack, the level named in CU[rack], is one of the types
// listed there.
TEST_F(QueueClusterRead, ComputeUnitExclusiveQueueKeepsItsLevelBesidePreemption) {
    FakeCluster cluster;
    ConfText params("Begin Parameters\nCOMPUTE_UNIT_TYPES = enclosure rack\nEnd Parameters\n",
                    "zjq.params");
    {
        LogCapture log;
        ASSERT_NE(zjq_readparam(params.conf()), nullptr);
        ASSERT_EQ(zjqerrno, 0) << loggedLines();
    }
    const QueueRead r = readQueueFile(
        namedQueue("q", "PRIORITY = 5\nEXCLUSIVE = CU[rack]\nPREEMPTION = PREEMPTIVE\n"), 0,
        &cluster);
    ASSERT_EQ(r.count(), 1) << r.errors();
    const queueInfoEnt &q = r.result->queues[0];
    EXPECT_NE(q.exclusiveCuLevel, 0);
    EXPECT_STREQ(q.exclusiveCuType, "rack");
    // This message has no End line number, so it is put together from r.file instead of r.frame.
    // It is a warning only, and the exclusive level checked above stays in force.
    EXPECT_TRUE(r.logged(LOG_WARNING,
                         "do_Queues: File " + r.file +
                             " in section Queue: Both EXCLUSIVE=CU and PREEMPTION are configured "
                             "in the queue <q>. No change needs to be made, however note that "
                             "CU-level exclusive jobs cannot preempt or be preempted."))
        << r.errors();
}

}  // namespace
