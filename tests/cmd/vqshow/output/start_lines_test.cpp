// Tests of the dispatch, resize and reservation sentences of the long job
// display.
#include "cmd/vqshow/output/start_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// T0 as the display prints it in UTC, without the year. Sentences stamped with another time, such
// as T0 + 60, spell that time out.
const std::string STAMP = "Tue Dec 15 10:00:00";

// The tests fill one job record and compare the captured print with the exact text. The record
// holds plain pointers into the locals of a test, so those locals must outlive the print calls.
class StartLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sentences show local time, so the zone is fixed here, and tzset makes the C library
        // read it again. On a machine in another zone the expected hours would not match.
        setenv("TZ", "UTC", 1);
        tzset();
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // the exact pieces, without folding
        // The print column is global and carries over from one print to the next, so it goes back
        // to zero before a test.
        prtLineColumn = 0;
        // Two reservation tests set this global to 3 and 2, and TearDown leaves it alone. The
        // reset here keeps their unit out of the tests that follow.
        limitUnit = 0;
        job.jobId = 77;
        job.user = user;
        // A minute before the start, so that the start time is the later of the two and becomes
        // the stamp.
        job.submitTime = T0 - 60;
        job.startTime = T0;
        job.dstJobId = -1;
    }
    // The parameters live outside the fixture, so a setting left behind would change the wording
    // in later tests.
    void TearDown() override {
        for (int row : {BT_ZJQ_SHORT_HOSTLIST, BT_ZJQ_ENABLE_HPC_ALLOCATION,
                        BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME, BT_ZQV_UNIT_FOR_LIMITS})
            setParam(row, nullptr);
    }
    // Stores the address of the vector's elements without copying them. The vector must stay alive
    // and must not grow while the job is printed. The non-const reference also keeps a temporary
    // from being passed.
    void hosts(names &n) {
        job.exHosts = n.data();
        job.numExHosts = n.size();
    }
    char user[8] = "alice";
    jobInfoRec job{};
};

// Six slots on two hosts: with "1" the run of four becomes <4*a> and the run of two <2*b>, while
// the count in front stays 6. Note that "y" does not switch this on, unlike the HPC parameter in
// the next test.
TEST_F(StartLinesTest, ShortHostListCompressesOnlyForOne) {
    names six{"a", "a", "a", "a", "b", "b"};
    hosts(six);
    const struct {
        const char *setting;
        const char *hostItems;
    } cases[] = {
        {"1", " <4*a> <2*b>"},
        {"y", " <a> <a> <a> <a> <b> <b>"},
        {nullptr, " <a> <a> <a> <a> <b> <b>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        setParam(BT_ZJQ_SHORT_HOSTLIST, c.setting);
        EXPECT_EQ(capture([&] { prtJobStart(&job, 1234); }),
                  STAMP + ": Started on 6 Hosts/Processors" + c.hostItems + ";\n");
    }
}

// The second argument picks the word: 0 gives Dispatched, anything else here gives Started. The
// slot figure of the HPC wording stays 0 with one execution host, so it is not taken from
// numExHosts.
TEST_F(StartLinesTest, OpeningWordByProcessModeAndArrayIndex) {
    names one{"hostA"};
    hosts(one);
    const struct {
        int pid;
        const char *hpc;
        std::int64_t jobId;
        std::string expected;
    } cases[] = {
        {0, nullptr, 77, STAMP + ": Dispatched to <hostA>;\n"},
        {99, nullptr, 77, STAMP + ": Started on <hostA>;\n"},
        // HPC wording: the task count even for one host, then the slots.
        {0, "Y", 77,
         STAMP + ": Dispatched 1 Task(s) on Host(s) <hostA>, Allocated 0 Slot(s) on Host(s);\n"},
        {5, "y", 77,
         STAMP + ": Started 1 Task(s) on Host(s) <hostA>, Allocated 0 Slot(s) on Host(s);\n"},
        // Element 5 of array 77 uses the lower-case word after its index.
        {5, nullptr, (std::int64_t{5} << 32) | 77, STAMP + ": [5] started on <hostA>;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // Null clears the value of the round before, so the last case is back to the plain wording
        // after the two HPC ones.
        setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, c.hpc);
        job.jobId = c.jobId;
        EXPECT_EQ(capture([&] { prtJobStart(&job, c.pid); }), c.expected);
    }
}

// The stamp is the later of submit and start time, here T0 + 3600 and thus 11:00. A job without a
// start time or without hosts prints nothing, not even a line end.
TEST_F(StartLinesTest, LaterSubmitTimeAndNoHostsOrStart) {
    names one{"h"};
    hosts(one);
    job.submitTime = T0 + 3600;  // a clock that ran behind: the later time wins
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }), "Tue Dec 15 11:00:00: Started on <h>;\n");
    // The submit time is still set, which shows that it cannot stand in for a missing start time.
    job.startTime = 0;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }), "");
    // Restored so that the empty host list is the sole reason for the empty output.
    job.startTime = T0;
    job.numExHosts = 0;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }), "");
}

// The cluster is added to h1 but not to h2@other, which already names one. Additional info and
// networks do not join the first sentence; they share a second one with its own stamp.
TEST_F(StartLinesTest, ExecutionItemsClusterSuffixNetworksAndAdditionalInfo) {
    names two{"h1", "h2@other"};
    hosts(two);
    char cluster[] = "c1", home[] = "/home/a", cwd[] = "/tmp/w", execUser[] = "bob",
         info[] = "extra text", net[] = "net7";
    job.clusterName = cluster;
    job.execHome = home;
    job.execCwd = cwd;
    job.execUsername = execUser;
    job.additionalInfo = info;
    // The pair is the network id and the window count, printed as <net7> and <4>.
    intStrEnt network{net, 4};
    job.allocNetworks = &network;
    job.numAllocNetworks = 1;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }),
              STAMP +
                  ": Started on 2 Hosts/Processors <h1@c1> <h2@other>, Execution Home "
                  "</home/a>, Execution CWD </tmp/w>, Execution user name <bob>;\n" +
                  STAMP +
                  ": extra text, VLX Network ID <net7> used <4> window(s) per network "
                  "per task;\n");
    // The same user is not repeated; a forwarded job takes its remote cluster.
    job.execUsername = user;
    // With neither info nor networks the second sentence disappears. The network pointer stays
    // set, so it is the count of zero that turns that item off.
    job.additionalInfo = nullptr;
    job.numAllocNetworks = 0;
    char remote[] = "far";
    // clusterName is still c1 here, so the expected h1@far proves that the remote cluster takes
    // precedence.
    job.fwdCluster = remote;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }),
              STAMP +
                  ": Started on 2 Hosts/Processors <h1@far> <h2@other>, Execution Home "
                  "</home/a>, Execution CWD </tmp/w>;\n");
}

// exHosts holds the present hosts and resizeHosts those of the start. The first sentence therefore
// counts 3 and has the start stamp; the second counts 2 and has the resize time, one minute later.
TEST_F(StartLinesTest, ResizedJobShowsStartHostsThenCurrentHosts) {
    names now{"c", "d"};
    names atStart{"a", "b", "b"};
    hosts(now);
    job.resizeHosts = atStart.data();
    job.numResizeHosts = atStart.size();
    job.lastResizeTime = T0 + 60;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }),
              STAMP + ": Started on 3 Hosts/Processors <a> <b> <b>;\n" +
                  "Tue Dec 15 10:01:00: Running on 2 Hosts/Processors <c> <d>;\n");
}

TEST_F(StartLinesTest, VirtualMachineSentences) {
    names one{"hv1"};
    hosts(one);
    names vms{"vm1", "vm2"};
    char req[] = "req9";
    timedStrLists vm{};
    vm.vmHosts = vms.data();
    vm.numVmHosts = vms.size();
    // The job refers to vm by pointer, so the later changes to vm.flags take effect in the next
    // print without another assignment.
    job.provisionInfo = &vm;
    // Running on its machines (not provisioning).
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }),
              STAMP + ": Started on <hv1>;\n" + STAMP +
                  ": Running on virtual machines 1 Hosts/Processors <vm1> <vm2>;\n");
    // Provisioning: the dispatch sentence waits for the machines.
    vm.flags = 0x1 | 0x2;
    vm.provisionReq = req;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }),
              STAMP +
                  ": Will start on <hv1>, waiting for virtual machine(s) <vm1> <vm2> starting "
                  "up;\n");
    // With 0x4 in place of 0x2 the wait sentence names the request instead of the machines. A
    // second sentence about the image follows, stamped with eventTime, T0 + 120 or 10:02.
    vm.flags = 0x1 | 0x4;
    vm.eventTime = T0 + 120;
    EXPECT_EQ(capture([&] { prtJobStart(&job, 1); }),
              STAMP +
                  ": Will start on <hv1>, waiting for machine provisioning, provision "
                  "request <req9>;\n" +
                  "Tue Dec 15 10:02:00: Saving job virtual machine image, waiting for Provision "
                  "request <req9> complete;\n");
}

// The stamp comes from reserveTime. The HPC parameter stays on from the second print, so the last
// one also tells the tasks; with one slot the words slot, host and task turn singular.
TEST_F(StartLinesTest, ReservedSlots) {
    names three{"h", "h", "h"};
    hosts(three);
    job.reserveTime = T0;
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    EXPECT_EQ(capture([&] { prtJobReserv(&job); }),
              STAMP + ": Reserved <3> job slots on host(s) <3*h>;\n");
    setParam(BT_ZJQ_SHORT_HOSTLIST, nullptr);
    setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, "Y");
    EXPECT_EQ(capture([&] { prtJobReserv(&job); }),
              STAMP + ": Reserved <3> job slots on host(s) <h> <h> <h> for <3> tasks;\n");
    names one{"g"};
    hosts(one);
    timedStrLists vm{};
    // This flag adds the closing words about host defragmentation.
    vm.flags = 0x4000;
    job.provisionInfo = &vm;
    EXPECT_EQ(
        capture([&] { prtJobReserv(&job); }),
        STAMP + ": Reserved <1> job slot on host <g> for <1> task for host defragmentation;\n");
}

// Amounts run parallel to the hosts: 1024 on a and 2048 on b give the total 3072. mem, swp and tmp
// print with MB, lic without a unit.
TEST_F(StartLinesTest, ReservedResources) {
    names two{"a", "b"};
    hosts(two);
    job.reserveTime = T0;
    char mem[] = "mem", slots[] = "slots", swp[] = "swp", tmp[] = "tmp", lic[] = "lic";
    float memAmounts[] = {1024, 2048};
    // The zero drops host a from the list and makes the word host singular; 512.9 is cut to 512,
    // not rounded.
    float oneHost[] = {0, 512.9f};
    // Used with the last member set to 1: the amount is printed as one total without hosts, 7.8
    // being cut to 7.
    float shared[] = {7.8f};
    rsvResEnt res[] = {
        {slots, 2, memAmounts, 0},  // the slot sentence already told these
        {mem, 2, memAmounts, 0},   {swp, 2, oneHost, 0},    {tmp, 2, memAmounts, 0},
        {lic, 1, shared, 1},       {lic, 2, memAmounts, 0},
    };
    job.rsvResources = res;
    job.numRsvResources = 6;
    const std::string slotLine = STAMP + ": Reserved <2> job slots on host(s) <a> <b>;\n";
    EXPECT_EQ(capture([&] { prtJobReserv(&job); }),
              slotLine + STAMP + ": Reserved <3072> MB memory on host(s) <1024MB*a> <2048MB*b>;\n" +
                  STAMP + ": Reserved <512> MB swp on host <512MB*b>;\n" + STAMP +
                  ": Reserved <3072> MB tmp on host(s) <1024MB*a> <2048MB*b>;\n" + STAMP +
                  ": Reserved <7> lic;\n" + STAMP +
                  ": Reserved <3072> lic on host(s) <1024*a> <2048*b>;\n");
    // With a limit unit, memory and swap carry its text.
    setParam(BT_ZQV_UNIT_FOR_LIMITS, "GB");
    limitUnit = 3;
    // Leaves slots, mem and swp, the first of which prints nothing of its own.
    job.numRsvResources = 3;
    EXPECT_EQ(capture([&] { prtJobReserv(&job); }),
              slotLine + STAMP + ": Reserved <3072> GB memory on host(s) <1024GB*a> <2048GB*b>;\n" +
                  STAMP + ": Reserved <512> GB swp on host <512GB*b>;\n");
}

// Memory amounts go with distinct hosts, not slots: a takes 100 although it has two slots, and b
// with 0 is left out. The total adds all three amounts, 100 + 0 + 300 = 400.
TEST_F(StartLinesTest, ReservedMemoryPerDistinctHost) {
    names slots{"a", "a", "b"};
    hosts(slots);
    job.reserveTime = T0;
    const int amounts[] = {100, 0, 300};  // the third has no distinct host
    jobReservation rsv{slots.size(), slots.data(), 3, amounts, 0, nullptr};
    EXPECT_EQ(capture([&] { prtJobReservation(&job, &rsv); }),
              STAMP + ": Reserved <3> job slots on host(s) <a> <a> <b>;\n" + STAMP +
                  ": Reserved <400> MB memory on hosts <100M*a>;\n");
    // One amount gives the singular host. With a limit unit set, the amount in the list ends in
    // that unit's text, MB, instead of the bare M.
    rsv.numRsvMem = 1;
    limitUnit = 2;
    setParam(BT_ZQV_UNIT_FOR_LIMITS, "MB");
    EXPECT_EQ(capture([&] { prtJobReservation(&job, &rsv); }),
              STAMP + ": Reserved <3> job slots on host(s) <a> <a> <b>;\n" + STAMP +
                  ": Reserved <100> MB memory on host <100MB*a>;\n");
}

// The record claims two hosts but the host array is null. The call ends the process, so gtest runs
// it in a child process and checks the exit code there.
TEST_F(StartLinesTest, HostListThatCannotBeCompressedEndsWith99) {
    job.numExHosts = 2;
    job.reserveTime = T0;
    jobReservation rsv{2, nullptr, 0, nullptr, 0, nullptr};
    EXPECT_EXIT(prtJobReservation(&job, &rsv), testing::ExitedWithCode(99), "");
}

}  // namespace
