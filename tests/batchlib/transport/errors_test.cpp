// Tests of the batch error texts, the printing calls and the waiting notices.
#include "batchlib/transport/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "baselib/runtime/errors.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/qwz_errno.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

void setBatchParam(int row, const char *value) {
    std::free(batchParams[row].value);
    batchParams[row].value = value != nullptr ? strdup(value) : nullptr;
}

TEST(ErrorTable, EveryNumberHasItsSlotAndOnlyRetiredOnesAreEmpty) {
    const std::set<int> empty = {73, 107, 244, 245, 284, 432, 450, 806, 843};
    for (int code = 0; code < ZJQE_NERR; ++code) {
        const std::string text = zjq_errnoText(code);
        EXPECT_EQ(text.empty(), empty.count(code) == 1) << code << ": " << text;
        EXPECT_EQ(text.find("Unknown batch system error number"), std::string::npos) << code;
        zjqerrno = code;
        if (code != ZJQE_QWZ_LIB && code != ZJQE_SYS_CALL) {
            EXPECT_EQ(text, zjq_errmsg()) << code;
        }
    }
}

TEST(ErrorTable, TextsStandExactlyAsTheSystemWritesThem) {
    const struct {
        int code;
        const char *text;
    } rows[] = {
        {0, "No error"},
        {1, "No matching job found"},
        {5, "Error 5"},
        {57, "ZJQ_SHAREDIR not defined"},
        {111, "Operation not supported for a Interlink job"},
        {174, "\"others\" specified as first execution host"},
        {264, "Current sampling period has already been set to %%s,seconds. Ignored..."},
        {266, "Job is in an absolute priority enabled queue.  Cannot vqfront/vqback."},
        {712, "Incorrect use of the job array index '%' character"},
        {871, "'mps = shared' is not supported for MIG job"},
    };
    for (const auto &r : rows) {
        EXPECT_STREQ(zjq_errnoText(r.code), r.text) << r.code;
        zjqerrno = r.code;
        EXPECT_STREQ(zjq_errmsg(), r.text) << r.code;
    }
}

TEST(ErrorTable, NumbersOutsideTheTableGiveTheUnknownText) {
    for (int code : {static_cast<int>(ZJQE_NERR), -1, INT_MAX, INT_MIN}) {
        const std::string want = "Unknown batch system error number " + std::to_string(code);
        EXPECT_EQ(zjq_errnoText(code), want);
        zjqerrno = code;
        EXPECT_EQ(zjq_errmsg(), want);
    }
}

TEST(ErrorTable, GivenAndCurrentTextsUseTheirOwnBuffers) {
    zjqerrno = 900;
    const char *current = zjq_errmsg();
    const char *given = zjq_errnoText(-7);
    EXPECT_STREQ(current, "Unknown batch system error number 900");
    EXPECT_STREQ(given, "Unknown batch system error number -7");
}

TEST(ErrorTable, LibraryCallFailureCarriesTheBaseText) {
    qwzerrno = QWZE_BAD_ARGS;
    const std::string base = getLibErrMsg();
    zjqerrno = ZJQE_QWZ_LIB;
    EXPECT_EQ(zjq_errmsg(), "Failed in an ZQV library call: " + base);
    EXPECT_EQ(base, "Bad arguments");
    // The given-number lookup shows only the table text.
    EXPECT_STREQ(zjq_errnoText(ZJQE_QWZ_LIB), "Failed in an ZQV library call");
}

TEST(ErrorTable, SystemCallFailureCarriesTheSystemText) {
    zjqerrno = ZJQE_SYS_CALL;
    errno = ENOENT;
    EXPECT_EQ(zjq_errmsg(), std::string("System call failed: ") + std::strerror(ENOENT));
    errno = 0;
    EXPECT_STREQ(zjq_errmsg(), "System call failed:unknown system error 0");
    errno = -3;
    EXPECT_STREQ(zjq_errmsg(), "System call failed:unknown system error -3");
}

TEST(ErrorPrinting, PrefixColonTextAndNewline) {
    const struct {
        const char *prefix;
        int code;
        bool newline;
        const char *out;
    } rows[] = {
        {"vqshow", 1, true, "vqshow: No matching job found\n"},
        {nullptr, 1, true, "No matching job found\n"},
        {"vqshow", 432, true, "vqshow: \n"},
        {"vqshow", 806, false, "vqshow: "},
        {"vqshow", 1, false, "vqshow: No matching job found"},
        {"", 1, true, ": No matching job found\n"},
    };
    for (const auto &r : rows) {
        zjqerrno = r.code;
        CaptureStderr();
        if (r.newline)
            zjq_printerr(r.prefix);
        else
            zjq_printerrNoNewline(r.prefix);
        EXPECT_EQ(GetCapturedStderr(), r.out) << r.code << " " << (r.prefix ? r.prefix : "null");
    }
}

TEST(ErrorPrinting, SystemTextIsTheOneOfTheFailedCall) {
    zjqerrno = ZJQE_SYS_CALL;
    errno = EACCES;
    CaptureStderr();
    zjq_printerr("vqshow");
    EXPECT_EQ(GetCapturedStderr(),
              std::string("vqshow: System call failed: ") + std::strerror(EACCES) + "\n");
}

TEST(ErrorPrinting, PrintTextWritesWhatIsGiven) {
    const struct {
        const char *prefix;
        const char *text;
        const char *out;
    } rows[] = {
        {"vqshow", "job 12 gone", "vqshow: job 12 gone\n"},
        {nullptr, "job 12 gone", "job 12 gone\n"},
        {"vqshow", nullptr, "vqshow: "},
        {nullptr, nullptr, ""},
    };
    for (const auto &r : rows) {
        CaptureStderr();
        zjq_printText(r.prefix, r.text, 99);
        EXPECT_EQ(GetCapturedStderr(), r.out);
    }
}

TEST(ErrorPrinting, DupIsAnOwnedCopyOfTheComposedText) {
    zjqerrno = 57;
    char *withPrefix = zjq_errmsgDup("vqshow");
    char *bare = zjq_errmsgDup(nullptr);
    ASSERT_NE(withPrefix, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(withPrefix, "vqshow: ZJQ_SHAREDIR not defined");
    EXPECT_STREQ(bare, "ZJQ_SHAREDIR not defined");
    std::free(withPrefix);
    std::free(bare);

    zjqerrno = -2;
    char *unknown = zjq_errmsgDup("x");
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown, "x: Unknown batch system error number -2");
    std::free(unknown);
}

TEST(Notices, BuiltInConfiguredOrSilenced) {
    using NoticeFn = void (*)();
    const struct {
        NoticeFn fn;
        int row;
        const char *builtIn;
    } notices[] = {
        {noticeDown, BT_ZJQ_QHB_DOWN_MSG, "ZQV is down. Please wait ...\n"},
        {noticeBusy, BT_ZJQ_QHB_BUSY_MSG, "ZQV is processing your request. Please wait ...\n"},
        {noticeConnectFail, BT_ZJQ_QHB_CONNECT_FAIL_MSG,
         "Cannot connect to ZQV. Please wait ...\n"},
        // The retry line follows the built-in text on the same line.
        {noticeQueryMax, BT_ZJQ_QHB_QUERY_RETRY_MSG,
         "Batch system concurrent query limit exceeded ... "},
    };
    const struct {
        const char *configured;
        const char *out;  // null: the built-in text
    } settings[] = {
        {nullptr, nullptr},
        {"Site busy, hold on", "Site busy, hold on\n"},
        {"", ""},
    };
    for (const auto &n : notices) {
        for (const auto &s : settings) {
            setBatchParam(n.row, s.configured);
            CaptureStderr();
            n.fn();
            EXPECT_EQ(GetCapturedStderr(), s.out != nullptr ? s.out : n.builtIn)
                << batchParams[n.row].name << " = " << (s.configured ? s.configured : "unset");
        }
        setBatchParam(n.row, nullptr);
    }
}

}  // namespace
