// Allocation failures while reading job submission and modification bodies
// and remote job-control range records: every failure is reported as out of
// memory (55), and what was read is released without a leak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"

TEST(JobRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int savedUnit = limitUnit;
    limitUnit = -1;
    const int swept =
        faults::sweepEventLines(faults::eventFixtureLines("job_records.events"), true);
    EXPECT_GT(swept, 20);
    limitUnit = savedUnit;
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(JobRecordsSweep, RangeRecordFailuresAreNoMemory) {
    const std::string text = "\"c\" \"x\" 2 500 2 1 10 1 20 30 2 501 0 1 600 1 5 5 1 17";
    int rc = 0;
    faults::sweepAllocations(
        [&] {
            std::string copy = text;
            eventStateReset(copy.data());
            char *cursor = copy.data();
            rmtJobCtrlRangeRec rec{};
            rc = readRmtJobCtrlRange(&cursor, &rec);
            rmtJobCtrlRangeRec dup{};
            if (rc == 0)
                rc = copyRmtJobCtrlRange(&dup, &rec);
            freeRmtJobCtrlRange(&dup);
            freeRmtJobCtrlRange(&rec);
        },
        [&](long at, bool injected) { EXPECT_EQ(rc, injected ? ZJQE_NO_MEM : 0) << at; });
    EXPECT_TRUE(faults::noLeaksSoFar());
}
