// Tests of the planned allocation, estimation, Kubernetes, pending-time,
// guaranteed usage and time-event sections of the long job display.
#include "cmd/vqshow/output/plan_sections.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/units.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Holds one zeroed job record that each test fills with the fields its section reads. Settings
// that live outside the record are reset around each test, because the sections read them as
// shared state.
class PlanSectionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected texts contain clock times, so the zone is fixed. tzset makes the C library
        // take up the changed variable before a time is formatted.
        setenv("TZ", "UTC", 1);
        tzset();
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // exact pieces, no folding
        // The estimation test turns the year on and the guaranteed usage test changes the unit.
        // Resetting both here keeps a test that stopped halfway from affecting the next one.
        displayYear = 0;
        limitUnit = 0;
        // The planned allocation is printed for pending jobs, so this is the state the tests start
        // from.
        job.status = JOB_STAT_PEND;
    }
    void TearDown() override {
        setParam(BT_ZQV_UNIT_FOR_LIMITS, nullptr);
        // Releases the pairs added by the pending limit cases.
        freeIdValueList(&job.submit.submitExt);
    }
    template <class Fn>
    std::string capture(Fn fn) {
        // The line printer keeps its column between calls. Starting at 0 makes each captured text
        // independent of what was printed before it.
        prtLineColumn = 0;
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
    jobInfoRec job{};
};

TEST_F(PlanSectionsTest, PlannedAllocationHead) {
    futureAllocInfo &plan = job.ext.futureAlloc;
    job.ext.flag = 0x1;
    plan.allocPriority = 3;
    plan.allocStartTime = T0 + 3600;
    // The upper half is set on purpose: the value is 4294967296 + 2147483647 = 6442450943, yet it
    // still counts as no finish time because its lower 32 bits are INT_MAX.
    plan.allocFinishTime = (std::int64_t{1} << 32) | INT_MAX;  // no finish time
    // Supplies the "Created" time of the heading, which is not taken from the job record.
    setPlannedAllocTime(T0);
    const std::string head =
        "\n PLANNED ALLOCATION (Created: Tue Dec 15 10:00:00 2026):\n Rank:        3\n Start "
        "time:  Tue Dec 15 11:00:00 2026\n Finish time: ";
    EXPECT_EQ(capture([&] { prtPlannedAlloc(&job); }), head + "-\n");
    plan.allocFinishTime = T0 + 7200;
    EXPECT_EQ(capture([&] { prtPlannedAlloc(&job); }), head + "Tue Dec 15 12:00:00 2026\n");
    // Not pending, no plan flag or rank 0: nothing.
    for (int which = 0; which < 3; ++which) {
        // Works on a copy, so each round breaks one condition while the other two still hold.
        jobInfoRec other = job;
        if (which == 0)
            other.status = JOB_STAT_RUN;
        if (which == 1)
            other.ext.flag = 0;
        if (which == 2)
            other.ext.futureAlloc.allocPriority = 0;
        EXPECT_EQ(capture([&] { prtPlannedAlloc(&other); }), "") << which;
    }
}

// The rows are grouped by host: h1 is named once for its slots and memory rows. The affinity texts
// come with the slots row but are printed after all resources of that host, one per line, with
// "0,1" written as "/0/1".
TEST_F(PlanSectionsTest, PlannedResourcesWithAffinityPerHost) {
    char h1[] = "h1", h2[] = "h2", slots[] = "slots", mem[] = "mem", a0[] = "0,1", a1[] = "2,3",
         a2[] = "4", a3[] = "5,6";
    char *aff1[] = {a0, a1};
    char *aff2[] = {a2, a3};
    futureAllocRsrc res[] = {
        {h1, slots, 4, 2, aff1},
        {h1, mem, 100, 0, nullptr},
        {h2, slots, 2, 2, aff2},
    };
    job.ext.flag = 0x1;
    job.ext.futureAlloc.allocPriority = 1;
    job.ext.futureAlloc.allocFinishTime = INT_MAX;
    job.ext.futureAlloc.allocRsrc = res;
    job.ext.futureAlloc.allocNumRsrc = 3;
    job.submit.options4 = 0x80000000u;
    const std::string all = capture([&] { prtPlannedAlloc(&job); });
    // Skips the heading, which has its own test. If the resources are missing, find returns npos
    // and substr throws, so the test still fails.
    const std::string resources = all.substr(all.find(" Resources:\n"));
    EXPECT_EQ(resources,
              " Resources:\n   h1\n     slots: 4 \n     mem: 100 MB\n     affinity: /0/1\n      "
              "         /2/3\n   h2\n     slots: 2 \n     affinity: /4\n               /5/6\n");
    // The setting changes the unit that is printed, not the amount: 100 MB becomes 100 GB.
    setParam(BT_ZQV_UNIT_FOR_LIMITS, "GB");
    EXPECT_NE(capture([&] { prtPlannedAlloc(&job); }).find("     mem: 100 GB\n"),
              std::string::npos);
}

TEST_F(PlanSectionsTest, EstimationLines) {
    // The last word has neither '@' nor '>'. A local job prints the text as it stands, "junk"
    // included, while a forwarded job drops that word.
    char hosts[] = "<h1> <h2@c2> junk";
    // Estimated start at T0, simulation started at T0 - 120, estimate made
    // at T0 - 60.
    jobEstimation est{0x2, T0, hosts, T0 - 120, T0 - 60};
    job.estimation = &est;
    const std::string head =
        "\n ESTIMATION:\nTue Dec 15 09:58:00: Started simulation-based estimation;\n";
    EXPECT_EQ(capture([&] { prtEstimation(&job); }),
              head +
                  "Tue Dec 15 09:59:00: Simulated job cannot start before <Tue Dec 15 "
                  "10:00:00>;\n");
    // Flag 0x2 gave the "cannot start before" line; 0x1 gives a start time with the hosts, and
    // that line ends without ";" or a line end.
    est.flags = 0x1;
    EXPECT_EQ(capture([&] { prtEstimation(&job); }),
              head +
                  "Tue Dec 15 09:59:00: Simulated job start time <Tue Dec 15 10:00:00> on "
                  "host(s) <h1> <h2@c2> junk");
    // With the year setting the simulation times carry the year too.
    displayYear = 1;
    // Compares the beginning only, up to the start time, since the host list was checked just
    // above.
    EXPECT_EQ(
        capture([&] { prtEstimation(&job); })
            .rfind("\n ESTIMATION:\nTue Dec 15 09:58:00 2026: Started simulation-based "
                   "estimation;\nTue Dec 15 09:59:00 2026: Simulated job start time <Tue Dec 15 "
                   "10:00:00 2026>",
                   0),
        0u);
    displayYear = 0;
    // A forwarded job: hosts get the remote cluster, items without one of
    // '@' or '>' are left out, items are two blanks apart.
    char far[] = "far";
    // With these two fields set the job counts as forwarded: <h1> becomes <h1@far>, while <h2@c2>
    // already names a cluster and is kept.
    job.dstJobId = 5;
    job.fwdCluster = far;
    EXPECT_EQ(capture([&] { prtSimulatedStart(&job, "A", "B"); }),
              "A: Simulated job start time <B> on host(s)  <h1@far>  <h2@c2>");
    // With neither flag set nothing is printed, not even the heading, although the record is
    // there.
    est.flags = 0;
    EXPECT_EQ(capture([&] { prtEstimation(&job); }), "");
    job.estimation = nullptr;
    EXPECT_EQ(capture([&] { prtEstimation(&job); }), "");
}

// Each column is as wide as its longest entry, header included, with two blanks between columns.
// The 20-character namespace widens the first column and "Running" the third. The last column is
// padded too, and a null field shows "-".
TEST_F(PlanSectionsTest, KubernetesTableWidths) {
    EXPECT_EQ(capture([&] { prtKubeInfo(&job); }), "");
    char ns[] = "namespace-of-twenty!", pod[] = "p1", phase[] = "Running", node[] = "n1",
         gpu[] = "0";
    podInfo pods[2] = {};
    pods[0].ns = ns;
    pods[0].name = pod;
    pods[0].phase = phase;
    pods[0].gpu = gpu;  // no node
    pods[1].name = pod;
    pods[1].node = node;
    job.ext.pod = pods;
    job.ext.nPod = 2;
    EXPECT_EQ(capture([&] { prtKubeInfo(&job); }),
              "\n KUBERNETES:\n"
              " NAMESPACE             POD  PHASE    NODE  GPU\n"
              " namespace-of-twenty!  p1   Running  -     0  \n"
              " -                     p1   -        n1    -  \n");
}

TEST_F(PlanSectionsTest, PendingTimeDetailsAndLimits) {
    // The eligible time is derived: 100 - 30 = 70 seconds.
    job.pendTime = 100;
    job.ineligiblePendTime = 30;
    EXPECT_EQ(capture([&] { prtPendTimeDetails(&job); }),
              "\n PENDING TIME DETAILS:\n Eligible pending time (seconds):\t70\n Ineligible "
              "pending time (seconds):\t30\n");

    // The limits are stored as text in seconds and shown in whole minutes: 3600 gives 60, and 150
    // gives 2 with the remainder dropped. A limit of "0" shows "-" like a missing one, and the
    // section disappears when neither limit is set.
    const struct {
        const char *pend;
        const char *eligible;
        const char *expected;
    } cases[] = {
        {"3600", "0",
         "\n PENDING TIME LIMIT DETAILS:\n Effective pending time limit (minutes): 60\n Effective "
         "eligible pending time limit (minutes): -\n"},
        {nullptr, "150",
         "\n PENDING TIME LIMIT DETAILS:\n Effective pending time limit (minutes): -\n Effective "
         "eligible pending time limit (minutes): 2\n"},
        {"0", "0", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // Empties the list first, so that a pair from the previous case cannot stand in for one
        // this case leaves out.
        freeIdValueList(&job.submit.submitExt);
        if (c.pend)
            addIdValuePair(&job.submit.submitExt, 1032, c.pend);
        if (c.eligible)
            addIdValuePair(&job.submit.submitExt, 1033, c.eligible);
        EXPECT_EQ(capture([&] { prtPendTimeLimit(&job); }), c.expected);
    }
}

TEST_F(PlanSectionsTest, GuaranteedUsage) {
    EXPECT_EQ(capture([&] { prtGuaranteedUsage(&job, 1); }), "");
    char p1[] = "pool1", p2[] = "pool2", p3[] = "pool3", p4[] = "pool4";
    // The third value is the kind and decides what is printed: kind 1 takes the slot count from
    // the last value, kind 2 the host count from the second, kind 4 slots plus the memory in the
    // fourth. So pool1 shows 3 Slots but pool2 shows 2 Hosts.
    guarPoolAlloc pools[] = {
        {p1, 2, 1, 0, 3},     // slots
        {p2, 2, 2, 0, 3},     // hosts
        {p3, 1, 4, 2048, 5},  // slots and memory
        {p4, 1, 8, 0, 1},     // unknown kind: skipped
    };
    job.ext.guarPool = pools;
    job.ext.nPool = 4;
    job.ext.isLoaningGSLA = 1;
    EXPECT_EQ(capture([&] { prtGuaranteedUsage(&job, 1); }),
              "\n GUARANTEED RESOURCE USAGE:\n Job has started through loaning\n pool1: 3 Slots\n "
              "pool2: 2 Hosts\n pool3: 5 Slots, 2048K Mem\n");
    // The unit setting affects the memory text alone: 2048K becomes 2G. With 0 as the second
    // argument the pools stay on one line in angle brackets, without the heading.
    limitUnit = 2;
    job.ext.isLoaningGSLA = 0;
    EXPECT_EQ(capture([&] { prtGuaranteedUsage(&job, 0); }),
              " <pool1: 3 Slots> <pool2: 2 Hosts> <pool3: 5 Slots, 2G Mem>");
    limitUnit = 0;
    // Seven digits no longer fit the short number form and come out as 3e+06. Giving pool4 the
    // kind 4 makes the pool skipped earlier appear, and its zero memory is shown without a unit.
    pools[2].mem = 3000000;
    pools[3].type = 4;
    pools[3].mem = 0;
    job.ext.isLoaningGSLA = 1;
    EXPECT_EQ(capture([&] { prtGuaranteedUsage(&job, 0); }),
              ", Job has started through loaning <pool1: 3 Slots> <pool2: 2 Hosts> <pool3: 5 "
              "Slots, 3e+06K Mem> <pool4: 1 Slots, 0 Mem>");
}

TEST_F(PlanSectionsTest, TimedEvents) {
    char event[] = "event(ev1)";
    EXPECT_EQ(capture([&] { prtTimedEvents(&job); }), "") << "no time event";
    job.submit.timeEvent = event;
    EXPECT_EQ(capture([&] { prtTimedEvents(&job); }), "") << "no event times";
    job.lastEventTime = T0;
    EXPECT_EQ(capture([&] { prtTimedEvents(&job); }),
              " Last time event <Tue Dec 15 10:00:00 2026>\n Next time event <none>\n");
    job.lastEventTime = 0;
    job.nextEventTime = T0;
    job.eventTimeRemain = 90;
    EXPECT_EQ(capture([&] { prtTimedEvents(&job); }),
              " Last time event <none>\n Remain <1.50> minutes\n Next time event <Tue Dec 15 "
              "10:00:00 2026>\n");
}

}  // namespace
