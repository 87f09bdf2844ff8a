// The second group of queue keywords, run as do_Queues runs it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/reader_state.h"
#include "tests/batchlib/conf/queue_block_fixture.h"

namespace {

// Tests set keywords, call run() and then read the record q that queueSecondGroup filled. A
// keyword stays set across runs and across freshRecord(), which renews the record alone, so a test
// that needs a keyword gone has to unset it.
class SecondGroupTest : public QueueBlockTest {
  protected:
    // Puts the process-wide reader state back so that the next test doesn't inherit it.
    // readerParamsConf is redirected before the record is released, so it doesn't point at freed
    // memory. freeBatchParamRec comes first because it needs the struct that std::free then gives
    // back.
    ~SecondGroupTest() override {
        paramFairshareAdjustFactor = 0.0f;
        readerParamsConf = savedParams_;
        if (params_.param != nullptr) {
            freeBatchParamRec(params_.param);
            std::free(params_.param);
        }
    }
    // A parameters result the reader consults, with its defaults.
    batchParamRec *params() {
        // The record is built on the first call, and later calls return the same one. Saving
        // readerParamsConf inside this branch matters: a second save would store the address of
        // params_ itself and lose the pointer that the destructor must restore.
        if (params_.param == nullptr) {
            // Allocated with calloc because the destructor releases it with std::free.
            params_.param = static_cast<batchParamRec *>(std::calloc(1, sizeof(batchParamRec)));
            initBatchParamRec(params_.param);
            savedParams_ = readerParamsConf;
            readerParamsConf = &params_;
        }
        return params_.param;
    }
    // True means the section can go on, even when a value was refused. CPU_REQ beside RES_REQ is
    // the case below that gives false.
    bool run() { return queueSecondGroup(s); }

  private:
    paramsFileConf params_{};
    paramsFileConf *savedParams_ = nullptr;
};

// An integer member after one keyword value, and whether it was refused.
struct IntCase {
    QueueKeyIndex key;
    const char *value;
    // A pointer to member lets one loop check a different field of q in each row.
    int queueInfoEnt::*member;
    // For a refused value this is what the field holds afterwards. That differs by field: INT_MAX
    // for sjobLimit, -1 for chunkJobSize and 0 for pendTimeLimit.
    int want;
    const char *message;  // the tail after the frame, or null when accepted
};

// The rows sit on the edges of the accepted ranges. PEND_TIME_LIMIT is written in minutes or
// hours:minutes and kept in seconds, so 1:30 is 90 minutes, or 5400. Its top is 35791394, because
// 35791394 * 60 = 2147483640 still fits a 32-bit int while one minute more gives 2147483700.
// Keywords also differ in what they take as a switch: "yes" passes for ENABLE_HIST_RUN_TIME but
// not for USE_PRIORITY_IN_POOL.
TEST_F(SecondGroupTest, IntegerKeywords) {
    const IntCase cases[] = {
        {QK_CHUNK_JOB_SIZE, "1", &queueInfoEnt::chunkJobSize, -1,
         "CHUNK_JOB_SIZE value <1> should be greater than 1; ignored"},
        {QK_CHUNK_JOB_SIZE, "4", &queueInfoEnt::chunkJobSize, 4, nullptr},
        {QK_CHUNK_MAX_WAIT_TIME, "30", &queueInfoEnt::chunkMaxWaitTime, 30, nullptr},
        {QK_SJOB_LIMIT, "-1", &queueInfoEnt::sjobLimit, INT_MAX,
         "SJOB_LIMIT value <-1> is not an integer between 0 and 2147483646; ignored"},
        {QK_SJOB_LIMIT, "0", &queueInfoEnt::sjobLimit, 0, nullptr},
        {QK_MAX_JOB_PREEMPT, "0", &queueInfoEnt::maxJobPreempt, INT_MAX,
         "MAX_JOB_PREEMPT must be an integer greater than 0 and less than 2147483647"},
        {QK_MAX_JOB_REQUEUE, "3", &queueInfoEnt::maxJobRequeue, 3, nullptr},
        {QK_LOCAL_MAX_PREEXEC_RETRY, "", &queueInfoEnt::localMaxPreexecRetry, INT_MAX,
         "LOCAL_MAX_PREEXEC_RETRY must be an integer greater than 0 and less than 2147483647"},
        {QK_MAX_SLOTS_IN_POOL, "0", &queueInfoEnt::maxSlotsInPool, 0, nullptr},
        {QK_MAX_SLOTS_IN_POOL, "x", &queueInfoEnt::maxSlotsInPool, INT_MAX,
         "MAX_SLOTS_IN_POOL must be a positive integer between 0 and 2147483646. Parameter "
         "ignored."},
        {QK_NO_PREEMPT_INTERVAL, "abc", &queueInfoEnt::noPreemptInterval, -1,
         "NO_PREEMPT_INTERVAL must be 0 or a positive integer; setting to the default value (0)."},
        {QK_PREEMPT_DELAY, "0", &queueInfoEnt::preemptDelay, 0, nullptr},
        {QK_MAX_TOTAL_TIME_PREEMPT, "0", &queueInfoEnt::maxTotalTimePreempt, -1,
         "MAX_TOTAL_TIME_PREEMPT must be a positive integer; setting to the default value "
         "(largest allowed integer)."},
        {QK_INTERRUPTIBLE_BACKFILL, "-1", &queueInfoEnt::interruptibleBackfill, INT_MAX,
         "INTERRUPTIBLE_BACKFILL value <-1> is not an integer between 1 and 2147483646; ignored"},
        {QK_LOCAL_MAX_PREEXEC_RETRY_ACTION, "exit", &queueInfoEnt::localMaxPreexecRetryAction, 1,
         nullptr},
        {QK_LOCAL_MAX_PREEXEC_RETRY_ACTION, "SUSPEND", &queueInfoEnt::localMaxPreexecRetryAction, 0,
         nullptr},
        {QK_LOCAL_MAX_PREEXEC_RETRY_ACTION, "KILL", &queueInfoEnt::localMaxPreexecRetryAction, -1,
         "<KILL> action is not supported for LOCAL_MAX_PREEXEC_RETRY_ACTION; Ignoring..."},
        {QK_ENABLE_HIST_RUN_TIME, "yes", &queueInfoEnt::enableHistRunTime, 1, nullptr},
        {QK_RUN_TIME_DECAY, "maybe", &queueInfoEnt::runTimeDecay, -1,
         "RUN_TIME_DECAY <maybe> is not one of the valid values y|Y|n|N; Parameter ignored."},
        {QK_USE_PRIORITY_IN_POOL, "yes", &queueInfoEnt::usePriorityInPool, -1,
         " USE_PRIORITY_IN_POOL value <yes> is not one of valid values y|Y|n|N. Parameter "
         "ignored."},
        {QK_USE_PRIORITY_IN_POOL, "N", &queueInfoEnt::usePriorityInPool, 0, nullptr},
        {QK_PEND_TIME_LIMIT, "1:30", &queueInfoEnt::pendTimeLimit, 5400, nullptr},
        {QK_PEND_TIME_LIMIT, "0", &queueInfoEnt::pendTimeLimit, 0,
         "PEND_TIME_LIMIT <0> is not a positive integer between 1 and 35791394; ignored."},
        {QK_PEND_TIME_LIMIT, "35791395", &queueInfoEnt::pendTimeLimit, 0,
         "PEND_TIME_LIMIT <35791395> is not a positive integer between 1 and 35791394; ignored."},
    };
    for (const IntCase &c : cases) {
        SCOPED_TRACE(std::string(kQueueKeyNames[c.key]) + " = " + c.value);
        // A new capture per row starts empty, so a message logged by an earlier row cannot satisfy
        // this one.
        LogCapture lines;
        // Cleared because accepted rows expect 0 below, and the code left by a refused row would
        // otherwise still be there.
        zjqerrno = 0;
        freshRecord();
        set(c.key, c.value);
        // Holds for refused rows too: a bad value costs its own keyword, not the section.
        ASSERT_TRUE(run());
        // Without this the next row would run with both keywords set.
        unset(c.key);
        EXPECT_EQ(q.*c.member, c.want);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        } else {
            EXPECT_EQ(zjqerrno, 0);
        }
    }
}

// Two refused values in one run, to show that the first does not keep the second from being read.
// Both messages are spelled out in full because neither has the frame that framed() builds: one
// words the file and section differently, the other names no file at all.
TEST_F(SecondGroupTest, ChunkWaitTimeAndSlotShareMessages) {
    set(QK_CHUNK_MAX_WAIT_TIME, "0");
    set(QK_SLOT_SHARE, "101");
    ASSERT_TRUE(run());
    EXPECT_EQ(q.chunkMaxWaitTime, -1);
    EXPECT_EQ(q.slotShare, 0);
    EXPECT_TRUE(
        log.saw("do_Queues: File zjq.queues in the Queue section ending at line 42: "
                "CHUNK_MAX_WAIT_TIME value <0> must be a positive integer between 1 and "
                "2147483646. Ignoring."));
    EXPECT_TRUE(log.saw("do_Queues: invalid value 101 for SLOT_SHARE ignored"));
}

// Both keywords write maxPreexecRetry, and the remote one decides the result: 3 and 5 give 5.
TEST_F(SecondGroupTest, RemoteRetryOutcomeRemains) {
    set(QK_MAX_PREEXEC_RETRY, "3");
    set(QK_REMOTE_MAX_PREEXEC_RETRY, "5");
    ASSERT_TRUE(run());
    EXPECT_EQ(q.maxPreexecRetry, 5);
    freshRecord();
    set(QK_REMOTE_MAX_PREEXEC_RETRY, "0");
    ASSERT_TRUE(run());
    // MAX_PREEXEC_RETRY is still set to 3 here. The refused remote value leaves INT_MAX, so the 3
    // does not come back as a fallback.
    EXPECT_EQ(q.maxPreexecRetry, INT_MAX);
}

// Comparing floats with EXPECT_EQ works here because the expected values, such as 2.5 and -1, are
// exact in binary. HIST_HOURS is stored as a float yet takes whole numbers, so 5 passes and 2.5 is
// refused.
TEST_F(SecondGroupTest, FloatKeywords) {
    struct Case {
        QueueKeyIndex key;
        const char *value;
        float queueInfoEnt::*member;
        float want;
        // Needed to tell refusal from acceptance where the number cannot: RUN_TIME_FACTOR = -1 is
        // refused, and the field reads -1 in any case.
        const char *message;
    } cases[] = {
        {QK_RUN_TIME_FACTOR, "0", &queueInfoEnt::runTimeFactor, 0.0f, nullptr},
        {QK_RUN_TIME_FACTOR, "-1", &queueInfoEnt::runTimeFactor, -1.0f,
         "RUN_TIME_FACTOR <-1> is not a positive number; Parameter ignored."},
        {QK_COMMITTED_RUN_TIME_FACTOR, "2.5", &queueInfoEnt::committedRunTimeFactor, 2.5f, nullptr},
        {QK_HIST_HOURS, "2.5", &queueInfoEnt::histHours, -1.0f,
         "HIST_HOURS <2.5> is not a non-negative integer; Parameter ignored."},
        {QK_HIST_HOURS, "5", &queueInfoEnt::histHours, 5.0f, nullptr},
        {QK_FWD_PEND_JOB_FACTOR, "x", &queueInfoEnt::fwdPendJobFactor, -1.0f,
         "FWD_PEND_JOB_FACTOR <x> is not a positive number; Parameter ignored."},
        {QK_FWD_JOB_FACTOR, "x", &queueInfoEnt::fwdJobFactor, 0.0f,
         "FWD_JOB_FACTOR <x> is not a positive number; Parameter ignored."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(kQueueKeyNames[c.key]) + " = " + c.value);
        LogCapture lines;
        freshRecord();
        set(c.key, c.value);
        ASSERT_TRUE(run());
        unset(c.key);
        EXPECT_EQ(q.*c.member, c.want);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
        }
    }
}

TEST_F(SecondGroupTest, ForwardFactorWinsOverFairshareAdjustment) {
    set(QK_FWD_JOB_FACTOR, "2");
    set(QK_FAIRSHARE_ADJUSTMENT_FACTOR, "0.5");
    ASSERT_TRUE(run());
    EXPECT_EQ(q.fwdJobFactor, 2.0f);
    // The 2 comes from FWD_JOB_FACTOR. The refused 0.5 is replaced by the forward factor rather
    // than leaving the field unset.
    EXPECT_EQ(q.fairshareAdjustmentFactor, 2.0f);
    EXPECT_TRUE(
        log.saw(framed("FAIRSHARE_ADJUSTMENT_FACTOR <0.5> is not compatiable with "
                       "FWD_JOB_FACTOR; Parameter ignored.")));
    // The bare wording, with two spaces where the value would stand, belongs to the cluster-wide
    // case below and must not appear as well.
    EXPECT_FALSE(log.saw("FAIRSHARE_ADJUSTMENT_FACTOR  is not compatiable"));

    // A cluster-wide adjustment factor draws the bare message.
    LogCapture lines;
    // A process-wide variable, which the fixture's destructor sets back to 0.
    paramFairshareAdjustFactor = 0.3f;
    freshRecord();
    // FWD_JOB_FACTOR is still 2 from above, so the conflict is now between it and the cluster-wide
    // factor alone.
    unset(QK_FAIRSHARE_ADJUSTMENT_FACTOR);
    ASSERT_TRUE(run());
    EXPECT_TRUE(
        lines.saw("FAIRSHARE_ADJUSTMENT_FACTOR  is not compatiable with FWD_JOB_FACTOR; "
                  "Parameter ignored."));

    // The cluster-wide forward factor that the record starts with counts too.
    freshRecord();
    // Has to follow freshRecord(), which would overwrite it.
    q.fwdJobFactor = 1.5f;
    unset(QK_FWD_JOB_FACTOR);
    set(QK_FAIRSHARE_ADJUSTMENT_FACTOR, "0.5");
    ASSERT_TRUE(run());
    // With the forward factor coming from the record and not from the keyword, the refused
    // adjustment stays at -1 instead of taking over 1.5.
    EXPECT_EQ(q.fairshareAdjustmentFactor, -1.0f);
}

TEST_F(SecondGroupTest, CpuReqBesideResReqEndsTheRead) {
    set(QK_RES_REQ, "select[mem>10]");
    set(QK_CPU_REQ, "2");
    // Unlike an out-of-range value, this conflict stops the group and makes it return false.
    EXPECT_FALSE(run());
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    EXPECT_TRUE(
        log.saw("do_Queues: File <zjq.queues> in section Queue ending at line 42: CPU_REQ "
                "cannot coexist with REQ_REQ in the same queue"));
    // The same record is used again without freshRecord(). With RES_REQ gone, the unchanged
    // CPU_REQ is accepted.
    unset(QK_RES_REQ);
    zjqerrno = 0;
    ASSERT_TRUE(run());
    EXPECT_STREQ(q.cpuReq, "2");
}

TEST_F(SecondGroupTest, ApsPriorityAndItsConflicts) {
    const char *aps = "WEIGHT[[FS, 10] [MEM, 0.5]] LIMIT[[MEM, 100]] GRACE_PERIOD[[MEM, 10m]]";
    // The fairshare bit on its own does not refuse the policy. In the rows further down it is
    // SLOT_SHARE that counts as queue-level fairshare.
    q.queueAttributes = Q_ATTRIB_FAIRSHARE;
    set(QK_APS_PRIORITY, aps);
    set(QK_FAIRSHARE_QUEUES, "q3");
    ASSERT_TRUE(run());
    // FS and MEM in WEIGHT make two factors; the LIMIT and GRACE_PERIOD entries for MEM add none.
    EXPECT_EQ(q.numApsFactors, 2);
    EXPECT_NE(q.queueAttributes & Q_ATTRIB_APS, 0);
    EXPECT_EQ(q.fairshareQueues, nullptr);
    EXPECT_TRUE(
        log.saw(framed("Parameter FAIRSHARE_QUEUES cannot be used for an APS queue. Use "
                       "QUEUE_GROUP instead.  FAIRSHARE_QUEUES ignored")));

    // Each refusal names the keyword, not its value.
    struct Case {
        bool hostPartition;
        const char *slotShare, *order;
        const char *message;
    } cases[] = {
        {true, "50", "queue", "a host partition is defined in the system"},
        {false, "50", nullptr, "queue-level fairshare is defined"},
        {false, nullptr, "QUEUE", "DISPATCH_ORDER in queue is defined"},
        {false, "50", "queue", "queue-level fairshare is defined"},
    };
    for (const Case &c : cases) {
        LogCapture lines;
        freshRecord();
        unset(QK_FAIRSHARE_QUEUES);
        // Set or unset on each pass, since the previous row's keywords would otherwise remain.
        c.slotShare ? set(QK_SLOT_SHARE, c.slotShare) : unset(QK_SLOT_SHARE);
        c.order ? set(QK_DISPATCH_ORDER, c.order) : unset(QK_DISPATCH_ORDER);
        hostsFileConf withPartition{};
        withPartition.numHparts = 1;
        hostsFileConf *const saved = readerHostsConf;
        if (c.hostPartition)
            readerHostsConf = &withPartition;
        // The result is kept in a variable so that readerHostsConf is restored before ASSERT_TRUE
        // can leave the test. Otherwise it would go on pointing at withPartition, which is gone by
        // then.
        const bool ran = run();
        readerHostsConf = saved;
        ASSERT_TRUE(ran);
        EXPECT_EQ(q.numApsFactors, 0);
        EXPECT_EQ(q.queueAttributes & Q_ATTRIB_APS, 0);
        EXPECT_TRUE(lines.saw(framed(std::string("Absolute Priority Scheduling policy cannot be "
                                                 "specified when ") +
                                     c.message + ". Ignoring <APS_PRIORITY>")))
            << c.message;
        EXPECT_FALSE(lines.saw(aps));
        // True for the third row alone, where neither of the two earlier reasons applies.
        EXPECT_EQ(lines.saw("DISPATCH_ORDER in queue is defined"),
                  !c.hostPartition && c.slotShare == nullptr);
    }
}

TEST_F(SecondGroupTest, QueueGroupReplacesFairshareQueues) {
    set(QK_QUEUE_GROUP, "q1 q2");
    set(QK_FAIRSHARE_QUEUES, "q3");
    ASSERT_TRUE(run());
    // The QUEUE_GROUP list ends up in fairshareQueues, in place of the q3 given by
    // FAIRSHARE_QUEUES.
    EXPECT_STREQ(q.fairshareQueues, "q1 q2");
    EXPECT_TRUE(log.saw(framed("Parameter QUEUE_GROUP is defined. FAIRSHARE_QUEUES ignored")));
}

TEST_F(SecondGroupTest, ResourceDemandPolicyDropsTheQueueLists) {
    // QUEUE_GROUP and FAIRSHARE_QUEUES are read first; RC_DEMAND_POLICY,
    // later in the order, takes both away again.
    set(QK_QUEUE_GROUP, "q1 q2");
    set(QK_FAIRSHARE_QUEUES, "q3");
    set(QK_RC_DEMAND_POLICY, "THRESHOLD[[2,10]]");
    ASSERT_TRUE(run());
    EXPECT_EQ(q.queueGroup, nullptr);
    EXPECT_EQ(q.fairshareQueues, nullptr);
    // The policy is kept as written under its keyword, and an attribute bit marks the queue as
    // having one.
    EXPECT_EQ(kv("RC_DEMAND_POLICY"), "THRESHOLD[[2,10]]");
    EXPECT_NE(q.queueAttributes3 & Q_ATTRIB_EXT_RC_DEMAND_POLICY, 0);
}

TEST_F(SecondGroupTest, InterruptibleBackfillNeedsBackfillAndRunLimit) {
    set(QK_INTERRUPTIBLE_BACKFILL, "10");
    ASSERT_TRUE(run());
    // The number is stored even though the policy is not switched on; the attribute bit is what
    // tells whether it applies.
    EXPECT_EQ(q.interruptibleBackfill, 10);
    EXPECT_EQ(q.queueAttributes & Q_ATTRIB_INTERRUPTIBLE_BACKFILL, 0);
    EXPECT_TRUE(
        log.saw(framed("INTERRUPTIBLE_BACKFILL policy requires both BACKFILL and RUNLIMIT "
                       "parameters to be defined; ignored")));
    for (const char *value : {"10", "0"}) {
        freshRecord();
        q.queueAttributes = Q_ATTRIB_BACKFILL;
        // Index 9 holds the run limit. Together with the backfill bit it meets both conditions,
        // and both are set after freshRecord() so that they survive until the run.
        q.maxLimits64[9] = 3600;
        set(QK_INTERRUPTIBLE_BACKFILL, value);
        ASSERT_TRUE(run());
        // The bit is set for 0 as well as for 10.
        EXPECT_NE(q.queueAttributes & Q_ATTRIB_INTERRUPTIBLE_BACKFILL, 0) << value;
    }
}

TEST_F(SecondGroupTest, DispatchOrderAndSwitchBits) {
    set(QK_DISPATCH_ORDER, "Queue");
    set(QK_JOB_ORDER_BY_MEM, "y");
    set(QK_VYQ_IGNORE_MACHINE_TTL, "maybe");
    set(QK_SLA_GUARANTEES_IGNORE, "yes");
    set(QK_DISPATCH_BY_QUEUE, "Y");
    ASSERT_TRUE(run());
    // Compared as a whole so that a stray bit fails the test. Q_ATTRIB_BATCH_PARTITION is part of
    // the result although no keyword of that name is set.
    EXPECT_EQ(q.queueAttributes, Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE | Q_ATTRIB_DISPATCH_BY_QUEUE |
                                     Q_ATTRIB_BATCH_PARTITION);
    // "yes" sets its bit here, while the refused "maybe" for VYQ_IGNORE_MACHINE_TTL adds none.
    EXPECT_EQ(q.queueAttributes3,
              Q_ATTRIB_EXT_JOB_ORDER_BY_MEM | Q_ATTRIB_EXT_SLA_GUARANTEES_IGNORE);
    EXPECT_TRUE(
        log.saw(framed("VYQ_IGNORE_MACHINE_TTL value must be Y|N; setting to the default "
                       "value")));
    freshRecord();
    set(QK_DISPATCH_ORDER, "user");
    ASSERT_TRUE(run());
    EXPECT_TRUE(log.saw(framed("<user> is not supported for DISPATCH_ORDER; ignored")));
}

TEST_F(SecondGroupTest, EligiblePendTimeLimitNeedsTracking) {
    set(QK_ELIGIBLE_PEND_TIME_LIMIT, "10");
    ASSERT_TRUE(run());
    EXPECT_EQ(q.eligiblePendTimeLimit, 0);
    EXPECT_TRUE(
        log.saw(framed("ELIGIBLE_PEND_TIME_LIMIT<10> cannot be set without enabling "
                       "TRACK_ELIGIBLE_PENDINFO in zjq.params; ignored.")));
    // Called only after the first run, which therefore sees no enabled tracking. The keyword stays
    // set, and its 10 minutes become 600 seconds.
    params()->TRACK_ELIGIBLE_PENDINFO = 1;
    freshRecord();
    ASSERT_TRUE(run());
    EXPECT_EQ(q.eligiblePendTimeLimit, 600);
}

TEST_F(SecondGroupTest, TextsAndSuccessExitValues) {
    set(QK_DEFAULT_EXTSCHED, "SLURM[nodes=2]");
    set(QK_AC_RES_REQ, "");
    set(QK_SLOT_POOL, "");
    set(QK_SUCCESS_EXIT_VALUES, std::string(512, '1').c_str());
    ASSERT_TRUE(run());
    EXPECT_STREQ(q.defaultExtSched, "SLURM[nodes=2]");
    // Empty values are not treated alike: AC_RES_REQ leaves a null pointer, SLOT_POOL an empty
    // string.
    EXPECT_EQ(q.acResReq, nullptr);
    EXPECT_STREQ(q.slotPool, "");
    EXPECT_EQ(q.successExitValues, nullptr);
    // The expected text stops at the opening bracket, so the 512 characters of the value need not
    // be repeated.
    EXPECT_TRUE(log.saw(framed("SUCCESS_EXIT_VALUES for the queue <normal> is too long <")));
    freshRecord();
    set(QK_SUCCESS_EXIT_VALUES, "1 2");
    ASSERT_TRUE(run());
    EXPECT_NE(q.successExitValues, nullptr);
}

TEST_F(SecondGroupTest, ResrsvLimitOfTheSection) {
    // The section's shared information has no resources: the item is not
    // recognized and the value dropped, and the section goes on.
    qwzInfo info{};
    s.info = &info;
    set(QK_RESRSV_LIMIT, "[mem=10]");
    // Dropping the value sets zjqerrno but still returns true.
    EXPECT_TRUE(run());
    EXPECT_EQ(q.resRsvLimit, nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

}  // namespace
