// Member-list word tests over the reader's host-group table.
#include "batchlib/conf/member_words.h"

#include <gtest/gtest.h>

#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "tests/fakes/reader_tables_fixture.h"

namespace {

// Checks the word tests on member lists and the lookup of a host group in the last hosts result.
// The first test needs no table: words are split at blanks, tabs and newlines, "all" counts only
// as a whole lower-case word, and a list of blanks counts as fully excluded while an empty one
// does not. RemoteGroups fills the host-group table with nested and cyclic groups for the
// allremote searches. The last test swaps readerHostsConf for a local result and puts the saved
// pointer back.
TEST(MemberWords, AllAndExclusions) {
    const struct {
        const char *list;
        int all;
        int excluded;
    } cases[] = {
        {"h1 all h2", 1, 0}, {"ALL", 0, 0},     {"alls ball", 0, 0}, {"~h1 ~h2", 0, 1},
        {"~h1 h2", 0, 0},    {"~all", 0, 1},    {"", 0, 0},          {"   ", 0, 1},
        {nullptr, 0, 0},     {"\tall\n", 1, 0},
    };
    for (const auto &c : cases) {
        const char *shown = c.list ? c.list : "null";
        EXPECT_EQ(hasAllWord(c.list), c.all) << shown;
        EXPECT_EQ(allWordsExcluded(c.list), c.excluded) << shown;
    }
}

class RemoteGroups : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        putHostGroup("A", "h1 B");
        putHostGroup("B", "h2 allremote");
        putHostGroup("C", "h3");
        putHostGroup("loop1", "h4 loop2");  // a membership cycle without allremote
        putHostGroup("loop2", "loop1 h5");
        putHostGroup("self", "self");
    }
};

// A reaches allremote through B, so both searches say 1. The bare word allremote satisfies
// groupHasAllRemote alone, since no group is involved. The cyclic lists loop1 and self must end
// with 0 instead of recursing forever.
TEST_F(RemoteGroups, NestedGroupsReachAllRemote) {
    const struct {
        const char *list;
        int withGroup;  // hasGroupWithAllRemote
        int hostKind;   // groupHasAllRemote, kind 2
    } cases[] = {
        {"A", 1, 1},           {"h9 B", 1, 1},  {"C", 0, 0},     {"allremote", 0, 1},
        {"C allremote", 0, 1}, {"loop1", 0, 0}, {"self", 0, 0},  {"loop2 A", 1, 1},
        {"a", 0, 0},           {"", 0, 0},      {nullptr, 0, 0},
    };
    for (const auto &c : cases) {
        const char *shown = c.list ? c.list : "null";
        EXPECT_EQ(hasGroupWithAllRemote(c.list), c.withGroup) << shown;
        EXPECT_EQ(groupHasAllRemote(c.list, 2), c.hostKind) << shown;
        EXPECT_EQ(groupHasAllRemote(c.list, 1), 0) << shown;
    }
}

TEST(MemberWords, HostGroupOfTheLastHostsResult) {
    hostsFileConf *saved = readerHostsConf;
    char a[] = "rack1", b[] = "rack2";
    groupInfoRec groups[2]{};
    groups[0].groupName = a;
    groups[1].groupName = b;
    hostsFileConf conf{};
    conf.numHgroups = 2;
    conf.hgroups = groups;
    readerHostsConf = &conf;
    EXPECT_EQ(findHostGroupInConf("rack2"), &groups[1]);
    EXPECT_EQ(findHostGroupInConf("RACK2"), nullptr);
    EXPECT_EQ(findHostGroupInConf(nullptr), nullptr);
    // With no hosts result at all, the lookup has to give null.
    readerHostsConf = nullptr;
    EXPECT_EQ(findHostGroupInConf("rack1"), nullptr);
    readerHostsConf = saved;
}

}  // namespace
