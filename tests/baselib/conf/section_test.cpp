// Tests of the section helpers.
#include "baselib/conf/section.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/conf_line.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

// A key table with its values freed at the end of the scope.
struct Keys {
    // Each key starts with no value and column -1, meaning not mapped. The last row, with a null
    // key, ends the table for the functions that walk it.
    explicit Keys(std::vector<const char *> names) {
        for (const char *n : names) rows.push_back({n, nullptr, -1});
        rows.push_back({nullptr, nullptr, -1});
    }
    // The readers store heap copies in the rows, and nothing else here releases those that remain.
    ~Keys() {
        for (auto &r : rows) std::free(r.value);
    }
    // The pointer stays valid because no rows are added after construction.
    sectKey *get() { return rows.data(); }
    // An unknown key gives "<no key>" and not null, so a misspelt name in a test cannot pass for a
    // key without a value.
    const char *value(const char *key) {
        int i = findKeyIndex(get(), key);
        return i < 0 ? "<no key>" : rows[i].value;
    }
    std::vector<sectKey> rows;
};

// Some of the readers report ignored input by setting this environment variable to "y". It
// outlives the call that set it, so tests clear it before the code they check.
bool confWarning() {
    const char *w = std::getenv("ZQV_CONF_WARNING");
    return w && std::strcmp(w, "y") == 0;
}

using Row = std::vector<std::string>;

// What a section reader of a cluster-like file collects.
struct FileResult {
    // Holds just the keys that got a value. LIMIT with "-" is present as empty text, while EMPTY,
    // whose line was refused, is absent.
    std::map<std::string, std::string> params;
    std::vector<Row> hosts;
    int refusedRows = 0;
    std::vector<std::string> skipped;
    int resourceResult = 0;
    std::string resourceName;
};

// Reads every section of the file the way the file readers do.
FileResult readSections(FILE *fp, const char *fileName) {
    FileResult r;
    // One counter is passed through all the readers, so the numbers in their messages are lines of
    // the whole file and not of a section.
    int lineNum = 0;
    char *rest;
    while ((rest = getBeginLine(fp, &lineNum)) != nullptr) {
        // The name is copied into a string at once, because getNextWord returns its own buffer,
        // which the section readers use again.
        std::string section = getNextWord(&rest);
        if (section == "Parameters") {
            Keys keys({"ADMIN", "HOSTS", "LIMIT", "EMPTY"});
            // readHvalues expects the first line of the section to be read already and takes it by
            // address, then fetches the following ones itself.
            char *line = getNextNonBlankLine(fp, &lineNum, 1);
            EXPECT_EQ(readHvalues(keys.get(), &line, fp, fileName, &lineNum, 0, "Parameters"), 0);
            for (const auto &k : keys.rows)
                if (k.key && k.value)
                    r.params[k.key] = k.value;
        } else if (section == "Host") {
            Keys keys({"HOSTNAME", "MODEL", "RESOURCES"});
            char *line = getNextNonBlankLine(fp, &lineNum, 1);
            // The first line of a vertical section names the columns; it has to be mapped before
            // any row can be read by position.
            EXPECT_EQ(mapSectionKeys(keys.get(), line, 0), 1);
            // The end of the file is tested before the End line, since a null line must not reach
            // isSectionEnd.
            while ((line = getNextNonBlankLine(fp, &lineNum, 1)) &&
                   !isSectionEnd(line, fileName, &lineNum, "Host")) {
                // A refused row leaves no values behind, so it is only counted and not stored as a
                // row of nulls.
                if (readSectionValues(keys.get(), line) < 0) {
                    ++r.refusedRows;
                    continue;
                }
                Row row;
                // The row that ends the table has no key and must not become a column.
                for (const auto &k : keys.rows)
                    if (k.key)
                        row.push_back(k.value ? k.value : "<null>");
                r.hosts.push_back(row);
            }
        } else if (section == "Resource") {
            Keys keys({"NAME"});
            char *line = getNextNonBlankLine(fp, &lineNum, 1);
            // The result is kept for the test to judge and not checked here, because the fixture
            // cuts this section short on purpose.
            r.resourceResult =
                readHvalues(keys.get(), &line, fp, fileName, &lineNum, 0, "Resource");
            r.resourceName = keys.value("NAME") ? keys.value("NAME") : "<null>";
        } else {
            r.skipped.push_back(section);
            // The body has to be consumed as well, or its lines would be searched for the next
            // Begin.
            doSkipSection(fp, &lineNum, fileName, section.c_str());
        }
    }
    return r;
}

TEST(SectionReader, WholeFile) {
    std::string path = fixturePath("conf/sections.conf");
    FILE *fp = std::fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // Cleared first, so that the "y" found after the read is known to come from this file.
    unsetenv("ZQV_CONF_WARNING");
    ConsoleLogCapture log;
    FileResult r = readSections(fp, "sections.conf");
    std::fclose(fp);
    std::string text = log.take();

    // Horizontal section: a parenthesised value is the text inside, "-" is
    // empty, and bad lines are ignored with a message.
    EXPECT_EQ(r.params, (std::map<std::string, std::string>{
                            {"ADMIN", "root"}, {"HOSTS", "alpha  beta gamma"}, {"LIMIT", ""}}));
    EXPECT_LOGGED(log, text,
                  "readHvalues: sections.conf(6): bad keyword BOGUS in section Parameters, "
                  "ignoring the line");
    EXPECT_LOGGED(log, text,
                  "readHvalues: sections.conf(7): missing '=' after keyword NOEQUALS, section "
                  "Parameters ignoring the line");
    EXPECT_LOGGED(log, text,
                  "readHvalues: sections.conf(8): null value after keyword EMPTY, section "
                  "Parameters ignoring the line");
    EXPECT_TRUE(confWarning());

    // Vertical section: groups are one value, rows with a wrong count are refused.
    EXPECT_EQ(r.hosts, (std::vector<Row>{{"alpha", "fast", "linux x86 gpu"}, {"beta", "", ""}}));
    // Refused rows are dropped one by one; the rows of alpha and beta are still read.
    EXPECT_EQ(r.refusedRows, 2);

    EXPECT_EQ(r.skipped, std::vector<std::string>{"Unknown"});

    // A section cut short by the end of the file keeps what it read.
    EXPECT_EQ(r.resourceResult, -1);
    EXPECT_EQ(r.resourceName, "x");
    EXPECT_LOGGED(log, text, "readHvalues: sections.conf(26): Premature EOF in section Resource");
}

TEST(SectionReader, HorizontalRequiredKeys) {
    TempDir dir;
    // Two failures differ in what they leave. With a required key missing, the section is refused
    // and even the value read for A is gone; at a premature end of file the result is also -1 but
    // A keeps "1". A repeated key takes the later value, and a parenthesised one runs to the last
    // ')' of the line, so "(x y) z)" gives "x y) z".
    struct {
        const char *body;
        int requireAll;
        int result;
        const char *a;
        const char *b;
        const char *message;
    } cases[] = {
        {"A = 1\nB=2\nEnd S\n", 1, 0, "1", "2", nullptr},
        {"A = 1\nEnd S\n", 0, 0, "1", nullptr, nullptr},
        {"A = 1\nEnd S\n", 1, -1, nullptr, nullptr,
         "readHvalues: f(2): required keyword B is missing in section S, ignoring the section"},
        {"A = 1\nA = (x y) z)\nEnd S\n", 0, 0, "x y) z", nullptr, nullptr},
        {"a=-\nEnd S\n", 0, 0, "", nullptr, nullptr},
        {"End S\nA = 1\nEnd S\n", 0, 0, nullptr, nullptr, nullptr},
        {"A = 1\n", 0, -1, "1", nullptr, "readHvalues: f(1): Premature EOF in section S"},
    };
    for (const auto &c : cases) {
        TextFile f(dir, c.body);
        Keys keys({"A", "B"});
        // Starts at 0 because the first line is counted when it is fetched below; an End line in
        // second place is therefore reported as f(2).
        int lineNum = 0;
        char *line = getNextNonBlankLine(f.get(), &lineNum, 1);
        ConsoleLogCapture log;
        EXPECT_EQ(readHvalues(keys.get(), &line, f.get(), "f", &lineNum, c.requireAll, "S"),
                  c.result)
            << c.body;
        std::string text = log.take();
        // Null stands for "no value" and must not be passed to strcmp, so it is compared by
        // pointer and stays distinct from empty text.
        auto same = [](const char *got, const char *want) {
            return want ? got && std::strcmp(got, want) == 0 : got == nullptr;
        };
        EXPECT_TRUE(same(keys.value("A"), c.a)) << c.body;
        EXPECT_TRUE(same(keys.value("B"), c.b)) << c.body;
        if (c.message) {
            EXPECT_LOGGED(log, text, c.message);
        }
    }
}

TEST(SectionEnd, Table) {
    // A missing or wrong section name still closes the section with result 1, but logs a message
    // and sets the warning. "End" has to be a whole word at the start of the line and ignores
    // case, so "Endless Host" and "HOSTNAME End" are data.
    struct {
        const char *line;
        int result;
        bool warning;
        const char *message;
    } cases[] = {
        {"End Host", 1, false, nullptr},
        {"end HOST", 1, false, nullptr},
        {"End", 1, true,
         "f(4): section Host ended without section name. Section should end with 'End Host'. "
         "Missing section name ignored, creating Host"},
        {"End Queue", 1, true,
         "f(4): section Host ended with wrong section name, Queue. Section should end with 'End "
         "Host'. Incorrect section name ignored, creating Host."},
        {"Endless Host", 0, false, nullptr},
        {"HOSTNAME End", 0, false, nullptr},
        {"", 0, false, nullptr},
    };
    for (const auto &c : cases) {
        // The variable would otherwise carry over from one row to the next, and the rows after a
        // bad End line would fail.
        unsetenv("ZQV_CONF_WARNING");
        std::string line = c.line;
        int lineNum = 4;
        ConsoleLogCapture log;
        EXPECT_EQ(isSectionEnd(line.data(), "f", &lineNum, "Host"), c.result) << c.line;
        std::string text = log.take();
        EXPECT_EQ(confWarning(), c.warning) << c.line;
        if (c.message) {
            EXPECT_LOGGED(log, text, c.message);
        }
    }
}

TEST(SectionSkip, EndLinesAndPrematureEof) {
    TempDir dir;
    // Skipping stops at the first End line whatever name it carries; a missing or wrong name is
    // logged and the result remains 0. Only running out of lines gives -1.
    struct {
        const char *body;
        int result;
        const char *message;
    } cases[] = {
        {"a\nb\nEnd Host\nafter\n", 0, nullptr},
        {"a\nEND\n", 0, "f(2): Section ended without section name, ignored"},
        {"End Queue\n", 0, "f(1): Section Host ended with wrong section name: Queue, ignored"},
        {"a\nb\nc\n", -1, "doSkipSection: f(3): Premature EOF in section Host"},
    };
    for (const auto &c : cases) {
        TextFile f(dir, c.body);
        unsetenv("ZQV_CONF_WARNING");
        int lineNum = 0;
        ConsoleLogCapture log;
        EXPECT_EQ(doSkipSection(f.get(), &lineNum, "f", "Host"), c.result) << c.body;
        std::string text = log.take();
        // Unlike isSectionEnd, skipping does not set the warning, even where it logs a message.
        EXPECT_FALSE(confWarning());
        if (c.message) {
            EXPECT_LOGGED(log, text, c.message);
        }
        if (c.result == 0 && std::strstr(c.body, "after")) {
            // The End line is consumed and nothing past it, so the next read returns the line that
            // follows the section.
            EXPECT_STREQ(getNextLine_(f.get(), 1), "after");
        }
    }
}

// Checks which keyword lines are accepted and which column each key gets. Order is free: "desc
// name" puts DESC in column 0 and NAME in column 1, and leaves TYPE at -1. With all keys required
// the same line is refused for want of TYPE, and an unknown or repeated keyword is refused in
// either mode.
TEST(SectionKeys, MapKeyLine) {
    struct {
        const char *line;
        int requireAll;
        int result;
        std::vector<int> columns;  // of NAME, TYPE, DESC when mapped
    } cases[] = {
        {"NAME TYPE DESC", 0, 1, {0, 1, 2}},
        {"desc name", 0, 1, {1, -1, 0}},
        {"desc name", 1, 0, {}},
        {"NAME COLOR", 0, 0, {}},
        {"NAME TYPE name", 0, 0, {}},
    };
    for (const auto &c : cases) {
        Keys keys({"NAME", "TYPE", "DESC"});
        std::string line = c.line;
        EXPECT_EQ(mapSectionKeys(keys.get(), line.data(), c.requireAll), c.result) << c.line;
        // Refused lines list no columns, so the loop does not run for them and their mapping is
        // left open.
        for (size_t i = 0; i < c.columns.size(); ++i)
            EXPECT_EQ(keys.rows[i].column, c.columns[i]) << c.line;
    }
}

TEST(SectionKeys, DataLines) {
    using Reader = int (*)(sectKey *, char *);
    // Both readers take a parenthesised group as one value, but the first squeezes the blanks
    // inside it, "a  b c" to "a b c", and the other keeps them. A wrong number of values refuses
    // the whole row, so "n1" alone does not even set NAME.
    struct {
        const char *name;
        Reader read;
        const char *line;
        int result;
        std::vector<const char *> values;  // of NAME and DESC
    } cases[] = {
        {"two values", readSectionValues, "n1 d1", 0, {"n1", "d1"}},
        {"group", readSectionValues, "n1 (a  b c)", 0, {"n1", "a b c"}},
        {"dash is empty", readSectionValues, "- d1", 0, {"", "d1"}},
        {"too many", readSectionValues, "n1 d1 extra", -1, {nullptr, nullptr}},
        {"too few", readSectionValues, "n1", -1, {nullptr, nullptr}},
        {"unclosed group", readSectionValues, "n1 d1 (a b", -1, {nullptr, nullptr}},
        {"keep spacing", readSectionValuesKeepSpacing, "n1 (a  b c)", 0, {"n1", "a  b c"}},
    };
    for (const auto &c : cases) {
        Keys keys({"NAME", "TYPE", "DESC"});
        // TYPE is left out on purpose: DESC, the third row of the table, then reads from column 1,
        // which shows that values go by column and not by table position.
        std::string keyLine = "NAME DESC";
        ASSERT_EQ(mapSectionKeys(keys.get(), keyLine.data(), 0), 1);
        // Values of an earlier row never survive a refused one.
        keys.rows[0].value = strdup("old");
        std::string line = c.line;
        EXPECT_EQ(c.read(keys.get(), line.data()), c.result) << c.name;
        // Picks rows 0 and 2, the two that have a column.
        const char *got[] = {keys.rows[0].value, keys.rows[2].value};
        for (int i = 0; i < 2; ++i) {
            if (c.values[i])
                EXPECT_STREQ(got[i], c.values[i]) << c.name;
            else
                EXPECT_EQ(got[i], nullptr) << c.name;
        }
        // A key without a column must stay null after any outcome.
        EXPECT_EQ(keys.rows[1].value, nullptr) << c.name;
    }
}

TEST(SectionKeys, FindAndSetByName) {
    Keys keys({"Name", "Other"});
    // Section keys are matched without regard to case, unlike the resource names in their table.
    EXPECT_EQ(findKeyIndex(keys.get(), "NAME"), 0);
    EXPECT_EQ(findKeyIndex(keys.get(), "other"), 1);
    EXPECT_EQ(findKeyIndex(keys.get(), "none"), -1);
    EXPECT_EQ(setKeyValueByName(keys.get(), "name", "v1"), 0);
    // Setting a key again replaces its value, and case does not create a second one.
    EXPECT_EQ(setKeyValueByName(keys.get(), "NAME", "v2"), 0);
    EXPECT_STREQ(keys.rows[0].value, "v2");
    // The single dash stands for an empty value here too, the same as in lines read from a file.
    EXPECT_EQ(setKeyValueByName(keys.get(), "other", "-"), 0);
    EXPECT_STREQ(keys.rows[1].value, "");
    EXPECT_EQ(setKeyValueByName(keys.get(), "missing", "x"), -1);

    std::string text = "(a b) c";
    char *cursor = text.data();
    // The parentheses are stripped, and the cursor moves past the group so that the next call
    // finds "c".
    EXPECT_STREQ(getNextParenWord(&cursor), "a b");
    EXPECT_STREQ(getNextParenWord(&cursor), "c");
}

TEST(BeginLines, FilterInclude) {
    std::string path = fixturePath("conf/includes.conf");
    // In a main file an #include line ahead of the sections is returned to the caller, and a later
    // one is reported and skipped. In a file that is itself included, even the first one is
    // refused, so only the two sections come back.
    struct {
        int included;
        std::vector<std::string> results;
        const char *message;
    } cases[] = {
        {0,
         {"#include \"/a.conf\"", " Cluster", "  Second"},
         "getBeginLineFilterInclude(): inc.conf around line 4: All configuration #include lines "
         "must come before any sections in the configuration file. #include line ignored."},
        {1,
         {" Cluster", "  Second"},
         "getBeginLineFilterInclude(): inc.conf around line 1: Cannot use #include syntax in a "
         "file that is already included in configuration. #include line ignored."},
    };
    for (const auto &c : cases) {
        FILE *fp = std::fopen(path.c_str(), "r");
        ASSERT_NE(fp, nullptr);
        int lineNum = 0, seen = 0, warning = 0;
        ConsoleLogCapture log;
        std::vector<std::string> got;
        std::vector<int> seenAt;
        while (char *r = getBeginLineFilterInclude(fp, &lineNum, &seen, "inc.conf", c.included,
                                                   &warning)) {
            got.push_back(r);
            // The flag is noted at each step, because its value after the loop would not tell when
            // it was raised.
            seenAt.push_back(seen);
        }
        std::fclose(fp);
        std::string text = log.take();
        EXPECT_EQ(got, c.results);
        // In a main file the first result is the #include line, returned before any section and so
        // with the flag still 0. In an included file that line is skipped, and the first result is
        // already the section that sets it.
        EXPECT_EQ(seenAt.front(), c.included ? 1 : 0);
        EXPECT_EQ(warning, 1);
        EXPECT_LOGGED(log, text, c.message);
    }
}

TEST(BeginLines, WarningForStrayLines) {
    TempDir dir;
    // The comment is passed over silently, but the third line begins with a quote and not with
    // '#', so it is reported as stray.
    TextFile f(dir, "stray words\n# comment\n\"#quoted\" x\nBegin Host\n");
    int lineNum = 0;
    ConsoleLogCapture log;
    char *rest = getBeginLineWarning(f.get(), &lineNum, "w.conf");
    std::string text = log.take();
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " Host");
    EXPECT_EQ(lineNum, 4);
    EXPECT_LOGGED(log, text,
                  "getBeginLineWarning: line 1 at file w.conf: section begin expected, ignore "
                  "line.");
    EXPECT_LOGGED(log, text, "line 3 at file w.conf");
    // Looking for text that must be absent proves something only when the log was really captured.
    if (log.available()) {
        EXPECT_EQ(text.find("line 2 at file"), std::string::npos);
    }
}

TEST(BeginLines, ParsedConfSections) {
    std::string path = fixturePath("conf/skip.conf");
    // The same file is read with its conditions all false and then all true. Section B appears
    // only in the second pass, so its wrong End line can be reported only there.
    struct {
        bool c;
        std::vector<std::string> sections;
        const char *message;
    } cases[] = {
        {false,
         {" A", " Last"},
         "doSkipSection_conf: skip.conf(10): Premature EOF in section Last"},
        {true,
         {" A", " B", " Last"},
         "skip.conf(8): Section B ended with wrong section name: Wrong, ignored"},
    };
    for (const auto &c : cases) {
        parsedConf *conf = qwz_getconf(path.c_str());
        ASSERT_NE(conf, nullptr);
        // Overrides the results stored by the parser, so the test does not depend on how the
        // conditions would evaluate.
        for (int i = 0; i < conf->numConds; ++i) conf->values[i] = c.c;
        int lineNum = 0, other = 0;
        ConsoleLogCapture log;
        std::vector<std::string> got;
        // Each section found must be skipped before the next search, otherwise its body would be
        // read as lines lacking a Begin.
        while (char *rest = skipToBeginLine(conf, &lineNum, &other)) {
            got.push_back(rest);
            std::string name = rest;
            char *cursor = name.data();
            // The name is the word reader's own buffer, which the skip reuses.
            doSkipSection_conf(conf, &lineNum, "skip.conf", getNextWord(&cursor));
        }
        std::string text = log.take();
        freeParsedConf(conf);
        EXPECT_EQ(got, c.sections);
        // The flag records that something other than a Begin line was met, here the junk line at
        // the top of the file.
        EXPECT_EQ(other, 1);
        EXPECT_LOGGED(
            log, text,
            "Line 1 file " + path + " <junk line> is incorrect, expect 'Begin' keyword, ignored.");
        EXPECT_LOGGED(log, text, c.message);
    }
}

TEST(SectionBalance, Table) {
    TempDir dir;
    // A result of 1 means balanced and 0 comes with the name of the section at fault. That is the
    // open section and not the one that interrupts it: "Begin A" followed by "Begin B" names A. An
    // End without a Begin names itself. Names are compared without case, a Begin and End without
    // names match each other, and a commented Begin does not count.
    struct {
        const char *text;
        int result;
        const char *name;
    } cases[] = {
        {"Begin A\nEnd a\nBegin B\nEnd B\n", 1, nullptr},
        {"Begin A\nBegin B\nEnd B\n", 0, "A"},
        {"Begin A\nEnd B\n", 0, "A"},
        {"End C\n", 0, "C"},
        {"Begin A\nx\n", 0, "A"},
        {"Begin\nEnd\n# Begin Z\n", 1, nullptr},
        {"", 1, nullptr},
    };
    for (const auto &c : cases) {
        TextFile f(dir, c.text);
        int lineNum = 0;
        char *name = nullptr;
        EXPECT_EQ(findUnbalancedSection(f.get(), &lineNum, &name), c.result) << c.text;
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.text;
        else
            EXPECT_EQ(name, nullptr) << c.text;
        // The name is a heap copy that the caller must free; for a balanced file it is null, which
        // free accepts.
        std::free(name);
    }
    char *name = nullptr;
    // Without a file there is nothing to unbalance, so the answer is 1 and the name stays null.
    EXPECT_EQ(findUnbalancedSection(nullptr, nullptr, &name), 1);
}

TEST(AdminLists, PutInLists) {
    adminList list{};
    // Starting with a single slot forces the three arrays to grow, and they share this one
    // capacity. They come from calloc because growing them needs memory that can be reallocated.
    int capacity = 1;
    list.uids = static_cast<int *>(std::calloc(1, sizeof(int)));
    list.gids = static_cast<int *>(std::calloc(1, sizeof(int)));
    list.names = static_cast<char **>(std::calloc(1, sizeof(char *)));
    ConsoleLogCapture log;
    EXPECT_EQ(putInLists("root", &list, &capacity, "in section ClusterAdmins"), 0);
    EXPECT_EQ(putInLists("no_such_user_qq", &list, &capacity, "in section ClusterAdmins"), 0);
    // A repeated name is logged and left out but is no error, so the result is 0 as for a new one.
    EXPECT_EQ(putInLists("root", &list, &capacity, "in section ClusterAdmins"), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(putInLists(("u" + std::to_string(i)).c_str(), &list, &capacity, "x"), 0);
    std::string text = log.take();
    // Thirteen calls, less the repeated "root", leave 12 names.
    ASSERT_EQ(list.count, 12);
    // The capacity stays above the count, so a free slot remains after each addition.
    EXPECT_GT(capacity, list.count);
    EXPECT_STREQ(list.names[0], "root");
    // IDs come from the account layer; a name it does not know gets -1.
    nt::passwd *pw = getpwnamRetry("root");
    // The expected ID is looked up and not written as a number, so the test also holds on a
    // machine that has no such account.
    EXPECT_EQ(list.uids[0], pw ? pw->pw_uid : -1);
    EXPECT_STREQ(list.names[1], "no_such_user_qq");
    EXPECT_EQ(list.uids[1], -1);
    EXPECT_EQ(list.gids[1], -1);
    // The ten generated names follow the first two, so "u9" is at 2 + 9 = 11, and the growth on
    // the way has kept the order.
    EXPECT_STREQ(list.names[11], "u9");
    EXPECT_LOGGED(log, text,
                  "putInLists: Duplicate user name <root> in section ClusterAdmins; ignored");
    EXPECT_EQ(isInStrArray(list.names, "u3", list.count), 1);
    // User names are compared by exact case, unlike section keys.
    EXPECT_EQ(isInStrArray(list.names, "U3", list.count), 0);
    // The count bounds the search: with 0 not even the first entry is looked at.
    EXPECT_EQ(isInStrArray(list.names, "u3", 0), 0);
    // The list owns each name as well as the arrays, so the names are freed before the array that
    // holds them.
    for (int i = 0; i < list.count; ++i) std::free(list.names[i]);
    std::free(list.names);
    std::free(list.uids);
    std::free(list.gids);
}

}  // namespace
