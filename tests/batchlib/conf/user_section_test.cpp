// The User section of the users file, read through the users reader: the
// five limits, repeated and long names, the '@' and '/' suffixes, group and
// "default" rows, and the section frame.
#include "batchlib/conf/users_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_results.h"
#include "winlib/user_map.h"

namespace {

constexpr float kUndef = 2147483648.0f;

// Accounts alice and bob of the local domain.
class UserSection : public ReaderResultsTest {
  protected:
    FakeAccounts accounts{"user alice 1001\nuser bob 1002\n"};
    FakeCluster cluster;

    void SetUp() override {
        ReaderResultsTest::SetUp();
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        unsetenv("ZQV_EXECUTE_DOMAIN");
    }
    void TearDown() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ReaderResultsTest::TearDown();
    }

    usersFileConf *read(const ConfText &file, int options = 1) {
        zjqerrno = -1;
        return zjq_readuser_ex(file.conf(), options, cluster.cluster(), nullptr);
    }
    static const userInfoEnt *user(const usersFileConf *conf, const std::string &name) {
        for (int i = 0; conf != nullptr && i < conf->numUsers; i++)
            if (conf->users[i].user != nullptr && name == conf->users[i].user)
                return &conf->users[i];
        return nullptr;
    }
    static std::vector<std::string> names(const usersFileConf *conf) {
        std::vector<std::string> out;
        for (int i = 0; conf != nullptr && i < conf->numUsers; i++)
            out.emplace_back(conf->users[i].user);
        return out;
    }
    static std::string message(const ConfText &file, int line, const std::string &text) {
        return "do_Users: File " + file.path() + " at line " + std::to_string(line) + ": " + text;
    }
};

std::string usersFile(const std::string &body) {
    return "Begin User\n" + body + "End User\n";
}

TEST_F(UserSection, LimitValues) {
    enum Member { MAX_JOBS, JLP, PEND_JOBS, PEND_SLOTS, PRIORITY };
    const struct {
        const char *key;
        const char *value;
        Member member;
        double expected;
        const char *refusal;  // null: accepted without a message
    } cases[] = {
        {"MAX_JOBS", "0", MAX_JOBS, 0, nullptr},
        {"MAX_JOBS", "2147483646", MAX_JOBS, 2147483646, nullptr},
        {"MAX_JOBS", "-1", MAX_JOBS, INT_MAX, "Invalid value <-1> for key <MAX_JOBS>; ignored."},
        {"MAX_JOBS", "-", MAX_JOBS, INT_MAX, nullptr},
        {"JL/P", "-0.5", JLP, -0.5, nullptr},
        {"JL/P", "2.5", JLP, 2.5, nullptr},
        {"JL/P", "-1", JLP, kUndef, "Invalid value <-1> for key JL/P; ignored."},
        {"MAX_PEND_JOBS", "7", PEND_JOBS, 7, nullptr},
        {"MAX_PEND_JOBS", "x", PEND_JOBS, INT_MAX,
         "Invalid value <x> for key MAX_PEND_JOBS; ignored."},
        {"MAX_PEND_SLOTS", "2147483647", PEND_SLOTS, INT_MAX,
         "Invalid value <2147483647> for key MAX_PEND_SLOTS; ignored."},
        {"PRIORITY", "12", PRIORITY, 12, nullptr},
        {"PRIORITY", "-", PRIORITY, 0, nullptr},
        {"PRIORITY", "-1", PRIORITY, INT_MAX,
         "The value (<-1>) for key PRIORITY must be an integer between 0 and 2147483646. Ignoring "
         "key..."},
        {"PRIORITY", "high", PRIORITY, INT_MAX,
         "The value (<high>) for key PRIORITY must be an integer between 0 and 2147483646. "
         "Ignoring key..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        LogCapture log;
        ConfText file(usersFile(std::string("USER_NAME ") + c.key + "\nalice " + c.value + "\n"));
        const usersFileConf *conf = read(file);
        const userInfoEnt *alice = user(conf, "alice");
        ASSERT_NE(alice, nullptr);
        const double got = c.member == MAX_JOBS     ? double(alice->maxJobs)
                           : c.member == JLP        ? double(alice->procJobLimit)
                           : c.member == PEND_JOBS  ? double(alice->maxPendJobs)
                           : c.member == PEND_SLOTS ? double(alice->maxPendSlots)
                                                    : double(alice->priority);
        EXPECT_EQ(got, c.expected);
        if (c.refusal == nullptr) {
            EXPECT_EQ(zjqerrno, 0);
            EXPECT_TRUE(LogCapture::lines().empty());
        } else {
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
            EXPECT_TRUE(LogCapture::saw(message(file, 3, c.refusal)));
        }
    }
}

TEST_F(UserSection, RepeatedNames) {
    LogCapture log;
    // alice twice in one section; bob again in a second section; g1 and g1@
    // are different names.
    ConfText file(usersFile("USER_NAME MAX_JOBS\nalice 1\nbob 2\nalice 3\nx@ 4\nx 5\n") +
                  usersFile("USER_NAME MAX_JOBS\nbob 6\n"));
    const usersFileConf *conf = read(file, 0);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(LogCapture::saw(
        message(file, 5, "User name <alice> cannot be specified more than once; ignoring line.")));
    EXPECT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(user(conf, "alice")->maxJobs, 1);
    EXPECT_EQ(user(conf, "bob")->maxJobs, 6);
    // A name that is no group keeps its '@'.
    EXPECT_EQ(user(conf, "x@")->maxJobs, 4);
    EXPECT_EQ(user(conf, "x")->maxJobs, 5);
}

TEST_F(UserSection, LongNamesAreRefused) {
    LogCapture log;
    const std::string longest(511, 'u');
    const std::string tooLong(512, 'v');
    ConfText file(usersFile("USER_NAME MAX_JOBS\n" + longest + " 1\n" + tooLong + "@ 2\n"));
    const usersFileConf *conf = read(file, 0);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(LogCapture::saw(message(file, 4,
                                        "The user name <" + tooLong +
                                            "> cannot be longer than 511 characters. Ignoring "
                                            "line.")));
    EXPECT_EQ(names(conf), std::vector<std::string>{longest});
}

// With options, a name that is neither a user nor a group is looked up as
// an operating-system group; "default" only when written with '/'.
TEST_F(UserSection, UnknownNamesAndDefault) {
    const struct {
        int options;
        const char *name;
        bool warned;
    } cases[] = {
        {0, "nobody", false},  {1, "nobody", true},   {1, "alice", false},
        {1, "default", false}, {1, "default/", true}, {4, "nobody", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.options) + " " + c.name);
        LogCapture log;
        ConfText file(usersFile(std::string("USER_NAME MAX_JOBS\n") + c.name + " 1\n"));
        const usersFileConf *conf = read(file, c.options);
        const std::string warning = message(file, 3,
                                            std::string("Unknown user <") + c.name +
                                                ">; Maybe a windows user or of another domain.");
        EXPECT_EQ(LogCapture::saw(warning), c.warned);
        EXPECT_EQ(zjqerrno, c.warned ? ZJQE_ERROR_98 : 0);
        // The line is still stored as a plain user.
        ASSERT_NE(user(conf, c.name), nullptr);
        EXPECT_EQ(user(conf, c.name)->maxJobs, 1);
    }
}

// A configured user group written without '@' is one record under the
// group's name; with option 8 and '@' one record named with the '@'.
TEST_F(UserSection, GroupRecordsUnderTheGroupName) {
    const struct {
        int options;
        const char *line;
        const char *record;
    } cases[] = {
        {1, "g1 3", "g1"},
        {8, "g1@ 3", "g1@"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        emptyReaderTables(false);
        putUserGroup("g1", "alice bob");
        LogCapture log;
        // The reader takes the section after its Begin line.
        ConfText again(usersFile(std::string("USER_NAME MAX_JOBS\n") + c.line + "\n"));
        again.nextLine();
        zjqerrno = 0;
        EXPECT_TRUE(do_Users(again.conf(), again.path().c_str(), &again.lineNum, c.options));
        EXPECT_EQ(zjqerrno, 0);
        const userInfoEnt *record = findUserEnt(c.record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->maxJobs, 3);
        EXPECT_EQ(findUserEnt("alice"), nullptr);
        EXPECT_EQ(again.lineNum, 4);
    }
}

// Group lines: configured user groups (g1 of alice and bob, gall of all)
// and operating-system groups (crew of alice and bob, ghosts of an
// unknown user); each case checks every user record with its MAX_JOBS,
// the group-limits entry and the message.
TEST_F(UserSection, GroupLines) {
    FakeAccounts groups(
        "user alice 1001\nuser bob 1002\ngroup crew 2001 alice bob\ngroup ghosts 2002 "
        "nosuch\n");
    const std::string userGroups =
        "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\ng1 (alice bob)\ngall (all)\nEnd UserGroup\n";
    const struct {
        const char *what;
        int options;
        const char *lines;
        std::vector<std::string> users;  // name=MAX_JOBS, sorted
        const char *limitsOf;            // the group-limits entry, or null
        const char *message;             // logged, or null
    } cases[] = {
        {"members get the values", 1, "g1@ 5\n", {"alice=5", "bob=5"}, "g1", nullptr},
        {"a plain line before keeps its values",
         1,
         "alice 2\ng1@ 5\n",
         {"alice=2", "bob=5"},
         "g1",
         nullptr},
        {"a plain line after replaces them",
         1,
         "g1@ 5\nalice 2\n",
         {"alice=2", "bob=5"},
         "g1",
         nullptr},
        {"without '@' one record", 1, "g1 5\n", {"g1=5"}, nullptr, nullptr},
        {"option 8 one record with '@'", 8, "g1@ 5\n", {"g1@=5"}, nullptr, nullptr},
        {"option 2 every line a group line",
         2,
         "g1 5\nalice 3\n",
         {"alice=3", "bob=5"},
         "g1",
         nullptr},
        {"a group of all",
         1,
         "gall@ 5\n",
         {},
         nullptr,
         "user group <gall> with no members is ignored"},
        // The account lookup knows groups too: only a trailing '/' makes
        // the name an operating-system group.
        {"an operating-system group",
         1,
         "crew/@ 4\n",
         {".\\alice=4", ".\\bob=4"},
         "crew/",
         nullptr},
        {"a group name without '/'", 1, "crew@ 4\n", {"crew@=4"}, nullptr, nullptr},
        {"an operating-system group without valid users",
         1,
         "ghosts/@ 4\nbob 1\n",
         {"bob=1"},
         nullptr,
         "No valid users defined in Unix group <ghosts/>; ignored"},
        {"an operating-system group not made a user group",
         4,
         "crew/@ 4\n",
         {"crew/@=4"},
         nullptr,
         nullptr},
        {"default", 1, "default 1\n", {"default=1"}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ConfText file(userGroups + usersFile(std::string("USER_NAME MAX_JOBS\n") + c.lines));
        const usersFileConf *conf = read(file, c.options);
        ASSERT_NE(conf, nullptr);
        std::vector<std::string> got;
        for (int i = 0; i < conf->numUsers; i++)
            got.push_back(std::string(conf->users[i].user) + "=" +
                          std::to_string(conf->users[i].maxJobs));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.users);
        const hEnt *limits = c.limitsOf != nullptr && h_tabReady_(&nameIndexes.groupLimits)
                                 ? h_getEnt_(&nameIndexes.groupLimits, c.limitsOf)
                                 : nullptr;
        EXPECT_EQ(limits != nullptr, c.limitsOf != nullptr);
        if (limits != nullptr) {
            EXPECT_EQ(static_cast<const userInfoEnt *>(limits->data)->maxJobs,
                      std::stoi(c.users.back().substr(c.users.back().find('=') + 1)));
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(message(file, 8, c.message)));
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        }
        enableNameIndexes(1);  // the group limits go
        disableNameIndexes();
    }
}

// A refused section costs itself, a refused line that line; the rest of
// the file is read.
TEST_F(UserSection, RefusedSectionsAndLinesLetTheFileGoOn) {
    const std::string good = usersFile("USER_NAME MAX_JOBS\nbob 2\n");
    const struct {
        const char *what;
        std::string first;
        int level;
        std::string text;
        int line;
    } cases[] = {
        {"empty", "Begin User\nEnd User\n", LOG_WARNING, "Empty user section", 2},
        {"horizontal", usersFile("MAX_JOBS = 4\n"), LOG_ERR,
         "Horizontal user section not implemented yet; use vertical format; section ignored", 2},
        {"bad key line", usersFile("USER_NAME NOSUCH\nalice 4\n"), LOG_ERR,
         "Keyword line format error for User section; ignoring section", 2},
        {"no user name", usersFile("MAX_JOBS\n4\n"), LOG_ERR,
         "User name required for User section; ignoring section", 2},
        {"values do not fit", usersFile("USER_NAME MAX_JOBS\nalice 4 5\n"), LOG_ERR,
         "Values do not match keys in User section; ignoring line", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ConfText file(c.first + good);
        const usersFileConf *conf = read(file, 0);
        ASSERT_NE(conf, nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        bool seen = false;
        for (const auto &[level, line] : LogCapture::lines())
            seen = seen || (level == c.level && line == message(file, c.line, c.text));
        EXPECT_TRUE(seen);
        EXPECT_EQ(names(conf), std::vector<std::string>{"bob"});
    }
    {
        // A key line alone adds nothing and logs nothing.
        LogCapture log;
        ConfText file(usersFile("USER_NAME MAX_JOBS\n") + good);
        EXPECT_EQ(names(read(file, 0)), std::vector<std::string>{"bob"});
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_TRUE(LogCapture::lines().empty());
    }
    LogCapture log;
    ConfText file("Begin User\nUSER_NAME MAX_JOBS\nalice 4\n");
    const usersFileConf *conf = read(file, 0);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(LogCapture::saw("do_Users: File " + file.path() + " at line 3, premature EOF"));
    EXPECT_EQ(names(conf), std::vector<std::string>{"alice"});
}

}  // namespace
