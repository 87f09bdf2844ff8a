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

TEST_F(HostsAccessors, GroupRecordsOverwrittenByName) {
    putHostGroup("g1", "h1");
    putHostGroup("g2", "h2");
    groupInfoRec *table0 = readerTabs.hgroups[0];
    groupInfoRec result[2] = {*readerTabs.hgroups[0], *readerTabs.hgroups[1]};
    hostsFileConf conf{};
    conf.numHgroups = 2;
    conf.hgroups = result;
    hostsFileConf *saved = readerHostsConf;
    readerHostsConf = &conf;

    char *oldName = table0->groupName, *oldMembers = table0->memberList;
    groupInfoRec update = *table0;
    update.memberList = strdup("h1 h3");
    update.groupName = strdup("g1");
    update.priority = 7;
    EXPECT_EQ(copyHostGroupRec(&update), 0);
    EXPECT_EQ(readerTabs.hgroups[0], table0);
    EXPECT_EQ(table0->memberList, update.memberList);
    EXPECT_EQ(table0->priority, 7);
    EXPECT_EQ(result[0].memberList, update.memberList);
    EXPECT_EQ(readerTabs.hgroups[1]->priority, 0);
    EXPECT_EQ(result[1].memberList, readerTabs.hgroups[1]->memberList);
    EXPECT_EQ(copyHostGroupRec(nullptr), 0);
    readerHostsConf = saved;
    std::free(oldName);
    std::free(oldMembers);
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
