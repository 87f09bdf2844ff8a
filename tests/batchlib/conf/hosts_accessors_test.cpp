// Hosts reader accessors and the script option text.
#include "batchlib/conf/hosts_accessors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "tests/fakes/reader_results.h"
#include "tests/fakes/reader_tables_fixture.h"

namespace {

TEST(ScriptInitPeriod, Texts) {
    const struct {
        const char *text;
        int result;
        const char *script;  // null: left alone
        int init;            // -1: left alone
        int period;
    } cases[] = {
        {"script[/bin/check -x] init[60] period[120]", 0, "/bin/check -x", 60, 120},
        {"  SCRIPT[ a b ]Init[ 30 ]", 0, "a b", 30, -1},
        {"period[45] period[90]", 0, nullptr, -1, 90},
        {"script[] ", 0, "", -1, -1},
        {"", 0, nullptr, -1, -1},
        {"init[29]", -1, nullptr, -1, -1},
        {"init[sixty]", -1, nullptr, -1, -1},
        {"init[60.5]", -1, nullptr, -1, -1},
        {"init[]", -1, nullptr, -1, -1},
        {"script[x] other[1]", -1, nullptr, -1, -1},
        {"script", -1, nullptr, -1, -1},
        {"init[60] period", -1, nullptr, -1, -1},
        {"[60]", -1, nullptr, -1, -1},
        {"init[60", -1, nullptr, -1, -1},
    };
    for (const auto &c : cases) {
        char *script = nullptr;
        int init = -1, period = -1;
        EXPECT_EQ(parseScriptInitPeriod(c.text, &script, &init, &period), c.result) << c.text;
        if (c.script == nullptr)
            EXPECT_EQ(script, nullptr) << c.text;
        else
            EXPECT_STREQ(script, c.script) << c.text;
        EXPECT_EQ(init, c.init) << c.text;
        EXPECT_EQ(period, c.period) << c.text;
        std::free(script);
    }
    EXPECT_EQ(parseScriptInitPeriod(nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(ScriptInitPeriod, ReadsTheFirst511Characters) {
    const std::string head = "init[60] script[";
    std::string text = head + std::string(511 - head.size() - 1, 'x') + "]";
    int init = 0;
    char *script = nullptr;
    ASSERT_EQ(parseScriptInitPeriod(text.c_str(), &script, &init, nullptr), 0);
    EXPECT_EQ(std::strlen(script), 511 - head.size() - 1);
    std::free(script);
    // One character more pushes the closing bracket out of the part read.
    text.insert(head.size(), "x");
    script = nullptr;
    EXPECT_EQ(parseScriptInitPeriod(text.c_str(), &script, &init, nullptr), -1);
    EXPECT_EQ(script, nullptr);
}

using HostsAccessors = ReaderTablesTest;

TEST_F(HostsAccessors, ReaderState) {
    const int saved = condensedGroupsSeen;
    condensedGroupsSeen = 0;
    EXPECT_EQ(hasCondensedGroups(), 0);
    condensedGroupsSeen = 1;
    EXPECT_EQ(hasCondensedGroups(), 1);
    condensedGroupsSeen = saved;
    EXPECT_EQ(getUserGroupCount(), 0);
    putUserGroup("g1", "a");
    putUserGroup("g2", "b");
    EXPECT_EQ(getUserGroupCount(), 2);
    EXPECT_EQ(isRemoteMemberWord("allremote", 0x4000), 1);
    EXPECT_EQ(isRemoteMemberWord("h1", 0), 0);
}

TEST_F(HostsAccessors, MemberTextsAreShared) {
    putHostGroup("g1", "old1");
    putHostGroup("g2", "old2");
    char *kept[] = {readerTabs.hgroups[0]->memberList, readerTabs.hgroups[1]->memberList};
    char n1[] = "g1", m1[] = "new1";
    groupInfoRec conf1[1]{};
    conf1[0].groupName = n1;
    conf1[0].memberList = m1;
    hostsFileConf conf{};
    conf.numHgroups = 1;  // fewer groups than the table: the rest stays
    conf.hgroups = conf1;
    EXPECT_EQ(shareHostGroupMemberTexts(&conf), 1);
    EXPECT_EQ(readerTabs.hgroups[0]->memberList, m1);
    EXPECT_EQ(readerTabs.hgroups[1]->memberList, kept[1]);
    EXPECT_EQ(shareHostGroupMemberTexts(nullptr), 1);
    // The test keeps the texts it handed over.
    readerTabs.hgroups[0]->memberList = kept[0];
}

using HostGroupUpdates = ReaderResultsTest;

// A live update of a host group: the table and the last read's result take
// the given record's members; the ones they held before are freed once
// (both held them), and the next read frees the new ones.
TEST_F(HostGroupUpdates, OverwrittenByNameOldMembersFreedOnce) {
    putHostGroup("g1", "h1");
    putHostGroup("g2", "h2");
    const hostsFileConf *result = mirrorHostsResult();
    groupInfoRec *table0 = readerTabs.hgroups[0];
    groupInfoRec update{};
    update.groupName = strdup("g1");
    update.memberList = strdup("h1 h3");
    update.memberText = strdup("h1 h3");
    update.priority = 7;
    EXPECT_EQ(copyHostGroupRec(&update), 0);
    EXPECT_EQ(readerTabs.hgroups[0], table0);
    EXPECT_EQ(table0->memberList, update.memberList);
    EXPECT_EQ(table0->memberText, update.memberText);
    EXPECT_EQ(table0->priority, 7);
    EXPECT_EQ(result->hgroups[0].memberList, update.memberList);
    EXPECT_EQ(readerTabs.hgroups[1]->priority, 0);
    EXPECT_EQ(result->hgroups[1].memberList, readerTabs.hgroups[1]->memberList);

    // The table's own record given back: nothing it holds is freed.
    EXPECT_EQ(copyHostGroupRec(readerTabs.hgroups[0]), 0);
    EXPECT_STREQ(result->hgroups[0].memberList, "h1 h3");
    EXPECT_STREQ(readerTabs.hgroups[0]->groupName, "g1");
    // A name no group has: nothing changes.
    groupInfoRec other{};
    other.groupName = const_cast<char *>("none");
    EXPECT_EQ(copyHostGroupRec(&other), 0);
    EXPECT_EQ(copyHostGroupRec(nullptr), 0);
}

// Without a result the table's old members go the same way; the new ones
// are the table's until the next read.
TEST_F(HostGroupUpdates, OverwrittenWithoutAResult) {
    putHostGroup("g1", "h1");
    putHostGroup("g1", "h9");  // a second record of the name takes it too
    groupInfoRec update{};
    update.groupName = strdup("g1");
    update.memberList = strdup("h2");
    update.numFsPolicies = 1;
    update.fsPolicies = static_cast<char **>(std::calloc(1, sizeof(char *)));
    update.fsPolicies[0] = strdup("p");
    EXPECT_EQ(copyHostGroupRec(&update), 0);
    for (int i = 0; i < 2; i++) {
        EXPECT_STREQ(readerTabs.hgroups[i]->memberList, "h2") << i;
        EXPECT_EQ(readerTabs.hgroups[i]->fsPolicies, update.fsPolicies) << i;
    }
    // The two records now share one set: the read frees it once.
    readerTabs.hgroups[1]->groupName = nullptr;
    readerTabs.hgroups[1]->memberList = nullptr;
    readerTabs.hgroups[1]->fsPolicies = nullptr;
    readerTabs.hgroups[1]->numFsPolicies = 0;
}

TEST(HostsAccessorsNetwork, FreesTheName) {
    networkInfo entry{strdup("ib0"), 1, 2, 3};
    freeNetworkInfo(&entry);
    EXPECT_EQ(entry.netName, nullptr);
    EXPECT_EQ(entry.netValue1, 1);
    freeNetworkInfo(&entry);
    freeNetworkInfo(nullptr);
}

}  // namespace
