// Error texts of the base library's numbers and of system errors.
#include "baselib/runtime/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "winlib/win_error.h"

namespace {

struct LibErrCase {
    int number;
    int masterDown;
    std::uint32_t lastError;
    const char *expected;
};

TEST(LibErrMsgTest, TextsOfNumbers) {
    const LibErrCase cases[] = {
        {0, 0, 0, "Error 0"},
        {12, 0, 0, "Communication time out"},
        {5, 0, 0, "HXD is down; try later"},
        {5, 1, 0, "Master HXD is down; try later"},
        {102, 0, 0, "Master HXD is down; try later"},
        {4, 1, 0, "Cannot locate master HXD now, try later"},
        {123, 0, 0,
         "ZAN_DISABLE_UNRESOLVABLE_HOST is configured, master will ingore unresolvable host."},
        {136, 0, 0, ""},
        {151, 0, 0, "Hxd failed to initialize cpu binding information"},
        // Numbers without a text print their catalogue number.
        {65, 0, 0, "Error -1"},
        {112, 0, 0, "Error -1"},
        {130, 0, 0, "Error -1"},
        {131, 0, 0, "Error -1"},
        // Numbers outside the table print themselves.
        {152, 0, 0, "Error 152"},
        {153, 0, 0, "Error 153"},
        {-1, 0, 0, "Error -1"},
        {1005, 0, 0, "Error 1005"},
        // System-class numbers carry the last system error's text.
        {7, 0, 10061, "A socket operation has failed: Connection refused"},
        {7, 0, 2,
         "A socket operation has failed: error 2: The system cannot find the file "
         "specified."},
        {69, 0, 10047, "File operation failed: winsock error 10047"},
        {86, 0, 0, "A system call failed: error 0"},
        {12, 0, 10061, "Communication time out"},
    };
    for (const auto &c : cases) {
        qwzerrno = c.number;
        masterHxdDown = c.masterDown;
        win::SetLastError(c.lastError);
        EXPECT_EQ(std::string(getLibErrMsg()), c.expected) << "number " << c.number;
    }
    masterHxdDown = 0;
}

TEST(LibErrMsgTest, EveryNumberWithARowHasItsOwnText) {
    const std::set<int> noText = {65, 112, 130, 131};
    std::set<std::string> seen;
    win::SetLastError(0);
    for (int n = 1; n < libErrCount; ++n) {
        if (noText.count(n) != 0 || n == 136)
            continue;
        qwzerrno = n;
        std::string text = getLibErrMsg();
        EXPECT_FALSE(text.empty()) << n;
        EXPECT_NE(text.rfind("Error ", 0), 0u) << n << ": " << text;
        // Rows differ, except 102, which is also what 5 reads as.
        EXPECT_TRUE(seen.insert(text).second) << "duplicate text at " << n;
    }
    EXPECT_EQ(libErrCount, 152);
}

TEST(LibErrMsgTest, LastErrorIsReadBeforeAnythingElse) {
    // The text of the last error set by the failing call survives into the
    // message even though composing it makes further calls.
    qwzerrno = 70;
    win::SetLastError(10060);
    EXPECT_STREQ(getLibErrMsg(), "A connect sys call failed: Connection timed out");
    win::SetLastError(10054);
    EXPECT_STREQ(getLibErrMsg(), "A connect sys call failed: Connection reset by peer");
}

TEST(SysErrMsgTest, SocketAndSystemNumbers) {
    const std::pair<std::uint32_t, const char *> cases[] = {
        {10035, "Operation would block"},
        {10046, "Protocol family not supported"},
        {10047, "winsock error 10047"},
        {10048, "Address already in use"},
        {10071, "Too many levels of remote in path"},
        {10072, "winsock error 10072"},
        {10080, "winsock error 10080"},
        {10091, "Winsock not ready"},
        {10093, "Winsock DLL not initialized"},
        {11001, "winsock error 11001"},
        {5, "error 5: Access is denied."},
        {0, "error 0"},
        {9999, "error 9999"},
    };
    for (const auto &[number, text] : cases) EXPECT_STREQ(getSysErrMsg(number), text) << number;
}

TEST(PrintLibErrorTest, PrefixAndNullPrefix) {
    qwzerrno = 3;
    testing::internal::CaptureStderr();
    printLibError("vqshow");
    printLibError(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vqshow: Bad arguments\nBad arguments\n");
}

TEST(ThreadErrnoSlotTest, OneSlotPerThreadStartingAtZero) {
    int *mine = getThreadErrnoSlot();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(*mine, 0);
    *mine = 42;
    EXPECT_EQ(getThreadErrnoSlot(), mine);
    int *other = nullptr;
    int otherValue = -1;
    std::thread t([&] {
        other = getThreadErrnoSlot();
        otherValue = other != nullptr ? *other : -1;
    });
    t.join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(otherValue, 0);
    EXPECT_EQ(*mine, 42);
    freeThreadErrnoSlot();
}

}  // namespace
