// Share lists: parsing USER_SHARES texts and storing a user group's list.
#include "batchlib/conf/share_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "winlib/user_map.h"

namespace {

const char *const sharesFile = "zqv.users";
// The parser takes the line number by address, so it has to be an object and not a literal.
const int sharesLine = 12;

// The same accounts in every test, so that the user cache never disagrees.
// ghosts is an operating-system group of an unknown user only.
const char *const sharesAccounts =
    "user alice 1001\nuser bob 1002\nuser carol 1003\ngroup ghosts 2002 nosuch\n";

class ShareLists : public ReaderTablesTest {
  protected:
    void SetUp() override {
        // The base fixture sets up first because the groups below are put into its tables.
        ReaderTablesTest::SetUp();
        // Plain names are users of the local domain.
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        putUserGroup("eng", "alice bob");
        // The group stays in the table with its removed mark, which lets the tests tell a removed
        // group from one that was never there.
        putUserGroup("gone", "carol")->options |= GROUP_REMOVED;
        // This global is set by the parser when a list is empty, so it is cleared to keep one test
        // from seeing another's result.
        defaultSharesUsed = 0;
    }
    void TearDown() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ReaderTablesTest::TearDown();
    }

    // "name=share name=share ..." of a parse, or "fail" for -1.
    std::string parse(const char *text, int options, char **messages = nullptr) {
        // Both outputs start as null, so the checks below can tell whether the parser left them
        // alone. On success the caller owns the two arrays and each name, and frees all of them
        // here.
        char **names = nullptr;
        int *shares = nullptr;
        int n = zjq_parseShares(text, sharesFile, &sharesLine, &names, &shares, " UserGroup",
                                messages, options);
        // A failure must leave nothing to free, even when entries had been accepted before the
        // fault. That is why both pointers are expected to be null.
        if (n < 0) {
            EXPECT_EQ(names, nullptr);
            EXPECT_EQ(shares, nullptr);
            return "fail";
        }
        // An empty result is a success with null arrays, not with allocated arrays of length zero.
        if (n == 0) {
            EXPECT_EQ(names, nullptr);
            EXPECT_EQ(shares, nullptr);
        }
        std::string out;
        for (int i = 0; i < n; i++) {
            out += (i ? " " : "") + std::string(names[i]) + "=" + std::to_string(shares[i]);
            std::free(names[i]);
        }
        std::free(names);
        std::free(shares);
        return out;
    }

    FakeAccounts accounts_{sharesAccounts};
};

// Some messages name the section after the file and others leave it out, so two prefixes are
// needed to match whole lines.
const std::string sharesWhere = "zjq_parseShares: File zqv.users UserGroup at line 12: ";
const std::string sharesWherePlain = "zjq_parseShares: File zqv.users at line 12: ";

TEST_F(ShareLists, EntriesAndTheirFaults) {
    // At 512 characters the name is one over the limit of 511. Both strings stay alive through the
    // loop because the table keeps only a pointer to longEntry's text.
    const std::string longName(512, 'x');
    const std::string longEntry = "[" + longName + ", 1]";
    // Most faults cost just the entry they are in: a share of 0 drops alice and keeps bob. Two
    // stop the parse: text without '[' and an empty share, after which carol is lost while bob,
    // accepted earlier, stays. The highest share is 2147483646, one below INT_MAX. A lone [others,
    // 5] is dropped unless the options allow it.
    const struct {
        const char *text;
        int options;
        const char *result;
        std::string log;  // a line that must be logged, "" for none
    } cases[] = {
        {"[alice, 10] [bob,20]", 1, "alice=10 bob=20", ""},
        {"[alice, 2147483646]", 1, "alice=2147483646", ""},
        {"[alice, 0] [bob, 2]", 1, "bob=2",
         sharesWhere +
             "Share value <0> is not a positive integer between 1 and 2147483646; ignored"},
        {"[alice, 2147483647]", 1, "",
         sharesWhere +
             "Share value <2147483647> is not a positive integer between 1 and 2147483646; "
             "ignored"},
        {"[alice, 1x]", 1, "",
         sharesWhere + "Share value <1x> is not a positive integer between 1 "
                       "and 2147483646; ignored"},
        {"[alice, 1] [alice, 2]", 1, "alice=1",
         sharesWherePlain + "User name <alice> cannot be specified more than once; ignoring line."},
        // The owner with and without '@' are two owners.
        {"[eng, 1] [eng@, 2]", 1, "eng=1 eng@=2", ""},
        {"[others, 1] [default, 2] [bob, 3]", 1, "others=1 bob=3",
         sharesWhere + "<others> or <default> is multiply defined; ignoring <default>"},
        {"[others, 1] [default, 2]", SHARES_REPEAT_CATCH_ALL | 1, "others=1 default=2", ""},
        {"[others, 5]", 1, "",
         sharesWhere + "Bad share definition as a singleton [others, 5] results, ignored"},
        {"[others, 5]", SHARES_ALLOW_LONE_OTHERS, "others=5", ""},
        {"[alice, 1] tail", 1, "alice=1",
         sharesWhere + "Bad share definition < tail> - expecting '[' but got none; ignored"},
        {"[alice 1] [bob, 2]", 1, "bob=2",
         sharesWhere + "Bad share definition <[alice 1]> - expecting ',' but got none; ignored"},
        {"[bob, 2] [alice 1", 1, "bob=2",
         sharesWhere + "Bad share definition <[alice 1> - unmatched [; ignored"},
        {"[bob, 2] [alice, ] [carol, 3]", 1, "bob=2",
         sharesWhere +
             "Bad share definition <[alice, ]> - define one user share for each user. User "
             "shares ignored."},
        {"[zed, 4]", 1, "zed=4",
         sharesWherePlain +
             "Unknown name <zed> in [user, share]; May be a Windows user or of another "
             "domain."},
        {"[zed, 4]", 0, "zed=4", ""},
        {"[zed, 4]", SHARES_UNKNOWN_QUIET, "zed=4", ""},
        {"[zed@, 4]", 1, "zed=4",
         sharesWherePlain +
             "Name <zed@> in [user, share] is not a user group name. To use the \"@\" "
             "syntax for user shares, you must specify a user group name."},
        {"[zed@, 4]", SHARES_REPEAT_CATCH_ALL | SHARES_UNKNOWN_QUIET, "zed@=4",
         sharesWherePlain +
             "Name <zed@> in [user, share] is not a user group name. To use the \"@\" "
             "syntax for user shares, you must specify a user group name."},
        // Without expansion a group keeps its '@'; a removed group is no group.
        {"[eng@, 3]", 1, "eng@=3", ""},
        {"[gone@, 3]", SHARES_UNKNOWN_QUIET, "gone=3",
         sharesWherePlain +
             "Name <gone@> in [user, share] is not a user group name. To use the \"@\" "
             "syntax for user shares, you must specify a user group name."},
        {longEntry.c_str(), 1, "",
         sharesWherePlain + "The user/group name <" + longName +
             "> in USER_SHARES cannot be longer than 511 characters. Ignoring the user/group."},
        {"[alice, 0] [bob, 2]", SHARES_CHECK_ONLY | 1, "",
         sharesWhere +
             "Share value <0> is not a positive integer between 1 and 2147483646; ignored"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        // The error number is cleared first, so a value left by the previous case cannot satisfy
        // the check below.
        zjqerrno = 0;
        EXPECT_EQ(parse(c.text, c.options), c.result) << c.text;
        if (c.log.empty()) {
            // Cases with no expected message may still log less severe lines. Larger level numbers
            // are less severe, so only warnings and worse fail here.
            for (const auto &line : LogCapture::lines())
                EXPECT_GT(line.first, LOG_WARNING) << c.text << ": " << line.second;
        } else {
            EXPECT_TRUE(LogCapture::saw(c.log)) << c.text;
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.text;
        }
    }
}

TEST_F(ShareLists, EmptyListGivesTheDefaultEntry) {
    // A null, an empty and a blank text count alike as "not specified" and give everyone one share
    // under "default".
    for (const char *text : {static_cast<const char *>(nullptr), "", "   "}) {
        LogCapture log;
        defaultSharesUsed = 0;
        EXPECT_EQ(parse(text, 1), "default=1");
        EXPECT_EQ(defaultSharesUsed, 1);
        EXPECT_TRUE(
            LogCapture::saw("zjq_parseShares: File zqv.users Line 12: USER_SHARES not "
                            "specified. All users are eligible and possess the same "
                            "amount of shares"));
    }
    LogCapture log;
    // The quiet option drops just the message; the default entry is still produced.
    EXPECT_EQ(parse("", SHARES_EMPTY_QUIET), "default=1");
    EXPECT_FALSE(LogCapture::saw("USER_SHARES not specified"));

    char *messages = nullptr;
    // These options turn the empty list from a default into a failure. The reason goes to the
    // caller's buffer, and the caller frees it.
    EXPECT_EQ(parse("", SHARES_EMPTY_IS_MISSING | SHARES_STRICT, &messages), "fail");
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    ASSERT_NE(messages, nullptr);
    EXPECT_STREQ(messages, "Missing a valid value for keyword <FAIRSHARE>\n");
    std::free(messages);
}

TEST_F(ShareLists, StrictModeFailsAtTheFirstFaultUnlogged) {
    // The first group of cases fails the whole list and discards entries accepted before the
    // fault, such as alice. The last three behave as in normal mode and return what was parsed so
    // far.
    const struct {
        const char *text;
        const char *result;
    } cases[] = {
        {"[alice, 1] [bob, 0]", "fail"},
        {"[alice, 1] [alice, 2]", "fail"},
        {"[others, 1] [default, 1]", "fail"},
        {"[alice, 1] [bob 2]", "fail"},
        {"[alice, 1] [bob, 2", "fail"},
        {"[zed, 1]", "fail"},
        // Handled as without strict mode: no '[', a missing share, lone others.
        {"junk", ""},
        {"[alice, 1] [bob, ]", "alice=1"},
        {"[others, 3]", ""},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(parse(c.text, SHARES_STRICT | 1), c.result) << c.text;
        if (std::string(c.result) == "fail") {
            // A strict failure reports ZJQE_NO_MEM for a plain syntax fault too, so a caller
            // cannot take this code as proof that memory ran out.
            EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << c.text;
            for (const auto &line : LogCapture::lines())
                EXPECT_GT(line.first, LOG_WARNING) << c.text << ": " << line.second;
        }
    }
}

TEST_F(ShareLists, CheckModeMessagesGoToTheBuffer) {
    LogCapture log;
    char *messages = nullptr;
    // A name that is no group loses its '@' in the result, so yod@ comes back as yod. It earns two
    // messages: one for the unknown name and one for the '@'.
    EXPECT_EQ(parse("[zed, 1] [yod@, 2]", 1, &messages), "zed=1 yod=2");
    ASSERT_NE(messages, nullptr);
    // Messages are appended in order, each ending in a newline, so one buffer can carry the faults
    // of the whole list.
    EXPECT_STREQ(messages,
                 "Unknown name <zed> in [user, share]; May be a Windows user or of another "
                 "domain.\n"
                 "Unknown name <yod> in [user, share]; May be a Windows user or of another "
                 "domain.\n"
                 "Name <yod@> in [user, share] is not a user group name. To use the \"@\" syntax "
                 "for user shares, you must specify a user group name.\n");
    std::free(messages);
}

// Groups written with '@' under SHARES_ADD_UNIX_GROUPS: one entry per member,
// except members an earlier entry produced by name; expansions do not
// record their members.
TEST_F(ShareLists, GroupOwnersExpandIntoTheirMembers) {
    putUserGroup("ops", "bob carol");
    // The word "all" names no single user, so this group has nobody to expand into and is reported
    // as having no members.
    putUserGroup("gall", "all");
    const int expand = SHARES_ADD_UNIX_GROUPS | 1;
    // In [alice, 1] [eng@, 3], alice was already named, so the group adds only bob with 3. In
    // [eng@, 1] [ops@, 2], bob is in both groups and appears twice, with 1 and then 2, because the
    // first expansion did not record him.
    const struct {
        const char *text;
        int options;
        const char *result;
        std::string log;  // a line that must be logged, "" for none
    } cases[] = {
        {"[eng@, 3]", expand, "alice=3 bob=3", ""},
        {"[alice, 1] [eng@, 3]", expand, "alice=1 bob=3", ""},
        {"[eng@, 1] [ops@, 2]", expand, "alice=1 bob=1 bob=2 carol=2", ""},
        {"[gall@, 5] [bob, 1]", expand, "bob=1",
         sharesWherePlain + "user group <gall> with no members is ignored"},
        {"[gall@, 5]", SHARES_STRICT | expand, "fail", ""},
        // An operating-system group without valid users leaves the owners
        // seen: the second entry is refused alike, not as a repeat.
        {"[ghosts/, 1] [ghosts/, 2] [bob, 1]", expand, "bob=1",
         sharesWherePlain + "No valid users defined in Unix group <ghosts/>; ignoring"},
        {"[ghosts/, 1]", SHARES_STRICT | expand, "fail", ""},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        char *messages = nullptr;
        EXPECT_EQ(parse(c.text, c.options, &messages), c.result) << c.text;
        // This guards the ghosts case: a group refused for want of valid users must not be
        // remembered as seen.
        EXPECT_FALSE(LogCapture::saw("cannot be specified more than once")) << c.text;
        if (std::string(c.result) == "fail") {
            EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << c.text;
        } else if (c.log.empty()) {
            for (const auto &line : LogCapture::lines())
                EXPECT_GT(line.first, LOG_WARNING) << c.text << ": " << line.second;
        } else {
            EXPECT_TRUE(LogCapture::saw(c.log)) << c.text;
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.text;
        }
        // The test is for a text that starts with "[gall@". The message reaches the buffer in
        // strict mode as well, although nothing is logged there.
        if (std::string(c.text).rfind("[gall@", 0) == 0) {
            EXPECT_STREQ(messages, "User group <gall> with no members is ignored.\n") << c.text;
        }
        // Cases without a message leave the pointer null, which free accepts.
        std::free(messages);
    }
}

TEST_F(ShareLists, LongEntryIsQuotedShortened) {
    LogCapture log;
    // The entry is 1103 characters long: a bracket, 1100 letters, a comma and a bracket. Its share
    // is missing, so it is refused and quoted.
    const std::string entry = "[" + std::string(1100, 'y') + ",]";
    EXPECT_EQ(parse(("[bob, 1] " + entry).c_str(), 1), "bob=1");
    // The quoted form keeps the first 1018 characters and adds "...]", which makes 1022 in all and
    // still ends in a bracket.
    const std::string kept = entry.substr(0, 1018) + "...]";
    EXPECT_TRUE(LogCapture::saw("Bad share definition <" + kept + "> - define one user share"));
}

TEST_F(ShareLists, UserGroupStoresItsEntries) {
    groupInfoRec *eng = findUserGrp("eng");
    ASSERT_NE(eng, nullptr);
    // The return value is 1 for success and 0 for failure, unlike the parser's count and -1.
    EXPECT_EQ(doUserGroupShares(eng, "[alice, 3] [default, 1]", sharesFile, &sharesLine, 1), 1);
    ASSERT_EQ(eng->numUserShares, 2);
    EXPECT_STREQ(eng->userShares[0].shareUser, "alice");
    EXPECT_EQ(eng->userShares[0].shares, 3);
    EXPECT_STREQ(eng->userShares[1].shareUser, "default");
    EXPECT_EQ(eng->userShares[1].shares, 1);

    // Storing again replaces the entries; a list that produces none stores none.
    EXPECT_EQ(doUserGroupShares(eng, "[others, 2]", sharesFile, &sharesLine, 1), 1);
    // A lone "others" is dropped by the parser, so the list is empty but the call still succeeds.
    // The two earlier entries are gone.
    EXPECT_EQ(eng->numUserShares, 0);
    EXPECT_EQ(eng->userShares, nullptr);

    // With the strict option the parser fails on the share of 0, and that failure reaches the
    // caller as 0.
    EXPECT_EQ(doUserGroupShares(eng, "[bob, 0]", sharesFile, &sharesLine, SHARES_STRICT | 1), 0);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
}

TEST_F(ShareLists, UserGroupNamingItselfLosesItsEntries) {
    groupInfoRec *eng = findUserGrp("eng");
    ASSERT_NE(eng, nullptr);
    // A valid list is stored first, so the checks below show that a self-reference also removes
    // what the group held before.
    ASSERT_EQ(doUserGroupShares(eng, "[bob, 1]", sharesFile, &sharesLine, 1), 1);
    LogCapture log;
    // The entry for alice is sound, yet the whole list is lost: a group that shares with itself
    // would never resolve to users.
    EXPECT_EQ(doUserGroupSharesNoFile(eng, "[alice, 2] [eng, 1]", &sharesLine, 1), 0);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_EQ(eng->numUserShares, 0);
    EXPECT_EQ(eng->userShares, nullptr);
    EXPECT_TRUE(
        LogCapture::saw("doUserGroupShares(): Recursive user group(eng) reference in user "
                        "share definition,ignored."));
}

}  // namespace

namespace {

// With timing on, each lookup of an owner is timed under its label: the user
// lookup always, then the group lookup its form asks for.
TEST_F(ShareLists, OwnerLookupsAreTimedUnderTheirLabels) {
    // The level is a global shared by the whole test program, so it is saved here and put back at
    // the end.
    const int savedLevel = timeLevel;
    timeLevel = 1;
    // A known user and the word "default" need one lookup. A trailing slash and an unknown plain
    // name each lead to a second one, under different labels.
    const struct {
        const char *name;
        std::vector<const char *> labels;
    } cases[] = {
        {"alice", {"parseShares_getpwnam"}},
        {"default", {"parseShares_getpwnam"}},
        {"staff/", {"parseShares_getpwnam", "parseShares_getprnam"}},
        {"nosuchgroup", {"parseShares_getpwnam", "parseShares_getgrnam"}},
    };
    for (const auto &c : cases) {
        LogCapture log;
        lookupShareOwnerGroup(c.name);
        // Counting the timed lines catches a lookup too many, which the label checks below would
        // not notice.
        int timed = 0;
        for (const auto &line : LogCapture::lines())
            if (line.second.rfind("L0 parseShares_", 0) == 0)
                ++timed;
        EXPECT_EQ(timed, static_cast<int>(c.labels.size())) << c.name;
        for (const char *label : c.labels)
            EXPECT_TRUE(LogCapture::saw(std::string("L0 ") + label + " rtime ")) << c.name;
    }
    timeLevel = savedLevel;
}

}  // namespace
