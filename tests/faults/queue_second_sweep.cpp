// Allocation failures while the second group of queue keywords is read: a
// JOB_SIZE_LIST array that cannot be made ends the section with 55 like every
// other allocation failure, the value parsers answer -1, and nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "batchlib/conf/aps_priority.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/queue_requirements.h"
#include "batchlib/conf/queue_resrsv_limit.h"
#include "tests/batchlib/conf/queue_block_fixture.h"
#include "tests/faults/alloc_countdown.h"

namespace {

using QueueSecondSweep = QueueBlockTest;

// Each run starts on a fresh record with zjqerrno at 0, so the list and the error number the check
// sees come from that run alone. The list is read from the member q of the fixture, which the test
// itself never frees.
TEST_F(QueueSecondSweep, JobSizeListEndsTheSectionWithOutOfMemory) {
    int result = 0;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            zjqerrno = 0;
            freshRecord();
            // The repeated 2 is counted too: the four words "4 2 8 2" give numJobSizeList 4, while
            // "4 2 8" in the section test below gives 3.
            result = parseJobSizeList("4 2 8 2", &q, "zjq.queues", 42, "do_Queues");
        },
        [&](long n, bool injected) {
            // A failed allocation need not stop the parse. If the result is still 1, the list must
            // be as full as in a run without a failure; otherwise the answer must be -1 and no
            // list.
            if (!injected || result == 1) {
                EXPECT_EQ(result, 1) << "allocation " << n;
                EXPECT_EQ(q.numJobSizeList, 4);
            } else {
                EXPECT_EQ(result, -1) << "allocation " << n;
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
                EXPECT_EQ(q.jobSizeList, nullptr);
                EXPECT_EQ(q.defProcLimit, INT_MAX) << "nothing of the queue changes";
            }
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST_F(QueueSecondSweep, ParsersAnswerOutOfMemory) {
    // The vector is built before the sweep and info only points into it, so it must stay alive and
    // unresized while runs go on. nRes has to match its size.
    std::vector<resourceEntry> table(2);
    std::strcpy(table[0].name, "mem");
    std::strcpy(table[1].name, "swp");
    qwzInfo info{};
    info.nRes = 2;
    info.resTable = table.data();
    int count = 0;
    int aps = 0;
    char *limit = nullptr;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            zjqerrno = 0;
            freshRecord();
            q.queueAttributes = Q_ATTRIB_FAIRSHARE;
            // The second mem entry is dropped and the first kept, so three bracketed parts give a
            // count of 2 and the text "[mem=10,20] [swp=5]".
            count =
                parseResRsvLimit("[mem=10,20] [swp=5] [mem=1]", "zjq.queues", 42, &info, &limit);
            // MEM stands under both WEIGHT and LIMIT but makes one factor; with FS that gives
            // numApsFactors 2.
            aps = parseAbsPriority(&q, "WEIGHT[[FS, 10] [MEM, 0.5]] LIMIT[[MEM, 100]]",
                                   "zjq.queues", &line, "in section Queue ending");
        },
        [&](long n, bool injected) {
            // Both parsers run in the same swept call, so a failure in one may leave the other
            // whole. Each result is therefore judged by itself, and count may be 2 even when a
            // failure was injected.
            if (count >= 0) {
                EXPECT_EQ(count, 2) << "allocation " << n;
                EXPECT_STREQ(limit, "[mem=10,20] [swp=5]");
            } else {
                EXPECT_TRUE(injected);
                EXPECT_EQ(limit, nullptr);
            }
            if (!injected) {
                EXPECT_EQ(aps, 0);
                EXPECT_EQ(q.numApsFactors, 2);
            } else if (aps < 0) {
                // A negative answer must leave no factors counted, not even those read before the
                // failure.
                EXPECT_EQ(q.numApsFactors, 0) << "allocation " << n;
            }
            // The caller owns the limit text. It is freed only after the comparisons, and set to
            // null so that the next run's null check cannot see an old pointer.
            std::free(limit);
            limit = nullptr;
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

// Here the whole group of keywords is read in one call, so the parsers are tried through the path
// the section reader takes.
TEST_F(QueueSecondSweep, SectionGoesOnOrEndsWithOutOfMemory) {
    std::vector<resourceEntry> table(1);
    std::strcpy(table[0].name, "mem");
    qwzInfo info{};
    info.nRes = 1;
    info.resTable = table.data();
    s.info = &info;
    const struct {
        QueueKeyIndex key;
        const char *value;
    } values[] = {
        {QK_DEFAULT_EXTSCHED, "SLURM[nodes=2]"},
        {QK_AC_RES_REQ, "rusage[mem=1]"},
        {QK_APS_PRIORITY, "WEIGHT[[MEM, 0.5]]"},
        {QK_QUEUE_GROUP, "q1 q2"},
        {QK_FAIRSHARE_QUEUES, "q3"},
        {QK_CPU_REQ, "2"},
        {QK_PARTITION_TYPE, "online"},
        {QK_SLOT_POOL, "pool1"},
        {QK_RESRSV_LIMIT, "[mem=10]"},
        {QK_GPU_RUN_TIME_FACTOR, "1.5"},
        {QK_SUCCESS_EXIT_VALUES, "1 2"},
        {QK_NETWORK_REQ, "mode=IP"},
        {QK_QHX_REQ, "qxw=y"},
        {QK_JOB_SIZE_LIST, "4 2 8"},
        {QK_RELAX_JOB_DISPATCH_ORDER, "SHARE[user]"},
        {QK_RC_ACCOUNT, "acct"},
        {QK_PLAN, "y"},
        {QK_CONTAINER, "docker[image(x)]"},
    };
    // The values are set once, before the sweep; the runs renew only the queue record and read the
    // same section again.
    for (const auto &v : values) set(v.key, v.value);
    bool ok = false;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            zjqerrno = 0;
            freshRecord();
            ok = queueSecondGroup(s);
        },
        [&](long n, bool injected) {
            if (!injected) {
                EXPECT_TRUE(ok);
                EXPECT_STREQ(q.resRsvLimit, "[mem=10]");
                // With nothing injected, the three words "4 2 8" must arrive as three sizes, which
                // shows that the keywords were read and not passed over.
                EXPECT_EQ(q.numJobSizeList, 3);
            } else if (!ok) {
                // When the group ends early, the reason must be lack of memory. A run that goes on
                // in spite of a failure is accepted as it is, since the loss of some values does
                // not end the section.
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
            }
        });
    // The bound is above 0 on purpose: if few keywords were read, the sweep would pass while
    // trying next to nothing.
    EXPECT_GT(allocations, 10);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
