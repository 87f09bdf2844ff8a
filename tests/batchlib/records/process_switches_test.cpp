// The process-wide switches of the batch library.
#include "batchlib/records/process_switches.h"

#include <gtest/gtest.h>

namespace {

// The checks for 0 need a process in which no switch has been set yet. Each setter returns the
// value it was given.
TEST(Switches, SettersAndGetters) {
    EXPECT_EQ(isLargeClusterMode(), 0);
    EXPECT_EQ(isLargeClusterMode2(), 0);
    setLargeClusterMode(1);
    EXPECT_EQ(isLargeClusterMode(), 1);
    EXPECT_EQ(isLargeClusterMode2(), 0);
    EXPECT_EQ(setLargeClusterMode2(5), 5);
    EXPECT_EQ(isLargeClusterMode2(), 5);

    const struct {
        int (*set)(int);
        int (*get)();
    } rows[] = {{setProcessSwitch3, getProcessSwitch3},
                {setProcessSwitch4, getProcessSwitch4},
                {setProcessSwitch5, getProcessSwitch5}};
    // The switches get 30, 31 and 32. If they shared storage, the first would read 32 after the
    // loop instead of 30.
    int value = 30;
    for (const auto &r : rows) {
        EXPECT_EQ(r.get(), 0);
        EXPECT_EQ(r.set(value), value);
        EXPECT_EQ(r.get(), value);
        value++;
    }
    // Each switch is its own.
    EXPECT_EQ(getProcessSwitch3(), 30);
    EXPECT_EQ(getProcessSwitch5(), 32);
}

}  // namespace
