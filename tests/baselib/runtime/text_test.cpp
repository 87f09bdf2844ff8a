// Double-byte searches, time texts, argument escapes, the working directory,
// host and word lists, exit-status texts, the NO test and directory parts.
#include "baselib/runtime/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winlib/net_drive.h"
#include "winlib/qwz_errno.h"

namespace {

// Checks the edges of the lead ranges, 0x81 to 0x9f and 0xe0 to 0xf5. Trail bytes start at 0x40
// and so overlap plain ASCII characters such as the backslash; this is why a search has to step
// over whole pairs.
TEST(MultiByte, ByteRanges) {
    EXPECT_TRUE(isMbLeadByte(0x81));
    EXPECT_TRUE(isMbLeadByte(0x9f));
    EXPECT_TRUE(isMbLeadByte(0xe0));
    EXPECT_TRUE(isMbLeadByte(0xf5));
    EXPECT_FALSE(isMbLeadByte(0x80));
    EXPECT_FALSE(isMbLeadByte(0xa0));
    EXPECT_FALSE(isMbLeadByte(0xf6));
    EXPECT_TRUE(isMbTrailByte(0x40));
    EXPECT_TRUE(isMbTrailByte(0x7e));
    EXPECT_TRUE(isMbTrailByte(0xfc));
    EXPECT_FALSE(isMbTrailByte(0x7f));
    EXPECT_FALSE(isMbTrailByte(0x3f));
    EXPECT_FALSE(isMbTrailByte(0xfd));
}

// The literal is split because a hex escape takes in every hex digit that follows, and "b" would
// become part of it. The bytes are: a at 0, the pair at 1 and 2, b at 3, the real backslash at 4,
// c at 5.
TEST(MultiByte, SecondByteOfAPairIsNotFound) {
    // 0x95 0x5C is one double-byte character whose second byte is '\'.
    const char text[] =
        "a\x95\x5c"
        "b\\c";
    // With the mode off each byte counts alone, so the first backslash is the one at index 2. With
    // it on, the pair is skipped and both searches meet at index 4.
    setMultibyteMode(0);
    EXPECT_EQ(mbStrChr(text, '\\'), text + 2);
    EXPECT_EQ(mbStrRChr(text, '\\'), text + 4);
    EXPECT_EQ(isMbCharAt(text + 1), 0);
    setMultibyteMode(1);
    EXPECT_EQ(isMbCharAt(text + 1), 1);
    EXPECT_EQ(mbStrChr(text, '\\'), text + 4);
    EXPECT_EQ(mbStrRChr(text, '\\'), text + 4);
    const char only[] = "\x95\x5c";
    EXPECT_EQ(mbStrChr(only, '\\'), nullptr);
    EXPECT_EQ(mbStrRChr(only, '\\'), nullptr);
    // The mode stays in force between calls, so it is switched back for the tests that follow.
    setMultibyteMode(0);
}

TEST(MultiByte, TerminatorAndMisses) {
    const char text[] = "abc";
    // As with strchr, the terminator can be searched for and its position is returned.
    EXPECT_EQ(mbStrChr(text, '\0'), text + 3);
    EXPECT_EQ(mbStrChr(text, 'z'), nullptr);
    EXPECT_EQ(mbStrChr(nullptr, 'a'), nullptr);
    EXPECT_EQ(mbStrRChr("", 'a'), nullptr);
    const char twice[] = "abca";
    EXPECT_EQ(mbStrRChr(twice, 'a'), twice + 3);
}

// Time texts in a fixed time zone.
class TimeText : public ::testing::Test {
  protected:
    // The texts are in local time, so the zone is fixed, and tzset makes the C library take over
    // the changed variable.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // 2026-03-04 09:05:07 UTC, a Wednesday.
    time_t when = 1772615107;
};

// Styles outside 1 to 6 fall back to the full text with a line feed at its end; the numbered
// styles have none.
TEST_F(TimeText, Styles) {
    const struct {
        int style;
        const char *text;
    } cases[] = {
        {1, "Wed Mar  4 09:05:07 2026"},
        {2, "Mar  4 09:05:07 2026"},
        {3, "Wed Mar  4 09:05:07"},
        {4, "Mar  4 09:05"},
        {5, "03/04/2026"},
        {6, "09:05:07"},
        {0, "Wed Mar  4 09:05:07 2026\n"},
        {9, "Wed Mar  4 09:05:07 2026\n"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(getTimeText(0, c.style, &when), c.text) << c.style;
    }
}

TEST_F(TimeText, FormatTimeCutsToBuffer) {
    char buf[6] = "xxxxx";
    formatTime(0, 4, &when, buf, sizeof buf);
    // A buffer of 6 holds five characters, so "Mar  4 09:05" is cut after its second blank.
    EXPECT_STREQ(buf, "Mar  ");
    char one[2] = "x";
    formatTime(0, 4, &when, one, 1);
    EXPECT_STREQ(one, "x");  // a size of 1 or less does nothing
    // A null buffer is ignored; the check is that the call returns.
    formatTime(0, 4, &when, nullptr, 10);
}

TEST(TimeFormats, Table) {
    EXPECT_STREQ(initTimeFormats(), "%H:%M:%S");
    EXPECT_STREQ(timeFormats[0], "%Ec\n");
    EXPECT_STREQ(timeFormats[4], "%b %d %H:%M");
}

TEST(FormatStatic, CutsLongTexts) {
    EXPECT_STREQ(formatStatic("%s-%d", "a", 5), "a-5");
    std::string big(10000, 'z');
    // The result holds at most 4095 characters, 4096 bytes with the terminator; longer text is
    // cut.
    EXPECT_EQ(std::strlen(formatStatic("%s", big.c_str())), 4095u);
}

// An escape has three octal digits, the first 2 or 3, so it covers 0x80 to 0xff: 341 is 3*64 + 4*8
// + 1 = 225, or 0xe1. Anything else stays as text, and the scan goes on right behind it, so in the
// last row the second escape is still found.
TEST(Convert8Bit, OctalEscapes) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"\\x341", "\xe1"},
        {"\\x400", "\\x400"},  // first digit not 2 or 3
        {"a\\x200b\\x377",
         "a\x80"
         "b\xff"},
        {"\\x38", "\\x38"},
        {"\\x3", "\\x3"},
        {"\\y341", "\\y341"},
        {"\\x\\x341", "\\x\xe1"},
    };
    setenv("ZQV_CONVERT_8BIT_INPUT", "Y", 1);
    for (const auto &c : cases) {
        std::string arg(c.in);
        char *argv[] = {arg.data()};
        convert8BitArgs(1, argv);
        // Decoding shortens the text in its own buffer while the string object keeps its old size,
        // so the C string is what must be compared.
        EXPECT_STREQ(argv[0], c.out) << c.in;
    }
    // With the value n the same argument passes through untouched, which shows that the variable
    // is what controls the decoding.
    setenv("ZQV_CONVERT_8BIT_INPUT", "n", 1);
    std::string arg("\\x341");
    char *argv[] = {arg.data()};
    convert8BitArgs(1, argv);
    EXPECT_STREQ(argv[0], "\\x341");
    unsetenv("ZQV_CONVERT_8BIT_INPUT");
}

// Exactly four hex digits are needed, otherwise the text stays. Values up to 07ff take two bytes
// and from 0800 on three: 00e9 becomes c3 a9, and 20AC becomes e2 82 ac.
TEST(UnicodeEscapes, Utf8Forms) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"\\u00e9", "\xc3\xa9"}, {"a\\u0041b", "aAb"},        {"\\u20AC", "\xe2\x82\xac"},
        {"\\u07ff", "\xdf\xbf"}, {"\\u0800", "\xe0\xa0\x80"}, {"\\u00g9", "\\u00g9"},
        {"\\u12", "\\u12"},
    };
    for (const auto &c : cases) {
        std::string t(c.in);
        decodeUnicodeEscapes(t.data());
        EXPECT_STREQ(t.c_str(), c.out) << c.in;
    }
    // Zero is written as the two bytes c0 80, not as a zero byte, which would end the text before
    // the "y".
    std::string zero("x\\u0000y");
    decodeUnicodeEscapes(zero.data());
    EXPECT_EQ(std::string(zero.c_str()), "x\xc0\x80y");
}

// PWD comes before CWD. In the last step CWD is still set, so the result shows that the value n
// bypasses the variable in favour of the real directory.
TEST(WorkDir, SourcesInOrder) {
    char buf[QWZ_WORKDIR_SIZE];
    setenv("PWD", "/from/pwd", 1);
    setenv("CWD", "/from/cwd", 1);
    unsetenv("ZQV_USE_PWD_WIN");
    EXPECT_STREQ(getWorkDir(buf), "/from/pwd");
    unsetenv("PWD");
    EXPECT_STREQ(getWorkDir(buf), "/from/cwd");
    setenv("ZQV_USE_PWD_WIN", "n", 1);
    char cwd[QWZ_WORKDIR_SIZE];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(getWorkDir(buf), cwd);
    unsetenv("ZQV_USE_PWD_WIN");
    unsetenv("CWD");
}

TEST(WorkDir, MappedDriveGivesNetworkForm) {
    char share[NT_UNIVERSAL_PATH_MAX] = "\\\\server\\share";
    // The call overwrites the share name with the drive it was given, so the path has to be built
    // after it.
    ASSERT_EQ(getNetUseConnection(share), 0);  // share becomes "X:"
    std::string pwd = std::string(share) + "\\dir";
    setenv("PWD", pwd.c_str(), 1);
    char buf[QWZ_WORKDIR_SIZE];
    EXPECT_STREQ(getWorkDir(buf), "\\\\server\\share\\dir");
    unsetenv("PWD");
    // The buffer now holds the drive form, and the mapping is released so that the drive does not
    // stay in use.
    cancelNetUseConnection(share);
}

// A value that is too long is cut to the buffer and still returned, whereas getDirName gives null
// for a path that is too long.
TEST(WorkDir, LongValueIsCut) {
    std::string longDir = "/" + std::string(5000, 'd');
    setenv("PWD", longDir.c_str(), 1);
    char buf[QWZ_WORKDIR_SIZE];
    ASSERT_NE(getWorkDir(buf), nullptr);
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(QWZ_WORKDIR_SIZE - 1));
    unsetenv("PWD");
}

TEST(I18n, InitAndExit) {
    EXPECT_EQ(i18nInit(0), 0);
    EXPECT_EQ(i18nExit(0), 0);
}

// The low seven bits hold the signal, 0x80 marks a core dump and the next byte holds the exit
// code: 0x8b is 0x80 + 11, so signal 11. A signal end needs a zero code byte; 256 + 5 = 261 has
// both parts and is reported as invalid.
TEST(ExitStatus, Texts) {
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {0, "Exited with code 0"},
        {3 << 8, "Exited with code 3"},
        {9, "Terminated by signal 9"},
        {0x8b, "Terminated by signal 11"},
        {(19 << 8) | 127, "Stopped by signal 19"},
        {(1 << 8) | 0x85, "Core dump"},
        {(1 << 8) | 5, "Invalid status 261"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(exitStatusText(c.status), c.text) << c.status;
    }
}

// Only the whole word "no", in either case, counts as no. Null means that nothing was said, which
// gives 1.
TEST(SmallTexts, IsNotNoAndDirName) {
    EXPECT_EQ(isNotNo("no"), 0);
    EXPECT_EQ(isNotNo("NO"), 0);
    EXPECT_EQ(isNotNo(nullptr), 1);
    EXPECT_EQ(isNotNo("yes"), 1);
    EXPECT_EQ(isNotNo("non"), 1);

    // The cut is at the last separator of either kind, so mixed paths work: a\b/c gives a\b.
    EXPECT_STREQ(getDirName("/a/b/c"), "/a/b");
    EXPECT_STREQ(getDirName("c:\\dir\\file"), "c:\\dir");
    EXPECT_STREQ(getDirName("a\\b/c"), "a\\b");
    EXPECT_STREQ(getDirName("a/b\\c"), "a/b");
    // The root is not returned as a directory: an empty part before the separator gives null, just
    // like a name without a separator.
    EXPECT_EQ(getDirName("/file"), nullptr);
    EXPECT_EQ(getDirName("file"), nullptr);
    EXPECT_EQ(getDirName(nullptr), nullptr);
    std::string deep = std::string(5000, 'd') + "/f";
    EXPECT_EQ(getDirName(deep.c_str()), nullptr);
}

}  // namespace
