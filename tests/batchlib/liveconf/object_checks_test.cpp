// The per-object value checks, on the object types' own key tables.
#include "batchlib/liveconf/object_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/live_msg.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

using keyValues = std::vector<std::pair<const char *, const char *>>;

// A request of one object type with a fresh key table and reply text.
class ObjectCheckTest : public ::testing::Test {
  protected:
    // The fixture owns both the table and the reply text. Tests must not free them, and a class
    // that overrides this method has to call it.
    void TearDown() override {
        LiC_freeKeyTable(table_);
        std::free(reply_);
    }
    // Fills a fresh table of the object type ("" stands for a value given as "-").
    void make(sectKey *(*tableOf)(), int action, const char *identity, const keyValues &values) {
        // The table of an earlier call is released first, so one test can call make() many times.
        // On the first call the pointer is still null.
        LiC_freeKeyTable(table_);
        table_ = tableOf();
        ASSERT_NE(table_, nullptr);
        // A key that the table does not know stops the set-up here and is named in the failure. A
        // fatal assertion leaves only this function, so the calling test carries on after it.
        for (auto [key, value] : values) ASSERT_EQ(setKeyValueByName(table_, key, value), 0) << key;
        // The copy gives the request a writable string that lives as long as the fixture, and it
        // must be filled before its address is taken below. A null identity stays null in the
        // request, so a missing name and an empty name can be tested apart.
        identity_ = identity != nullptr ? identity : "";
        // The object type is left at 0 whichever table was built, because these tests call the
        // check of a type directly instead of having it chosen by the request.
        req_ = liveConfReq{action,  0,       identity != nullptr ? identity_.data() : nullptr,
                           nullptr, nullptr, 1};
        std::free(reply_);
        // Zeroed memory makes the reply an empty string, so a check that refuses nothing compares
        // equal to an empty message.
        reply_ = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    }
    // The marker text separates a key that the table lacks from a key that is there with a null
    // value. Tests that expect null depend on this difference.
    const char *value(const char *key) {
        const int row = findKeyIndex(table_, key);
        return row >= 0 ? table_[row].value : "(no key)";
    }

    sectKey *table_ = nullptr;
    liveConfReq req_{};
    std::string identity_;
    char *reply_ = nullptr;
};

using objectCheck = int (*)(liveConfReq *, sectKey *, char **, int);

// One row of the table below: how to build the keys, which check to run on them and what must come
// back. The table and the check have to belong to the same object type.
struct objectCase {
    const char *name;
    sectKey *(*tableOf)();
    objectCheck check;
    // The action can change the outcome for the same value. A host group member with * is refused
    // when members are removed but accepted on update, and the @ refusal for user shares has its
    // own wording on create.
    int action;
    // May be null or empty. The limit row uses null and the pool row an empty string to reach
    // their messages about a bad name.
    const char *identity;
    // Keys left out keep what the fresh table holds. An empty list is used where the identity
    // alone, or the absence of a required key, causes the refusal.
    keyValues values;
    int result;
    // The complete reply, not a part of it. Several refusals are joined with a semicolon and a
    // blank, in the order in which the check makes them, which need not be the order of the
    // values: EXIT_RATE is reported before JL/U although it is given last.
    const char *message;
};

// Builds a name of an exact length, so that the length limits can be tested right at their edge. A
// negative count would turn into a huge size in the cast.
const std::string longName(int n) {
    return std::string(static_cast<std::size_t>(n), 'h');
}
// These strings must be defined before the table, which stores pointers into them. Objects in one
// source file are initialised from top to bottom, and changing a string later would leave the
// table with stale pointers. 63 is the longest host name accepted and 64 the first refused.
const std::string host63 = longName(63);
const std::string host64 = longName(64);
// One character over the limit of 39 that holds for host types and models.
const std::string type40 = longName(40);

// Many rows sit on the edge of a range: 2147483646 passes as a limit and 2147483647 does not. Pool
// shares are judged one by one, so 60% and 50% pass together while a single 120% fails. The same
// text can differ by type: an exclamation mark is accepted for MXJ of a host but refused for SLOTS
// of a limit. A repeated host is reported once, however often it comes back.
const objectCase objectCases[] = {
    // Users and user groups.
    {"user limits",
     LiC_userKeyTable,
     LiC_parseCheckKeyValues4User,
     LIC_ACT_UPDATE,
     "u1",
     {{"MAX_JOBS", "10"}, {"JL/P", "2.5"}, {"PRIORITY", "0"}, {"MAX_PEND_SLOTS", "2147483646"}},
     0,
     ""},
    {"user limits out of range",
     LiC_userKeyTable,
     LiC_parseCheckKeyValues4User,
     LIC_ACT_UPDATE,
     "u1",
     {{"MAX_JOBS", "2147483647"}, {"JL/P", "-1"}, {"PRIORITY", "x"}},
     -1,
     "<2147483647> for keyword <MAX_JOBS> must be a valid value between 0 and 2147483646; <-1> "
     "is not a valid value for keyword <JL/P>; <x> for keyword <PRIORITY> must be an greater "
     "between 0 and 2147483646"},
    {"user group shares",
     LiC_userGroupKeyTable,
     LiC_parseCheckKeyValues4UserGrp,
     LIC_ACT_UPDATE,
     "g1",
     {{"USER_SHARES", "[alice, 10] [bob, 20]"}},
     0,
     ""},
    {"user group shares with @ on create",
     LiC_userGroupKeyTable,
     LiC_parseCheckKeyValues4UserGrp,
     LIC_ACT_CREATE,
     "g1",
     {{"USER_SHARES", "[eng@, 10]"}},
     -1,
     "Cannot specify user shares for a user or usergroup with the suffix \"@\""},
    {"user group shares with @ on update",
     LiC_userGroupKeyTable,
     LiC_parseCheckKeyValues4UserGrp,
     LIC_ACT_UPDATE,
     "g1",
     {{"USER_SHARES", "[eng@, 10]"}},
     -1,
     "Cannot change user shares for a user or usergroup with the suffix \"@\""},
    {"user group shares unparsable",
     LiC_userGroupKeyTable,
     LiC_parseCheckKeyValues4UserGrp,
     LIC_ACT_UPDATE,
     "g1",
     {{"USER_SHARES", "[alice 10"}},
     -1,
     "USER_SHARES syntax not valid"},
    // Hosts.
    {"host name of 63",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     host63.c_str(),
     {{"MXJ", "4"}},
     0,
     ""},
    {"host name of 64",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     host64.c_str(),
     {},
     -1,
     "Host name longer than the maximum allowed length 63"},
    {"host type and model",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_CREATE,
     "h1",
     {{"type", type40.c_str()}, {"model", type40.c_str()}},
     -1,
     "Host type longer than the maximum allowed length 39; Host model longer than the maximum "
     "allowed length 39"},
    {"host thresholds",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     "h1",
     {{"r1m", "3.5/4.0"}, {"mem", "100000000000"}, {"ut", "0.9"}, {"EXIT_RATE", "2"}},
     0,
     ""},
    {"host blanks around the slash",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     "h1",
     {{"r1m", "3.5 / 4.0"}},
     -1,
     "You must specify \"loadSched[/loadStop]\" for load threshold"},
    {"host ut of 1",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     "h1",
     {{"ut", "1"}},
     -1,
     "Value <1> of loadSched <ut> is not a float number between 0.0 and 1.0"},
    {"host loadStop",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     "h1",
     {{"it", "1/x"}},
     -1,
     "Value <x> of loadStop <it> is not a float number between 0.0 and 2147483648.0"},
    {"host limits",
     LiC_hostKeyTable,
     LiC_parseCheckKeyValues4Host,
     LIC_ACT_UPDATE,
     "h1",
     {{"MXJ", "!"}, {"JL/U", "-2"}, {"EXIT_RATE", "0"}},
     -1,
     "<0> is not a valid value for the key <EXIT_RATE>; <-2> is not a valid value for the key "
     "<JL/U>"},
    // Host groups.
    {"host group members",
     LiC_hostGroupKeyTable,
     LiC_parseCheckKeyValues4HostGrp,
     LIC_ACT_ADDMEMBER,
     "hg1",
     {{"GROUP_MEMBER", "h1 h2"}},
     0,
     ""},
    {"host group duplicate",
     LiC_hostGroupKeyTable,
     LiC_parseCheckKeyValues4HostGrp,
     LIC_ACT_UPDATE,
     "hg1",
     {{"GROUP_MEMBER", "h1 h2 h1 h1@x"}},
     -1,
     "<hg1> contains duplicate items <h1>"},
    {"host group pattern",
     LiC_hostGroupKeyTable,
     LiC_parseCheckKeyValues4HostGrp,
     LIC_ACT_RMMEMBER,
     "hg1",
     {{"GROUP_MEMBER", "h[1-3] h*"}},
     -1,
     "Cannot specify a group member with special character \"[\", \"]\", \"*\" or \"@\"; Cannot "
     "specify a group member with special character \"[\", \"]\", \"*\" or \"@\""},
    {"host group pattern on update",
     LiC_hostGroupKeyTable,
     LiC_parseCheckKeyValues4HostGrp,
     LIC_ACT_UPDATE,
     "hg1",
     {{"GROUP_MEMBER", "h* g@"}},
     -1,
     "Cannot specify a group member with special character \"@\""},
    // Queues.
    {"queue limits",
     LiC_queueKeyTable,
     LiC_parseCheckKeyValues4Queue,
     LIC_ACT_UPDATE,
     "q1",
     {{"UJOB_LIMIT", "5"}, {"PJOB_LIMIT", "0.5"}},
     0,
     ""},
    {"queue limits out of range",
     LiC_queueKeyTable,
     LiC_parseCheckKeyValues4Queue,
     LIC_ACT_UPDATE,
     "q1",
     {{"HJOB_LIMIT", "-1"}, {"PJOB_LIMIT", "2147483648"}},
     -1,
     "HJOB_LIMIT value <-1> is not a non-negative integer between 0 and 2147483646; PJOB_LIMIT "
     "value <2147483648> is not a non-negative float number between 0.00 and 2147483648.00"},
    {"queue fairshare",
     LiC_queueKeyTable,
     LiC_parseCheckKeyValues4Queue,
     LIC_ACT_UPDATE,
     "q1",
     {{"FAIRSHARE", "USER_SHARES[[alice, 1] [others, 2]]"}},
     0,
     ""},
    {"queue fairshare without USER_SHARES",
     LiC_queueKeyTable,
     LiC_parseCheckKeyValues4Queue,
     LIC_ACT_UPDATE,
     "q1",
     {{"FAIRSHARE", "SHARES[[alice, 1]]"}},
     -1,
     "FAIRSHARE key-value <SHARES[[alice, 1]]> not valid"},
    {"queue fairshare without brackets",
     LiC_queueKeyTable,
     LiC_parseCheckKeyValues4Queue,
     LIC_ACT_UPDATE,
     "q1",
     {{"FAIRSHARE", "USER_SHARES"}},
     -1,
     "FAIRSHARE key-value <USER_SHARES> not valid"},
    {"queue fairshare unparsable",
     LiC_queueKeyTable,
     LiC_parseCheckKeyValues4Queue,
     LIC_ACT_UPDATE,
     "q1",
     {{"FAIRSHARE", "USER_SHARES[[alice 1]"}},
     -1,
     "FAIRSHARE syntax not valid"},
    // Limits.
    {"limit update keeps an empty SLOTS",
     LiC_limitKeyTable,
     LiC_parseCheckKeyValues4Limit,
     LIC_ACT_UPDATE,
     "lim1",
     {{"SLOTS", ""}},
     0,
     ""},
    {"limit MEM percentages",
     LiC_limitKeyTable,
     LiC_parseCheckKeyValues4Limit,
     LIC_ACT_UPDATE,
     "lim1",
     {{"MEM", "10%"}, {"TMP", "100"}, {"FWD_SLOTS", "50%"}},
     0,
     ""},
    {"limit MEM over 100%",
     LiC_limitKeyTable,
     LiC_parseCheckKeyValues4Limit,
     LIC_ACT_UPDATE,
     "lim1",
     {{"MEM", "150%"}},
     -1,
     "MEM value <150%> exceeds 100%"},
    {"limit numbers",
     LiC_limitKeyTable,
     LiC_parseCheckKeyValues4Limit,
     LIC_ACT_CREATE,
     "lim1",
     {{"SLOTS", "!"},
      {"SLOTS_PER_PROCESSOR", "x"},
      {"SWP", "ten"},
      {"TMP_PERCENTAGE", "101"},
      {"JOBS", "-1"},
      {"FWD_TASKS", "200%"}},
     -1,
     "<!> is not a valid value for the keyword <SLOTS> in limit Live Reconfig; "
     "SLOTS_PER_PROCESSOR value <x> is not a float between 0.00 and 2147483647.00; SWP value "
     "<ten> is not an integer between 0 and 9223372036854775806; <TMP_PERCENTAGE> value exceeds "
     "100%; JOBS value <-1> is not an integer between 0 and 2147483646; FWD_TASKS value <200%> "
     "exceeds 100%"},
    {"limit pending jobs twice",
     LiC_limitKeyTable,
     LiC_parseCheckKeyValues4Limit,
     LIC_ACT_UPDATE,
     "lim1",
     {{"ELIGIBLE_PEND_JOBS", "5"}, {"JOBS_PER_SCHED_CYCLE", "5"}},
     -1,
     "ELIGIBLE_PEND_JOBS cannot be defined at the same time as JOBS_PER_SCHED_CYCLE: ignored"},
    {"limit without a name",
     LiC_limitKeyTable,
     LiC_parseCheckKeyValues4Limit,
     LIC_ACT_UPDATE,
     nullptr,
     {},
     -1,
     "Bad keyword <NAME> in limit Live Reconfig"},
    // Guaranteed pools.
    {"pool shares within 100% each",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "gp1",
     {{"DISTRIBUTION", "[p1, 60%] [p2, 50%]"}},
     0,
     ""},
    {"pool share over 100%",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "gp1",
     {{"DISTRIBUTION", "[p1, 120%]"}},
     -1,
     "<p1,120%> in <DISTRIBUTION> cannot exceed 100%"},
    {"pool share not a number",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "gp1",
     {{"DISTRIBUTION", "[p1, 10] [p2, x]"}},
     -1,
     "<x> is not a valid value for <DISTRIBUTION>"},
    {"pool entry without comma",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "gp1",
     {{"DISTRIBUTION", "[p1 10]"}},
     -1,
     "<p110> in <DISTRIBUTION> is missing a comma"},
    {"pool brackets",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "gp1",
     {{"DISTRIBUTION", "[p1, 10"}},
     -1,
     "<[p1, 10> in <DISTRIBUTION> has missing or mismatched square brackets"},
    {"pool empty distribution",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "gp1",
     {},
     -1,
     "Key-value string <DISTRIBUTION> cannot be empty"},
    {"pool without a name",
     LiC_guarPoolKeyTable,
     LiC_parseCheckKeyValues4GuarPool,
     LIC_ACT_UPDATE,
     "",
     {{"DISTRIBUTION", "[p1, 10]"}},
     -1,
     "<NULL> is not a valid guaranteed resource pool name"},
    {"service class",
     LiC_serviceClassKeyTable,
     LiC_parseCheckKeyValues4ServiceClass,
     LIC_ACT_UPDATE,
     "sc1",
     {{"DESCRIPTION", "anything"}},
     0,
     ""},
};

// Share owners and group names are looked up among these accounts.
class ObjectCheckAccounts : public ObjectCheckTest {
  protected:
    // Reader tables and the domain setting are shared by the process, so they are brought to a
    // known state before each test and put back afterwards.
    void SetUp() override {
        emptyReaderTables(true);
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    }
    void TearDown() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        emptyReaderTables(true);
        // The override replaces the base method, so without this call the last table and reply
        // would leak.
        ObjectCheckTest::TearDown();
    }
    // As a member it is constructed before SetUp() runs and destroyed after TearDown(), so the
    // accounts are there for the whole test. Only alice and bob exist; a name such as eng is not
    // an account.
    FakeAccounts accounts_{"user alice 1001\nuser bob 1002\n"};
};

// Runs on the accounts fixture because some rows name share owners. The trace puts the case name
// into each failure, since the rows share the same two checks.
TEST_F(ObjectCheckAccounts, ValuesOfEachObjectType) {
    for (const objectCase &c : objectCases) {
        SCOPED_TRACE(c.name);
        make(c.tableOf, c.action, c.identity, c.values);
        EXPECT_EQ(c.check(&req_, table_, &reply_, 1), c.result);
        EXPECT_STREQ(reply_, c.message);
    }
}

// On create an empty SLOTS is turned into null, as if it had not been given, while an empty QUEUES
// stays empty. NAME is not among the values and is filled from the identity of the request. An
// update leaves the empty SLOTS as it is.
TEST_F(ObjectCheckTest, LimitCreateDropsEmptyValuesAndTakesTheName) {
    make(LiC_limitKeyTable, LIC_ACT_CREATE, "lim1", {{"SLOTS", ""}, {"QUEUES", ""}});
    EXPECT_EQ(LiC_parseCheckKeyValues4Limit(&req_, table_, &reply_, 1), 0);
    EXPECT_EQ(value("SLOTS"), nullptr);
    EXPECT_STREQ(value("QUEUES"), "");
    EXPECT_STREQ(value("NAME"), "lim1");
    make(LiC_limitKeyTable, LIC_ACT_UPDATE, "lim1", {{"SLOTS", ""}});
    EXPECT_EQ(LiC_parseCheckKeyValues4Limit(&req_, table_, &reply_, 1), 0);
    EXPECT_STREQ(value("SLOTS"), "");
}

// The two numbers passed are the bounds, and the result counts the refusals. Blanks around the
// slash make r1m malformed, which counts once and ends there, although 3.5 and 4.0 lie within 0 to
// 10. In -1/9 both halves fall outside 0 to 5, so the result is 2.
TEST_F(ObjectCheckTest, LoadThresholdCountsItsRefusals) {
    make(LiC_hostKeyTable, LIC_ACT_UPDATE, "h1",
         {{"r1m", "3.5 / 4.0"}, {"r15m", "-1/9"}, {"r15s", ""}});
    EXPECT_EQ(LiC_checkLoadThreshold(table_, findKeyIndex(table_, "r1m"), 0, 10, &reply_), 1);
    EXPECT_STREQ(reply_, "You must specify \"loadSched[/loadStop]\" for load threshold");
    // Emptying the text lets the next comparison see only the messages of its own call.
    reply_[0] = '\0';
    EXPECT_EQ(LiC_checkLoadThreshold(table_, findKeyIndex(table_, "r15m"), 0, 5, &reply_), 2);
    EXPECT_STREQ(reply_,
                 "Value <-1> of loadSched <r15m> is not a float number between 0.0 and 5.0; "
                 "Value <9> of loadStop <r15m> is not a float number between 0.0 and 5.0");
    reply_[0] = '\0';
    EXPECT_EQ(LiC_checkLoadThreshold(table_, findKeyIndex(table_, "r15s"), 0, 5, &reply_), 0);
    // io was given no value in this test. Like the empty r15s above, it counts as nothing to check
    // and adds no message.
    EXPECT_EQ(LiC_checkLoadThreshold(table_, findKeyIndex(table_, "io"), 0, 5, &reply_), 0);
    EXPECT_STREQ(reply_, "");
}

// The fixture still builds a table, but the check is handed null in its place. The length of the
// identity must be tested without any key to look at.
TEST_F(ObjectCheckTest, HostCreateWithoutKeyTableChecksTheName) {
    make(LiC_hostKeyTable, LIC_ACT_CREATE, host64.c_str(), {});
    EXPECT_EQ(LiC_parseCheckKeyValues4Host(&req_, nullptr, &reply_, 1), -1);
    EXPECT_STREQ(reply_, "Host name longer than the maximum allowed length 63");
}

// The percent sign decides the kind and is not part of the number: 60% becomes 60 as a percentage,
// and a plain 7 becomes 7 as an absolute share. The names come back without brackets or commas.
TEST_F(ObjectCheckTest, GuarPoolDistributionHandsBackTheShares) {
    make(LiC_guarPoolKeyTable, LIC_ACT_UPDATE, "gp1", {{"DISTRIBUTION", "[p1, 60%] [p2, 7]"}});
    // Starting from -1 shows that the call itself stores the count, which the indexes below and
    // the release at the end rely on.
    int count = -1;
    LiC_guarPoolShare *shares = LiC_checkGuarPoolDistribution(table_, &reply_, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(shares[0].poolName, "p1");
    EXPECT_EQ(shares[0].share, 60);
    EXPECT_EQ(shares[0].shareKind, LIC_SHARE_PERCENTAGE);
    EXPECT_STREQ(shares[1].poolName, "p2");
    EXPECT_EQ(shares[1].share, 7);
    EXPECT_EQ(shares[1].shareKind, LIC_SHARE_ABSOLUTE);
    LiC_freeGuarPoolShares(shares, count);
}

// Covers the bracket check alone, so the shares inside are not judged. One pair of brackets is
// enough to pass, as USER_SHARES [a,1] shows.
TEST_F(ObjectCheckTest, QueueFairShareBrackets) {
    struct bracketCase {
        const char *value;
        int result;
        // The code is 1 for a good value. In these cases -1 means that no bracket follows the
        // keyword, -2 that text follows the closing bracket, -3 that stray text stands where a
        // share should open, and -4 that the outer bracket is left open.
        int code;
        const char *message;
    };
    const bracketCase cases[] = {
        {"USER_SHARES[[a,1] [b,2]]", 1, 1, ""},
        {"USER_SHARES  [[a,1]]  ", 1, 1, ""},
        {"USER_SHARES[[a,1]] x", 0, -2,
         "<USER_SHARES[[a,1]] x> in FAIRSHARE has missing or mismatched square brackets"},
        {"USER_SHARES [a,1]", 1, 1, ""},
        {"USER_SHARES a", 0, -1,
         "<USER_SHARES a> in FAIRSHARE has missing or mismatched square brackets"},
        {"USER_SHARES[x [a,1]]", 0, -3,
         "<USER_SHARES[x [a,1]]> in FAIRSHARE has missing or mismatched square brackets"},
        {"USER_SHARES[[a,1] x [b,2]]", 0, -3,
         "<USER_SHARES[[a,1] x [b,2]]> in FAIRSHARE has missing or mismatched square brackets"},
        {"USER_SHARES[[a,1] [b,2]", 0, -4,
         " <USER_SHARES[[a,1] [b,2]> in FAIRSHARE has missing or mismatched square brackets"},
    };
    for (const bracketCase &c : cases) {
        SCOPED_TRACE(c.value);
        int code = 99;
        // Without a reply to write to, the outcome goes into the code. Each value is checked in
        // both ways, because the two outputs are not filled together.
        EXPECT_EQ(LiC_checkQueueFairShare(c.value, nullptr, &code), c.result);
        EXPECT_EQ(code, c.code);
        char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
        code = 99;
        EXPECT_EQ(LiC_checkQueueFairShare(c.value, &reply, &code), c.result);
        EXPECT_STREQ(reply, c.message);
        // Still the marker set before the call: when a reply is passed, the code is left
        // untouched.
        EXPECT_EQ(code, 99);
        std::free(reply);
    }
    // A null value counts as valid, and neither output has to be supplied for it.
    EXPECT_EQ(LiC_checkQueueFairShare(nullptr, nullptr, nullptr), 1);
}

// What remains is the text between the first opening and the last closing bracket, with no check
// that the brackets match. That is why USER_SHARES[[a, 1] yields [a, 1 and still reports success.
// The pointer is replaced through its address, and the caller frees the result.
TEST_F(ObjectCheckTest, StripUserSharesBrackets) {
    char *text = strdup("USER_SHARES[[a, 1] [b, 2]]");
    EXPECT_EQ(stripUserSharesBrackets(&text), 1);
    EXPECT_STREQ(text, "[a, 1] [b, 2]");
    std::free(text);
    text = strdup("USER_SHARES[[a, 1]");
    EXPECT_EQ(stripUserSharesBrackets(&text), 1);
    EXPECT_STREQ(text, "[a, 1");
    std::free(text);
    text = strdup("USER_SHARES [a, 1");
    // With no closing bracket at all there is nothing to cut at. The call reports 0 and leaves the
    // pointer null, so there is no text to free afterwards.
    EXPECT_EQ(stripUserSharesBrackets(&text), 0);
    EXPECT_EQ(text, nullptr);
    char *none = nullptr;
    // A null text is accepted and reported as success, so a result of 1 does not promise that
    // there is a string.
    EXPECT_EQ(stripUserSharesBrackets(&none), 1);
}

// Needs the accounts fixture, because alice is refused only as an existing login name. The other
// refusals come from reserved words and from the characters @ and *.
TEST_F(ObjectCheckAccounts, NewUserGroupNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"eng", ""},
        {"default", "Group name <default> conflicts with reserved word"},
        {"others", "Group name <others> conflicts with reserved word"},
        {"eng@", "User group name <eng@> is not valid"},
        {"e*g", "User group name <e*g> is not valid"},
        {"alice", "Group name <alice> conflicts with user login name"},
    };
    for (auto [name, message] : cases) {
        SCOPED_TRACE(name);
        char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
        // An arbitrary marker. Seeing it again after the call proves that the name check does not
        // leave an error number of its own behind, whether the name is accepted or refused.
        qwzerrno = 7;
        // The expected result follows from the message: an accepted name returns 1 with an empty
        // reply, a refused one 0 with a text. This is the reverse of the value checks above, where
        // 0 means success.
        EXPECT_EQ(LiC_checkUGnameValid(name, &reply), *message == '\0' ? 1 : 0);
        EXPECT_STREQ(reply, message);
        EXPECT_EQ(qwzerrno, 7);
        std::free(reply);
    }
}

}  // namespace

namespace {

// Through the whole key check the grammar refuses the threshold first and
// its value is dropped before the host check runs.
TEST(ObjectCheckThroughKeys, GrammarRefusesThresholdBeforeTheHostCheck) {
    // Local arrays give the request writable text, which its non-const fields call for. The second
    // one hides the type of the same name inside this test.
    char identity[] = "h1";
    char keyValues[] = "r1m=3.5 / 4.0; MXJ=4";
    liveConfReq req{LIC_ACT_UPDATE, LIC_OBJ_HOST, identity, keyValues, nullptr, 1};
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    sectKey *table = nullptr;
    // The call builds the table itself and hands it over even though it returns -1, so the test
    // has to free it.
    EXPECT_EQ(LiC_parseCheckKeyValues(&req, &table, 1, &reply), -1);
    EXPECT_STREQ(reply, "<3.5 / 4.0> is not valid value for the key <r1m>");
    ASSERT_NE(table, nullptr);
    // With the refused value gone, the host check finds no threshold to complain about, and the
    // reply holds one message instead of two for the same mistake. The valid MXJ keeps its value.
    EXPECT_EQ(table[findKeyIndex(table, "r1m")].value, nullptr);
    EXPECT_STREQ(table[findKeyIndex(table, "MXJ")].value, "4");
    LiC_freeKeyTable(table);
    std::free(reply);
}

}  // namespace
