// The password store file in a temporary folder.
#include "winlib/password_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

namespace fs = std::filesystem;

// One record as the file holds it: both fields NUL-filled.
std::string storeRecord(const std::string &user, const std::string &passwd) {
    std::string rec(128, '\0');
    rec.replace(0, std::min<std::size_t>(user.size(), 63), user.substr(0, 63));
    rec.replace(64, std::min<std::size_t>(passwd.size(), 64), passwd.substr(0, 64));
    return rec;
}

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The password of a user, or "<null>" with qwzerrno.
std::string lookup(const char *user) {
    char *text = getPassFromTab(user);
    if (text == nullptr)
        return "<null " + std::to_string(qwzerrno) + ">";
    std::string s(text);
    std::free(text);
    return s;
}

class PasswordStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pwstore.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        store = dir + "/passwd.zqvuser";
        ntResetPasswordStore();
        ntSetIdentityParam("ZQV_PASSWD_DIR", dir.c_str());
    }
    void TearDown() override {
        ntResetPasswordStore();
        for (const char *name :
             {"ZQV_PASSWD_DIR", "ZQV_CONFDIR", "ZQV_SAVE_OLD_FORMAT_PASSWD", "ZQV_USER_DOMAIN"})
            ntSetIdentityParam(name, nullptr);
        fs::remove_all(dir);
    }
    // Moves the file's modification time ahead, as a later writer would.
    void touchLater() {
        struct timespec times[2] = {{std::time(nullptr) + 10, 0}, {std::time(nullptr) + 10, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), times, 0), 0);
    }

    std::string dir, store;
};

TEST_F(PasswordStoreTest, LoadsWholeRecordsAndIgnoresCase) {
    // 300 bytes: two records and a 44-byte piece of a third.
    std::string bytes = storeRecord("Alice", "pw-alice") + storeRecord("bob", "pw-bob") +
                        storeRecord("carol", "pw-carol").substr(0, 44);
    ASSERT_EQ(bytes.size(), 300u);
    writeAll(store, bytes);
    EXPECT_EQ(loadPassword(), 0);
    EXPECT_EQ(lookup("alice"), "pw-alice");
    EXPECT_EQ(lookup("ALICE"), "pw-alice");
    EXPECT_EQ(lookup("Bob"), "pw-bob");
    EXPECT_EQ(lookup("carol"), "<null 119>");
    // Saved back, the file holds the two records, their names in lower case.
    EXPECT_EQ(savePassword(), 0);
    std::string saved = readAll(store);
    ASSERT_EQ(saved.size(), 256u);
    std::string expectAlice = storeRecord("alice", "pw-alice");
    EXPECT_TRUE(saved.substr(0, 128) == expectAlice || saved.substr(128) == expectAlice);
}

TEST_F(PasswordStoreTest, LaterOfTwoRecordsWins) {
    writeAll(store, storeRecord("Dup", "first") + storeRecord("dup", "second"));
    EXPECT_EQ(lookup("dup"), "second");  // the first lookup loads
    EXPECT_EQ(savePassword(), 0);
    EXPECT_EQ(readAll(store), storeRecord("dup", "second"));
}

TEST_F(PasswordStoreTest, GoldenBytesOfOneRecord) {
    // A name in capitals, and a full 64-character text that has no NUL.
    const std::string text64(
        R"x(0-).&)*!*(#)"0''-!/.&0+#,$*$--!''!%'/*&"#+$'#&/(0-).&)*!*(#)"0'')x");
    ASSERT_EQ(text64.size(), 64u);
    EXPECT_EQ(setPassToTab("Alice", text64.c_str()), 0);
    EXPECT_EQ(savePassword(), 0);
    std::string expected = std::string("alice") + std::string(59, '\0') + text64;
    EXPECT_EQ(readAll(store), expected);
    EXPECT_EQ(lookup("alice"), text64);

    // A shorter text is NUL-filled.
    EXPECT_EQ(setPassToTab("alice", "'!%'/*&\"#+$'#&/("), 0);
    EXPECT_EQ(savePassword(), 0);
    EXPECT_EQ(readAll(store), std::string("alice") + std::string(59, '\0') + "'!%'/*&\"#+$'#&/(" +
                                  std::string(48, '\0'));
}

TEST_F(PasswordStoreTest, LongNameIsKeyedByItsFirst63Characters) {
    const std::string name = std::string(63, 'U') + "1234567";
    ASSERT_EQ(name.size(), 70u);
    EXPECT_EQ(setPassToTab(name.c_str(), "secret"), 0);
    EXPECT_EQ(lookup((std::string(63, 'u') + "other tail").c_str()), "secret");
    EXPECT_EQ(lookup(std::string(62, 'u').c_str()), "<null 119>");
    EXPECT_EQ(savePassword(), 0);
    EXPECT_EQ(readAll(store), storeRecord(std::string(63, 'u'), "secret"));
}

TEST_F(PasswordStoreTest, SaveBeforeAnyLoadWritesNothing) {
    EXPECT_EQ(savePassword(), 25);
    EXPECT_EQ(qwzerrno, 25);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PasswordStoreTest, RemovingEntries) {
    writeAll(store, storeRecord("alice", "a") + storeRecord("bob", "b"));
    EXPECT_EQ(removePassFromTab("ALICE"), 0);
    EXPECT_EQ(lookup("alice"), "<null 119>");
    EXPECT_EQ(removePassFromTab("alice"), -1);
    EXPECT_EQ(qwzerrno, 119);
    // The file keeps the entry until the table is saved.
    EXPECT_EQ(readAll(store).size(), 256u);
    EXPECT_EQ(savePassword(), 0);
    EXPECT_EQ(readAll(store), storeRecord("bob", "b"));
}

TEST_F(PasswordStoreTest, OldFormatMakesASecondEntryWithoutTheDomain) {
    ntSetIdentityParam("ZQV_USER_DOMAIN", "CORP");
    EXPECT_EQ(setPassToTab("CORP\\Alice", "one"), 0);
    EXPECT_EQ(lookup("alice"), "<null 119>");

    ntSetIdentityParam("ZQV_SAVE_OLD_FORMAT_PASSWD", "y");
    EXPECT_EQ(setPassToTab("CORP\\Bob", "two"), 0);
    EXPECT_EQ(lookup("corp\\bob"), "two");
    EXPECT_EQ(lookup("bob"), "two");
    // An entry of the shorter name keeps its password.
    EXPECT_EQ(setPassToTab("carol", "own"), 0);
    EXPECT_EQ(setPassToTab("CORP\\carol", "three"), 0);
    EXPECT_EQ(lookup("carol"), "own");
    // A domain that is not a user domain is kept.
    EXPECT_EQ(setPassToTab("OTHER\\dave", "four"), 0);
    EXPECT_EQ(lookup("dave"), "<null 119>");
    EXPECT_EQ(savePassword(), 0);
    EXPECT_EQ(readAll(store).size(), 6 * 128u);
}

TEST_F(PasswordStoreTest, ChangedFileIsReloadedForMissingNames) {
    writeAll(store, storeRecord("alice", "old"));
    EXPECT_EQ(lookup("alice"), "old");
    // Another process rewrites the file.
    writeAll(store, storeRecord("alice", "new") + storeRecord("bob", "b"));
    touchLater();
    // A name the table holds is answered from it; a missing one reloads.
    EXPECT_EQ(lookup("alice"), "old");
    EXPECT_EQ(lookup("bob"), "b");
    EXPECT_EQ(lookup("alice"), "new");
    // Setting reloads a changed file first, so the other writer's entries stay.
    writeAll(store, storeRecord("carol", "c"));
    touchLater();
    ntSetIdentityParam("ZQV_PASSWD_DIR", "/nonexistent");  // the path stays
    EXPECT_EQ(setPassToTab("dave", "d"), 0);
    EXPECT_EQ(savePassword(), 0);
    EXPECT_EQ(readAll(store).size(), 256u);
    EXPECT_EQ(lookup("carol"), "c");
}

TEST_F(PasswordStoreTest, StoreDirectorySettings) {
    ntSetIdentityParam("ZQV_PASSWD_DIR", nullptr);
    EXPECT_EQ(loadPassword(), -1);
    EXPECT_EQ(qwzerrno, 25);
    EXPECT_EQ(lookup("alice"), "<null 80>");
    EXPECT_EQ(savePassword(), 25);

    ntSetIdentityParam("ZQV_CONFDIR", dir.c_str());
    writeAll(store, storeRecord("alice", "a"));
    EXPECT_EQ(lookup("alice"), "a");
}

TEST_F(PasswordStoreTest, SaveAfterAFailedLoadKeepsTheFile) {
    // A store that cannot be opened (a link to itself) is not replaced by
    // the empty table.
    ASSERT_EQ(symlink("passwd.zqvuser", store.c_str()), 0);
    EXPECT_EQ(loadPassword(), -1);
    EXPECT_EQ(qwzerrno, 80);
    EXPECT_EQ(setPassToTab("alice", "a"), -1);
    EXPECT_EQ(qwzerrno, 80);
    EXPECT_EQ(savePassword(), 80);
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.c_str() + std::string(".tmp"))));
}

TEST_F(PasswordStoreTest, WrittenFileIsOwnerOnlyAndLinksAreNotFollowed) {
    const std::string victim = dir + "/victim";
    writeAll(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), (store + ".tmp").c_str()), 0);
    mode_t savedMask = umask(0);
    EXPECT_EQ(setPassToTab("alice", "a"), 0);
    EXPECT_EQ(savePassword(), 0);
    umask(savedMask);
    EXPECT_EQ(readAll(victim), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(store.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readAll(store), storeRecord("alice", "a"));

    // secureFile itself: a link or a file in the name's place is replaced
    // by a new owner-only file.
    const std::string path = dir + "/secure";
    for (bool link : {true, false}) {
        SCOPED_TRACE(link);
        fs::remove(path);
        if (link)
            ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        else
            writeAll(path, "old contents");
        FILE *fp = secureFile(path.c_str());
        ASSERT_NE(fp, nullptr);
        std::fputs("new", fp);
        std::fclose(fp);
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(readAll(victim), "keep me");
    }
    EXPECT_EQ(secureFile((dir + "/no/such/folder").c_str()), nullptr);
}

TEST_F(PasswordStoreTest, SafeRename) {
    const std::string from = dir + "/from", to = dir + "/to";
    // Onto a new name.
    writeAll(from, "1");
    EXPECT_EQ(saferename(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(readAll(to), "1");
    EXPECT_FALSE(fs::exists(from));
    // Over an existing file (and an old backup): no backup is left.
    writeAll(from, "2");
    writeAll(to + ".bak", "stale");
    EXPECT_EQ(saferename(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(readAll(to), "2");
    EXPECT_FALSE(fs::exists(to + ".bak"));
    EXPECT_FALSE(fs::exists(from));
    // A failed move puts the old file back.
    EXPECT_EQ(saferename((dir + "/missing").c_str(), to.c_str()), 80);
    EXPECT_EQ(qwzerrno, 80);
    EXPECT_EQ(readAll(to), "2");
    EXPECT_FALSE(fs::exists(to + ".bak"));
    EXPECT_EQ(saferename((dir + "/missing").c_str(), (dir + "/new").c_str()), 80);
}

}  // namespace
