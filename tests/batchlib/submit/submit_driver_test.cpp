// Tests of the submission driver's own checks.
#include "batchlib/submit/submit_driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/acct_map.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/transport/init.h"
#include "winlib/console.h"

namespace {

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
    ASSERT_TRUE(win::SetConsoleCtrlHandler(
        [](win::DWORD ev) -> win::BOOL { return ev == win::CTRL_BREAK_EVENT ? 0 : 1; }, 0));
    sigaction(SIGINT, nullptr, &old);
    EXPECT_EQ(old.sa_handler, SIG_DFL);
    EXPECT_TRUE(win::AllocConsole());
}

// The later jobs of a pack file without per-job checks keep the directory
// the first job found and read no account map; with the checks on, each job
// reads its own.
TEST(UserInfo, PackJobsWithoutChecksTakeTheCachedDirectory) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path first =
        fs::temp_directory_path() / ("zqv-userinfo-a-" + std::to_string(getpid()));
    const fs::path second =
        fs::temp_directory_path() / ("zqv-userinfo-b-" + std::to_string(getpid()));
    fs::create_directories(first);
    fs::create_directories(second);
    // The working directory is told by PWD when it names the directory.
    const auto enter = [](const fs::path &dir) {
        fs::current_path(dir);
        setenv("PWD", fs::current_path().c_str(), 1);
    };
    const std::string oldPwd = std::getenv("PWD") ? std::getenv("PWD") : "";
    submitReq wire{};
    submitJobReq req{};
    enter(first);
    ASSERT_EQ(getUserInfo(&wire, &req), 0);
    const std::string firstDir = wire.subcwd;

    enter(second);
    const int oldMode = packMode, oldSwitch = packMxvet;
    char *const mapBefore = acctMapText;
    packMode = 1;
    packMxvet = 0;
    EXPECT_EQ(getUserInfo(&wire, &req), 0);
    EXPECT_EQ(wire.subcwd, firstDir);
    EXPECT_EQ(acctMapText, mapBefore);  // the map was not read again

    packMxvet = 1;
    EXPECT_EQ(getUserInfo(&wire, &req), 0);
    EXPECT_EQ(fs::path(wire.subcwd), fs::canonical(second));

    packMode = 0;
    EXPECT_EQ(getUserInfo(&wire, &req), 0);
    EXPECT_EQ(fs::path(wire.subcwd), fs::canonical(second));
    packMode = oldMode;
    packMxvet = oldSwitch;
    std::free(wire.subcwd);
    fs::current_path(old);
    setenv("PWD", oldPwd.c_str(), 1);
    fs::remove_all(first);
    fs::remove_all(second);
}

}  // namespace
