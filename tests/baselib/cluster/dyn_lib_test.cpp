// Tests of run-time library loading behind the trust check and of the
// plug-in path search.
#include "baselib/cluster/dyn_lib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Paths the recording check was asked about, and its answer.
std::vector<std::string> &asked() {
    static std::vector<std::string> paths;
    return paths;
}
bool answer = false;

bool recordingCheck(const char *path) {
    asked().push_back(path);
    return answer;
}

// The file the platform loads for a bare library name.
std::string pathOfLibm() {
    void *h = dlopen("libm.so.6", RTLD_NOW);
    if (h == nullptr)
        return "";
    Dl_info info{};
    std::string path;
    if (dladdr(dlsym(h, "cos"), &info) != 0 && info.dli_fname != nullptr)
        path = info.dli_fname;
    dlclose(h);
    return path;
}

TEST(DynLibTest, LibrariesNamedByPathLoadOnlyWhenTrusted) {
    // A bare name goes to the platform's search.
    void *h = openDynLib_("libm.so.6");
    ASSERT_NE(h, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(getDynSym_(h, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(getDynSym_(h, "no_such_entry_point"), nullptr);
    EXPECT_EQ(getDynSym_(nullptr, "cos"), nullptr);
    closeDynLib_(h);
    closeDynLib_(nullptr);

    std::string path = pathOfLibm();
    ASSERT_FALSE(path.empty());
    // No check installed: a path is refused.
    setDynLibTrustCheck_(nullptr);
    EXPECT_EQ(openDynLib_(path.c_str()), nullptr);

    EXPECT_EQ(setDynLibTrustCheck_(recordingCheck), nullptr);
    answer = false;
    EXPECT_EQ(openDynLib_(path.c_str()), nullptr);
    EXPECT_EQ(asked(), std::vector<std::string>{path});

    answer = true;
    h = openDynLib_(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_NE(getDynSym_(h, "sin"), nullptr);
    closeDynLib_(h);
    EXPECT_EQ(openDynLib_("/nonexistent/dir/libnothing.so"), nullptr);
    EXPECT_EQ(openDynLib_(nullptr), nullptr);
    EXPECT_EQ(openDynLib_(""), nullptr);
    EXPECT_EQ(asked().size(), 3u);
    EXPECT_EQ(setDynLibTrustCheck_(nullptr), recordingCheck);
}

TEST(DynLibTest, ThePlatformCheckGuardsPathsFromTheStart) {
    std::string path = pathOfLibm();
    ASSERT_FALSE(path.empty());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (st.st_uid != 0)
        GTEST_SKIP() << "the system's libm is not owned by root here";
    void *h = openDynLib_(path.c_str());
    ASSERT_NE(h, nullptr);
    closeDynLib_(h);

    // The same library copied into a folder everybody may write to is refused.
    char tmpl[] = "/tmp/dynlibopenXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, copy = dir + "/libcopy.so";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    std::string cmd = "cp '" + path + "' '" + copy + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(openDynLib_(copy.c_str()), nullptr);
    unlink(copy.c_str());
    rmdir(dir.c_str());
}

class PluginSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dynlibXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/present.so") << "x";
        std::ofstream(dir + "/D") << "x";
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        (void)chdir("/");
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(PluginSearchTest, FirstExistingPieceOfTheListIsCopied) {
    struct SearchCase {
        std::string list;
        int len;
        int rc;
        std::string result;
    };
    const std::string present = dir + "/present.so";
    const SearchCase cases[] = {
        {" " + dir + "/missing.so \t: \t" + present + " \n", 256, 0, present},
        {present + ":" + dir + "/D", 256, 0, present},
        // A drive letter is split off and tried as a piece of its own.
        {"D:\\zqv\\plugin.dll", 256, 0, "D"},
        {"Q:\\zqv\\plugin.dll", 256, -1, ""},
        // Cut to the buffer length less one.
        {present, 5, 0, present.substr(0, 4)},
        {present, 1, 0, ""},
        {" :: \t :", 256, -1, ""},
        {"", 256, -1, ""},
    };
    for (const SearchCase &c : cases) {
        std::vector<char> buf(static_cast<size_t>(c.len), 'z');
        EXPECT_EQ(getPluginLib(c.list.c_str(), buf.data(), c.len), c.rc) << c.list;
        EXPECT_EQ(std::string(buf.data()), c.result) << c.list;
    }
    char buf[16];
    EXPECT_EQ(getPluginLib(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(getPluginLib(present.c_str(), nullptr, 16), -1);
}

}  // namespace
