// Allocation failures while administrator entries are added: each entry is
// either appended whole or refused with 55, the list keeps what it held, and
// nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/conf/group_admins.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

TEST(GroupAdminsSweep, EntriesAreAppendedWholeOrRefusedWith55) {
    // Each entry with the text the list stores for it (refused rights cut).
    const struct {
        const char *entry;
        const char *stored;
    } entries[] = {
        {"ann[full,usershares]", "ann[full,usershares]"}, {"ben[admin]", "ben"}, {"cal", "cal"}};
    groupInfoRec g{};
    std::string expected;
    const long allocations = faults::sweepAllocations(
        [&] {
            std::free(g.groupName);
            std::free(g.groupAdmin);
            g = groupInfoRec{};
            g.groupName = strdup("G");
            expected.clear();
            if (g.groupName == nullptr)
                return;
            for (const auto &e : entries) {
                faults::clearErrors();
                if (addAdminMember(&g, e.entry, "f", 1, 0, nullptr) == 1)
                    expected += (expected.empty() ? "" : " ") + std::string(e.stored);
                else
                    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << e.entry;
                EXPECT_EQ(g.groupAdmin != nullptr ? g.groupAdmin : "", expected) << e.entry;
            }
        },
        [&](long n, bool injected) {
            if (!injected) {
                EXPECT_EQ(expected, "ann[full,usershares] ben cal") << "allocation " << n;
            }
        });
    std::free(g.groupName);
    std::free(g.groupAdmin);
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
