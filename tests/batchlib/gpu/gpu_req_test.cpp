// Tests of GPU requirement strings and GPU vendor codes.
#include "batchlib/gpu/gpu_req.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/gpu/gpu_vendor.h"

namespace {

struct ReqCase {
    const char *text;
    int rc;
    const char *normalised;  // gpuReqToStr of the result; null: writes nothing
};

class GpuReqTest : public ::testing::TestWithParam<ReqCase> {};

TEST_P(GpuReqTest, ParsesAndWritesBack) {
    const ReqCase &c = GetParam();
    gpuReq req;
    initGpuReq(&req);
    ASSERT_EQ(parseGpuReq(c.text, &req), c.rc) << c.text;
    if (c.rc != 0) {
        return;
    }
    char *text = gpuReqToStr(&req);
    if (c.normalised == nullptr) {
        EXPECT_EQ(text, nullptr) << c.text;
    } else {
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_STREQ(text, c.normalised) << c.text;
        // The normalised text reads back to itself.
        gpuReq again;
        initGpuReq(&again);
        EXPECT_EQ(parseGpuReq(text, &again), 0) << text;
        char *twice = gpuReqToStr(&again);
        EXPECT_STREQ(twice, text);
        std::free(twice);
    }
    std::free(text);
}

INSTANTIATE_TEST_SUITE_P(
    Items, GpuReqTest,
    ::testing::Values(
        ReqCase{"num=2/task:mps=yes,shared:j_exclusive=no:gmodel=M-16", 0,
                "num=2/task:mps=yes,shared:j_exclusive=no:gmodel=M-16.00"},
        ReqCase{"num=2/host:mode=EXCLUSIVE_PROCESS:mps=per_socket", 0,
                "num=2/host:mode=exclusive_process:mps=per_socket"},
        ReqCase{" num = 1 :mode=shared:mps=default", 0, "num=1:mode=shared:mps=yes"},
        ReqCase{"\"num=1:mode=shared\"", 0, "num=1:mode=shared"},
        ReqCase{"num=4:gtile='!'", 0, "num=4:gtile='!'"},
        ReqCase{"num=4:gtile=2", 0, "num=4:gtile=2"}, ReqCase{"mps=no,nocvd", 0, "mps=no"},
        ReqCase{"mps=per_gpu, nocvd ,shared", 0, "mps=per_gpu,shared,nocvd"},
        ReqCase{"num=1:nvlink=yes", 0, "num=1:glink=yes"},
        ReqCase{"num=1:gmem=1024", 0, "num=1:gmem=1024.00"},
        ReqCase{"num=1:gmodel=M-2G", 0, "num=1:gmodel=M-2048.00"},
        ReqCase{"num=1:gmodel=ModelX", 0, "num=1:gmodel=ModelX"},
        ReqCase{"num=1:aff=no:block=yes:gpack=no", 0, "num=1:aff=no:block=yes:gpack=no"},
        ReqCase{"num=1:gvendor=AMD", 0, "num=1:gvendor=amd"},
        ReqCase{"num=1:mig=3/2", 0, "num=1:mig=3/2"}, ReqCase{"num=1:mig=3", 0, "num=1:mig=3/3"},
        ReqCase{"aff=yes", 0, nullptr}, ReqCase{"::", 0, nullptr},
        // Refusals.
        ReqCase{"num=0", 756, nullptr}, ReqCase{"num=2147483647", 756, nullptr},
        ReqCase{"num=2/Task", 755, nullptr}, ReqCase{"num=x/Task", 755, nullptr},
        ReqCase{"num=x/task", 756, nullptr}, ReqCase{"gmodel=M", 755, nullptr},
        ReqCase{"mig=3", 755, nullptr}, ReqCase{"num=3:gtile=2", 800, nullptr},
        ReqCase{"num=3:gtile=0", 800, nullptr}, ReqCase{"mps=no,shared", 758, nullptr},
        ReqCase{"mps=,shared", 758, nullptr}, ReqCase{"mps=yes,", 758, nullptr},
        ReqCase{"mps=yes,other", 758, nullptr}, ReqCase{"mps=maybe", 758, nullptr},
        ReqCase{"num=1:nvlink=yes:glink=yes", 869, nullptr},
        ReqCase{"num=1:nvlink=no", 801, nullptr}, ReqCase{"num=1:glink=no", 866, nullptr},
        ReqCase{"mode=bogus", 757, nullptr}, ReqCase{"j_exclusive=maybe", 763, nullptr},
        ReqCase{"num=1:gmem=0", 799, nullptr}, ReqCase{"num=1:gmem=lots", 799, nullptr},
        ReqCase{"num=1:gmodel=-16", 798, nullptr}, ReqCase{"num=1:gmodel=M-0", 798, nullptr},
        ReqCase{"num=1:gmodel=M-abc", 798, nullptr},
        ReqCase{"num=1:gmodel=M0123456789012345678901234567890123456789012345678901-1G", 798,
                nullptr},
        ReqCase{"block=maybe", 862, nullptr}, ReqCase{"gpack=x", 863, nullptr},
        ReqCase{"aff=x", 814, nullptr}, ReqCase{"gvendor=intel", 867, nullptr},
        ReqCase{"num=1:mig=5", 870, nullptr}, ReqCase{"foo=1", 755, nullptr},
        ReqCase{"num", 755, nullptr}, ReqCase{"num= ", 755, nullptr}, ReqCase{"\"", 755, nullptr}));

TEST(GpuReq, ParsedMembers) {
    gpuReq req;
    initGpuReq(&req);
    ASSERT_EQ(parseGpuReq("num=2/task:mps=per_gpu,nocvd:mig=7/1", &req), 0);
    EXPECT_EQ(req.num, 2);
    EXPECT_EQ(req.numUnit, GPU_NUM_PER_TASK);
    EXPECT_EQ(req.mps, 0x14);
    EXPECT_EQ(req.mode, 4);
    EXPECT_EQ(req.j_exclusive, -1);
    EXPECT_EQ(req.block, -1);
    EXPECT_EQ(req.migGI, 7);
    EXPECT_EQ(req.migCI, 1);

    initGpuReq(&req);
    ASSERT_EQ(parseGpuReq("aff=yes", &req), 0);
    EXPECT_EQ(req.num, -1);
    EXPECT_EQ(req.mps, -1);
    EXPECT_EQ(req.aff, 1);
}

TEST(GpuReq, NullArgumentsAndUnsetRecord) {
    gpuReq req;
    initGpuReq(&req);
    EXPECT_EQ(parseGpuReq(nullptr, &req), 35);
    EXPECT_EQ(parseGpuReq("num=1", nullptr), 35);
    EXPECT_EQ(gpuReqToStr(nullptr), nullptr);
    EXPECT_EQ(gpuReqToStr(&req), nullptr);
}

TEST(GpuVendor, CodesAndNames) {
    EXPECT_EQ(getGpuVendorCode("NVidia"), 2);
    EXPECT_EQ(getGpuVendorCode("amd"), 1);
    EXPECT_EQ(getGpuVendorCode("intel"), -1);
    EXPECT_EQ(getGpuVendorCode(nullptr), -1);
    EXPECT_STREQ(getGpuVendorName(2), "nvidia");
    EXPECT_STREQ(getGpuVendorName(1), "amd");
    EXPECT_EQ(getGpuVendorName(3), nullptr);
}

TEST(GpuVendor, CheckAgainstRequirement) {
    struct {
        int mps, mode, migGI, gvendor;
        const char *vendor;
        int rc;
        int gvendorAfter;
    } cases[] = {
        {-1, 3, -1, -1, "amd", 868, 2},   // exclusive_process is NVIDIA only
        {1, 4, -1, 1, nullptr, 868, 1},   // mps with AMD already chosen
        {-1, 4, 1, -1, nullptr, 0, 2},    // mig picks NVIDIA
        {-1, 4, -1, -1, "intel", 0, -1},  // unknown name stays unknown
        {-1, 4, -1, -1, "AMD", 0, 1},    {-1, 4, -1, 2, "amd", 868, 2},
        {-1, 4, -1, 2, "nvidia", 0, 2},
    };
    for (const auto &c : cases) {
        gpuReq req;
        initGpuReq(&req);
        req.mps = c.mps;
        req.mode = c.mode;
        req.migGI = c.migGI;
        req.gvendor = c.gvendor;
        EXPECT_EQ(checkGpuVendor(&req, c.vendor), c.rc) << (c.vendor ? c.vendor : "(null)");
        EXPECT_EQ(req.gvendor, c.gvendorAfter);
    }
    EXPECT_EQ(checkGpuVendor(nullptr, "amd"), 0);
}

TEST(GpuModeName, OnlyTwoModesHaveNames) {
    EXPECT_STREQ(gpuModeName(0), "shared");
    EXPECT_STREQ(gpuModeName(3), "exclusive_process");
    EXPECT_EQ(gpuModeName(1), nullptr);
    EXPECT_EQ(gpuModeName(4), nullptr);
}

}  // namespace
