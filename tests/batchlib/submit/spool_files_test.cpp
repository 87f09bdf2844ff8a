// Job spool files against the test master (its batch parameter answer names
// the job spool directory) and the test load-information daemon (the
// cluster name): the spool directory's choice, the unique names, the copy
// and its errors, the removal and the spool host of a spool file name.
#include "batchlib/submit/spool_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakes/fake_params.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

namespace fs = std::filesystem;

std::time_t gSpoolTestNow = 1700000000;
std::vector<int> gSpoolTestPauses;

std::time_t spoolTestClock() {
    return gSpoolTestNow;
}
// The pause of a spool copy: recorded, and the clock moves on.
void spoolTestPause(int seconds) {
    gSpoolTestPauses.push_back(seconds);
    gSpoolTestNow += seconds;
}

std::string readAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SpoolFilesTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        resetSpoolFiles_();
        gSpoolTestNow = 1700000000;
        gSpoolTestPauses.clear();
        setSpoolClock_(spoolTestClock);
        setRetrySleep_(spoolTestPause);
        share = dir_ + "/share";
        fs::create_directories(share + "/fakeclus");
        setBatch(BT_ZJQ_SHAREDIR, share.c_str());
        job = dir_ + "/srv/job";
        fs::create_directories(job);
        std::ofstream(job + "/in.dat") << "line 1\nline 2\n";
        oldCwd = fs::current_path();
        fs::current_path(job);
        ASSERT_NE(getLocalHostOfficialName(), nullptr);
        host = getLocalHostOfficialName();
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        setSpoolClock_(nullptr);
        resetSpoolFiles_();
        QhbTest::TearDown();
    }
    // The unique directory of a copy at the second.
    std::string uniqueDir(const std::string &spoolDir, const char *subdir, std::time_t t) const {
        return spoolDir + "/" + subdir + "/" + host + "." + host + "." + std::to_string(t) + "." +
               std::to_string(getpid());
    }

    std::string share, job, host;
    fs::path oldCwd;
};

TEST_F(SpoolFilesTest, WithoutJobSpoolDirTheClusterShareDirIsUsed) {
    char **r = copyFileToSpool("in.dat", 0);
    ASSERT_NE(r, nullptr) << zjqerrno;
    const std::string expected = uniqueDir(share + "/fakeclus", "zqv_indir", gSpoolTestNow);
    EXPECT_EQ(std::string(r[0]), job + "/in.dat");
    EXPECT_EQ(std::string(r[1]), expected + "/in.dat");
    EXPECT_EQ(readAll(r[1]), "line 1\nline 2\n");
    EXPECT_EQ(fs::status(expected + "/in.dat").permissions() & fs::perms::all,
              fs::perms::owner_all);

    // A command file goes to its own subdirectory; an absolute source stays.
    gSpoolTestNow++;
    r = copyFileToSpool((job + "/in.dat").c_str(), 1);
    ASSERT_NE(r, nullptr) << zjqerrno;
    EXPECT_EQ(std::string(r[0]), job + "/in.dat");
    EXPECT_EQ(std::string(r[1]),
              uniqueDir(share + "/fakeclus", "zqv_cmddir", gSpoolTestNow) + "/in.dat");
    EXPECT_TRUE(gSpoolTestPauses.empty());
}

TEST_F(SpoolFilesTest, JobSpoolDirOfTheMasterTakesItsUnixHalfAndIsKept) {
    const std::string spool = dir_ + "/spool";
    fs::create_directories(spool);
    fakes::installBatchParamsWithSpoolDir(*qhb, "\t" + spool + " |\\\\srv\\spool");
    char **r = copyFileToSpool("in.dat", 0);
    ASSERT_NE(r, nullptr) << zjqerrno;
    EXPECT_EQ(std::string(r[1]), uniqueDir(spool, "zqv_indir", gSpoolTestNow) + "/in.dat");
    EXPECT_STREQ(findSpoolDir("any"), spool.c_str());
    EXPECT_EQ(findSpoolDir(nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);

    // A later answer without one keeps the previous choice, not the share.
    fakes::installBatchParamsWithSpoolDir(*qhb, "");
    gSpoolTestNow++;
    r = copyFileToSpool("in.dat", 0);
    ASSERT_NE(r, nullptr) << zjqerrno;
    EXPECT_EQ(std::string(r[1]), uniqueDir(spool, "zqv_indir", gSpoolTestNow) + "/in.dat");
}

TEST_F(SpoolFilesTest, SecondCopyInTheSameSecondWaitsForTheNext) {
    char **r = copyFileToSpool("in.dat", 0);
    ASSERT_NE(r, nullptr);
    const std::string first = r[1];
    r = copyFileToSpool("in.dat", 0);
    ASSERT_NE(r, nullptr) << zjqerrno;
    EXPECT_EQ(gSpoolTestPauses, std::vector<int>{1});
    EXPECT_EQ(first, uniqueDir(share + "/fakeclus", "zqv_indir", 1700000000) + "/in.dat");
    EXPECT_EQ(std::string(r[1]),
              uniqueDir(share + "/fakeclus", "zqv_indir", 1700000001) + "/in.dat");
    EXPECT_TRUE(fs::exists(first));
}

TEST_F(SpoolFilesTest, RefusedSourcesAndArguments) {
    fs::create_directories(job + "/sub");
    struct Case {
        const char *source;
        int option;
        int err;
    };
    const Case cases[] = {
        {"sub", 0, 152},
        {"missing.dat", 0, 150},
        {"", 0, ZJQE_BAD_ARG},
        {nullptr, 0, ZJQE_BAD_ARG},
        {"in.dat", 2, ZJQE_BAD_ARG},
        {"in.dat", -1, ZJQE_BAD_ARG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source != nullptr ? c.source : "(null)");
        zjqerrno = 0;
        EXPECT_EQ(copyFileToSpool(c.source, c.option), nullptr);
        EXPECT_EQ(zjqerrno, c.err);
    }
    EXPECT_FALSE(fs::exists(share + "/fakeclus/zqv_indir"));
}

TEST_F(SpoolFilesTest, SpoolPathOfMoreThan4094CharactersIsRefused) {
    // A share directory deep enough that the base name decides the length.
    std::string deep = dir_ + "/long";
    while (deep.size() < 3700) deep += "/" + std::string(200, 'd');
    fs::create_directories(deep + "/fakeclus");
    setBatch(BT_ZJQ_SHAREDIR, deep.c_str());
    resetSpoolFiles_();
    const std::string unique = uniqueDir(deep + "/fakeclus", "zqv_indir", gSpoolTestNow);
    const std::size_t fits = 4094 - unique.size() - 1;
    ASSERT_GT(fits, 0u);
    ASSERT_LT(fits, 255u);
    for (std::size_t len : {fits + 1, fits}) {
        SCOPED_TRACE(len);
        const std::string source = job + "/" + std::string(len, 'f');
        std::ofstream(source) << "x";
        testing::internal::CaptureStderr();
        char **r = copyFileToSpool(source.c_str(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        if (len == fits + 1) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(zjqerrno, 152);
            EXPECT_EQ(err, "Spool file name too long. The MAX length is 4094\n");
            // The refusing host stays out of the candidates until they are
            // built anew.
            resetSpoolFiles_();
        } else {
            ASSERT_NE(r, nullptr) << zjqerrno;
            EXPECT_EQ(std::string(r[1]).size(), 4094u);
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(SpoolFilesTest, SpoolHostOfASpoolFileName) {
    struct Case {
        const char *path;
        const char *host;  // null: refused with 35
    };
    const Case cases[] = {
        {"/srv/spool/zqv_indir/a.b.c.a.b.c.1700000000.42/in.dat", "a.b.c"},
        {"/srv/spool/zqv_cmddir/h.h.1700000000.42/job.sh", "h"},
        {"\\\\srv\\spool\\zqv_indir\\a.b.a.b.1.2\\in.dat", "a.b"},
        {"in.dat", nullptr},
        {"/srv/spool/zqv_indir/h.1/in.dat", nullptr},
        {"/srv/spool/zqv_indir/hh.1.2/in.dat", nullptr},
        {"h.h.1.2/in.dat", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        zjqerrno = 0;
        const char *h = getSpoolHostBySpoolFile(c.path);
        if (c.host == nullptr) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
        } else {
            EXPECT_STREQ(h, c.host);
        }
    }
}

TEST_F(SpoolFilesTest, RemovalOfASpoolDirectoryOrFileOnThisHost) {
    char **r = copyFileToSpool("in.dat", 0);
    ASSERT_NE(r, nullptr);
    const std::string unique = fs::path(r[1]).parent_path().string();
    EXPECT_EQ(removeSpoolFile(host.c_str(), unique.c_str()), 0);
    EXPECT_FALSE(fs::exists(unique));
    EXPECT_TRUE(fs::exists(share + "/fakeclus/zqv_indir"));
    // A missing path counts as removed; a file is unlinked.
    EXPECT_EQ(removeSpoolFile(host.c_str(), unique.c_str()), 0);
    EXPECT_EQ(removeSpoolFile(host.c_str(), (job + "/in.dat").c_str()), 0);
    EXPECT_FALSE(fs::exists(job + "/in.dat"));
    zjqerrno = 0;
    EXPECT_EQ(removeSpoolFile(nullptr, unique.c_str()), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(removeSpoolFile(host.c_str(), nullptr), -1);
}

TEST_F(SpoolFilesTest, LocalCopyMakesTwoMissingDirectoriesAtMost) {
    const std::string src = job + "/in.dat";
    EXPECT_EQ(cpLocalFiles(src.c_str(), (dir_ + "/a/b/in.dat").c_str()), 0);
    EXPECT_EQ(readAll(dir_ + "/a/b/in.dat"), "line 1\nline 2\n");
    EXPECT_EQ(cpLocalFiles(src.c_str(), (dir_ + "/a/b/in.dat").c_str()), SPOOL_COPY_EXISTS);
    zjqerrno = 0;
    EXPECT_EQ(cpLocalFiles(src.c_str(), (dir_ + "/x/y/z/in.dat").c_str()), SPOOL_COPY_FAILURE);
    EXPECT_EQ(zjqerrno, ZJQE_SYS_CALL);
    EXPECT_EQ(cpLocalFiles((job + "/none").c_str(), (dir_ + "/a/n.dat").c_str()),
              SPOOL_COPY_FAILURE);
    EXPECT_FALSE(fs::exists(dir_ + "/a/n.dat"));
}

}  // namespace
