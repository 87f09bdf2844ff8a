// Tests of included shared files, the image-list release functions and the
// small settings.
#include "baselib/conf/shared_include.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/hash_table.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "winlib/qwz_errno.h"

namespace {

struct IncludeCapture {
    IncludeCapture() {
        static int n = 0;
        testing::internal::CaptureStderr();
        logMessage(LOG_ERR, "include capture %d", ++n);
        testing::internal::GetCapturedStderr();
        log = std::make_unique<ConsoleLogCapture>();
    }
    std::string take() { return log->take(); }
    bool available() const { return log->available(); }
    std::unique_ptr<ConsoleLogCapture> log;
};

struct Flags {
    int models = 0, resources = 0, clusters = 0, types = 0;
};

class IncludedFile : public testing::Test {
  protected:
    void SetUp() override {
        freeResTable();
        ASSERT_EQ(initResTable(), 0);
        qwzInfoRec.nTypes = 0;
        qwzInfoRec.nModels = 0;
    }
    void TearDown() override { freeResTable(); }
    int read(const std::string &inc, Flags *f) {
        return qwz_readIncludeshared("zqv.shared", 7, inc.c_str(), &f->models, &f->resources,
                                     &f->clusters, &f->types);
    }
    TempDir dir;
};

TEST_F(IncludedFile, SectionsAreReadAndFlagged) {
    std::string inc =
        dir.write("models.inc",
                  "#include \"/etc/hosts\"\n"                                       // 1
                  "Begin HostModel\nMODELNAME CPUFACTOR\nPC1 2.0\nEnd HostModel\n"  // 2-5
                  "Begin HostType\nTYPENAME\nNT\nEnd HostType\n"                    // 6-9
                  "Begin Resource\nRESOURCENAME TYPE\nEnd Resource\n"               // 10-12
                  "Begin Cluster\nCLUSTERNAME\nEnd Cluster\n"                       // 13-15
                  "Begin Mystery\nEnd Mystery\n"                                    // 16-17
                  "Begin Host\nHOSTNAME\nEnd Host\n");                              // 18-20
    Flags f;
    f.clusters = 1;  // flags are never cleared
    IncludeCapture log;
    ASSERT_TRUE(log.available());
    EXPECT_EQ(read(inc, &f), 0);
    std::string text = log.take();
    EXPECT_EQ(f.models, 1);
    EXPECT_EQ(f.types, 1);
    EXPECT_EQ(f.resources, 1);
    EXPECT_EQ(f.clusters, 1);
    EXPECT_EQ(qwzInfoRec.nModels, 1);
    EXPECT_EQ(qwzInfoRec.nTypes, 1);
    EXPECT_LOGGED(log, text,
                  "getBeginLineFilterInclude(): " + inc +
                      " around line 1: Cannot use #include syntax in a file that is already "
                      "included in configuration. #include line ignored.");
    EXPECT_LOGGED(
        log, text,
        "qwz_readIncludeshared(): " + inc + "(16): Invalid section name Mystery; ignoring section");
    EXPECT_LOGGED(log, text,
                  "qwz_readIncludeshared(): " + inc +
                      "(18): section Host no longer needed in this version, ignored");
}

TEST_F(IncludedFile, EmptyOrFailedSectionsLeaveFlagsDown) {
    std::string inc = dir.write("cl.inc",
                                "Begin Cluster\nEnd Cluster\n"
                                "Begin HostType\nTYPENAME = NT\nEnd HostType\n");
    Flags f;
    EXPECT_EQ(read(inc, &f), 0);
    EXPECT_EQ(f.clusters, 0);
    EXPECT_EQ(f.types, 0);
}

TEST_F(IncludedFile, UnbalancedFileIsNotRead) {
    std::string inc = dir.write("bad.inc",
                                "Begin HostType\nTYPENAME\nNT\nEnd HostType\n"
                                "Begin HostModel\nMODELNAME CPUFACTOR\nPC1 2.0\n");
    Flags f;
    IncludeCapture log;
    EXPECT_EQ(read(inc, &f), 0);
    std::string text = log.take();
    EXPECT_EQ(f.types, 0);
    EXPECT_EQ(qwzInfoRec.nTypes, 0);
    EXPECT_LOGGED(log, text,
                  "qwz_readIncludeshared(): " + inc +
                      " around line 7: Section HostModel incomplete in include file.");
}

TEST_F(IncludedFile, MissingFileIsReportedWithTheIncludingLine) {
    std::string inc = dir.path() + "/none.inc";
    Flags f;
    IncludeCapture log;
    EXPECT_EQ(read(inc, &f), 0);
    EXPECT_EQ(qwzerrno, QWZE_NO_FILE);
    std::string text = log.take();
    EXPECT_LOGGED(log, text,
                  "qwz_readIncludeshared(): zqv.shared around line 7: Cannot open included "
                  "configuration file <" +
                      inc +
                      "> due to the following error: No such file or directory. #include "
                      "line ignored.");
}

TEST_F(IncludedFile, IncludeLinePathsAreChecked) {
    std::string inc = dir.write("t.inc", "Begin HostType\nTYPENAME\nNT\nEnd HostType\n");
    struct Case {
        std::string text;  // after the #include word
        int result;
        int types;
    } cases[] = {
        {" \"" + inc + "\"", 1, 1},
        {" \"relative/t.inc\"", 0, 0},
        {" " + inc, 0, 0},
        {"", 0, 0},
        {" \"" + dir.path() + "/absent.inc\"", 0, 0},
    };
    for (const Case &c : cases) {
        qwzInfoRec.nTypes = 0;
        Flags f;
        int line = 3;
        EXPECT_EQ(readSharedInclude(nullptr, &line, "zqv.shared", c.text.c_str(), &f.models,
                                    &f.resources, &f.clusters, &f.types),
                  c.result)
            << c.text;
        EXPECT_EQ(f.types, c.types) << c.text;
    }
}

// ---- Image lists ----

char *dupText(const char *s) {
    return strdup(s);
}

void fillImage(dockerImage *img, const char *name, int versions) {
    img->imageName = dupText(name);
    img->versionNum = versions;
    img->versions = static_cast<dockerImageVersion *>(calloc(versions, sizeof(dockerImageVersion)));
    for (int v = 0; v < versions; ++v) {
        img->versions[v].version = dupText("1.0");
        img->versions[v].bitMapLen = 2;
        img->versions[v].hostBitMap = static_cast<unsigned int *>(calloc(2, sizeof(unsigned int)));
    }
}

TEST(ImageLists, ClusterListIsReleasedWhole) {
    auto *cls = static_cast<clsDockerImgs *>(calloc(1, sizeof(clsDockerImgs)));
    cls->hostNum = 2;
    cls->hosts = static_cast<char **>(calloc(2, sizeof(char *)));
    cls->hosts[0] = dupText("hostA");
    cls->hosts[1] = dupText("hostB");
    cls->imageNum = 2;
    cls->images = static_cast<dockerImage *>(calloc(2, sizeof(dockerImage)));
    fillImage(&cls->images[0], "centos", 3);
    fillImage(&cls->images[1], "ubuntu", 3);
    // The leak checker proves that every text, bit map and array is released.
    freeClsDockerImgs(&cls);
    EXPECT_EQ(cls, nullptr);
    freeClsDockerImgs(&cls);
    freeClsDockerImgs(nullptr);
}

TEST(ImageLists, FieldReleaseAndCounts) {
    clsDockerImgs cls{};
    cls.hostNum = 1;
    cls.hosts = static_cast<char **>(calloc(1, sizeof(char *)));
    cls.hosts[0] = dupText("h");
    cls.imageNum = 1;
    cls.images = static_cast<dockerImage *>(calloc(1, sizeof(dockerImage)));
    fillImage(&cls.images[0], "img", 1);
    freeClsDockerImgsFields(&cls);
    EXPECT_EQ(cls.hosts, nullptr);
    EXPECT_EQ(cls.images, nullptr);
    EXPECT_EQ(cls.hostNum, 1);  // the cluster record keeps its counts
    EXPECT_EQ(cls.imageNum, 1);

    hostDockerImgs host{};
    host.imageNum = 1;
    host.images = static_cast<dockerImage *>(calloc(1, sizeof(dockerImage)));
    fillImage(&host.images[0], "img", 2);
    freeHostDockerImgsFields(&host);
    EXPECT_EQ(host.images, nullptr);
    EXPECT_EQ(host.imageNum, 0);

    dockerImage img{};
    fillImage(&img, "img", 2);
    freeDockerImageFields(&img);
    EXPECT_EQ(img.imageName, nullptr);
    EXPECT_EQ(img.versions, nullptr);
    EXPECT_EQ(img.versionNum, 0);

    auto *ver = static_cast<dockerImageVersion *>(calloc(1, sizeof(dockerImageVersion)));
    ver->version = dupText("2");
    ver->bitMapLen = 1;
    ver->hostBitMap = static_cast<unsigned int *>(calloc(1, sizeof(unsigned int)));
    freeDockerImageVersion(&ver);
    EXPECT_EQ(ver, nullptr);

    auto *one = static_cast<dockerImage *>(calloc(1, sizeof(dockerImage)));
    fillImage(one, "x", 1);
    freeDockerImage(&one);
    EXPECT_EQ(one, nullptr);

    auto *h = static_cast<hostDockerImgs *>(calloc(1, sizeof(hostDockerImgs)));
    freeHostDockerImgs(&h);
    EXPECT_EQ(h, nullptr);
}

// ---- Settings ----

TEST(SmallSettings, PortRanges) {
    struct Case {
        const char *text;
        int valid;
    } cases[] = {
        {nullptr, 1},     {"80-90", 0},     {"2000-3000", 1}, {"3000-2000", 0}, {"2000-70000", 0},
        {"1024-1024", 1}, {"1023-2000", 0}, {"garbage", 0},   {"2000", 0},      {"2000-65535", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidPortRange(c.text), c.valid) << (c.text ? c.text : "null");
}

TEST(SmallSettings, StoredValuesAndDefaults) {
    EXPECT_EQ(getMasterInfoFlag(), 0);
    EXPECT_EQ(getDockerImgUpdateInterval(), 0);
    EXPECT_EQ(getConfReaderOption(), 0);
    EXPECT_EQ(getResourceMapOption(), -1);
    setMasterInfoFlag(3);
    EXPECT_EQ(getMasterInfoFlag(), 1);
    setMasterInfoFlag(2);
    EXPECT_EQ(getMasterInfoFlag(), 0);
    setDockerImgUpdateInterval(30);
    EXPECT_EQ(getDockerImgUpdateInterval(), 30);
    setConfReaderOption(5);
    EXPECT_EQ(getConfReaderOption(), 5);
    setResourceMapOption(0);
    EXPECT_EQ(getResourceMapOption(), 0);
}

TEST(SmallSettings, DockerEntry) {
    EXPECT_EQ(hasDockerEntry(nullptr), 0);
    hTab tab;
    h_initTab(&tab, 4);
    EXPECT_EQ(hasDockerEntry(&tab), 0);
    h_addEnt_(&tab, "Docker", nullptr);
    EXPECT_EQ(hasDockerEntry(&tab), 0);
    h_addEnt_(&tab, "docker", nullptr);
    EXPECT_EQ(hasDockerEntry(&tab), 1);
    h_releaseTab_(&tab);
}

}  // namespace
