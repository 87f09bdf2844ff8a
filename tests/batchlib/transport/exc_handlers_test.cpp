// Tests of the exception handler registry.
#include "batchlib/transport/exc_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"

namespace {

// What the handlers saw, in order: "<handler>:<argument text>".
std::vector<std::string> calls;

int firstHandler(void *arg) {
    calls.push_back("first:" + std::string(static_cast<const char *>(arg)));
    return 7;
}

int secondHandler(void *arg) {
    calls.push_back("second:" + std::string(static_cast<const char *>(arg)));
    return 0;
}

class ExcRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        if (exceptionTable == nullptr) {
            ASSERT_EQ(initExceptionTable(), 0);
        }
    }
};

TEST(ExcRegistryAbsent, CatchFailsAndRaiseDoesNothing) {
    hTab *saved = exceptionTable;
    exceptionTable = nullptr;
    zjqerrno = 0;
    EXPECT_EQ(zjq_catch("K", firstHandler), -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    char arg[] = "a";
    zjq_raise("K", arg);
    EXPECT_TRUE(calls.empty());
    exceptionTable = saved;
}

TEST_F(ExcRegistry, KeyMustBeGiven) {
    for (const char *key : {static_cast<const char *>(nullptr), ""}) {
        zjqerrno = 0;
        EXPECT_EQ(zjq_catch(key, firstHandler), -1);
        EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    }
}

TEST_F(ExcRegistry, RaiseCallsTheHandlerOfItsKeyWithTheArgument) {
    ASSERT_EQ(zjq_catch("ONE", firstHandler), 0);
    ASSERT_EQ(zjq_catch("TWO", secondHandler), 0);
    char a1[] = "x1";
    char a2[] = "x2";
    zjq_raise("TWO", a2);
    zjq_raise("ONE", a1);
    EXPECT_EQ(calls, (std::vector<std::string>{"second:x2", "first:x1"}));
}

TEST_F(ExcRegistry, SecondHandlerReplacesTheFirst) {
    ASSERT_EQ(zjq_catch("SAME", firstHandler), 0);
    ASSERT_EQ(zjq_catch("SAME", secondHandler), 0);
    char arg[] = "y";
    zjq_raise("SAME", arg);
    EXPECT_EQ(calls, std::vector<std::string>{"second:y"});
}

TEST_F(ExcRegistry, RaiseWithoutAHandlerDoesNothing) {
    ASSERT_EQ(zjq_catch("CLEARED", firstHandler), 0);
    ASSERT_EQ(zjq_catch("CLEARED", nullptr), 0);
    char arg[] = "z";
    for (const char *key : {"NEVER_REGISTERED", "CLEARED", "", static_cast<const char *>(nullptr)})
        zjq_raise(key, arg);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ExcRegistry, KeysAreCaseSensitiveAndCopied) {
    std::string key = "Mixed";
    ASSERT_EQ(zjq_catch(key.c_str(), firstHandler), 0);
    key = "Other";  // the registry keeps its own copy of the key
    char arg[] = "m";
    zjq_raise("MIXED", arg);
    EXPECT_TRUE(calls.empty());
    zjq_raise("Mixed", arg);
    EXPECT_EQ(calls, std::vector<std::string>{"first:m"});
}

void recordingPrinter(int options, char *msgBuf) {
    calls.push_back("usage:" + std::to_string(options) + ":" + (msgBuf != nullptr ? msgBuf : "-"));
}

// The usage handler reaches the submission usage printer only through the
// printer registered from above; raised through the registry it passes both
// members of the record unchanged.
TEST_F(ExcRegistry, UsageHandlerPassesTheRecordToTheRegisteredPrinter) {
    char buf[] = "msg";
    submitUsageExc exc{0x12, buf};
    SubmitUsagePrinter saved = setSubmitUsagePrinter(nullptr);
    EXPECT_EQ(usageExceptionHandler(&exc), 0);
    EXPECT_TRUE(calls.empty());

    EXPECT_EQ(setSubmitUsagePrinter(recordingPrinter), nullptr);
    ASSERT_EQ(zjq_catch("ZJQ_BAD_VQPOSTARGS", usageExceptionHandler), 0);
    zjq_raise("ZJQ_BAD_VQPOSTARGS", &exc);
    submitUsageExc noBuf{7, nullptr};
    EXPECT_EQ(usageExceptionHandler(&noBuf), 0);
    EXPECT_EQ(usageExceptionHandler(nullptr), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"usage:18:msg", "usage:7:-"}));
    EXPECT_EQ(setSubmitUsagePrinter(saved), recordingPrinter);
}

}  // namespace
