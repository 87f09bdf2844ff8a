// The reader's record tables, name indexes, lookups and word-list helpers.
#include "batchlib/conf/reader_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/fakes/regex_hooks.h"

namespace {

using ReaderTables = ReaderTablesTest;

TEST_F(ReaderTables, UserTableGrowsFiveThenDoubling) {
    const struct {
        int users;
        int capacity;
    } steps[] = {{1, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 20}, {20, 20}, {21, 40}};
    int added = 0;
    for (const auto &s : steps) {
        for (; added < s.users; added++) {
            const std::string name = "u" + std::to_string(added);
            ASSERT_TRUE(addUser(name.c_str(), added, 1.5f, 7, 8, "test", 0, 3));
        }
        EXPECT_EQ(readerTabs.numUsers, s.users);
        EXPECT_EQ(readerTabs.userCapacity, s.capacity) << s.users << " users";
    }
    const userInfoEnt *u = findUserEnt("u20");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->maxJobs, 20);
    EXPECT_FLOAT_EQ(u->procJobLimit, 1.5f);
    EXPECT_EQ(u->maxPendJobs, 7);
    EXPECT_EQ(u->maxPendSlots, 8);
    EXPECT_EQ(u->priority, 3);
    EXPECT_EQ(u->stat1, INT_MAX);
    EXPECT_EQ(u->stat7, INT_MAX);
    EXPECT_EQ(u->numPendJobs, 0);
}

TEST_F(ReaderTables, UserDefinedTwice) {
    ASSERT_TRUE(addUser("alice", 10, 2.0f, 11, 12, "do_Users", 0, 1));
    {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_FALSE(addUser("alice", 99, 9.0f, 99, 99, "do_Users", 0, 9));
        EXPECT_TRUE(LogCapture::saw(
            "addUser: do_Users: User <alice> is multiply defined; retaining old definition"));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    }
    {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_FALSE(addUser("alice", 99, 9.0f, 99, 99, nullptr, 0, 9));
        EXPECT_TRUE(LogCapture::lines().empty());
        EXPECT_EQ(zjqerrno, 0);
    }
    userInfoEnt *u = findUserEnt("alice");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->maxJobs, 10);
    EXPECT_EQ(u->priority, 1);

    // Replace resets the record to the defaults before the new values, and
    // takes the record's own name as the name to set.
    u->numPendJobs = 5;
    ASSERT_TRUE(addUser(u->user, 20, 3.0f, 21, 22, nullptr, 1, 2));
    EXPECT_EQ(readerTabs.numUsers, 1);
    EXPECT_STREQ(u->user, "alice");
    EXPECT_EQ(u->maxJobs, 20);
    EXPECT_EQ(u->maxPendSlots, 22);
    EXPECT_EQ(u->priority, 2);
    EXPECT_EQ(u->numPendJobs, 0);
    EXPECT_FALSE(addUser(nullptr, 1, 1.0f, 1, 1, "x", 1, 0));
}

TEST_F(ReaderTables, HostNamesCompareByShortNameInAnyCase) {
    hostInfoEnt h = hostNamed("hostA.corp.example");
    ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    const struct {
        const char *name;
        bool found;
    } cases[] = {
        {"hostA.corp.example", true},
        {"HOSTA", true},
        {"hosta.CORP", true},
        {"hostA.co", false},
        {"host", false},
        {"hostAB", false},
        {"hostA.corp.example.x", true},
        {"", false},
        {nullptr, false},
    };
    for (const auto &c : cases) {
        const char *shown = c.name != nullptr ? c.name : "null";
        EXPECT_EQ(findHostEnt(c.name) != nullptr, c.found) << shown;
        EXPECT_EQ(isHostName(c.name), c.found ? 1 : 0) << shown;
    }
}

TEST_F(ReaderTables, AddHostCopiesKeepsOrReplaces) {
    char window[] = "8:00-18:00";
    hostInfoEnt h = hostNamed("h1");
    h.windows = window;
    h.maxJobs = 4;
    ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    hostInfoEnt *stored = findHostEnt("h1");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->host, h.host);
    EXPECT_NE(stored->windows, window);
    EXPECT_STREQ(stored->windows, window);

    // Without replace the first definition stays.
    h.maxJobs = 9;
    EXPECT_EQ(addHost(&h, nullptr, 0), 1);
    EXPECT_EQ(readerTabs.numHosts, 1);
    EXPECT_EQ(findHostEnt("h1")->maxJobs, 4);

    // With replace the slot takes a new copy, even of the stored record itself.
    ASSERT_EQ(addHost(stored, nullptr, 1), 1);
    EXPECT_EQ(readerTabs.numHosts, 1);
    EXPECT_EQ(findHostEnt("h1")->maxJobs, 4);
    EXPECT_STREQ(findHostEnt("h1")->windows, window);
    h.maxJobs = 9;
    ASSERT_EQ(addHost(&h, nullptr, 1), 1);
    EXPECT_EQ(readerTabs.numHosts, 1);
    EXPECT_EQ(findHostEnt("h1")->maxJobs, 9);

    // A record without a name is looked up by the cluster entry's name.
    clusterHostEntry entry{};
    std::strcpy(entry.hostName, "h1");
    hostInfoEnt unnamed = hostNamed(nullptr);
    EXPECT_EQ(addHost(&unnamed, &entry, 0), 1);
    EXPECT_EQ(readerTabs.numHosts, 1);
    EXPECT_EQ(addHost(nullptr, &entry, 0), 0);
}

TEST_F(ReaderTables, VirtualNodeOfTheClusterFile) {
    clusterHostEntry entry{};
    std::strcpy(entry.hostName, "vn1");
    entry.nodeFlags = 1;
    hostInfoEnt h = hostNamed("vn1");
    h.maxJobs = 8;
    h.attr = 0;
    ASSERT_EQ(addHost(&h, &entry, 0), 1);
    EXPECT_EQ(findHostEnt("vn1")->attr & HOST_ATTR_VIRTUAL_NODE, HOST_ATTR_VIRTUAL_NODE);
    EXPECT_EQ(findHostEnt("vn1")->maxJobs, -1);

    // An existing host is marked too, and keeps its values.
    hostInfoEnt plain = hostNamed("p1");
    plain.attr = 0;
    plain.maxJobs = 3;
    ASSERT_EQ(addHost(&plain, nullptr, 0), 1);
    EXPECT_EQ(findHostEnt("p1")->attr, 0);
    std::strcpy(entry.hostName, "p1");
    ASSERT_EQ(addHost(&plain, &entry, 0), 1);
    EXPECT_EQ(findHostEnt("p1")->attr & HOST_ATTR_VIRTUAL_NODE, HOST_ATTR_VIRTUAL_NODE);
    EXPECT_EQ(findHostEnt("p1")->maxJobs, 3);
}

TEST_F(ReaderTables, QueuesAndPartitionsTakeTheRecordOver) {
    EXPECT_TRUE(addQueue(nullptr));
    EXPECT_EQ(readerTabs.numQueues, 0);
    EXPECT_FALSE(addHpart(nullptr));
    for (const char *name : {"normal", "night", "normal"}) {
        queueInfoEnt q{};
        q.queue = strdup(name);
        ASSERT_TRUE(addQueue(&q));
        hostPartitionRec p{};
        std::strcpy(p.hostPart, name);
        p.hostList = strdup("h1 h2");
        ASSERT_TRUE(addHpart(&p));
    }
    EXPECT_EQ(readerTabs.numQueues, 3);
    EXPECT_EQ(findQueueEnt("normal"), readerTabs.queues[0]);
    EXPECT_EQ(findQueueEnt("night"), readerTabs.queues[1]);
    EXPECT_EQ(findQueueEnt("Normal"), nullptr);
    EXPECT_EQ(findHpartEnt("normal"), readerTabs.hparts[0]);
    EXPECT_EQ(lookupHpart("night"), readerTabs.hparts[1]);
    EXPECT_EQ(findHpartEnt(nullptr), nullptr);
    EXPECT_EQ(findQueueEnt(nullptr), nullptr);
}

TEST_F(ReaderTables, GroupLookupsPassOverEmptySlots) {
    putUserGroup("staff", "alice bob");
    putHostGroup("rack1", "h1 h2");
    putHostGroup("rack2", "h3");
    EXPECT_EQ(findUserGrp("staff"), readerTabs.ugroups[0]);
    EXPECT_EQ(findUserGrp("rack1"), nullptr);
    EXPECT_EQ(findHostGrp("rack2"), readerTabs.hgroups[1]);
    EXPECT_EQ(lookupHostGrp("rack1"), readerTabs.hgroups[0]);
    EXPECT_EQ(findHostGrp("RACK1"), nullptr);
    std::free(readerTabs.hgroups[0]->groupName);
    readerTabs.hgroups[0]->groupName = nullptr;
    groupInfoRec *table[3] = {nullptr, readerTabs.hgroups[0], readerTabs.hgroups[1]};
    EXPECT_EQ(findGroupEnt(table, "rack2", 3), readerTabs.hgroups[1]);
    EXPECT_EQ(findGroupEnt(table, "rack2", 2), nullptr);
    EXPECT_EQ(findGroupEnt(table, nullptr, 3), nullptr);
}

// The same tables and the same questions, with the name indexes off and on:
// the indexes must not change one answer, also after the tables were
// emptied and filled again under them.
class LookupsWithIndexes : public ReaderTablesTest, public testing::WithParamInterface<bool> {
  protected:
    void fill(const char *prefix) {
        const std::string p = prefix;
        for (const char *u : {"alice", "bob", "carol"})
            ASSERT_TRUE(addUser((p + u).c_str(), 1, 1.0f, 1, 1, nullptr, 0, 0));
        for (const char *h : {"h1.corp", "H2", "h3.lab.corp", "h4.east", "h4.west"}) {
            hostInfoEnt rec = hostNamed((p + h).c_str());
            std::string name = p + h;
            rec.host = name.data();
            ASSERT_EQ(addHost(&rec, nullptr, 0), 1);
        }
        for (const char *g : {"rack1", "rack2"}) putHostGroup((p + g).c_str(), "h1");
        putUserGroup((p + "staff").c_str(), "alice");
    }
};

TEST_P(LookupsWithIndexes, SameAnswers) {
    if (GetParam()) {
        enableNameIndexes(0);
        openUserGroupReadIndex();
    }
    // A first set of records, looked up so that the indexes learn them, then
    // emptied with the indexes still on.
    fill("old");
    for (const char *n : {"oldalice", "oldbob", "oldh1", "oldH2", "oldrack1", "oldstaff"}) {
        findUserEnt(n);
        isHostName(n);
        findHostGrp(n);
        findUserGrp(n);
    }
    emptyReaderTables(false);
    fill("");
    const struct {
        const char *name;
        int user;       // slot in the user table, -1 none
        int host;       // slot in the host table
        int hostGroup;  // slot in the host-group table
        int userGroup;
    } cases[] = {
        {"alice", 0, -1, -1, -1},
        {"carol", 2, -1, -1, -1},
        {"oldalice", -1, -1, -1, -1},
        {"Alice", -1, -1, -1, -1},
        {"h1", -1, 0, -1, -1},
        {"H1.CORP", -1, 0, -1, -1},
        {"h2", -1, 1, -1, -1},
        {"h3.lab", -1, 2, -1, -1},
        {"h3.la", -1, -1, -1, -1},
        {"oldh1", -1, -1, -1, -1},
        {"rack2", -1, -1, 1, -1},
        {"oldrack1", -1, -1, -1, -1},
        {"staff", -1, -1, -1, 0},
        {"oldstaff", -1, -1, -1, -1},
        {"nobody", -1, -1, -1, -1},
        // One short name in several domains: the first host in table order
        // that the name can stand for.
        {"h4", -1, 3, -1, -1},
        {"H4.WEST", -1, 4, -1, -1},
        {"h4.north", -1, -1, -1, -1},
    };
    // Twice: the first round fills the indexes from the linear searches, the
    // second answers from them.
    for (int round = 0; round < 2; round++) {
        for (const auto &c : cases) {
            const std::string at = std::string(c.name) + " round " + std::to_string(round);
            EXPECT_EQ(findUserEnt(c.name), c.user < 0 ? nullptr : readerTabs.users[c.user]) << at;
            EXPECT_EQ(findHostEnt(c.name), c.host < 0 ? nullptr : readerTabs.hosts[c.host]) << at;
            EXPECT_EQ(isHostName(c.name), c.host < 0 ? 0 : 1) << at;
            EXPECT_EQ(findHostGrp(c.name),
                      c.hostGroup < 0 ? nullptr : readerTabs.hgroups[c.hostGroup])
                << at;
            EXPECT_EQ(findUserGrp(c.name),
                      c.userGroup < 0 ? nullptr : readerTabs.ugroups[c.userGroup])
                << at;
        }
    }
    // A user added afterwards is found at once.
    ASSERT_TRUE(addUser("dave", 1, 1.0f, 1, 1, nullptr, 0, 0));
    EXPECT_EQ(findUserEnt("dave"), readerTabs.users[3]);
}

INSTANTIATE_TEST_SUITE_P(IndexesOffAndOn, LookupsWithIndexes, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

TEST_F(ReaderTables, IndexSwitchedOnOverFilledTables) {
    ASSERT_TRUE(addUser("early", 1, 1.0f, 1, 1, nullptr, 0, 0));
    enableNameIndexes(0);
    EXPECT_EQ(findUserEnt("early"), readerTabs.users[0]);
    EXPECT_EQ(findUserEnt("late"), nullptr);
    ASSERT_TRUE(addUser("late", 1, 1.0f, 1, 1, nullptr, 0, 0));
    EXPECT_EQ(findUserEnt("late"), readerTabs.users[1]);
    disableNameIndexes();
    EXPECT_EQ(findUserEnt("late"), readerTabs.users[1]);
}

TEST_F(ReaderTables, ClustersAndServerHostsOfTheCopies) {
    char c1[] = "east", c2[] = "west";
    char *names[] = {c1, nullptr, c2};
    readerSharedConf.numClusters = 3;
    readerSharedConf.clusterNames = names;
    EXPECT_EQ(findCluster("west"), c2);
    EXPECT_EQ(findCluster("East"), nullptr);
    {
        LogCapture log;
        EXPECT_EQ(findCluster(nullptr), nullptr);
        EXPECT_TRUE(LogCapture::saw("findCluster: clusterName is Null"));
    }
    readerSharedConf = sharedConf{};
    EXPECT_EQ(findCluster("west"), nullptr);

    clusterHostEntry hosts[2]{};
    std::strcpy(hosts[0].hostName, "srv1.corp");
    hosts[0].isServer = 1;
    std::strcpy(hosts[1].hostName, "client1");
    hosts[1].isServer = 0;
    clusterConf cluster{};
    cluster.numHosts = 2;
    cluster.hosts = hosts;
    setReaderClusterConf(&cluster);
    EXPECT_NE(isStaticServerHost("SRV1"), 0);
    EXPECT_EQ(isStaticServerHost("client1"), 0);
    EXPECT_EQ(isStaticServerHost("other"), 0);
    EXPECT_EQ(isStaticServerHost(nullptr), 0);
    clusterConf empty{};
    setReaderClusterConf(&empty);
    EXPECT_EQ(isStaticServerHost("srv1"), 0);
    setReaderClusterConf(nullptr);
}

TEST_F(ReaderTables, SplitAndJoinWords) {
    const struct {
        const char *text;
        int count;
        const char *joined;  // null: no text
    } cases[] = {
        {"a b  c", 3, "a b c "}, {"  one\t", 1, "one "}, {"", 0, nullptr},
        {"   ", 0, nullptr},     {nullptr, 0, nullptr},
    };
    for (const auto &c : cases) {
        char **words = reinterpret_cast<char **>(1);
        const int n = splitWordList(c.text, &words);
        EXPECT_EQ(n, c.count) << (c.text ? c.text : "null");
        EXPECT_EQ(words == nullptr, n == 0);
        char *text = strdup("old");
        EXPECT_EQ(joinWordList(&text, words, n), 1);
        if (c.joined == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, c.joined);
        std::free(text);
        freeWordArray(words, n);
    }
    // Null words are left out of the join.
    char *list[] = {strdup("x"), nullptr, strdup("z")};
    char *text = nullptr;
    joinWordList(&text, list, 3);
    EXPECT_STREQ(text, "x z ");
    std::free(text);
    std::free(list[0]);
    std::free(list[2]);
}

TEST_F(ReaderTables, FindWordIgnoresTildeAndPlus) {
    char *words[] = {const_cast<char *>("~a"), const_cast<char *>("b+2"), const_cast<char *>("c"),
                     nullptr, const_cast<char *>("d+")};
    const struct {
        const char *word;
        int index;
    } cases[] = {{"~b", 1}, {"b", 1}, {"a", 0},  {"~c", 2},    {"b+2", -1},
                 {"d", 4},  {"", -1}, {"e", -1}, {nullptr, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(findWordInList(words, 5, c.word, 0), c.index) << (c.word ? c.word : "null");
    EXPECT_EQ(findWordInList(words, 5, "c", 1), 2);
    EXPECT_EQ(findWordInList(nullptr, 0, "a", 0), -1);
}

TEST_F(ReaderTables, AddAndRemoveWordsOfAText) {
    const struct {
        const char *text;
        const char *word;
        bool add;
        const char *after;
    } cases[] = {
        {"a b", "c", true, "a b c "}, {"a b", "b", true, "a b"},      {"a b ", "c", true, "a b c "},
        {"", "c", true, "c "},        {"a ~b c", "b", false, "a c "}, {"a b a", "a", false, "b a "},
        {"a b", "x", false, "a b"},   {"b+1 c", "b", true, "b+1 c"},
    };
    for (const auto &c : cases) {
        char *text = strdup(c.text);
        EXPECT_EQ(c.add ? addWordToText(&text, c.word, 0) : removeWordFromText(&text, c.word, 0),
                  1);
        EXPECT_STREQ(text, c.after) << c.text << (c.add ? " + " : " - ") << c.word;
        std::free(text);
    }
    char *none = nullptr;
    EXPECT_EQ(addWordToText(&none, "a", 0), 0);
    EXPECT_EQ(removeWordFromText(&none, "a", 0), 0);
    char *text = strdup("a");
    EXPECT_EQ(addWordToText(&text, nullptr, 0), 0);
    EXPECT_EQ(removeWordFromText(&text, nullptr, 0), 0);
    // Removing the only word leaves no text.
    EXPECT_EQ(removeWordFromText(&text, "a", 0), 1);
    EXPECT_EQ(text, nullptr);
}

TEST_F(ReaderTables, WordTests) {
    const struct {
        const char *text;
        int star;
        int allRemote;
        int hasB;
    } cases[] = {
        {"a * b", 1, 0, 1},      {"a*", 0, 0, 0}, {"x allremote", 0, 1, 0},
        {"allremotes", 0, 0, 0}, {"~b", 0, 0, 1}, {nullptr, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const char *shown = c.text ? c.text : "null";
        EXPECT_EQ(hasStarWord(c.text), c.star) << shown;
        EXPECT_EQ(hasAllRemoteWord(c.text), c.allRemote) << shown;
        EXPECT_EQ(isWordInText(c.text, "b"), c.hasB) << shown;
    }
}

TEST_F(ReaderTables, AllWordSeenTwice) {
    int seen = 0;
    EXPECT_EQ(isAllWordOnly("h1", &seen), 0);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(isAllWordOnly("all", &seen), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(isAllWordOnly("all", &seen), -1);
    EXPECT_EQ(isAllWordOnly("h1", &seen), 0);
    EXPECT_EQ(seen, 1);
}

TEST_F(ReaderTables, ExpandHostgroupGrowsItsText) {
    char *text = nullptr;
    ASSERT_EQ(expandHostgroup(&text, "h1"), 0);
    EXPECT_STREQ(text, "h1 ");
    std::free(text);
    const std::string longName(700, 'n');
    ASSERT_EQ(expandHostgroup(&text, longName.c_str()), 0);
    EXPECT_EQ(std::string(text), longName + " ");
    std::free(text);
}

TEST_F(ReaderTables, PatternWrappers) {
    EXPECT_EQ(matchHostRegExp("^h", "h1"), 0);  // no hook
    EXPECT_EQ(toHostRegExp("h*"), nullptr);
    {
        RegexHooks hooks;
        EXPECT_EQ(matchHostRegExp("^h[0-9]", "h1"), 1);
        EXPECT_EQ(matchHostRegExp("^h[0-9]", "x1"), 0);
        EXPECT_EQ(matchHostRegExp("", "h1"), 0);
        EXPECT_EQ(matchHostRegExp("^h", ""), 0);
        EXPECT_EQ(matchHostRegExp(nullptr, "h1"), 0);
        char *re = toHostRegExp("h*");
        ASSERT_NE(re, nullptr);
        EXPECT_EQ(matchHostRegExp(re, "host7"), 1);
        std::free(re);
        EXPECT_EQ(toHostRegExp(""), nullptr);
        EXPECT_EQ(toHostRegExp(nullptr), nullptr);
    }
    int count = 0;
    char *list = expandHostPatternList("n[1,3]x", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(list, " n[1]x n[3]x");
    std::free(list);
    EXPECT_EQ(expandHostPatternList("", &count), nullptr);
    EXPECT_EQ(expandHostPatternList(nullptr, &count), nullptr);
}

TEST_F(ReaderTables, NameListCopies) {
    char *names[] = {const_cast<char *>("a"), const_cast<char *>("b"), nullptr};
    const nameList list{const_cast<char *>("grp"), 7, names};
    nameList *copy = cloneNameList(&list);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "grp");
    EXPECT_NE(copy->name, list.name);
    EXPECT_EQ(copy->number, 7);
    ASSERT_NE(copy->names, nullptr);
    EXPECT_STREQ(copy->names[1], "b");
    EXPECT_EQ(copy->names[2], nullptr);
    freeNameList(copy);
    const nameList bare{nullptr, 1, nullptr};
    copy = cloneNameList(&bare);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->names, nullptr);
    freeNameList(copy);
    freeNameList(nullptr);
    EXPECT_EQ(cloneNameList(nullptr), nullptr);
}

}  // namespace
