// Tests of the line printer (wrapping at column 80 with its continuation
// indent), the name collector of the argument lists and the fixed-width
// column builders.
#include "cmd/vqshow/output/line_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/transport/batch_params.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

class PrtLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        prtLineColumn = 0;
    }
    void TearDown() override { setParam(BT_ZJQ_DISPLAY_YEAR, nullptr); }
};

TEST_F(PrtLineTest, WrapsAtColumn80UnderTheTimeStamp) {
    const std::string text = std::string(80, 'a') + "bcdef";
    EXPECT_EQ(capture([&] { prtLine(text.c_str()); }),
              std::string(80, 'a') + "\n" + std::string(21, ' ') + "bcdef");
    EXPECT_EQ(prtLineColumn, 27);

    // With the year shown, the indent is 26 blanks and the column 27 + 5.
    setParam(BT_ZJQ_DISPLAY_YEAR, "Y");
    EXPECT_EQ(prtLineIndent(), 27);
    prtLineColumn = 0;
    EXPECT_EQ(capture([&] { prtLine(text.c_str()); }),
              std::string(80, 'a') + "\n" + std::string(26, ' ') + "bcdef");
    EXPECT_EQ(prtLineColumn, 32);
}

TEST_F(PrtLineTest, FragmentsShareTheLine) {
    // Two fragments of 50 and 40 wrap inside the second, at column 80.
    const std::string a(50, 'x'), b(40, 'y');
    const std::string out = capture([&] {
        prtLine(a.c_str());
        prtLine(b.c_str());
    });
    EXPECT_EQ(out, a + std::string(30, 'y') + "\n" + std::string(21, ' ') + std::string(10, 'y'));
}

TEST_F(PrtLineTest, StartOfFragmentCases) {
    const struct {
        int column;
        std::string text, want;
        int columnAfter;
    } cases[] = {
        // A leading blank at column 80 is dropped after the wrap.
        {80, " next", "\n" + std::string(21, ' ') + "next", 26},
        // A fragment that is a single blank at column 80 prints only the wrap.
        {80, " ", "\n" + std::string(21, ' '), 22},
        // A leading line end restarts counting from 0; the line end counts 1.
        {79, "\nab", "\nab", 3},
        // Nothing printed for an empty fragment.
        {80, "", "", 80},
        // A line end at column 80 is printed without a wrap.
        {80, "\n", "\n", 1},
        // A tab moves 8 columns; past 80 no wrap happens on that line.
        {75, "\tzz", "\tzz", 85},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        prtLineColumn = c.column;
        EXPECT_EQ(capture([&] { prtLine(c.text.c_str()); }), c.want);
        EXPECT_EQ(prtLineColumn, c.columnAfter);
    }
}

TEST_F(PrtLineTest, UnformattedPrintsUnchanged) {
    setDisplay(&DisplayOptions::unformattedFlag, 1);
    const std::string text(200, 'q');
    EXPECT_EQ(capture([&] { prtLine(text.c_str()); }), text);
}

TEST(CollectArgNames, KindsAndDuplicates) {
    const struct {
        std::vector<std::string> words;
        const char *kind;
        int result, all;
        std::vector<std::string> names;
    } cases[] = {
        {{"a", "b", "a"}, "queue", 2, 0, {"a", "b"}},
        {{"default"}, "queue", 1, 1, {"default"}},
        {{"default", "b"}, "queue", 2, 0, {"default", "b"}},
        {{"h1", "myhostname", "h2"}, "host", 1, 1, {"h1"}},
        {{"myhostname"}, "user", 1, 0, {"myhostname"}},
        {{"u1", "all", "u2"}, "user", 0, 1, {"u1"}},
        {{"all"}, "hostC", 0, 1, {}},
        {{"all"}, "queue", 1, 0, {"all"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.words[0]);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("cmd"));
        for (const auto &w : c.words) argv.push_back(const_cast<char *>(w.c_str()));
        char **names = nullptr;
        int all = -1;
        const int n =
            collectArgNames(static_cast<int>(argv.size()), argv.data(), 1, &names, &all, c.kind);
        EXPECT_EQ(n, c.result);
        EXPECT_EQ(all, c.all);
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_STREQ(names[i], c.names[i].c_str());
    }
}

TEST(CollectArgNames, GrowsPastItsFirstRoom) {
    std::vector<std::string> words;
    for (int i = 0; i < 40; ++i) words.push_back("q" + std::to_string(i % 37));
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    char **names = nullptr;
    int all = 0;
    ASSERT_EQ(collectArgNames(40, argv.data(), 0, &names, &all, "queue"), 37);
    EXPECT_STREQ(names[36], "q36");
    EXPECT_EQ(names[20], argv[20]) << "names point into the caller's words";
}

TEST(ColumnFields, AlignedAndFixedWidthTexts) {
    const struct {
        int width;
        const char *text;
        int align;
        const char *want;
    } cases[] = {
        {10, "abc", 1, "   abc     "},  // centred, the odd blank on the right
        {10, "abcd", 1, "   abcd    "}, {3, "abcdef", 1, "abc "},  // too long: left and cut
        {6, "abc", 0, "abc    "},       {6, "abc", -1, "   abc "}, {4, "abcdef", -1, "abcd "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(capture([&] { prtAlignedField(c.width, c.text, c.align); }), c.want);
    }
    EXPECT_EQ(capture([] { prtLeftField(3, "abcdef"); }), "abcdef ");
    EXPECT_EQ(capture([] { prtLeftField(5, "ab"); }), "ab    ");
    EXPECT_STREQ(fmtRightInt(5, 42), "   42 ");
    EXPECT_STREQ(fmtRightDash(3), "  - ");
    EXPECT_STREQ(fmtBlankRightInt(4, 7), "    7");
    EXPECT_STREQ(fmtBlankRightDash(2), "  -");
}

}  // namespace
