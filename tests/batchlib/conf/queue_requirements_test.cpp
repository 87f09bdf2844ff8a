#include "batchlib/conf/queue_requirements.h"

#include <gtest/gtest.h>

#include <string>

#include "batchlib/conf/live_entries.h"
#include "batchlib/conf/queue_attributes.h"
#include "tests/batchlib/conf/queue_block_fixture.h"

namespace {

class QueueRequirementsTest : public QueueBlockTest {
  protected:
    ~QueueRequirementsTest() override {
        setGpuNewSyntax(0);
        setGpuExtendedSyntax(0);
        setCpuFreqMgmtEnabled(0);
    }
    static std::string text(const char *member) { return member ? member : "<null>"; }
};

TEST_F(QueueRequirementsTest, RequirementStringsAreCheckedOnlyWithOptions) {
    struct Case {
        int options;
        const char *network, *qhx;
        const char *storedNetwork, *storedQhx;
        const char *message;
    } cases[] = {
        {0, "garbage", "garbage", "garbage", "garbage", nullptr},
        {1, "mode=IP", "qxw=y", "mode=IP", "qxw=y", nullptr},
        {1, "garbage", "qxw=y", "<null>", "qxw=y",
         "do_Queues: File zjq.queues in sectionQueue ending at line 42: Invalid NETWORK_REQ "
         "string <garbage>; ignored"},
        {1, "mode=IP", "color=red", "mode=IP", "<null>",
         "do_Queues: File zjq.queues in sectionQueue ending at line 42: Invalid QHX string "
         "<color=red>; ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.network) + " " + c.qhx);
        LogCapture lines;
        zjqerrno = 0;
        freshRecord();
        s.options = c.options;
        set(QK_NETWORK_REQ, c.network);
        set(QK_QHX_REQ, c.qhx);
        ASSERT_TRUE(queueNetworkAndGpuReq(s));
        ASSERT_TRUE(queueQhxAndCpuFrequency(s));
        EXPECT_EQ(text(q.networkReq), c.storedNetwork);
        EXPECT_EQ(text(q.qhxReq), c.storedQhx);
        if (c.message) {
            EXPECT_TRUE(lines.saw(c.message));
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        } else {
            EXPECT_TRUE(lines.lines().empty());
            EXPECT_EQ(zjqerrno, 0);
        }
    }
}

TEST_F(QueueRequirementsTest, GpuReqFollowsTheSyntaxSwitches) {
    struct Case {
        int newSyntax, extended, options;
        const char *value;
        const char *stored;
        const char *message;
    } cases[] = {
        {0, 0, 1, "num=1", "<null>",
         "Should not define GPU_REQ if ZJQ_GPU_NEW_SYNTAX not defined or defined to N/n, GPU_REQ "
         "string <num=1>; ignored"},
        {0, 0, 1, "", "<null>", "Should not define GPU_REQ"},
        {1, 0, 1, "num=1", "num=1", nullptr},
        {1, 0, 1, "num=1:gmodel=X", "<null>", "Invalid GPU_REQ string <num=1:gmodel=X>; ignored"},
        {1, 1, 1, "num=1:gmodel=X", "num=1:gmodel=X", nullptr},
        {1, 0, 1, "num=x", "<null>", "Invalid GPU_REQ string <num=x>; ignored"},
        {1, 0, 0, "num=x", "num=x", nullptr},
        {1, 0, 1, "", "<null>", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        freshRecord();
        setGpuNewSyntax(c.newSyntax);
        setGpuExtendedSyntax(c.extended);
        s.options = c.options;
        set(QK_GPU_REQ, c.value);
        ASSERT_TRUE(queueNetworkAndGpuReq(s));
        EXPECT_EQ(text(q.gpuReq), c.stored);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
        } else {
            EXPECT_TRUE(lines.lines().empty());
        }
    }
}

TEST_F(QueueRequirementsTest, MaxProtocolInstances) {
    set(QK_MAX_PROTOCOL_INSTANCES, "0");
    ASSERT_TRUE(queueNetworkAndGpuReq(s));
    EXPECT_EQ(q.maxProtocolInstances, INT_MAX);
    EXPECT_TRUE(
        log.saw(framed("MAX_PROTOCOL_INSTANCES value <0> is not a positive integer between "
                       "1 and 2147483646; ignored")));
    set(QK_MAX_PROTOCOL_INSTANCES, "8");
    ASSERT_TRUE(queueNetworkAndGpuReq(s));
    EXPECT_EQ(q.maxProtocolInstances, 8);
}

TEST_F(QueueRequirementsTest, CpuFrequency) {
    struct Case {
        int management;
        const char *value;
        int khz;
        const char *message;
        int error;
    } cases[] = {
        {1, "800MHz", 800000, nullptr, 0},
        {1, "2.5", 2500000, nullptr, 0},
        {1, "2000GHz", 0,
         "do_Queues: File zjq.queues in section Queue ending at line 42: CPU_FREQUENCY<2000GHz> "
         "is not valid. CPU frequency must be between 1KHz and 1000GHz and include a supported "
         "unit (KHz, MHz, or GHz - unit is GHz if not specified). Parameter ignored",
         ZJQE_ERROR_98},
        {0, "800MHz", 0,
         "do_Queues: CPU frequency management is disabled. CPU_FREQUENCY<800MHz> for the queue "
         "<normal> is not valid. Ignoring",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        zjqerrno = 0;
        setCpuFreqMgmtEnabled(c.management);
        q.cpuFrequency = 7;
        set(QK_CPU_FREQUENCY, c.value);
        ASSERT_TRUE(queueQhxAndCpuFrequency(s));
        EXPECT_EQ(q.cpuFrequency, c.khz);
        EXPECT_EQ(zjqerrno, c.error);
        if (c.message) {
            EXPECT_TRUE(lines.saw(c.message));
        }
    }
}

TEST_F(QueueRequirementsTest, GpuRunTimeFactorPairs) {
    struct Case {
        const char *factor, *hist;
        const char *factorPair, *histPair;
    } cases[] = {
        {"1.5", "y", "1.500000", "1"},
        {"abc", "yes", "-1.000000", "-1"},
        {"0", "N", "0.000000", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.factor);
        freshRecord();
        set(QK_GPU_RUN_TIME_FACTOR, c.factor);
        set(QK_ENABLE_GPU_HIST_RUN_TIME, c.hist);
        queueGpuRunTimeFactors(s);
        EXPECT_EQ(kvKeys(), "GPU_RUN_TIME_FACTOR ENABLE_GPU_HIST_RUN_TIME ");
        EXPECT_EQ(kv("GPU_RUN_TIME_FACTOR"), c.factorPair);
        EXPECT_EQ(kv("ENABLE_GPU_HIST_RUN_TIME"), c.histPair);
    }
    EXPECT_TRUE(
        log.saw(framed("GPU_RUN_TIME_FACTOR <abc> is not a positive number; Parameter "
                       "ignored.")));
    EXPECT_TRUE(
        log.saw(framed("ENABLE_GPU_HIST_RUN_TIME <yes> is not one of the valid values "
                       "y|Y|n|N; Parameter ignored.")));
}

TEST_F(QueueRequirementsTest, PlanSetsItsBitsAndPairs) {
    struct Case {
        const char *value;
        int bits;
        const char *keys;
        bool warning;
    } cases[] = {
        {"y", Q_ATTRIB_EXT_PLAN_ON, "delay MAX_PLAN_JOBS PLAN_RSCHED_TIME ", false},
        {"n", Q_ATTRIB_EXT_PLAN_OFF, "", false},
        {"maybe", Q_ATTRIB_EXT_PLAN_OFF, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        freshRecord();
        set(QK_PLAN, c.value);
        ASSERT_TRUE(queueKeyValueEntries(s));
        EXPECT_EQ(q.queueAttributes3, c.bits);
        EXPECT_EQ(kvKeys(), c.keys);
        EXPECT_EQ(lines.saw(framed("PLAN value <maybe> is not valid. Valid values are y|yes|n|no, "
                                   "delay[n] (minutes), or max_jobs[m], or rsched_time[t] where n "
                                   "or t is a positive integer between 0 and 525600, and m is a "
                                   "positive integer between 1 and 2147483647. Ignoring.")),
                  c.warning);
    }
    freshRecord();
    set(QK_PLAN, "y");
    ASSERT_TRUE(queueKeyValueEntries(s));
    EXPECT_EQ(kv("delay"), "-1");
    EXPECT_EQ(kv("MAX_PLAN_JOBS"), "-1");
    EXPECT_EQ(kv("PLAN_RSCHED_TIME"), "2147483647");
}

TEST_F(QueueRequirementsTest, ResourceConnectorAndContainerPairs) {
    q.fairshareQueues = strdup("q1 q2");
    q.queueGroup = strdup("q3");
    set(QK_FAIRSHARE_QUEUES, "q1 q2");
    set(QK_QUEUE_GROUP, "q3");
    set(QK_RC_HOSTS, "None");
    set(QK_RC_ACCOUNT, "acct");
    set(QK_RC_DEMAND_POLICY, "THRESHOLD[[2,10]]");
    set(QK_CONTAINER, "docker[image(x)]");
    set(QK_EXEC_DRIVER, "context[user(a)]");
    set(QK_DOCKER_IMAGE_AFFINITY, "y");
    ASSERT_TRUE(queueKeyValueEntries(s));
    EXPECT_EQ(kvKeys(),
              "RC_HOSTS RC_ACCOUNT RC_DEMAND_POLICY CONTAINER_STR EXEC_DRIVER_STR "
              "DOCKER_IMAGE_AFFINITY ");
    EXPECT_EQ(kv("RC_HOSTS"), "None");
    EXPECT_EQ(kv("CONTAINER_STR"), "docker[image(x)]");
    EXPECT_EQ(q.fairshareQueues, nullptr);
    EXPECT_EQ(q.queueGroup, nullptr);
    EXPECT_EQ(q.queueAttributes3, Q_ATTRIB_EXT_RC_DEMAND_POLICY);
    EXPECT_TRUE(
        log.saw(framed("Cannot specify the FAIRSHARE_QUEUES parameter if RC_DEMAND_POLICY "
                       "is defined. Ignoring FAIRSHARE_QUEUES.")));
    EXPECT_TRUE(
        log.saw(framed("Cannot specify the QUEUE_GROUP parameter if RC_DEMAND_POLICY is "
                       "defined. Ignoring QUEUE_GROUP.")));

    freshRecord();
    set(QK_RC_HOSTS, "none");
    unset(QK_RC_ACCOUNT);
    unset(QK_RC_DEMAND_POLICY);
    ASSERT_TRUE(queueKeyValueEntries(s));
    EXPECT_EQ(kv("RC_HOSTS"), "<none>");
}

TEST_F(QueueRequirementsTest, ForwardDelay) {
    struct Case {
        const char *sndJobsTo, *hosts, *value;
        int member;
        const char *pair;
        const char *message;
    } cases[] = {
        {"rq@c2 ", "hostA ", "-5", -5, "-5", nullptr},
        {"rq@c2 ", "hostA ", "0", 0, "<none>", "Invalid value <0> for QLK_FORWARD_DELAY; ignored"},
        {"rq@c2 ", "hostA ", "x", 0, "<none>", "Invalid value <x> for QLK_FORWARD_DELAY; ignored"},
        {"rq@c2 ", "none ", "5", 0, "<none>",
         "QLK_FORWARD_DELAY cannot be specified for a remote only queue; ignored"},
        {nullptr, "hostA ", "5", 0, "<none>",
         "QLK_FORWARD_DELAY cannot be specified for a queue without SNDJOBS_TO; ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        freshRecord();
        q.qlkForwardDelay = 9;
        q.sndJobsTo = c.sndJobsTo ? strdup(c.sndJobsTo) : nullptr;
        q.hostList = strdup(c.hosts);
        set(QK_QLK_FORWARD_DELAY, c.value);
        ASSERT_TRUE(queueKeyValueEntries(s));
        EXPECT_EQ(q.qlkForwardDelay, c.member);
        EXPECT_EQ(kv("QLK_FORWARD_DELAY"), c.pair);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
        }
    }
}

}  // namespace
