// The operating-system group lookup: the Linux group database by default, a
// replaceable source, and the one record each lookup overwrites.
#include "winlib/dir_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int sourceCalls = 0;

bool twoGroups(const char *name, unsigned *gid, std::vector<std::string> *members) {
    sourceCalls++;
    if (std::strcmp(name, "eng") == 0) {
        *gid = 70;
        *members = {"alice", "bob"};
        return true;
    }
    if (std::strcmp(name, "ops") == 0) {
        *gid = 71;
        return true;
    }
    return false;
}

TEST(GroupLookup, LinuxDatabaseByDefault) {
    struct group *root = getgrnamRetry("root");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->gr_name, "root");
    EXPECT_EQ(root->gr_gid, 0u);
    ASSERT_NE(root->gr_mem, nullptr);
    EXPECT_EQ(getgrnamRetry("no-such-group-zqv"), nullptr);
    EXPECT_EQ(getgrnamRetry(""), nullptr);
    EXPECT_EQ(getgrnamRetry(nullptr), nullptr);
}

TEST(GroupLookup, SourceRecordAndRetry) {
    GroupLookupSource saved = setGroupLookupSource(twoGroups);
    struct group *eng = getgrnamRetry("eng");
    ASSERT_NE(eng, nullptr);
    EXPECT_STREQ(eng->gr_name, "eng");
    EXPECT_EQ(eng->gr_gid, 70u);
    ASSERT_NE(eng->gr_mem, nullptr);
    EXPECT_STREQ(eng->gr_mem[0], "alice");
    EXPECT_STREQ(eng->gr_mem[1], "bob");
    EXPECT_EQ(eng->gr_mem[2], nullptr);
    // The next lookup overwrites the record; a group without members has an
    // empty list.
    struct group *ops = getgrnamRetry("ops");
    EXPECT_EQ(ops, eng);
    EXPECT_STREQ(ops->gr_name, "ops");
    ASSERT_NE(ops->gr_mem, nullptr);
    EXPECT_EQ(ops->gr_mem[0], nullptr);
    // A missing group is asked for twice.
    sourceCalls = 0;
    EXPECT_EQ(getgrnamRetry("nobody-here"), nullptr);
    EXPECT_EQ(sourceCalls, 2);
    EXPECT_EQ(setGroupLookupSource(saved), twoGroups);
}

}  // namespace
