// Tests of the handler of vqshow's query time-out.
#include "cmd/vqshow/query_timeout.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryTimeOutDeath, HandlerReportsAndEnds) {
    EXPECT_EXIT(jobInfoTimeoutHandler(14), testing::ExitedWithCode(255),
                "^Timeout receiving job information from the server.\n$");
}

}  // namespace
