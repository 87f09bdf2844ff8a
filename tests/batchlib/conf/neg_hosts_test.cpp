// Host lists with exclusions: resolution of "~" words into the hosts that
// remain, the cells behind it, and the exclusion test of member lists.
#include "batchlib/conf/neg_hosts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/fakes/regex_hooks.h"

namespace {

// The hosts h1, h2 and h3 in the host table.
class NegHosts : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        for (const char *name : {"h1", "h2", "h3"}) {
            hostInfoEnt h = hostNamed(name);
            ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        }
        // Cleared after the hosts are added, so a test sees just the error that its own call sets.
        zjqerrno = 0;
    }

    // The result text ("" when none) and the return value.
    static std::pair<std::string, int> resolve(const char *text, int withPreferences,
                                               char **asWritten = nullptr) {
        char *result = nullptr;
        const int rc = resolveBatchNegHosts(text, &result, withPreferences, asWritten);
        std::string out = result != nullptr ? result : "";
        // A negative return value comes with no result text; otherwise the text belongs to the
        // caller and is freed below.
        if (rc < 0) {
            EXPECT_EQ(result, nullptr) << text;
        }
        std::free(result);
        return {out, rc};
    }
};

// The return value counts the hosts removed: "* ~h1 ~h3" removes two of three and gives 2. It is
// -3 when no host remains and -2 for a malformed word, such as a lone "~" or the preference in
// "h1+a". In "h1+2 all ~h2" the word all adds h1 again, which gives "h1+2 h1 h3".
TEST_F(NegHosts, ResolvesListsIntoTheRemainingHosts) {
    const struct {
        const char *text;
        int withPreferences;
        const char *result;
        int rc;
    } cases[] = {
        {"all ~h1", 0, "h2 h3", 1},
        {"* ~h1 ~h3", 0, "h2", 2},
        // Nothing removed: the given words come back, groups and all unexpanded.
        {"h1 h2 ~h3", 0, "h1 h2", 0},
        {"all  h2", 0, "all h2", 0},
        // Repeated hosts are not merged; preferences stay with their cells.
        {"h1+2 all ~h2", 1, "h1+2 h1 h3", 1},
        {"all+3 ~h1", 1, "h2+3 h3+3", 1},
        {"h1+ h2", 1, "h1+ h2", 0},
        // Without preferences a '+' is part of the name.
        {"h1+x h2 ~h2", 0, "h1+x", 1},
        // A first-execution mark is not compared.
        {"h1! h2 ~h1", 0, "h2", 1},
        {"~h1 ~h2", 0, "", -3},
        {"h1 ~all", 0, "", -3},
        {"h1 ~", 0, "", -2},
        {"~", 0, "", -2},
        {"h1+a h2", 1, "", -2},
    };
    for (const auto &c : cases) {
        const auto [result, rc] = resolve(c.text, c.withPreferences);
        EXPECT_EQ(rc, c.rc) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST_F(NegHosts, UnknownExclusionIsDroppedFromTheTextAsWritten) {
    LogCapture log;
    // A heap copy, because the call rewrites the text through this pointer. The test frees
    // whatever the pointer holds afterwards.
    char *asWritten = strdup("all ~nosuch h1");
    const auto [result, rc] = resolve("all ~nosuch h1", 0, &asWritten);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(result, "all h1");
    // The rewritten text ends in a blank, unlike the result.
    EXPECT_STREQ(asWritten, "all h1 ");
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    bool logged = false;
    for (const auto &[level, line] : LogCapture::lines())
        logged |= level == LOG_ERR &&
                  line.find("resolveBatchNegHosts(): host/group name \"~nosuch\" is ignored.") !=
                      std::string::npos;
    EXPECT_TRUE(logged);
    std::free(asWritten);
}

TEST_F(NegHosts, PatternExclusionsNeedTheDaemonsHooks) {
    {
        // No hooks: the pattern removes nothing, but the cells are written out.
        const auto [result, rc] = resolve("all ~h[1-2]", 0);
        EXPECT_EQ(rc, 0);
        // Although nothing is removed, "all" does not come back as a word here, as it does for
        // "all  h2".
        EXPECT_EQ(result, "h1 h2 h3");
    }
    // Declared after the block above, so the patterns are matched from here on. "~h[1,3]" then
    // removes h1 and h3 and leaves h2.
    RegexHooks hooks;
    const struct {
        const char *text;
        const char *result;
        int rc;
    } cases[] = {
        {"all ~h[1-2]", "h3", 2},
        {"all ~h[1,3]", "h2", 2},
        {"h1 h2 ~h*", "", -3},
    };
    for (const auto &c : cases) {
        const auto [result, rc] = resolve(c.text, 0);
        EXPECT_EQ(rc, c.rc) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST_F(NegHosts, CellsHoldNameAndPreferenceInOneBlock) {
    hostCell cell{};
    // The size counts the terminators: 5 + 1 for "host1" alone, and 3 more for "12" with its own,
    // which makes 9.
    EXPECT_EQ(fillCell(&cell, "host1", nullptr), 6);
    EXPECT_STREQ(cell.text, "host1");
    EXPECT_EQ(cell.preference, nullptr);
    // Freeing the text is enough, since a preference lies in the same block.
    std::free(cell.text);
    EXPECT_EQ(fillCell(&cell, "host1", "12"), 9);
    EXPECT_STREQ(cell.text, "host1");
    EXPECT_EQ(cell.preference, cell.text + 6);
    EXPECT_STREQ(cell.preference, "12");
    std::free(cell.text);
}

TEST_F(NegHosts, AllHostCellsAppendOnePerHostOfTheTable) {
    // Allocated with malloc for a single cell, because addAllHostCells has to enlarge the array
    // through the pointer it is given.
    hostCell *cells = static_cast<hostCell *>(std::malloc(sizeof(hostCell)));
    int size = fillCell(&cells[0], "first", nullptr);
    int count = 1;
    ASSERT_EQ(addAllHostCells(&size, &count, &cells, "4"), 1);
    ASSERT_EQ(count, 4);
    // The 6 bytes of "first" stay counted, and each of the three hosts adds 3 for its name and 2
    // for "4", terminators included.
    EXPECT_EQ(size, 6 + 3 * 5);
    for (int i = 1; i < count; i++) {
        EXPECT_EQ(cells[i].text, "h" + std::to_string(i));
        EXPECT_STREQ(cells[i].preference, "4");
    }
    for (int i = 0; i < count; i++) std::free(cells[i].text);
    std::free(cells);
}

// A word excludes a host by its literal name: "~h[1-3]" does not exclude h2, and neither does h2
// without the tilde. Leading blanks are skipped.
TEST_F(NegHosts, MemberListExcludesOnlyThroughTildeWords) {
    const struct {
        const char *text;
        const char *name;
        int excluded;
    } cases[] = {
        {"h1 ~h2", "h2", 1},  {"  ~h3 ~h2", "h2", 1}, {"h2", "h2", 0},
        {"~h[1-3]", "h2", 0}, {"", "h2", 0},          {"   ", "h2", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(isExcludedByList(c.text, c.name), c.excluded) << c.text;
}

}  // namespace
