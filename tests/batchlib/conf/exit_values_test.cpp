// Requeue and success exit-value lists.
#include "batchlib/conf/exit_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

struct Checked {
    int rc;
    std::string form;  // "<none>" when no form was handed out
    int error;
};

Checked requeueCheck(const std::string &text, int caller) {
    char *form = nullptr;
    zjqerrno = 0;
    const int rc = requeueEValuesCheck(&form, text.c_str(), "zjq.queues", "night", 7, caller);
    Checked out{rc, form != nullptr ? form : "<none>", zjqerrno};
    std::free(form);
    return out;
}

TEST(GetNextExitValueWord, SplitsAtParentheses) {
    const struct {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"1 EXCLUDE(2 3)", {"1", "EXCLUDE(", "2", "3", ")"}},
        {"EXCLUDE( 2 3 )", {"EXCLUDE(", "2", "3", ")"}},
        {"a)b )x", {"a", ")b", ")x"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        char *cursor = text.data();
        std::vector<std::string> got;
        for (char *w; (w = getNextExitValueWord(&cursor)) != nullptr;) got.emplace_back(w);
        EXPECT_EQ(got, c.words) << c.text;
    }
}

TEST(RequeueEValuesCheck, ConfigurationCallers) {
    const struct {
        const char *name;
        const char *text;
        int caller;
        int rc;
        const char *form;
        const char *message;  // a line that must be logged, or null
    } cases[] = {
        {"all with exclusions", "all ~1 ~2", EXIT_CALLER_QUEUE, 0, "all ~1 ~2", nullptr},
        {"exclusive part", "1 2 EXCLUDE(3 4)", EXIT_CALLER_QUEUE, 0, "1 2 EXCLUDE( 3 4 )", nullptr},
        {"number beside all", "all 5", EXIT_CALLER_QUEUE, -1, "all",
         "requeueEValuesCheck: File zjq.queues in section Queue ending at line 7: requeue exit "
         "value <5> for queue <night> with \"all\"; ignoring"},
        {"all in the other part", "all EXCLUDE(5)", EXIT_CALLER_QUEUE, 0, "all EXCLUDE( 5 )",
         nullptr},
        {"exclusion without all", "~5", EXIT_CALLER_QUEUE, -1, "<none>",
         "requeueEValuesCheck: File zjq.queues in section Queue ending at line 7: No valid "
         "requeue exit values <~5> for queue <night>; ignoring"},
        {"repeated value", "1 1", EXIT_CALLER_QUEUE, -1, "1",
         "requeue exit value <1> for queue <night> is repeated; ignoring"},
        {"zero never repeats", "0 0", EXIT_CALLER_QUEUE, 0, "0 0", nullptr},
        {"all twice", "all all", EXIT_CALLER_QUEUE, -1, "all",
         "requeue exit value <all> for queue <night> is repeated; ignoring"},
        {"above 255", "256 3", EXIT_CALLER_QUEUE, -1, "3",
         "requeue exit value <256> for queue <night> is not an integer between 0-255; ignoring"},
        {"negative", "-1 3", EXIT_CALLER_QUEUE, -1, "3", "requeue exit value <-1> for queue"},
        {"profile", "x 4", EXIT_CALLER_APP, -1, "4",
         "requeueEValuesCheck: REQUEUE_EXIT_VALUES <x> of application profile <night> in "
         "<zjq.queues> is not an integer between 0-255; ignoring"},
        {"parameters refuse 99", "99 5", EXIT_CALLER_PARAMS, -1, "5",
         "requeueEValuesCheck: File zjq.queues in the Parameters section ending at line 7: "
         "Requeue exit value <99> must be an integer between 1-98 or 100-255; ignoring"},
        {"parameters refuse 0", "0 5", EXIT_CALLER_PARAMS, -1, "5",
         "Requeue exit value <0> must be an integer between 1-98 or 100-255"},
        {"parameters refuse EXCLUDE", "EXCLUDE(5)", EXIT_CALLER_PARAMS, -1, "5",
         "Requeue exit value <EXCLUDE(> must be an integer between 1-98 or 100-255"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        const Checked r = requeueCheck(c.text, c.caller);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        EXPECT_EQ(r.form, c.form) << c.name;
        EXPECT_EQ(r.error, c.rc == 0 ? 0 : ZJQE_ERROR_98) << c.name;
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.name;
        }
    }
}

TEST(RequeueEValuesCheck, CommandLineStopsAtTheFirstFinding) {
    const struct {
        const char *text;
        const char *stderrText;
        int error;
    } cases[] = {
        {"1 x", "x: ", 299}, {"1 1", "1: ", 300},  {"all 3", "3: ", 301},     {"~3", "~3: ", 302},
        {"", ": ", 303},     {"EXCLUDE", "", 333}, {"all all", "all: ", 300},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        const Checked r = requeueCheck(c.text, EXIT_CALLER_CMDLINE);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.text;
        EXPECT_EQ(r.rc, -1) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.form, "<none>") << c.text;
    }
}

std::vector<requeueExitValue> built(const char *text, int mode, int *count, int *warning) {
    requeueExitValue *values = nullptr;
    zjqerrno = 0;
    *count = buildRequeueExitValues(&values, text, warning, mode);
    std::vector<requeueExitValue> out;
    for (int i = 0; values != nullptr && i < *count; i++) out.push_back(values[i]);
    std::free(values);
    return out;
}

bool sameValues(const std::vector<requeueExitValue> &got,
                const std::vector<requeueExitValue> &want) {
    if (got.size() != want.size())
        return false;
    for (std::size_t i = 0; i < got.size(); i++)
        if (got[i].value1 != want[i].value1 || got[i].value2 != want[i].value2 ||
            (want[i].value1 != REQUEUE_END_MARK && got[i].value3 != want[i].value3))
            return false;
    return true;
}

TEST(BuildRequeueExitValues, ElementsAsTheyTravel) {
    const requeueExitValue mark{REQUEUE_END_MARK, 0, 0};
    const struct {
        const char *text;
        int mode;
        std::vector<requeueExitValue> want;
        int warning;
    } cases[] = {
        {"1 2 EXCLUDE( 3 4 )", 0, {{0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {1, 4, 1}, mark}, 0},
        {"all ~0", 0, {{0, INT_MAX, 1}, {0, 2147483646, 1}, mark}, 0},
        {"all ~7", 0, {{0, INT_MAX, 1}, {0, -7, 1}, mark}, 0},
        {"5 6", REQUEUE_BUILD_ALL_EXCLUSIVE, {{1, 5, 1}, {1, 6, 1}, mark}, 0},
        {"", 0, {mark}, 0},
        {"5 300 5 x", 0, {{0, 5, 1}, mark}, 1},
    };
    for (const auto &c : cases) {
        int count = 0;
        int warning = -1;
        const auto got = built(c.text, c.mode, &count, &warning);
        EXPECT_EQ(count, static_cast<int>(c.want.size())) << c.text;
        EXPECT_TRUE(sameValues(got, c.want)) << c.text;
        EXPECT_EQ(warning, c.warning) << c.text;
    }
}

TEST(BuildRequeueExitValues, StrictModeFails) {
    const struct {
        const char *text;
        int error;
    } cases[] = {{"5 300", 299}, {"5 ~256", 299}, {"5 5", 300}};
    for (const auto &c : cases) {
        int count = 0;
        int warning = 0;
        built(c.text, REQUEUE_BUILD_STRICT, &count, &warning);
        EXPECT_EQ(count, -1) << c.text;
        EXPECT_EQ(zjqerrno, c.error) << c.text;
    }
}

std::string allValues() {
    std::string text;
    for (int v = 255; v >= 0; v--) text += std::to_string(v) + (v > 0 ? " " : "");
    return text;
}

TEST(ExitValueLists, AllValuesFitEveryChecker) {
    const std::string text = allValues();
    const Checked r = requeueCheck(text, EXIT_CALLER_QUEUE);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.form, text);
    int count = 0;
    int warning = 0;
    const auto values = built(r.form.c_str(), REQUEUE_BUILD_STRICT, &count, &warning);
    ASSERT_EQ(count, 257);
    EXPECT_EQ(values[0].value2, 255);
    EXPECT_EQ(values[255].value2, 0);
    EXPECT_EQ(values[256].value1, REQUEUE_END_MARK);
    char *form = nullptr;
    EXPECT_EQ(successEValueCheck(&form, text.c_str(), "zjq.queues", "night", 7, 0), 0);
    EXPECT_EQ(std::string(form), text + " ");
    std::free(form);
}

TEST(SuccessEValueCheck, Findings) {
    const struct {
        const char *name;
        const char *text;
        int caller;
        int rc;
        const char *form;
        const char *message;
    } cases[] = {
        {"values kept with a blank after each", "0 5 255", 0, 0, "0 5 255 ", nullptr},
        {"repeat", "5 5", 0, -1, "5 ",
         "successEValueCheck: File zjq.queues in section Queue ending at line 7: Success exit "
         "value <5> for queue <night> is repeated. Ignoring"},
        {"bad value", "5 256", 0, -1, "5 ",
         "Success exit value <256> for queue <night> is not an integer between 0-255. Ignoring"},
        {"nothing valid", "x y", 0, -1, " ",
         "successEValueCheck: File zjq.queues in section Queue ending at line 7: "
         "SUCCESS_EXIT_VALUES <x y> for queue <night> are not valid. Ignoring"},
        {"profile repeat", "1 1", 1, -1, "1 ",
         "successEValueCheck: Success exit value <1> for application profile <night> in "
         "<zjq.queues> is repeated; ignoring"},
        {"profile nothing valid", "x", 1, -1, " ",
         "successEValueCheck: SUCCESS_EXIT_VALUES <x> are not valid for application profile "
         "<night> in <zjq.queues>; ignoring"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        char *form = nullptr;
        zjqerrno = 0;
        EXPECT_EQ(successEValueCheck(&form, c.text, "zjq.queues", "night", 7, c.caller), c.rc)
            << c.name;
        ASSERT_NE(form, nullptr) << c.name;
        EXPECT_STREQ(form, c.form) << c.name;
        std::free(form);
        EXPECT_EQ(zjqerrno, c.rc == 0 ? 0 : ZJQE_ERROR_98) << c.name;
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.name;
        }
    }
    char *form = nullptr;
    EXPECT_EQ(successEValueCheck(&form, nullptr, "f", "q", 1, 0), -1);
    EXPECT_EQ(form, nullptr);
}

}  // namespace
