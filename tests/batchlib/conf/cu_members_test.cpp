// Compute-unit members: level checks, recording, pattern members.
#include "batchlib/conf/cu_members.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/shared_file.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/fakes/regex_hooks.h"

namespace {

// Types enclosure < rack < room; hosts host1..host5 known to the resolver,
// the host table and the cluster file (as servers); units enc1, enc2 (level
// 1), rack1 (2) and room1 (3); enc1 already holds host1.
class CuMembers : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-cu-members", true);
        ns_configure_(&s);
        for (int i = 1; i <= 5; i++) {
            const std::string name = "host" + std::to_string(i);
            fake::forward()[name] = {name, {"10.0.1." + std::to_string(i)}};
            hostInfoEnt h = hostNamed(name.c_str());
            addHost(&h, nullptr, 0);
            std::strcpy(servers[i - 1].hostName, name.c_str());
            servers[i - 1].isServer = 1;
        }
        cluster.numHosts = 5;
        cluster.hosts = servers;
        setReaderClusterConf(&cluster);
        clearCU_tables();
        ASSERT_EQ(parseCU_types("enclosure rack room", nullptr), 0);
        initCU_tables();
        enc1 = unit("enc1", 1);
        enc2 = unit("enc2", 1);
        rack1 = unit("rack1", 2);
        room1 = unit("room1", 3);
        putHostGroup("hgPlain", "h6 h7");
        putHostGroup("hgRemote", "h8 allremote");
        putHostGroup("hgAll", "all");
        putHostGroup("hgAllAt", "all@c2");
        putHostGroup("hgTaken", "h9 host1");
        putHostGroup("hgNested", "h10 hgTaken");
        putHostGroup("hgUnit", "h11 enc1");
        putHostGroup("hgHosts", "host4 host5");
        recordCuMemberAll(enc1, "host1");
    }
    void TearDown() override {
        clearCU_tables();
        setReaderClusterConf(nullptr);
        ReaderTablesTest::TearDown();
    }
    static groupInfoRec *unit(const char *name, int level) {
        groupInfoRec *g = putHostGroup(name, "");
        g->options |= CU_GROUP_IS_CU;
        g->cuType = level;
        addCU_name(g);
        return g;
    }
    static std::string holder(const char *name) {
        hEnt *e = h_getEnt_(getCuMemberTable(), name);
        return e != nullptr ? static_cast<const char *>(e->data) : "(none)";
    }
    // The resolved member text for a unit whose member value is text.
    int resolve(groupInfoRec *u, const char *text, std::string *out) {
        char *members = strdup(text);
        buildCuMemberText(u, text);
        int line = 7;
        const int rc =
            checkCU_memberRegExp(&members, u, "zjq.hosts", &line, readerTabs.hosts,
                                 readerTabs.numHosts, readerTabs.hgroups, readerTabs.numHgroups);
        *out = members;
        std::free(members);
        return rc;
    }

  public:
    clusterHostEntry servers[5]{};
    clusterConf cluster{};
    groupInfoRec *enc1 = nullptr, *enc2 = nullptr, *rack1 = nullptr, *room1 = nullptr;
    RegexHooks hooks;
};

std::set<std::string> wordSet(const std::string &text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

TEST_F(CuMembers, LevelRules) {
    const struct {
        groupInfoRec *CuMembers::*unit;
        const char *word;
        int code;
        const char *offending;  // null: none expected
        const char *message;    // logged by checkCU_member; null: nothing
    } cases[] = {
        {&CuMembers::enc2, "host2", 0, nullptr, nullptr},
        {&CuMembers::enc2, "hgPlain", 0, nullptr, nullptr},
        {&CuMembers::enc2, "all", CU_MEMBER_ALL, "all",
         "checkCU_member: File zjq.hosts at line 3: The keyword \"all\" cannot be a member of a "
         "compute unit. It will be ignored."},
        {&CuMembers::enc2, "allremote", CU_MEMBER_ALLREMOTE, "allremote",
         "The keyword \"allremote\" cannot be a member"},
        {&CuMembers::enc2, "all@c2", CU_MEMBER_ALL_AT, "all@c2",
         "<all@c2> cannot be a member of a compute unit. It will be ignored."},
        {&CuMembers::enc2, "host1", CU_MEMBER_TAKEN, "host1",
         "<host1> appears in more than one compute unit of type <enclosure> in zjq.hosts. "
         "Ignored after first entry."},
        {&CuMembers::enc2, "enc1", CU_MEMBER_IS_CU, "enc1",
         "The compute unit cannot contain compute unit <enc1> as a member. This compute unit "
         "can only contain host or host group. Compute unit entry ignored."},
        {&CuMembers::enc2, "hgUnit", CU_MEMBER_IS_CU, "enc1", "<hgUnit>"},
        {&CuMembers::enc2, "hgRemote", CU_MEMBER_GROUP_ALLREMOTE, "allremote",
         "<hgRemote> contains a member \"allremote\". The host group with member \"allremote\" "
         "cannot be a member of any compute units. It will be ignored."},
        {&CuMembers::enc2, "hgAll", CU_MEMBER_GROUP_ALL, "all",
         "<hgAll> contains the member \"all\"."},
        {&CuMembers::enc2, "hgAllAt", CU_MEMBER_GROUP_ALL_AT, "all@c2",
         "<hgAllAt> contains a member <all@c2>.  The host group with member <all@c2> cannot"},
        {&CuMembers::enc2, "hgTaken", CU_MEMBER_GROUP_TAKEN, "host1",
         "Host group <hgTaken> contains a member <host1> already specified in a compute unit. "
         "Host group entry ignored."},
        {&CuMembers::enc2, "hgNested", CU_MEMBER_GROUP_TAKEN, "host1", "<hgNested>"},
        {&CuMembers::rack1, "enc1", 0, nullptr, nullptr},
        {&CuMembers::rack1, "host1", CU_MEMBER_IS_HOST, "host1",
         "The compute unit cannot contain host or host group <host1> as a member. This compute "
         "unit can only contain <enclosure> type. Host or host group entry ignored."},
        {&CuMembers::rack1, "hgPlain", CU_MEMBER_IS_HOST, "hgPlain", "host group <hgPlain>"},
        {&CuMembers::rack1, "room1", CU_MEMBER_WRONG_LEVEL, "room1",
         "The compute unit cannot contain compute unit <room1> as a member. This compute unit "
         "can only contain <enclosure> type."},
        {&CuMembers::room1, "rack1", 0, nullptr, nullptr},
        {&CuMembers::room1, "enc1", CU_MEMBER_WRONG_LEVEL, "enc1", "can only contain <rack> type"},
    };
    for (const auto &c : cases) {
        groupInfoRec *u = this->*c.unit;
        SCOPED_TRACE(std::string(u->groupName) + " " + c.word);
        char *offending = nullptr;
        EXPECT_EQ(checkCuMemberEntry(u, c.word, &offending), c.code);
        EXPECT_STREQ(offending, c.offending);
        std::free(offending);

        LogCapture log;
        int line = 3;
        zjqerrno = 0;
        EXPECT_EQ(checkCU_member(u, c.word, "zjq.hosts", &line, 0, 0), c.code == 0 ? 1 : 0);
        EXPECT_EQ(zjqerrno, c.code == 0 ? 0 : ZJQE_ERROR_98);
        if (c.message != nullptr) {
            ASSERT_EQ(LogCapture::lines().size(), 1u);
            EXPECT_EQ(LogCapture::lines()[0].first, LOG_WARNING);
            EXPECT_TRUE(LogCapture::saw(c.message)) << LogCapture::lines()[0].second;
        } else {
            EXPECT_TRUE(LogCapture::lines().empty());
        }
    }
    // Nothing is recorded without the record flag.
    EXPECT_EQ(holder("host2"), "(none)");
}

TEST_F(CuMembers, RefusesWithoutUnitOrLevel) {
    int line = 1;
    EXPECT_EQ(checkCU_member(nullptr, "host2", "f", &line, 0, 1), 0);
    EXPECT_EQ(checkCU_member(enc2, nullptr, "f", &line, 0, 1), 0);
    enc2->cuType = 0;
    EXPECT_EQ(checkCU_member(enc2, "host2", "f", &line, 0, 1), 0);
}

TEST_F(CuMembers, RecordingKeepsTheFirstUnit) {
    int line = 1;
    EXPECT_EQ(checkCU_member(enc2, "hgNested", "f", &line, 0, 1), 0);
    EXPECT_EQ(checkCU_member(enc2, "hgPlain", "f", &line, 0, 1), 1);
    EXPECT_EQ(holder("hgPlain"), "enc2");
    EXPECT_EQ(holder("h6"), "enc2");
    EXPECT_EQ(holder("h7"), "enc2");
    recordCuMember("enc2", "host1");
    EXPECT_EQ(holder("host1"), "enc1");
    recordCuMember("enc2", "all");
    EXPECT_EQ(*cuAllSeenMark(), 1);
    EXPECT_EQ(holder("all"), "enc2");
    EXPECT_EQ(checkCU_member(rack1, "enc1", "f", &line, 0, 1), 1);
    EXPECT_EQ(holder("enc1"), "rack1");
    EXPECT_EQ(checkCuMemberByName("rack1", "enc1", nullptr), CU_MEMBER_TAKEN);
    EXPECT_EQ(checkCuMemberByName("hgPlain", "host3", nullptr), -1);
}

TEST_F(CuMembers, AddingThroughTheDaemonEntry) {
    const struct {
        groupInfoRec *CuMembers::*unit;
        const char *word;
        int error;
    } cases[] = {
        {&CuMembers::enc2, "host1", 390},  {&CuMembers::enc2, "hgTaken", 390},
        {&CuMembers::rack1, "host2", 392}, {&CuMembers::enc2, "enc1", 391},
        {&CuMembers::rack1, "room1", 232}, {&CuMembers::enc2, "host2", 0},
        {&CuMembers::enc1, "host2", 390},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(checkAddCuMember(this->*c.unit, c.word), c.error);
    }
    EXPECT_EQ(holder("host2"), "enc2");
    // A host group held by a unit takes its new member into that unit.
    groupInfoRec *plain = findHostGrp("hgPlain");
    EXPECT_EQ(checkAddCuMember(plain, "host3"), 0);
    EXPECT_EQ(holder("host3"), "(none)");
    recordCuMemberAll(enc2, "hgPlain");
    EXPECT_EQ(checkAddCuMember(plain, "host3"), 0);
    EXPECT_EQ(holder("host3"), "enc2");
    EXPECT_EQ(checkAddCuMember(plain, "host1"), 390);

    EXPECT_EQ(removeCuMember("host2"), 0);
    EXPECT_EQ(holder("host2"), "(none)");
    EXPECT_EQ(checkAddCuMember(enc1, "host2"), 0);
    clearCU_tables();
    EXPECT_EQ(checkAddCuMember(enc1, "host1"), 0);
    EXPECT_EQ(removeCuMember("host1"), 0);
}

TEST_F(CuMembers, MemberTextAsWritten) {
    buildCuMemberText(enc2, "host2 host2 ~host3 ~hgPlain ~x@c1 ~unknown host[1-3] ~h*");
    EXPECT_STREQ(enc2->memberText, "host2 ~host3 ~hgPlain ~x@c1 ");
    // Not a server host of the cluster file, or not in the host table.
    setReaderClusterConf(nullptr);
    buildCuMemberText(enc2, "~host3");
    EXPECT_EQ(enc2->memberText, nullptr);
    setReaderClusterConf(&cluster);
    fake::forward()["other"] = {"other", {"10.0.2.1"}};
    buildCuMemberText(enc2, "~other");
    EXPECT_EQ(enc2->memberText, nullptr);
}

TEST_F(CuMembers, PatternMembers) {
    const struct {
        groupInfoRec *CuMembers::*unit;
        const char *value;
        int code;
        const char *members;  // the resolved words (any order)
        const char *message;  // a warning that must be logged, or null
    } cases[] = {
        {&CuMembers::enc2, "host[1-4] ~host3", CU_MEMBER_TAKEN, "",
         "checkCU_memberRegExp: File zjq.hosts at line 7: <host1> multiply specified. Ignoring "
         "line."},
        {&CuMembers::enc2, "host[2-4] ~host3 hgPlain", 0, "host2 host4 hgPlain", nullptr},
        {&CuMembers::enc2, "host[4-5] all", 0, "host4 host5",
         "The keyword \"all\" cannot be a member"},
        {&CuMembers::enc2, "~*", CU_MEMBER_NOT_STAR, "",
         "<~*> contains \"~*\" which removes all compute unit members and leaves the compute "
         "unit empty. Ignoring line."},
        {&CuMembers::enc2, "*", CU_MEMBER_STAR, "",
         "<*> includes the member \"all\" and cannot be a member of any compute unit. Ignoring "
         "line."},
        {&CuMembers::enc2, "host[a-b]", CU_MEMBER_BAD_PATTERN, "",
         "Regular expression <host[a-b]> not valid; ignoring line."},
        {&CuMembers::enc2, "enc[1-9]", CU_MEMBER_IS_CU, "",
         "<enc1> belonging to the regular expression is not valid. Ignoring line."},
        {&CuMembers::enc2, "host[2-5] ~host[4-5]", 0, "host2 host3", nullptr},
        {&CuMembers::enc2, "hgHosts ~host5", 0, "host4", nullptr},
        {&CuMembers::rack1, "enc*", 0, "enc1 enc2", nullptr},
        {&CuMembers::rack1, "enc* ~enc2", 0, "enc1", nullptr},
        {&CuMembers::room1, "rack*", 0, "rack1", nullptr},
    };
    for (const auto &c : cases) {
        groupInfoRec *u = this->*c.unit;
        SCOPED_TRACE(c.value);
        LogCapture log;
        std::string members;
        EXPECT_EQ(resolve(u, c.value, &members), c.code);
        if (c.code == 0) {
            EXPECT_EQ(wordSet(members), wordSet(c.members)) << members;
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message));
        }
        std::free(u->patternIncluded);
        std::free(u->patternExcluded);
        u->patternIncluded = u->patternExcluded = nullptr;
    }
}

TEST_F(CuMembers, PatternWithExclusionSelectsInHostTableOrder) {
    removeCuMember("host1");
    std::string members;
    EXPECT_EQ(resolve(enc2, "host[1-4] ~host3", &members), 0);
    EXPECT_EQ(members, "host1 host2 host4 ");
    EXPECT_NE(enc2->options & CU_GROUP_HAS_PATTERN, 0);
    // Nothing is recorded before the group member step.
    EXPECT_EQ(holder("host2"), "(none)");
}

// Groups that name each other end every walk: two groups holding each other
// twice would take each walk through 2^depth paths otherwise.
TEST_F(CuMembers, MembershipCyclesEnd) {
    putHostGroup("cycA", "host2 cycB cycB");
    putHostGroup("cycB", "host3 cycA cycA");
    EXPECT_EQ(checkCuMemberEntry(enc2, "cycA", nullptr), 0);
    std::string members;
    EXPECT_EQ(resolve(enc2, "cycA ~host3", &members), 0);
    EXPECT_EQ(members, "host2 ");
    recordCuMemberAll(enc2, "cycA");
    EXPECT_EQ(holder("host2"), "enc2");
    EXPECT_EQ(holder("host3"), "enc2");
    EXPECT_EQ(holder("cycB"), "enc2");
}

TEST_F(CuMembers, PlainValuesAreLeftAlone) {
    std::string members;
    EXPECT_EQ(resolve(enc2, "host2 hgPlain", &members), 0);
    EXPECT_EQ(members, "host2 hgPlain");
    EXPECT_EQ(enc2->options & CU_GROUP_HAS_PATTERN, 0);
}

TEST_F(CuMembers, HigherLevelPatternWithoutUnits) {
    initCU_tables();
    LogCapture log;
    std::string members;
    EXPECT_EQ(resolve(rack1, "enc*", &members), CU_MEMBER_IS_HOST);
    EXPECT_FALSE(LogCapture::saw("checkCU_memberRegExp"));
}

}  // namespace
