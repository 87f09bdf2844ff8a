// Tests of the network-drive table: connections, cancels and UNC forms.
#include "winlib/net_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "winlib/win_path.h"

namespace {

// The steps share one table, so each relies on the drives connected before it. The path is
// rewritten in its own buffer: leading blanks go, server and share become a drive from Z:
// downwards, and the rest is kept.
TEST(NetDriveTest, UncPathsAreConnectedAndTurnedBack) {
    char path[NT_UNIVERSAL_PATH_MAX] = "  \\\\fs1\\home\\alice\\work";
    ASSERT_EQ(getNetUseConnection(path), 0);
    EXPECT_STREQ(path, "Z:\\alice\\work");

    // The same share keeps its drive; another share gets the next one.
    char again[NT_UNIVERSAL_PATH_MAX] = "\\\\FS1\\Home";
    // Server and share compare without regard to case. With nothing below the share, only the bare
    // drive is left.
    ASSERT_EQ(getNetUseConnection(again), 0);
    EXPECT_STREQ(again, "Z:");
    char other[NT_UNIVERSAL_PATH_MAX] = "\\\\fs2\\data\\x";
    ASSERT_EQ(getNetUseConnection(other), 0);
    EXPECT_STREQ(other, "Y:\\x");

    char mapped[NT_UNIVERSAL_PATH_MAX] = "z:/alice/work";
    // A lower-case letter and forward slashes are accepted for a connected drive. A path on
    // another drive comes back untouched, slashes included.
    EXPECT_STREQ(getUniversalPath(mapped), "\\\\fs1\\home\\alice\\work");
    char local[NT_UNIVERSAL_PATH_MAX] = "C:/tmp/x";
    EXPECT_STREQ(getUniversalPath(local), "C:/tmp/x");
    char linuxPath[NT_UNIVERSAL_PATH_MAX] = "/home/alice";
    EXPECT_STREQ(getUniversalPath(linuxPath), "/home/alice");

    char out[64];
    EXPECT_STREQ(winPathToLinux("Y:\\x\\y", out, sizeof(out)), "//fs2/data/x/y");

    EXPECT_EQ(cancelNetUseConnection("Z:\\alice"), 0);
    // The drive was freed by the call before, so a second cancel reports that it is not connected.
    EXPECT_EQ(cancelNetUseConnection("Z:"), NT_ERROR_NOT_CONNECTED);
    char after[NT_UNIVERSAL_PATH_MAX] = "Z:\\alice";
    EXPECT_STREQ(getUniversalPath(after), "Z:\\alice");
    EXPECT_EQ(cancelNetUseConnection("/home/alice"), 0);
    EXPECT_EQ(cancelNetUseConnection(nullptr), 1);
}

// A path that is not a server and share gives 1, while one with an empty server or share name
// gives a bad-name error.
TEST(NetDriveTest, PathsThatAreNoSharesAreLeftAlone) {
    struct {
        const char *path;
        int result;
    } cases[] = {
        {"C:\\ZQV\\work", 1},
        {"/home/alice", 1},
        {"\\\\serveronly", 1},
        {"\\\\\\share", NT_ERROR_BAD_NET_NAME},
        {"\\\\server\\", NT_ERROR_BAD_NET_NAME},
        {"\\\\server\\\\x", NT_ERROR_BAD_NET_NAME},
    };
    for (const auto &c : cases) {
        char path[NT_UNIVERSAL_PATH_MAX];
        std::strcpy(path, c.path);
        EXPECT_EQ(getNetUseConnection(path), c.result) << c.path;
        // A refused path must stay exactly as it was passed in.
        EXPECT_STREQ(path, c.path);
    }
    EXPECT_EQ(getNetUseConnection(nullptr), 1);
}

TEST(NetDriveTest, DriveLettersRunOut) {
    int connected = 0;
    for (int i = 0; i < 30; ++i) {
        char path[NT_UNIVERSAL_PATH_MAX];
        // Every host is different, so no share can reuse a drive, and 30 attempts are more than
        // the letters from D: to Z:.
        std::snprintf(path, sizeof(path), "\\\\host%d\\share", i);
        int rc = getNetUseConnection(path);
        if (rc != 0) {
            EXPECT_EQ(rc, NT_ERROR_NO_MORE_DEVICES);
            break;
        }
        ++connected;
    }
    EXPECT_EQ(connected, 23);  // D: to Z:
}

}  // namespace
