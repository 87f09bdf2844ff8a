// Tests of the lookup tables built from a job-query reply head: shared
// strings, reason and resource messages, reason copies and host groups.
#include "batchlib/records/str_ref_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/process_switches.h"

namespace {

TEST(StrRefTab, FirstOfDuplicatesIsKeptAndMissingStringsSkipped) {
    char a[] = "first", b[] = "second", c[] = "other";
    strRefEntry t0[] = {{1, a}, {1, b}, {2, nullptr}};
    strRefEntry t1[] = {{1, c}};
    StrRefTable tables[] = {{10, 3, t0}, {11, 1, t1}, {10, 1, t1}};
    jobInfoHead head{};
    head.numStrRefTables = 3;
    head.strRefTable = tables;
    ASSERT_EQ(buildStrRefTab(&head), 0);
    EXPECT_STREQ(getStrFromStringTable(10, 1), "first");
    EXPECT_EQ(getStrFromStringTable(10, 2), nullptr);
    EXPECT_STREQ(getStrFromStringTable(11, 1), "other");
    EXPECT_EQ(getStrFromStringTable(12, 1), nullptr);
    EXPECT_EQ(getStrFromStringTable(10, -1), nullptr);
    // A rebuild replaces the tables without leaking the old ones.
    head.numStrRefTables = 1;
    ASSERT_EQ(buildStrRefTab(&head), 0);
    EXPECT_EQ(getStrFromStringTable(11, 1), nullptr);
    freeStrRefTabs();
    EXPECT_EQ(numStrRefTabs, 0);
    EXPECT_EQ(getStrFromStringTable(10, 1), nullptr);
    freeStrRefTabs();  // twice is harmless

    jobInfoHead none{};
    EXPECT_EQ(buildStrRefTab(&none), -1);
    EXPECT_EQ(buildStrRefTab(nullptr), -1);
}

TEST(StrRefTab, FreeStrRefTableReleasesTheDecodedStrings) {
    StrRefTable t{1, 2, static_cast<strRefEntry *>(calloc(2, sizeof(strRefEntry)))};
    t.strings[0].str = strdup("x");
    t.strings[1].str = strdup("y");
    freeStrRefTable(&t);
    EXPECT_EQ(t.strings, nullptr);
    EXPECT_EQ(t.numStrings, 0);
    freeStrRefTable(&t);
}

const char *lookup(hTab *tab, const char *key) {
    hEnt *e = h_getEnt_(tab, key);
    return e != nullptr ? static_cast<const char *>(e->data) : nullptr;
}

TEST(MsgTabs, ReasonNumbersAndResourceNames) {
    char m1[] = "no slots", m2[] = "host closed", r1[] = "mem", rm[] = "memory low";
    int ids1[] = {7, 8}, ids2[] = {8};
    ReasonMsgConf reasons[] = {{2, ids1, m1}, {1, ids2, m2}};
    ResourceMsgConf rsrcs[] = {{r1, 0, rm}};
    jobInfoHead head{};
    head.numReasonMsgConf = 2;
    head.reasonMsgConf = reasons;
    head.numRsrcMsgConf = 1;
    head.rsrcMsgConf = rsrcs;
    ASSERT_EQ(buildReasonMsgTab(&head), 0);
    ASSERT_EQ(buildRsrcMsgTab(&head), 0);
    EXPECT_STREQ(lookup(&reasonMsgTab, "7"), "no slots");
    EXPECT_STREQ(lookup(&reasonMsgTab, "8"), "host closed");  // the later record wins
    EXPECT_STREQ(lookup(&rsrcMsgTab, "mem"), "memory low");
    // A second build empties the table first.
    head.numReasonMsgConf = 1;
    head.reasonMsgConf = reasons + 1;
    ASSERT_EQ(buildReasonMsgTab(&head), 0);
    EXPECT_EQ(lookup(&reasonMsgTab, "7"), nullptr);
    freeMsgTabs();

    jobInfoHead empty{};
    EXPECT_EQ(buildReasonMsgTab(&empty), 0);
    EXPECT_EQ(buildRsrcMsgTab(&empty), 0);
    EXPECT_EQ(buildReasonMsgTab(nullptr), -1);
    EXPECT_EQ(buildRsrcMsgTab(nullptr), -1);
}

TEST(ReasonInfoCopy, DeepCopyAndEmptyRecord) {
    int ids[] = {3, 4};
    reasonRefEntry ents[] = {{ids, 2, 5, 6, 7}, {nullptr, 0, -1, -1, 62}};
    char text[] = "cached";
    pendingReasonInfo src{2, ents, 1, -2, 9, 0, text};
    auto *dst = static_cast<pendingReasonInfo *>(calloc(1, sizeof(pendingReasonInfo)));
    ASSERT_EQ(copyReasonInfo(dst, &src), 0);
    ASSERT_EQ(dst->count, 2);
    EXPECT_NE(dst->entries, ents);
    EXPECT_NE(dst->entries[0].ids, ids);
    EXPECT_EQ(dst->entries[0].ids[1], 4);
    EXPECT_EQ(dst->entries[1].ids, nullptr);
    EXPECT_EQ(dst->entries[1].reasonId, 62);
    EXPECT_EQ(dst->strTableId, 9);
    ASSERT_NE(dst->text, nullptr);
    EXPECT_NE(dst->text, text);  // the copy owns its own text
    freeReasonInfoCopy(dst);

    pendingReasonInfo none{0, nullptr, 0, -1, 0, 0, nullptr};
    dst = static_cast<pendingReasonInfo *>(calloc(1, sizeof(pendingReasonInfo)));
    ASSERT_EQ(copyReasonInfo(dst, &none), 0);
    EXPECT_EQ(dst->entries, nullptr);
    freeReasonInfoCopy(dst);

    dst = static_cast<pendingReasonInfo *>(calloc(1, sizeof(pendingReasonInfo)));
    EXPECT_EQ(copyReasonInfo(dst, nullptr), -1);  // dst is released
    freeReasonInfoCopy(nullptr);
}

// A head reply with host groups; groups with option 0x2 are condensed.
struct GroupCell {
    std::vector<groupInfoRec> recs;
    groupInfoReply reply{};
    jobInfoHeadGrpReply cell{};
    void add(const char *name, const char *members, int options = 0x2) {
        groupInfoRec g{};
        g.groupName = const_cast<char *>(name);
        g.memberList = const_cast<char *>(members);
        g.options = options;
        recs.push_back(g);
        reply.numGroups = static_cast<int>(recs.size());
        reply.groupEntries = recs.data();
        cell.groups = &reply;
    }
};

std::vector<std::string> replaced(std::vector<const char *> names, const GroupCell &g) {
    std::vector<char *> hosts;
    for (const char *n : names) hosts.push_back(strdup(n));
    replaceHostsByGroups(static_cast<int>(hosts.size()), hosts.data(), &g.cell);
    std::vector<std::string> out;
    for (char *h : hosts) {
        out.emplace_back(h);
        free(h);
    }
    return out;
}

TEST(HostGroups, CondensedGroupsReplaceTheirMembers) {
    GroupCell g;
    g.add("plain", "hostA", 0);  // not condensed
    g.add("grp1", "hostA hostB");
    g.add("grp2", "hostB hostC");
    using V = std::vector<std::string>;
    for (bool withTable : {false, true}) {
        SCOPED_TRACE(withTable);
        if (withTable)
            buildHostGroupTab(&g.cell);
        // hostB is listed first by grp1; the cluster part is ignored without
        // the table.
        EXPECT_EQ(replaced({"hostA", "hostB", "hostC", "hostD"}, g),
                  (V{"grp1", "grp1", "grp2", "hostD"}));
        freeHostGroupTab();
    }
    GroupCell none;
    EXPECT_EQ(replaced({"hostA"}, none), (V{"hostA"}));
}

// Members of one character, members that start like other hosts and hosts
// that start like no member: the table answers as the scan of the groups
// does, whether a host's first two bytes are a member's or not.
TEST(HostGroups, HostsStartingLikeNoMemberOrLikeOne) {
    using V = std::vector<std::string>;
    GroupCell g;
    g.add("one", "h x");
    g.add("two", "hostc hostd");
    const std::vector<const char *> names = {"nodeA", "h",  "ho",    "hostc", "hostcc", "hos",
                                             "x",     "xy", "hostd", "",      "nodeA",  "hostc"};
    const V want = {"nodeA", "one", "ho",  "two", "hostcc", "hos",
                    "one",   "xy",  "two", "",    "nodeA",  "two"};
    EXPECT_EQ(replaced(names, g), want);
    buildHostGroupTab(&g.cell);
    EXPECT_EQ(replaced(names, g), want);
    freeHostGroupTab();
}

// Whole lists, as a job's execution hosts come: a list none of whose hosts
// starts like a member is left as it is, and one whose only such host is
// the last (or the only one) is still looked up to the end, by the table as
// by the scan of the groups.
TEST(HostGroups, ListsWhoseHostsStartLikeNoMemberOrOnlyTheLast) {
    using V = std::vector<std::string>;
    GroupCell g;
    g.add("one", "h x");
    g.add("two", "hostc hostd");
    const std::vector<std::pair<std::vector<const char *>, V>> cases = {
        {{"nodeA", "nodeA", "y"}, {"nodeA", "nodeA", "y"}},
        {{"nodeA", "", "hos", "xy"}, {"nodeA", "", "hos", "xy"}},
        {{"nodeA", "nodeB", "hostd"}, {"nodeA", "nodeB", "two"}},
        {{"nodeA", "ho", "x"}, {"nodeA", "ho", "one"}},
        {{"hostc"}, {"two"}},
        {{"y"}, {"y"}},
    };
    for (bool withTable : {false, true}) {
        SCOPED_TRACE(withTable ? "table" : "scan");
        if (withTable)
            buildHostGroupTab(&g.cell);
        for (const auto &[names, want] : cases) EXPECT_EQ(replaced(names, g), want);
        freeHostGroupTab();
    }
}

TEST(HostGroups, AllAndAllRemoteWords) {
    using V = std::vector<std::string>;
    struct Case {
        const char *group;
        const char *members;
        int large;
        V want;
    } cases[] = {
        {"everyone", "all", 0, {"everyone", "r1@c2"}},
        {"remote", "allremote", 0, {"hostA", "remote"}},
        {"big@c2", "all", 1, {"hostA", "big@c2"}},
        {"big@c2", "all", 0, {"hostA", "r1@c2"}},
    };
    for (const Case &c : cases) {
        for (bool withTable : {false, true}) {
            SCOPED_TRACE(std::string(c.members) + (withTable ? " table" : " scan") +
                         (c.large ? " large" : ""));
            setLargeClusterMode(c.large);
            GroupCell g;
            g.add(c.group, c.members);
            if (withTable)
                buildHostGroupTab(&g.cell);
            EXPECT_EQ(replaced({"hostA", "r1@c2"}, g), c.want);
            freeHostGroupTab();
            setLargeClusterMode(0);
        }
    }
}

// A host named again and again (once per slot) gets the same answer, and
// that answer follows the table and the cluster mode it was found under.
TEST(HostGroups, RepeatedHostsFollowTheTableAndTheMode) {
    using V = std::vector<std::string>;
    GroupCell first;
    first.add("grp1", "hostA hostB");
    buildHostGroupTab(&first.cell);
    EXPECT_EQ(replaced({"hostA", "hostA", "hostZ", "hostZ", "hostA"}, first),
              (V{"grp1", "grp1", "hostZ", "hostZ", "grp1"}));
    // A new table of as many entries answers for the same names anew.
    GroupCell second;
    second.add("grp2", "hostA hostZ");
    buildHostGroupTab(&second.cell);
    EXPECT_EQ(replaced({"hostA", "hostZ"}, second), (V{"grp2", "grp2"}));
    freeHostGroupTab();

    GroupCell big;
    big.add("big@c2", "all");
    buildHostGroupTab(&big.cell);
    setLargeClusterMode(1);
    EXPECT_EQ(replaced({"r1@c2", "r1@c2"}, big), (V{"big@c2", "big@c2"}));
    setLargeClusterMode(0);
    EXPECT_EQ(replaced({"r1@c2"}, big), (V{"r1@c2"}));
    freeHostGroupTab();
}

// The lookups answer for the table as it is, also for entries added to it
// after it was built (and so after its index was made).
TEST(HostGroups, EntriesAddedAfterTheBuildAreFound) {
    using V = std::vector<std::string>;
    GroupCell g;
    g.add("grp1", "hostA hostB");
    g.add("everyone", "all");
    buildHostGroupTab(&g.cell);
    EXPECT_EQ(replaced({"hostA", "hostQ", "r1@c2"}, g), (V{"grp1", "everyone", "r1@c2"}));
    hEnt *ent = h_addEnt_(&hostGroupTab, "hostQ", nullptr);
    ASSERT_NE(ent, nullptr);
    ent->data = strdup("grpQ");
    EXPECT_EQ(replaced({"hostA", "hostQ", "hostZ"}, g), (V{"grp1", "grpQ", "everyone"}));
    freeHostGroupTab();
}

}  // namespace
