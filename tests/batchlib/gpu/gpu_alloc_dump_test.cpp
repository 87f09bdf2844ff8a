// Tests of the debug dumps of a GPU allocation.
#include "batchlib/gpu/gpu_alloc_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/fakes/gpu_test_fixture.h"
#include "tests/fakes/log_capture.h"

using namespace gpufix;

namespace {

TEST(GpuAllocDump, BasicDataLineOnlyWhenBasicDataExists) {
    LogCapture capture;
    gpuData *g = gpu(2, basic("M", 100, 7, 5, "s0", "101"));
    g->edata = ext();
    dumpGPUData(g);
    EXPECT_TRUE(LogCapture::saw(
        "[ID:2, REF: 0, MODEL:M, MTOTAL:100 MB, FACTOR: 7.5, AVAILMEM: 1000 KB, RSV: 10 KB, "
        "SOCKET: s0, NVLINK: 101"));
    EXPECT_FALSE(LogCapture::saw("TEMP:"));
    releaseGpuData(g);
    std::free(g);

    g = gpu(3);
    g->edata = ext();
    dumpGPUData(g);
    EXPECT_TRUE(LogCapture::saw("TEMP: 55"));
    releaseGpuData(g);
    std::free(g);

    dumpGPUJobData(nullptr, 12);
    EXPECT_TRUE(LogCapture::saw("dumpGPUJobData: =====Job <12> GPU ALLOC[NA]====="));
}

}  // namespace
