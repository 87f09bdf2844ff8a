// Tests of the visibility rule of vqshow's job records.
#include "cmd/vqshow/job_visibility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A job is visible to its owner and to listed users, or to everyone while no list is set.
TEST(JobVisibility, VisibilityRule) {
    RunOptions opts;
    std::strcpy(opts.callerUserName, "ann");
    EXPECT_EQ(isJobVisible(opts, "bob"), 1) << "without the parameter every job is visible";
    opts.secureJobInfoUsers = "bob, annette  carl";
    EXPECT_EQ(isJobVisible(opts, "ann"), 1) << "own job";
    // Names in the list match whole, between commas or runs of blanks, so "annette" does not admit
    // "ann".
    EXPECT_EQ(isJobVisible(opts, "bob"), 0) << "ann is only part of a listed name";
    EXPECT_EQ(isJobVisible(opts, nullptr), 0);
    std::strcpy(opts.callerUserName, "carl");
    EXPECT_EQ(isJobVisible(opts, "bob"), 1);
    std::strcpy(opts.callerUserName, "bob");
    EXPECT_EQ(isJobVisible(opts, "zed"), 1);
}

}  // namespace
