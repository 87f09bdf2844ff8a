// Tests of the expression scanner: tokens, keywords, allocation lists, error
// texts and the calendar-name check.
#include "baselib/runtime/expr_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<int> scanAll(const char *text) {
    lexSetInput(text);
    std::vector<int> tokens;
    for (int i = 0; i < 100; ++i) {
        int t = exprLex();
        if (t == 0)
            break;
        tokens.push_back(t);
    }
    return tokens;
}

struct ScanCase {
    const char *text;
    std::vector<int> tokens;
};

TEST(ExprScanTest, TokenSequences) {
    const ScanCase cases[] = {
        {"a || b && !c", {38, 29, 38, 30, 33, 38}},
        {"Mon MONDAY mon", {4, 4, 4}},
        {"Monday2", {38}},
        {"1.5", {2}},
        {"1:30", {1, ':', 1}},
        {"dates", {40}},
        {"(dates)", {'(', 40, ')'}},
        {"<= >= == ..", {31, 32, 33, 34}},
        {"yy fy week month quarter day h m range", {23, 24, 25, 26, 27, 28, 35, 36, 39}},
        {"jan February MAR apr may june jul Aug sep oct nov december",
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
        {"tue wed thursday fri sat sun", {5, 6, 7, 8, 9, 10}},
        // A single "#" is skipped; a comment runs to the last "*/" on its line.
        {"# 5", {1}},
        {"1 /* a */ 2 */ 3", {1, 1}},
        {"/* open\n*/", {'/', '*', 38, '*', '/'}},
        // Quoted texts take the longest stretch on the line.
        {"'a' 'b'", {37}},
        {"\"x\" y", {37, 38}},
        {"'open\n'", {'\'', 38, '\''}},
        // Longest match: "1." is a decimal number, then '.' and 5.
        {"1..5", {2, '.', 1}},
        {"x_1 _y", {38, '_', 38}},
        {"zzzz", {41}},
        {"  \t\n ", {}},
        {"", {}},
        {"a-b", {38, '-', 38}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(scanAll(c.text), c.tokens) << c.text;
    }
}

TEST(ExprScanTest, TokenTextsAreSavedAsWritten) {
    lexSetInput("MyCal 42 3.25 'it''s' Jan");
    EXPECT_EQ(exprLex(), TOK_NAME);
    EXPECT_STREQ(lexTokenText, "MyCal");
    EXPECT_EQ(exprLex(), TOK_INTEGER);
    EXPECT_STREQ(lexTokenText, "42");
    EXPECT_EQ(exprLex(), TOK_DECIMAL);
    EXPECT_STREQ(lexTokenText, "3.25");
    EXPECT_EQ(exprLex(), TOK_QUOTED);
    EXPECT_STREQ(lexTokenText, "'it''s'");
    // A keyword does not overwrite the saved value.
    EXPECT_EQ(exprLex(), TOK_JAN);
    EXPECT_STREQ(lexTokenText, "'it''s'");
    EXPECT_EQ(exprLex(), TOK_EOF);
}

TEST(ExprScanTest, LongTokenIsCutAndLinesAreCounted) {
    std::string text(300, 'n');
    text += "\n\n x";
    lexSetInput(text.c_str());
    EXPECT_EQ(exprLex(), TOK_NAME);
    EXPECT_EQ(std::strlen(lexTokenText), static_cast<std::size_t>(LEX_TEXT_MAX));
    EXPECT_EQ(lexLineNo, 1);
    EXPECT_EQ(exprLex(), TOK_NAME);
    EXPECT_STREQ(lexTokenText, "x");
    EXPECT_EQ(lexLineNo, 3);
}

TEST(ExprScanTest, KeywordTableIsSortedAndEveryWordIsFound) {
    ASSERT_GT(calKeywordCount, 1);
    EXPECT_STREQ(calKeywordTable[calKeywordCount - 1].word, "zzzz");
    EXPECT_EQ(lexKeywordEnd(), &calKeywordTable[calKeywordCount - 1]);
    for (int i = 1; i < calKeywordCount; ++i)
        EXPECT_LT(std::strcmp(calKeywordTable[i - 1].word, calKeywordTable[i].word), 0)
            << calKeywordTable[i].word;
    for (int i = 0; i < calKeywordCount; ++i) {
        std::string upper = calKeywordTable[i].word;
        for (auto &ch : upper) ch = static_cast<char>(std::toupper(ch));
        lexSetInput(upper.c_str());
        EXPECT_EQ(exprLex(), calKeywordTable[i].token) << upper;
    }
}

TEST(ExprScanTest, AllocationListsTrackAndFree) {
    parseAllocNode *list = nullptr;
    auto *a = static_cast<char *>(parseAlloc(&list, 16));
    auto *b = static_cast<char *>(parseAlloc(&list, 32));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], 0);
    parseFree(&list, a);
    parseFree(&list, nullptr);
    // Freeing the list frees b and the cleared node of a; ASan sees any slip.
    parseAllocListFree(&list);
    EXPECT_EQ(list, nullptr);

    // After a successful parse the memory belongs to the caller.
    void *kept = parseAlloc(&list, 8);
    ASSERT_NE(kept, nullptr);
    parseAllocListClear(&list);
    EXPECT_EQ(list, nullptr);
    free(kept);
}

// Scans until the token whose text is `at`, as a parser would before failing.
void scanTo(const char *text, const char *at) {
    lexSetInput(text);
    for (int i = 0; i < 50; ++i) {
        int t = exprLex();
        if (t == 0 || std::strcmp(lexText, at) == 0)
            return;
    }
}

TEST(ExprScanTest, ErrorReportersWritePositionAndFreeTheirList) {
    scanTo("mon\n 1 @ tuesday and more", "@");
    char pos[256];
    EXPECT_EQ(lexPosText(pos), 2);
    EXPECT_STREQ(pos, " line 2 near \"@ tuesday\": ");

    calParseErrno = 0;
    calParseNerrs = 0;
    ASSERT_NE(parseAlloc(&calParseAllocList, 10), nullptr);
    ASSERT_NE(parseAlloc(&todParseAllocList, 10), nullptr);
    calParseError("syntax error");
    EXPECT_STREQ(calParseErrText, "[error 1]  line 2 near \"@ tuesday\":  syntax error");
    EXPECT_EQ(calParseErrno, 5);
    EXPECT_EQ(calParseAllocList, nullptr);
    EXPECT_NE(todParseAllocList, nullptr);
    EXPECT_EQ(lexLineNo, 1);

    // The token shows at most 20 characters and never past its newline.
    std::string longName(30, 'q');
    const std::string longText = longName + " rest";
    scanTo(longText.c_str(), longName.c_str());
    todParseNerrs = 0;
    calSyntaxError("yacc stack overflow");
    EXPECT_EQ(std::string(calParseErrText), "[error 1]  line 1 near \"" + longName.substr(0, 20) +
                                                " rest\":  yacc stack overflow");
    EXPECT_EQ(todParseAllocList, nullptr);

    // The index reporter leaves calParseErrno alone.
    calParseErrno = 0;
    ASSERT_NE(parseAlloc(&idxParseAllocList, 4), nullptr);
    scanTo("1-", "-");
    reportIdxExprError("syntax error");
    EXPECT_STREQ(calParseErrText, "[error 1]  line 1 near \"-\":  syntax error");
    EXPECT_EQ(calParseErrno, 0);
    EXPECT_EQ(idxParseAllocList, nullptr);

    // The text is built piece by piece from the empty text, so the line
    // piece begins with a blank.  At the end of the input (an empty token)
    // or on a newline token the line is one less, the first line's too;
    // there is no token to show.
    const struct {
        const char *text;
        const char *at;
        int line;
        const char *pos;
    } cases[] = {
        {"x", "", 1, " line 0: "},
        {"mon\n", "", 2, " line 1: "},
        {"mon\n\ntue", "tue", 3, " line 3 near \"tue\": "},
    };
    for (const auto &c : cases) {
        scanTo(c.text, c.at);
        EXPECT_EQ(lexPosText(pos), c.line) << c.text;
        EXPECT_STREQ(pos, c.pos) << c.text;
    }
}

struct NameCase {
    const char *text;
    int valid;
    const char *message;
};

TEST(ExprScanTest, CalendarNameCheck) {
    const NameCase cases[] = {
        {"holidays", 1, ""},
        {"holidays@admin", 1, ""},
        {"2024cal", 0, "Name cannot start with digits: \"2024cal\""},
        {"1.5", 0, "Name cannot start with digits: \"1.5\""},
        {"Friday", 0, "Name cannot be name of week: \"Friday\""},
        {"june", 0, "Name cannot be name of month: \"june\""},
        {"day", 0, "Name cannot be reserved word: \"day\""},
        {"'q'", 0, "Name cannot be reserved word: \"'q'\""},
        {"(", 0, "Name cannot be reserved word: \"(\""},
        {"holidays@", 0, "User name is wrong: \"\""},
        {"holidays@9x", 0, "User name is wrong: \"9x\""},
        {"two names", 0, "Name is invalid: \"two names\""},
        {"a@b c", 0, "Name is invalid: \"a@b c\""},
        {"", 0, "Name is invalid: \"\""},
        {"-x", 0, "Name is invalid: \"-x\""},
    };
    for (const auto &c : cases) {
        const char *msg = nullptr;
        EXPECT_EQ(checkCalendarName(c.text, &msg), c.valid) << c.text;
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, c.message) << c.text;
        EXPECT_EQ(lexLineNo, 1);
    }
}

}  // namespace
