// More edits shown on the written file, group ordering across sections and
// with time-based lines, the working directory and the hand-over of result
// records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "batchlib/liveconf/group_order.h"
#include "batchlib/liveconf/model_edits.h"
#include "tests/batchlib/liveconf/conf_model_fixture.h"
#include "tests/fakes/log_capture.h"

using namespace liveconf_test;

namespace {

using LiveFiles = ModelFixture;

// Value-initialising the struct leaves the fields not set here at zero or null. The identity
// pointer is stored without a copy, so the string must outlive the request, and the const_cast
// only satisfies the field's type.
liveConfReq request(int action, int type, const char *identity) {
    liveConfReq r{};
    r.actions = action;
    r.object_type = type;
    r.identity = const_cast<char *>(identity);
    return r;
}

// An emptied value is written as a dash in both layouts, the column row of USERS and the key line
// of LIMITS. Object type 0 finds rows of a User section and type 6 finds Limit sections.
TEST_F(LiveFiles, EmptyValuesByFormat) {
    feedText(USERS, "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t10\nEnd User\n");
    feedText(LIMITS, "Begin Limit\nNAME = l1\nSLOTS = 4\nEnd Limit\n");
    ASSERT_EQ(LiC_updateOneKeyInItem(LiC_findItemByName(0, "u1"), "MAX_JOBS", ""), 0);
    EXPECT_EQ(written(USERS), "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t-\nEnd User\n");
    ASSERT_EQ(LiC_updateOneKeyInItem(LiC_findItemByName(6, "l1"), "SLOTS", ""), 0);
    EXPECT_EQ(written(LIMITS), "Begin Limit\nNAME = l1\nSLOTS = -\nEnd Limit\n");
}

// The key is missing from the section, so a line is added before the End line, written without
// blanks around the equal sign while the lines that were read keep theirs. A blank goes between a
// closing and an opening parenthesis, so (a)(b) becomes (a) (b), but c[1] stays whole.
TEST_F(LiveFiles, NewHorizontalKeyGetsBlanksBetweenTouchingValues) {
    feedText(QUEUES, "Begin Queue\nQUEUE_NAME = q\nEnd Queue\n");
    ASSERT_EQ(LiC_updateOneKeyInItem(LiC_findItemByName(5, "q"), "HOSTS", "(a)(b) c[1]"), 0);
    EXPECT_EQ(written(QUEUES), "Begin Queue\nQUEUE_NAME = q\nHOSTS=(a) (b) c[1]\nEnd Queue\n");
}

// A column belongs to the title line, so adding it for u2 also touches u1. Its row gets a dash to
// keep the cells in line with the titles, and only u2 receives the 7.
TEST_F(LiveFiles, NewColumnReachesEveryRow) {
    feedText(USERS, "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t10\nu2\t20\nEnd User\n");
    ASSERT_EQ(LiC_updateOneKeyInItem(LiC_findItemByName(0, "u2"), "PRIORITY", "7"), 0);
    EXPECT_EQ(written(USERS),
              "Begin User\nUSER_NAME\tMAX_JOBS\tPRIORITY\nu1\t10\t-\nu2\t20\t7\nEnd User\n");
}

// The share [u1, 1] counts as one member despite the blank inside it. When it goes, the line stays
// with USER_SHARES[] as its value, unlike a plain member list such as USERS, whose line disappears
// with its last member.
TEST_F(LiveFiles, LastFairshareMemberLeavesTheBrackets) {
    feedText(QUEUES, "Begin Queue\nQUEUE_NAME = q\nFAIRSHARE = USER_SHARES[[u1, 1]]\nEnd Queue\n");
    // The entry with the null name ends the key list. The values are string literals behind a
    // const_cast, so writing through them would be undefined behaviour.
    sectKey keys[] = {{"FAIRSHARE", const_cast<char *>("[u1, 1]"), 0}, {nullptr, nullptr, 0}};
    liveConfReq rm = request(1, 5, "q");
    ASSERT_EQ(LiC_applyAction(keys, &rm, 0), 0);
    EXPECT_EQ(written(QUEUES),
              "Begin Queue\nQUEUE_NAME = q\nFAIRSHARE = USER_SHARES[]\nEnd Queue\n");
}

// Two ways of creating are covered. With a User section present, action 7 adds a row whose cells
// follow the title order. No Limit section has been fed, so action 3 writes a whole new one in
// key=value form, with an empty line before it.
TEST_F(LiveFiles, CreatesRowsAndSections) {
    feedText(USERS, "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t10\nEnd User\n");
    sectKey keys[] = {{"USER_NAME", const_cast<char *>("u9"), 0},
                      {"MAX_JOBS", const_cast<char *>("3"), 0},
                      {nullptr, nullptr, 0}};
    liveConfReq set = request(7, 0, "u9");
    ASSERT_EQ(LiC_applyAction(keys, &set, 0), 0);
    EXPECT_EQ(written(USERS), "Begin User\nUSER_NAME\tMAX_JOBS\nu1\t10\nu9\t3\nEnd User\n");
    sectKey limit[] = {{"NAME", const_cast<char *>("l2"), 0},
                       {"SLOTS", const_cast<char *>("8"), 0},
                       {nullptr, nullptr, 0}};
    liveConfReq create = request(3, 6, "l2");
    ASSERT_EQ(LiC_applyAction(limit, &create, 0), 0);
    EXPECT_EQ(written(LIMITS), "\nBegin Limit\nNAME=l2\nSLOTS=8\nEnd Limit\n");
}

// A stands after B in the file, but each has its own section. The call still returns 0, as it does
// when nothing has to be done, so the log text is what shows that the order was left alone.
TEST_F(LiveFiles, MemberOfAnotherSectionIsNotMoved) {
    feedText(USERS,
             "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nB\t(u2)\nEnd UserGroup\n"
             "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nA\t(u1)\nEnd UserGroup\n");
    LogCapture log;
    ASSERT_EQ(LiC_orderGroup("A", "B", 1, 0), 0);
    EXPECT_TRUE(LogCapture::saw("group<B> not in the same section"));
}

// The last argument of the listener tells whether a line is active, and the single inactive line
// inside the section is enough to block moves. The first group named in the order call has to
// stand after the second: A already precedes B, so (B, A) needs no move, while (A, B) would have
// to put B first.
TEST_F(LiveFiles, TimeBasedFilesRefuseToReorder) {
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "Begin UserGroup", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "GROUP_NAME\tGROUP_MEMBER", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "A\t(u1)", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "B\t(u2)", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "#x", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "End UserGroup", 1), 0);
    // A change that needs no move goes through; one that moves fails.
    EXPECT_EQ(LiC_orderGroup("B", "A", 1, 0), 0);
    // Reading the code between the two calls shows that the harmless one did not disable anything,
    // so the 11 seen afterwards comes from the refused move.
    EXPECT_EQ(LiC_getDisableCode(), 0u);
    EXPECT_EQ(LiC_orderGroup("A", "B", 1, 0), -1);
    EXPECT_EQ(LiC_getDisableCode(), 11u);
}

// The row x names g1 twice in one cell. The entry is made per key and not per occurrence, and it
// carries the whole cell text, g1 g1, rather than the matching word.
TEST_F(LiveFiles, ReferenceTwiceUnderOneKeyIsOneEntry) {
    feedText(USERS, "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nx\t(g1 g1)\nEnd UserGroup\n");
    linkedList *refs = LiC_getReferenceInfo("g1");
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(refs->numEnts, 1);
    auto *r = LiC_first<LiC_refInfoEntry>(refs);
    EXPECT_STREQ(r->key, "GROUP_MEMBER");
    EXPECT_STREQ(r->keyValue, "g1 g1");
    // The caller owns the returned list and has to destroy it with the function that frees its
    // entries.
    listDestroy(refs, LiC_freeRefInfoEntry);
}

// The result holds the text of the End line after the object names, so 70 users give a count of 71
// and index 70 is End User. A caller that wants only objects has to leave out the last element.
TEST_F(LiveFiles, ObjectNamesOfASection) {
    std::string text = "Begin User\nUSER_NAME\n";
    for (int i = 0; i < 70; ++i) text += "u" + std::to_string(i) + "\n";
    feedText(USERS, text + "End User\n");
    int count = 0;
    char **names = LiC_getKeyList4LinesOfObjectSection(0, &count, 1);
    // This has to be a fatal check, because the fixed indexes below would read past a shorter
    // array.
    ASSERT_EQ(count, 71);
    EXPECT_STREQ(names[0], "u0");
    EXPECT_STREQ(names[69], "u69");
    EXPECT_STREQ(names[70], "End User");
    LiC_freeStringArray(names, count);
}

// Directory a exists beforehand, so the call has to accept an existing parent and then create both
// b and c. The last copy fails on its missing source although the destination can be written.
TEST_F(LiveFiles, DirectoriesAndCopies) {
    const std::string c = root + "/a/b/c";
    mkdir((root + "/a").c_str(), 0755);
    EXPECT_EQ(LiC_mkdirs(c.c_str()), 0);
    EXPECT_TRUE(LiC_pathExists((root + "/a/b").c_str()));
    EXPECT_TRUE(LiC_pathExists(c.c_str()));
    writeAll(root + "/src", "hello\n");
    ASSERT_EQ(LiC_copyFile((root + "/src").c_str(), (c + "/dst").c_str()), 0);
    EXPECT_EQ(readAll(c + "/dst"), "hello\n");
    EXPECT_EQ(LiC_copyFile((root + "/missing").c_str(), (c + "/dst").c_str()), -1);
}

// These functions take the code as an argument, so no fixture is needed. Codes without a text give
// an empty string and not a null pointer, which EXPECT_STREQ would report as different.
TEST(LiveTexts, AdviceByDaemonKind) {
    EXPECT_STREQ(
        LiC_getDisableAdvice(2, 2),
        "You must configure ZQV_LIVE_CONFDIR, run qwzadmin reconfig and vqcontrol qhbrestart to "
        "use vqlive.");
    EXPECT_STREQ(LiC_getDisableAdvice(11, 1), "");
    EXPECT_STREQ(LiC_getDisableAdvice(8, 0), "");
    EXPECT_STREQ(LiC_getDisableReason(6), "");
}

TEST(LiveTexts, HistoryFailureMessages) {
    const struct {
        int flag;
        const char *text;
    } cases[] = {
        {1, "Live reconfiguration disabled because of history recording failure."},
        {2, "Live reconfiguration cannot access history file </h/x>"},
        {0, ""},
    };
    char buf[128];
    for (const auto &c : cases) {
        LiC_setHistoryFailFlag(c.flag);
        // The old text makes the case with flag 0 meaningful: the buffer must come back empty, not
        // merely untouched.
        std::strcpy(buf, "old");
        LiC_getHistoryFailMessage(buf, sizeof buf, "/h/x");
        EXPECT_STREQ(buf, c.text) << c.flag;
    }
    // Nothing is written without room or without a path.
    LiC_setHistoryFailFlag(1);
    std::strcpy(buf, "old");
    // Flag 1 is set, so a message is due in both calls, and only the zero size or the null path
    // holds it back.
    LiC_getHistoryFailMessage(buf, 0, "/h/x");
    LiC_getHistoryFailMessage(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "old");
    // A history file that exists but does not open for reading and writing
    // (here a directory) gives flag 2; a missing one clears the flag.
    char dir[] = "/tmp/livehistXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    LiC_checkHistoryFile(dir);
    EXPECT_EQ(LiC_getHistoryFailFlag(), 2);
    // The flag still holds 2 from the directory, so reading 0 afterwards proves that a missing
    // file resets it. It also leaves the flag clear, which matters because it outlives a single
    // test.
    LiC_checkHistoryFile((std::string(dir) + "/none").c_str());
    EXPECT_EQ(LiC_getHistoryFailFlag(), 0);
    rmdir(dir);
}

// Plays a receiver of result records that turns down whatever it is handed.
int refuseAll(liveConfReq *, const char *, void *, const char *, liveConfResult *, int, int) {
    return -1;
}

// A record may leave the result set only after it has been handed over. When the receiver refuses,
// the flush returns -1, raises history flag 1 and keeps the record for a later try.
TEST_F(LiveFiles, FailedHandOverKeepsTheRecord) {
    LiC_setPersistResultFunc(refuseAll);
    liveConfReq req = request(2, 0, "u1");
    LiC_resultSetRec *rec = LiC_recordReq(&req);
    ASSERT_NE(rec, nullptr);
    rec->flags = LIC_RES_FAILED;
    EXPECT_EQ(LiC_flushResultSet(1), -1);
    // Comparing pointers shows that the very same record is still first in the set, not a copy of
    // it.
    EXPECT_EQ(LiC_first<LiC_resultSetRec>(LiC_getResultSet()), rec);
    EXPECT_EQ(LiC_getHistoryFailFlag(), 1);
    // The flag is shared by the whole process, so it is cleared here for the tests that follow.
    LiC_setHistoryFailFlag(0);
}

}  // namespace

namespace {

// Action 0 adds the members and action 1 removes them. Each before and after text holds only the
// middle of a queue section, and the loop puts the same Begin, QUEUE_NAME and End lines around
// both.
TEST_F(LiveFiles, MemberEditsKeepTheLayout) {
    const struct {
        int action;
        const char *before;
        const char *members;
        const char *after;
    } cases[] = {
        // A full last line starts a continuation line indented like it.
        {0, "USERS = u1 u2 \\\n        u3 u4\n", "u5",
         "USERS = u1 u2 \\\n        u3 u4 \\\n        u5\n"},
        {0, "USERS = u1 u2\n", "u3", "USERS = u1 u2 u3\n"},
        // The only member of a continuation line goes with its line.
        {1, "USERS = u1 u2 \\\n        u3 \\\n        u4\n", "u3",
         "USERS = u1 u2 \\\n        u4\n"},
        {1, "USERS = u1 u2 u3\n", "u1", "USERS = u2 u3\n"},
        // The last member takes the key's line with it.
        {1, "USERS = u1\nPRIORITY = 2\n", "u1", "PRIORITY = 2\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        // The cases share one test and therefore one fixture set-up, so the model is rebuilt for
        // each. Otherwise the section of the previous case would still be in QUEUES. The mapping
        // and the line list must be in place before the text is fed.
        LiC_confMappingFree();
        LiC_confMappingInit(work.c_str(), 0, "qhb");
        addConf(5, "Queue", QUEUES, "zjq.queues");
        LiC_registerLineList(QUEUES, listCreate("lines"));
        feedText(QUEUES, std::string("Begin Queue\nQUEUE_NAME = q\n") + c.before + "End Queue\n");
        sectKey keys[] = {{"USERS", const_cast<char *>(c.members), 0}, {nullptr, nullptr, 0}};
        liveConfReq req = request(c.action, 5, "q");
        ASSERT_EQ(LiC_applyAction(keys, &req, 0), 0);
        EXPECT_EQ(written(QUEUES),
                  std::string("Begin Queue\nQUEUE_NAME = q\n") + c.after + "End Queue\n");
    }
}

// The member to remove is given as a, without its attributes, yet it matches a[full]. The
// bracketed part goes too, so (a[full] b) becomes (b).
TEST_F(LiveFiles, AdminAttributesLeaveWithTheirMember) {
    feedText(USERS, "Begin UserGroup\nGROUP_NAME\tGROUP_ADMIN\ng\t(a[full] b)\nEnd UserGroup\n");
    sectKey keys[] = {{"GROUP_ADMIN", const_cast<char *>("a"), 0}, {nullptr, nullptr, 0}};
    liveConfReq rm = request(1, 1, "g");
    ASSERT_EQ(LiC_applyAction(keys, &rm, 0), 0);
    EXPECT_EQ(written(USERS), "Begin UserGroup\nGROUP_NAME\tGROUP_ADMIN\ng\t(b)\nEnd UserGroup\n");
}

// Shares are equal when their names are, whatever the number. Adding [u1, 20] therefore changes
// [u1, 10] where it stands, ahead of u2, and does not append a second share for u1.
TEST_F(LiveFiles, AddedMemberReplacesItsEqual) {
    feedText(QUEUES,
             "Begin Queue\nQUEUE_NAME = q\nFAIRSHARE = USER_SHARES[[u1, 10] [u2, 5]]\nEnd Queue\n");
    sectKey keys[] = {{"FAIRSHARE", const_cast<char *>("[u1, 20]"), 0}, {nullptr, nullptr, 0}};
    liveConfReq add = request(0, 5, "q");
    ASSERT_EQ(LiC_applyAction(keys, &add, 0), 0);
    EXPECT_EQ(
        written(QUEUES),
        "Begin Queue\nQUEUE_NAME = q\nFAIRSHARE = USER_SHARES[[u1, 20] [u2, 5]]\nEnd Queue\n");
}

TEST_F(LiveFiles, SecondTitleLineReplacesTheFirst) {
    // An inactive Begin line opens no section but makes the next line a title.
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "Begin User", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "USER_NAME\tMAX_JOBS", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "Begin User", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "USER_NAME", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "u1", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(USERS, "End User", 1), 0);
    EXPECT_EQ(written(USERS),
              "Begin User\nUSER_NAME\tMAX_JOBS\nBegin User\nUSER_NAME\nu1\nEnd User\n");
    // Finding u1 shows that the row was taken into the User section under the one-column title,
    // although that title came after an inactive Begin line.
    EXPECT_NE(LiC_findItemByName(0, "u1"), nullptr);
}

}  // namespace

namespace {

// The first old line held three values, so the seven new ones are split three, three and one.
// Continuation lines are indented with eight blanks, even where the old ones began with a tab.
TEST_F(LiveFiles, HorizontalUpdateKeepsValuesPerLine) {
    feedText(QUEUES, "Begin Queue\nQUEUE_NAME = q\nUSERS = a b c \\\n\td e f \\\n\tg\nEnd Queue\n");
    ASSERT_EQ(LiC_updateOneKeyInItem(LiC_findItemByName(5, "q"), "USERS", "1 2 3 4 5 6 7"), 0);
    EXPECT_EQ(
        written(QUEUES),
        "Begin Queue\nQUEUE_NAME = q\nUSERS = 1 2 3 \\\n        4 5 6 \\\n        7\nEnd Queue\n");
}

// The keys of the request choose the section: model leads to one Host section and r1m to another.
// Cells that the request does not name are filled in, as the ! and 1 that follow m1 in the row of
// hostn. Searching up to the End line pins the row to the end of its section.
TEST_F(LiveFiles, NewHostGoesToTheBestMatchingSection) {
    feedFixture(HOSTS, "zjq.hosts", "zjq.hosts");
    sectKey modelKeys[] = {{"HOST_NAME", const_cast<char *>("hostn"), 0},
                           {"MXJ", const_cast<char *>("8"), 0},
                           {"model", const_cast<char *>("m1"), 0},
                           {nullptr, nullptr, 0}};
    liveConfReq add = request(3, 2, "hostn");
    ASSERT_EQ(LiC_applyAction(modelKeys, &add, 0), 0);
    EXPECT_NE(written(HOSTS).find("hostc\t\t2\t!\t!\t1\nhostn\t8\tm1\t!\t1\nEnd Host\n"),
              std::string::npos)
        << written(HOSTS);
    sectKey loadKeys[] = {{"HOST_NAME", const_cast<char *>("hostm"), 0},
                          {"r1m", const_cast<char *>("2.0"), 0},
                          {nullptr, nullptr, 0}};
    // Only the identity changes, so the request keeps its action and object type for the second
    // host.
    add.identity = const_cast<char *>("hostm");
    ASSERT_EQ(LiC_applyAction(loadKeys, &add, 0), 0);
    EXPECT_NE(written(HOSTS).find("hostb\t\t!\t3.5/4.0\t1\nhostm\t()\t2.0\t1\nEnd Host\n"),
              std::string::npos)
        << written(HOSTS);
}

// Both files are on disk before the sums are made, so the missing entry for the cluster file
// cannot be due to a missing file. Entries are looked up by full path.
TEST_F(LiveFiles, ClusterFileHasNoControlSumInTheMaster) {
    addConf(9, "GuaranteedResourcePool", 5, "zqv.cluster.c1");
    writeAll(confDir() + "/zqv.cluster.c1", "x\n");
    writeAll(confDir() + "/zjq.users", "y\n");
    LiC_createControlSums();
    hTab *sums = LiC_getControlSumTable();
    EXPECT_EQ(h_getEnt_(sums, (confDir() + "/zqv.cluster.c1").c_str()), nullptr);
    EXPECT_NE(h_getEnt_(sums, (confDir() + "/zjq.users").c_str()), nullptr);
}

}  // namespace

namespace {

TEST_F(LiveFiles, FailedBackupNamesItsPath) {
    writeAll(confDir() + "/zjq.users", "x\n");
    // Taking away the work directory makes the backup fail. The assertion matters because rmdir
    // succeeds only on an empty directory, and with the directory still there the backup could
    // work.
    ASSERT_EQ(rmdir(work.c_str()), 0);
    EXPECT_EQ(LiC_backupConfFile("zjq.users"), -1);
    EXPECT_EQ(LiC_getDisableCode(), 5u);
    EXPECT_EQ(std::string(LiC_getDisableMessage()),
              "Live reconfiguration disabled due to error writing configuration file <" + work +
                  "/zjq.users.bak>.\nYou must make ZQV_LIVE_CONFDIR accessible and run vqcontrol "
                  "qhbrestart or vqcontrol reconfig to use vqlive.");
}

}  // namespace

namespace {

TEST_F(LiveFiles, HorizontalItemKeepsInactiveAndBlankLines) {
    // An inactive line before the first key and a line of blanks inside the
    // item are written back as they came.
    ASSERT_EQ(LiC_lineListenerFunc(QUEUES, "Begin Queue", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(QUEUES, "PRIORITY = 1", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(QUEUES, "QUEUE_NAME = q", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(QUEUES, "   ", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(QUEUES, "UJOB_LIMIT = 5", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(QUEUES, "End Queue", 1), 0);
    EXPECT_EQ(written(QUEUES),
              "Begin Queue\nPRIORITY = 1\nQUEUE_NAME = q\n   \nUJOB_LIMIT = 5\nEnd Queue\n");
    // The item is still known by its QUEUE_NAME, although an inactive key line came before that
    // name.
    EXPECT_NE(LiC_findItemByName(5, "q"), nullptr);
}

}  // namespace
