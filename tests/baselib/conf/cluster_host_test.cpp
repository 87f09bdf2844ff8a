// Tests of the cluster file's Host section: host entries, thresholds,
// resources, run windows, key-line checks and the entry helpers.
#include "baselib/conf/cluster_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "baselib/conf/resources.h"
#include "tests/baselib/conf/cluster_file_test_util.h"
#include "tests/baselib/conf/conf_test_files.h"

namespace {

using namespace clusterfile;

// Each test starts with an empty cluster and a table of four resources: three boolean ones and
// bigmem, which is numeric and global. read() runs do_Hosts over a temporary file and leaves the
// result in the global clusterConfRec, which the other helpers look at.
class HostSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A POSIX offset counts from local time to UTC, hence the minus for a zone east of it.
        // tzset() has to follow the change. The converted window in the first test depends on
        // this: 8:30 EST is 13:30 UTC and 14:30 here.
        setenv("TZ", "<+01>-1", 1);  // one hour east of UTC, no daylight saving
        tzset();
        initResources();
        addResource("linux", RES_BOOLEAN, 0);
        addResource("vnode", RES_BOOLEAN, 0);
        addResource("fs", RES_BOOLEAN, 0);
        addResource("bigmem", RES_NUMERIC, RESF_GLOBAL);
        freshCluster();
    }
    void TearDown() override {
        releaseCluster();
        freeResTable();
    }
    // Reads a section body (the Begin line is line 1); returns do_Hosts.
    int read(const std::string &body, std::string *logText = nullptr) {
        TempDir dir;
        TextFile f(dir, body, "zqv.cluster.c1");
        path_ = f.path();
        // The Begin line counts as already read, so messages give the key line the number 2 and
        // the first host row the number 3.
        int line = 1;
        ConsoleLogCapture log;
        int rc = do_Hosts(f.get(), f.path().c_str(), &line, &qwzInfoRec);
        std::string text = log.take();
        // Kept for expectLogged(), which runs after this capture is gone.
        logAvailable_ = log.available();
        if (logText)
            *logText = text;
        return rc;
    }
    // Call it after read(). Without a usable capture it checks nothing, and the test then rests on
    // the return code and the stored entries.
    void expectLogged(const std::string &text, const std::string &message) {
        if (logAvailable_) {
            EXPECT_NE(text.find(message), std::string::npos) << "log was: " << text;
        }
    }
    const clusterHostEntry &host(int i) { return clusterConfRec->hosts[i]; }
    // Joins the names with blanks in stored order, so a comparison checks the order too.
    std::string resList(int i) {
        std::string s;
        for (int k = 0; k < host(i).nRes; ++k)
            s += (k ? " " : "") + std::string(host(i).resList[k]);
        return s;
    }
    FakeHosts hosts_;
    std::string path_;
    bool logAvailable_ = false;
};

TEST_F(HostSectionTest, ReadsHostsWithThresholdsAndWindows) {
    std::string log;
    ASSERT_EQ(read("HOSTNAME MODEL TYPE ND r1m ut   RESOURCES  RUNWINDOW          REXPRI\n"
                   "hostA    m1    lx   2  3.5 70   (linux)    (8:30-17:00 EST)   5\n"
                   "hostB    m1    lx   1  -   0.9  -          -                  -\n"
                   "hostC    m2    lx   1  x   -    (fs=1)     (8-17 XYZ)         1\n"
                   "host1    m2    lx   1  -   -    -          (22-6 24-25)       1\n"
                   "End Host\n",
                   &log),
              1);
    ASSERT_EQ(clusterConfRec->numHosts, 4) << log;
    const clusterHostEntry &a = host(0);
    EXPECT_STREQ(a.hostName, "hosta");  // official names are unified
    EXPECT_STREQ(a.hostModel, "m1");
    EXPECT_STREQ(a.hostType, "lx");
    EXPECT_EQ(a.nDisks, 2);
    EXPECT_EQ(a.rexPriority, 5);
    EXPECT_EQ(a.isServer, 1);
    EXPECT_STREQ(a.windows, "14:30-23:00");
    EXPECT_EQ(resList(0), "linux");
    ASSERT_EQ(a.nIndx, 11);
    EXPECT_FLOAT_EQ(a.busyThreshold[1], 3.5f);
    EXPECT_FLOAT_EQ(a.busyThreshold[3], 0.7f);  // 70 read as a percentage
    // Defaults of the columns that are absent.
    EXPECT_FLOAT_EQ(a.busyThreshold[0], 2147483648.0f);
    // The default has a sign of its own per index: positive in slot 0, negative in slot 7. In
    // float 2147483647 rounds to 2147483648, so these checks cannot tell the two apart.
    EXPECT_FLOAT_EQ(a.busyThreshold[7], -2147483648.0f);
    EXPECT_FLOAT_EQ(a.busyThreshold[10], static_cast<float>(-9223372036854775807LL));
    expectLogged(log,
                 "do_Hosts: " + path_ +
                     "(3): value for threshold ut <70.00> is greater than 1, assumming < 70.0%>");

    EXPECT_FLOAT_EQ(host(1).busyThreshold[3], 0.9f);
    EXPECT_EQ(host(1).windows, nullptr);  // "-" is no window
    EXPECT_EQ(host(1).nRes, 0);
    EXPECT_EQ(host(1).rexPriority, 0);

    // A window list without one valid window leaves the host without
    // windows and the section goes on.
    EXPECT_EQ(host(2).windows, nullptr);
    expectLogged(log,
                 "File " + path_ + " section Host at line 5: Invalid time zone <XYZ>; ignored.");
    // A word that is no number gives 0 instead of the default, whereas a dash leaves the default
    // in place.
    EXPECT_FLOAT_EQ(host(2).busyThreshold[1], 0.0f);           // not a number
    EXPECT_FLOAT_EQ(host(2).busyThreshold[3], 2147483648.0f);  // "-"
    EXPECT_EQ(resList(2), "fs");
    expectLogged(log, "(5): boolean resource <fs> cannot have value <1>; ignoring the value");
    // 24-25 is dropped without taking the valid window with it. The window that stays names no
    // time zone, so its hours are not shifted.
    EXPECT_STREQ(host(3).windows, "22-6");
}

TEST_F(HostSectionTest, RecordsValueResourcesOfVirtualNodesAsMaps) {
    std::string log;
    // Of the six words, linux and vnode stay in the host's list and bigmem=2 becomes a map. The
    // second linux, the bracketed value and the unknown name are each logged and dropped, and the
    // rest of the row still counts.
    ASSERT_EQ(read("HOSTNAME MODEL TYPE RESOURCES\n"
                   "vhost1   m1    lx   (linux vnode bigmem=2 linux fs=[x] nosuch)\n"
                   "End Host\n",
                   &log),
              1);
    ASSERT_EQ(clusterConfRec->numHosts, 1);
    EXPECT_STREQ(host(0).hostName, "vhost1");  // a virtual node is not resolved
    EXPECT_EQ(host(0).nDisks, 2147483647);     // no ND column
    EXPECT_EQ(resList(0), "linux vnode");
    ASSERT_EQ(clusterConfRec->numShareRes, 1);
    EXPECT_STREQ(clusterConfRec->shareRes[0].resourceName, "bigmem");
    EXPECT_EQ(instancesOf(0), "2@vhost1");
    expectLogged(
        log, "(3): Resource <linux> multiply specified for host vhost1 in section host. Ignored.");
    expectLogged(log,
                 "character \"@\", \"[\", and \"]\" are not allowed in <[x]> of resource <fs>; "
                 "ignoring the resource");
    expectLogged(log, "Resource name <nosuch> is not defined; ignoring line");
}

TEST_F(HostSectionTest, RangeLineGivesOneEntryPerHost) {
    std::string log;
    ASSERT_EQ(read("HOSTNAME MODEL TYPE RESOURCES\n"
                   "host[1-3] m1    lx   (linux)\n"
                   "End Host\n",
                   &log),
              1);
    ASSERT_EQ(clusterConfRec->numHosts, 3) << log;
    const char *names[] = {"host1", "host2", "host3"};
    // The one row expands in ascending order, and each entry gets the row's model and resources.
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(host(i).hostName, names[i]);
        EXPECT_STREQ(host(i).hostModel, "m1");
        EXPECT_EQ(resList(i), "linux");
    }
}

TEST_F(HostSectionTest, SkipsBadLinesAndKeepsReading) {
    std::string log;
    // 64 characters are already too many for one host name, while the next test goes over the
    // limit of 512 for the HOSTNAME column. Both log the same message.
    std::string longName(64, 'h');
    ASSERT_EQ(read("HOSTNAME MODEL TYPE RESOURCES\n"
                   "hostA    m1    lx   -\n"
                   "nowhere  m1    lx   -\n"
                   "hostB    m1\n"
                   "aliasB   m1    lx   -\n"
                   "hostB    m2    lx   -\n"
                   "(" +
                       longName +
                       " vnode) m1 lx vnode\n"
                       "hostC    m1    lx   -\n"
                       "End Host\n",
                   &log),
              1);
    ASSERT_EQ(clusterConfRec->numHosts, 3);
    EXPECT_STREQ(host(0).hostName, "hosta");
    EXPECT_STREQ(host(1).hostName, "hostb");
    EXPECT_STREQ(host(1).hostModel, "m1");  // the first definition stays
    EXPECT_STREQ(host(2).hostName, "hostc");
    expectLogged(log, "(4): Invalid hostname nowhere in section host. Ignoring host");
    expectLogged(log, "(5): values do not match keys for section host, ignoring line");
    expectLogged(log, "(7): host <hostb> redefined, using previous definition");
    expectLogged(log, "(8): too long host name, ignored.");
}

TEST_F(HostSectionTest, BadRangesAndOverlongNamesAreDroppedAndRIsRead) {
    // A range that cannot be expanded drops its line; a range member that
    // does not resolve is passed over; a HOSTNAME over 512 characters drops
    // its line; without SERVER the R column says whether a host serves.
    std::string log;
    ASSERT_EQ(read("HOSTNAME MODEL TYPE RESOURCES R\n"
                   "host[1-  m1 lx - 1\n" +
                       std::string(513, 'h') +
                       " m1 lx - 1\n"
                       "host[3-4] m1 lx - 1\n"
                       "hostC    m1 lx - 0\n"
                       "End Host\n",
                   &log),
              1);
    ASSERT_EQ(clusterConfRec->numHosts, 2) << log;
    EXPECT_STREQ(host(0).hostName, "host3");
    EXPECT_EQ(host(0).isServer, 1);
    EXPECT_STREQ(host(1).hostName, "hostc");
    EXPECT_EQ(host(1).isServer, 0);
    expectLogged(log, "(3): Invalid hostname host[1- in section host. Ignoring host");
    expectLogged(log, "(4): too long host name, ignored.");
    expectLogged(log, "(5): Invalid hostname host4 in section host. Ignoring host");
}

TEST_F(HostSectionTest, ChecksTheKeywordLine) {
    // The result is 0 when the section is empty or given up at its key line, and 1 once rows were
    // read, even if End Host is missing or R and SERVER clash. An early end is reported with the
    // last line read: 1 for an empty body, 3 after one host row.
    struct Case {
        const char *body;
        int rc;
        int hosts;
        const char *message;
    } cases[] = {
        {"HOSTNAME MODEL RESOURCES\nhostA m1 -\nEnd Host\n", 0, 0,
         "(2): keyword line: key TYPE is missing in section host, ignoring section"},
        {"HOSTNAME MODEL TYPE RESOURCES NOSUCH\nEnd Host\n", 0, 0,
         "(2): keyword line format error for section host, ignoring section"},
        {"End Host\n", 0, 0, "(2): empty host section"},
        {"", 0, 0, "(1): Premature EOF in section host"},
        {"HOSTNAME = hostA\nEnd Host\n", 0, 0,
         "Horizontal host section not implemented yet; use vertical format; section ignored"},
        {"HOSTNAME MODEL TYPE RESOURCES\nhostA m1 lx -\n", 1, 1,
         "(3): Premature EOF in section host"},
        {"HOSTNAME MODEL TYPE RESOURCES R SERVER\nhostA m1 lx - 1 0\nEnd Host\n", 1, 1,
         "(2): keyword line: conflicting keyword definition: you cannot define both 'R' and "
         "'SERVER'. 'R' ignored"},
    };
    for (const Case &c : cases) {
        // The hosts are stored in a global record, so each case needs an empty one for its count
        // to hold.
        releaseCluster();
        freshCluster();
        std::string log;
        EXPECT_EQ(read(c.body, &log), c.rc) << c.body;
        EXPECT_EQ(clusterConfRec->numHosts, c.hosts) << c.body;
        expectLogged(log, c.message);
    }
    // SERVER wins over R.
    EXPECT_EQ(host(0).isServer, 0);
}

TEST_F(HostSectionTest, ThresholdsFollowTheLoadIndexColumns) {
    clusterHostEntry e{};
    float t[3] = {0, 0, 0};
    // The entry only borrows this array on the stack, so it must not be passed to code that frees
    // a host entry.
    e.busyThreshold = t;
    // Column -1 means that the section has no such column: the default 9 is used and the text 4 is
    // ignored. An empty text gives the default too. From 1.5e2abc the leading number, 150, is
    // taken and the tail is dropped.
    setHostThreshold(0, &e, -1, "4", 9.0f);
    setHostThreshold(1, &e, 2, "", 9.0f);
    setHostThreshold(2, &e, 2, "1.5e2abc", 9.0f);
    EXPECT_FLOAT_EQ(t[0], 9.0f);
    EXPECT_FLOAT_EQ(t[1], 9.0f);
    EXPECT_FLOAT_EQ(t[2], 150.0f);

    // The key table names the load indices of the shared information first.
    sectKey keys[4] = {};
    int rows[3] = {-1, -1, -1};
    initHostSectionKeys(keys, rows, 3, 4, &qwzInfoRec);
    EXPECT_STREQ(keys[0].key, "r15s");
    EXPECT_STREQ(keys[2].key, "r15m");
    EXPECT_EQ(rows[1], 1);
    // The row array and the load information may both be null, and the names still come out. The
    // column starts at -1, the value that setHostThreshold() takes as absent.
    initHostSectionKeys(keys, nullptr, 3, 4, nullptr);
    EXPECT_STREQ(keys[1].key, "r1m");
    EXPECT_EQ(keys[1].column, -1);
}

}  // namespace
