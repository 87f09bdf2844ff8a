// The environment setter and its table of kept strings.
#include "baselib/runtime/env_vars.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/baselib/runtime/fresh_process.h"

namespace {

TEST(Environment, PutEnvVarReplacesItsString) {
    EXPECT_EQ(putEnvVar("QWZ_TEST_VAR", "one"), 0);
    const char *first = getenv("QWZ_TEST_VAR");
    EXPECT_STREQ(first, "one");
    EXPECT_EQ(putEnvVar("QWZ_TEST_VAR", "two"), 0);
    EXPECT_STREQ(getenv("QWZ_TEST_VAR"), "two");
    EXPECT_EQ(putEnvVar("QWZ_TEST_VAR", nullptr), 0);
    EXPECT_STREQ(getenv("QWZ_TEST_VAR"), "");
    // A name that is a prefix of another keeps its own slot.
    EXPECT_EQ(putEnvVar("QWZ_TEST", "p"), 0);
    EXPECT_STREQ(getenv("QWZ_TEST_VAR"), "");
    EXPECT_STREQ(getenv("QWZ_TEST"), "p");
    EXPECT_EQ(putEnvVar("", "x"), 0);
    EXPECT_EQ(putEnvVar(nullptr, "x"), 0);
    EXPECT_EQ(putEnvString("QWZ_TEST=q"), 0);
    EXPECT_STREQ(getenv("QWZ_TEST"), "q");
    EXPECT_EQ(putEnvString("novalue"), -1);
}

TEST(Environment, ManyNamesBeyondTheTable) {
    inFreshProcess([] {
        for (int i = 0; i < 1100; i++) {
            std::string name = "QWZ_MANY_" + std::to_string(i);
            ASSERT_EQ(putEnvVar(name.c_str(), "v"), 0);
        }
        // Names beyond the 1024 slots still reach the environment.
        EXPECT_STREQ(getenv("QWZ_MANY_1099"), "v");
        EXPECT_EQ(putEnvVar("QWZ_MANY_5", "w"), 0);
        EXPECT_STREQ(getenv("QWZ_MANY_5"), "w");
    });
}

}  // namespace
