// The UserMap section of the users file, its user-list cleaning and the
// user-mapping table.
#include "batchlib/conf/user_mappings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "winlib/user_map.h"

namespace {

struct Mapping {
    std::string local;
    std::string remote;
    std::string direction;
    bool operator==(const Mapping &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Mapping &m) {
    return out << "{" << m.local << "|" << m.remote << "|" << m.direction << "}";
}

// True when exactly this line was logged at this level.
bool logged(int level, const std::string &text) {
    for (const auto &line : LogCapture::lines())
        if (line.first == level && line.second == text)
            return true;
    return false;
}

// Accounts alice and bob; a shared configuration with clusters c1 and c2
// that the reader copies (shallowly) and that is forgotten afterwards.
class UserMapTest : public ::testing::Test {
  protected:
    FakeAccounts accounts{"user alice 1001\nuser bob 1002\n"};
    FakeCluster cluster;
    char c1[3] = "c1";
    char c2[3] = "c2";
    char *names[2] = {c1, c2};
    sharedConf shared{nullptr, 2, names, nullptr};

    // Plain account names are names of the local domain.
    void SetUp() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        unsetenv("ZQV_EXECUTE_DOMAIN");
    }
    void TearDown() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        readerSharedConf = sharedConf{};
    }

    usersFileConf *read(const ConfText &file, sharedConf *withShared) {
        return zjq_readuser_ex(file.conf(), 0, cluster.cluster(), withShared);
    }
    static std::vector<Mapping> mappings(const usersFileConf *users) {
        std::vector<Mapping> out;
        for (int i = 0; users != nullptr && i < users->numUserMapping; i++) {
            const userMapEnt &m = users->userMapping[i];
            out.push_back({m.local, m.remote, m.direction});
        }
        return out;
    }
};

// Lines of one section: Begin on line 1, the key line on line 2, the data
// line on line 3.
TEST_F(UserMapTest, DataLines) {
    const std::string longUser(5000, 'u');
    const struct Case {
        const char *name;
        std::string line;
        std::vector<Mapping> expected;
        int level;            // of the one expected message; -1 for none
        const char *message;  // after "File <path>", the path left out
        int error;
    } cases[] = {
        {"all and a user to a known cluster",
         "(all alice) (u@c2) export",
         {{"all alice ", "u@c2 ", "export"}},
         -1,
         nullptr,
         0},
        {"several remote users, blanks collapsed",
         "bob (  u@c1    v@c2 ) import",
         {{"bob ", "u@c1 v@c2 ", "import"}},
         -1,
         nullptr,
         0},
        {"an unknown local user is dropped alone",
         "(ghost alice) u@c1 import",
         {{"alice ", "u@c1 ", "import"}},
         LOG_WARNING,
         "checkUMapUserEntry: File # at line 3: invalid user or user group name: ghost; "
         "ignoring entry",
         ZJQE_ERROR_98},
        {"all is no user on the remote side and needs no account",
         "alice all@c1 import",
         {{"alice ", "all@c1 ", "import"}},
         -1,
         nullptr,
         0},
        {"direction is case-sensitive",
         "alice u@c2 Export",
         {},
         LOG_ERR,
         "do_UserMapping: File # at line 3: Export is an unknown direction specifier, should "
         "either be import or export",
         ZJQE_ERROR_98},
        {"a remote word without a cluster part",
         "alice u@ import",
         {},
         LOG_WARNING,
         "checkUMapUserEntry: File # at line 3: invalid entry: u@",
         ZJQE_ERROR_98},
        {"a remote word without '@'",
         "alice u export",
         {},
         LOG_WARNING,
         "checkUMapUserEntry: File # at line 3: invalid entry: u",
         ZJQE_ERROR_98},
        {"a remote word at an unknown cluster",
         "alice u@c9 import",
         {},
         LOG_ERR,
         "checkUMapUserEntry: File # UserMap at line 3: c9 is not a recognizable cluster name",
         ZJQE_ERROR_98},
        {"cluster names are exact",
         "alice u@C1 import",
         {},
         LOG_ERR,
         "checkUMapUserEntry: File # UserMap at line 3: C1 is not a recognizable cluster name",
         ZJQE_ERROR_98},
        {"a local list without a known user",
         "ghost u@c1 import",
         {},
         LOG_WARNING,
         "checkUMapUserEntry: File # at line 3: invalid user or user group name: ghost; "
         "ignoring entry",
         ZJQE_ERROR_98},
        {"too few values",
         "alice u@c1",
         {},
         LOG_ERR,
         "do_UserMapping: File # at line 3: Values do not match keys in usermap section; "
         "ignoring line",
         ZJQE_ERROR_98},
        {"a word longer than the line reader's words is kept whole",
         "alice " + longUser + "@c1 import",
         {{"alice ", longUser + "@c1 ", "import"}},
         -1,
         nullptr,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfText file("Begin UserMap\nLOCAL REMOTE DIRECTION\n" + c.line + "\nEnd UserMap\n");
        LogCapture log;
        usersFileConf *users = read(file, &shared);
        ASSERT_NE(users, nullptr);
        EXPECT_EQ(mappings(users), c.expected);
        EXPECT_EQ(zjqerrno, c.error);
        std::vector<std::pair<int, std::string>> messages;
        for (const auto &line : LogCapture::lines())
            if (line.first <= LOG_WARNING)
                messages.push_back(line);
        if (c.message == nullptr) {
            EXPECT_TRUE(messages.empty()) << messages.front().second;
            continue;
        }
        std::string text(c.message);
        text.replace(text.find('#'), 1, file.path());
        ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "" : messages.front().second);
        EXPECT_EQ(messages[0].first, c.level);
        EXPECT_EQ(messages[0].second, text);
    }
}

// Key lines that refuse the section: the lines up to its End are skipped
// and the next section is read.
TEST_F(UserMapTest, KeyLines) {
    const struct Case {
        const char *name;
        const char *body;  // between the Begin line and the End line
        int level;
        const char *message;
    } cases[] = {
        {"empty section", "", LOG_WARNING,
         "do_UserMapping: File # at line 2: Empty usermap section"},
        {"horizontal section", "LOCAL = alice\nREMOTE = u@c1\n", LOG_WARNING,
         "do_UserMapping: File # at line 2: Horizontal usermap section not implemented yet; use "
         "vertical format; section ignored"},
        {"no DIRECTION column", "LOCAL REMOTE\nalice u@c1\n", LOG_ERR,
         "do_UserMapping: File # at line 2: Keyword line format error for section <usermap>; "
         "ignoring section"},
        {"a repeated key", "LOCAL REMOTE LOCAL DIRECTION\nalice u@c1 bob import\n", LOG_ERR,
         "do_UserMapping: File # at line 2: Keyword line format error for section <usermap>; "
         "ignoring section"},
        {"an unknown key", "LOCAL REMOTE DIRECTION OTHER\nalice u@c1 import x\n", LOG_ERR,
         "do_UserMapping: File # at line 2: Keyword line format error for section <usermap>; "
         "ignoring section"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfText file(std::string("Begin UserMap\n") + c.body +
                      "End UserMap\nBegin UserMap\nDIRECTION LOCAL REMOTE\nimport bob v@c2\nEnd "
                      "UserMap\n");
        LogCapture log;
        usersFileConf *users = read(file, &shared);
        ASSERT_NE(users, nullptr);
        EXPECT_EQ(mappings(users), (std::vector<Mapping>{{"bob ", "v@c2 ", "import"}}));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        std::string text(c.message);
        text.replace(text.find('#'), 1, file.path());
        EXPECT_TRUE(logged(c.level, text)) << text;
        EXPECT_FALSE(LogCapture::saw("Invalid section name"));
    }
}

TEST_F(UserMapTest, EndOfFileEndsTheSection) {
    {
        // Right after Begin: nothing is read.
        ConfText file("Begin UserMap\n");
        LogCapture log;
        ASSERT_NE(read(file, &shared), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(
            logged(LOG_ERR, "do_UserMapping: File " + file.path() + " at line 1, premature EOF"));
    }
    {
        // After data lines: what was read stays.
        ConfText file("Begin UserMap\nLOCAL REMOTE DIRECTION\nalice u@c1 import\n");
        LogCapture log;
        usersFileConf *users = read(file, &shared);
        ASSERT_NE(users, nullptr);
        EXPECT_EQ(mappings(users), (std::vector<Mapping>{{"alice ", "u@c1 ", "import"}}));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(logged(LOG_WARNING,
                           "do_UserMapping: File " + file.path() + " at line 3, premature EOF"));
    }
}

// At most 128 mappings over all sections of one read; every line beyond
// is refused with the limit message, and the next read starts afresh.
TEST_F(UserMapTest, MappingLimit) {
    auto section = [](int lines) {
        std::string text = "Begin UserMap\nLOCAL REMOTE DIRECTION\n";
        for (int i = 0; i < lines; i++) text += "alice u" + std::to_string(i) + "@c1 export\n";
        return text + "End UserMap\n";
    };
    // 100 lines on lines 3..102, End on 103; then 30 more on lines 106..135.
    ConfText file(section(100) + section(30));
    LogCapture log;
    usersFileConf *users = read(file, &shared);
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->numUserMapping, 128);
    EXPECT_STREQ(users->userMapping[127].remote, "u27@c1 ");
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    const std::string limit =
        ": the number of configured UserMapping reaches the limit <128>; ignoring the rest "
        "defined";
    std::vector<std::string> refused;
    for (const auto &line : LogCapture::lines())
        if (line.second.find(limit) != std::string::npos) {
            EXPECT_EQ(line.first, LOG_ERR);
            refused.push_back(line.second);
        }
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0], "do_UserMapping: File " + file.path() + " at line 134" + limit);
    EXPECT_EQ(refused[1], "do_UserMapping: File " + file.path() + " at line 135" + limit);

    ConfText small(section(1));
    EXPECT_EQ(mappings(read(small, &shared)),
              (std::vector<Mapping>{{"alice ", "u0@c1 ", "export"}}));
}

TEST_F(UserMapTest, ClustersComeFromTheSharedConfiguration) {
    ConfText file("Begin UserMap\nLOCAL REMOTE DIRECTION\nalice u@c2 export\nEnd UserMap\n");
    {
        // No shared configuration seen yet: no remote word is accepted.
        LogCapture log;
        EXPECT_TRUE(mappings(read(file, nullptr)).empty());
        EXPECT_TRUE(LogCapture::saw("c2 is not a recognizable cluster name"));
    }
    // One given earlier is kept by a read without one.
    ASSERT_EQ(mappings(read(file, &shared)).size(), 1u);
    EXPECT_EQ(mappings(read(file, nullptr)).size(), 1u);
}

TEST_F(UserMapTest, CleaningKeepsAcceptedWordsOnly) {
    LogCapture log;
    char *value = strdup("\tall alice  ghost all ");
    ASSERT_EQ(checkUMapUserEntry(&value, "f", nullptr, 1, 0, 0), 0);
    EXPECT_STREQ(value, "alice ");
    std::free(value);
    value = strdup("ghost");
    ASSERT_EQ(checkUMapUserEntry(&value, "f", nullptr, 1, 1, 0), 0);
    EXPECT_STREQ(value, "");
    std::free(value);
    // Without checks every word is kept.
    value = strdup(" ghost  all ");
    ASSERT_EQ(checkUMapUserEntry(&value, "f", nullptr, 0, 0, 0), 0);
    EXPECT_STREQ(value, "ghost all ");
    std::free(value);
}

TEST(UserMapEntries, AddAndFree) {
    const int before = userMappingTableCount();
    const struct {
        const char *local;
        const char *remote;
    } refused[] = {{nullptr, "u@c1 "}, {"", "u@c1 "}, {"alice ", nullptr}, {"alice ", ""}};
    for (const auto &r : refused) {
        zjqerrno = 7;
        EXPECT_EQ(addUserMapping(r.local, r.remote, "import"), nullptr);
        EXPECT_EQ(zjqerrno, 7);
    }
    EXPECT_EQ(userMappingTableCount(), before);

    char local[] = "alice ";
    userMapEnt *map = addUserMapping(local, "u@c1 ", "import");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(userMappingTableCount(), before + 1);
    EXPECT_EQ(userMappingTableRecord(before), map);
    local[0] = 'X';  // a copy was stored
    EXPECT_STREQ(map->local, "alice ");
    EXPECT_STREQ(map->direction, "import");

    // The texts go to the read's result, which frees them; this record was
    // never handed over, so its texts are freed here and the table keeps
    // an empty record until the next read.
    freeUserMapEnt(map);
    EXPECT_EQ(map->local, nullptr);
    EXPECT_EQ(map->remote, nullptr);
    EXPECT_EQ(map->direction, nullptr);
    freeUserMapEnt(nullptr);
    initUserMapEnt(nullptr);
}

}  // namespace
