// Tests of the shared-file and cluster-file readers: the fixture shared file
// with its include, missing sections, refusals and the cluster-file framing.
#include "baselib/conf/shared_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"
#include "winlib/qwz_errno.h"

namespace {

// Starts a log capture whose probe cannot be taken for a repeated line.
struct Capture {
    Capture() {
        static int n = 0;
        testing::internal::CaptureStderr();
        logMessage(LOG_ERR, "shared file capture %d", ++n);
        testing::internal::GetCapturedStderr();
        log = std::make_unique<ConsoleLogCapture>();
    }
    std::string take() { return log->take(); }
    bool available() const { return log->available(); }
    std::unique_ptr<ConsoleLogCapture> log;
};

std::vector<std::string> rowNames(int first) {
    std::vector<std::string> names;
    for (int i = first; i < qwzInfoRec.nRes; ++i) names.push_back(qwzInfoRec.resTable[i].name);
    return names;
}

TEST(SharedFile, FixtureWithIncludedModels) {
    TempDir dir;
    std::string path = copySharedFixture(dir);
    std::string models = fixturePath("conf/cluster/zqv.shared.models");
    Capture log;
    ASSERT_TRUE(log.available());
    sharedConf *conf = qwz_readshared(path.c_str());
    std::string text = log.take();
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(qwzerrno, 0);
    EXPECT_EQ(conf->qwzinfo, &qwzInfoRec);

    // Clusters: columns by name, "-" servers empty, the duplicate dropped.
    ASSERT_EQ(conf->numClusters, 2);
    EXPECT_STREQ(conf->clusterNames[0], "c1");
    EXPECT_STREQ(conf->servers[0], "hostA hostB");
    EXPECT_STREQ(conf->clusterNames[1], "c2");
    EXPECT_STREQ(conf->servers[1], "");

    ASSERT_EQ(qwzInfoRec.nTypes, 2);
    EXPECT_STREQ(qwzInfoRec.hostTypes[0], "NTX86");
    EXPECT_STREQ(qwzInfoRec.hostTypes[1], "NTX64");

    // Models come from the included file only.
    ASSERT_EQ(qwzInfoRec.nModels, 3);
    EXPECT_STREQ(qwzInfoRec.hostArchs[0], "x86");
    EXPECT_STREQ(qwzInfoRec.hostArchs[1], "x86_64");
    EXPECT_STREQ(qwzInfoRec.hostArchs[2], "");
    EXPECT_FLOAT_EQ(qwzInfoRec.cpuFactor[2], 11.0f);

    // Accepted resources, the new index, then the predefined external ones.
    EXPECT_EQ(rowNames(36), (std::vector<std::string>{"gpu_util", "winapp", "os_build", "licenses",
                                                      "netio", "nprocs", "ncores", "nthreads"}));
    EXPECT_EQ(qwzInfoRec.resTable[36].flags, 0x46);
    EXPECT_EQ(qwzInfoRec.numIndx, 13);
    EXPECT_EQ(qwzInfoRec.numUsrIndx, 2);
    EXPECT_EQ(qwzInfoRec.resTable[10].interval, 30);  // mem redefined by newindex

    // Every message names its function, the file and the line.
    const std::string expected[] = {
        "do_Clusters: " + path + " around line 9: Ignoring duplicate cluster c1",
        "do_HostTypes: " + path +
            "(16): illegal character (one of ,.!-=+*/[]@:&|{}'`\"), ignoring type LINUX-64",
        "do_HostTypes: " + path + " around line 17: host type NTX86 multiply defined",
        "getBeginLineFilterInclude(): " + models +
            " around line 1: Cannot use #include syntax in a file that is already included in "
            "configuration. #include line ignored.",
        "do_HostModels: " + models + "(5): Bad cpuFactor for host model PC300, ignoring line",
        "do_HostModels: " + models + "(6): Bad cpuFactor for host model PC350, ignoring line",
        "do_HostModels: " + models + " around line 7: Duplicate host architecture type found",
        "do_HostModels: " + models + "(9): illegal character (one of",
        "do_Resources: " + path +
            "(23): INCREASING <Y> is not used by the resource <winapp> with type <BOOLEAN>; "
            "ignoring INCREASING",
        "do_Resources: " + path +
            "(26): Resource name mem reserved or previously defined. Ignoring line",
        "do_Resources: " + path + "(27): Resource name <2gpu> begun with a digit is illegal",
        "do_Resources: " + path + "(28): illegal character (one of",
        "do_Resource: " + path + "(29): Batch built-in resource <slots> cannot be defined",
        "do_Resources: " + path + "(30): No INCREASING specified for a numeric resource <scratch>",
        "do_Resources: " + path + "(31): INTERVAL <0> for resource <disk> should be a integer",
        "do_Resources: " + path +
            "(32): values do not match keys for section resource, ignoring line",
        "qwz_readshared: " + path + "(35): section Host no longer needed in this version, ignored",
        "do_Index: " + path +
            "(42): Name mem reserved or previously defined; overriding previous index definition",
        "do_Index: " + path + "(43): Name ncpus is not a dynamic resource; ignored",
        "qwz_readshared: " + path + "(47): Invalid section name Licenses; ignoring section",
        "qwz_readshared: " + path + "(52): Section name expected after Begin; ignoring section",
    };
    for (const std::string &m : expected) EXPECT_LOGGED(log, text, m);
    EXPECT_EQ(text.find("section missing or invalid"), std::string::npos) << text;
}

TEST(SharedFile, MissingSectionsAreOnlyLoggedInOrder) {
    TempDir dir;
    std::string path = dir.write("zqv.shared",
                                 "Begin Cluster\nCLUSTERNAME\nc1\nEnd Cluster\n"
                                 "Begin HostModel\nMODELNAME CPUFACTOR = x\nEnd HostModel\n");
    Capture log;
    sharedConf *conf = qwz_readshared(path.c_str());
    std::string text = log.take();
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->numClusters, 1);
    size_t models = text.find(path + ": HostModel section missing or invalid");
    size_t resources = text.find(path + ": Resource section missing or invalid");
    size_t types = text.find(path + ": HostType section missing or invalid");
    ASSERT_NE(models, std::string::npos) << text;
    ASSERT_NE(resources, std::string::npos) << text;
    ASSERT_NE(types, std::string::npos) << text;
    EXPECT_LT(models, resources);
    EXPECT_LT(resources, types);
    EXPECT_EQ(text.find("Cluster section missing"), std::string::npos);
    EXPECT_LOGGED(log, text,
                  "do_HostModels: File " + path +
                      " at line 6: Horizontal HostModel section not implemented yet");
    // Without a Resource section the predefined external resources still follow.
    EXPECT_EQ(rowNames(36), (std::vector<std::string>{"nprocs", "ncores", "nthreads"}));
}

TEST(SharedFile, ReadingAgainStartsFromEmpty) {
    TempDir dir;
    std::string path = copySharedFixture(dir);
    ASSERT_NE(qwz_readshared(path.c_str()), nullptr);
    sharedConf *conf = qwz_readshared(path.c_str());
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->numClusters, 2);
    EXPECT_EQ(qwzInfoRec.nTypes, 2);
    EXPECT_EQ(qwzInfoRec.nModels, 3);
    EXPECT_EQ(qwzInfoRec.nRes, 44);
    EXPECT_EQ(qwzInfoRec.numIndx, 13);
}

TEST(SharedFile, RefusedPaths) {
    TempDir dir;
    std::string missing = dir.path() + "/absent.shared";
    struct Case {
        const char *path;
        std::string message;
    } cases[] = {
        {nullptr, "qwz_readshared: filename is NULL"},
        {missing.c_str(), "qwz_readshared: Can't open configuration file <" + missing + ">."},
    };
    for (const Case &c : cases) {
        Capture log;
        EXPECT_EQ(qwz_readshared(c.path), nullptr);
        EXPECT_EQ(qwzerrno, QWZE_NO_FILE);
        std::string text = log.take();
        EXPECT_LOGGED(log, text, c.message);
    }
}

// ---- Cluster file ----

struct ClusterRun {
    clusterConf *conf;
    std::string log;
    std::string path;
    int err;
};

ClusterRun readCluster(const std::string &text, int requireAdmins) {
    static TempDir dir;
    static int n = 0;
    ClusterRun r;
    r.path = dir.write("zqv.cluster.t" + std::to_string(++n), text);
    if (qwzInfoRec.resTable == nullptr) {
        EXPECT_EQ(initResTable(), 0);
    }
    Capture log;
    r.conf = qwz_readcluster_ex(r.path.c_str(), &qwzInfoRec, requireAdmins);
    r.err = qwzerrno;
    r.log = log.take();
    return r;
}

TEST(ClusterFile, FramingMessagesAndSkippedSections) {
    ClusterRun r = readCluster(
        "Begin RemoteClusters\nCLUSTERNAME\nc9\nEnd RemoteClusters\n"  // 1-4
        "Begin Bogus\nx\nEnd Bogus\n"                                  // 5-7
        "Begin\nEnd\n"                                                 // 8-9
        "Begin ClusterManager\nMANAGER\nmgr\nEnd ClusterManager\n"     // 10-13
        "Begin ClusterManager\nMANAGER\nother\nEnd ClusterManager\n",  // 14-17
        0);
    const std::string &p = r.path;
    EXPECT_NE(
        r.log.find("qwz_readcluster " + p + "(5): Invalid section name Bogus, ignoring section"),
        std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("qwz_readclusterfname: " + p +
                         "(8): Keyword expected after Begin. Ignoring section"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("qwz_readcluster: " + p +
                         "(14): More than one ClusterManager section defined; ignored."),
              std::string::npos)
        << r.log;
    EXPECT_EQ(r.log.find("RemoteClusters"), std::string::npos) << r.log;
    // No hosts: the read still gives the record, after saying so.
    ASSERT_NE(r.conf, nullptr);
    EXPECT_EQ(r.conf, clusterConfRec);
    EXPECT_EQ(r.conf->clinfo, &clusterConfInfoRec);
    EXPECT_EQ(r.conf->numHosts, 0);
    EXPECT_NE(r.log.find("qwz_readcluster: " + p + "(17): No hosts configured."), std::string::npos)
        << r.log;
}

TEST(ClusterFile, AdministratorsRequiredOrNot) {
    const std::string noAdmins = "Begin Parameters\nEXINTERVAL = 15\nEnd Parameters\n";
    ClusterRun required = readCluster(noAdmins, 1);
    EXPECT_EQ(required.conf, nullptr);
    EXPECT_NE(required.err, 0);
    EXPECT_NE(required.log.find("qwz_readcluster: " + required.path +
                                "(3): ClusterAdmins section missing or not valid"),
              std::string::npos)
        << required.log;

    ClusterRun optional = readCluster(noAdmins, 0);
    EXPECT_NE(optional.conf, nullptr);
    EXPECT_EQ(optional.log.find("ClusterAdmins section missing"), std::string::npos);
}

TEST(ClusterFile, RequiredAdministratorsComeFromTheFirstGoodSection) {
    const std::string admins = "Begin ClusterAdmins\nADMINISTRATORS\nzqvadm\nEnd ClusterAdmins\n";
    const std::string rootOnly = "Begin ClusterAdmins\nADMINISTRATORS\nroot\nEnd ClusterAdmins\n";
    struct Case {
        std::string text;
        bool result;
    } cases[] = {
        {admins, true},
        {rootOnly, false},
        // The second ClusterAdmins section never reaches the administrator reader.
        {admins + rootOnly, true},
        {rootOnly + admins, false},
    };
    for (const Case &c : cases) {
        ClusterRun r = readCluster(c.text, 1);
        EXPECT_EQ(r.conf != nullptr, c.result) << c.text << r.log;
        if (r.conf) {
            ASSERT_EQ(clusterConfInfoRec.numAdmins, 1) << c.text;
            EXPECT_STREQ(clusterConfInfoRec.admins[0], "zqvadm");
        }
    }
}

TEST(ClusterFile, FailedSectionFailsTheReadOnlyWithHosts) {
    const std::string badParams = "Begin Parameters\nEXINTERVAL\n15\nEnd Parameters\n";
    const std::string hosts =
        "Begin Host\nHOSTNAME MODEL TYPE RESOURCES\nlocalhost PC200 NTX86 -\nEnd Host\n";
    struct Case {
        std::string text;
        bool result;
    } cases[] = {
        {badParams + hosts, false},
        {hosts + badParams, false},
        {badParams, true},  // no hosts: the record, after the no-hosts message
        {hosts, true},
    };
    for (const Case &c : cases) {
        ClusterRun r = readCluster(c.text, 0);
        EXPECT_EQ(r.conf != nullptr, c.result) << c.text << r.log;
        if (c.text.find("Begin Host") != std::string::npos) {
            ASSERT_NE(clusterConfRec, nullptr);
            EXPECT_EQ(clusterConfRec->numHosts, 1) << r.log;
        }
    }
}

TEST(ClusterFile, RefusedArguments) {
    ASSERT_EQ(initResTable(), 0);
    TempDir dir;
    std::string missing = dir.path() + "/zqv.cluster.none";
    struct Case {
        const char *path;
        qwzInfo *info;
        const char *message;
    } cases[] = {
        {nullptr, &qwzInfoRec, "qwz_readcluster: filename is NULL"},
        {"zqv.cluster.x", nullptr, "qwz_readcluster: ZQV information is NULL"},
        {missing.c_str(), &qwzInfoRec, nullptr},
    };
    for (const Case &c : cases) {
        Capture log;
        EXPECT_EQ(qwz_readcluster_ex(c.path, c.info, 0), nullptr);
        EXPECT_EQ(qwzerrno, QWZE_NO_FILE);
        std::string text = log.take();
        if (c.message) {
            EXPECT_LOGGED(log, text, c.message);
        }
    }
    freeResTable();
}

}  // namespace
