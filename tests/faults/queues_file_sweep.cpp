// Allocation failures while the queues file is read: the read either returns
// the configuration or fails with null and 97, the process goes on, and
// nothing leaks, whichever allocation fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "batchlib/conf/queue_limits.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/record_defaults.h"

#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/queue_read.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// The same text is read under two option values, and each read may fail at a different depth. The
// error looked for is 97 for the whole file, not the 55 that the single parsers report.
TEST(QueuesFileSweep, FailedReadsReturnNullWith97) {
    // The text mixes a stray line, a foreign section, two full queues and a second "low". The
    // repeated name adds no queue, so three queue sections give numQueues 2.
    const std::string text =
        "stray\nBegin Other\nEnd Other\n" +
        namedQueue("high",
                   "PRIORITY = 40\nDESCRIPTION = the high queue\nr1m = 0.5/1.5\n"
                   "CPULIMIT = 30 60\nRUNLIMIT = 1:30/h1\nFILELIMIT = 10M\n"
                   "MEMLIMIT = 10 20\nTASKLIMIT = 2 4 8\nCHKPNT = /var/ck 30\n"
                   "FAIRSHARE = USER_SHARES[[a,1] [b,2]]\nPRE_EXEC = /bin/pre\n"
                   "RES_REQ = select[mem>10]\nRESUME_COND = mem>1G\n"
                   "REQUEUE_EXIT_VALUES = 1 2\nRUN_WINDOW = 8:00-17:00\n"
                   "SLOT_RESERVE = MAX_RESERVE_TIME[5]\n") +
        namedQueue("low",
                   "POLICIES = FAIRSHARE PREEMPTABLE\nESTIMATED_RUNTIME = 5\n"
                   "JOB_STARTER = sh -c\n") +
        namedQueue("low", "PRIORITY = 1\n");
    ConfText file(text, "zjq.queues");
    // Cluster and shared configuration are made anew for each option value, but stay the same
    // through all runs of one sweep, so damage left by a failed read would show in the later ones.
    for (int options : {0, 0x5}) {
        SCOPED_TRACE(options);
        FakeCluster cluster;
        cluster.addModel("m", 2.0f);
        // The host h1 is of the model just added, and the RUNLIMIT value 1:30/h1 in the text names
        // it.
        cluster.addHost({"h1", "m", {}});
        sharedConf shared{};
        const queuesFileConf *result = nullptr;
        int failedReads = 0;
        const long allocations = faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                result =
                    zjq_readqueue(file.conf(), cluster.info(), options, &shared, cluster.cluster());
            },
            [&](long n, bool injected) {
                if (!injected) {
                    ASSERT_NE(result, nullptr);
                    EXPECT_EQ(result->numQueues, 2);
                } else if (result == nullptr) {
                    // Runs that return a result despite an injected failure are let through
                    // unchecked; only a null result must carry the error.
                    EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                    failedReads++;
                }
            });
        EXPECT_GT(allocations, 0);
        // At least one read must really have ended in null, or the check for 97 above would never
        // have been tried.
        EXPECT_GT(failedReads, 0);
        // A clean read after the failures still gives both queues.
        faults::clearErrors();
        // This read uses the same cluster and shared configuration as the failed ones, so it would
        // fail if they had left either in a half-read state.
        result = zjq_readqueue(file.conf(), cluster.info(), options, &shared, cluster.cluster());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->numQueues, 2);
        // The shares are stored rewritten: "[a,1] [b,2]" comes back with a blank after each comma
        // and one after each entry, the last included. Index 0 is "high", the first queue in the
        // text.
        EXPECT_STREQ(result->queues[0].userShares, "[a, 1] [b, 2] ");
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
}

// The parser is called directly with a hand-made key table, so that the outcome of storing the
// single pair can be checked apart from the rest of the file.
TEST(QueuesFileSweep, ExtendableRunLimitIsStoredOrTheFailureIsReported) {
    FakeCluster cluster;
    qwzInfo *info = cluster.info();
    // Queue keywords follow the load indices, so the table needs numIndx plus QK_COUNT entries,
    // with one more left empty at the end. Entries not filled in stay zeroed.
    std::vector<sectKey> keys(static_cast<std::size_t>(info->numIndx) + QK_COUNT + 1);
    // The key entry takes a writable pointer, so the text lives in a string that must outlast the
    // sweep.
    std::string value = "BASE[60] INCREMENT[30] GRACE[5]";
    keys[info->numIndx + QK_EXTENDABLE_RUNLIMIT] = {"EXTENDABLE_RUNLIMIT", value.data(), 0};
    queueInfoEnt q;
    int rc = 0;
    faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            // The check frees the record after each run, so it has to be initialized again before
            // the next parse.
            initQueueInfoEnt(&q);
            rc = parseExtendableRunLimit(keys.data(), &q, "f", 4, "do_Queues", info);
        },
        [&](long n, bool injected) {
            if (!injected || rc == 1) {
                EXPECT_EQ(rc, 1) << "allocation " << n;
                ASSERT_EQ(q.queueKvs.numkvs, 1) << "allocation " << n;
                // REQUEUE is not in the input, yet the stored pair has it: three parts go in, and
                // the fourth is added as REQUEUE[0].
                EXPECT_STREQ(q.queueKvs.kvs[0].value, "BASE[60] INCREMENT[30] GRACE[5] REQUEUE[0]");
            } else {
                // Either the split said so (a refused value) or the pair
                // could not be stored, which ends the read.
                EXPECT_EQ(q.queueKvs.numkvs, 0) << "allocation " << n;
            }
            freeQueueInfoEnt(&q);
        });
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
