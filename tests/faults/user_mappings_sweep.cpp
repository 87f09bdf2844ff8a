// Allocation failures while a UserMap section is read: the users read
// either returns its record or fails with null and 97, and nothing leaks,
// whichever allocation fails.
#include <gtest/gtest.h>

#include <cstdlib>

#include "baselib/conf/shared_file.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"
#include "winlib/user_map.h"

namespace {

TEST(UserMappingsSweep, FailedReadsReturnNullWith97) {
    ConfText file(
        "Begin UserMap\nLOCAL REMOTE DIRECTION\n(all alice ghost) (u@c1 v@c9 w) export\n"
        "alice u@c1 Import\nEnd UserMap\n");
    FakeCluster cluster;
    FakeAccounts accounts("user alice 1001\n");
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    unsetenv("ZQV_EXECUTE_DOMAIN");
    char c1[] = "c1";
    char *names[] = {c1};
    sharedConf shared{nullptr, 1, names, nullptr};
    usersFileConf *result = nullptr;
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            result = zjq_readuser_ex(file.conf(), 0, cluster.cluster(), &shared);
        },
        [&](long n, bool injected) {
            if (!injected) {
                ASSERT_NE(result, nullptr);
                ASSERT_EQ(result->numUserMapping, 1);
                EXPECT_STREQ(result->userMapping[0].local, "all alice ");
                EXPECT_STREQ(result->userMapping[0].remote, "u@c1 ");
            } else if (result == nullptr) {
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
            } else {
                EXPECT_LE(result->numUserMapping, 1) << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    readerSharedConf = sharedConf{};
    ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
