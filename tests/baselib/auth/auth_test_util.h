// Test tools of the authentication tests: a private folder for site-program
// scripts, a small user table in place of the identity operations, and a
// process layer ready to start children.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "baselib/proc/nt_lib.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace authtest {

// Scheduler users the fake identity operations know, with their IDs.
struct User {
    const char *name;
    int uid;
};
inline const User users[] = {{"alice", 1001}, {"bob", 1002}, {"build admin", 1003}};
// The user the process runs as; null: the process has no scheduler name.
inline const char *currentUser = "alice";

inline int fakeGetZQVUser(char *name, int len) {
    if (currentUser == nullptr)
        return QWZE_BADUSER;
    if (static_cast<int>(std::strlen(currentUser)) >= len)
        return QWZE_BAD_ARGS;
    std::strcpy(name, currentUser);
    return 0;
}
inline int fakeGetZQVUserByUid(int uid, char *name, int len) {
    for (const User &u : users)
        if (u.uid == uid && static_cast<int>(std::strlen(u.name)) < len) {
            std::strcpy(name, u.name);
            return 0;
        }
    return QWZE_BADUSER;
}
inline int fakeGetOSUid(const char *name, int *uid) {
    for (const User &u : users)
        if (std::strcmp(u.name, name) == 0) {
            *uid = u.uid;
            return 0;
        }
    return QWZE_BADUSER;
}

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A private folder (mode 0700) for scripts and their traces, removed at the
// end; ZQV_SERVERDIR names it, the identity operations are the fake ones.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zqvauthXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(initNtLib_(), 0);
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUser_ = fakeGetZQVUser;
        ops->getZQVUserByUid_ = fakeGetZQVUserByUid;
        ops->getOSUid_ = fakeGetOSUid;
        currentUser = "alice";
        for (const char *name : {"ZQV_AUTH", "ZJQ_SUB_ABORT_VALUE", "ZJQ_MANAGERID"})
            unsetenv(name);
        setenv("ZQV_SERVERDIR", dir.c_str(), 1);
        qwzerrno = 0;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes an executable shell script named name into the folder.
    std::string script(const std::string &name, const std::string &body) const {
        std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string file(const std::string &name) const { return readFile(dir + "/" + name); }
    bool exists(const std::string &name) const { return std::filesystem::exists(dir + "/" + name); }

    std::string dir;
};

// Milliseconds the call took.
template <typename F>
long elapsedMs(F &&f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

}  // namespace authtest
