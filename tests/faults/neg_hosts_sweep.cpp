// Allocation failures while a host list with exclusions is resolved: every
// run either gives the full result or -1 without a result, and nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/conf/neg_hosts.h"
#include "batchlib/conf/reader_tables.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

TEST(NegHostsSweep, ResolutionSucceedsOrFailsWithoutResult) {
    emptyReaderTables(true);
    for (const char *name : {"h1", "h2", "h3", "h4"}) {
        hostInfoEnt h = hostNamed(name);
        ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    }
    // Patterns (split per range; with no matcher installed they remove
    // nothing), a host, all and a plain list.
    const char *const lists[] = {"all ~h[1,2] ~h*4", "all ~h3", "h1 h2 ~h4", "h1+1 all ~h2"};
    const char *const expected[] = {"h1 h2 h3 h4", "h1 h2 h4", "h1 h2", "h1+1 h1 h3 h4"};
    const int removed[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; i++) {
        int rc = 0;
        char *result = nullptr;
        faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                result = nullptr;
                rc = resolveBatchNegHosts(lists[i], &result, 1, nullptr);
            },
            [&](long n, bool injected) {
                if (injected && rc == -1) {
                    EXPECT_EQ(result, nullptr) << lists[i] << " allocation " << n;
                } else {
                    EXPECT_EQ(rc, removed[i]) << lists[i] << " allocation " << n;
                    EXPECT_STREQ(result != nullptr ? result : "", expected[i]) << lists[i];
                }
                std::free(result);
            });
    }
    emptyReaderTables(true);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
