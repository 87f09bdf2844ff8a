// Group member lists: expansion of groups, the membership tests, the member
// step of the group sections, the word checks of addMember and
// operating-system groups made user groups.
#include "batchlib/conf/group_members.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_results.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "winlib/user_map.h"

namespace {

// The words of a text, as a multiset: member lists follow the word set's
// iteration order, which nothing promises.
std::multiset<std::string> words(const char *text) {
    std::multiset<std::string> out;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

std::multiset<std::string> words(const std::string &text) {
    return words(text.c_str());
}

// The expansion of a name joined by blanks, "(null)" for none.
std::string expanded(const char *name, int kind) {
    int count = -1;
    char **names = expandGrp(name, &count, kind);
    if (names == nullptr)
        return "(null)";
    std::string out;
    for (int i = 0; i < count; i++) {
        out += (i != 0 ? " " : "") + std::string(names[i]);
        std::free(names[i]);
    }
    std::free(names);
    return out;
}

// Hosts h1..h5 known to the resolver; h1..h4 in the host table; h1..h3
// static servers of the cluster file.  Users alice, bob and carol; the
// operating-system groups staff (alice, bob and the unknown ghost), solo
// (ghost only) and empty.
class MemberLists : public ReaderResultsTest {
  protected:
    void SetUp() override {
        ReaderResultsTest::SetUp();
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-member-lists", true);
        ns_configure_(&s);
        for (int i = 1; i <= 5; i++) {
            const std::string name = "h" + std::to_string(i);
            fake::forward()[name] = {name, {"10.0.2." + std::to_string(i)}};
            if (i <= 4) {
                hostInfoEnt h = hostNamed(name.c_str());
                addHost(&h, nullptr, 0);
            }
            std::strcpy(servers_[i - 1].hostName, name.c_str());
            servers_[i - 1].isServer = i <= 3 ? 1 : 0;
        }
        cluster_.numHosts = 5;
        cluster_.hosts = servers_;
        setReaderClusterConf(&cluster_);
        zjqerrno = 0;
    }
    void TearDown() override {
        setReaderClusterConf(nullptr);
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ReaderResultsTest::TearDown();
    }

    // A group outside the tables, freed after the test.
    groupInfoRec *scratch(const char *name, const char *members = nullptr) {
        auto *g = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
        g->groupName = name != nullptr ? strdup(name) : nullptr;
        g->memberList = members != nullptr ? strdup(members) : nullptr;
        scratch_.push_back(g);
        return g;
    }

    // addMember of the words of text through a fresh word set.
    int add(groupInfoRec *g, const char *text, int kind, int options, char **asWritten = nullptr) {
        hTab set{};
        h_initTab(&set, 16);
        std::istringstream in(text);
        for (std::string w; in >> w;) h_addEnt_(&set, w.c_str(), nullptr);
        const int rc = addMember(g, &set, kind, "f", 5, " HostGroup", options, 1, asWritten);
        h_releaseTab_(&set);
        return rc;
    }

    FakeAccounts accounts_{
        "user alice 1001\nuser bob 1002\nuser carol 1003\n"
        "group staff 50 alice bob ghost\ngroup solo 51 ghost\ngroup empty 52\n"};
    clusterHostEntry servers_[5]{};
    clusterConf cluster_{};
    std::vector<groupInfoRec *> scratch_;

  public:
    ~MemberLists() override {
        for (groupInfoRec *g : scratch_) {
            destroyGroupInfoRec(g);
            std::free(g);
        }
    }
};

TEST_F(MemberLists, ExpandGrpFollowsGroupsAndPartitions) {
    putHostGroup("g1", "h1 h2");
    putHostGroup("g2", "g1 h3");
    putHostGroup("gall", "all");
    putHostGroup("g3", "h1 gall");
    putHostGroup("g4", "g1 h1");
    putHostGroup("gnone", nullptr);
    putHostGroup("ga", "gb h1");
    putHostGroup("gb", "ga h2");
    hostPartitionRec p1{};
    std::strcpy(p1.hostPart, "p1");
    p1.hostList = strdup("h4 g1");
    addHpart(&p1);
    hostPartitionRec p2{};
    std::strcpy(p2.hostPart, "p2");
    p2.hostList = strdup("");
    addHpart(&p2);
    putUserGroup("u1", "alice bob");
    putUserGroup("u2", "u1 carol g1");
    const struct {
        const char *name;
        int kind;
        const char *result;
    } cases[] = {
        {"h9", 2, "h9"},
        {"g1", 2, "h1 h2"},
        {"g2", 2, "h1 h2 h3"},
        // A group holding a group defined as all is all.
        {"g3", 2, "all"},
        {"gall", 2, "all"},
        // A name met again is not repeated.
        {"g4", 2, "h1 h2"},
        {"gnone", 2, "(null)"},
        // A cycle ends: a group met again inside itself adds nothing.
        {"ga", 2, "h2 h1"},
        {"p1", 2, "h4 h1 h2"},
        {"p2", 2, "(null)"},
        {"u2", 1, "alice bob carol g1"},
        {"g1", 1, "g1"},
    };
    for (const auto &c : cases) EXPECT_EQ(expanded(c.name, c.kind), c.result) << c.name;
}

// Forty nested groups, each naming the next twice: every group is expanded
// once and each name given once, at once rather than in 2^40 steps.
TEST_F(MemberLists, ExpandGrpOfGroupsNamingTheNextTwice) {
    constexpr int depth = 40;
    for (int kind : {2, 1}) {
        const std::string prefix = kind == 2 ? "hg" : "ug";
        for (int i = 0; i < depth; i++) {
            const std::string next = prefix + std::to_string(i + 1);
            const std::string members =
                i + 1 < depth ? next + " " + next : (kind == 2 ? "h1 h2" : "alice bob");
            if (kind == 2)
                putHostGroup((prefix + std::to_string(i)).c_str(), members.c_str());
            else
                putUserGroup((prefix + std::to_string(i)).c_str(), members.c_str());
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(expanded((prefix + "0").c_str(), kind), kind == 2 ? "h1 h2" : "alice bob");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    }
}

int expandHookCalls = 0;
void countExpandHook(groupInfoRec *, int flags) {
    EXPECT_EQ(flags, 0);
    expandHookCalls++;
}

TEST_F(MemberLists, ExpandHookHearsOfAPatternGroupOncePerRead) {
    enableNameIndexes(0);
    putHostGroup("gp", "h1")->options |= GROUP_HAS_PATTERNS;
    putHostGroup("gq", "gp h2");
    setGroupExpandHook(countExpandHook);
    expandHookCalls = 0;
    EXPECT_EQ(expanded("gq", 2), "h1 h2");
    EXPECT_EQ(expanded("gp", 2), "h1");
    EXPECT_EQ(expandHookCalls, 1);
    setGroupExpandHook(nullptr);
}

TEST_F(MemberLists, MembershipTests) {
    putHostGroup("g1", "h1 h2");
    putHostGroup("g2", "g1 h3");
    putHostGroup("gall", "all");
    putHostGroup("gstar", "h1 *");
    putHostGroup("gex", "h1 ~h2");
    putHostGroup("gwrap", "h4 gex");
    putHostGroup("ga", "gb h1");
    putHostGroup("gb", "ga h2");
    putHostGroup("gremote", "h1 allremote");
    putUserGroup("u1", "alice bob");
    putUserGroup("u2", "u1 carol");
    putUserGroup("uall", "all");

    const struct {
        const char *word;
        const char *group;
        int kind;
        int allCovers;
        int member;  // isGroupMember
        int listed;  // isListedMember
    } members[] = {
        {"h1", "g1", 2, 1, 1, 1},
        {"H1.dept.site", "g1", 2, 1, 1, 1},
        {"h1", "g2", 2, 1, 1, 0},
        {"h5", "g2", 2, 1, 0, 0},
        {"h5", "gall", 2, 1, 1, 1},
        {"h5", "gall", 2, 0, 0, 0},
        {"~h1", "g1", 2, 1, 0, 0},
        {"", "g1", 2, 1, 0, 0},
        {"h3", "ga", 2, 1, 0, 0},  // the cycle ends
        {"h2", "ga", 2, 1, 1, 0},
        {"allremote", "gremote", 2, 1, 1, 1},
        {"alice", "u2", 1, 1, 1, 0},
        {"carol", "u2", 1, 1, 1, 1},
        {"Alice", "u2", 1, 1, 0, 0},
        // all covers users, but not user groups (configured or of the system).
        {"dave", "uall", 1, 1, 1, 1},
        {"u1", "uall", 1, 1, 0, 0},
        {"staff/", "uall", 1, 1, 0, 0},
        {"all", "uall", 1, 1, 1, 1},
    };
    for (const auto &c : members) {
        const groupInfoRec *g = c.kind == 1 ? findUserGrp(c.group) : findHostGrp(c.group);
        EXPECT_EQ(isGroupMember(c.word, g, c.kind, c.allCovers), c.member)
            << c.word << " in " << c.group;
        EXPECT_EQ(isListedMember(c.word, g, c.kind, c.allCovers), c.listed)
            << c.word << " in " << c.group;
    }
    EXPECT_EQ(isGroupMember("h1", nullptr, 2, 1), 0);

    const struct {
        const char *text;
        int kind;
        int hasAll;
        int starOrExcl;
    } texts[] = {
        {"h1 all", 2, 1, 0},
        {"h1 gall", 2, 1, 0},
        {"h1 ~gall", 2, 0, 0},
        {"g2 h4", 2, 0, 0},
        // A cycle answers yes.
        {"ga", 2, 1, 1},
        {"h1 *", 2, 0, 1},
        {"~h1 ~h2", 2, 0, 1},
        {"h1 ~h2", 2, 0, 0},
        {"gstar", 2, 0, 1},
        {"gwrap", 2, 0, 1},
        {"u2", 1, 0, 0},
        {"uall carol", 1, 1, 0},
        // A host group is no user group.
        {"gall", 1, 0, 0},
    };
    for (const auto &c : texts) {
        EXPECT_EQ(groupHasAll(c.text, c.kind), c.hasAll) << c.text;
        EXPECT_EQ(groupHasStarOrExcl(c.text, c.kind), c.starOrExcl) << c.text;
    }
}

TEST_F(MemberLists, HostInPartitionLooksForASharedHost) {
    putHostGroup("g1", "h1 h2");
    putHostGroup("g3", "h3");
    putHostGroup("gall", "all");
    hostPartitionRec part{};
    std::strcpy(part.hostPart, "p");
    hostPartitionRec every{};
    std::strcpy(every.hostPart, "q");
    every.hostList = const_cast<char *>("all");
    part.hostList = const_cast<char *>("h2 g3");
    const struct {
        const char *word;
        const hostPartitionRec *partition;
        int shared;
    } cases[] = {
        {"h2", &part, 1},   {"g1", &part, 1},  {"h3", &part, 1},         {"h1", &part, 0},
        {"gall", &part, 1}, {"h9", &every, 1}, {"allremote", &every, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(hostInPartition(c.word, c.partition), c.shared) << c.word;
}

TEST_F(MemberLists, EarlierGroupsAreSearchedByMembersAndAdministrators) {
    putUserGroup("u1", "alice bob")->groupAdmin = strdup("carol[full] dave");
    putUserGroup("u2", "erin");
    hTab index{};
    h_initTab(&index, 43);
    h_addEnt_(&index, "frank", nullptr);
    groupInfoRec **table = readerTabs.ugroups;
    EXPECT_EQ(isMemberOfEarlier("bob", table, 2, nullptr), 1);
    EXPECT_EQ(isMemberOfEarlier("erin", table, 1, nullptr), 0);
    EXPECT_EQ(isMemberOfEarlier("frank", table, 2, nullptr), 0);
    EXPECT_EQ(isMemberOfEarlier("frank", table, 2, &index), 1);
    EXPECT_EQ(isAdminOfEarlier("dave", table, 2), 1);
    // Administrator words compare whole, rights included.
    EXPECT_EQ(isAdminOfEarlier("carol", table, 2), 0);
    EXPECT_EQ(isAdminOfEarlier("carol[full]", table, 2), 1);
    h_releaseTab_(&index);
}

TEST_F(MemberLists, GroupMemberStep) {
    const struct {
        const char *text;
        int allRemoteOnly;
        int resolveResult;
        const char *members;  // as a set
        const char *written;  // null: left alone
    } cases[] = {
        // all and allremote: allremote comes first, in either writing.
        {"all allremote", 0, 0, "allremote all", "all allremote "},
        {"allremote h1 all", 0, 0, "allremote all", "all allremote "},
        {"h1 * h2", 0, 0, "all", "* "},
        {"h1 h2 h1", 0, 0, "h1 h2", nullptr},
        {"h1 h[1-3] h2", 0, 0, "h1 h2", nullptr},
        {"h1 h2", 1, 1, "allremote", "allremote "},
        {"h1 h2", 0, -3, "", nullptr},
    };
    for (const auto &c : cases) {
        groupInfoRec *g = scratch("G");
        EXPECT_EQ(addGroupMembers(g, c.text, "f", 5, 2, 1, c.allRemoteOnly, c.resolveResult), 0);
        EXPECT_EQ(words(g->memberList), words(c.members)) << c.text;
        if (c.members == std::string("allremote all")) {
            EXPECT_STREQ(g->memberList, "allremote all") << c.text;
        }
        if (c.written != nullptr) {
            EXPECT_STREQ(g->memberText, c.written) << c.text;
        }
    }
    // User groups drop names of more than 511 characters.
    groupInfoRec *u = scratch("U");
    const std::string text = "alice " + std::string(512, 'x') + " " + std::string(511, 'y');
    EXPECT_EQ(addGroupMembers(u, text.c_str(), "f", 5, 1, 0, 0, 0), 0);
    EXPECT_EQ(words(u->memberList), words("alice " + std::string(511, 'y')));
}

TEST_F(MemberLists, HostWordsAreChecked) {
    putHostGroup("hg", "h1");
    const struct {
        const char *word;
        int options;
        bool patternGroup;
        bool kept;
        const char *message;  // "" none
    } cases[] = {
        {"h1", 1, false, true, ""},
        {"hg", 1, false, true, ""},
        {"all", 1, false, true, ""},
        {"allremote", 1, false, true, ""},
        {"h[1-2]", 1, false, true, ""},
        {"G", 1, false, false,
         "addMember: File f at line 5: Recursive member in Unix group <G>; ignored"},
        {"nosuch", 1, false, false,
         "addMember: File f HostGroup at line 5: Bad host/group name <nosuch> in group <G>; "
         "entry <nosuch> ignored"},
        {"h5", 1, false, false,
         "addMember: File f HostGroup at line 5: Host <h5> is not used by the batch system; "
         "ignored"},
        {"h4", 1, false, false,
         "addMember: File f HostGroup at line 5: Host <h4> is not a static server; ignored"},
        {"h4", 1, true, false, ""},
        {"nosuch", 0x2001, false, true, ""},
        {"nosuch", 0, false, true, ""},
    };
    for (const auto &c : cases) {
        groupInfoRec *g = scratch("G");
        if (c.patternGroup)
            g->options |= GROUP_HAS_PATTERNS;
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(add(g, c.word, 2, c.options), 1) << c.word;
        EXPECT_STREQ(g->memberList, c.kept ? c.word : nullptr) << c.word;
        const bool logged = *c.message != '\0';
        EXPECT_EQ(LogCapture::saw(c.message), logged) << c.word;
        if (logged) {
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.word;
        }
    }
}

TEST_F(MemberLists, AfterPartitionsHostWordsAreKeptUnchecked) {
    hostPartitionRec p{};
    std::strcpy(p.hostPart, "p1");
    p.hostList = strdup("h1");
    addHpart(&p);
    groupInfoRec *g = scratch("G", "p1");
    LogCapture log;
    // p1 is exempt from the duplicate test; nosuch is not checked.
    EXPECT_EQ(add(g, "nosuch p1", 2, 1), 1);
    EXPECT_EQ(words(g->memberList), words("p1 p1 nosuch"));
    EXPECT_TRUE(LogCapture::lines().empty() || !LogCapture::saw("nosuch"));
}

TEST_F(MemberLists, RepeatedWordsEnterOnceAndTheTextIsRewritten) {
    groupInfoRec *g = scratch("G");
    char *asWritten = strdup("  h1   h2 ");
    EXPECT_EQ(add(g, "h1 h2", 2, 1, &asWritten), 1);
    EXPECT_EQ(add(g, "h2 h3", 2, 1, &asWritten), 1);
    EXPECT_EQ(words(g->memberList), words("h1 h2 h3"));
    EXPECT_STREQ(asWritten, "h1 h2 ");
    std::free(asWritten);
    // With "all" as the list every further word is covered.
    groupInfoRec *all = scratch("A", "all");
    EXPECT_EQ(add(all, "h1", 2, 1), 1);
    EXPECT_STREQ(all->memberList, "all");
    // The switch lets user lists skip the test; host lists keep it.
    setSkipUserDupCheck(1);
    groupInfoRec *u = scratch("U", "alice");
    EXPECT_EQ(add(u, "alice", 1, 0), 1);
    EXPECT_STREQ(u->memberList, "alice alice");
    EXPECT_EQ(getSkipUserDupCheck(), 1);
    setSkipUserDupCheck(0);
}

TEST_F(MemberLists, UserWordsAreChecked) {
    putUserGroup("eng", "carol");
    const struct {
        const char *word;
        int options;
        const char *stored;   // null: dropped
        const char *message;  // "" none
    } cases[] = {
        {"alice", 1, "alice", ""},
        {"eng", 1, "eng", ""},
        {"all", 1, "all", ""},
        // Unknown names are kept: they may be accounts of another domain.
        {"stranger", 1, "stranger",
         "addMember: File f HostGroup at line 5: Unknown user <stranger> in group <G>; Maybe a "
         "windows user or of another domain."},
        {"G", 1, nullptr, "Recursive member in Unix group <G>; ignored"},
        {"staff", 1, "staff", ""},
        {"staff/", 1, "staff/", ""},
        {"stranger", 0, "stranger", ""},
    };
    for (const auto &c : cases) {
        groupInfoRec *g = scratch("G");
        LogCapture log;
        EXPECT_EQ(add(g, c.word, 1, c.options), 1) << c.word;
        EXPECT_STREQ(g->memberList, c.stored) << c.word;
        if (*c.message != '\0') {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.word;
        } else {
            EXPECT_FALSE(LogCapture::saw("addMember")) << c.word;
        }
    }
    groupInfoRec *nameless = scratch(nullptr);
    LogCapture log;
    EXPECT_EQ(add(nameless, "stranger", 1, 1), 1);
    EXPECT_TRUE(LogCapture::saw(
        "addMember: File f HostGroup at line 5: Unknown user or group <stranger>; Maybe a windows "
        "user or of another domain."));
}

TEST_F(MemberLists, SystemGroupsBecomeUserGroups) {
    putUserGroup("first", "carol");
    putUserGroup("G", nullptr);  // the group being defined, last in the table
    groupInfoRec *g = findUserGrp("G");
    LogCapture log;
    // (The account layer takes a group name for a user: "name/" asks for the
    // group.)
    EXPECT_EQ(add(g, "staff/ solo/", 1, MEMBER_ADD_UNIX_GROUPS), 1);
    // staff/ is made a user group of its known members, before G; the
    // system writes each member with the group's domain.
    EXPECT_EQ(readerTabs.numUgroups, 3);
    EXPECT_STREQ(readerTabs.ugroups[1]->groupName, "staff/");
    EXPECT_EQ(words(readerTabs.ugroups[1]->memberList), words(".\\alice .\\bob"));
    EXPECT_EQ(readerTabs.ugroups[2], g);
    EXPECT_TRUE(LogCapture::saw(
        "addUnixGrp: File f HostGroup at line 5: Bad user name <.\\ghost> in group <staff/>; "
        "ignored"));
    // solo has no known member: no group is made and the word is dropped.
    EXPECT_TRUE(LogCapture::saw(
        "addMember: File f at line 5: No valid users defined in Unix group <solo/>; ignored"));
    EXPECT_STREQ(g->memberList, "staff/");
    EXPECT_EQ(findUserGrp("solo/"), nullptr);
}

TEST_F(MemberLists, AddUnixGrpPlacesAndRemovesGroups) {
    putUserGroup("a", "alice");
    putUserGroup("b", "bob");
    openUserGroupReadIndex();
    // A group without known members leaves the table as it was.
    EXPECT_EQ(addUnixGrp(confGetgrnam("empty"), nullptr, "f", 1, "", 1), nullptr);
    ASSERT_EQ(readerTabs.numUgroups, 2);
    EXPECT_STREQ(readerTabs.ugroups[0]->groupName, "a");
    EXPECT_STREQ(readerTabs.ugroups[1]->groupName, "b");
    EXPECT_EQ(readerTabs.ugroups[2], nullptr);
    EXPECT_EQ(findUserGrp("b"), readerTabs.ugroups[1]);
    EXPECT_EQ(findUserGrp("empty"), nullptr);
    // Appended under its own name; indexed with the index marks.
    groupInfoRec *staff = addUnixGrp(confGetgrnam("staff"), nullptr, "f", 1, "", 0);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(readerTabs.ugroups[2], staff);
    EXPECT_EQ(staff->options & (GROUP_USER_INDEXED | GROUP_USER_INDEXED_MARK),
              GROUP_USER_INDEXED | GROUP_USER_INDEXED_MARK);
    EXPECT_EQ(findUserGrp("staff"), staff);
    closeUserGroupReadIndex();
}

TEST_F(MemberLists, AddUnixGrpAfterAReadExtendsTheUsersResult) {
    putUserGroup("a", "alice");
    mirrorUsersResult();
    ASSERT_EQ(readerUsersConf->numUgroups, 1);
    groupInfoRec *staff = addUnixGrp(confGetgrnam("staff"), "staff/", "f", 1, "", 0);
    ASSERT_NE(staff, nullptr);
    ASSERT_EQ(readerUsersConf->numUgroups, 2);
    EXPECT_EQ(readerUsersConf->ugroups[1].memberList, staff->memberList);
    // A group of that name in the result is not added twice.
    EXPECT_NE(addUnixGrp(confGetgrnam("staff"), "staff/", "f", 1, "", 0), nullptr);
    EXPECT_EQ(readerUsersConf->numUgroups, 2);
}

TEST_F(MemberLists, AddUnixGrpRefusesAFullTable) {
    for (int i = 0; i < MAX_GROUPS; i++) putUserGroup(("g" + std::to_string(i)).c_str(), "alice");
    LogCapture log;
    EXPECT_EQ(addUnixGrp(confGetgrnam("staff"), nullptr, "f", 9, "", 0), nullptr);
    EXPECT_TRUE(LogCapture::saw(
        "addUnixGrp: File f at line 9: numofugroups <4096> is equal to or greater than MAX_GROUPS "
        "<4096>; ignoring the group <staff>"));
    EXPECT_EQ(readerTabs.numUgroups, MAX_GROUPS);
}

TEST_F(MemberLists, SystemGroupLookup) {
    struct group *staff = confGetgrnam("staff");
    ASSERT_NE(staff, nullptr);
    EXPECT_STREQ(staff->gr_name, "staff");
    EXPECT_EQ(staff->gr_gid, 50u);
    ASSERT_NE(staff->gr_mem, nullptr);
    EXPECT_STREQ(staff->gr_mem[0], ".\\alice");
    EXPECT_STREQ(staff->gr_mem[2], ".\\ghost");
    EXPECT_EQ(staff->gr_mem[3], nullptr);
    EXPECT_EQ(confGetgrnam("nosuch"), nullptr);
    EXPECT_EQ(confGetgrnam(""), nullptr);
    EXPECT_EQ(confGetgrnam(nullptr), nullptr);
    EXPECT_EQ(isUserGroupName("staff/"), 1);
    EXPECT_EQ(isUserGroupName("alice"), 0);
}

}  // namespace
