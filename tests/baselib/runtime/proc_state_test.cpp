// The process run mode, the run user ID and the clock-tick rate.
#include "baselib/runtime/proc_state.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ProcessState, RunModeAndTicks) {
    EXPECT_EQ(getProcRunMode(), 0);
    EXPECT_EQ(getUidInRunMode_(), 0);
    EXPECT_EQ(getRunUid(0, 0), 100);  // the effective ID of the platform layer
    errno = 42;
    setProcRunMode(1);
    getRunUid(0, 0);
    EXPECT_EQ(errno, 42);
    EXPECT_EQ(getProcRunMode(), 1);
    setProcRunMode(0);
    EXPECT_EQ(getClockTicks(), 1);
}

}  // namespace
