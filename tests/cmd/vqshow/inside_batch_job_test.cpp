// Tests of the inside-a-batch-job test of vqshow.
#include "cmd/vqshow/inside_batch_job.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(VqshowServices, InsideBatchJob) {
    const struct {
        const char *jobId;
        const char *interactive;
        int inside;
    } cases[] = {
        {nullptr, nullptr, 0}, {"12", nullptr, 1}, {"12", "n", 1},
        {"12", "y", 0},        {"12", "Y", 0},     {nullptr, "n", 0},
    };
    for (const auto &c : cases) {
        if (c.jobId)
            setenv("ZJQ_JOBID", c.jobId, 1);
        else
            unsetenv("ZJQ_JOBID");
        if (c.interactive)
            setenv("ZJQ_INTERACTIVE", c.interactive, 1);
        else
            unsetenv("ZJQ_INTERACTIVE");
        EXPECT_EQ(isInsideBatchJob(), c.inside)
            << (c.jobId ? c.jobId : "-") << " " << (c.interactive ? c.interactive : "-");
    }
}

}  // namespace
