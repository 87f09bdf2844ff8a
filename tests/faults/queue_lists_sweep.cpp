// Allocation failures in the Queue section's list, job-control, warning and
// preemption blocks: a block either keeps the queue with its whole result
// or drops it with zjqerrno 55 (which ends the read); the preemption check
// after the file leaves the raw value when memory runs out; nothing leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/cluster_host.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/conf/queue_job_controls.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/queue_preemption.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/home_cluster.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_section_fixture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

std::string queueListsText(const char *text) {
    return text != nullptr ? text : "<null>";
}

// Runs block over a fresh section of values at every failing allocation:
// a run that keeps the queue must show expected(record); one that drops it
// must say 55.
void sweepBlock(std::initializer_list<QueueSectionFixture::Value> values, int options,
                const std::function<bool(QueueSection &)> &block,
                const std::function<std::string(const queueInfoEnt &)> &result,
                const std::string &expected) {
    // Each run gets a section made while no allocation fails.
    auto *f = new QueueSectionFixture(values, options);
    bool kept = false;
    faults::sweepAllocations(
        [&] {
            LogCapture capture;
            faults::clearErrors();
            kept = block(f->s);
        },
        [&](long n, bool injected) {
            if (!injected || kept) {
                EXPECT_TRUE(kept) << "allocation " << n;
                EXPECT_EQ(result(f->q), expected) << "allocation " << n;
            } else {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
            }
            delete f;
            f = new QueueSectionFixture(values, options);
        });
    delete f;
}

TEST(QueueListsSweep, BlocksKeepTheWholeValueOrEndTheRead) {
    const auto texts = [](std::initializer_list<char * queueInfoEnt::*> members) {
        return [members](const queueInfoEnt &q) {
            std::string all;
            for (char *queueInfoEnt::*m : members) all += queueListsText(q.*m) + "|";
            return all;
        };
    };
    sweepBlock({{QK_PREEMPTION, "PREEMPTIVE[low]"}}, 0, queuePreemption,
               texts({&queueInfoEnt::preemption}), "PREEMPTIVE[low]|");
    sweepBlock({{QK_JOB_CONTROLS, "SUSPEND[CHKPNT] TERMINATE[kill -9] RESUME[x]"}}, 0,
               queueJobControls,
               texts({&queueInfoEnt::suspendActCmd, &queueInfoEnt::resumeActCmd,
                      &queueInfoEnt::terminateActCmd}),
               "SIG_CHKPNT|x|kill -9|");
    sweepBlock(
        {{QK_JOB_WARNING_ACTION, "CHKPNT"}, {QK_JOB_ACTION_WARNING_TIME, "2"}}, 0,
        queueWarningAction,
        [](const queueInfoEnt &q) {
            return queueListsText(q.jobWarningAction) + std::to_string(q.jobActionWarningTime);
        },
        "<null>120");
    sweepBlock({{QK_JOB_WARNING_ACTION, "USR1"}}, 0, queueWarningAction,
               texts({&queueInfoEnt::jobWarningAction}), "USR1|");
    sweepBlock({{QK_ADMINISTRATORS, "alice bob"}}, 1, queueAdministrators,
               texts({&queueInfoEnt::admins}), "alice bob|");
    sweepBlock({{QK_DEFAULT_HOST_SPEC, "m1"}}, 0, queueDefaultHostSpec,
               texts({&queueInfoEnt::defaultHostSpec}), "m1|");
    sweepBlock({{QK_USERS, "all ~all"}, {QK_FWD_USERS, "all"}, {QK_SNDJOBS_TO, "q@c1"}}, 0,
               queueUserHostLists, texts({&queueInfoEnt::userList, &queueInfoEnt::fwdUsers}),
               " | |");
    sweepBlock({{QK_USERS, "alice ~bob carol"}, {QK_FWD_USERS, "~x ~y"}, {QK_SNDJOBS_TO, "q@c1"}},
               0, queueUserHostLists, texts({&queueInfoEnt::userList, &queueInfoEnt::fwdUsers}),
               "alice ~bob| ~x ~y|");
    sweepBlock({{QK_SNDJOBS_TO, "q@c1 x"}, {QK_RCVJOBS_FROM, "y"}}, 0, queueRemoteQueues,
               texts({&queueInfoEnt::sndJobsTo, &queueInfoEnt::rcvJobsFrom}), "q@c1 x|y|");
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(QueueListsSweep, RemoteQueueListsAndTheirBlocks) {
    emptyReaderTables(true);
    HomeCluster clusters;
    ASSERT_NE(qwz_getclustername(), nullptr) << "the local cluster's name is fetched once";
    sweepBlock(
        {{QK_SNDJOBS_TO, "q@c1+2 c2 q@home q@allclusters"}, {QK_RCVJOBS_FROM, "c1 p@c2"}}, 0x2,
        queueRemoteQueues,
        [](const queueInfoEnt &q) {
            return queueListsText(q.sndJobsTo) + "|" + queueListsText(q.rcvJobsFrom);
        },
        "q@c1+2 q1@c2 q@c1 q@c2 q@home |q1@c1 p@c2 ");
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(QueueListsSweep, HostExclusionsResolvedOrTheReadEnds) {
    emptyReaderTables(true);
    ns_setNoLookup_();
    clusterHostEntry servers[3]{};
    for (int i = 0; i < 3; i++) {
        std::snprintf(servers[i].hostName, sizeof servers[i].hostName, "h%d", i + 1);
        servers[i].isServer = 1;
    }
    clusterConf cluster{};
    cluster.numHosts = 3;
    cluster.hosts = servers;
    setReaderClusterConf(&cluster);
    for (const char *name : {"h1", "h2", "h3"}) {
        hostInfoEnt h = hostNamed(name);
        ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    }
    sweepBlock(
        {{QK_HOSTS, "all ~h1"}}, 1, queueUserHostLists,
        [](const queueInfoEnt &q) {
            return queueListsText(q.hostList) + "|" + queueListsText(q.hostsAsWritten);
        },
        "h2 h3 |all ~h1 ");
    // Every host excluded, CPU_REQ given: the queue goes on with none.
    sweepBlock(
        {{QK_HOSTS, "all ~h1 ~h2 ~h3"}, {QK_CPU_REQ, "x"}}, 1, queueUserHostLists,
        [](const queueInfoEnt &q) { return queueListsText(q.hostList); }, "none");
    emptyReaderTables(true);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(QueueListsSweep, PreemptionCheckLeavesTheRawValueWhenMemoryRunsOut) {
    emptyReaderTables(true);
    const char *raw = "PREEMPTABLE[top] PREEMPTIVE[low+2 mid]";
    for (const auto &[name, priority] :
         {std::pair<const char *, int>{"top", 50}, {"high", 40}, {"mid", 30}, {"low", 20}}) {
        queueInfoEnt q;
        initQueueInfoEnt(&q);
        q.queue = strdup(name);
        q.priority = priority;
        ASSERT_TRUE(addQueue(&q));
    }
    queueInfoEnt *high = findQueueEnt("high");
    const auto reset = [&] {
        std::free(high->preemption);
        high->preemption = strdup(raw);
        high->queueAttributes = 0;
    };
    reset();
    int rc = 0;
    faults::sweepAllocations(
        [&] {
            LogCapture capture;
            for (int i = 0; i < readerTabs.numQueues; i++) {
                const int r = checkPreemptQueues(readerTabs.queues[i]);
                if (readerTabs.queues[i] == high)
                    rc = r;
            }
        },
        [&](long n, bool injected) {
            if (injected && rc != 0) {
                EXPECT_EQ(rc, -1) << "allocation " << n;
                EXPECT_STREQ(high->preemption, raw) << "allocation " << n;
                EXPECT_EQ(high->queueAttributes, 0) << "allocation " << n;
            } else {
                EXPECT_EQ(rc, 0) << "allocation " << n;
                EXPECT_STREQ(high->preemption, "PREEMPTIVE[low+2 mid]  PREEMPTABLE[top]  ")
                    << "allocation " << n;
                EXPECT_EQ(high->queueAttributes, 0x48) << "allocation " << n;
            }
            reset();
        });
    emptyReaderTables(true);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
