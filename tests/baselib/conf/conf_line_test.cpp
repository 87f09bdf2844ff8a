// Tests of the logical-line readers, #include filtering and word cursors.
#include "baselib/conf/conf_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"
#include "winlib/qwz_errno.h"

namespace {

// One text and what a reader must make of it. The same table drives the text, getc, block and
// stream readers, so a rule added here is checked on each of them.
struct LineCase {
    const char *name;
    std::string text;
    int strip;
    std::vector<std::string> lines;
    int lineCount;  // counter after the last line
};

// Each white space character becomes one blank, so two tabs give two blanks, and blanks at the end
// go. A backslash before a newline turns into a blank: with the blank already in front of it, "one
// \" and "two" are joined with two. A backslash before a blank or a tab leaves a single blank. The
// counter follows physical lines, so a joined pair adds 2, while a dropped last line without a
// newline adds nothing.
const LineCase lineCases[] = {
    {"plain", "a b\nc\n", 1, {"a b", "c"}, 2},
    {"white space becomes single blanks", "a\t\tb \r\n", 1, {"a  b"}, 1},
    {"comment cut", "x = 1 # note\n", 1, {"x = 1"}, 1},
    {"hash inside quotes kept", "x = \"a # b\" # c\n", 1, {"x = \"a # b\""}, 1},
    {"no stripping keeps comments", "x # c \\\n", 0, {"x # c \\"}, 1},
    {"backslash newline joins with a blank", "one \\\ntwo\n", 1, {"one  two"}, 2},
    {"backslash blank drops the backslash", "a\\ b c\\\td\n", 1, {"a b c d"}, 1},
    {"escaped hash is no comment", "a\\#b # c\n", 1, {"a\\#b"}, 1},
    {"escaped quote does not toggle", "a\\\"b # c\n", 1, {"a\\\"b"}, 1},
    {"quote state runs on across joined lines",
     "\"open \\\n # still\"\n",
     1,
     {"\"open   # still\""},
     2},
    {"quote state restarts per line", "\"a\n# c\nb\n", 1, {"\"a", "", "b"}, 3},
    {"blank lines come through", "\n  \n", 1, {"", ""}, 2},
    {"last line without newline", "a\nbc", 1, {"a", "bc"}, 2},
    {"last line of one character", "x", 1, {"x"}, 1},
    {"last line of one character and blanks is dropped", "a\nx  ", 1, {"a"}, 1},
    {"last line of blanks is dropped", "a\n   ", 1, {"a"}, 1},
    {"comment at end without newline", "a\n# c", 1, {"a"}, 1},
    {"backslash at end of input", "ab\\", 1, {"ab"}, 1},
};

// The cast is possible because the reader moves only the cursor and leaves the text alone. Each
// line is copied into a string before the next call.
std::vector<std::string> readAllStr(const std::string &text, int strip, int &count) {
    std::vector<std::string> out;
    char *cursor = const_cast<char *>(text.c_str());
    count = 0;
    while (char *line = getNextLineStr(&cursor, &count, strip)) out.push_back(line);
    return out;
}

TEST(LogicalLine, RulesOverText) {
    for (const auto &c : lineCases) {
        int count;
        EXPECT_EQ(readAllStr(c.text, c.strip, count), c.lines) << c.name;
        EXPECT_EQ(count, c.lineCount) << c.name;
    }
}

// Every source applies the same rules: a file read with getc, a file read
// in blocks, and a buffered stream.
TEST(LogicalLine, FileSourcesAgreeWithText) {
    // The file is written anew for each case and opened three times, so each reader starts at its
    // first byte.
    TempDir dir;
    for (const auto &c : lineCases) {
        std::string path = dir.write("f", c.text);
        std::vector<std::string> got;
        int count = 0;
        FILE *fp = std::fopen(path.c_str(), "r");
        while (char *line = getNextLogicalLine(fp, &count, c.strip)) got.push_back(line);
        std::fclose(fp);
        EXPECT_EQ(got, c.lines) << "getc " << c.name;
        EXPECT_EQ(count, c.lineCount) << "getc " << c.name;

        got.clear();
        count = 0;
        fp = std::fopen(path.c_str(), "r");
        while (char *line = readEventLine(fp, &count, c.strip)) got.push_back(line);
        std::fclose(fp);
        // For this reader only the lines are compared, not the counter.
        EXPECT_EQ(got, c.lines) << "event " << c.name;

        got.clear();
        count = 0;
        // A buffer of 7 bytes is shorter than many of the texts, so refills fall in the middle of
        // lines, quotes and joins.
        bufStream *bs = openBufStream(path.c_str(), "r", 7, 0, 0);
        ASSERT_NE(bs, nullptr);
        int eof = 0;
        while (char *line = readStreamLine(bs, &count, c.strip, &eof)) got.push_back(line);
        // The flag starts at 0 and has to be set by the time the null line comes, which tells the
        // end of the file from a stop at a byte limit.
        EXPECT_EQ(eof, 1) << c.name;
        closeBufStream(bs);
        EXPECT_EQ(got, c.lines) << "stream " << c.name;
        EXPECT_EQ(count, c.lineCount) << "stream " << c.name;
    }
}

TEST(LogicalLine, RawLineKeepsWhiteSpace) {
    TempDir dir;
    TextFile f(dir, "a\tb  \nc\n");
    int count = 0;
    char *raw = nullptr;
    // One call gives two forms of the same line: the cleaned one, where the tab is a blank and the
    // tail is gone, and the raw one, which keeps both and lacks only the newline.
    char *line = readLogicalLine(f.get(), &count, 1, &raw, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "a b");
    EXPECT_STREQ(raw, "a\tb  ");
}

TEST(LogicalLine, LongLineGrowsAndTextEndsAtFF) {
    std::string big(10000, 'q');
    int count = 0;
    EXPECT_EQ(readAllStr(big + "\nz\n", 1, count), (std::vector<std::string>{big, "z"}));
    // A 0xff byte ends the text just as its real end would: b is still returned as an unterminated
    // last line, and c is not reached. The literal is split because c is a hex digit and would be
    // taken into the escape.
    std::string text =
        "a\nb\xff"
        "c\n";
    EXPECT_EQ(readAllStr(text, 1, count), (std::vector<std::string>{"a", "b"}));
}

TEST(LogicalLine, NonBlankReadersSkipBlankLines) {
    TempDir dir;
    TextFile f(dir, "\n   \n# only a comment\nx\n\ny\n");
    int count = 0;
    EXPECT_STREQ(getNextNonBlankLine(f.get(), &count, 1), "x");
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(getNextLine_(f.get(), 1), "y");
    EXPECT_EQ(getNextNonBlankLine(f.get(), &count, 1), nullptr);
    // Null at the end of the file comes with error number 0, so a caller can tell it from a
    // failure.
    EXPECT_EQ(qwzerrno, 0);

    std::string text = "\n \nw\n";
    char *cursor = text.data();
    count = 0;
    EXPECT_STREQ(getNextNonBlankLineStr(&cursor, &count, 1), "w");
    EXPECT_EQ(count, 3);
}

TEST(LogicalLine, EventReaderForgetsBytesOfAnotherFile) {
    TempDir dir;
    std::string a = dir.write("a", "a1\na2\n");
    std::string b = dir.write("b", "b1\n");
    FILE *fa = std::fopen(a.c_str(), "r");
    int count = 0;
    // The file is read in blocks, so a2 may already be in the reader's memory when a1 is returned.
    EXPECT_STREQ(readEventLine(fa, &count, 1), "a1");
    std::fclose(fa);
    // The C library may hand out the address of the closed stream again, so an equal FILE pointer
    // does not prove that it is the same file. Left-over bytes of the first file would show up
    // here as a2.
    FILE *fb = std::fopen(b.c_str(), "r");
    EXPECT_STREQ(readEventLine(fb, &count, 1), "b1");
    EXPECT_EQ(readEventLine(fb, &count, 1), nullptr);
    std::fclose(fb);
}

TEST(Continuation, JoinsFollowingNonBlankLines) {
    TempDir dir;
    TextFile f(dir, "\n\nsecond \\\nthird\nfourth\n");
    int count = 1;
    char *joined = joinContinuationLines("first \\", f.get(), &count);
    EXPECT_STREQ(joined, "first  second  third");
    EXPECT_EQ(count, 5);
    int other = 0;
    // A line without a backslash at its end takes nothing from the file and leaves the counter as
    // it was.
    EXPECT_STREQ(joinContinuationLines("plain", f.get(), &other), "plain");
    EXPECT_EQ(other, 0);
    // With no file to read from, the mark still becomes a blank, which gives two blanks at the
    // end.
    EXPECT_STREQ(joinContinuationLines("end \\", nullptr, &other), "end  ");
}

TEST(FilterInclude, SectionBodyLines) {
    // The included flag chooses the warning text only. In both cases the #include lines are left
    // out and the other lines come through with the same counts.
    struct {
        int included;
        const char *message;
    } cases[] = {
        {0,
         "All configuration #include lines must come before any sections in the "
         "configuration file. #include line ignored."},
        {1,
         "Cannot use #include syntax in a file that is already included in configuration. "
         "#include line ignored."},
    };
    std::string path = fixturePath("conf/section_body.conf");
    for (const auto &c : cases) {
        FILE *fp = std::fopen(path.c_str(), "r");
        ASSERT_NE(fp, nullptr);
        ConsoleLogCapture log;
        int count = 0, warning = 0;
        std::vector<std::pair<std::string, int>> got;
        while (char *line = getNextLineFilterInclude(fp, &count, "sect.conf", c.included, &warning))
            got.emplace_back(line, count);
        std::fclose(fp);
        std::string text = log.take();
        EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                           {"HOSTS = a b  c", 3}, {"VALUE = 1 ", 6}, {"End Parameters", 8}}));
        EXPECT_EQ(warning, 1);
        EXPECT_LOGGED(
            log, text,
            std::string("getNextLineFilterInclude(): sect.conf around line 4: ") + c.message);
        EXPECT_LOGGED(log, text, "sect.conf around line 5: ");
    }
}

struct IncludeCase {
    const char *text;
    int result;
    // Null leaves the path unchecked, as for the longest accepted path, which is judged by its
    // result alone.
    const char *path;     // when result is 1
    const char *message;  // logged when result is 0
};

TEST(FilterInclude, IncludeFileName) {
    // With the slash this path has 4096 characters, one too many for a buffer of 4096 bytes that
    // also holds the final zero. The next one has 4095 and just fits. Both strings must live as
    // long as the table, which keeps pointers into them.
    std::string longPath = "\"/" + std::string(4095, 'p') + "\"";
    std::string maxPath = "\"/" + std::string(4094, 'p') + "\"";
    // After the closing quote a comment may follow, but no other text. Empty quotes are accepted
    // here and give an empty path, which checkFilePathAndPermission() then refuses.
    const IncludeCase cases[] = {
        {" \"/etc/a.conf\"", 1, "/etc/a.conf", nullptr},
        {"\"/etc/a b.conf\"  # why", 1, "/etc/a b.conf", nullptr},
        {"\"\"", 1, "", nullptr},
        {"   ", 0, nullptr,
         "getIncludeFileName(): f.conf around line 9: There is nothing after "
         "#include."},
        {"/etc/a.conf", 0, nullptr, "File path must be enclosed by double quotes."},
        {"\"/etc/a.conf", 0, nullptr, "File path must be enclosed by double quotes."},
        {"\"/etc/a.conf\" x", 0, nullptr, "File path must be enclosed by double quotes."},
        {"\"", 0, nullptr, "File path must be enclosed by double quotes."},
        {"\"/etc/a.conf\\", 0, nullptr,
         "Include file path cannot contain a line feed character (\"\\\")."},
        {longPath.c_str(), 0, nullptr,
         "getIncludeFileName(): f.conf(9): The file path cannot be longer that 4096 characters."},
        {maxPath.c_str(), 1, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        ConsoleLogCapture log;
        char path[4096] = "unchanged";
        EXPECT_EQ(getIncludeFileName(c.text, path, "f.conf", 9), c.result) << c.text;
        std::string text = log.take();
        if (c.path) {
            EXPECT_STREQ(path, c.path);
        }
        if (c.message) {
            EXPECT_LOGGED(log, text, c.message);
        }
    }
}

TEST(FilterInclude, PathCheck) {
    TempDir dir;
    std::string existing = dir.write("inc.conf", "x\n");
    // Success is 0 and failure is -1 here, the reverse of getIncludeFileName(), where 1 means
    // success. A bare file name is refused, while the full path of the same file passes.
    struct {
        std::string path;
        int result;
        const char *message;
    } cases[] = {
        {existing, 0, nullptr},
        {"", -1, "checkFilePathAndPermission(): f.conf around line 2: You must specify a valid"},
        {"inc.conf", -1, "File path <inc.conf> is not valid or does not exist."},
        {dir.path() + "/missing.conf", -1, "is not valid or does not exist."},
    };
    for (const auto &c : cases) {
        ConsoleLogCapture log;
        EXPECT_EQ(checkFilePathAndPermission("f.conf", c.path.c_str(), 2), c.result) << c.path;
        std::string text = log.take();
        if (c.message) {
            EXPECT_LOGGED(log, text, c.message);
        }
    }
}

// ---- Word readers ----

using WordReader = std::function<char *(char **)>;

struct WordCase {
    const char *name;
    WordReader read;
    std::string text;
    std::vector<std::string> words;
};

std::vector<std::string> allWords(const WordReader &read, const std::string &text) {
    std::vector<std::string> out;
    char *cursor = const_cast<char *>(text.c_str());
    // Each word is copied before the next call. The limit of 100 keeps a reader whose cursor does
    // not move from looping without end.
    while (char *w = read(&cursor)) {
        out.push_back(w);
        if (out.size() > 100)
            break;
    }
    return out;
}

TEST(WordReaders, SplitTable) {
    // Rows differ in what ends a word and what becomes of blanks. The list reader stops for good
    // at a comma or bracket and leaves the cursor there, so "a,b" gives a alone. With the
    // separators comma and colon a blank is ordinary text, so "a b" stays whole, and empty fields
    // between separators are skipped. Inside brackets blanks are removed, which turns "h[1 - 3]"
    // into one word; without a closing bracket the blank splits again.
    const WordCase cases[] = {
        {"word", getNextWord, " \ta\vb\f\rc\n ", {"a", "b", "c"}},
        {"word none", getNextWord, " \t ", {}},
        {"keep blanks", getNextWordKeepBlanks, "a  b\tc ", {"a", "  b", "\tc"}},
        {"list", getNextListWord, "a b", {"a", "b"}},
        {"list stops at comma", getNextListWord, "a,b", {"a"}},
        {"list stops at bracket", getNextListWord, "h[1-3] x", {"h"}},
        {"bracket", getNextWordBracket, "h[1 - 3] x[ a ] y", {"h[1-3]", "x[a]", "y"}},
        {"bracket without close", getNextWordBracket, "h[1 2", {"h[1", "2"}},
        {"sep", [](char **c) { return getNextWordSep(c, ",:"); }, ",,a b:c,", {"a b", "c"}},
        {"sep alloc",
         [](char **c) { return getNextWordSepAlloc(c, " ,"); },
         " a,,b c ",
         {"a", "b", "c"}},
        {"enclosed",
         [](char **c) { return getNextEnclosedWord(c, '[', ']'); },
         " [ a b ]c d",
         {"ab", "c", "d"}},
        {"quoted",
         [](char **c) { return getNextQuotedWord(c, "\"'"); },
         "\"a b\" c'd' 'e f'",
         {"a b", "c", "d", "e f"}},
    };
    for (const auto &c : cases) EXPECT_EQ(allWords(c.read, c.text), c.words) << c.name;
}

TEST(WordReaders, LongWordsAreCutAndContinue) {
    struct {
        const char *name;
        WordReader read;
        // The longest piece one call returns, without the final zero. For getNextWord() that is
        // 4095 characters.
        size_t limit;
    } cases[] = {
        {"word", getNextWord, 4095},
        {"keep blanks", getNextWordKeepBlanks, 4095},
        {"bracket", getNextWordBracket, 4095},
        {"list", getNextListWord, 4607},
        {"sep", [](char **c) { return getNextWordSep(c, " "); }, 40959},
        {"quoted", [](char **c) { return getNextQuotedWord(c, "\""); }, 2047},
    };
    for (const auto &c : cases) {
        // Each text is 905 characters longer than the limit, so the second call must return
        // exactly those 905: the rest of an overlong word is kept for the next call, not lost.
        std::string text(c.limit + 905, 'w');
        std::vector<std::string> words = allWords(c.read, text);
        ASSERT_EQ(words.size(), 2u) << c.name;
        EXPECT_EQ(words[0].size(), c.limit) << c.name;
        EXPECT_EQ(words[1].size(), 905u) << c.name;
    }
    // The whole word when the reader grows its buffer.
    std::string text(50000, 'g');
    EXPECT_EQ(allWords([](char **c) { return getNextWordSepAlloc(c, " "); }, text),
              std::vector<std::string>{text});
    // A quoted word longer than the buffer is cut, and the cursor passes it.
    std::string quoted = "\"" + std::string(3000, 'q') + "\" next";
    std::vector<std::string> words =
        allWords([](char **c) { return getNextQuotedWord(c, "\""); }, quoted);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].size(), 2047u);
    EXPECT_EQ(words[1], "next");
}

TEST(WordReaders, FiveThousandCharacterWord) {
    std::string text = " " + std::string(5000, 'x') + " tail";
    char *cursor = text.data();
    char *w = getNextWord(&cursor);
    // The 5000 characters come in two calls, 4095 and then 905. A caller that needs whole words
    // must therefore expect a long one to arrive as two.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::strlen(w), 4095u);
    w = getNextWord(&cursor);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(w), std::string(905, 'x'));
    EXPECT_STREQ(getNextWord(&cursor), "tail");
    EXPECT_EQ(getNextWord(&cursor), nullptr);
    // The text itself is never changed.
    EXPECT_EQ(text, " " + std::string(5000, 'x') + " tail");
}

TEST(WordReaders, CallerBuffers) {
    std::string text = "abcdef g[1 2]";
    char *cursor = text.data();
    // Three characters and the final zero fit. abcdef is returned in two halves, and the bracket
    // word is cut to g[1 by the same limit.
    char buf[4];
    EXPECT_STREQ(getNextWordBuf(&cursor, buf, sizeof buf), "abc");
    EXPECT_STREQ(getNextWordBuf(&cursor, buf, sizeof buf), "def");
    EXPECT_STREQ(getNextWordBracketBuf(&cursor, buf, sizeof buf), "g[1");
    // A size of 1 leaves room for the zero alone, so no word can be returned even though text is
    // left.
    EXPECT_EQ(getNextWordBuf(&cursor, buf, 1), nullptr);
}

TEST(WordReaders, QuotedWordErrors) {
    struct {
        const char *text;
        const char *word;
        int err;
    } cases[] = {
        {"\"\" x", nullptr, QWZE_BAD_STRING},
        {"\"abc", nullptr, QWZE_BAD_STRING},
        {"\"   \"", nullptr, QWZE_BAD_STRING},
        {"   ", nullptr, QWZE_NO_ERR},
        {"\"a'b\"", "a'b", QWZE_NO_ERR},
        // The first quote of the set found anywhere ends the word.
        {"'a\"b'", "a", QWZE_NO_ERR},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        char *cursor = text.data();
        // Null means either the end or an error, and only the error number tells them apart, so it
        // has to be cleared before the call.
        qwzerrno = QWZE_NO_ERR;
        // The quotes are looked for in the order of this set, the double quote first. In "a'b" it
        // is found at the end, so the single quote is ordinary text. In 'a"b' it is found in the
        // middle and the word is just a.
        char *w = getNextQuotedWord(&cursor, "\"'");
        if (c.word)
            EXPECT_STREQ(w, c.word) << c.text;
        else
            EXPECT_EQ(w, nullptr) << c.text;
        EXPECT_EQ(qwzerrno, c.err) << c.text;
    }
}

TEST(WordReaders, NextCursorChar) {
    std::string text = "a\xe9";
    char *cursor = text.data();
    EXPECT_EQ(nextCursorChar(&cursor), 'a');
    // The byte comes back as 233 and not as a negative number, so no byte can be mistaken for the
    // -1 at the end. Further calls at the end keep giving -1.
    EXPECT_EQ(nextCursorChar(&cursor), 0xe9);
    EXPECT_EQ(nextCursorChar(&cursor), -1);
    EXPECT_EQ(nextCursorChar(&cursor), -1);
}

// ---- Groups ----

using GroupReader = char *(*)(char **, int, int);

struct GroupCase {
    const char *name;
    GroupReader read;
    const char *text;
    int open, close;
    const char *result;  // null for a failure
    int err;
    // It is checked for failures too, since the cursor moves past a bad group and a caller goes on
    // behind it.
    const char *rest;  // what the cursor holds afterwards
};

TEST(WordGroups, Table) {
    // getNextWordGroup() drops the marks and puts one blank between the words, so "(a  b c)" gives
    // "a b c". The nested reader keeps inner pairs and ends at the mark that closes the first one.
    // The spacing reader leaves inner blanks and tabs as they are. Text glued to the closing mark
    // is a syntax error for the first reader, while the spacing reader passes over the x in "(a)x"
    // and succeeds.
    const GroupCase cases[] = {
        {"plain word", getNextWordGroup, " abc def", '(', ')', "abc", 0, " def"},
        {"group of words", getNextWordGroup, "(a  b c) d", '(', ')', "a b c", 0, " d"},
        {"one word group", getNextWordGroup, "(a) d", '(', ')', "a", 0, " d"},
        {"open alone", getNextWordGroup, "( a b ) d", '(', ')', "a b", 0, " d"},
        {"close glued to last word", getNextWordGroup, "(a b)", '(', ')', "a b", 0, ""},
        {"quotes", getNextWordGroup, "\"x y\" z", '"', '"', "x y", 0, " z"},
        {"text after closing quote", getNextWordGroup, "\"abc\"x", '"', '"', nullptr,
         QWZE_CONF_SYNTAX, ""},
        {"text after close in later word", getNextWordGroup, "(a b)c d", '(', ')', nullptr,
         QWZE_CONF_SYNTAX, " d"},
        {"missing close", getNextWordGroup, "(a b", '(', ')', nullptr, QWZE_CONF_SYNTAX, ""},
        {"open alone at end", getNextWordGroup, " (", '(', ')', nullptr, QWZE_CONF_SYNTAX, ""},
        {"empty", getNextWordGroup, "  ", '(', ')', nullptr, 0, ""},
        {"nested", getNextNestedGroup, "((a b) c) d", '(', ')', "(a b) c", 0, " d"},
        {"nested close alone", getNextNestedGroup, "(a (b ) ) d", '(', ')', "a (b )", 0, " d"},
        {"nested unbalanced", getNextNestedGroup, "((a b) c", '(', ')', nullptr, QWZE_CONF_SYNTAX,
         ""},
        {"keep spacing", getNextGroupKeepSpacing, "(a   b\tc) d", '(', ')', "a   b\tc", 0, " d"},
        {"keep spacing close alone", getNextGroupKeepSpacing, "(a  b  ) d", '(', ')', "a  b", 0,
         " d"},
        {"keep spacing first word", getNextGroupKeepSpacing, "(a)x d", '(', ')', "a", 0, " d"},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        char *cursor = text.data();
        // A stale value shows that each call sets the error number itself, on success and at the
        // end of the text as well.
        qwzerrno = 99;
        char *r = c.read(&cursor, c.open, c.close);
        if (c.result)
            EXPECT_STREQ(r, c.result) << c.name;
        else
            EXPECT_EQ(r, nullptr) << c.name;
        EXPECT_EQ(qwzerrno, c.err) << c.name;
        EXPECT_STREQ(cursor, c.rest) << c.name;
    }
}

TEST(WordGroups, LongGroupGrows) {
    std::string words;
    // The words and their blanks come to 10890 characters, far more than the 4095 that a single
    // word may have.
    for (int i = 0; i < 2000; ++i) words += "w" + std::to_string(i) + " ";
    std::string text = "(" + words + ")";
    char *cursor = text.data();
    char *r = getNextWordGroup(&cursor, '(', ')');
    ASSERT_NE(r, nullptr);
    // The closing mark stands alone after the last blank, and that blank is not part of the group.
    words.pop_back();
    EXPECT_EQ(std::string(r), words);
}

TEST(WordGroups, EnclosedWordMissingClose) {
    std::string text = "[a b";
    char *cursor = text.data();
    // A missing closing bracket is an error here, whereas getNextWordBracket() returns the part it
    // has read.
    EXPECT_EQ(getNextEnclosedWord(&cursor, '[', ']'), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_CONF_SYNTAX);
}

// ---- Quoted strings ----

TEST(QuotedStr, RoundTrip) {
    TempDir dir;
    const char *texts[] = {"", "plain", "with \"quotes\" inside", "\"\"", "a b\tc"};
    for (const char *t : texts) {
        std::string path = dir.path() + "/q";
        FILE *fp = std::fopen(path.c_str(), "w");
        ASSERT_EQ(writeQuotedStr(fp, t), 0);
        std::fclose(fp);
        std::ifstream in(path);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(written[0], ' ');
        // The text without its quotes is shorter than the written form, so a buffer of that size
        // plus one for the zero is enough.
        std::string out(written.size() + 1, '\0');
        // The result is the number of characters read from the input, not the length of the text.
        // Here it covers the written form with its leading blank and both quotes.
        int used = readQuotedStr(written.c_str(), out.data());
        EXPECT_EQ(used, static_cast<int>(written.size())) << t;
        EXPECT_STREQ(out.c_str(), t);
    }
    EXPECT_EQ(writeQuotedStr(stdout, nullptr), -1);
}

TEST(QuotedStr, ReadErrorsAndTail) {
    char out[64];
    EXPECT_EQ(readQuotedStr("no quote", out), -1);
    EXPECT_EQ(readQuotedStr(" \"open", out), -1);
    // Two quotes in a row stand for one quote inside the text, so this string is still open when
    // it ends.
    EXPECT_EQ(readQuotedStr(" \"a\"\"", out), -1);
    // What stands before the first quote is skipped but counted: x, the blank and the four
    // characters of the quoted part make 6. The rest is left for the caller.
    EXPECT_EQ(readQuotedStr("x \"ab\" rest", out), 6);
    EXPECT_STREQ(out, "ab");
}

// ---- Small text tests ----

TEST(TextTests, Table) {
    // A drive counts only if the colon follows one single letter, so "C:\conf" is absolute but
    // "ab:c" and a lone "C" are relative. Empty and null paths are relative as well.
    struct {
        const char *path;
        int relative;
    } paths[] = {{"", 1},         {"a/b", 1}, {"/a", 0},  {"\\\\srv\\x", 0},
                 {"C:\\conf", 0}, {"C", 1},   {"ab:c", 1}};
    for (const auto &p : paths) EXPECT_EQ(isRelativePath(p.path), p.relative) << p.path;
    EXPECT_EQ(isRelativePath(nullptr), 1);

    // The backslash must be the last character, with at most a carriage return from a CR LF ending
    // after it. A blank behind it ends the continuation.
    struct {
        const char *text;
        int cont;
    } conts[] = {{"a \\", 1}, {"a \\\r", 1}, {"a \\ ", 0}, {"a\\b", 0}, {"", 0}, {"\\", 1}};
    for (const auto &c : conts) EXPECT_EQ(hasContinuation(c.text), c.cont) << c.text;

    EXPECT_EQ(strHasAnyChar("abc", "xc"), 1);
    EXPECT_EQ(strHasAnyChar("abc", "xyz"), 0);
    EXPECT_EQ(strHasAnyChar("abc", ""), 0);
    EXPECT_EQ(charInSet(',', " ,"), 1);
    EXPECT_EQ(charInSet('x', " ,"), 0);
    // The zero that ends the set is not a member of it, so a scan that reaches the end of its text
    // does not take it for a separator.
    EXPECT_EQ(charInSet('\0', " ,"), 0);

    const char *hay = "abcabcab";
    // The last match wins: ab also stands at 0 and 3, but the one at 6 is returned. abc does not
    // fit at 6, so its last place is 3.
    EXPECT_EQ(strRStr(hay, "ab"), hay + 6);
    EXPECT_EQ(strRStr(hay, "abc"), hay + 3);
    EXPECT_EQ(strRStr(hay, "zz"), nullptr);

    // An array and not a pointer to a literal, because the newlines are removed in place.
    char nl[] = "a\nb\n\nc";
    stripNewlines(nl);
    EXPECT_STREQ(nl, "abc");

    struct {
        const char *in, *out;
    } brackets[] = {
        {"h[1 - 3] a b", "h[1-3] a b"}, {"no brackets here", "no brackets here"}, {"x[ a", "x[a"}};
    for (const auto &b : brackets) {
        // The result is a new allocation that belongs to the caller, and the input stays as it is.
        // If the bracket is not closed, blanks go up to the end of the text.
        char *s = stripBracketBlanks(b.in);
        EXPECT_STREQ(s, b.out);
        std::free(s);
    }
}

// ---- Buffered streams ----

TEST(BufStream, ZeroPaddingLimitAndOffset) {
    TempDir dir;
    // The length 7 is needed because the literal holds zero bytes and would otherwise end after
    // ab. With 16 zeros and the last 3 bytes the file has 26 bytes.
    std::string data = std::string("ab\0\0cd\n", 7) + std::string(16, '\0') + "ef\n";
    std::string path = dir.write("s", data);

    // Zero bytes are skipped but counted as consumed.
    bufStream *bs = openBufStream(path.c_str(), "r", 4, 0, 0);
    ASSERT_NE(bs, nullptr);
    std::string got;
    int c;
    while ((c = streamGetc(bs)) >= 0) got.push_back(static_cast<char>(c));
    EXPECT_EQ(c, -1);
    EXPECT_EQ(got, "abcd\nef\n");
    EXPECT_EQ(bs->consumed, static_cast<int>(data.size()));
    closeBufStream(bs);

    // A byte limit stops the stream with -2, and the line is not an EOF.
    bs = openBufStream(path.c_str(), "r", 0, 4, 2);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->bufSize, 32768);
    int count = 0, eof = 0;
    EXPECT_STREQ(readStreamLine(bs, &count, 1, &eof), "cd");
    EXPECT_EQ(eof, 0);
    EXPECT_EQ(streamGetc(bs), -2);
    closeBufStream(bs);

    // A negative size and a file that cannot be opened both give null.
    EXPECT_EQ(openBufStream(path.c_str(), "r", -1, 0, 0), nullptr);
    EXPECT_EQ(openBufStream((dir.path() + "/none").c_str(), "r", 0, 0, 0), nullptr);
}

TEST(BufStream, WordsAndBlocks) {
    TempDir dir;
    std::string path = dir.write("w", "  alpha\tbeta\n\ngamma-long-word\nz");
    bufStream *bs = openBufStream(path.c_str(), "r", 5, 0, 0);
    ASSERT_NE(bs, nullptr);
    // Seven characters and the zero fit, so the word of 15 characters comes in pieces of 7, 7 and
    // 1. The stream buffer of 5 bytes is smaller still, so pieces also run across refills.
    char buf[8];
    int count = 0, eof = 0;
    std::vector<std::string> words;
    while (char *w = readStreamWord(bs, buf, sizeof buf, &count, &eof)) words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma-l", "ong-wor", "d", "z"}));
    // The three newlines are counted, including the empty line between the words; the last word
    // has none after it.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(eof, 1);
    closeBufStream(bs);

    bs = openBufStream(path.c_str(), "r", 3, 0, 0);
    char block[64];
    count = 0;
    // The first 14 bytes end just behind the second newline. The 17 that are left are fewer than
    // the 64 asked for next, so that call returns 17 and sets eof.
    EXPECT_EQ(readStreamBlock(bs, block, 14, &count, &eof), 14);
    EXPECT_EQ(std::string(block, 14), "  alpha\tbeta\n\n");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(eof, 0);
    EXPECT_EQ(readStreamBlock(bs, block, 64, &count, &eof), 17);
    EXPECT_EQ(eof, 1);
    // A null buffer or a negative length gives -1, which differs from the byte counts above.
    EXPECT_EQ(readStreamBlock(bs, nullptr, 3, &count, &eof), -1);
    EXPECT_EQ(readStreamBlock(bs, block, -1, &count, &eof), -1);

    // freeBufStream leaves the file open.
    FILE *fp = bs->fp;
    freeBufStream(bs);
    EXPECT_EQ(std::fclose(fp), 0);
}

}  // namespace

namespace {

// Random texts of the characters the readers treat specially: under the
// address sanitizer every reader must stay inside the text and its buffers,
// and every cursor must move forward until the text is used up.
TEST(ReaderRobustness, RandomTexts) {
    const char alphabet[] = " \t\n\r\\\"'#()[],:=-ab\xff\x81";
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    unsigned seed = 12345;
    auto rnd = [&seed]() {
        // Unsigned arithmetic wraps without undefined behaviour. The shift and the mask take the
        // middle bits, giving 0 to 32767.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    // The position in this list is what a failure prints in front of the text, so new readers are
    // best added at the end.
    std::vector<std::function<char *(char **)>> readers = {
        getNextWord,
        getNextWordKeepBlanks,
        getNextListWord,
        getNextWordBracket,
        [](char **c) { return getNextWordSep(c, ",:"); },
        [](char **c) { return getNextWordSepAlloc(c, " ="); },
        [](char **c) { return getNextQuotedWord(c, "\"'"); },
        [](char **c) { return getNextWordGroup(c, '(', ')'); },
        [](char **c) { return getNextNestedGroup(c, '(', ')'); },
        [](char **c) { return getNextGroupKeepSpacing(c, '"', '"'); },
        [](char **c) { return getNextEnclosedWord(c, '[', ']'); },
        [](char **c) {
            int n = 0;
            return getNextLineStr(c, &n, 1);
        },
    };
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        size_t len = rnd() % 200;
        // The size less one leaves out the final zero of the alphabet, which would cut the text
        // short.
        for (size_t i = 0; i < len; ++i) text.push_back(alphabet[rnd() % (sizeof alphabet - 1)]);
        for (size_t r = 0; r < readers.size(); ++r) {
            // Each reader gets its own copy, so a reader that changed the text would be caught
            // below and would not disturb the next one.
            std::string copy = text;
            char *begin = copy.data();
            char *end = begin + copy.size();
            char *cursor = begin;
            // A text has at most 199 characters and each result uses up at least one, so a working
            // reader finishes well before 400 calls.
            for (int guard = 0; guard <= 400; ++guard) {
                char *before = cursor;
                char *w = readers[r](&cursor);
                ASSERT_GE(cursor, begin) << r << " " << text;
                ASSERT_LE(cursor, end) << r << " " << text;
                // Null may also mean a syntax error in the middle of the text, so the loop does
                // not ask for the cursor to be at the end.
                if (!w)
                    break;
                // A reader that yields a word has consumed something, except
                // the list reader standing on its separator (which yields none).
                ASSERT_GT(cursor, before) << r << " " << text;
                ASSERT_LT(guard, 400) << r << " " << text;
            }
            // No reader may write a zero or anything else into the caller's text.
            EXPECT_EQ(copy, text) << r;
        }
    }
}

}  // namespace
