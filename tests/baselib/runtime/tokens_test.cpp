// Token and word splitting of command, parameter and key texts.
#include "baselib/runtime/tokens.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/text.h"

namespace {

// Splits the text, checks the shape of the result and frees it: every token is a block of its own,
// and so is the array. The start value -7 shows that the count is really written on success.
std::vector<std::string> tokensOf(const char *text, int *rc, int extra = 0) {
    char **toks = nullptr;
    int n = -7;
    *rc = parseString2Tokens(text, extra, &toks, &n);
    std::vector<std::string> out;
    if (*rc >= 0) {
        EXPECT_EQ(n, *rc);
        for (int i = 0; i < n; i++) {
            out.emplace_back(toks[i]);
            free(toks[i]);
        }
        // The extra entries behind the tokens must be null, so that a caller can fill them or use
        // them as the end mark.
        for (int i = n; i < n + extra; i++) EXPECT_EQ(toks[i], nullptr);
        free(toks);
    }
    return out;
}

// A quote begins a new token even without a space before it: d'e f' gives two tokens and x''y
// gives three, with an empty one in the middle. Leading tabs are skipped, but a tab or line feed
// inside a token stays.
TEST(ParseTokens, QuotesGroupAndAreDropped) {
    const struct {
        const char *text;
        std::vector<std::string> tokens;
    } cases[] = {
        {" a 'b c' d'e f' ", {"a", "b c", "d", "e f"}},
        {"cmd\targ", {"cmd\targ"}},  // only a space ends an unquoted token
        {"\t one  two\n", {"one", "two\n"}},
        {"''", {""}},
        {"x''y", {"x", "", "y"}},
    };
    for (const auto &c : cases) {
        int rc;
        EXPECT_EQ(tokensOf(c.text, &rc), c.tokens) << c.text;
        EXPECT_EQ(rc, static_cast<int>(c.tokens.size()));
    }
}

// Text that cannot be split, with an open quote or no token at all, gives -2; missing arguments
// give -1.
TEST(ParseTokens, ExtraSlotsAndFailures) {
    int rc;
    EXPECT_EQ(tokensOf("a b", &rc, 3).size(), 2u);
    EXPECT_EQ(rc, 2);
    tokensOf("a 'b c", &rc);
    EXPECT_EQ(rc, -2);  // unmatched quote
    tokensOf("  \t ", &rc);
    EXPECT_EQ(rc, -2);  // no token
    char **toks;
    int n;
    EXPECT_EQ(parseString2Tokens(nullptr, 0, &toks, &n), -1);
    EXPECT_EQ(parseString2Tokens("a", 0, nullptr, &n), -1);
}

std::vector<std::string> splitOf(const char *text, char sep) {
    // The separators are overwritten in the text, so a writable copy is needed. The words point
    // into it and must be copied out before it goes away.
    std::string buf(text);
    int n = -1;
    char **words = splitString(buf.data(), sep, &n);
    std::vector<std::string> out;
    if (words == nullptr) {
        EXPECT_EQ(n, 0);
        return out;
    }
    for (int i = 0; i < n; i++) out.emplace_back(words[i]);
    // One free is enough here, as the words are not separate blocks.
    free(words);
    return out;
}

TEST(SplitString, SeparatorsOutsideQuotes) {
    // Quotes protect the separator but stay in the word, unlike in parseString2Tokens. The empty
    // word between the two commas is dropped, which leaves three.
    EXPECT_EQ(splitOf("x,'y,z',,w", ','), (std::vector<std::string>{"x", "'y,z'", "w"}));
    EXPECT_EQ(splitOf("a b", ' '), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitOf(",,a,,", ','), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(splitOf(",,,", ',').empty());
    // An open quote makes the whole call fail; not even the finished word "a" is returned.
    EXPECT_TRUE(splitOf("a,'b", ',').empty());  // unmatched quote
    int n = 5;
    EXPECT_EQ(splitString(nullptr, ',', &n), nullptr);
    EXPECT_EQ(n, 0);
    char empty[] = "";
    EXPECT_EQ(splitString(empty, ',', &n), nullptr);
}

TEST(SplitString, WordsPointIntoTheText) {
    char text[] = "ab:cd";
    int n;
    char **w = splitString(text, ':', &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(w[0], text);
    EXPECT_EQ(w[1], text + 3);
    free(w);
}

// The pointer moves past the leading blanks, three here, and these are overwritten too. The start
// of the old text then reads as empty, so only the moved pointer may be used.
TEST(TrimToken, BlanksBecomeTerminators) {
    char text[] = " \t ab c \r\n";
    char *p = text;
    EXPECT_EQ(trimToken_(&p), 0);
    EXPECT_STREQ(p, "ab c");
    EXPECT_EQ(p, text + 3);
    EXPECT_EQ(text[0], '\0');
    char blank[] = "  \n";
    p = blank;
    EXPECT_EQ(trimToken_(&p), -1);
    EXPECT_EQ(trimToken_(nullptr), -1);
}

// One separator in front is skipped, but the one behind the token is left in place, so p stands at
// ":10" and the next call skips that colon. Blanks around a token are dropped, those inside it
// stay.
TEST(KeyToken, WalksKeysAndValues) {
    char text[] = "=mem:10";
    char *p = text;
    EXPECT_STREQ(getNextKeyToken(&p), "mem");
    EXPECT_STREQ(p, ":10");
    EXPECT_STREQ(getNextKeyToken(&p), "10");
    EXPECT_EQ(getNextKeyToken(&p), nullptr);

    char spaced[] = " a b = c ";
    p = spaced;
    EXPECT_STREQ(getNextKeyToken(&p), "a b");
    EXPECT_STREQ(getNextKeyToken(&p), "c");
}

// 511 characters are the longest token accepted; with 512 the result is null and not a cut token.
TEST(KeyToken, TooLongTokenGivesNull) {
    std::string text(511, 'k');
    text += ":x";
    char *p = text.data();
    EXPECT_NE(getNextKeyToken(&p), nullptr);
    std::string tooLong(512, 'k');
    p = tooLong.data();
    EXPECT_EQ(getNextKeyToken(&p), nullptr);
    EXPECT_EQ(getNextKeyToken(nullptr), nullptr);
}

// INT_MAX stands for a number that is not given. A lone comma is an error although empty text is
// not, and blanks around the numbers are refused.
TEST(NumPair, Forms) {
    const struct {
        const char *text;
        int rc, first, second;
    } cases[] = {
        {"5", 0, 5, INT_MAX},
        {"5,7", 0, 5, 7},
        {"5/7", 0, 5, 7},
        {",7", 0, INT_MAX, 7},
        {"5,", 0, 5, INT_MAX},
        {",", -1, INT_MAX, INT_MAX},
        {"x,7", -1, INT_MAX, INT_MAX},
        {"5,x", -1, 5, INT_MAX},
        {"", 0, INT_MAX, INT_MAX},
        {" 3 / 4 ", -1, INT_MAX, INT_MAX},
    };
    for (const auto &c : cases) {
        std::string buf(c.text);
        char *p = buf.data();
        // Starting from 0 shows that both results are written even on failure; in "5,x" the first
        // number stays although the call fails.
        int a = 0, b = 0;
        EXPECT_EQ(getNextNumPair(&p, &a, &b), c.rc) << c.text;
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

// The second number may not exceed the first, as 2/3 shows, but being smaller is not enough: 4/3,
// 7/6 and 7/5 are refused.
TEST(MigSizes, PairRules) {
    const struct {
        int gi, ci, ok;
    } cases[] = {
        {7, 7, 1}, {3, 1, 1}, {4, 2, 1}, {1, 1, 1}, {2, 2, 1}, {7, 4, 1}, {5, 1, 0},
        {4, 3, 0}, {7, 6, 0}, {7, 5, 0}, {2, 3, 0}, {3, 0, 0}, {0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isMigSizePair_(c.gi, c.ci), c.ok) << c.gi << "/" << c.ci;
    }
}

// A single number stands for both sizes, so "7" means 7/7. Empty or blank text gives -12, text
// that forms no valid pair gives -3, and in both cases the results keep their old values.
TEST(MigSizes, TokenForms) {
    const struct {
        const char *text;
        int rc, gi, ci;
    } cases[] = {
        {"3/1", 0, 3, 1}, {" 7 ", 0, 7, 7}, {"4/3", -3, 0, 0}, {"x", -3, 0, 0},
        {"3/", -3, 0, 0}, {"", -12, 0, 0},  {"  ", -12, 0, 0}, {"5", -3, 0, 0},
    };
    for (const auto &c : cases) {
        std::string buf(c.text);
        char *p = buf.data();
        int gi = 0, ci = 0;
        EXPECT_EQ(getNextMigSizes(&p, &gi, &ci), c.rc) << c.text;
        EXPECT_EQ(gi, c.gi) << c.text;
        EXPECT_EQ(ci, c.ci) << c.text;
    }
    char text[] = "1";
    char *p = text;
    EXPECT_EQ(getNextMigSizes(&p, nullptr, nullptr), -12);
}

// The word ends at a blank or at one of the command characters | & < ; and, if quoted, at the
// closing quote, or at the end of the text when that is missing.
TEST(CmdWord, FirstWordOfCommandLines) {
    const struct {
        const char *text;
        const char *word;
    } cases[] = {
        {" 'a b' c", "a b"}, {"dir|more", "dir"}, {"\t\"x y\"z", "x y"}, {"ls -l", "ls"},
        {"a&b", "a"},        {"cat<in", "cat"},   {"'open", "open"},     {"", ""},
        {"x;y", "x"},
    };
    for (const auto &c : cases) {
        int len = -1;
        const char *w = getNextCmdWord(c.text, &len);
        ASSERT_NE(w, nullptr);
        // The result points into the command line and has no terminator of its own, so it can be
        // read only with its length. Empty text gives length 0 but still a valid pointer.
        EXPECT_EQ(std::string(w, len), c.word) << c.text;
    }
    int len = 5;
    EXPECT_EQ(getNextCmdWord(nullptr, &len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST(CmdWord, DoubleByteCharacterHidesItsSecondByte) {
    // 0x7C ('|') is also a trail byte: inside a pair it does not end the word.
    const char text[] = "\x81\x7c|more";
    int len;
    // With the mode on, the first two bytes are one character and the word ends at the second bar.
    // With it off, the byte 0x7c at index 1 is a bar itself and the length is 1.
    setMultibyteMode(1);
    getNextCmdWord(text, &len);
    EXPECT_EQ(len, 2);
    setMultibyteMode(0);
    getNextCmdWord(text, &len);
    EXPECT_EQ(len, 1);
}

TEST(CmdWord, ReplaceFirstWord) {
    char dest[32];
    // Only the word is exchanged: the blanks in front stay, and so do quotes around it, as the
    // next case shows.
    EXPECT_EQ(replaceFirstCmdWord("  ls -l /tmp", "dir /w", dest, sizeof dest), 0);
    EXPECT_STREQ(dest, "  dir -l /tmp");
    EXPECT_EQ(replaceFirstCmdWord("'my prog' x", "run", dest, sizeof dest), 0);
    EXPECT_STREQ(dest, "'run' x");
    // "ab c" (4) + 3 - 2 = 5 characters need 6 bytes.
    EXPECT_EQ(replaceFirstCmdWord("ab c", "xyz", dest, 5), -1);
    EXPECT_EQ(replaceFirstCmdWord("ab c", "xyz", dest, 6), 0);
    EXPECT_STREQ(dest, "xyz c");
}

}  // namespace
