// Tests of the submission driver's own checks.
#include "batchlib/submit/submit_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "batchlib/records/zjq_errno.h"
#include "winlib/console.h"

namespace {

// Calls the exit value check and the console control functions directly, with no master involved.
// The first test reads the return code and zjqerrno for each list; the second reads the signal
// dispositions that the process is left with.
TEST(SuccessExitValues, WordsAreNumbersOfZeroTo255WithoutRepeats) {
    const struct {
        const char *text;
        int rc;
        int err;
    } cases[] = {
        {"0 255", 0, 0},    {"  7  ", 0, 0},  {"256", -1, 296}, {"-1", -1, 296},
        {"1 2 1", -1, 297}, {"abc", -1, 296}, {"   ", -1, 298}, {"", -1, 298},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // Cleared for each row, so an accepted list must leave 0 here and not merely the number of
        // the row before.
        zjqerrno = 0;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(checkSuccessExitValues(text.data()), c.rc);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(zjqerrno, c.err);
    }
}

TEST(ConsoleControl, HandlerThatAnswersTrueIgnoresBothEvents) {
    struct sigaction old {};
    ASSERT_TRUE(win::SetConsoleCtrlHandler([](win::DWORD) -> win::BOOL { return 1; }, 1));
    sigaction(SIGINT, nullptr, &old);
    EXPECT_EQ(old.sa_handler, SIG_IGN);
    sigaction(SIGQUIT, nullptr, &old);
    EXPECT_EQ(old.sa_handler, SIG_IGN);
    // With 0 as second argument SIGINT returns to its default, although this handler would answer
    // 1 for it.
    ASSERT_TRUE(win::SetConsoleCtrlHandler(
        [](win::DWORD ev) -> win::BOOL { return ev == win::CTRL_BREAK_EVENT ? 0 : 1; }, 0));
    sigaction(SIGINT, nullptr, &old);
    EXPECT_EQ(old.sa_handler, SIG_DFL);
    EXPECT_TRUE(win::AllocConsole());
}

}  // namespace
