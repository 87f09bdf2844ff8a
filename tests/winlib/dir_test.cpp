// The directory walk: entries, the end of the walk and Windows error codes.
#include "winlib/dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "winlib/win_error.h"

namespace {

class DirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dirwalk.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) remove(it->c_str());
        rmdir(root_.c_str());
    }
    std::string makeFile(const std::string &name) {
        std::string path = root_ + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f != nullptr)
            fclose(f);
        made_.push_back(path);
        return path;
    }
    std::string makeDir(const std::string &path) {
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        made_.push_back(path);
        return path;
    }
    std::string root_;
    std::vector<std::string> made_;
};

TEST_F(DirTest, WalksAllEntriesThenEnds) {
    makeFile("a.txt");
    makeFile("b");
    makeDir(root_ + "/sub");

    nt::DIR *dir = nt::opendir(root_.c_str());
    ASSERT_NE(dir, nullptr);
    // Until the first readdir the record holds the search pattern.
    EXPECT_EQ(dir->handle, nullptr);
    EXPECT_EQ(std::string(dir->name), root_ + "\\*.*");

    std::set<std::string> names;
    for (int i = 0; i < 10; ++i) {
        char *name = nt::readdir(dir);
        if (name == nullptr)
            break;
        EXPECT_EQ(name, dir->name);  // the name lives in the record
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a.txt", "b", "sub"}));
    errno = 0;
    EXPECT_EQ(nt::readdir(dir), nullptr);
    EXPECT_EQ(errno, static_cast<int>(win::ERROR_NO_MORE_FILES));
    EXPECT_EQ(nt::closedir(dir), 0);
}

TEST_F(DirTest, FailuresCarryWindowsCodes) {
    std::string file = makeFile("plain");
    struct Case {
        std::string path;
        std::uint32_t code;
    };
    const Case cases[] = {
        {file, win::ERROR_DIRECTORY},
        {root_ + "/missing", win::ERROR_FILE_NOT_FOUND},
        {file + "/below", win::ERROR_PATH_NOT_FOUND},
        {"/" + std::string(251, 'x'), win::ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(nt::opendir(c.path.c_str()), nullptr) << c.path;
        EXPECT_EQ(errno, static_cast<int>(c.code)) << c.path;
    }
}

TEST_F(DirTest, LongestPathFitsTheRecord) {
    // An existing directory path of exactly the longest length, in two
    // components (a name may hold at most 255 characters).
    std::string path = makeDir(root_ + "/" + std::string(200, 'd'));
    path = makeDir(path + "/" + std::string(nt::NT_DIR_PATH_MAX - path.size() - 1, 'e'));
    ASSERT_EQ(path.size(), static_cast<std::size_t>(nt::NT_DIR_PATH_MAX));
    nt::DIR *dir = nt::opendir(path.c_str());
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir->name), path + "\\*.*");
    std::set<std::string> names;
    while (char *name = nt::readdir(dir)) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".", ".."}));
    nt::closedir(dir);
}

TEST_F(DirTest, CloseWithoutWalkFreesTheRecord) {
    nt::DIR *dir = nt::opendir(root_.c_str());
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(nt::closedir(dir), 0);
    EXPECT_EQ(nt::closedir(nullptr), 0);
}

}  // namespace
