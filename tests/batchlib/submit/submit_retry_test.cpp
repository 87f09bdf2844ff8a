#include "batchlib/submit/submit_retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/master_call.h"
#include "tests/batchlib/submit/submit_harness.h"
#include "tests/fakes/log_capture.h"
#include "winlib/qwz_errno.h"

namespace {

// Sets a batch parameter for the life of the object.
class ParamSetting {
  public:
    ParamSetting(int row, const char *value) : row_(row) {
        std::free(batchParams[row_].value);
        batchParams[row_].value = value != nullptr ? strdup(value) : nullptr;
    }
    ~ParamSetting() {
        std::free(batchParams[row_].value);
        batchParams[row_].value = nullptr;
    }
    ParamSetting(const ParamSetting &) = delete;
    ParamSetting &operator=(const ParamSetting &) = delete;

  private:
    int row_;
};

TEST(SubmitRetryConfig, CountAndTypeListOfTheSetting) {
    struct Case {
        const char *value;
        int count;
        const char *types;  // null: no list handed back
        const char *logged;
    };
    const Case cases[] = {
        {nullptr, 0, nullptr, nullptr},
        {"RETRY_CNT[3] ERR_TYPE[BAD_XDR TIMEOUT]", 3, "1 12", nullptr},
        {"ERR_TYPE[BAD_XDR TIMEOUT] RETRY_CNT[3]", 3, "1 12", nullptr},
        {"ERR_TYPE[TIMEOUT]", 5, "12",
         "getRetryTimesAndTypes: The format for RETRY_CNT is not valid. The default value (5) "
         "will be used instead."},
        {"RETRY_CNT[80] ERR_TYPE[ALL]", 50, "154",
         "getRetryTimesAndTypes: The configured number of retries in ZJQ_VQPOST_ERR_RETRY "
         "exceeds the maximum value. The maximum value (50) will be used instead."},
        {"RETRY_CNT[2] ERR_TYPE[MSG_SYS 154 INTERNAL]", 2, "154", nullptr},
        {"RETRY_CNT[2] ERR_TYPE[83 2 FOO 155 0]", 2, "83 2", nullptr},
        {"RETRY_CNT[x] ERR_TYPE[INTERNAL]", 5, "83", "The default value (5)"},
        {"RETRY_CNT[2] ERR_TYPE[FOO]", 0, "",
         "getRetryTimesAndTypes: No valid error type defined in ZJQ_VQPOST_ERR_RETRY "
         "<RETRY_CNT[2] ERR_TYPE[FOO]>."},
        {"RETRY_CNT[4] ERR_TYPE[timeout]", 0, "", "No valid error type defined"},
        {"RETRY_CNT[4]", 0, "", "No valid error type defined"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        ParamSetting setting(BT_ZJQ_VQPOST_ERR_RETRY, c.value);
        LogCapture log;
        char *types = reinterpret_cast<char *>(1);
        EXPECT_EQ(getRetryTimesAndTypes(&types), c.count);
        if (c.types == nullptr) {
            EXPECT_EQ(types, nullptr);
        } else {
            EXPECT_STREQ(types, c.types);
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.logged));
        }
        std::free(types);
    }
}

TEST(SubmitRetryConfig, TypeWordsNamesAndListLookups) {
    struct Word {
        const char *word;
        int valid;
    };
    for (const Word &w :
         {Word{"BAD_XDR", 1}, Word{"MSG_SYS", 1}, Word{"TIMEOUT", 1}, Word{"INTERNAL", 1},
          Word{"ALL", 1}, Word{"1", 1}, Word{"154", 1}, Word{"0", 0}, Word{"155", 0},
          Word{"all", 0}, Word{"-3", 0}, Word{"", 0}, Word{"12a", 0}})
        EXPECT_EQ(isValidRetryErrType(w.word), w.valid) << w.word;
    EXPECT_EQ(isValidRetryErrType(nullptr), 0);

    EXPECT_STREQ(getRetryErrTypeName(0), "");
    EXPECT_STREQ(getRetryErrTypeName(1), "BAD_XDR");
    EXPECT_STREQ(getRetryErrTypeName(2), "MSG_SYS");
    EXPECT_STREQ(getRetryErrTypeName(12), "TIMEOUT");
    EXPECT_STREQ(getRetryErrTypeName(83), "INTERNAL");
    EXPECT_STREQ(getRetryErrTypeName(154), "154");
    const char *first = getRetryErrTypeName(7);
    EXPECT_STREQ(first, "7");
    EXPECT_EQ(getRetryErrTypeName(9), first);  // one static buffer

    LogCapture log;
    EXPECT_EQ(isRetryErrorType("1 12", 12), 1);
    EXPECT_EQ(isRetryErrorType("1 12", 2), 0);
    EXPECT_TRUE(
        LogCapture::saw("isRetryErrorType: Error type <MSG_SYS> is not defined in "
                        "ZJQ_VQPOST_ERR_RETRY."));
    EXPECT_EQ(isRetryErrorType("1 12", 1), 1);
    EXPECT_EQ(isRetryErrorType("11", 1), 0);  // numbers, not digits
    EXPECT_EQ(isRetryErrorType("154", 83), 1);
    EXPECT_EQ(isRetryErrorType("154", 0), 0);  // no error is never retried
    EXPECT_EQ(isRetryErrorType(nullptr, 12), 0);
}

TEST(SubmitRetryConfig, MasterNameCachingUnlessSetToN) {
    EXPECT_EQ(cacheMasterNameEnabled(), 1);
    for (const char *v : {"N", "n"}) {
        ParamSetting setting(BT_ZQV_CACHE_MASTER_NAME, v);
        EXPECT_EQ(cacheMasterNameEnabled(), 0);
    }
    ParamSetting setting(BT_ZQV_CACHE_MASTER_NAME, "no");
    EXPECT_EQ(cacheMasterNameEnabled(), 1);
}

// Tries scripted in the process: each fails with the next qwzerrno of the
// script (the last one repeats); the pauses are recorded.
struct ScriptedTries {
    static std::vector<int> &errors() {
        static std::vector<int> e;
        return e;
    }
    static int &made() {
        static int n = 0;
        return n;
    }
    static std::vector<int> &pauses() {
        static std::vector<int> p;
        return p;
    }
    static std::int64_t tryOnce(submitJobReq *, submitJobReply *, int) {
        const std::vector<int> &e = errors();
        const int i = made()++;
        qwzerrno = e[std::min<std::size_t>(static_cast<std::size_t>(i), e.size() - 1)];
        return -1;
    }
    static void pause(int seconds) { pauses().push_back(seconds); }

    explicit ScriptedTries(std::vector<int> script) {
        errors() = std::move(script);
        made() = 0;
        pauses().clear();
        oldTry_ = setSubmitTry_(tryOnce);
        oldSleep_ = setRetrySleep_(pause);
    }
    ~ScriptedTries() {
        setSubmitTry_(oldTry_);
        setRetrySleep_(oldSleep_);
    }
    ScriptedTries(const ScriptedTries &) = delete;
    ScriptedTries &operator=(const ScriptedTries &) = delete;

  private:
    submitTryFn oldTry_ = nullptr;
    retrySleepFn oldSleep_ = nullptr;
};

TEST(SubmitRetryTries, XdrSettingAndListedTypesDecideTheTries) {
    struct Case {
        const char *name;
        const char *errRetry;  // null: not set
        const char *xdrRetry;  // null: not set
        std::vector<int> errors;
        int tries;
        const char *logged;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, {1}, 1, nullptr},
        {"XDR 0 gives 5 retries", nullptr, "0", {1}, 6, nullptr},
        {"XDR above 50",
         nullptr,
         "70",
         {1},
         51,
         "zjq_submit_withretry(): The configured number of retries in ZJQ_VQPOST_XDR_RETRY "
         "exceeds the maximum value. The maximum value (50) will be used instead."},
        {"XDR setting, BAD_XDR not listed", "RETRY_CNT[1] ERR_TYPE[TIMEOUT]", "2", {1}, 3, nullptr},
        {"BAD_XDR listed: its count", "RETRY_CNT[1] ERR_TYPE[BAD_XDR]", "2", {1}, 2, nullptr},
        {"XDR setting without a count", nullptr, "x", {1}, 1, nullptr},
        {"XDR setting, other error", nullptr, "3", {12}, 1, nullptr},
        {"set XDR variable keeps XDR failures going",
         "RETRY_CNT[4] ERR_TYPE[TIMEOUT]",
         "x",
         {12, 1, 1, 2},
         4,
         nullptr},
        {"a different unlisted error stops",
         "RETRY_CNT[4] ERR_TYPE[TIMEOUT]",
         nullptr,
         {12, 12, 2},
         3,
         nullptr},
        {"qwzerrno 0 never retried", "RETRY_CNT[4] ERR_TYPE[ALL]", nullptr, {0}, 1, nullptr},
        {"ALL retries anything else",
         "RETRY_CNT[3] ERR_TYPE[ALL]",
         nullptr,
         {7, 83, 2, 9},
         4,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ParamSetting setting(BT_ZJQ_VQPOST_ERR_RETRY, c.errRetry);
        if (c.xdrRetry != nullptr)
            setenv("ZJQ_VQPOST_XDR_RETRY", c.xdrRetry, 1);
        else
            unsetenv("ZJQ_VQPOST_XDR_RETRY");
        ScriptedTries tries(c.errors);
        LogCapture log;
        submitJobReq req{};
        submitJobReply reply{};
        EXPECT_EQ(zjq_submit_withretry(&req, &reply, 0), -1);
        EXPECT_EQ(ScriptedTries::made(), c.tries);
        EXPECT_EQ(ScriptedTries::pauses(),
                  std::vector<int>(static_cast<std::size_t>(c.tries - 1), 3));
        if (c.logged != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.logged));
        }
    }
    unsetenv("ZJQ_VQPOST_XDR_RETRY");
}

TEST(SubmitRetryTries, RetryLinesCountFromZero) {
    ParamSetting setting(BT_ZJQ_VQPOST_ERR_RETRY, "RETRY_CNT[3] ERR_TYPE[TIMEOUT]");
    ScriptedTries tries({12});
    LogCapture log;
    const std::uint32_t savedMask = logClassMask;
    logClassMask |= LC_TRACE;
    submitJobReq req{};
    submitJobReply reply{};
    EXPECT_EQ(zjq_submit_withretry(&req, &reply, 0), -1);
    logClassMask = savedMask;
    EXPECT_TRUE(
        LogCapture::saw("zjq_submit_withretry(): Encountered the error <TIMEOUT>. Your request "
                        "will be submitted again in 3 seconds unless it has reached its retry "
                        "limit. Retries/Total: <0/3>."));
    EXPECT_TRUE(LogCapture::saw("Retries/Total: <2/3>."));
    EXPECT_FALSE(LogCapture::saw("Retries/Total: <3/3>."));
}

// End to end: subprobe submits through zjq_submit_withretry against the test
// master; the pauses are recorded, not slept.
class SubmitRetryE2E : public SubmitE2E {
  protected:
    static constexpr const char *kRetryJob = "command sleep 1\nqueue normal\ncall withretry\n";
    int submissionsSeen() const { return static_cast<int>(submissions().size()); }
};

TEST_F(SubmitRetryE2E, ListedTimeOutIsTriedAgainAfterEachPause) {
    qhb->scriptRepeat(fakes::QHB_SUBMIT, fakes::neverAnswer(), -1);
    writeConf("ZJQ_API_RECVTIMEOUT=1\n");
    const ProbeRun r =
        probe(kRetryJob, {"ZJQ_VQPOST_ERR_RETRY=RETRY_CNT[2] ERR_TYPE[TIMEOUT]", "ZJQ_NTRIES=1"});
    EXPECT_EQ(r.report["result"], "-1") << r.err;
    EXPECT_EQ(r.report["pause"], "3,3");
    EXPECT_EQ(r.report["qwzerrno"], "12");
    EXPECT_EQ(submissionsSeen(), 3);
}

TEST_F(SubmitRetryE2E, TriesStopAtAnAcceptanceOrAnUnlistedError) {
    struct Case {
        const char *name;
        std::vector<std::string> env;
        std::string pauses;
        int tries;
    };
    // The master drops the first two connections, then accepts.
    const Case cases[] = {
        {"unset: one try", {}, "", 1},
        {"listed: accepted on the third try",
         {"ZJQ_VQPOST_ERR_RETRY=RETRY_CNT[4] ERR_TYPE[ALL]"},
         "3,3",
         3},
        {"count ends the tries", {"ZJQ_VQPOST_ERR_RETRY=RETRY_CNT[1] ERR_TYPE[ALL]"}, "3", 2},
        {"not listed", {"ZJQ_VQPOST_ERR_RETRY=RETRY_CNT[4] ERR_TYPE[INTERNAL]"}, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qhb = std::make_unique<fakes::FakeQhb>();  // a master of its own per case
        writeConf("");
        qhb->script(fakes::QHB_SUBMIT, {fakes::dropConnection(), fakes::dropConnection()});
        acceptAll();
        std::vector<std::string> env = c.env;
        env.push_back("ZJQ_NTRIES=1");
        const ProbeRun r = probe(kRetryJob, env);
        EXPECT_EQ(r.report["pause"], c.pauses) << r.err;
        EXPECT_EQ(submissionsSeen(), c.tries);
        EXPECT_EQ(r.report["result"], c.tries == 3 ? "1234" : "-1");
    }
}

}  // namespace
