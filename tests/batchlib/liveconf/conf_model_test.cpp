// The configuration model: round trips of the fixtures, cutting, item keys,
// the listener's edge cases and initialisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/conf/conf_cond.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/value_layout.h"
#include "tests/batchlib/liveconf/conf_model_fixture.h"

using namespace liveconf_test;

namespace {

using LiveModel = ModelFixture;

// Joins the text of the entries in list order, so that one comparison shows whether a cut line
// still holds its source text, blanks and line breaks included.
std::string listText(linkedList *list) {
    std::string out;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e))
        LiC_entryText(e, out);
    return out;
}

// Feeds each fixture and writes it back at once. The output has to equal the source byte for byte,
// so blanks, comments and row order must survive the cut into entries.
TEST_F(LiveModel, FixturesWriteBackUnchanged) {
    const struct {
        int id;
        const char *fixture;
    } cases[] = {
        {USERS, "zjq.users"}, {HOSTS, "zjq.hosts"}, {QUEUES, "zjq.queues"}, {LIMITS, "zjq.limits"}};
    // The callback must be registered before the limit fixture is fed. It gives a fixed name,
    // under which the item is looked up further down, while the written text must still match the
    // fixture.
    auto name4Limit = [](const char *, int, char *buf) {
        std::strcpy(buf, "unnamed1");
        return 0;
    };
    LiC_registerGetName4LimitV(name4Limit);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string text = feedFixture(c.id, c.fixture, c.fixture);
        EXPECT_EQ(written(c.id), text);
    }
    // Items are found by name; the user section's comment row stays text.
    EXPECT_NE(LiC_findItemByName(0, "u1"), nullptr);
    // The first argument is the section's index, not the file id: 0 stands for users, 1 for user
    // groups, 2 for hosts, 5 for queues and 6 for limits.
    EXPECT_EQ(LiC_findItemByName(0, "#u3"), nullptr);
    EXPECT_NE(LiC_findItemByName(1, "ug2"), nullptr);
    EXPECT_NE(LiC_findItemByName(5, "normal"), nullptr);
    EXPECT_NE(LiC_findItemByName(6, "unnamed1"), nullptr);
    EXPECT_NE(LiC_findItemByName(6, "hlim"), nullptr);
}

// Feeds the tree of a parsed conditional file instead of plain text. Rows of inactive branches
// have to come back in the output in their old places.
TEST_F(LiveModel, ConditionalFileLosesOnlyItsDirectives) {
    const std::string path = fixturePath("liveconf/zjq.users.cond");
    parsedConf *conf = qwz_getconf(path.c_str());
    ASSERT_NE(conf, nullptr);
    ASSERT_EQ(LiC_feedConfLines(USERS, conf, conf->confhandle->rootNode, 1), 0);
    std::string expected;
    std::stringstream in(readAll(path));
    // The expected text is the file without the lines that begin with a directive. rfind with
    // position 0 matches a prefix, so an #if further along a line would not drop that line.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("#if", 0) != 0 && line.rfind("#else", 0) != 0 &&
            line.rfind("#endif", 0) != 0)
            expected += line + "\n";
    EXPECT_EQ(written(USERS), expected);
    // The inactive row is named for its time, the file is marked.
    EXPECT_EQ(LiC_hasOutOfTimeLines(USERS), 1);
    freeParsedConf(conf);
}

// The fourth argument 1 turns on list mode, in which brackets become entries of their own. "(a b)"
// gives five: the opening bracket, a, the blank, b and the closing bracket.
TEST_F(LiveModel, ListModeCuts) {
    const struct {
        const char *text;
        int entries;
    } cases[] = {{"(a b)", 5}, {"()", 2}, {"[x]", 3}};
    for (const auto &c : cases) {
        linkedList *list = listCreate("t");
        ASSERT_EQ(LiC_fillListWithOneItem(c.text, list, nullptr, 1, nullptr), 0) << c.text;
        EXPECT_EQ(list->numEnts, c.entries) << c.text;
        EXPECT_EQ(listText(list), c.text);
        LiC_destroyValueList(list);
    }
}

// The classifier looks at the text from the given offset, returns the token class and stores the
// token's length in run. The last argument is the section format and changes how some characters
// are read.
TEST(LiveCharClass, CommentsAndBrackets) {
    int run = 0;
    EXPECT_EQ(LiC_charClass("a #c d\r\nx\n", 2, &run, 'H'), LIC_TOK_COMMENT);
    EXPECT_EQ(run, 4);  // up to the carriage return
    EXPECT_EQ(LiC_charClass("#c\nx", 0, &run, 'H'), LIC_TOK_COMMENT);
    EXPECT_EQ(run, 2);
    // Without a line end the comment is not recognised as a token, unlike the same text followed
    // by a newline above.
    EXPECT_EQ(LiC_charClass("#c", 0, &run, 'H'), LIC_TOK_NONE);
    // The run ends where the round brackets balance, and square ones are not counted. In "((a)[)]"
    // the depth goes 1, 2, 1 and then 0 at the sixth character, so the last "]" stays outside.
    EXPECT_EQ(LiC_charClass("((a)[)]", 0, &run, 'H'), LIC_TOK_BRACKET);
    EXPECT_EQ(run, 6);
    EXPECT_EQ(LiC_charClass("(a", 0, &run, 'H'), LIC_TOK_NONE);
    // An equals sign separates key and value in format 'H' only; in 'V' the same character is part
    // of a word.
    EXPECT_EQ(LiC_charClass("a=b", 1, &run, 'V'), LIC_TOK_WORD);
    EXPECT_EQ(LiC_charClass("a=b", 1, &run, 'H'), LIC_TOK_EQUAL);
    // A backslash counts as a continuation when a blank follows it; before a letter it belongs to
    // the word.
    EXPECT_EQ(LiC_charClass("a\\ b", 1, &run, 'H'), LIC_TOK_CONTINUATION);
    EXPECT_EQ(LiC_charClass("a\\b", 1, &run, 'H'), LIC_TOK_WORD);
}

// A comment that lacks its newline yields no token, so the cut of the whole line fails with -1.
// The list still belongs to the caller, who destroys it after the failure too.
TEST_F(LiveModel, HorizontalCommentWithoutNewlineFails) {
    LiC_sectionEntry section{};
    section.format = 'H';
    linkedList *list = listCreate("t");
    EXPECT_EQ(LiC_fillListWithOneItem("KEY = v # note", list, &section, 0, nullptr), -1);
    LiC_destroyValueList(list);
}

// The header has two columns. The u1 row has three fields and the u2 row has one, so neither
// becomes an item, yet both are written back unchanged. Only u3 fits and can be found.
TEST_F(LiveModel, RowsWithWrongColumnCountStayText) {
    const std::string text = "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t1\t2\nu2\nu3\t3\nEnd User\n";
    feedText(USERS, text);
    EXPECT_EQ(written(USERS), text);
    EXPECT_EQ(LiC_findItemByName(0, "u1"), nullptr);
    EXPECT_EQ(LiC_findItemByName(0, "u2"), nullptr);
    EXPECT_NE(LiC_findItemByName(0, "u3"), nullptr);
}

TEST_F(LiveModel, DuplicateNamesAndHostKeys) {
    feedText(USERS, "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t1\nu1\t2\nEnd User\n");
    feedText(QUEUES,
             "Begin Queue\nQUEUE_NAME = q\nPRIORITY = 1\nEnd Queue\n"
             "Begin Queue\nQUEUE_NAME = q\nPRIORITY = 2\nEnd Queue\n");
    feedText(HOSTS, "Begin Host\nHOST_NAME\tMXJ\nhosta\t1\nhostz\t2\nEnd Host\n");
    // The second user keeps the plain key, the first queue does.
    char *u = LiC_getItemAttrValue(0, "u1", "MAX_JOBS");
    EXPECT_STREQ(u, "2");
    // The attribute value comes back as memory that the caller has to free.
    std::free(u);
    char *q = LiC_getItemAttrValue(5, "q", "PRIORITY");
    EXPECT_STREQ(q, "1");
    std::free(q);
    // Hosts are keyed by official name, or by the name as written.
    EXPECT_NE(h_getEnt_(LiC_getConfMapping()->itemTable, "hosta.site@Host"), nullptr);
    EXPECT_NE(h_getEnt_(LiC_getConfMapping()->itemTable, "hostz@Host"), nullptr);
    EXPECT_NE(LiC_findItemByName(2, "hosta"), nullptr);
    // An item put from a file other than the one registered for its section
    // gets "_" after its name, and is no longer found under the plain name.
    auto *item = static_cast<LiC_itemEntry *>(std::calloc(1, sizeof(LiC_itemEntry)));
    // Queues are registered for another file, so passing USERS here forces the changed key. The
    // returned key is the caller's to free.
    char *key = LiC_putItemToTable("q2", "Queue", item, USERS);
    EXPECT_STREQ(key, "q2_@Queue");
    std::free(key);
    EXPECT_EQ(LiC_findItemByName(5, "q2"), nullptr);
}

TEST_F(LiveModel, TooLongNameIsRefused) {
    // The item can live on the stack because a refused name must not put it into the table.
    LiC_itemEntry item{};
    // The name has 4352 - 72 - 4 + 1 = 4277 characters; the + 1 takes it just over the length that
    // is still accepted.
    const std::string name(4352 - 72 - 4 + 1, 'n');
    char *key = LiC_putItemToTable(name.c_str(), "User", &item, USERS);
    EXPECT_EQ(key, nullptr);
    // The refusal is not local to this call: it also sets the disable code, which other code can
    // read.
    EXPECT_EQ(LiC_getDisableCode(), 1u);
    std::free(key);
}

// The backslash and the line break stay inside the row's value list, so the row counts as one item
// with two fields and is written back on two lines.
TEST_F(LiveModel, ContinuedLineIsOneLogicalLine) {
    const std::string text =
        "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\ng1\t(u1 \\\n\t u2)\nEnd UserGroup\n";
    feedText(USERS, text);
    EXPECT_EQ(written(USERS), text);
    LiC_itemEntry *item = LiC_findItemByName(1, "g1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(listText(item->valueList), "g1\t(u1 \\\n\t u2)\n");
    // Text after the backslash does not stop the continuation, but a comment after it does.
    EXPECT_EQ(LiC_lineContinues("a \\ x"), 1);
    EXPECT_EQ(LiC_lineContinues("a \\ # x"), 0);
    EXPECT_EQ(LiC_lineContinues("a b"), 0);
}

// The first End has no open section and disappears from the output. The second closes the User
// section and is written back with the section's name added.
TEST_F(LiveModel, EndAloneClosesTheSection) {
    feedText(USERS, "End\nBegin User\nUSER_NAME\nu1\nEnd\n");
    EXPECT_EQ(written(USERS), "Begin User\nUSER_NAME\nu1\nEnd User\n");
    EXPECT_NE(LiC_findItemByName(0, "u1"), nullptr);
}

// The listener's last argument says whether the line is active. Inactive rows are still cut and
// written, and empty lines are kept both inside and outside a section.
TEST_F(LiveModel, InactiveRowsAndLines) {
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "Begin User", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "USER_NAME\tMAX_JOBS", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "u1\t1", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "u2\t2", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "End User", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "", 0), 0);
    EXPECT_EQ(written(USERS), "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t1\nu2\t2\n\nEnd User\n\n");
    // Both rows carry the out-of-time name, told apart by address keys.
    int named = 0;
    // Walks the whole item table and counts the keys with the prefix. Two hits prove that the
    // second row did not replace the first, as it would under an equal key.
    hWalk walk;
    for (hEnt *e = h_iterFirst_(LiC_getConfMapping()->itemTable, &walk); e != nullptr;
         e = h_iterNext_(&walk))
        named += std::string(e->key).rfind("#NO_NAME_OUTOFTIME", 0) == 0;
    EXPECT_EQ(named, 2);
    auto *last = LiC_last<LiC_lineEntry>(LiC_getLineList(USERS));
    EXPECT_EQ(last->kind, LIC_LINE_COMMENT);
}

TEST_F(LiveModel, UnnamedLimitRowsGetTheCallbackName) {
    // A lambda that captures nothing can serve as a plain function pointer, so the record has to
    // be static. It is cleared because it outlives a single run of the test.
    static std::vector<int> flags;
    flags.clear();
    auto name4Limit = [](const char *section, int first, char *buf) {
        // The flag is recorded before the name is built, so the first name already sees a size of
        // 1 and becomes Limit_1.
        flags.push_back(first);
        std::snprintf(buf, 64, "%s_%zu", section, flags.size());
        return 0;
    };
    LiC_registerGetName4LimitV(name4Limit);
    feedText(LIMITS, "Begin Limit\nNAME\tSLOTS\n-\t1\n-\t2\nEnd Limit\n");
    // The callback is told which call is the first for the section: 1 for the first row, 0 for the
    // second.
    EXPECT_EQ(flags, (std::vector<int>{1, 0}));
    EXPECT_NE(LiC_findItemByName(6, "Limit_1"), nullptr);
    EXPECT_NE(LiC_findItemByName(6, "Limit_2"), nullptr);
}

// A comment ahead of the first key gets a line of its own. One after it joins the item's text,
// which is why four kinds are expected for five source lines.
TEST_F(LiveModel, HorizontalCommentsBeforeAndAfterTheFirstKey) {
    feedText(QUEUES, "Begin Queue\n# before\nQUEUE_NAME = q\n# after\nEnd Queue\n");
    auto *sectionLine = LiC_first<LiC_lineEntry>(LiC_getLineList(QUEUES));
    auto *section = static_cast<LiC_sectionEntry *>(sectionLine->data);
    std::vector<int> kinds;
    for (auto *l = LiC_first<LiC_lineEntry>(section->lineList); l != nullptr;
         l = LiC_next(section->lineList, l))
        kinds.push_back(l->kind);
    EXPECT_EQ(kinds,
              (std::vector<int>{LIC_LINE_BEGIN, LIC_LINE_COMMENT, LIC_LINE_ITEM, LIC_LINE_END}));
    EXPECT_EQ(listText(LiC_findItemByName(5, "q")->valueList), "QUEUE_NAME = q\n# after\n");
}

// A second Begin without an End gives up the open section. Its lines remain as text in the output,
// but u1 does not become an item.
TEST_F(LiveModel, AbandonedSectionLinesAreKept) {
    const std::string text = "Begin User\nUSER_NAME\nu1\nBegin User\nUSER_NAME\nu2\nEnd User\n";
    feedText(USERS, text);
    EXPECT_EQ(written(USERS), text);
    EXPECT_EQ(LiC_findItemByName(0, "u1"), nullptr);
    EXPECT_NE(LiC_findItemByName(0, "u2"), nullptr);
}

TEST(LiveModelInit, EmptyDirectoryAndHxd) {
    LiC_enablePersist();
    // This test runs without the fixture, so it resets the persist state and disable code that
    // earlier tests in the process may have left behind.
    LiC_setDisableCode(0, nullptr);
    EXPECT_EQ(LiC_confMappingInit("", 0, "qhb"), -1);
    EXPECT_EQ(LiC_getDisableCode(), 2u);
    LiC_confMappingFree();
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/liveinitXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    // The same directory is accepted for "qhb" below, so it is the program name that makes this
    // call fail. The mapping is freed after failed initialisations as well.
    EXPECT_EQ(LiC_confMappingInit(dir.c_str(), 0, "hxd"), -1);
    LiC_confMappingFree();
    EXPECT_EQ(LiC_confMappingInit(dir.c_str(), 0, "qhb"), 0);
    LiC_confMappingFree();
    rmdir(dir.c_str());
}

// The result is a status and not a truth value: 0 for text with an inner blank or a bracket, -1
// for empty text or blanks at the ends only.
TEST(LiveTextHelpers, NeedsParentheses) {
    EXPECT_EQ(LiC_needsParentheses("a b"), 0);
    EXPECT_EQ(LiC_needsParentheses("x[1]"), 0);
    EXPECT_EQ(LiC_needsParentheses(" a "), -1);
    EXPECT_EQ(LiC_needsParentheses(""), -1);
}

// An empty argument asks for the whole matrix. Cells are padded to ten characters, and hosts get a
// block of their own because their fourth column is called add instead of create.
TEST(LiveSupportMatrix, WholeText) {
    char *text = LiC_supportMatrixText("");
    ASSERT_NE(text, nullptr);
    const std::string head = "addmember rmmember  update    create    delete    set       \n";
    const std::string expected =
        head +
        "-         -         Y         -         -         Y         \t#user\n"
        "Y         Y         Y         Y         Y         Y         \t#usergroup\n"
        "Y         Y         Y         -         -         -         \t#hostgroup\n"
        "Y         Y         Y         -         -         -         \t#queue\n"
        "Y         Y         Y         Y         Y         Y         \t#limit\n"
        "Y         Y         Y         -         -         -         \t#gpool\n"
        "Y         Y         Y         Y         Y         -         \t#serviceclass\n"
        "\n"
        "addmember rmmember  update    add       delete    set       \n"
        "-         -         Y         Y         -         -         \t#host\n";
    EXPECT_EQ(text, expected);
    std::free(text);
}

}  // namespace
