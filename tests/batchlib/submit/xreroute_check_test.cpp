// The job-switch check: the job text, the method text and the exchange in
// its switch mode.
#include "batchlib/submit/xreroute_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/submit/xvet_fixture.h"

namespace {

using xvettest::XvetTest;

TEST(JobSwitchText, RangesAsATable) {
    int start[] = {1, 15}, end[] = {10, 15}, step[] = {2, 1};
    indexRangeList ranges{2, start, end, step};
    indexRangeList none{0, nullptr, nullptr, nullptr};
    const struct {
        std::int64_t jobId;
        indexRangeList *ranges;
        const char *text;
    } cases[] = {
        {1234, &ranges, "1234[1-10:2, 15]"},
        {-1, &ranges, "-1[1-10:2, 15]"},
        {(std::int64_t{3} << 32) | 77, &none, "77"},
    };
    for (const auto &c : cases) {
        jobSwitchReq req{c.jobId, c.ranges, nullptr};
        char *text = rangeJobIdToStr(&req);
        EXPECT_STREQ(text, c.text);
        std::free(text);
    }
    EXPECT_EQ(rangeJobIdToStr(nullptr), nullptr);
}

class JobSwitch : public XvetTest {
  protected:
    std::string run(int expected, const char *queue = "q1") {
        static char given[16];
        std::snprintf(given, sizeof given, "%s", queue);
        jobSwitchReq sw{1234, nullptr, given};
        char *result = nullptr;
        EXPECT_EQ(runXrerouteCheck(&sw, &result), expected) << "zjqerrno " << zjqerrno;
        EXPECT_STREQ(sw.queue, queue);  // the caller's queue is left alone
        const std::string out = result != nullptr ? result : "(none)";
        std::free(result);
        return out;
    }
};

TEST_F(JobSwitch, WithoutAProgramNothingRuns) {
    EXPECT_EQ(run(1), "(none)");
    EXPECT_EQ(std::getenv("ZJQ_SWITCH_MODIFY_FILE"), nullptr);
    EXPECT_EQ(std::getenv("ZJQ_SWITCH"), nullptr);
}

TEST_F(JobSwitch, TheCheckMayChangeTheQueueOnly) {
    present("xreroute");  // the Linux form of xreroute.exe
    program("mxvet", "cp \"$ZJQ_SWITCH_PARM_FILE\" " + server + "/parm.copy\n" +
                         "printf '%s\\n' \"$LINE\" > \"$ZJQ_SWITCH_MODIFY_FILE\"\nexit $STATUS");
    const struct {
        const char *line;
        int status;
        int rc;
        const char *queue;
    } cases[] = {
        {"ZJQ_SWITCH_QUEUE=\"q2\"", 0, 0, "q2"},
        {"ZJQ_SUB_QUEUE=\"q3\"", 0, 0, "q1"},
        {"ZJQ_SUB_JOB_NAME=\"n\"", 0, 0, "q1"},
        {"ZJQ_SWITCH_QUEUE=\"q2\"", 97, -1, "(none)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        setenv("LINE", c.line, 1);
        setenv("STATUS", std::to_string(c.status).c_str(), 1);
        EXPECT_EQ(run(c.rc), c.queue);
        EXPECT_EQ(xvettest::readFile(server + "/parm.copy"),
                  "ZJQ_SWITCH_QUEUE=\"q1\"\nZJQ_SWITCH=Y\nZJQ_SWITCH_JOB=\"1234\"\n");
        EXPECT_STREQ(std::getenv("ZJQ_SWITCH"), "Y");
        EXPECT_STREQ(std::getenv("ZJQ_SWITCH_MODIFY_FILE"), xvetDeltaFilePath(0).c_str());
        EXPECT_STREQ(std::getenv("ZJQ_SUB_MODIFY_FILE"), xvetDeltaFilePath(0).c_str());
    }
    unsetenv("LINE");
    unsetenv("STATUS");
}

TEST(JobSwitchArgs, MethodTextIsCheckedAndKept) {
    std::string many = "m(";
    for (int i = 0; i < 129; ++i) many += i > 0 ? ",a" : "a";
    many += ")";
    char *msg = nullptr;
    EXPECT_EQ(setXrerouteArgs(many.c_str(), &msg), -1);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(std::string(msg), many + ": The number of xreroute arguments exceeds 128");
    std::free(msg);
    msg = nullptr;
    EXPECT_EQ(setXrerouteArgs("m(a", &msg), -1);
    EXPECT_EQ(std::string(msg), "m(a: Parentheses specifying xreroute arguments do not match");
    std::free(msg);
    EXPECT_EQ(xrerouteAdditionalText(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(setXrerouteArgs("(x)", nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "(x): Incorrect use of xreroute argument parentheses");
    EXPECT_EQ(setXrerouteArgs("m1(a, b) m2", nullptr), 0);
    EXPECT_STREQ(xrerouteAdditionalText(), "m1(a, b) m2");
    EXPECT_STREQ(std::getenv("ZJQ_SWITCH_ADDITIONAL"), "m1(a, b) m2");
    resetXrerouteArgs();
    unsetenv("ZJQ_SWITCH_ADDITIONAL");
}

}  // namespace
