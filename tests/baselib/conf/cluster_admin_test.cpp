// Tests of the administrator and Parameters sections, the administrator
// merge rules, the cluster information record, a whole cluster file and the
// search for the local host's cluster.
#include "baselib/conf/cluster_admin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/conf/resources.h"
#include "tests/baselib/conf/cluster_file_test_util.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"
#include "winlib/qwz_errno.h"

namespace {

using namespace clusterfile;

std::string admins() {
    std::string s;
    for (int i = 0; i < clusterConfInfoRec.numAdmins; ++i)
        s += (i ? " " : "") + std::string(clusterConfInfoRec.admins[i]);
    return s;
}

void emptyAdmins() {
    freeClusterConfInfo(&clusterConfInfoRec);
    initClusterConfInfo(&clusterConfInfoRec);
}

// Runs do_Manager over a section body (the Begin line is line 1).
bool readManager(const std::string &body, const char *section, std::string *logText = nullptr,
                 int checkUsers = 0) {
    TempDir dir;
    TextFile f(dir, body, "zqv.cluster.c1");
    int line = 1;
    ConsoleLogCapture log;
    bool ok = do_Manager(f.get(), f.path().c_str(), &line, section, checkUsers);
    std::string text = log.take();
    if (logText)
        *logText = log.available() ? text : "";
    return ok;
}

bool staffGroup(const char *group, std::vector<std::string> *members) {
    if (std::string(group) != "staff")
        return false;
    *members = {"u1", "u2", "u3"};
    return true;
}

class AdminTest : public ::testing::Test {
  protected:
    void SetUp() override { emptyAdmins(); }
    void TearDown() override {
        emptyAdmins();
        getAdmins("", 0);  // release the candidate list
    }
};

TEST_F(AdminTest, ManagerThenAdminsPutsTheManagerFirst) {
    ASSERT_TRUE(readManager("MANAGER\nmgr\nEnd ClusterManager\n", "clustermanager"));
    EXPECT_EQ(admins(), "mgr");
    std::string log;
    ASSERT_TRUE(readManager("ADMINISTRATORS = a1 mgr a2\nEnd ClusterAdmins\n", "clusteradmins"));
    EXPECT_EQ(admins(), "mgr a1 a2");
    EXPECT_STREQ(getLastAdminSection(), "clusteradmins");
    EXPECT_EQ(clusterConfInfoRec.adminIds[0], -1);  // mgr is no user here
}

TEST_F(AdminTest, AdminsThenManagerPutsTheManagerFirst) {
    ASSERT_TRUE(readManager("ADMINISTRATORS\n(a1 a2)\nEnd ClusterAdmins\n", "clusteradmins"));
    EXPECT_EQ(admins(), "a1 a2");
    ASSERT_TRUE(readManager("MANAGER\n(mgr a2)\nEnd ClusterManager\n", "clustermanager"));
    EXPECT_EQ(admins(), "mgr a2 a1");
}

TEST_F(AdminTest, RootMayNotBeThePrimaryAdministrator) {
    // A section of the same kind replaces the list (merge mode 3).
    ASSERT_EQ(getClusAdmins("x1", "f", nullptr, "clusteradmins", 0), 0);
    std::string log;
    EXPECT_FALSE(readManager("ADMINISTRATORS\nroot\nEnd ClusterAdmins\n", "clusteradmins", &log));
    EXPECT_EQ(admins(), "x1");  // the previous administrators stay
    if (!log.empty()) {
        EXPECT_NE(log.find("setAdmins: root can not be the primary administrator"),
                  std::string::npos)
            << log;
    }
    EXPECT_TRUE(
        readManager("ADMINISTRATORS\n(a1 root)\nEnd ClusterAdmins\n", "clusteradmins", &log));
    EXPECT_EQ(admins(), "a1 root");
    if (!log.empty()) {
        EXPECT_NE(
            log.find("setAdmins: root is defined as an administrator. This is not recommended."),
            std::string::npos)
            << log;
    }
}

TEST_F(AdminTest, ReadsBothSectionForms) {
    struct Case {
        const char *body;
        bool ok;
        const char *admins;  // afterwards; the list starts as "old"
        const char *message;
    } cases[] = {
        {"ADMINISTRATORS = a1 a2\nEnd ClusterAdmins\n", true, "a1 a2", ""},
        {"ADMINISTRATORS\n(a1 a2)\nEnd ClusterAdmins\n", true, "a1 a2", ""},
        {"ADMINISTRATORS\n", true, "old", ""},  // keyword line last in the file
        {"ADMINISTRATORS\nEnd ClusterAdmins\n", false, "old", ""},
        {"End ClusterAdmins\n", false, "old", ""},
        {"", false, "old", "do_Manager: %s(1): Premature EOF in section clusteradmins"},
        {"MANAGER\nmgr\nEnd ClusterAdmins\n", false, "old",
         "do_Manager: %s(2): keyword line format error for section clusteradmins, ignoring "
         "section"},
        {"ADMINISTRATORS\na1 a2\nEnd ClusterAdmins\n", false, "old",
         "do_Manager: %s(3): values do not match keys for section clusteradmins, ignoring section"},
        {"ADMINISTRATORS\n-\nEnd ClusterAdmins\n", false, "old",
         "getClusAdmins: %s(3): No valid user for section clusteradmins: "},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(getClusAdmins("old", "f", nullptr, "clusteradmins", 0), 0);
        TempDir dir;
        TextFile f(dir, c.body, "zqv.cluster.c1");
        int line = 1;
        ConsoleLogCapture log;
        EXPECT_EQ(do_Manager(f.get(), f.path().c_str(), &line, "clusteradmins", 0), c.ok) << c.body;
        std::string text = log.take();
        EXPECT_EQ(admins(), c.admins) << c.body;
        std::string msg(c.message);
        if (auto at = msg.find("%s"); at != std::string::npos)
            msg.replace(at, 2, f.path());
        EXPECT_LOGGED(log, text, msg);
    }
}

TEST_F(AdminTest, BuildsTheCandidateList) {
    adminGroupLookupFn old = setAdminGroupLookup(staffGroup);
    ConsoleLogCapture log;
    adminList *list = getAdmins("staff a1 a1 zz9nosuchuser", 1);
    std::string text = log.take();
    ASSERT_EQ(list->count, 5);
    std::vector<std::string> names(list->names, list->names + list->count);
    EXPECT_EQ(names, (std::vector<std::string>{"u1", "u2", "u3", "a1", "zz9nosuchuser"}));
    EXPECT_EQ(list->uids[4], -1);
    EXPECT_LOGGED(log, text, "Duplicate user name <a1> for ZQV administrator; ignored");

    // Without the check, a group name is taken as it is.
    list = getAdmins("staff", 0);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->names[0], "staff");
    EXPECT_EQ(getAdmins("   ", 1)->count, 0);
    setAdminGroupLookup(old);
}

TEST_F(AdminTest, ParametersAreCheckedNotKept) {
    struct Case {
        const char *body;
        bool ok;
        const char *message;
    } cases[] = {
        {"XHXDARGS = -d\nEXINTERVAL = 15\nEnd Parameters\n", true, ""},
        {"End Parameters\n", true, ""},
        {"EXINTERVAL\n15\nEnd Parameters\n", false,
         "do_Clparams: %s(2): vertical section not supported, ignoring section"},
        {"", false, "do_Clparams: %s(1): Premature EOF in section parameters"},
        {"EXINTERVAL = 15\n", false, "Premature EOF in section parameters"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        TextFile f(dir, c.body, "zqv.cluster.c1");
        int line = 1;
        ConsoleLogCapture log;
        EXPECT_EQ(do_Clparams(f.get(), f.path().c_str(), &line), c.ok) << c.body;
        std::string text = log.take();
        std::string msg(c.message);
        if (auto at = msg.find("%s"); at != std::string::npos)
            msg.replace(at, 2, f.path());
        EXPECT_LOGGED(log, text, msg);
    }
}

TEST(ClusterConfInfo, InitEmptiesAndFreeReleases) {
    clusterConfInfo ci;
    std::memset(&ci, 0x5a, sizeof ci);
    initClusterConfInfo(&ci);
    EXPECT_EQ(ci.numAdmins, 0);
    EXPECT_EQ(ci.admins, nullptr);
    EXPECT_STREQ(ci.clusterName, "");
    ci.numAdmins = 1;
    ci.admins = static_cast<char **>(std::malloc(sizeof(char *)));
    ci.admins[0] = strdup("a1");
    ci.adminIds = static_cast<int *>(std::malloc(sizeof(int)));
    freeClusterConfInfo(&ci);  // the sanitizer build reports anything left
    EXPECT_EQ(ci.admins, nullptr);
}

// The whole fixture file through the cluster-file reader.
TEST(ClusterFile, ReadsTheFixtureCluster) {
    setenv("TZ", "<+01>-1", 1);
    tzset();
    FakeHosts hosts;
    initResources();
    addResource("linux", RES_BOOLEAN, 0);
    addResource("fs", RES_BOOLEAN, 0);
    addResource("licA", RES_NUMERIC, RESF_GLOBAL);
    ConsoleLogCapture log;
    clusterConf *conf =
        qwz_readcluster_ex(fixturePath("conf/cluster/zqv.cluster.c1").c_str(), &qwzInfoRec, 1);
    std::string text = log.take();
    ASSERT_NE(conf, nullptr) << text;
    EXPECT_EQ(admins(), "mgr a1 a2");
    ASSERT_EQ(conf->numHosts, 3) << text;
    EXPECT_STREQ(conf->hosts[0].hostName, "hosta");
    EXPECT_FLOAT_EQ(conf->hosts[0].busyThreshold[3], 0.7f);
    EXPECT_STREQ(conf->hosts[0].windows, "14:30-23:00");
    EXPECT_EQ(conf->hosts[2].windows, nullptr);  // no valid window: none, host kept
    ASSERT_EQ(conf->numShareRes, 1);
    EXPECT_EQ(instancesOf(0), "4@hosta hostc");
    EXPECT_LOGGED(log, text,
                  "zqv.cluster.c1(23): Invalid hostname nowhere in section host. Ignoring host");
    releaseCluster();
    emptyAdmins();
    freeResTable();
}

}  // namespace

namespace {

// The environment points at dir, whose zqv.conf names it as the
// configuration and server folder.
void useConfDir(TempDir &dir) {
    for (const char *name : {"ZAN_ENVDIR", "ZAN_CONFDIR"}) unsetenv(name);
    setenv("ZQV_REGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
    setenv("SYSTEMROOT", dir.path().c_str(), 1);
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    setenv("ZQV_ENVDIR", dir.path().c_str(), 1);
    dir.write("zqv.conf", "ZQV_CONFDIR=" + dir.path() + "\nZQV_SERVERDIR=" + dir.path() +
                              "\nZQV_ENABLE_ZAN=N\n");
}

// The local host (hostA for the fake resolver) is found in the first cluster
// file that lists it; missing files and other clusters are passed over.
TEST(LocalCluster, FindsTheFirstClusterFileListingTheLocalHost) {
    TempDir dir;
    useConfDir(dir);
    const std::string host = "Begin Host\nHOSTNAME MODEL TYPE RESOURCES\n";
    dir.write("zqv.cluster.c0", host + "hostB m1 lx -\nnowhere m1 lx -\nEnd Host\n");
    dir.write("zqv.cluster.c1", "Begin Parameters\nEXINTERVAL = 15\nEnd Parameters\n" + host +
                                    "hostC m1 lx -\nhostA m1 lx -\nEnd Host\n" + host +
                                    "hostA m1 lx -\nEnd Host\n");
    dir.write("zqv.cluster.c2", host + "hostA m1 lx -\nEnd Host\n");
    FakeHosts hosts;
    initResources();
    char c9[] = "c9", c0[] = "c0", c1[] = "c1", c2[] = "c2";
    char *names[] = {c9, c0, c1, c2};
    ConsoleLogCapture log;
    char *found = getmyclustername(names, 4, &qwzInfoRec);
    std::string text = log.take();
    EXPECT_EQ(found, c1) << text;
    EXPECT_LOGGED(
        log, text,
        "getmyclustername: Can't open file <" + dir.path() + "/zqv.cluster.c9>, ignored.");
    EXPECT_LOGGED(log, text, "(4): Invalid hostname nowhere in section host, host ignored");
    EXPECT_LOGGED(
        log, text,
        "(11): local host hosta defined in more than one cluster file. Previous definition "
        "was in zqv.cluster.c1, ignoring current definition");

    // Without the local host in any file: null.
    char *others[] = {c9, c0};
    EXPECT_EQ(getmyclustername(others, 2, &qwzInfoRec), nullptr);
    text = log.take();
    EXPECT_LOGGED(log, text,
                  "getmyclustername: unable to find the cluster file containing local host hosta");
    freeResTable();
}

// A faulty section of a file read before the answer is reported and passed
// over; once the local host is found, the rest of the file is read quietly.
TEST(LocalCluster, SectionFaultsAreReportedUntilTheHostIsFound) {
    TempDir dir;
    useConfDir(dir);
    const std::string good = "Begin Host\nHOSTNAME MODEL\nhostA m1\nEnd Host\n";
    dir.write("zqv.cluster.c1", good);
    FakeHosts hosts;
    initResources();
    struct Case {
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        {"Begin\n", "zqv.cluster.c0(1): Section name expected after Begin; section ignored."},
        {"Begin Host\n", "): Premature EOF in section Host"},
        {"Begin Host\nHOSTNAME = hostA\nEnd Host\n", "Horizontal Host section not implemented yet"},
        {"Begin Host\nHOSTNAME COLOUR\nhostA red\nEnd Host\n",
         "zqv.cluster.c0(2): keyword line format error for section Host, section ignored"},
        {"Begin Host\nMODEL TYPE\nm1 lx\nEnd Host\n",
         "zqv.cluster.c0(2): key HOSTNAME is missing in section host, section ignored"},
        {"Begin Host\nHOSTNAME MODEL\nhostA\nEnd Host\n",
         "zqv.cluster.c0(3): values do not match keys for section Host, section ignored"},
    };
    char c0[] = "c0", c1[] = "c1";
    char *names[] = {c0, c1};
    ConsoleLogCapture log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        dir.write("zqv.cluster.c0", c.file);
        EXPECT_EQ(getmyclustername(names, 2, &qwzInfoRec), c1);
        const std::string text = log.take();
        EXPECT_LOGGED(log, text, c.message);
    }
    dir.write("zqv.cluster.c0", good + "Begin\nBegin Host\nHOSTNAME COLOUR\nEnd Host\n");
    EXPECT_EQ(getmyclustername(names, 2, &qwzInfoRec), c0);
    const std::string text = log.take();
    if (log.available()) {
        EXPECT_EQ(text.find("Section name expected"), std::string::npos) << text;
        EXPECT_EQ(text.find("keyword line format error"), std::string::npos) << text;
    }
    freeResTable();
}

}  // namespace
