// Allocation failures in the configuration reader's record copies, its
// substitutes for files never read and the live-reconfiguration entries:
// each run either completes or reports the failure as its contract says,
// leaves no half-made record reachable, and leaks nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/live_entries.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/conf/value_texts.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/reader_results.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// One entry of the table run by the test below. Since judge also releases what the run made, it
// may be called only once per run, and prepare must come before the next one.
struct SweepCase {
    const char *what;
    std::function<void()> prepare;  // the state a run starts from (not swept)
    std::function<void()> run;      // the call swept
    // True when the call's outcome is whole, or, with injected, a failure
    // reported as the contract says.
    std::function<bool(bool injected)> judge;
};

class RecordCopySweep : public ReaderResultsTest {};

// All cases share the locals declared here, which their lambdas capture by reference, so the table
// must be used inside this function. State is handed from run to judge through rc, text, khz,
// group, target and the reader's own tables.
TEST_F(RecordCopySweep, FailuresAreReportedAndReleased) {
    ns_setNoLookup_();
    FakeCluster cluster;
    cluster.addModel("fast", 12.5f);
    for (const char *name : {"h1", "h2", "h3"}) cluster.addHost({name, "fast", {}});
    // The reader is given the configuration of a local cluster; the last line of the test takes it
    // back before the cluster goes out of scope.
    setReaderClusterConf(cluster.cluster());

    hostInfoEnt source;
    initHostInfoEnt(&source);
    source.host = strdup("h1");
    // The count must match the two arrays allocated next, as the copy has nothing else to tell it
    // their length.
    source.numLoadIndices = 2;
    source.loadSched = static_cast<float *>(std::calloc(2, sizeof(float)));
    source.loadStop = static_cast<float *>(std::calloc(2, sizeof(float)));
    // The mark is put in the last element, so a copy that stops after the first one is noticed.
    source.loadStop[1] = 4.5f;
    source.windows = strdup("8:00-18:00");
    source.textFigure = strdup("t");
    source.affinity = strdup("Y");
    hostInfoEnt target;
    int rc = 0;
    int khz = 0;
    char *text = nullptr;
    groupInfoRec *group = nullptr;

    // Leaves h3 out, though the cluster knows it, so that the "new cluster host" case has one to
    // add.
    auto twoHostsRead = [] {
        ASSERT_EQ(handleHostMem(), 0);
        for (const char *name : {"h1", "h2"}) {
            hostInfoEnt h = hostNamed(name);
            ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        }
        // The result is filled from the table only after both hosts are in it, so table and result
        // start out with the same two.
        mirrorHostsResult();
    };
    // Gives one group, g1, in both the table and the result; the case that uses it brings in g2 as
    // the second.
    auto oneGroupRead = [] {
        ASSERT_EQ(handleUserMem(), 0);
        putUserGroup("g1", "u1 ");
        mirrorUsersResult();
    };
    const SweepCase cases[] = {
        {"host copy", [&] { initHostInfoEnt(&target); },
         [&] { rc = copyHostInfo(&target, &source); },
         [&](bool injected) {
             const bool whole = rc == 0 && std::strcmp(target.host, "h1") == 0 &&
                                target.loadStop[1] == 4.5f &&
                                std::strcmp(target.affinity, "Y") == 0;
             // Checking each pointer for null shows that a copy that failed midway took back the
             // parts it had already made.
             const bool failed = rc == -1 && zjqerrno == ZJQE_NO_MEM && target.host == nullptr &&
                                 target.loadSched == nullptr && target.windows == nullptr &&
                                 target.textFigure == nullptr && target.affinity == nullptr;
             // Runs on success and failure alike, after the two flags have been worked out from
             // the fields it releases.
             freeHostInfoEnt(&target);
             return injected ? failed : whole;
         }},
        {"default host kept and applied", [&] { initHostInfoEnt(&target); },
         [&] {
             // The flag 1 keeps a copy of the host given and 0 applies the kept one, so a run
             // covers two copies. If keeping fails, applying is not tried and rc stays -1.
             rc = assignHostDefaultValue(&source, 1);
             if (rc == 0)
                 rc = assignHostDefaultValue(&target, 0);
         },
         [&](bool injected) {
             const bool whole = rc == 0 && std::strcmp(target.host, "h1") == 0;
             // A failed copy forgets the kept host.
             const bool failed = rc == -1 && zjqerrno == ZJQE_NO_MEM && target.host == nullptr &&
                                 assignHostDefaultValue(nullptr, 0) == -1;
             freeHostInfoEnt(&target);
             // Gives up the kept host after every run, so that the next run and the leak check
             // start with none.
             assignHostDefaultValue(nullptr, 1);
             return injected ? failed : whole;
         }},
        {"default user", [] { ASSERT_EQ(handleUserMem(), 0); }, [&] { rc = setDefaultUser(); },
         [&](bool injected) {
             // The pointer is read when judging, not when the table of cases is built, because the
             // reader's memory is set up later by prepare.
             const usersFileConf *conf = readerUsersConf;
             const bool whole =
                 rc == 0 && conf->numUsers == 1 && std::strcmp(conf->users[0].user, "default") == 0;
             // Two reports are accepted: -1 with 97, or 0 with 55. In both, neither the table nor
             // the result may hold a user.
             const bool failed =
                 conf->numUsers == 0 && readerTabs.numUsers == 0 &&
                 ((rc == -1 && zjqerrno == ZJQE_ERROR_97) || (rc == 0 && zjqerrno == ZJQE_NO_MEM));
             return injected ? failed : whole;
         }},
        {"default hosts", [] { ASSERT_EQ(handleHostMem(), 0); },
         [&] { rc = setDefaultHost(cluster.info()); },
         [&](bool injected) {
             // All three cluster hosts must be in the table, h3 with the factor 12.5 of its model
             // "fast". The count is tested first, so the lookup is dereferenced only when the
             // hosts are there.
             const bool whole =
                 rc == 0 && readerTabs.numHosts == 3 && findHostEnt("h3")->cpuFactor == 12.5f;
             return injected ? rc == -1 && zjqerrno == ZJQE_NO_MEM : whole;
         }},
        {"new cluster host", twoHostsRead, [&] { rc = LiC_updateNewHost("h3"); },
         [&](bool injected) {
             const hostsFileConf *conf = readerHostsConf;
             // The host names are compared as pointers: the result's third entry must share its
             // string with the table's record, not hold a copy of its own.
             const bool whole =
                 rc == 0 && conf->numHosts == 3 && conf->hosts[2].host == findHostEnt("h3")->host;
             // addHost failing gives 1; no official name for lack of memory
             // gives 0 with 55; the result that cannot grow -1.  The result
             // never holds a host the table does not.
             const bool failed = (rc == 1 || rc == -1 || (rc == 0 && zjqerrno == ZJQE_NO_MEM)) &&
                                 conf->numHosts == 2 && zjqerrno == ZJQE_NO_MEM;
             return injected ? failed : whole;
         }},
        {"user group brought in", oneGroupRead, [&] { group = LiC_addGroupInfoEnt("g2"); },
         [&](bool injected) {
             const bool whole = group != nullptr && readerUsersConf->numUgroups == 2 &&
                                std::strcmp(group->groupName, "g2") == 0;
             // Table and result must both still count one group; if one had grown alone, the two
             // would no longer agree.
             const bool failed = group == nullptr && zjqerrno == ZJQE_NO_MEM &&
                                 readerUsersConf->numUgroups == 1 && readerTabs.numUgroups == 1;
             return injected ? failed : whole;
         }},
        {"trimmed copy", [] {}, [&] { text = dupTrimBlanks("  a b  "); },
         [&](bool injected) {
             // Only the outer blanks go; the one between a and b stays.
             const bool whole = text != nullptr && std::strcmp(text, "a b") == 0;
             const bool failed = text == nullptr;
             std::free(text);
             text = nullptr;
             return injected ? failed : whole;
         }},
        {"CPU frequency", [] {}, [&] { rc = parseCpuFrequency("2.5GHz", &khz); },
         [&](bool injected) {
             // 2.5 GHz is 2500000 kHz. No one resets khz between runs, so after the clean run has
             // set it, the 0 wanted on failure must come from the parser.
             return injected ? rc == -1 && khz == 0 && zjqerrno == ZJQE_NO_MEM
                             : rc == 0 && khz == 2500000;
         }},
    };
    for (const SweepCase &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        faults::clearErrors();
        c.run();
        // A first run outside the sweep proves that the case works at all; if it does not, the
        // test stops here, since a sweep would say nothing.
        ASSERT_TRUE(c.judge(false));
        // Each run starts from a state prepared outside the sweep.
        c.prepare();
        const long allocations = faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                c.run();
            },
            [&](long n, bool injected) {
                EXPECT_TRUE(c.judge(injected)) << "allocation " << n;
                // The state for the next run is made here, in the check, so its allocations are
                // not among those made to fail.
                c.prepare();
            });
        EXPECT_GT(allocations, 0);
        // The last check has prepared a state that no run will use. It is released, along with the
        // tables, before leaks are looked for, so each case answers only for itself.
        releaseResults();
        emptyReaderTables(false);
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
    freeHostInfoEnt(&source);
    setReaderClusterConf(nullptr);
}

}  // namespace
