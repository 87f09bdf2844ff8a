// The value checker: the grammar's automaton, the scanner's tokens through
// the values they make, the kind test, the item checks and the stack limit.
#include "batchlib/liveconf/value_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/live_msg.h"

namespace {

// One key with its allowed kinds, checked as the only row of a table.
struct valueCase {
    int object;
    const char *key;
    int kinds;
    int action;
    const char *value;
    int result;
    const char *message;  // the whole reply text afterwards
};

class ValueCheckTest : public ::testing::Test {
  protected:
    // Checks value as the key's value of a request; *reply the reply text.
    int check(int object, const char *key, int kinds, int action, const char *value,
              std::string *reply) {
        sectKey table[2] = {{key, value != nullptr ? strdup(value) : nullptr, kinds},
                            {nullptr, nullptr, 0}};
        char identity[] = "obj1";
        liveConfReq req{action, object, identity, nullptr, nullptr, 1};
        char *text = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
        const int rc = LiC_checkValue(table, 0, &req, &text);
        *reply = text;
        std::free(text);
        std::free(table[0].value);
        return rc;
    }
};

// The LR(0) collection of the rule table: 62 states, as a standard LALR(1)
// generator counts them for these 43 rules.
TEST_F(ValueCheckTest, AutomatonHasTheStatesOfTheRuleTable) {
    EXPECT_EQ(LiC_valueGrammarStates(), 62);
}

constexpr int UG = LIC_OBJ_USERGROUP;
constexpr int HG = LIC_OBJ_HOSTGROUP;
constexpr int QU = LIC_OBJ_QUEUE;
constexpr int US = LIC_OBJ_USER;
constexpr int LI = LIC_OBJ_LIMIT;
constexpr int UP = LIC_ACT_UPDATE;
constexpr int CR = LIC_ACT_CREATE;
constexpr int AM = LIC_ACT_ADDMEMBER;
constexpr int RM = LIC_ACT_RMMEMBER;

const valueCase valueCases[] = {
    // Share lists of a user group.
    {UG, "USER_SHARES", 0x96, UP, "[u1, 10] [u2, 20]", 1, ""},
    {UG, "USER_SHARES", 0x96, UP, "[u1, 0]", 0,
     "<[u1, 0]> is not valid value for the key <USER_SHARES>"},
    {UG, "USER_SHARES", 0x16, UP, "[u1, 0]", 1, ""},
    {UG, "USER_SHARES", 0x96, UP, "u1", 0, "<u1> is not valid value for the key <USER_SHARES>"},
    {UG, "USER_SHARES", 0x96, UP, "[u1, 10%]", 0,
     "<[u1, 10%]> is not valid value for the key <USER_SHARES>"},
    {UG, "USER_SHARES", 0x96, UP, "[others, 3]", 0,
     "Cannot define shares only for <others> in <USER_SHARES>"},
    {UG, "USER_SHARES", 0x96, UP, "[default, 1] [others, 3]", 0,
     "Cannot define both <others> and <default> in user shares"},
    {UG, "USER_SHARES", 0, UP, "u1@ all", 0,
     "Cannot change user shares for a user or usergroup with the suffix \"@\"; Unknown user "
     "name <all>"},
    // FAIRSHARE of a queue.
    {QU, "FAIRSHARE", 0x95, UP, "USER_SHARES[[u1, 1] [others, 2]]", 1, ""},
    {QU, "FAIRSHARE", 0x95, UP, "USER_SHARES[[default, 1] [others, 2]]", 0,
     "Cannot define both <others> and <default> in user shares"},
    {QU, "FAIRSHARE", 0x95, UP, "USER_SHARES[[others@, 1] [u1, 2]]", 0,
     "Cannot change user shares with <others@>"},
    {QU, "USERS", 0, UP, "u1 default@", 0, "Cannot change user shares with <default@>"},
    {QU, "FAIRSHARE", 0x95, UP, "USER_SHARES[]", 1, ""},
    {QU, "FAIRSHARE", 0x1, UP, "USER_SHARES[]", 1, ""},
    {QU, "FAIRSHARE", 0x2, UP, "USER_SHARES[]", 0,
     "<USER_SHARES[]> is not valid value for the key <FAIRSHARE>"},
    {QU, "FAIRSHARE", 0x95, UP, "USER_SHARES[[u1, 1]", 0,
     "<USER_SHARES[[u1, 1]> is not valid value for the key <FAIRSHARE>"},
    // Numbers and percentages.
    {US, "MAX_JOBS", 0x10, UP, "10", 1, ""},
    {US, "MAX_JOBS", 0x10, UP, "ten", 0, "<ten> is not valid value for the key <MAX_JOBS>"},
    {US, "MAX_JOBS", 0x10, UP, "10%", 0, "<10%> is not valid value for the key <MAX_JOBS>"},
    {US, "MAX_JOBS", 0x10, UP, "!", 1, ""},
    {LI, "MEM", 0x30, UP, "10%", 1, ""},
    // Duplicates: refused everywhere but in host groups.
    {UG, "GROUP_MEMBER", 0, UP, "a b a", 0, "<GROUP_MEMBER> contains duplicate items <a>"},
    {UG, "GROUP_MEMBER", 0, UP, "a b a b c", 0, "<GROUP_MEMBER> contains duplicate items <a b>"},
    {HG, "GROUP_MEMBER", 0, UP, "a b a", 1, ""},
    // Member actions.
    {UG, "GROUP_MEMBER", 0, AM, "all", 0, "<GROUP_MEMBER> cannot contain \"all\" with <addmember>"},
    {HG, "GROUP_MEMBER", 0, RM, "h1 allremote", 0,
     "<GROUP_MEMBER> cannot contain \"allremote\" with <rmmember>"},
    {HG, "GROUP_MEMBER", 0, AM, "~h1", 0,
     "<GROUP_MEMBER> cannot contain member with prefixed '~' with <addmember>"},
    {UG, "GROUP_MEMBER", 0, AM, "", 0, "Missing a valid value for the key <GROUP_MEMBER>"},
    {UG, "GROUP_MEMBER", 0, UP, "", 1, ""},
    {UG, "GROUP_MEMBER", 0, UP, "~u1", 0, "User group members cannot be excluded with \"~\""},
    {UG, "GROUP_MEMBER", 0, UP, "g1@", 0, "Cannot change usergroup member with the suffix \"@\""},
    {UG, "GROUP_ADMIN", 0x8050, CR, "~u1", 0, "User group admin cannot be excluded with \"~\""},
    // Group administrators.
    {UG, "GROUP_ADMIN", 0x8050, CR, "g1[full,usershares] u2", 1, ""},
    {UG, "GROUP_ADMIN", 0x8050, CR, "g1[full]", 1, ""},
    {UG, "GROUP_ADMIN", 0x8010, CR, "g1[full]", 0,
     "<g1[full]> is not valid value for the key <GROUP_ADMIN>"},
    {UG, "GROUP_ADMIN", 0x8050, CR, "g1[all]", 0,
     "<g1[all]> is not valid value for the key <GROUP_ADMIN>"},
    // Scanning errors end the input and refuse the value.
    {UG, "GROUP_MEMBER", 0, UP, "a:b", 0, "<a:b> is not valid value for the key <GROUP_MEMBER>"},
    {UG, "GROUP_MEMBER", 0, UP, "a", 1, ""},
    {UG, "GROUP_MEMBER", 0, UP, "a\r", 0, "<a\r> is not valid value for the key <GROUP_MEMBER>"},
    {UG, "GROUP_MEMBER", 0, UP, "@a", 0, "<@a> is not valid value for the key <GROUP_MEMBER>"},
    {UG, "GROUP_MEMBER", 0, UP, "a \xc3\xa9", 0,
     "<a \xc3\xa9> is not valid value for the key <GROUP_MEMBER>"},
    // One value per token of the scanner, each by its longest match.
    {UG, "GROUP_MEMBER", 0, UP, "allremote", 1, ""},
    {UG, "GROUP_MEMBER", 0, UP, "others", 1, ""},
    {UG, "GROUP_MEMBER", 0, UP, "Others ALL user_shares allx", 1, ""},
    {UG, "GROUP_MEMBER", 0, UP, "full usershares", 1, ""},
    {UG, "GROUP_MEMBER", 0, UP, "*", 1, ""},
    {LI, "SLOTS", 0x10, UP, "1 - 5", 0, "<1 - 5> is not valid value for the key <SLOTS>"},
    {LI, "HOSTS", 0, UP, "1 - 5", 1, ""},
    {LI, "HOSTS", 0, UP, "host[1-3,5,7 - 9]", 1, ""},
    {LI, "HOSTS", 0x10, UP, "+1/2", 0, "<+1/2> is not valid value for the key <HOSTS>"},
    {LI, "HOSTS", 0x8000, UP, "+1/2 1.5/-2 3.5/4.0", 1, ""},
    {LI, "SLOTS", 0x10, UP, ".5", 1, ""},
    {LI, "SLOTS", 0x10, UP, "5.", 1, ""},
    {LI, "HOSTS", 0x8000, UP, "~grp !a* !5", 1, ""},
    {LI, "HOSTS", 0x8000, UP, "others@ a-b 1a 007 grp/", 1, ""},
    {LI, "HOSTS", 0x10, UP, "007", 0, "<007> is not valid value for the key <HOSTS>"},
    {LI, "MEM", 0x20, UP, "100%", 1, ""},
    {LI, "MEM", 0x20, UP, "010%", 0, "<010%> is not valid value for the key <MEM>"},
    {LI, "HOSTS", 0, UP, "+", 0, "<+> is not valid value for the key <HOSTS>"},
    {LI, "HOSTS", 0, UP, "~", 0, "<~> is not valid value for the key <HOSTS>"},
    // The value's outer forms.
    {LI, "HOSTS", 0, UP, "(a b)", 1, ""},
    {LI, "HOSTS", 0, UP, "()", 1, ""},
    {LI, "HOSTS", 0, UP, "(a", 0, "<(a> is not valid value for the key <HOSTS>"},
    {LI, "HOSTS", 0, UP, "a -", 0, "<a -> is not valid value for the key <HOSTS>"},
    {LI, "LICENSE", 0x6, UP, "[]", 1, ""},
    {LI, "LICENSE", 0x6, UP, "[lic, 2] [lic2, 3]", 1, ""},
    {LI, "LICENSE", 0x6, UP, "[] [lic, 2]", 0,
     "<[] [lic, 2]> is not valid value for the key <LICENSE>"},
};

TEST_F(ValueCheckTest, ValuesAreJudgedByGrammarKindsAndItems) {
    for (const valueCase &c : valueCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string reply;
        EXPECT_EQ(check(c.object, c.key, c.kinds, c.action, c.value, &reply), c.result);
        EXPECT_EQ(reply, c.message);
    }
}

TEST_F(ValueCheckTest, AbsentValueOrRequestGivesMinusOne) {
    std::string reply;
    EXPECT_EQ(check(UG, "GROUP_MEMBER", 0, UP, nullptr, &reply), -1);
    sectKey table[2] = {{"GROUP_MEMBER", strdup("a"), 0}, {nullptr, nullptr, 0}};
    EXPECT_EQ(LiC_checkValue(table, 0, nullptr, nullptr), -1);
    std::free(table[0].value);
}

TEST_F(ValueCheckTest, RangeListsDeeperThanTheStackLimitAreRefused) {
    // Each further element of a range list keeps two entries on the stack.
    auto list = [](int n) {
        std::string v = "host[1";
        for (int i = 0; i < n; i++) v += ",1";
        return v + "]";
    };
    std::string reply;
    EXPECT_EQ(check(LI, "HOSTS", 0, UP, list(4990).c_str(), &reply), 1);
    EXPECT_EQ(reply, "");
    const std::string deep = list(6000);
    EXPECT_EQ(check(LI, "HOSTS", 0, UP, deep.c_str(), &reply), 0);
    EXPECT_EQ(reply.size(), static_cast<std::size_t>(LIVE_MSG_TEXT_SIZE - 1));
    EXPECT_EQ(reply.rfind("<host[1,1,1", 0), 0u);
}

TEST_F(ValueCheckTest, DebugLabelsFollowTheReductions) {
    setenv("ZJQ_LIVCONF_SYNTAX_DEBUG", "Y", 1);
    testing::internal::CaptureStdout();
    std::string reply;
    EXPECT_EQ(check(QU, "FAIRSHARE", 0x95, UP, "USER_SHARES[]", &reply), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("ZJQ_LIVCONF_SYNTAX_DEBUG");
    EXPECT_EQ(out,
              "q_encap_def_string:empty\n"
              "encap_def_string:q_encap_def_string\n"
              "def_string:encap_def_string\n"
              "value:def_string\n");
}

}  // namespace
