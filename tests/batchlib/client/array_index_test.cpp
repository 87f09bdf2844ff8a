// Job-array index part of a job name.
#include "batchlib/client/array_index.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Parses job names with an index part and checks the error code, the list of ranges and the limit
// that come back. parseJobArrayIndex hands the caller a linked list, which countOf measures
// through next and freeIdxRangeList releases. One test runs a table of good and bad names, the
// other looks at the contents and order of the nodes.
int countOf(const idxRangeNode *list) {
    int n = 0;
    for (; list != nullptr; list = list->next) {
        n++;
    }
    return n;
}

TEST(ParseJobArrayIndex, ErrorsAndCounts) {
    // 1-10 gives 10 indices and 20-30:5 gives 20, 25 and 30, so the total is 13: a maxCount of 13
    // passes and 12 fails with 135. A suffix such as %4 replaces the total as the limit.
    const struct {
        const char *name;
        int maxCount;
        int error;
        int ranges;  // ranges returned when error is 0
        int limit;   // the limit afterwards
    } cases[] = {
        {"job", 1000, 0, 0, INT_MAX},
        {"/grp[1]/job", 1000, 0, 0, INT_MAX},  // the '[' is before the last '/'
        {"job[1-10,20-30:5]", 1000, 0, 2, 13},
        {"job[1-10,20-30:5]", 13, 0, 2, 13},
        {"job[1-10,20-30:5]", 12, 135, 0, 13},
        {"job[1-10]%4", 1000, 0, 1, 4},
        {"/a/b/job[5]", 1000, 0, 1, 1},
        {"job[1-]", 1000, 294, 0, INT_MAX},
        {"job[1- ] ", 1000, 294, 0, INT_MAX},
        {"job[4-]%2", 1000, 135, 0, 2},
        {"job[1-99999999999]", 1000, 135, 0, INT_MAX},
        {"job[1,x]", 1000, 42, 0, INT_MAX},
        {"job[0]", 1000, 42, 0, INT_MAX},
        {"job[1]\xc3\xa9", 1000, 134, 0, INT_MAX},
        // Wide ranges are summed without overflowing.
        {"job[1-2147483646,1-2147483646]", INT_MAX, 135, 0, INT_MAX},
    };
    for (const auto &c : cases) {
        // Start values that no row expects from a parsed index part, so an output left alone can
        // be told from one that was set.
        int error = -1;
        int limit = -5;
        idxRangeNode *list = parseJobArrayIndex(c.name, &error, &limit, c.maxCount);
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(countOf(list), c.ranges) << c.name;
        if (c.error == 0 && c.ranges == 0) {
            EXPECT_EQ(limit, -5) << c.name;  // no index part: untouched
        } else if (c.error != 134 && c.error != 294) {
            EXPECT_EQ(limit, c.limit) << c.name;
        }
        freeIdxRangeList(list);
    }
}

TEST(ParseJobArrayIndex, ReturnsTheRangesInOrder) {
    int error = -1;
    int limit = 0;
    // One index for 3 and two for 7-9:2, which are 7 and 9, make the limit 3.
    idxRangeNode *list = parseJobArrayIndex("grp/job[3,7-9:2]", &error, &limit, 100);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(list->start, 3);
    EXPECT_EQ(list->end, 3);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->start, 7);
    EXPECT_EQ(list->next->end, 9);
    EXPECT_EQ(list->next->step, 2);
    EXPECT_EQ(list->next->next, nullptr);
    EXPECT_EQ(limit, 3);
    freeIdxRangeList(list);
    // A null list is a valid argument.
    freeIdxRangeList(nullptr);
}

}  // namespace
