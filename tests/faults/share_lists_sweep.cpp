// Allocation failures while share lists are parsed and stored: each run ends
// with the whole result or with -1 (0 for a group) and zjqerrno 55, and
// nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/conf/share_lists.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"

namespace {

// The names and shares belong to the caller, so the check turns them into one text first and then
// frees them, whole result or not.
TEST(ShareListsSweep, ParseEndsWithTheListOrOutOfMemory) {
    const int line = 3;
    int count = 0;
    char **names = nullptr;
    int *shares = nullptr;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            zjqerrno = 0;
            // An entry with 0 shares is left out and the word after the last bracket is ignored,
            // so four entries and "tail" give three pairs.
            count = zjq_parseShares("[alice, 3] [default, 1] [bob, 0] [carol, 2] tail", "f", &line,
                                    &names, &shares, "", nullptr, 0);
        },
        [&](long n, bool injected) {
            std::string got;
            // With a count of -1 the loop does not run, so the arrays are not touched after a
            // failure.
            for (int i = 0; i < count; i++) {
                got += std::string(names[i]) + "=" + std::to_string(shares[i]) + " ";
                std::free(names[i]);
            }
            // Neither pointer is cleared between runs. The parser must therefore set both each
            // time, or this would free the arrays of the run before; the null expected below is
            // its doing too.
            std::free(names);
            std::free(shares);
            if (!injected || count >= 0) {
                EXPECT_EQ(got, "alice=3 default=1 carol=2 ") << "allocation " << n;
            } else {
                EXPECT_EQ(count, -1) << "allocation " << n;
                EXPECT_EQ(names, nullptr);
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

// The group outlives the runs, so each check empties it again; entries left over would be counted
// in the next run.
TEST(ShareListsSweep, GroupKeepsNoHalfStoredEntries) {
    const int line = 3;
    groupInfoRec group{};
    // The name is a literal and is never freed here, unlike the entries stored in the group.
    group.groupName = const_cast<char *>("eng");
    int stored = 0;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            zjqerrno = 0;
            stored = doUserGroupShares(&group, "[alice, 3] [bob, 1]", "f", &line, 0);
        },
        [&](long n, bool injected) {
            if (!injected || stored == 1) {
                ASSERT_EQ(group.numUserShares, 2) << "allocation " << n;
                EXPECT_STREQ(group.userShares[1].shareUser, "bob");
            } else {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
                // A failure on the second entry must also take back the first: alice may not stay
                // behind when bob cannot be stored.
                EXPECT_EQ(group.numUserShares, 0);
                EXPECT_EQ(group.userShares, nullptr);
            }
            // Each entry owns its user name, so the names go before the array that holds them.
            // After a failure the count is 0 and the array null, and nothing is freed.
            for (int i = 0; i < group.numUserShares; i++) std::free(group.userShares[i].shareUser);
            std::free(group.userShares);
            // Null and 0 together make the group empty for the next run.
            group.userShares = nullptr;
            group.numUserShares = 0;
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
