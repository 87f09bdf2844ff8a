// The key check of a request: which requests need a key-value string, the
// limit units, the FAIRSHARE word, refused values and the object types that
// pass unchecked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/params.h"
#include "baselib/runtime/units.h"
#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Runs one request through the check in its constructor and keeps the reply, the key table and the
// result for the test to read. The destructor frees both the table and the reply, so pointers from
// value() end with the object.
struct KeyCheck {
    // Zeroed memory lets the reply be read as an empty string when the check writes nothing.
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    sectKey *keys = nullptr;
    std::string keyValues;
    liveConfReq req{};
    int result = 0;

    KeyCheck(int action, int type, const char *identity, const char *kv) {
        req.actions = action;
        req.object_type = type;
        req.identity = const_cast<char *>(identity);
        // A null string leaves the request's key_value null, which the check treats differently
        // from an empty string in some cases. Other text is copied, since the request wants a
        // writable buffer that lives as long as this object.
        if (kv != nullptr) {
            keyValues = kv;
            req.key_value = keyValues.data();
        }
        // Cleared before the call so that a value left by an earlier check cannot pass for this
        // one's. A test must therefore read zjqerrno before it builds the next KeyCheck.
        zjqerrno = 0;
        result = LiC_parseCheckKeyValues(&req, &keys, 1, &reply);
    }
    ~KeyCheck() {
        LiC_freeKeyTable(keys);
        std::free(reply);
    }
    // Gives three different answers: "(no key)" when the table lacks the key, null when the key
    // has no value, and otherwise the stored text.
    const char *value(const char *key) const {
        const int i = findKeyIndex(keys, key);
        return i < 0 ? "(no key)" : keys[i].value;
    }
};

TEST(KeyCheck, WhenAKeyValueStringIsNeeded) {
    // 64 characters, one more than the 63 that a host name may have.
    const std::string longHost(64, 'h');
    struct Case {
        int action;
        int type;
        const char *identity;
        const char *kv;
        int result;
        // Whether a key table is handed back. A request that passes without keys can still return
        // one, as creating a limit with an empty string does.
        bool table;
        const char *message;
    } cases[] = {
        {LIC_ACT_UPDATE, LIC_OBJ_USERGROUP, "ug", "", 0, false, ""},
        {LIC_ACT_UPDATE, LIC_OBJ_HOSTGROUP, "hg", nullptr, 0, false, ""},
        {LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "", -1, false, "Key-value string required."},
        {LIC_ACT_ADDMEMBER, LIC_OBJ_USERGROUP, "ug", nullptr, -1, false,
         "Key-value string required."},
        {LIC_ACT_CREATE, LIC_OBJ_USERGROUP, "u#g", "GROUP_MEMBER=a", -1, false,
         "Cannot create or add an object with special character \"#\" "},
        {LIC_ACT_CREATE, LIC_OBJ_LIMIT, "l1", "", 0, true, ""},
        {LIC_ACT_CREATE, LIC_OBJ_LIMIT, "l1", nullptr, -1, false, "Key-value string required."},
        {LIC_ACT_CREATE, LIC_OBJ_SERVICECLASS, "sc", nullptr, 0, true, ""},
        {LIC_ACT_CREATE, LIC_OBJ_USERGROUP, "ug", "", -1, false, "Key-value string required."},
        // A host without keys: only the host check runs.
        {LIC_ACT_CREATE, LIC_OBJ_HOST, "h1", nullptr, 0, false, ""},
        {LIC_ACT_CREATE, LIC_OBJ_HOST, longHost.c_str(), "", -1, false,
         "Host name longer than the maximum allowed length 63"},
        {LIC_ACT_DELETE, LIC_OBJ_USERGROUP, "ug", nullptr, 0, false, ""},
        {LIC_ACT_DELETE2, LIC_OBJ_LIMIT, "l1", "FOO=1", 0, false, ""},
    };
    // The cases show that null and empty strings differ: creating a limit passes with "" but not
    // with null. The object type matters too, since an empty update passes for a user group and
    // fails for a queue.
    for (const Case &c : cases) {
        KeyCheck k(c.action, c.type, c.identity, c.kv);
        EXPECT_EQ(k.result, c.result) << c.identity << " " << c.action;
        EXPECT_EQ(k.keys != nullptr, c.table) << c.identity << " " << c.action;
        EXPECT_EQ(std::string(k.reply), c.message) << c.identity << " " << c.action;
        EXPECT_EQ(zjqerrno, c.result < 0 ? ZJQE_LIVE_REJECTED : 0);
    }
}

// Covers two stages: an unknown key is refused while the string is split, and a known key is
// refused when the action does not allow it.
TEST(KeyCheck, RefusalsOfTheSplitAndTheActionReject) {
    KeyCheck unknown(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "FOO=1");
    EXPECT_EQ(unknown.result, -1);
    EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
    EXPECT_STREQ(unknown.reply, "Key-value string contains unknown keyword <FOO>");
    ASSERT_NE(unknown.keys, nullptr);  // handed back for settling

    KeyCheck action(LIC_ACT_UPDATE, LIC_OBJ_USERGROUP, "ug", "USER_NAME=u1");
    EXPECT_EQ(action.result, -1);
    EXPECT_STREQ(action.reply,
                 "Live reconfiguration does not support <update> for the key <USER_NAME>");

    // Several members separated by blanks are accepted without parentheses around them.
    KeyCheck members(LIC_ACT_CREATE, LIC_OBJ_USERGROUP, "ug", "GROUP_MEMBER=u1 u2");
    EXPECT_EQ(members.result, 0) << members.reply;
}

TEST(KeyCheck, LimitSizesBecomeNumbersInTheLimitUnit) {
    // The unit and the parameter are global, so their old values are saved here and put back at
    // the end for the tests that follow.
    const int savedUnit = limitUnit;
    char *savedTmp = baseParams[BP_ZQV_ENABLE_TMP_UNIT].value;
    baseParams[BP_ZQV_ENABLE_TMP_UNIT].value = nullptr;
    limitUnit = UNIT_MB;
    {
        // With MB as the unit, 10G becomes 10 * 1024 = 10240 and 2G becomes 2048. A percentage is
        // no size and stays as written.
        KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l1", "MEM=10G; TMP=2G; SWP=10%");
        EXPECT_EQ(k.result, 0) << k.reply;
        EXPECT_STREQ(k.value("MEM"), "10240");
        EXPECT_STREQ(k.value("TMP"), "2048");
        EXPECT_STREQ(k.value("SWP"), "10%");
    }
    limitUnit = UNIT_KB;
    {
        // With KB as the unit, 1G becomes 1024 * 1024 = 1048576, while 123 has no suffix and is
        // not converted.
        KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l1", "MEM=1G; TMP=1G; SWP=123");
        EXPECT_STREQ(k.value("MEM"), "1048576");
        EXPECT_STREQ(k.value("TMP"), "1024");  // TMP stays in MB
        EXPECT_STREQ(k.value("SWP"), "123");
    }
    // The parameter points into this local array for a while, so it must be reset before the
    // function returns.
    char y[] = "y";
    baseParams[BP_ZQV_ENABLE_TMP_UNIT].value = y;
    {
        // With the parameter set, TMP follows the limit unit as well: 1G is now 1048576 instead of
        // 1024.
        KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l1", "TMP=1G");
        EXPECT_STREQ(k.value("TMP"), "1048576");
    }
    baseParams[BP_ZQV_ENABLE_TMP_UNIT].value = nullptr;
    // Values longer than any work area are read whole.
    {
        // Leading zeros do not change the number: the unit is still KB, so 10G gives 10 * 1048576
        // = 10485760.
        const std::string mem = std::string(600, '0') + "10G";
        KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l1", ("MEM=" + mem).c_str());
        EXPECT_STREQ(k.value("MEM"), "10485760") << k.reply;
    }
    {
        // 701 nines are too large to convert, and the message has to quote the value in full.
        const std::string swp = "9" + std::string(700, '9') + "K";
        KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l1", ("SWP=" + swp).c_str());
        EXPECT_EQ(k.result, -1);
        // Not convertible: left as written, and refused as such.
        EXPECT_EQ(std::string(k.reply), "<" + swp + "> is not valid value for the key <SWP>");
    }
    baseParams[BP_ZQV_ENABLE_TMP_UNIT].value = savedTmp;
    limitUnit = savedUnit;
}

// The word before the brackets is recognised in any mix of cases. Only that word is rewritten; the
// share list after it keeps its spelling.
TEST(KeyCheck, FairShareWordIsWrittenInCapitals) {
    KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "FAIRSHARE=user_Shares[[a, 1] [b, 2]]");
    EXPECT_STREQ(k.value("FAIRSHARE"), "USER_SHARES[[a, 1] [b, 2]]");
}

TEST(KeyCheck, RefusedValuesAreDroppedAndTheObjectCheckStillRuns) {
    // One bad value does not end the check: MAX_JOBS loses its value, while PRIORITY is still
    // judged and kept.
    KeyCheck k(LIC_ACT_UPDATE, LIC_OBJ_USERGROUP, "ug", "MAX_JOBS=ten; PRIORITY=5");
    EXPECT_EQ(k.result, -1);
    EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
    EXPECT_STREQ(k.reply, "<ten> is not valid value for the key <MAX_JOBS>");
    EXPECT_EQ(k.value("MAX_JOBS"), nullptr);
    EXPECT_STREQ(k.value("PRIORITY"), "5");

    // A value that the grammar refuses is cleared before the host check
    // could judge it.
    KeyCheck load(LIC_ACT_UPDATE, LIC_OBJ_HOST, "h1", "r1m=3.5 / 4.0");
    EXPECT_EQ(load.result, -1);
    EXPECT_EQ(load.value("r1m"), nullptr);
    // The word loadSched in the reply would mean that the host check had seen the refused value.
    EXPECT_EQ(std::string(load.reply).find("loadSched"), std::string::npos) << load.reply;

    // The empty value of "-" is not checked.
    KeyCheck dash(LIC_ACT_UPDATE, LIC_OBJ_USER, "u1", "MAX_JOBS=-");
    EXPECT_EQ(dash.result, 0) << dash.reply;
    EXPECT_STREQ(dash.value("MAX_JOBS"), "");
}

// The string has unknown keys and an unclosed bracket, which a type with a key table would refuse.
// Here it passes, because without a table nothing is split, and no table comes back.
TEST(KeyCheck, ObjectTypesWithoutTablesPassUnchecked) {
    for (int type : {LIC_OBJ_ADVRSV, LIC_OBJ_RESOURCEMAP, LIC_OBJ_RESOURCERSV, LIC_OBJ_HOST2}) {
        KeyCheck k(LIC_ACT_UPDATE, type, "x", "ANY=thing; OTHER=(a (b");
        EXPECT_EQ(k.result, 0) << type;
        EXPECT_EQ(k.keys, nullptr);
        EXPECT_STREQ(k.reply, "");
    }
}

TEST(KeyCheck, MissingArguments) {
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    sectKey *keys = reinterpret_cast<sectKey *>(&reply);  // must be cleared
    liveConfReq req{};
    req.actions = LIC_ACT_UPDATE;
    // The output table is cleared even when the request is null, so a caller may free it after a
    // failure without looking at the cause.
    EXPECT_EQ(LiC_parseCheckKeyValues(nullptr, &keys, 1, &reply), -1);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(LiC_parseCheckKeyValues(&req, &keys, 1, nullptr), -1);
    EXPECT_EQ(LiC_parseCheckKeyValues(&req, nullptr, 1, &reply), -1);
    // This type number is refused with -1, unlike the types without tables in the test above,
    // which pass.
    req.object_type = 15;
    EXPECT_EQ(LiC_parseCheckKeyValues(&req, &keys, 1, &reply), -1);
    std::free(reply);
}

}  // namespace
