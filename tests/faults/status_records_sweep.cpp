// Allocation failures while reading the job status, switch and move records
// and the per-host daemon's status records: every failure is reported as
// out of memory (55), and what was read is released without a leak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"

TEST(StatusRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int savedUnit = limitUnit;
    limitUnit = -1;
    const int swept =
        faults::sweepEventLines(faults::eventFixtureLines("status_records.events"), false);
    EXPECT_EQ(swept, 9);
    limitUnit = savedUnit;
    EXPECT_TRUE(faults::noLeaksSoFar());
}
