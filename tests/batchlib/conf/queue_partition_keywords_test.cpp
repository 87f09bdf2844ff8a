#include "batchlib/conf/queue_partition_keywords.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "batchlib/conf/queue_attributes.h"
#include "tests/batchlib/conf/queue_block_fixture.h"

namespace {

class QueuePartitionTest : public QueueBlockTest {
  protected:
    void run() {
        queuePartitionType(s);
        queuePartitionTimes(s);
    }
    std::string sip() const {
        return q.serviceInstancePreemption ? q.serviceInstancePreemption : "<null>";
    }
};

TEST_F(QueuePartitionTest, TypeDecidesTheDefaults) {
    struct Case {
        const char *type;  // null: not given
        int bit;
        int grace;
        int kzm;
        bool unrecognised;
    } cases[] = {
        {nullptr, Q_ATTRIB_BATCH_PARTITION, INT_MAX, 0, false},
        {"batch", Q_ATTRIB_BATCH_PARTITION, INT_MAX, 0, false},
        {"online", Q_ATTRIB_ONLINE_PARTITION, 250, 1, false},
        {"ONLINE", Q_ATTRIB_ONLINE_PARTITION, 250, 1, false},
        {"express", Q_ATTRIB_BATCH_PARTITION, INT_MAX, 0, true},
        {"", Q_ATTRIB_BATCH_PARTITION, INT_MAX, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type ? c.type : "<none>");
        LogCapture lines;
        freshRecord();
        if (c.type)
            set(QK_PARTITION_TYPE, c.type);
        run();
        EXPECT_EQ(q.queueAttributes, c.bit);
        EXPECT_EQ(q.taskStopGracePeriod, c.grace);
        EXPECT_EQ(q.minKzm, c.kzm);
        EXPECT_EQ(q.maxKzm, c.kzm);
        EXPECT_EQ(q.jobSchedInterval, INT_MAX);
        EXPECT_EQ(sip(), "RANDOM");
        EXPECT_EQ(lines.saw("is not a recognized partition type. ignored. The partition will be "
                            "BATCH type by default."),
                  c.unrecognised);
    }
    EXPECT_EQ(zjqerrno, 0) << "an unrecognised type sets no error number";
}

TEST_F(QueuePartitionTest, SchedulingIntervalOfAnOnlinePartition) {
    struct Case {
        const char *value;
        int millis;
        const char *shown;  // the value in the refusal, or null when accepted
    } cases[] = {
        {"2", 2000, nullptr},
        {"500ms", 500, nullptr},
        {"500 ms", 500, nullptr},
        {"2147483", 2147483000, nullptr},
        {"2147483646ms", 2147483646, nullptr},
        {"2147484", INT_MAX, "2147484"},
        {"0", INT_MAX, "0"},
        {"0 ms", INT_MAX, "0"},
        {"x", INT_MAX, "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        zjqerrno = 0;
        set(QK_PARTITION_TYPE, "online");
        set(QK_JOB_SCHEDULING_INTERVAL, c.value);
        run();
        EXPECT_EQ(q.jobSchedInterval, c.millis);
        if (c.shown) {
            EXPECT_TRUE(lines.saw(framed(
                std::string("For service partition<normal>, JOB_SCHEDULING_INTERVAL value <") +
                c.shown +
                "> is not positive; ignored. The partition will use the cluster level "
                "JOB_SCHEDULING_INTERVAL configured in zjq.params, or 5 seconds by default.")));
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        }
    }
}

TEST_F(QueuePartitionTest, BatchPartitionRefusesOnlineKeywords) {
    set(QK_JOB_SCHEDULING_INTERVAL, "2");
    set(QK_SERVICE_INSTANCE_PREEMPTION, "RECENT");
    run();
    EXPECT_EQ(q.jobSchedInterval, INT_MAX);
    EXPECT_EQ(sip(), "<null>");
    EXPECT_TRUE(
        log.saw(framed("For Non Express service partition<normal>, partition level "
                       "JOB_SCHEDULING_INTERVAL is not supported; ignored.")));
    EXPECT_TRUE(
        log.saw(framed("For service partition <normal>, SERVICE_INSTANCE_PREEMPTION "
                       "parameter not supported.")));
}

TEST_F(QueuePartitionTest, GracePeriod) {
    struct Case {
        const char *type;
        const char *value;
        int millis;
        const char *message;
    } cases[] = {
        {"batch", "3", 3000, nullptr},
        {"online", "100ms", 100, nullptr},
        {"online", "0", 0, nullptr},
        {"online", "-1", 250,
         "The grace period of stopping cadenza task granularity will be 250 "
         "ms by default."},
        {"batch", "-1", INT_MAX,
         "For batch partition<normal>, CDZ_TASK_STOP_GRACE_PERIOD value <-1> is invalid."},
        {"batch", "3000000", INT_MAX,
         "The grace period of stopping cadenza batch job will be "
         "INFINIT by default."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        LogCapture lines;
        freshRecord();
        set(QK_PARTITION_TYPE, c.type);
        set(QK_CDZ_TASK_STOP_GRACE_PERIOD, c.value);
        run();
        EXPECT_EQ(q.taskStopGracePeriod, c.millis);
        if (c.message) {
            EXPECT_TRUE(lines.saw(c.message));
        } else {
            EXPECT_FALSE(lines.saw("CDZ_TASK_STOP_GRACE_PERIOD"));
        }
    }
}

TEST_F(QueuePartitionTest, KzmPair) {
    struct Case {
        const char *min;  // null: not given
        const char *max;
        int wantMin, wantMax;
        const char *message;
    } cases[] = {
        {"2", "5", 2, 5, nullptr},
        {"0", "0", 0, 0, nullptr},
        {"2", nullptr, 0, 0,
         "For service partition<normal>, one of the MIN_KZM value and MAX_KZM value is not set. "
         "Reset both of them to 0."},
        {"3", "2", 0, 0,
         "For service partition<normal>, MAX_KZM value <2> should not less than MIN_KZM value "
         "<3>. Reset both of them to 0."},
        {"0", "4", 0, 0,
         "For service partition<normal>, MIN_KZM value <0> should not be 0 if the MAX_KZM value "
         "<4> is great then 0. Reset both of them to 0."},
        {"x", "4", 0, 0,
         "For service partition<normal>, MIN_KZM value <x> is invalid. Valid values are 0 or a "
         "positive integer. The number of minimum KZM will be 0 ms by default."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.min ? c.min : "-") + " " + (c.max ? c.max : "-"));
        LogCapture lines;
        freshRecord();
        if (c.min)
            set(QK_MIN_KZM, c.min);
        else
            unset(QK_MIN_KZM);
        if (c.max)
            set(QK_MAX_KZM, c.max);
        else
            unset(QK_MAX_KZM);
        run();
        EXPECT_EQ(q.minKzm, c.wantMin);
        EXPECT_EQ(q.maxKzm, c.wantMax);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
        }
    }
    // An online partition holds 1 and 1 whatever was configured.
    set(QK_PARTITION_TYPE, "online");
    set(QK_MIN_KZM, "3");
    set(QK_MAX_KZM, "2");
    run();
    EXPECT_EQ(q.minKzm, 1);
    EXPECT_EQ(q.maxKzm, 1);
}

TEST_F(QueuePartitionTest, LendingAndOnlineInstancePreemption) {
    set(QK_PARTITION_TYPE, "online");
    set(QK_LEND_HOSTS, "Yes");
    set(QK_BORROW_HOSTS, "1");
    set(QK_MAX_CPU_LEND, "-2");
    set(QK_HOST_REALLOCATION_WAIT_TIME, "0");
    set(QK_SERVICE_INSTANCE_PREEMPTION, "random");
    run();
    EXPECT_EQ(q.lendBorrowFlags, 0x1);
    EXPECT_EQ(q.maxCpuLend, INT_MAX);
    EXPECT_EQ(q.hostReallocWaitTime, 0);
    EXPECT_EQ(sip(), "RANDOM");
    EXPECT_TRUE(
        log.saw(framed(" For service partition<normal>, BORROW_HOSTS<1> is invalid. Valid "
                       "values are y|yes|n|no; Borrowing will be disabled")));
    EXPECT_TRUE(
        log.saw(framed("For service partition<normal>, SERVICE_INSTANCE_PREEMPTION value "
                       "<random> should RANDOM, or RECENT, set to default value <RANDOM>.")));
    EXPECT_TRUE(log.saw("MAX_CPU_LEND value <-2> is invalid."));

    set(QK_SERVICE_INSTANCE_PREEMPTION, "RECENT");
    set(QK_LEND_HOSTS, "no");
    set(QK_HOST_REALLOCATION_WAIT_TIME, "soon");
    run();
    EXPECT_EQ(sip(), "RECENT");
    EXPECT_EQ(q.lendBorrowFlags, 0);
    EXPECT_EQ(q.hostReallocWaitTime, 60);
}

}  // namespace
