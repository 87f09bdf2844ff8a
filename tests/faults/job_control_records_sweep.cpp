// Allocation failures while reading the checkpoint, migration, signal,
// signal action, force, migration time-out and fan-out information records:
// every failure is reported as out of memory (55), and what was read is
// released without a leak.
#include <gtest/gtest.h>

#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"

TEST(JobControlRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int swept =
        faults::sweepEventLines(faults::eventFixtureLines("job_control_records.events"), false);
    EXPECT_EQ(swept, 10);
    EXPECT_TRUE(faults::noLeaksSoFar());
}
