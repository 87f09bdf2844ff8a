// Tests of the system-management options parser, job ID texts and GPU mode
// names.
#include "batchlib/client/sys_mgmt_req.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SmrCase {
    const char *text;
    int rc;
    std::uint32_t flags;
    int cnMem;
    int level;
    int smt;
};

class SysMgmtReqTest : public ::testing::TestWithParam<SmrCase> {};

TEST_P(SysMgmtReqTest, ParsesOrRefuses) {
    const SmrCase &c = GetParam();
    sysMgmtReq rec{};
    EXPECT_EQ(parseSysMgmtReq(c.text, &rec), c.rc) << c.text;
    if (c.rc == 0) {
        EXPECT_EQ(rec.flags, c.flags);
        EXPECT_EQ(rec.cn_mem, c.cnMem);
        EXPECT_EQ(rec.core_isolation, c.level);
        EXPECT_EQ(rec.smt, c.smt);
    }
    std::free(rec.alloc_flags);
    std::free(rec.req);
}

INSTANTIATE_TEST_SUITE_P(
    Items, SysMgmtReqTest,
    ::testing::Values(
        SmrCase{"qxw=y:step_cgroup=n:core_isolation=0:cn_mem=1024:smt=4", 0,
                SMR_QXW_YES | SMR_STEP_CGROUP_NO | SMR_CORE_ISOLATION0 | SMR_SMT, 1024, 0, 4},
        SmrCase{"\" qxw=N : core_isolation=3 \"", 0, SMR_QXW_NO | SMR_CORE_ISOLATION, 0, 3, 0},
        SmrCase{"step_cgroup=Y::", 0, SMR_STEP_CGROUP_YES, 0, 0, 0},
        SmrCase{"core_isolation=7", 779, 0, 0, 0, 0}, SmrCase{"cn_mem=0", 780, 0, 0, 0, 0},
        SmrCase{"smt=-1", 813, 0, 0, 0, 0}, SmrCase{"smt=2x", 813, 0, 0, 0, 0},
        SmrCase{"qxw", 776, 0, 0, 0, 0}, SmrCase{"qxw=", 776, 0, 0, 0, 0},
        SmrCase{"=y", 776, 0, 0, 0, 0}, SmrCase{"color=red", 782, 0, 0, 0, 0},
        SmrCase{"QXW=y", 782, 0, 0, 0, 0}, SmrCase{"qxw=maybe", 777, 0, 0, 0, 0},
        SmrCase{"step_cgroup=yes", 778, 0, 0, 0, 0}, SmrCase{"", 35, 0, 0, 0, 0},
        SmrCase{"   ", 35, 0, 0, 0, 0}));

TEST(SysMgmtReq, KeepsTextAllocFlagsAndWhatCameBeforeAnError) {
    sysMgmtReq rec{};
    rec.flags = 0x100;  // not cleared by the parser
    EXPECT_EQ(parseSysMgmtReq("alloc_flags=gpumps smt:qxw=y:bad=1", &rec), 782);
    EXPECT_STREQ(rec.alloc_flags, "gpumps smt");
    EXPECT_STREQ(rec.req, "alloc_flags=gpumps smt:qxw=y:bad=1");
    EXPECT_EQ(rec.flags, 0x100u | SMR_QXW_YES);
    EXPECT_EQ(parseSysMgmtReq(nullptr, &rec), 35);
    std::free(rec.alloc_flags);
    std::free(rec.req);
}

TEST(StrToJobId, NumbersAndIndexes) {
    struct {
        const char *text;
        std::int64_t id;
    } cases[] = {
        {"1234", 1234}, {"1234[5]", (std::int64_t{5} << 32) + 1234},
        {"0", -1},      {"-3", -1},
        {"12[-1]", -1}, {"12[", -1},
        {"abc", -1},    {nullptr, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(strToJobId(c.text), c.id) << (c.text ? c.text : "(null)");
    }
}

}  // namespace
