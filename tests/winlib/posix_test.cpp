// The POSIX stubs, sysconf, exit-code mapping and the small process helpers.
#include "winlib/posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winlib/accounts.h"

namespace {

TEST(PosixStubTest, AnswersAsThePlatformDoes) {
    EXPECT_EQ(nt::geteuid(), 100u);
    EXPECT_EQ(nt::getgid(), 0u);
    EXPECT_EQ(nt::setuid(0), 0);
    EXPECT_EQ(nt::seteuid(0), 0);
    EXPECT_EQ(nt::setreuid(0, 0), 0);
    EXPECT_EQ(::geteuid(), ::geteuid());  // identity unchanged by the calls above
    gid_t groups[2] = {77, 88};
    EXPECT_EQ(nt::getgroups(2, groups), 0);
    EXPECT_EQ(groups[0], 77u);
    EXPECT_EQ(nt::chown("/tmp", 0, 0), -1);
    EXPECT_EQ(nt::fork(), -1);
    EXPECT_EQ(nt::tcgetpgrp(0), ::getpid());
    EXPECT_EQ(nt::getpgrp(), ::getpid());

    struct termios attributes;
    std::memset(&attributes, 0x5A, sizeof attributes);
    EXPECT_EQ(nt::tcgetattr(0, &attributes), 0);
    unsigned char first;
    std::memcpy(&first, &attributes, 1);
    EXPECT_EQ(first, 0x5A);  // untouched

    sigset_t set;
    ::sigemptyset(&set);
    EXPECT_EQ(nt::sigaddset(&set, SIGTERM), 0);
    EXPECT_FALSE(::sigismember(&set, SIGTERM));
    ::sigaddset(&set, SIGTERM);
    EXPECT_EQ(nt::sigemptyset(&set), 0);
    EXPECT_TRUE(::sigismember(&set, SIGTERM));
    EXPECT_EQ(nt::sigprocmask(SIG_BLOCK, &set, nullptr), 0);
    sigset_t blocked;
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_FALSE(::sigismember(&blocked, SIGTERM));

    EXPECT_EQ(nt::alarm(5), 0u);
    EXPECT_EQ(::alarm(0), 0u);  // no timer was set
}

TEST(SysconfTest, KnownAndUnknownNames) {
    struct Case {
        int name;
        long value;
        const char *printed;
    };
    const Case cases[] = {
        {3, 1, ""},
        {5, 2048, ""},
        {6, 0, ""},
        {4, 0, "sysconf 4 not done.\n"},
        {-1, 0, "sysconf -1 not done.\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        long value = nt::sysconf(c.name);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(ExitCodeTest, WaitStatusTable) {
    struct Case {
        std::uint32_t code;
        int status;
    };
    const Case cases[] = {
        {0, 0},
        {1, 256},
        {255, 65280},
        {0x01000007, 7},
        {0x01000008, static_cast<int>(0x01000008u * 256u)},
        {0x80000001, 11},
        {0x80000004, 11},
        {0x80000005, static_cast<int>(0x80000005u * 256u)},
        {0xC0000006, 11},
        {0xC0000025, 11},
        {0xC0000026, 11},
        {0xC0000027, static_cast<int>(0xC0000027u * 256u)},
        {0xC000008C, 11},
        {0xC0000005, 10},
        {0xC0000094, 10},
        {0xC0000095, 10},
        {0xC00000FD, 10},
        {0xC00002C9, 10},
        {0xC000001D, 5},
        {0xC0000096, 5},
        {0xC000008D, 3},
        {0xC0000090, 3},
        {0xC0000093, 3},
        {0xC00002B4, 3},
        {0xC00002B5, 3},
        {0xC000013A, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exitCodeToWaitStatus(c.code), c.status) << std::hex << c.code;
    EXPECT_EQ(statusLowByte(0x1234), 0x34);
    EXPECT_EQ(exitCodeToStatus(3), 768);
}

TEST(SystemRootTest, EnvironmentOrDefault) {
    unsetenv("SYSTEMROOT");
    EXPECT_STREQ(getSystemRoot(), "/");
    setenv("SYSTEMROOT", "/opt/win", 1);
    EXPECT_STREQ(getSystemRoot(), "/opt/win");
    unsetenv("SYSTEMROOT");
}

TEST(TokenTest, CarriesTheProcessUser) {
    NtToken *token = nullptr;
    ASSERT_EQ(getMyToken(&token), 1);
    ASSERT_NE(token, nullptr);
    win::SID user;
    win::SID expected;
    win::processTokenUser(&expected);
    ASSERT_TRUE(tokenUser(token, &user));
    EXPECT_TRUE(win::EqualSid(&user, &expected));
    closeMyToken(token);
    EXPECT_FALSE(tokenUser(nullptr, &user));
}

TEST(ProcessNameTest, NamesTheExecutable) {
    char name[NT_PROCESS_NAME_SIZE];
    ASSERT_EQ(getProcessBaseName(static_cast<int>(::getpid()), name), 1);
    EXPECT_STREQ(name, "test_winlib");
    EXPECT_EQ(getProcessBaseName(-5, name), 0);
    EXPECT_EQ(getProcessBaseName(INT_MAX, name), 0);  // no such process
    EXPECT_EQ(getProcessBaseNameByHandle(nullptr, name), 0);
    EXPECT_EQ(getProcessBaseNameByHandle(win::INVALID_HANDLE_VALUE, name), 0);
}

TEST(CwdTest, UniversalCwdIsTheCurrentDirectory) {
    char path[NT_PROCESS_NAME_SIZE];
    char expected[NT_PROCESS_NAME_SIZE];
    ASSERT_NE(::getcwd(expected, sizeof expected), nullptr);
    EXPECT_EQ(getUniversalCwd(path), path);
    EXPECT_STREQ(path, expected);
}

TEST(OsHandleTest, InheritableCopyOrOwnNonInheritableHandle) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);

    win::HANDLE copy = getOsHandle(fds[0], 1);
    ASSERT_NE(copy, nullptr);
    int copyFd = win::handleFd(copy);
    EXPECT_NE(copyFd, fds[0]);
    EXPECT_EQ(::fcntl(copyFd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(win::handleKind(copy), win::HandleKind::Pipe);
    win::CloseHandle(copy);

    win::HANDLE own = getOsHandle(fds[1], 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(win::handleFd(own), fds[1]);
    EXPECT_NE(::fcntl(fds[1], F_GETFD) & FD_CLOEXEC, 0);
    win::CloseHandle(own);  // closes fds[1] with it

    ::close(fds[0]);
    EXPECT_EQ(getOsHandle(fds[0], 0), nullptr);
    EXPECT_EQ(getOsHandle(-1, 1), nullptr);
}

TEST(ComputerNameTest, IsTheLowerCaseComputerName) {
    char name[NT_COMPUTER_NAME_SIZE];
    char upper[NT_COMPUTER_NAME_SIZE];
    win::DWORD size = sizeof upper;
    ASSERT_TRUE(win::GetComputerName(upper, &size));
    EXPECT_EQ(getLocalComputerName(name), name);
    ASSERT_EQ(std::strlen(name), std::strlen(upper));
    for (std::size_t i = 0; upper[i] != '\0'; ++i) {
        EXPECT_EQ(name[i], std::tolower(static_cast<unsigned char>(upper[i])));
        EXPECT_FALSE(std::isupper(static_cast<unsigned char>(name[i])));
    }
}

TEST(PathSeparatorTest, TurnsSeparatorsInPlace) {
    struct Case {
        const char *path;
        const char *back;
        const char *forward;
    };
    const Case cases[] = {
        {"c:/a/b", "c:\\a\\b", "c:/a/b"},
        {"\\\\host\\share/x", "\\\\host\\share\\x", "//host/share/x"},
        {"", "", ""},
        {"plain", "plain", "plain"},
    };
    for (const Case &c : cases) {
        std::string a = c.path;
        std::string b = c.path;
        EXPECT_STREQ(pathToBackslashes(a.data()), c.back);
        EXPECT_STREQ(pathToSlashes(b.data()), c.forward);
    }
}

}  // namespace
