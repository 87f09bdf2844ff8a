// Tests of the conditional configuration reader.
#include "baselib/conf/conf_cond.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/text.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"
#include "winlib/qwz_errno.h"

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

// Owns the parsed file for one scope. conf is null after a failed read, so tests check it before
// use. Do not copy the holder, since both copies would free the same conf.
struct ConfPtr {
    explicit ConfPtr(const std::string &path) : conf(qwz_getconf(path.c_str())) {}
    ~ConfPtr() { freeParsedConf(conf); }
    parsedConf *conf;
};

// values runs parallel to conds. Names outside the set are switched off, so each call replaces the
// whole choice, and a name that the file does not mention has no effect.
void setConditions(parsedConf *conf, const std::set<std::string> &on) {
    for (int i = 0; i < conf->numConds; ++i) conf->values[i] = on.count(conf->conds[i]) ? 1 : 0;
}

// Resets the position and the line counter only. The parsed blocks and the condition values stay,
// so one parse can be read many times.
void rewind(parsedConf *conf) {
    conf->confhandle->curNode = conf->confhandle->rootNode;
    conf->confhandle->lineCount = 0;
}

Lines readAll(parsedConf *conf, int clean) {
    Lines out;
    int num = 0;
    while (char *line = getNextLineConf(conf, &num, clean)) out.emplace_back(num, line);
    return out;
}

TEST(ConfReader, FileWithoutDirectivesIsOneBlock) {
    ConfPtr c(fixturePath("conf/plain.conf"));
    ASSERT_NE(c.conf, nullptr);
    confNode *root = c.conf->confhandle->rootNode;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->cond, nullptr);
    EXPECT_EQ(root->next, nullptr);
    EXPECT_EQ(root->numLines, 6);
    EXPECT_EQ(c.conf->numConds, 0);
    EXPECT_EQ(readAll(c.conf, 0), (Lines{{1, "# header comment"},
                                         {2, "Begin Parameters"},
                                         {3, "A = 1"},
                                         {5, "B = 2"},
                                         {6, "End Parameters"}}));
    // Comment lines stay in the blocks and only the cleaning read drops them.
    rewind(c.conf);
    EXPECT_EQ(readAll(c.conf, 1),
              (Lines{{2, "Begin Parameters"}, {3, "A = 1"}, {5, "B = 2"}, {6, "End Parameters"}}));
}

TEST(ConfReader, IfElifElseBranches) {
    ConfPtr c(fixturePath("conf/branches.conf"));
    ASSERT_NE(c.conf, nullptr);
    ASSERT_EQ(c.conf->numConds, 2);
    EXPECT_STREQ(c.conf->conds[0], "A");
    EXPECT_STREQ(c.conf->conds[1], "B");
    struct {
        std::set<std::string> on;
        Lines lines;
    } cases[] = {
        {{}, {{1, "top"}, {7, "else-line"}, {9, "bottom"}}},
        {{"A"}, {{1, "top"}, {3, "a-line"}, {9, "bottom"}}},
        {{"B"}, {{1, "top"}, {5, "b-line"}, {9, "bottom"}}},
        {{"A", "B"}, {{1, "top"}, {3, "a-line"}, {9, "bottom"}}},
    };
    // Branches are picked while reading, not while parsing, so the same parsed file gives other
    // lines once the values change.
    for (const auto &tc : cases) {
        rewind(c.conf);
        setConditions(c.conf, tc.on);
        EXPECT_EQ(readAll(c.conf, 0), tc.lines) << tc.on.size();
    }
}

TEST(ConfReader, RewindInsideABranchStartsClean) {
    ConfPtr c(fixturePath("conf/branches.conf"));
    ASSERT_NE(c.conf, nullptr);
    setConditions(c.conf, {"A"});
    int num;
    EXPECT_STREQ(getNextLineConf(c.conf, &num, 0), "top");
    EXPECT_STREQ(getNextLineConf(c.conf, &num, 0), "a-line");
    // The reader stands inside the A branch here, and rewind() sets just curNode and lineCount.
    // Whatever else the reader remembers about its place must start over with them, or the next
    // read would go on within the branch.
    rewind(c.conf);
    setConditions(c.conf, {});
    EXPECT_EQ(readAll(c.conf, 0), (Lines{{1, "top"}, {7, "else-line"}, {9, "bottom"}}));
}

TEST(ConfReader, NestedConditionsAndMacros) {
    ConfPtr c(fixturePath("conf/nested.conf"));
    ASSERT_NE(c.conf, nullptr);
    // Macros stand for condition names; an alias of a macro takes its value.
    ASSERT_EQ(c.conf->numConds, 2);
    EXPECT_STREQ(c.conf->conds[0], "cluster_x");
    EXPECT_STREQ(c.conf->conds[1], "INNER");
    // conds lists the names that the macros stand for, so OUTER is not in it and counts as false.
    EXPECT_EQ(isConfConditionTrue(c.conf, "OUTER"), 0);
    // The INNER test sits in the else branch of the outer one, so with cluster_x on INNER changes
    // nothing. alias-line appears in just the cases with cluster_x on.
    struct {
        std::set<std::string> on;
        std::vector<std::string> lines;
    } cases[] = {
        {{}, {"inner-else", "outer-else", "end"}},
        {{"INNER"}, {"inner-then", "outer-else", "end"}},
        {{"cluster_x"}, {"outer-then", "alias-line", "end"}},
        {{"cluster_x", "INNER"}, {"outer-then", "alias-line", "end"}},
    };
    for (const auto &tc : cases) {
        rewind(c.conf);
        setConditions(c.conf, tc.on);
        std::vector<std::string> got;
        while (char *line = getNextLineConfNoCount(c.conf, 0)) got.push_back(line);
        EXPECT_EQ(got, tc.lines) << tc.on.size();
    }
}

TEST(ConfReader, CleaningRead) {
    ConfPtr c(fixturePath("conf/clean.conf"));
    ASSERT_NE(c.conf, nullptr);
    EXPECT_EQ(
        readAll(c.conf, 1),
        (Lines{{1, "key = a   b"}, {4, "joined  more"}, {6, "xy"}, {7, "\"q"}, {8, "tail "}}));
    // The raw read keeps comments, continuation marks and empty lines.
    rewind(c.conf);
    std::vector<std::string> raw;
    int num;
    while (char *line = getNextConfLineRaw(c.conf, &num)) raw.push_back(line);
    // Eight physical lines give eight entries, with only the newlines taken off.
    EXPECT_EQ(raw,
              (std::vector<std::string>{"key = a   b # comment", "# whole comment", "", "joined \\",
                                        " more", "x\\ y", "\"q # cut\"", "tail \\"}));
}

// In double-byte mode a trail byte that equals a backslash is part of its
// character and joins nothing.
TEST(ConfReader, CleaningKeepsDoubleByteCharacters) {
    TempDir dir;
    // In mode 0 the backslash before the newline joins both lines into one. In mode 1 it is the
    // second byte of the character that 0x81 begins, so the newline ends the line. The joined text
    // is written below as two literals because b is a hex digit and would become part of the
    // escape before it.
    std::string path = dir.write("mb.conf", "a\x81\\\nb\n");
    struct {
        int mode;
        Lines lines;
    } cases[] = {
        {0,
         {{1,
           "a\x81"
           "b"}}},
        {1, {{1, "a\x81\\"}, {2, "b"}}},
    };
    for (const auto &tc : cases) {
        // The mode is set before the file is parsed. It stays in force beyond the loop, which is
        // why the test ends by setting it back to 0.
        setMultibyteMode(tc.mode);
        ConfPtr c(path);
        ASSERT_NE(c.conf, nullptr);
        EXPECT_EQ(readAll(c.conf, 1), tc.lines) << tc.mode;
    }
    setMultibyteMode(0);
}

TEST(ConfReader, DirectiveErrorsFailTheWholeRead) {
    struct {
        const char *text;
        const char *message;  // after "<path>("
    } cases[] = {
        {"#if A\nx\n", "2): Missing endif."},
        {"x\n#endif\n", "2): If-less endif."},
        {"#elif B\n", "1): If-less elif."},
        {"#else\n", "1): If-less else."},
        {"#if\n#endif\n", "1): Condition name expected after #if.."},
        {"#if A\n#elif  \n#endif\n", "2): Condition name expected after #elif.."},
        {"#define\n", "1): Both macro and condition name expected after #define."},
        {"#define X\n", "1): Both macro and condition name expected after #define."},
        {"#if A\n#else\n#else\n#endif\n", "3): Duplicate else."},
        {"#if A\n#else\n#elif B\n#endif\n", "3): elif after else."},
    };
    TempDir dir;
    for (const auto &tc : cases) {
        std::string path = dir.write("bad.conf", tc.text);
        ConsoleLogCapture log;
        // 99 marks the error number as stale, so a 0 afterwards shows that qwz_getconf() reset it.
        // A directive error therefore differs from a file that cannot be opened, which sets
        // QWZE_NO_FILE; its reason is found in the log.
        qwzerrno = 99;
        parsedConf *conf = qwz_getconf(path.c_str());
        std::string text = log.take();
        EXPECT_EQ(conf, nullptr) << tc.text;
        EXPECT_EQ(qwzerrno, 0) << tc.text;
        // conf is null here and the call has to accept that, as the destructor of ConfPtr does the
        // same after a failed read.
        freeParsedConf(conf);
        std::string prefix = "qwz_getconf: " + path + "(";
        EXPECT_LOGGED(log, text, prefix + tc.message);
    }
}

TEST(ConfReader, OpenFailures) {
    ConsoleLogCapture log;
    EXPECT_EQ(qwz_getconf(nullptr), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_NO_FILE);
    std::string text = log.take();
    EXPECT_LOGGED(log, text, "qwz_getconf: Null filename.");

    TempDir dir;
    std::string missing = dir.path() + "/none.conf";
    EXPECT_EQ(qwz_getconf(missing.c_str()), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_NO_FILE);
    text = log.take();
    EXPECT_LOGGED(log, text, "qwz_getconf: Can't open configuration file <" + missing + ">.");

    // An empty file is a configuration without lines.
    ConfPtr empty(dir.write("empty.conf", ""));
    ASSERT_NE(empty.conf, nullptr);
    // An empty file is not a failed read: conf exists but holds no block, so code that walks the
    // blocks must expect a null root.
    EXPECT_EQ(empty.conf->confhandle->rootNode, nullptr);
    EXPECT_EQ(getNextLineConfNoCount(empty.conf, 1), nullptr);
}

TEST(ConfReader, ConditionRegistry) {
    TempDir dir;
    ConfPtr c(dir.write("x.conf", "x\n"));
    ASSERT_NE(c.conf, nullptr);
    EXPECT_EQ(isConfConditionTrue(c.conf, "N"), 0);
    EXPECT_EQ(addConfCondition(c.conf, "N"), 1);
    // Adding a known name again reports success but makes no second entry. A new condition starts
    // as false, which gives the same answer as an unknown name.
    EXPECT_EQ(addConfCondition(c.conf, "N"), 1);
    ASSERT_EQ(c.conf->numConds, 1);
    EXPECT_EQ(isConfConditionTrue(c.conf, "N"), 0);
    // A value of 7 counts as true and is reported as 1, so the stored value itself does not come
    // through.
    c.conf->values[0] = 7;
    EXPECT_EQ(isConfConditionTrue(c.conf, "N"), 1);
    EXPECT_EQ(getConfReaderOption(), 0);
}

TEST(ConfReader, NodeStackGrows) {
    confNodeStack *s = newConfNodeStack();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(popStack(s), nullptr);
    // The stack is given pointers, so the vector gets its full size first and the nodes do not
    // move while they are on the stack.
    std::vector<confNode> nodes(12);
    for (auto &n : nodes) ASSERT_EQ(pushStack(s, &n), 0);
    EXPECT_GE(s->size, 12);
    for (int i = 11; i >= 0; --i) EXPECT_EQ(popStack(s), &nodes[i]);
    // top is the index of the newest entry, so an empty stack has -1 and not 0.
    EXPECT_EQ(s->top, -1);
    freeConfNodeStack(s);
}

}  // namespace
