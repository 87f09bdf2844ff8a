// The key tables of every object type, their copies and helpers, the split
// of key-value strings and the check of keys against the action.
#include "batchlib/liveconf/key_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Zeroed reply buffer that frees itself. The functions under test take the address of text, and an
// untouched buffer reads as an empty string.
struct TableReply {
    char *text = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    ~TableReply() { std::free(text); }
    std::string str() const { return text; }
};

// Owns one key table and frees it at the end of the scope, also when an ASSERT leaves the test
// early. Each table is handed to exactly one of these.
struct TableKeys {
    sectKey *keys;
    explicit TableKeys(sectKey *k) : keys(k) {}
    ~TableKeys() { LiC_freeKeyTable(keys); }
    // Null means that the key exists without a value. The text "(no key)" keeps a key missing from
    // the table apart from that case.
    const char *value(const char *key) const {
        const int i = findKeyIndex(keys, key);
        return i < 0 ? "(no key)" : keys[i].value;
    }
};

// One key as the tables of the object types list it: name, kinds and the
// cells for addmember, rmmember, update, create, delete and set.
struct TableKeyRow {
    const char *key;
    // Compared as a whole with the column field of the table's entry.
    int kinds;
    // One digit for each action column, and a non-zero digit lets the action through. "001001"
    // allows update and set, so MAX_JOBS of a user can be set but not used with addmember.
    const char *cells;
};

// The expected keys of one object type. The order of the rows counts, because the tests compare
// them with the real table by index.
struct TableObjectKeys {
    int type;
    std::vector<TableKeyRow> rows;
};

// Names for the cell patterns that recur below; the last one allows update, create, delete and
// set.
const char *const kCellsNone = "000000";
const char *const kCellsAll = "111111";
const char *const kCellsUpCrDlSet = "001111";

// Builds the expectation once, on the first call, and returns a reference to it. A key added to a
// real table or moved within it needs the same change here, at the same position.
const std::vector<TableObjectKeys> &expectedKeyTables() {
    static const std::vector<TableObjectKeys> tables = {
        {LIC_OBJ_USER,
         {{"USER_NAME", 0, kCellsNone},
          {"MAX_JOBS", 0x10, "001001"},
          {"JL/P", 0x10, "001001"},
          {"MAX_PEND_JOBS", 0x10, "001001"},
          {"MAX_PEND_SLOTS", 0x10, "001001"},
          {"PRIORITY", 0x10, "001001"}}},
        {LIC_OBJ_USERGROUP,
         {{"USER_NAME", 0, "000011"},
          {"MAX_JOBS", 0x10, kCellsUpCrDlSet},
          {"JL/P", 0x10, kCellsUpCrDlSet},
          {"MAX_PEND_JOBS", 0x10, kCellsUpCrDlSet},
          {"MAX_PEND_SLOTS", 0x10, kCellsUpCrDlSet},
          {"GROUP_NAME", 0, "000011"},
          {"GROUP_MEMBER", 0, "111211"},
          {"USER_SHARES", 0x96, kCellsAll},
          {"GROUP_ADMIN", 0x8050, "000111"},
          {"PRIORITY", 0x10, kCellsUpCrDlSet}}},
        {LIC_OBJ_HOST,
         {{"HOST_NAME", 0, kCellsNone}, {"MXJ", 0x10, "001100"},   {"JL/U", 0x10, "001100"},
          {"EXIT_RATE", 0, "001100"},   {"io", 0, "001100"},       {"it", 0, "001100"},
          {"ls", 0, "001100"},          {"mem", 0, "001100"},      {"pg", 0, "001100"},
          {"r15s", 0, "001100"},        {"r1m", 0, "001100"},      {"r15m", 0, "001100"},
          {"swp", 0, "001100"},         {"tmp", 0, "001100"},      {"ut", 0, "001100"},
          {"hostname", 0, kCellsNone},  {"model", 0, "000100"},    {"type", 0, "000100"},
          {"server", 0, kCellsNone},    {"RESOURCES", 0, "000100"}}},
        {LIC_OBJ_HOSTGROUP,
         {{"GROUP_NAME", 0, kCellsNone},
          {"GROUP_MEMBER", 0, "111000"},
          {"CONDENSE", 0, kCellsNone},
          {"GROUP_TYPE", 0, kCellsNone},
          {"GROUP_ADMIN", 0x8040, kCellsNone}}},
        {LIC_OBJ_QUEUE,
         {{"QUEUE_NAME", 0, kCellsNone},
          {"UJOB_LIMIT", 0x10, "001000"},
          {"PJOB_LIMIT", 0x10, "001000"},
          {"QJOB_LIMIT", 0x10, "001000"},
          {"HJOB_LIMIT", 0x10, "001000"},
          {"FAIRSHARE", 0x95, "111000"},
          {"USERS", 0, kCellsNone},
          {"ADMINISTRATORS", 0, kCellsNone},
          {"FWD_USERS", 0, kCellsNone}}},
        {LIC_OBJ_LIMIT,
         {{"NAME", 0, "000010"},
          {"QUEUES", 0, kCellsAll},
          {"PER_QUEUE", 0, kCellsAll},
          {"USERS", 0, kCellsAll},
          {"PER_USER", 0, kCellsAll},
          {"HOSTS", 0, kCellsAll},
          {"PER_HOST", 0, kCellsAll},
          {"PROJECTS", 0, kCellsAll},
          {"PER_PROJECT", 0, kCellsAll},
          {"LIC_PROJECTS", 0, kCellsAll},
          {"PER_LIC_PROJECT", 0, kCellsAll},
          {"CLUSTERS", 0, kCellsAll},
          {"PER_CLUSTER", 0, kCellsAll},
          {"APPS", 0, kCellsAll},
          {"PER_APP", 0, kCellsAll},
          {"SLOTS", 0x10, kCellsUpCrDlSet},
          {"SLOTS_PER_PROCESSOR", 0x10, kCellsUpCrDlSet},
          {"MEM", 0x30, kCellsUpCrDlSet},
          {"MEM_PERCENTAGE", 0, "000011"},
          {"TMP", 0x30, kCellsUpCrDlSet},
          {"TMP_PERCENTAGE", 0, "000011"},
          {"SWP", 0x30, kCellsUpCrDlSet},
          {"SWP_PERCENTAGE", 0, "000011"},
          {"JOBS", 0x10, kCellsUpCrDlSet},
          {"FWD_SLOTS", 0x10, kCellsUpCrDlSet},
          {"FWD_TASKS", 0x10, kCellsUpCrDlSet},
          {"ELIGIBLE_PEND_JOBS", 0x10, kCellsUpCrDlSet},
          {"LICENSE", 0x6, kCellsAll},
          {"RESOURCE", 0x6, kCellsAll},
          {"INELIGIBLE", 0, kCellsUpCrDlSet},
          {"JOBS_PER_SCHED_CYCLE", 0x10, kCellsUpCrDlSet}}},
        {LIC_OBJ_GPOOL,
         {{"NAME", 0, kCellsNone},
          {"DISTRIBUTION", 0x1e, "111000"},
          {"ADMINISTRATORS", 0, kCellsNone}}},
        {LIC_OBJ_SERVICECLASS,
         {{"NAME", 0, kCellsNone},
          {"ACCESS_CONTROL", 0, "111100"},
          {"AUTO_ATTACH", 0, kCellsNone},
          {"CONSUMER", 0, kCellsNone},
          {"CONTROL_ACTION", 0, kCellsNone},
          {"DESCRIPTION", 0, "001100"},
          {"ZAN_RES_REQ", 0, kCellsNone},
          {"ZAN_RESOURCE_GROUP", 0, kCellsNone},
          {"GOALS", 0, kCellsNone},
          {"MAX_HOST_IDLE_TIME", 0, kCellsNone},
          {"PRIORITY", 0, kCellsNone},
          {"USER_GROUP", 0, kCellsNone}}},
    };
    return tables;
}

// Checks two parallel arrays for each type: the key table and the action rows. Row i of one must
// describe key i of the other, so the same index is used for both and their lengths are compared
// first.
TEST(KeyTables, EveryObjectTypeRowMatchesItsKeys) {
    // Remembers the types that have an expectation, so that the second loop can demand empty rows
    // for the rest.
    std::vector<bool> seen(LIC_OBJ_COUNT, false);
    for (const TableObjectKeys &o : expectedKeyTables()) {
        seen[o.type] = true;
        const LiC_objectCheckRow *row = LiC_objectCheckTable(o.type);
        // The function pointers are called below, so a missing row or function has to stop the
        // test here instead of crashing it.
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->keyTable, nullptr) << o.type;
        ASSERT_NE(row->check, nullptr) << o.type;
        // The function builds a new table, which the wrapper frees at the end of each round.
        TableKeys keys(row->keyTable());
        // Starts at -1, so a function that does not report its row count fails the comparison
        // below.
        int rowCount = -1;
        const LiC_keyActions *actions = row->actions(&rowCount);
        // These have to be ASSERTs: with a wrong count the loop would read past the end of one of
        // the arrays.
        ASSERT_EQ(LiC_keyCount(keys.keys), static_cast<int>(o.rows.size())) << o.type;
        ASSERT_EQ(rowCount, static_cast<int>(o.rows.size())) << o.type;
        for (std::size_t i = 0; i < o.rows.size(); ++i) {
            const TableKeyRow &r = o.rows[i];
            EXPECT_STREQ(keys.keys[i].key, r.key) << o.type;
            EXPECT_EQ(keys.keys[i].column, r.kinds) << r.key;
            // A new table carries no values; they come in later, when a key-value string is read.
            EXPECT_EQ(keys.keys[i].value, nullptr) << r.key;
            // Turns the digit into its number. For GROUP_MEMBER of a user group the cells "111211"
            // give 2 in the fourth column, create, and 1 in the others.
            for (int c = 0; c < LIC_COL_COUNT; ++c)
                EXPECT_EQ(actions[i].cell[c], r.cells[c] - '0') << r.key << " column " << c;
        }
    }
    // The other object types have empty rows.
    for (int t = 0; t < LIC_OBJ_COUNT; ++t) {
        if (seen[t])
            continue;
        const LiC_objectCheckRow *row = LiC_objectCheckTable(t);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->keyTable, nullptr) << t;
        EXPECT_EQ(row->actions, nullptr) << t;
        EXPECT_EQ(row->check, nullptr) << t;
    }
    // An index outside the table gives null, whereas a valid type without keys gives a row of null
    // pointers. Callers have to tell these two apart.
    EXPECT_EQ(LiC_objectCheckTable(-1), nullptr);
    EXPECT_EQ(LiC_objectCheckTable(LIC_OBJ_COUNT), nullptr);
}

// These tables are not reached through the object types, so they are made directly and have no
// action cells to compare.
TEST(KeyTables, FurtherTables) {
    struct Case {
        sectKey *(*make)();
        std::vector<TableKeyRow> rows;
    } cases[] = {
        {LiC_serviceClassAttachKeyTable,
         {{"NAME", 0, ""},
          {"ACCESS_CONTROL", 0, ""},
          {"AUTO_ATTACH", 0, ""},
          {"USER_GROUP", 0, ""}}},
        {LiC_groupOptionKeyTable, {{"NAME", 0, ""}, {"-g", 0, ""}}},
        {LiC_hostPartitionKeyTable, {{"HPART_NAME", 0, ""}, {"USER_SHARES", 0x5, ""}}},
        {LiC_reservationKeyTable,
         {{"NAME", 0, ""}, {"USERS", 0, ""}, {"HOSTS", 0, ""}, {"TIME_WINDOW", 0, ""}}},
        {LiC_computeUnitKeyTable,
         {{"GROUP_NAME", 0, ""},
          {"GROUP_MEMBER", 0, ""},
          {"CONDENSE", 0, ""},
          {"GROUP_TYPE", 0, ""},
          {"ADMIN", 0x40, ""}}},
    };
    for (const Case &c : cases) {
        TableKeys keys(c.make());
        // The count must match before the loop uses the expected rows as indexes into the table.
        ASSERT_EQ(LiC_keyCount(keys.keys), static_cast<int>(c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_STREQ(keys.keys[i].key, c.rows[i].key);
            EXPECT_EQ(keys.keys[i].column, c.rows[i].kinds);
        }
    }
}

// Works on two independent copies of the queue table, then clears the values in one of them step
// by step.
TEST(KeyTables, CopiesAndHelpers) {
    TableKeys queue(LiC_queueKeyTable());
    ASSERT_EQ(setKeyValueByName(queue.keys, "UJOB_LIMIT", "5"), 0);
    // The count leaves out the closing entry with the null key, and the copy gets a closing entry
    // of its own.
    TableKeys copy(copyKeyList(queue.keys, LiC_keyCount(queue.keys)));
    ASSERT_NE(copy.keys, nullptr);
    // Compares addresses, not text. Both tables are freed separately, so names or values shared
    // between them would be freed twice.
    EXPECT_NE(copy.keys[1].key, queue.keys[1].key);  // names are copied
    EXPECT_STREQ(copy.value("UJOB_LIMIT"), "5");
    EXPECT_NE(copy.keys[1].value, queue.keys[1].value);
    // Entry 5 is FAIRSHARE; its kinds must be copied along with its name.
    EXPECT_EQ(copy.keys[5].column, 0x95);

    // A shorter copy ends after the requested two keys, so it can be counted and freed like a full
    // table.
    TableKeys part(copyKeyList(queue.keys, 2));
    EXPECT_EQ(LiC_keyCount(part.keys), 2);
    EXPECT_EQ(copyKeyList(nullptr, 2), nullptr);

    // Key names are found regardless of case.
    EXPECT_EQ(LiC_keyHasValue(copy.keys, "ujob_limit"), 1);
    // The answer 0 covers both a key without a value and, in the next line, a key that the table
    // does not have.
    EXPECT_EQ(LiC_keyHasValue(copy.keys, "QJOB_LIMIT"), 0);
    EXPECT_EQ(LiC_keyHasValue(copy.keys, "NOKEY"), 0);
    // Clears by index and leaves the key itself in place: entry 1 is UJOB_LIMIT, set at the start.
    LiC_clearKeyValue(copy.keys, 1);
    EXPECT_EQ(copy.keys[1].value, nullptr);
    LiC_clearKeyValue(copy.keys, 99);  // outside the table: nothing
    LiC_clearKeyValue(nullptr, 0);
    ASSERT_EQ(setKeyValueByName(copy.keys, "USERS", "u1"), 0);
    // A lone "-" is stored as an empty string. That is still a value, and differs from the null of
    // a key that was not set.
    ASSERT_EQ(setKeyValueByName(copy.keys, "FWD_USERS", "-"), 0);
    EXPECT_STREQ(copy.value("FWD_USERS"), "");
    // Frees the values but keeps the keys, so the table can be filled again. The pointers must
    // become null, or freeing the table later would release them a second time.
    LiC_freeKeyValues(copy.keys);
    for (int i = 0; copy.keys[i].key != nullptr; ++i) EXPECT_EQ(copy.keys[i].value, nullptr);
    EXPECT_EQ(LiC_keyCount(nullptr), 0);
}

// Covers the rules of the split. Empty segments and blanks around keys and values are skipped, and
// one pair of parentheses around a value is removed, so "( a b )" is stored as "a b". Nested,
// unclosed or empty parentheses are refused.
TEST(KeyValueStrings, Split) {
    struct Value {
        const char *key;
        const char *value;
    };
    // One string with its expected outcome. A message quotes the key as the string spells it: the
    // duplicate is reported as max_jobs although the table says MAX_JOBS.
    struct Case {
        int type;
        const char *text;
        int result;
        const char *message;
        // Values to find in the table afterwards, for refused strings too. After "MAX_JOBS=10;
        // max_jobs=20" the first value, 10, must still be there. A null value means that the key
        // must have none.
        std::vector<Value> values;
    } cases[] = {
        {LIC_OBJ_USER, "MAX_JOBS=10;;PRIORITY=5", 0, "", {{"MAX_JOBS", "10"}, {"PRIORITY", "5"}}},
        {LIC_OBJ_USER, "max_jobs=10", 0, "", {{"MAX_JOBS", "10"}}},
        {LIC_OBJ_USER, " MAX_JOBS = 10 ;", 0, "", {{"MAX_JOBS", "10"}}},
        {LIC_OBJ_USER, "", 0, "", {}},
        {LIC_OBJ_USER,
         "MAX_JOBS=10; max_jobs=20",
         -1,
         "Key-value string contains duplicate keyword <max_jobs>",
         {{"MAX_JOBS", "10"}}},
        {LIC_OBJ_USERGROUP, "GROUP_MEMBER=(a b c)", 0, "", {{"GROUP_MEMBER", "a b c"}}},
        {LIC_OBJ_USERGROUP, "GROUP_MEMBER=( a b )", 0, "", {{"GROUP_MEMBER", "a b"}}},
        {LIC_OBJ_USERGROUP,
         "GROUP_MEMBER=(a (b))",
         -1,
         "'(' or ')' mismatched or used inside the value for keyword <GROUP_MEMBER>",
         {}},
        {LIC_OBJ_USERGROUP,
         "GROUP_MEMBER=(a b",
         -1,
         "'(' or ')' mismatched or used inside the value for keyword <GROUP_MEMBER>",
         {}},
        {LIC_OBJ_USERGROUP,
         "GROUP_MEMBER=()",
         -1,
         "'(' or ')' mismatched or used inside the value for keyword <GROUP_MEMBER>",
         {}},
        {LIC_OBJ_USERGROUP,
         "GROUP_MEMBER=a)",
         -1,
         "'(' or ')' mismatched or used inside the value for keyword <GROUP_MEMBER>",
         {}},
        {LIC_OBJ_USER, "MAX_JOBS=-", 0, "", {{"MAX_JOBS", ""}}},
        {LIC_OBJ_USER, "=5", -1, "Key-value string missing keyword ", {}},
        {LIC_OBJ_USER, "FOO=5", -1, "Key-value string contains unknown keyword <FOO>", {}},
        {LIC_OBJ_USER, "FOO", -1, "Key-value string contains unknown keyword <FOO>", {}},
        {LIC_OBJ_USER, "MAX_JOBS", -1, "Key-value string missing '=' after keyword <MAX_JOBS>", {}},
        {LIC_OBJ_USER,
         "MAX_JOBS=5=6",
         -1,
         "Key-value string contains more than one '=' after keyword <MAX_JOBS>",
         {}},
        {LIC_OBJ_USER,
         "MAX_JOBS=  ",
         -1,
         "Key-value string missing value after keyword <MAX_JOBS>",
         {}},
        {LIC_OBJ_USER,
         "MAX_JOBS=5#x",
         -1,
         "Key-value string contains special character \"#\" ",
         {}},
        // The first refusal ends the split: later segments are not read.
        {LIC_OBJ_USER,
         "MAX_JOBS=1; FOO=2; BAR=3; PRIORITY=4",
         -1,
         "Key-value string contains unknown keyword <FOO>",
         {{"MAX_JOBS", "1"}, {"PRIORITY", nullptr}}},
    };
    for (const Case &c : cases) {
        // Each case needs a new table, because a value left over from an earlier case would count
        // as a duplicate keyword.
        TableKeys keys(LiC_objectCheckTable(c.type)->keyTable());
        TableReply reply;
        // Set to a value that is neither 0 nor the expected error, which proves that the function
        // writes zjqerrno on success as well.
        zjqerrno = 99;
        EXPECT_EQ(LiC_readKeyValueString(keys.keys, c.text, &reply.text), c.result) << c.text;
        EXPECT_EQ(zjqerrno, c.result == 0 ? 0 : ZJQE_BAD_ARG) << c.text;
        EXPECT_EQ(reply.str(), c.message) << c.text;
        // Keys read before a refusal keep their values, so this runs whatever the result was.
        for (const Value &v : c.values) {
            if (v.value == nullptr) {
                // EXPECT_STREQ is used for text; an expected null is compared as a pointer to make
                // clear that an empty string would not do.
                EXPECT_EQ(keys.value(v.key), nullptr) << c.text;
            } else {
                EXPECT_STREQ(keys.value(v.key), v.value) << c.text;
            }
        }
    }
}

// Without a table the reply can still carry a message. Without a reply the error code is the sole
// sign of failure.
TEST(KeyValueStrings, MissingTableOrReplyText) {
    TableReply reply;
    EXPECT_EQ(LiC_readKeyValueString(nullptr, "MAX_JOBS=1", &reply.text), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(reply.str(), "Parameters error at checking key-vaule string");
    TableKeys keys(LiC_userKeyTable());
    EXPECT_EQ(LiC_readKeyValueString(keys.keys, "MAX_JOBS=1", nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // The missing reply is noticed before anything is stored, so the table remains without values.
    EXPECT_EQ(keys.value("MAX_JOBS"), nullptr);
}

// Here 1 means that the keys are allowed and 0 that they are refused, unlike the split, which
// returns 0 and -1. Refusals do not stop at the first key: both are named in one reply, joined by
// "; ".
TEST(KeyActions, KeysAgainstTheAction) {
    struct Case {
        int type;
        int action;
        const char *text;
        int result;
        // The action's name in the message depends on the object type: creating a host is reported
        // as add. Disable has a name but no column of its own, and an action number such as 8
        // gives the general message.
        const char *message;
    } cases[] = {
        {LIC_OBJ_USERGROUP, LIC_ACT_CREATE, "GROUP_MEMBER=u1 u2", 1, ""},
        {LIC_OBJ_USERGROUP, LIC_ACT_UPDATE, "GROUP_MEMBER=u1 u2", 1, ""},
        {LIC_OBJ_USERGROUP, LIC_ACT_UPDATE, "USER_NAME=u1", 0,
         "Live reconfiguration does not support <update> for the key <USER_NAME>"},
        {LIC_OBJ_USERGROUP, LIC_ACT_DELETE2, "USER_NAME=u1", 1, ""},
        {LIC_OBJ_USER, LIC_ACT_SET, "MAX_JOBS=1", 1, ""},
        {LIC_OBJ_USER, LIC_ACT_ADDMEMBER, "MAX_JOBS=1; PRIORITY=2", 0,
         "Live reconfiguration does not support <addmember> for the key <MAX_JOBS>; Live "
         "reconfiguration does not support <addmember> for the key <PRIORITY>"},
        {LIC_OBJ_HOST, LIC_ACT_CREATE, "HOST_NAME=h", 0,
         "Live reconfiguration does not support <add> for the key <HOST_NAME>"},
        {LIC_OBJ_LIMIT, LIC_ACT_UPDATE, "SLOTS=-", 1, ""},
        {LIC_OBJ_LIMIT, LIC_ACT_DISABLE, "SLOTS=1", 0,
         "Live reconfiguration does not support <disable> for the key <SLOTS>"},
        {LIC_OBJ_LIMIT, 8, "SLOTS=1", 0, "Invalid keyword checking"},
        // Keys without a value are not judged.
        {LIC_OBJ_QUEUE, LIC_ACT_ADDMEMBER, "", 1, ""},
    };
    for (const Case &c : cases) {
        const LiC_objectCheckRow *row = LiC_objectCheckTable(c.type);
        TableKeys keys(row->keyTable());
        // The split gets its own reply, so that the one compared below holds nothing but the text
        // of the action check.
        TableReply scratch;
        // The table has to be filled first, since the action check looks at the keys that have a
        // value. A failure here would make the rest of the case meaningless.
        ASSERT_EQ(LiC_readKeyValueString(keys.keys, c.text, &scratch.text), 0) << c.text;
        int rows = 0;
        const LiC_keyActions *actions = row->actions(&rows);
        liveConfReq req{};
        req.actions = c.action;
        req.object_type = c.type;
        TableReply reply;
        // For GROUP_MEMBER with create the cell is 2 and not 1, and the check still has to accept
        // it.
        EXPECT_EQ(LiC_checkKeywordsActions(actions, rows, keys.keys, &req, &reply.text), c.result)
            << c.text;
        EXPECT_EQ(reply.str(), c.message) << c.text;
        // The check also changes the request: DELETE2 is turned into DELETE, and the cells of the
        // delete column decide. USER_NAME of a user group has "000011", with 1 in the fifth place,
        // and passes.
        if (c.action == LIC_ACT_DELETE2) {
            EXPECT_EQ(req.actions, LIC_ACT_DELETE);
        }
    }
    // A new reply for the call without tables, which has to give the same general message as an
    // unknown action.
    TableReply reply;
    liveConfReq req{};
    EXPECT_EQ(LiC_checkKeywordsActions(nullptr, 0, nullptr, &req, &reply.text), 0);
    EXPECT_EQ(reply.str(), "Invalid keyword checking");
}

}  // namespace
