// Process-information files: the path, the line format and a job's usage.
#include "baselib/proc/tpq_info.h"

#include <gtest/gtest.h>
#include <inttypes.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/runtime/log_class.h"
#include "tests/fakes/log_capture.h"
#include "winlib/identity.h"

namespace {

const char *tpqTestHost() {
    return "hosta";
}
const char *tpqNoHost() {
    return nullptr;
}

class TpqInfo : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = setTPQHostNameFn(tpqTestHost);
        tpqResetInfoDir_();
    }
    void TearDown() override {
        setTPQHostNameFn(saved_);
        tpqResetInfoDir_();
    }
    tpqHostNameFn saved_ = nullptr;
};

TEST_F(TpqInfo, PathFollowsTheFirstValuesGiven) {
    struct Case {
        const char *infoDir, *debug, *logDir;
        std::string want;
    } cases[] = {
        {nullptr, nullptr, nullptr, "/tmp/tpq.info.hosta"},
        {"/info", "y", "/logs", "/info/tpq.info.hosta"},
        {nullptr, "y", "/logs", "/logs/tpq.info.hosta"},
        {nullptr, "y", nullptr, "/tmp/tpq.info.hosta." + std::to_string(nt::getuid())},
    };
    for (const Case &c : cases) {
        tpqResetInfoDir_();
        const char *path = getTPQInfoDirFor(c.infoDir, c.debug, c.logDir);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path, c.want);
        // The path is kept: other values give the first one again.
        EXPECT_EQ(std::string(getTPQInfoDirFor("/other", nullptr, nullptr)), c.want);
        EXPECT_EQ(std::string(getTPQInfoDir()), c.want);
    }
    // The table's own values are back in place.
    EXPECT_EQ(tpqParams[TPQ_ZAN_TPQ_INFODIR].value, nullptr);
    EXPECT_EQ(tpqParams[TPQ_ZAN_HXD_DEBUG].value, nullptr);
    EXPECT_STREQ(tpqParams[TPQ_ZQV_TPQ_IGNORE_SPECIAL_PROCESS].name,
                 "ZQV_TPQ_IGNORE_SPECIAL_PROCESS");
    EXPECT_EQ(tpqParams[TPQ_PARAM_COUNT].name, nullptr);
}

TEST_F(TpqInfo, NoHostNameGivesNoPathAndKeepsNothing) {
    setTPQHostNameFn(tpqNoHost);
    EXPECT_EQ(getTPQInfoDir(), nullptr);
    setTPQHostNameFn(tpqTestHost);
    EXPECT_STREQ(getTPQInfoDir(), "/tmp/tpq.info.hosta");
}

TEST(TpqLine, FormatHasThirteenFields) {
    char fmt[128];
    EXPECT_EQ(tpqLineFormat(fmt), 13);
    EXPECT_EQ(std::string(fmt), std::string("%d %d %d %d %lu %lu %ld %ld %") + PRIu64 + " %" +
                                    PRIu64 + " %" + PRIu64 + " %d %d\n");
    char line[256];
    snprintf(line, sizeof line, fmt, 1, -2, 3, 4, 5ul, 6ul, -7l, 8l, UINT64_C(18446744073709551615),
             UINT64_C(10), UINT64_C(11), 12, 13);
    EXPECT_STREQ(line, "1 -2 3 4 5 6 -7 8 18446744073709551615 10 11 12 13\n");
    EXPECT_EQ(tpqStubTrue_(), 1);
    EXPECT_EQ(tpqStubFalse_(), 0);
}

TEST(TpqJobInfo, EndedProcessGivesNoneAndLogsIt) {
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    LogCapture logs;
    std::uint32_t saved = logClassMask;
    logClassMask |= LC_TPQ;
    int pid = child;
    EXPECT_EQ(getJInfo_(nullptr, &pid), nullptr);
    logClassMask = saved;
    EXPECT_TRUE(
        LogCapture::saw("lib.tpq/getJInfo_(): procGetRusage_() failed or the "
                        "corresponding job<PID=" +
                        std::to_string(child) + "> has been killed"));
    freeJInfo(nullptr);
}

}  // namespace
