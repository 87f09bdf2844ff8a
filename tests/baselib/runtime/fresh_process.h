// Running a test body in a fresh copy of the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Runs body in a fresh copy of the test program, so that process-wide state
// (the environment table, the reference-code counter) starts as it does in a
// new process whatever ran before.
template <typename F>
inline void inFreshProcess(F body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
