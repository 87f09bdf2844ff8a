// Administrator entries of a group: the syntax of the rights and which
// names the administrator list accepts.
#include "batchlib/conf/group_admins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "winlib/user_map.h"

namespace {

// The one line logged, or "" when nothing was.
std::string onlyLine(int *level) {
    const auto &lines = LogCapture::lines();
    EXPECT_LE(lines.size(), 1u);
    if (lines.empty())
        return "";
    *level = lines[0].first;
    return lines[0].second;
}

TEST(CheckAdminString, RightsAreCheckedAndRefusedOnesCut) {
    const struct {
        const char *entry;
        const char *name;    // null: refused as malformed
        const char *edited;  // the entry afterwards
        int level;           // of the line logged; -1 none
        const char *text;    // part of that line
    } cases[] = {
        {"alice", "alice", "alice", -1, ""},
        {"alice[full,usershares]", "alice", "alice[full,usershares]", -1, ""},
        {"alice[usershares]", "alice", "alice[usershares]", -1, ""},
        {"DOM/alice[full]", "DOM/alice", "DOM/alice[full]", -1, ""},
        {"alice[]", "alice", "alice", LOG_WARNING,
         "checkAdminString: File f at line 7: GROUP_ADMIN rights <[]> in <alice[]> for GROUP <G> "
         "is not valid syntax. GROUP_ADMIN rights ignored."},
        {"alice[  ]", "alice", "alice", LOG_WARNING, "rights <[  ]> in <alice[  ]>"},
        // Two words kept apart by a blank alone are one piece, no right word.
        {"alice[full usershares]", "alice", "alice", LOG_ERR,
         "checkAdminString: File f at line 7: GROUP_ADMIN rights <full usershares> in "
         "<alice[full usershares]> for GROUP <G> is not valid. GROUP_ADMIN rights ignored."},
        {"alice[full,admin]", "alice", "alice", LOG_ERR, "rights <admin> in <alice[full,admin]>"},
        {"alice[Full]", "alice", "alice", LOG_ERR, "rights <Full> in"},
        {"alice[full,]", "alice", "alice", LOG_ERR, "rights <> in <alice[full,]>"},
        {"[full]", nullptr, "[full]", LOG_ERR,
         "checkAdminString: File f at line 7: Format error. GROUP_ADMIN rights of <[full]> for "
         "GROUP <G> ignored."},
        {"alice[full", nullptr, "alice[full", LOG_ERR, "Format error. GROUP_ADMIN rights of "},
        {"alice[full]x", nullptr, "alice[full]x", LOG_ERR, "rights of <alice[full]x>"},
        {"alice[full][usershares]", nullptr, "alice[full][usershares]", LOG_ERR, "Format error"},
        {"alice]full[", nullptr, "alice]full[", LOG_ERR, "Format error"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        std::string entry = c.entry;
        char *name = checkAdminString("G", entry.data(), "f", 7);
        int level = -1;
        const std::string line = onlyLine(&level);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.entry;
        else
            EXPECT_STREQ(name, c.name) << c.entry;
        EXPECT_STREQ(entry.c_str(), c.edited) << c.entry;
        EXPECT_EQ(level, c.level) << c.entry;
        EXPECT_NE(line.find(c.text), std::string::npos) << c.entry << ": " << line;
        EXPECT_EQ(zjqerrno, c.level == -1 ? 0 : ZJQE_ERROR_98) << c.entry;
        std::free(name);
    }
}

TEST(CheckAdminString, RightWordsTable) {
    const groupAdminRight *r = groupAdminRights();
    EXPECT_EQ(r[0].code, 1);
    EXPECT_STREQ(r[0].word, "usershares");
    EXPECT_EQ(r[1].code, 2);
    EXPECT_STREQ(r[1].word, "full");
    EXPECT_EQ(r[2].code, 0);
}

// Users alice and bob, a configured user group and one that live
// reconfiguration removed; the group under test has the members given.
class AddAdminMember : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        putUserGroup("admins", "alice bob");
        putUserGroup("gone", "bob")->options = GROUP_REMOVED;
    }
    void TearDown() override {
        freeGroup(&group_);
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ReaderTablesTest::TearDown();
    }
    groupInfoRec *group(const char *name, const char *members, const char *admins) {
        freeGroup(&group_);
        group_.groupName = strdup(name);
        group_.memberList = strdup(members);
        group_.groupAdmin = admins != nullptr ? strdup(admins) : nullptr;
        return &group_;
    }
    static void freeGroup(groupInfoRec *g) {
        std::free(g->groupName);
        std::free(g->memberList);
        std::free(g->groupAdmin);
        *g = groupInfoRec{};
    }
    FakeAccounts accounts_{"user alice 1001\nuser bob 1002\n"};
    groupInfoRec group_{};
};

struct AdminCase {
    const char *members;  // of group G
    const char *before;   // its administrator list; null none
    const char *entry;
    int added;
    const char *after;  // null: still none
    int error;          // zjqerrno afterwards
    int level;          // of the line logged; -1 none
    const char *text;   // part of that line
};

const AdminCase adminCases[] = {
    // Accepted entries are stored as written, after one blank.
    {"alice bob", nullptr, "alice[full,usershares]", 1, "alice[full,usershares]", 0, -1, ""},
    {"alice bob", "alice", "bob[full]", 1, "alice bob[full]", 0, -1, ""},
    {"alice bob", "", "bob", 1, "bob", 0, -1, ""},
    {"alice bob", nullptr, "admins[usershares]", 1, "admins[usershares]", 0, -1, ""},
    // Refused rights leave the bare name.
    {"alice bob", "bob", "alice[admin]", 1, "bob alice", ZJQE_ERROR_98, LOG_ERR,
     "rights <admin> in <alice[admin]>"},
    // The group may administer itself unless it holds everyone.
    {"alice bob", nullptr, "G", 1, "G", 0, -1, ""},
    {"all", nullptr, "G", 0, nullptr, ZJQE_ERROR_98, LOG_ERR,
     "addAdminMember: File f at line 3: Reserved word <all> is not permitted directly or "
     "recursively in GROUP_ADMIN of group <G>; It will be ignored."},
    {"alice all", nullptr, "G[full]", 0, nullptr, ZJQE_ERROR_98, LOG_ERR, "Reserved word <all>"},
    // Refusals leave the list as it was.
    {"alice bob", "bob", "[full]", 0, "bob", ZJQE_ERROR_98, LOG_ERR, "Format error"},
    {"alice bob", nullptr, "all", 0, nullptr, ZJQE_ERROR_98, LOG_ERR, "Reserved word <all>"},
    {"alice bob", nullptr, "others", 0, nullptr, ZJQE_ERROR_98, LOG_ERR,
     "addAdminMember: File f at line 3: Reserved word <others> is not permitted in GROUP_ADMIN "
     "of group <G>; It will be ignored."},
    {"alice bob", nullptr, "default[full]", 0, nullptr, ZJQE_ERROR_98, LOG_ERR,
     "Reserved word <default> is not permitted in GROUP_ADMIN of group <G>; It will be ignored."},
    {"alice bob", nullptr, "!grpcmd", 0, nullptr, ZJQE_ERROR_98, LOG_ERR,
     "addAdminMember: File f at line 3: The use of xmembers is not supported as a group "
     "administrator. The administrative privileges of <!grpcmd> for GROUP <G> are ignored."},
    // The same name twice, whatever its rights.
    {"alice bob", "alice[full,usershares]", "alice", 0, "alice[full,usershares]", ZJQE_ERROR_98,
     LOG_ERR,
     "addAdminMember: File f at line 3: You specified user <alice> more than once in the "
     "GROUP_ADMIN field for group <G>. The duplicate will be ignored."},
    {"alice bob", "bob alice", "alice[usershares]", 0, "bob alice", ZJQE_ERROR_98, LOG_ERR,
     "user <alice> more than once"},
    {"alice bob", "admins[full]", "admins", 0, "admins[full]", ZJQE_ERROR_98, LOG_ERR,
     "You specified group <admins> more than once in the GROUP_ADMIN field for group <G>."},
    {"alice bob", "G", "G", 0, "G", ZJQE_ERROR_98, LOG_ERR, "group <G> more than once"},
    // A name no lookup knows is kept, with a warning: it may be an account of
    // another domain.  A removed group counts as unknown.
    {"alice bob", "alice", "stranger9[full]", 1, "alice stranger9[full]", ZJQE_ERROR_98,
     LOG_WARNING,
     "addAdminMember: File f at line 3: The user or user group  <stranger9> in group <G> is "
     "unknown. If it is a Windows user or belongs to another domain, include the domain name in "
     "all caps: DOMAIN/user."},
    {"alice bob", nullptr, "gone", 1, "gone", ZJQE_ERROR_98, LOG_WARNING, "group  <gone> in"},
};

TEST_F(AddAdminMember, FileModeAcceptsAndRefuses) {
    for (const AdminCase &c : adminCases) {
        groupInfoRec *g = group("G", c.members, c.before);
        LogCapture log;
        zjqerrno = 0;
        const int added = addAdminMember(g, c.entry, "f", 3, 0, nullptr);
        int level = -1;
        const std::string line = onlyLine(&level);
        EXPECT_EQ(added, c.added) << c.entry;
        if (c.after == nullptr)
            EXPECT_EQ(g->groupAdmin, nullptr) << c.entry;
        else
            EXPECT_STREQ(g->groupAdmin, c.after) << c.entry;
        EXPECT_EQ(zjqerrno, c.error) << c.entry;
        EXPECT_EQ(level, c.level) << c.entry;
        EXPECT_NE(line.find(c.text), std::string::npos) << c.entry << ": " << line;
    }
}

TEST_F(AddAdminMember, EntriesOfOneValueBuildTheList) {
    groupInfoRec *g = group("G", "alice bob", nullptr);
    LogCapture log;
    const char *entries[] = {"alice[full,usershares]", "bob", "alice[full]", "admins[usershares]"};
    int added = 0;
    for (const char *e : entries) added += addAdminMember(g, e, "f", 3, 0, nullptr);
    EXPECT_EQ(added, 3);
    EXPECT_STREQ(g->groupAdmin, "alice[full,usershares] bob admins[usershares]");
    EXPECT_EQ(LogCapture::lines().size(), 1u);
}

// In check mode refusals are collected for the caller, not logged, and set
// the check error.
TEST_F(AddAdminMember, CheckModeReportsInsteadOfLogging) {
    const struct {
        const char *members;
        const char *before;
        const char *entry;
        int added;
        const char *after;
        int error;
    } cases[] = {
        {"alice bob", nullptr, "alice[full]", 1, "alice[full]", 0},
        {"alice bob", nullptr, "G", 1, nullptr, 0},  // accepted, not listed
        {"all", nullptr, "G", 0, nullptr, ZJQE_LIVE_REJECTED},
        {"alice bob", nullptr, "others", 0, nullptr, ZJQE_LIVE_REJECTED},
        {"alice bob", nullptr, "a!b", 0, nullptr, ZJQE_LIVE_REJECTED},
        {"alice bob", "bob", "bob[full]", 0, "bob", ZJQE_LIVE_REJECTED},
        {"alice bob", nullptr, "stranger9", 1, "stranger9", ZJQE_LIVE_REJECTED},
    };
    for (const auto &c : cases) {
        groupInfoRec *g = group("G", c.members, c.before);
        LogCapture log;
        zjqerrno = 0;
        char *messages = nullptr;
        EXPECT_EQ(addAdminMember(g, c.entry, "f", 3, 1, &messages), c.added) << c.entry;
        if (c.after == nullptr)
            EXPECT_EQ(g->groupAdmin, nullptr) << c.entry;
        else
            EXPECT_STREQ(g->groupAdmin, c.after) << c.entry;
        EXPECT_EQ(zjqerrno, c.error) << c.entry;
        EXPECT_TRUE(LogCapture::lines().empty()) << c.entry;
        std::free(messages);
    }
}

}  // namespace
