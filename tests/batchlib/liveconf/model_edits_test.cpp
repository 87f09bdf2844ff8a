// Edits of the configuration model, group ordering, persistence and the
// application of requests, each shown on the written file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "batchlib/liveconf/group_order.h"
#include "batchlib/liveconf/model_edits.h"
#include "batchlib/liveconf/value_layout.h"
#include "tests/batchlib/liveconf/conf_model_fixture.h"

using namespace liveconf_test;

namespace {

using LiveEdits = ModelFixture;

const char usersText[] =
    "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nA\t(u1)\nB\t(u2)\nEnd UserGroup\n";

liveConfReq makeReq(int action, int type, const char *identity) {
    liveConfReq r{};
    r.actions = action;
    r.object_type = type;
    r.identity = const_cast<char *>(identity);
    return r;
}

TEST_F(LiveEdits, VerticalUpdateStoresListsAndWords) {
    feedText(USERS, usersText);
    sectKey keys[] = {{"GROUP_MEMBER", const_cast<char *>("u1 u2"), 0}, {nullptr, nullptr, 0}};
    liveConfReq req = makeReq(2, 1, "A");
    ASSERT_EQ(LiC_applyAction(keys, &req, 0), 0);
    EXPECT_NE(written(USERS).find("A\t(u1 u2)\n"), std::string::npos);
    keys[0].value = const_cast<char *>("u1");
    ASSERT_EQ(LiC_applyAction(keys, &req, 0), 0);
    EXPECT_NE(written(USERS).find("A\tu1\n"), std::string::npos);
}

TEST_F(LiveEdits, SecondDeleteCodeDeletesWithSiblings) {
    feedText(USERS,
             "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\ng\t(u1)\ng001\t(u2)\ng002\t(u3)\n"
             "g004\t(u4)\nEnd UserGroup\n");
    sectKey keys[] = {{nullptr, nullptr, 0}};
    liveConfReq req = makeReq(5, 1, "g");
    ASSERT_EQ(LiC_applyAction(keys, &req, 0), 0);
    EXPECT_EQ(written(USERS),
              "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\ng004\t(u4)\nEnd UserGroup\n");
    req.identity = const_cast<char *>("g004");
    ASSERT_EQ(LiC_applyAction(keys, &req, 0), 0);
    EXPECT_EQ(written(USERS), "");
}

TEST_F(LiveEdits, HorizontalEmptyValueRemovesTheLineButNotInLimit) {
    feedText(QUEUES, "Begin Queue\nQUEUE_NAME = q\nPRIORITY = 1\nEnd Queue\n");
    LiC_itemEntry *q = LiC_findItemByName(5, "q");
    ASSERT_EQ(LiC_updateOneKeyInItem(q, "PRIORITY", ""), 0);
    EXPECT_EQ(written(QUEUES), "Begin Queue\nQUEUE_NAME = q\nEnd Queue\n");
    ASSERT_EQ(LiC_updateOneKeyInItem(q, "FAIRSHARE", "USER_SHARES[[u1, 1]]"), 0);
    EXPECT_NE(written(QUEUES).find("FAIRSHARE=[USER_SHARES[[u1, 1]]]\n"), std::string::npos);
}

TEST_F(LiveEdits, ReflowAndPopularNumbers) {
    linkedList *list = listCreate("t");
    LiC_fillListWithOneItem("(a b c d e)", list, nullptr, 1, nullptr);
    auto *first = LiC_next(list, LiC_first<LiC_itemInfoEntry>(list));
    ASSERT_EQ(LiC_reflowValues(list, first, LiC_last<LiC_itemInfoEntry>(list), 2, 4), 0);
    std::string text;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e))
        LiC_entryText(e, text);
    EXPECT_EQ(text, "(a b \\\n    c d \\\n    e)");
    LiC_destroyValueList(list);
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"(a b c \\\n d e f \\\n g)", 3}, {"(a \\\n b c \\\n d e f g)", 4}, {"(a b)", 0}};
    for (const auto &c : cases) {
        linkedList *l = listCreate("t");
        LiC_fillListWithOneItem(c.text, l, nullptr, 1, nullptr);
        EXPECT_EQ(LiC_calcPopularNumber(l, LiC_first<LiC_itemInfoEntry>(l), nullptr), c.expected)
            << c.text;
        LiC_destroyValueList(l);
    }
}

TEST_F(LiveEdits, ItemTextComparisonStopsAtTheComma) {
    auto cut = [](const char *t) {
        linkedList *l = listCreate("t");
        LiC_fillListWithOneItem(t, l, nullptr, 1, nullptr);
        return l;
    };
    linkedList *a = cut("[u1, 10]"), *b = cut("[u1, 20]"), *c = cut("[u10, 5]");
    EXPECT_EQ(LiC_cmpItemInfoText(a, b), 0);
    EXPECT_EQ(LiC_cmpItemInfoText(a, c), -1);
    LiC_destroyValueList(a);
    LiC_destroyValueList(b);
    LiC_destroyValueList(c);
}

TEST_F(LiveEdits, MembersAddedToDashAndRemovedToDash) {
    feedText(USERS, "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\ng\t-\nEnd UserGroup\n");
    sectKey keys[] = {{"GROUP_MEMBER", const_cast<char *>("u1"), 0}, {nullptr, nullptr, 0}};
    liveConfReq add = makeReq(0, 1, "g");
    ASSERT_EQ(LiC_applyAction(keys, &add, 0), 0);
    EXPECT_NE(written(USERS).find("g\t( u1)\n"), std::string::npos) << written(USERS);
    liveConfReq rm = makeReq(1, 1, "g");
    ASSERT_EQ(LiC_applyAction(keys, &rm, 0), 0);
    EXPECT_NE(written(USERS).find("g\t-\n"), std::string::npos) << written(USERS);
}

TEST_F(LiveEdits, GroupOrderingAndRings) {
    feedText(USERS, usersText);
    const std::string moved =
        "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nB\t(u2)\nA\t(u1 B)\nEnd UserGroup\n";
    sectKey keys[] = {{"GROUP_MEMBER", const_cast<char *>("u1 B"), 0}, {nullptr, nullptr, 0}};
    liveConfReq a = makeReq(2, 1, "A");
    ASSERT_EQ(LiC_applyAction(keys, &a, 0), 0);
    EXPECT_EQ(written(USERS), moved);
    // B now gets A: a ring, and nothing moves.
    keys[0].value = const_cast<char *>("A");
    liveConfReq b = makeReq(2, 1, "B");
    EXPECT_EQ(LiC_applyAction(keys, &b, 0), -1);
    EXPECT_EQ(written(USERS), moved);
}

TEST_F(LiveEdits, MemberGroupsMoveBeforeTheGroupInTheirOrder) {
    // C and B both move before A; C goes to A's place after B has moved.
    feedText(USERS,
             "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nA\t(u1)\nB\t(u2)\nC\t(D)\nD\t(u4)\n"
             "End UserGroup\n");
    sectKey keys[] = {{"GROUP_MEMBER", const_cast<char *>("B C"), 0}, {nullptr, nullptr, 0}};
    liveConfReq a = makeReq(2, 1, "A");
    ASSERT_EQ(LiC_applyAction(keys, &a, 0), 0);
    EXPECT_EQ(written(USERS),
              "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nB\t(u2)\nD\t(u4)\nC\t(D)\nA\t(B C)\n"
              "End UserGroup\n");
}

TEST_F(LiveEdits, ReferencesToAGroup) {
    feedText(USERS,
             "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nx\t(g1 g1@ g10)\ny\t(g1! ~g1 g1+2)\nEnd "
             "UserGroup\n");
    linkedList *refs = LiC_getReferenceInfo("g1");
    ASSERT_NE(refs, nullptr);
    std::multiset<std::string> found;
    for (auto *r = LiC_first<LiC_refInfoEntry>(refs); r != nullptr; r = LiC_next(refs, r))
        found.insert(r->reference);
    EXPECT_EQ(found, (std::multiset<std::string>{"g1", "g1@", "g1!", "~g1", "g1+2"}));
    listDestroy(refs, LiC_freeRefInfoEntry);
}

TEST_F(LiveEdits, DisableCodePrecedence) {
    LiC_setDisableCode(4, "/a");
    LiC_setDisableCode(7, "/b");
    EXPECT_EQ(LiC_getDisableCode(), 7u);
    LiC_setDisableCode(4, "/c");
    EXPECT_EQ(LiC_getDisableCode(), 4u);
    LiC_setDisableCode(5, "/d");
    LiC_setDisableCode(4, "/e");
    EXPECT_EQ(LiC_getDisableCode(), 5u);
    EXPECT_STREQ(LiC_getDisableMessage(),
                 "Live reconfiguration disabled due to error writing configuration file </d>.\nYou "
                 "must make "
                 "ZQV_LIVE_CONFDIR accessible and run vqcontrol qhbrestart or vqcontrol reconfig "
                 "to use vqlive.");
}

TEST_F(LiveEdits, ControlSumsFindHandEditsAndGoodChecksClearOnlySomeCodes) {
    feedFixture(USERS, "zjq.users", "zjq.users");
    LiC_createControlSums();
    const std::string path = confDir() + "/zjq.users";
    EXPECT_EQ(LiC_CreateAConfControlSum(path.c_str(), "zjq.users", 0), nullptr);
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
    // A good check clears code 8 and the codes that do not disable, and
    // leaves the other disabling codes alone.
    for (unsigned code : {8u, 4u, 7u, 3u}) {
        LiC_setDisableCode(0, nullptr);
        LiC_setDisableCode(code, nullptr);
        EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
        EXPECT_EQ(LiC_getDisableCode(), 0u) << code;
    }
    for (unsigned code : {1u, 5u, 9u, 10u}) {
        LiC_setDisableCode(0, nullptr);
        LiC_setDisableCode(code, nullptr);
        EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
        EXPECT_EQ(LiC_getDisableCode(), code);
    }
    LiC_setDisableCode(0, nullptr);
    writeAll(path, readAll(path) + "# by hand\n");
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), -1);
    EXPECT_EQ(LiC_getDisableCode(), 8u);
    EXPECT_NE(std::string(LiC_getDisableMessage())
                  .find("Live reconfiguration disabled due to manual change in configuration file"),
              std::string::npos);
}

int persistCalls = 0;
int persistOk(liveConfReq *, const char *, void *, const char *, liveConfResult *, int, int) {
    ++persistCalls;
    return 0;
}

TEST_F(LiveEdits, ApplyingRequestsRecordsResults) {
    feedFixture(USERS, "zjq.users", "zjq.users");
    LiC_createControlSums();
    LiC_setPersistResultFunc(persistOk);
    sectKey keys[] = {{"MAX_JOBS", const_cast<char *>("20"), 0},
                      {"PRIORITY", const_cast<char *>(""), 0},
                      {nullptr, nullptr, 0}};
    liveConfReq req = makeReq(2, 0, "u1");
    LiC_resultSetRec *rec = LiC_recordReq(&req);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(LiC_confMappingReq(keys, nullptr, &req, 0, 0), 0);
    ASSERT_EQ(rec->resultCount, 1);
    EXPECT_STREQ(rec->results[0].keyValues, "MAX_JOBS=20; PRIORITY=-");
    EXPECT_TRUE(LiC_pathExists((work + "/zjq.users.bak").c_str()));
    EXPECT_NE(readAll(work + "/zjq.users").find("u1\t\t20\t\t-\t-"), std::string::npos);
    // Mode 4 marks and hands over without applying.
    persistCalls = 0;
    ASSERT_EQ(LiC_confMappingReq(keys, nullptr, &req, 0, 4), 0);
    EXPECT_EQ(persistCalls, 1);
    EXPECT_EQ(LiC_first<LiC_resultSetRec>(LiC_getResultSet()), nullptr);
    // An addmember is recorded as an update.
    sectKey members[] = {{"GROUP_MEMBER", const_cast<char *>("u3"), 0}, {nullptr, nullptr, 0}};
    liveConfReq add = makeReq(0, 1, "ug1");
    rec = LiC_recordReq(&add);
    ASSERT_EQ(LiC_confMappingReq(members, nullptr, &add, 0, 0), 0);
    EXPECT_EQ(rec->results[0].action, 2);
    LiC_disablePersist();
    EXPECT_EQ(LiC_confMappingReq(members, nullptr, &add, 0, 1), 0);
    EXPECT_EQ(rec->resultCount, 1);
}

TEST(LiveHistoryRecord, FreeReleasesEverything) {
    liveConfHistRec rec{};
    rec.version = putstr_("1");
    rec.user = putstr_("u");
    rec.request = static_cast<liveConfReq *>(std::calloc(1, sizeof(liveConfReq)));
    rec.request->identity = putstr_("q");
    rec.request->key_value = putstr_("A=1");
    rec.request->comments = putstr_("c");
    rec.numResult = 2;
    rec.results = static_cast<liveConfResult *>(std::calloc(2, sizeof(liveConfResult)));
    for (int i = 0; i < 2; ++i) {
        rec.results[i].identity = putstr_("q");
        rec.results[i].keyValues = putstr_("A=1");
        rec.results[i].impactedFile = putstr_("zjq.queues");
    }
    rec.reserved = putstr_("");
    freeLiveConfHistRec(&rec);
    EXPECT_EQ(rec.results, nullptr);
}

}  // namespace
