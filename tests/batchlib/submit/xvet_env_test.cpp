// The modified-environment file of the external check and the snapshot of
// the process environment.
#include "batchlib/submit/xvet_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "tests/batchlib/submit/xvet_fixture.h"
#include "tests/fakes/log_capture.h"

extern char **environ;

namespace {

using xvettest::XvetTest;

std::vector<std::string> envListNames(linkedList *list) {
    std::vector<std::string> out;
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw)
        out.push_back(reinterpret_cast<xvetEnvVarEnt *>(e)->name);
    return out;
}

void envFreeList(linkedList *list) {
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list);) {
        listEntry *next = e->forw;
        std::free(reinterpret_cast<xvetEnvVarEnt *>(e)->name);
        std::free(e);
        e = next;
    }
    list->forw = list->back = reinterpret_cast<listEntry *>(list);
    listDestroy(list, nullptr);
}

class EnvFile : public XvetTest {
  protected:
    // The path names this host, which is known only once the fixture has
    // set up the configuration.
    void SetUp() override {
        XvetTest::SetUp();
        path = xvetDeltaFilePath(1);
    }
    void TearDown() override {
        for (const char *v : {"XVT_FOO", "XVT_BAR", "XVT_EMPTY", "ZJQ_CONTAINER_IMAGE"})
            unsetenv(v);
        XvetTest::TearDown();
    }
    std::string path;
};

TEST_F(EnvFile, LinesSetTheVariablesAndTheJobAttributes) {
    xvettest::writeFile(path,
                        "XVT_FOO=bar\n"
                        "XVT_BAR = \"two words\" # comment\n"
                        "XVT_EMPTY=\n"
                        "no equal sign\n"
                        "ZJQ_CONTAINER_IMAGE=img:1\n"
                        "XVT_FOO=again\n");
    linkedList *list = nullptr;
    xvetModifyEnv(&list, &req);
    EXPECT_STREQ(std::getenv("XVT_FOO"), "again");
    EXPECT_STREQ(std::getenv("XVT_BAR"), "two words");
    ASSERT_NE(std::getenv("XVT_EMPTY"), nullptr);
    EXPECT_STREQ(std::getenv("XVT_EMPTY"), "");
    EXPECT_STREQ(std::getenv("ZJQ_CONTAINER_IMAGE"), "img:1");
    EXPECT_STREQ(findIdValue(req.submitExt, 1083), "img:1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(envListNames(list), (std::vector<std::string>{"XVT_FOO", "XVT_BAR", "XVT_EMPTY",
                                                            "ZJQ_CONTAINER_IMAGE", "XVT_FOO"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    envFreeList(list);

    // Without a file the list comes back empty; without a request only the
    // variable is set.
    xvetModifyEnv(&list, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(envListNames(list).empty());
    envFreeList(list);
    xvettest::writeFile(path, "ZJQ_CONTAINER_IMAGE=other\n");
    freeIdValueList(&req.submitExt);
    xvetModifyEnv(nullptr, nullptr);
    EXPECT_STREQ(std::getenv("ZJQ_CONTAINER_IMAGE"), "other");
}

TEST_F(EnvFile, SavedNamesGrowPastFiftyAndTheFileStays) {
    for (int count : {0, 50, 51, 101}) {
        SCOPED_TRACE(count);
        std::string text;
        for (int i = 0; i < count; ++i) text += "V" + std::to_string(i) + "=x\n";
        if (count == 0)
            std::filesystem::remove(path);
        else
            xvettest::writeFile(path, text);
        ASSERT_EQ(saveXvetEnvContent(), 0);
        ASSERT_NE(xvetSavedEnv, nullptr);
        int n = 0;
        while (xvetSavedEnv[n] != nullptr) {
            EXPECT_EQ(xvetSavedEnv[n], "V" + std::to_string(n));
            ++n;
        }
        EXPECT_EQ(n, count);
        EXPECT_EQ(std::filesystem::exists(path), count > 0);
    }
    for (char **v = xvetSavedEnv; *v != nullptr; ++v) std::free(*v);
    std::free(xvetSavedEnv);
    xvetSavedEnv = nullptr;
}

TEST_F(EnvFile, AnUnsafeFileChangesNothing) {
    const std::string planted = server + "/planted";
    xvettest::writeFile(planted, "XVT_FOO=evil\n");
    ASSERT_EQ(symlink(planted.c_str(), path.c_str()), 0);
    {
        LogCapture log;
        xvetModifyEnv(nullptr, &req);
        EXPECT_TRUE(LogCapture::saw("the changes in it will not be applied"));
    }
    std::filesystem::remove(path);
    xvettest::writeFile(path, "XVT_FOO=evil\n", 0622);
    {
        LogCapture log;
        xvetModifyEnv(nullptr, &req);
        EXPECT_TRUE(LogCapture::saw("the changes in it will not be applied"));
    }
    EXPECT_EQ(std::getenv("XVT_FOO"), nullptr);
    ASSERT_EQ(saveXvetEnvContent(), 0);
    EXPECT_EQ(xvetSavedEnv[0], nullptr);
    std::free(xvetSavedEnv);
    xvetSavedEnv = nullptr;
}

TEST(ProcessEnvironment, SnapshotKeepsTheFirstValueOfAName) {
    setenv("XVT_SNAP", "v1=x", 1);
    hTab table{};
    ASSERT_EQ(saveProcessEnvVars(&table), 0);
    hEnt *ent = h_getEnt_(&table, "XVT_SNAP");
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(static_cast<char *>(ent->data), "v1=x");
    h_releaseTab_(&table);
    EXPECT_EQ(saveProcessEnvVars(nullptr), -1);

    // A name that the environment holds twice.
    char **saved = environ;
    char a[] = "XVT_TWICE=first", b[] = "XVT_TWICE=second", c[] = "NOEQUAL";
    char *twice[] = {a, c, b, nullptr};
    LogCapture log;
    environ = twice;
    const int rc = saveProcessEnvVars(&table);
    environ = saved;
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(table.count, 1);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&table, "XVT_TWICE")->data), "first");
    EXPECT_TRUE(LogCapture::saw("saveProcessEnvVars(): XVT_TWICE=second appears once again"));
    h_releaseTab_(&table);
    unsetenv("XVT_SNAP");
}

}  // namespace
