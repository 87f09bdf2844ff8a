// Allocation failures while the batch configuration readers walk a file: a
// read either returns its record or fails with null and 97, and nothing
// leaks, whichever allocation fails.
#include <gtest/gtest.h>

#include <functional>

#include "batchlib/conf/file_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

TEST(ConfReadersSweep, FailedReadsReturnNullWith97) {
    // Stray text, a nameless Begin, empty sections and an unknown one share a single text, which
    // all three readers walk.
    ConfText file(
        "stray line\nBegin\nEnd\nBegin Parameters\nEnd Parameters\nBegin User\nEnd User\n"
        "Begin UserGroup\nEnd UserGroup\nBegin UserMap\nEnd UserMap\nBegin Host\nEnd Host\n"
        "Begin HostGroup\nEnd HostGroup\nBegin ComputeUnit\nEnd ComputeUnit\n"
        "Begin HostPartition\nEnd HostPartition\nBegin Unknown\nEnd Unknown\n");
    FakeCluster cluster;
    cluster.addHost({"h1", "m", {}});
    // The readers return different record types; casting each to const void * lets one table and
    // one null check serve them all.
    const struct {
        const char *what;
        std::function<const void *()> read;
    } cases[] = {
        {"parameters", [&] { return static_cast<const void *>(zjq_readparam(file.conf())); }},
        {"users",
         [&] {
             return static_cast<const void *>(zjq_readuser(file.conf(), 0, cluster.cluster()));
         }},
        {"hosts",
         [&] {
             return static_cast<const void *>(
                 zjq_readhost(file.conf(), cluster.info(), 1, cluster.cluster()));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside both callbacks because run stores the pointer that check then judges.
        const void *result = nullptr;
        const long allocations = faults::sweepAllocations(
            [&] {
                // Cleared before each run, so a 97 seen in check cannot be left over from the
                // previous allocation's failure.
                faults::clearErrors();
                result = c.read();
            },
            [&](long n, bool injected) {
                // A non-null result despite an injected failure passes too: the reader may absorb
                // the loss.
                if (!injected) {
                    EXPECT_NE(result, nullptr);
                } else if (result == nullptr) {
                    EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                }
            });
        // If a clean read makes 5 allocations, runs 1 to 5 fail, run 6 completes and 5 comes back.
        // Zero would mean nothing was exercised, -1 that the limit came first.
        EXPECT_GT(allocations, 0);
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
}

}  // namespace
