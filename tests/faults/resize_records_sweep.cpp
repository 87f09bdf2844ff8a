// Allocation failures while reading the job resize and data-staging
// records: every failure is reported as out of memory (55), and what was
// read is released without a leak.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/resize_records.h"
#include "batchlib/records/zjq_errno.h"

#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"

TEST(ResizeRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int swept =
        faults::sweepEventLines(faults::eventFixtureLines("resize_records.events"), true);
    EXPECT_EQ(swept, 12);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

// The affinity field of a resize release: when its text cannot be made for
// want of memory the writer fails with 54 and writes nothing of the field.
TEST(ResizeRecordsSweep, AffinityTextWithoutMemoryFailsTheWrite) {
    char text[] = "{s;1;[16.67;hostA(0;/0/0/0:c:s:0;)(0;/0/1/0:c:s:0;)]}{}";
    affinityJobData *affinity = parseAffinityAllocField(text);
    ASSERT_NE(affinity, nullptr);
    char host[] = "hostA";
    char user[] = "alice";
    char cmd[] = "cmd";
    char *hosts[] = {host};
    jobResizeReleaseLog rec{1, 0, 2, 3, 4, user, cmd, 1, hosts, affinity, 5, 0, nullptr};
    const std::string before = " 1 0 2 3 4 \"alice\" \"cmd\" 1 \"hostA\"";
    std::string out;
    int rc = 0;
    const long n = faults::sweepAllocations(
        [&] {
            char *buf = nullptr;
            std::size_t len = 0;
            FILE *fp = open_memstream(&buf, &len);
            ASSERT_NE(fp, nullptr);
            rc = writeJobResizeRelease(fp, &rec);
            std::fclose(fp);
            out.assign(buf, len);
            std::free(buf);
        },
        [&](long at, bool injected) {
            if (injected) {
                EXPECT_EQ(rc, ZJQE_SYS_CALL) << at;
                EXPECT_EQ(out, before) << at;
            } else {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(out, before + " \"" + text + "\" 5 0\n");
            }
        });
    EXPECT_GT(n, 0);
    freeAffinityJobData(affinity);
    std::free(affinity);
    EXPECT_TRUE(faults::noLeaksSoFar());
}
