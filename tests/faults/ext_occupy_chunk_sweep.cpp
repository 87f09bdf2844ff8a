// Allocation failures while reading the job attribute, external message,
// attached data, occupy, vacate, chunk and CPU profile records: every
// failure is reported as out of memory (55), and what was read (the occupy
// list with its requests among it) is released without a leak.
#include <gtest/gtest.h>

#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"

TEST(ExtOccupyChunkSweep, EveryFailedAllocationIsNoMemory) {
    const int swept =
        faults::sweepEventLines(faults::eventFixtureLines("ext_occupy_chunk.events"), false);
    EXPECT_EQ(swept, 13);
    EXPECT_TRUE(faults::noLeaksSoFar());
}
