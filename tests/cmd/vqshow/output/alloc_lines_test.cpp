// Tests of the forwarding, virtual-machine, force-run and allocation lines
// and of the execution-host view with hidden hypervisor names.
#include "cmd/vqshow/output/alloc_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Fills job records by hand and compares the text that each line printer writes for them, without
// a master. The fixture holds one job and one virtual-machine record, which a test links through
// provisionInfo when it needs it. Tests then change a field or a configuration parameter step by
// step and print again, so later checks in a test depend on the values set before them.
class AllocLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected texts hold clock times, so the zone is fixed; tzset makes the C library
        // take up the new TZ.
        setenv("TZ", "UTC", 1);
        tzset();
        setDisplay(&DisplayOptions::unformattedFlag, 1);
        prtLineColumn = 0;
        job.jobId = 77;
        // With -1 the forwarding line leaves out "as Job <...>"; ForwardingLines later sets 900 to
        // get it.
        job.dstJobId = -1;
        job.srcJobId = -1;
    }
    // Parameters outlive the fixture, so a value set in one test would reach the next. A test that
    // sets a further row must have it added to this list.
    void TearDown() override {
        for (int row : {BT_ZJQ_SHORT_HOSTLIST, BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME,
                        BT_ZJQ_ENABLE_HPC_ALLOCATION, BT_ZJQ_DISPLAY_YEAR})
            setParam(row, nullptr);
    }
    // The job borrows the array, so the names object must live as long as the job is printed.
    void hosts(names &n) {
        job.exHosts = n.data();
        job.numExHosts = n.size();
    }
    jobInfoRec job{};
    timedStrLists vm{};
};

// The same record grows from step to step: without a forwarding time nothing is printed, with it
// the cluster is named, and with a destination number the job there as well.
TEST_F(AllocLinesTest, ForwardingLines) {
    char fwd[] = "east", src[] = "west";
    job.fwdCluster = fwd;
    job.srcCluster = src;
    job.srcJobId = 55;
    EXPECT_EQ(capture([&] { prtForwardedLine(&job); }), "") << "no forwarding time";
    job.forwardTime = T0;
    EXPECT_EQ(capture([&] { prtForwardedLine(&job); }),
              "Tue Dec 15 10:00:00: Job <77> forwarded to cluster <east>;\n");
    job.dstJobId = 900;
    EXPECT_EQ(capture([&] { prtForwardedLine(&job); }),
              "Tue Dec 15 10:00:00: Job <77> forwarded to cluster <east> as Job <900>;\n");
    EXPECT_EQ(capture([&] { prtAcceptedLine(&job); }),
              "Tue Dec 15 10:00:00: Job <55> of cluster <west> accepted as Job <77>;\n");
    EXPECT_EQ(capture([&] { prtAcceptedForwardedLine(&job); }),
              "Tue Dec 15 10:00:00: Job <55> of cluster <west> accepted as Job <77>, and "
              "forwarded to cluster <east> as Job <900>;\n");
    setParam(BT_ZJQ_DISPLAY_YEAR, "y");
    // 26 is the length of the stamp with its year: 19 characters of date and time, 5 for " 2026"
    // and 2 for the colon and space.
    EXPECT_EQ(capture([&] { prtForwardedLine(&job); }).substr(0, 26), "Tue Dec 15 10:00:00 2026: ");
}

TEST_F(AllocLinesTest, ForceRunLineNeverShowsTheYear) {
    setParam(BT_ZJQ_DISPLAY_YEAR, "y");
    char who[] = "admin";
    job.forceRunTime = T0;
    // The time alone is not enough; the line also needs the user's name.
    EXPECT_EQ(capture([&] { prtForceRunLine(&job); }), "");
    job.forceRunUser = who;
    EXPECT_EQ(capture([&] { prtForceRunLine(&job); }),
              "Tue Dec 15 10:00:00: Job <77> is in vqforce processing by <admin>;\n");
}

// Pointers are compared, not texts: getExHosts hands out the record's own array, either the
// execution hosts or the virtual machines, so the caller must not free it.
TEST_F(AllocLinesTest, HiddenHypervisorNames) {
    names hv{"hv1", "hv2"}, vms{"vm1"};
    hosts(hv);
    vm.flags = 0x1 | 0x2;
    vm.vmHosts = vms.data();
    vm.numVmHosts = vms.size();
    job.provisionInfo = &vm;
    job.status = JOB_STAT_RUN;

    char **got = nullptr;
    int count = 0;
    ASSERT_EQ(getExHosts(&job, &got, &count), 0);
    EXPECT_EQ(got, hv.data()) << "hypervisor names shown unless hidden";
    maskProvisioningStatus(&job);
    EXPECT_EQ(job.status, JOB_STAT_RUN);

    setParam(BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME, "Y");
    ASSERT_EQ(getExHosts(&job, &got, &count), 0);
    EXPECT_EQ(got, vms.data());
    EXPECT_EQ(count, 1);
    // Masking writes into the record itself, turning a running job into a pending one; that is why
    // the status is set back before the next check.
    maskProvisioningStatus(&job);
    EXPECT_EQ(job.status, JOB_STAT_PEND);
    EXPECT_STREQ(vmWaitText(&job), " Waiting for virtual machine to start up\n");

    // Only a running job still being provisioned on hypervisors is masked.
    job.status = JOB_STAT_RUN;
    // Without bit 0x1 neither the masking nor the waiting text applies, although the parameter is
    // still set.
    vm.flags = 0x2;
    maskProvisioningStatus(&job);
    EXPECT_EQ(job.status, JOB_STAT_RUN);
    EXPECT_EQ(vmWaitText(&job), nullptr);

    EXPECT_EQ(getExHosts(nullptr, &got, &count), -1);
    EXPECT_EQ(getExHosts(&job, nullptr, &count), -1);
}

// Cuts each name in place at its first @, so "c@c2@x" becomes "c"; the texts must therefore be
// writable. A null list is passed over even with a count of 3.
TEST_F(AllocLinesTest, StripsClusterSuffixes) {
    names n{"a@c1", "b", "c@c2@x"};
    stripClusterFromHostNames(n.data(), n.size());
    EXPECT_STREQ(n.ptr[0], "a");
    EXPECT_STREQ(n.ptr[1], "b");
    EXPECT_STREQ(n.ptr[2], "c");
    stripClusterFromHostNames(nullptr, 3);
}

// Of three hosts the line names h0 and h1, not the last one. A single host gives no pair, so the
// names are left out.
TEST_F(AllocLinesTest, MigrationNamesFirstAndMiddleHost) {
    vm.flags = 0x80;
    vm.eventTime = T0;
    job.provisionInfo = &vm;
    names three{"h0", "h1", "h2"}, one{"h0"};
    hosts(three);
    EXPECT_EQ(capture([&] { prtVmMigrating(&job); }),
              "Tue Dec 15 10:00:00: Job is being migrated from <h0> to <h1>;\n");
    hosts(one);
    EXPECT_EQ(capture([&] { prtVmMigrating(&job); }),
              "Tue Dec 15 10:00:00: Job is being migrated;\n");
}

// The repeated vm1 is named once, while the host number counts entries: four of a and two of b
// make 6. That number stays the same in both list forms.
TEST_F(AllocLinesTest, RestoreLineCountsHostsOnlyWithShortLists) {
    names vms{"vm1", "vm1"}, ex{"a", "a", "a", "a", "b", "b"};
    char req[] = "req7";
    vm.flags = 0x10;
    vm.eventTime = T0;
    vm.vmHosts = vms.data();
    vm.numVmHosts = vms.size();
    vm.provisionReq = req;
    job.provisionInfo = &vm;
    hosts(ex);
    const std::string head =
        "Tue Dec 15 10:00:00: Restoring job virtual machine  <vm1> on host 6 "
        "Hosts/Processors";
    const std::string tail = ", waiting for request <req7> complete;\n";
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    EXPECT_EQ(capture([&] { prtVmRestoring(&job); }), head + " <4*a> <2*b>" + tail);
    setParam(BT_ZJQ_SHORT_HOSTLIST, "y");  // only "1" counts
    EXPECT_EQ(capture([&] { prtVmRestoring(&job); }), head + " <a> <a> <a> <a> <b> <b>" + tail);
}

TEST_F(AllocLinesTest, SlotListsInHpcMode) {
    names slots{"a", "a", "a", "a", "b", "b"}, single{"a"};
    job.allocSlots = slots.data();
    job.numAllocSlots = slots.size();
    EXPECT_EQ(capture([&] { prtAllocatedSlots(&job); }), "") << "outside HPC mode";
    setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, "y");
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    EXPECT_EQ(capture([&] { prtAllocatedSlots(&job); }),
              ", Allocated 6 Slot(s) on Host(s) <4*a> <2*b>");

    // After a resize the slots at the start are shown.
    names started{"c", "d"};
    // allocSlots still holds its six entries here; the resize fields make the printer take the two
    // names from resizeSlotHosts instead.
    job.numResizeHosts = 1;
    job.lastResizeTime = T0;
    job.resizeSlotHosts = started.data();
    job.numResizeSlotHosts = started.size();
    EXPECT_EQ(capture([&] { prtAllocatedSlots(&job); }),
              ", Allocated 2 Slot(s) on Host(s) <1*c> <1*d>");

    // The resize line counts even a single entry.
    job.allocSlots = single.data();
    job.numAllocSlots = 1;
    EXPECT_EQ(capture([&] { prtResizedSlots(&job); }), ", Allocated 1 Slot(s) on Host(s) <1*a>");
    setParam(BT_ZJQ_SHORT_HOSTLIST, nullptr);
    EXPECT_EQ(capture([&] { prtResizedSlots(&job); }), ", Allocated 1 Slot(s) on Host(s) <a>");
}

// Equal limits print as one number, different ones as a range, and HPC mode changes the wording to
// tasks. The call passes no buffer size, so the caller must provide enough room.
TEST_F(AllocLinesTest, TasksRequested) {
    char buf[64];
    job.submit.numProcessors = 4;
    job.submit.maxNumProcessors = 4;
    formatTasksRequested(buf, &job);
    EXPECT_STREQ(buf, ", 4 Processors Requested");
    job.submit.maxNumProcessors = 8;
    setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, "Y");
    formatTasksRequested(buf, &job);
    EXPECT_STREQ(buf, ", 4-8 Task(s)");
}

// The hypervisors are counted per name, <2*hv1> <1*hv2>, although no short host list is set here,
// and the total of 3 counts entries. The stamp is the start time, 60 seconds after submission;
// without a start time nothing is printed.
TEST_F(AllocLinesTest, PredispatchShowsCountedHypervisors) {
    setParam(BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME, "y");
    names ex{"hv1", "hv1", "hv2"}, vms{"vm1", "vm2"};
    hosts(ex);
    vm.flags = 0x2 | 0x1;
    vm.vmHosts = vms.data();
    vm.numVmHosts = vms.size();
    job.provisionInfo = &vm;
    job.submitTime = T0;
    job.startTime = T0 + 60;
    EXPECT_EQ(capture([&] { prtJobPredispatched(&job, 2, 0, 0); }), "") << "kind 1 only";
    EXPECT_EQ(capture([&] { prtJobPredispatched(&job, 1, 0, 0); }),
              "Tue Dec 15 10:01:00: Allocated on 3 Hypervisors <2*hv1> <1*hv2>, waiting for "
              "virtual machines <vm1> <vm2> to start up;\n");
    job.startTime = 0;
    EXPECT_EQ(capture([&] { prtJobPredispatched(&job, 1, 0, 0); }), "");
}

// The first argument chooses the wording, 1 for an addition and 0 for a release. Outside HPC mode
// the record's slot part is not shown; in HPC mode its 2 slots follow the 3 tasks with their own
// host list.
TEST_F(AllocLinesTest, AllocationChanges) {
    names added{"a", "a", "b"}, slotHosts{"a", "b"};
    allocChangeRec rec{3, added.size(), added.data(), 2, slotHosts.data()};
    EXPECT_EQ(capture([&] { prtAllocChange(1, "Tue Dec 15 10:00:00", &rec); }),
              "Tue Dec 15 10:00:00: Additional allocation on 3 Hosts/Processors <a> <a> <b>");
    EXPECT_EQ(capture([&] { prtAllocChange(0, "Tue Dec 15 10:00:00", &rec); }),
              "Tue Dec 15 10:00:00: Release allocation on 3 Hosts/Processors <a> <a> <b>");
    setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, "Y");
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    EXPECT_EQ(capture([&] { prtAllocChange(1, "Tue Dec 15 10:00:00", &rec); }),
              "Tue Dec 15 10:00:00: Added 3 Task(s) on Host(s) <2*a> <1*b>, 2 additional "
              "Slot(s) allocated on <1*a> <1*b>");
    // Zero slots are still reported, and without host names, although the record keeps its list of
    // two.
    rec.numSlots = 0;
    EXPECT_EQ(capture([&] { prtSlotsReleased(&rec); }), ", 0 Slot(s) released");
    // An empty list returns 0, and the null pointer is allowed with it.
    EXPECT_EQ(prtHostCountAndList(0, nullptr), 0);
}

}  // namespace
