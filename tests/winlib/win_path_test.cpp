// Tests of the PATH edits and the Linux form of Windows paths.
#include "winlib/win_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "winlib/net_drive.h"

namespace {

// Drives the PATH walker, the component search, the prepend and the Windows-to-Linux conversion
// with fixed inputs, mostly as tables run through by one loop that prints the failing input. The
// walker and the search work on plain strings, while the prepend is checked through the process's
// own PATH variable, which each case sets or unsets before the call.
TEST(WinPathTest, ComponentsAreWalkedWithoutTrailingSeparator) {
    const char *text = "/usr/bin/:/opt/zqv\\:/bin";
    const char *start = nullptr;
    std::size_t len = 0;
    const char *next = nextPathComponent(text, &start, &len);
    EXPECT_EQ(std::string(start, len), "/usr/bin");
    next = nextPathComponent(next, &start, &len);
    EXPECT_EQ(std::string(start, len), "/opt/zqv");
    // The last component comes together with a null return, so a caller must use start and len
    // before it stops on null.
    EXPECT_EQ(nextPathComponent(next, &start, &len), nullptr);
    EXPECT_EQ(std::string(start, len), "/bin");
}

// A match must cover a whole component: /opt/zqv/bi finds nothing, and /opt/zqv is found only at
// the end, past the two entries that merely begin with it.
TEST(WinPathTest, ComponentMatchIgnoresCaseAndTrailingSeparator) {
    const char *path = "/usr/bin:/OPT/Zqv/bin/:/opt/zqv/binx:/opt/zqv";
    struct {
        const char *dir;
        const char *found;  // the rest of PATH from the match, or null
    } cases[] = {
        {"/opt/zqv/bin", "/OPT/Zqv/bin/:/opt/zqv/binx:/opt/zqv"},
        {"/opt/zqv", "/opt/zqv"},
        {"/usr/bin", path},
        {"/opt/zqv/bi", nullptr},
        {"/nowhere", nullptr},
    };
    for (const auto &c : cases) {
        const char *got = DoesPathComponentExist(c.dir, std::strlen(c.dir), path);
        if (c.found == nullptr)
            EXPECT_EQ(got, nullptr) << c.dir;
        else
            EXPECT_STREQ(got, c.found) << c.dir;
    }
}

// The result is 1 when PATH was changed and 0 when the directory already came first, in whatever
// letter case; /opt/ZQV/bin then keeps its spelling.
TEST(WinPathTest, PrependMovesTheDirectoryToTheFrontOnce) {
    struct {
        const char *before;  // null: PATH unset
        const char *dir;
        int result;
        const char *after;
    } cases[] = {
        {"/usr/bin:/opt/zqv/bin/:/bin", "/opt/zqv/bin/", 1, "/opt/zqv/bin:/usr/bin:/bin"},
        {"/usr/bin:/bin:/opt/zqv/bin", "/opt/zqv/bin", 1, "/opt/zqv/bin:/usr/bin:/bin"},
        {"/usr/bin", "/opt/zqv/bin", 1, "/opt/zqv/bin:/usr/bin"},
        {"/opt/ZQV/bin:/usr/bin", "/opt/zqv/bin", 0, "/opt/ZQV/bin:/usr/bin"},
        {"", "/opt/zqv/bin", 1, "/opt/zqv/bin"},
        {nullptr, "/opt/zqv/bin", 1, "/opt/zqv/bin"},
    };
    for (const auto &c : cases) {
        if (c.before)
            setenv("PATH", c.before, 1);
        else
            unsetenv("PATH");
        EXPECT_EQ(PrependPathIfNotAlreadyExists(c.dir), c.result) << c.before;
        EXPECT_STREQ(getenv("PATH"), c.after) << c.before;
        // A second call finds it first and changes nothing.
        EXPECT_EQ(PrependPathIfNotAlreadyExists(c.dir), 0) << c.before;
        EXPECT_STREQ(getenv("PATH"), c.after) << c.before;
    }
}

TEST(WinPathTest, LinuxFormOfWindowsPaths) {
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"C:\\ZQV\\bin", "/ZQV/bin"},
        {"c:", "/"},
        {"\\\\fs1\\share\\dir", "//fs1/share/dir"},
        {"conf\\zqv.conf", "conf/zqv.conf"},
        {"/already/linux", "/already/linux"},
    };
    for (const auto &c : cases) {
        char out[64];
        EXPECT_STREQ(winPathToLinux(c.in, out, sizeof(out)), c.out) << c.in;
    }
    // The converted path /long/path needs 11 bytes with its NUL, so a buffer of 4 gives null
    // instead of a cut path.
    char small[4];
    EXPECT_EQ(winPathToLinux("C:\\long\\path", small, sizeof(small)), nullptr);
}

}  // namespace
