// HostPartition sections: the name checks, the host list with its
// exclusions, the share list, and the section frame.
#include "batchlib/conf/host_partition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/section.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"

namespace {

// Feeds HostPartition sections written as text to do_hPartition and checks the record, the log and
// zjqerrno. The fixture fills the host table, the cluster configuration and one host group,
// because partition names and host lists are judged against them. read() walks the text section by
// section and collects one result for each, while accepted partitions gather in a table that later
// sections of the same test are checked against. The last test goes through zjq_readhost instead,
// to show how a refusal looks to a caller reading the whole file.
const char *const partFile = "zjq.hosts";

// h1..h3 are static servers of the host table and the cluster file; the
// host group hg1 holds h3.
class HostPartition : public ReaderTablesTest {
  protected:
    // Also called by hand between the cases of a table test, so it has to rebuild everything a
    // case relies on, down to zjqerrno. The resolver is faked and configured before the hosts are
    // entered.
    void SetUp() override {
        ReaderTablesTest::SetUp();
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-host-partition", true);
        ns_configure_(&s);
        for (int i = 1; i <= 3; i++) {
            const std::string name = "h" + std::to_string(i);
            fake::forward()[name] = {name, {"10.0.3." + std::to_string(i)}};
            hostInfoEnt h = hostNamed(name.c_str());
            addHost(&h, nullptr, 0);
            std::snprintf(servers[i - 1].hostName, sizeof servers[i - 1].hostName, "%s",
                          name.c_str());
            servers[i - 1].isServer = 1;
        }
        cluster.numHosts = 3;
        // The array is a member of the fixture, so it lasts as long as the configuration that
        // points to it.
        cluster.hosts = servers;
        setReaderClusterConf(&cluster);
        putHostGroup("hg1", "h3");
        // Cleared last, so that an error seen afterwards comes from the section under test and not
        // from the setup.
        zjqerrno = 0;
    }
    // Takes the cluster configuration away from the reader while the members it points to still
    // exist, then resets the resolver, and leaves the base fixture for last.
    void TearDown() override {
        setReaderClusterConf(nullptr);
        fake::install();
        setResolverOps(nullptr);
        ReaderTablesTest::TearDown();
    }

    // Reads each section of text in turn; the results in order.
    static std::vector<bool> read(const std::string &text, int options = 0) {
        ConfText file(text);
        std::vector<bool> results;
        int bad = 0;
        // lineNum runs on across sections, which is why messages about a second section carry line
        // numbers counted from the start of the text.
        while (skipToBeginLine(file.conf(), &file.lineNum, &bad) != nullptr)
            results.push_back(do_hPartition(file.conf(), partFile, &file.lineNum, options));
        return results;
    }

    // One section with these settings, between Begin (line 1) and End.
    static std::string section(const std::string &settings) {
        // Each setting must bring its own newline. With n settings the End line is line n + 2, and
        // that is the line most refusals report.
        return "Begin HostPartition\n" + settings + "End HostPartition\n";
    }

    // The index must be below hpartTableCount(), so the tests assert the count before they use a
    // record.
    static hostPartitionRec *part(int i) { return hpartTableRecord(i); }

    clusterHostEntry servers[3]{};
    clusterConf cluster{};
};

// Compares host lists without regard to order or spacing. Null gives an empty set, and a repeated
// host would go unnoticed.
std::set<std::string> hpartTestWords(const char *text) {
    std::istringstream in(text != nullptr ? text : "");
    std::set<std::string> words;
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

// The partition keeps two texts: hostList holds the outcome, the three servers less h1, and
// hostsAsWritten holds the words of the file with the exclusion still in them.
TEST_F(HostPartition, ExclusionsResolveAndTheTextAsWrittenStays) {
    LogCapture log;
    EXPECT_EQ(read(section("HPART_NAME = p1\nHOSTS = all ~h1\n")), std::vector<bool>{true});
    ASSERT_EQ(hpartTableCount(), 1);
    EXPECT_STREQ(part(0)->hostPart, "p1");
    EXPECT_EQ(hpartTestWords(part(0)->hostList), (std::set<std::string>{"h2", "h3"}));
    // As written, each word followed by one blank.
    EXPECT_STREQ(part(0)->hostsAsWritten, "all ~h1 ");
    // No USER_SHARES: one entry default with 1 share, the other figures 0.
    ASSERT_EQ(part(0)->numUsers, 1);
    EXPECT_STREQ(part(0)->users[0].name, "default");
    EXPECT_EQ(part(0)->users[0].counter1, 1);
    EXPECT_EQ(part(0)->users[0].counter2, 0);
    EXPECT_EQ(part(0)->users[0].value1, 0.0f);
    EXPECT_EQ(zjqerrno, 0);
}

TEST_F(HostPartition, WithoutHostsAPartitionCoversAllOnlyFirst) {
    LogCapture log;
    EXPECT_EQ(read(section("HPART_NAME = p1\n") + section("HPART_NAME = p2\nHOSTS = -\n")),
              (std::vector<bool>{true, false}));
    ASSERT_EQ(hpartTableCount(), 1);
    EXPECT_STREQ(part(0)->hostList, "all");
    EXPECT_STREQ(part(0)->hostsAsWritten, "all");
    EXPECT_TRUE(
        LogCapture::saw("do_hPartition: File zjq.hosts in section HostPartition ending at "
                        "line 7: Hosts are repeatedly used; ignoring section"));
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

// Each bracket pair becomes one entry, in the order written, with its number in counter1.
TEST_F(HostPartition, SharesAreStoredWithTheirCounts) {
    LogCapture log;
    EXPECT_EQ(read(section("HPART_NAME = p1\nHOSTS = h1 h2\nUSER_SHARES = [alice, 1] [bob, 2]\n")),
              std::vector<bool>{true});
    ASSERT_EQ(hpartTableCount(), 1);
    ASSERT_EQ(part(0)->numUsers, 2);
    EXPECT_STREQ(part(0)->users[0].name, "alice");
    EXPECT_EQ(part(0)->users[0].counter1, 1);
    EXPECT_STREQ(part(0)->users[1].name, "bob");
    EXPECT_EQ(part(0)->users[1].counter1, 2);
    EXPECT_EQ(hpartTestWords(part(0)->hostList), (std::set<std::string>{"h1", "h2"}));
}

// Sections that are refused as a whole: no record, result false and ZJQE_ERROR_98. One setting
// puts the End line at 3 and two put it at 4, as the messages show. The section that excludes
// every host is listed twice because it logs two messages, and each entry looks for one of them. A
// lone "~" makes the whole host list invalid, although h1 beside it is a known host.
TEST_F(HostPartition, RefusedSectionsLogTheirMessage) {
    const std::string name59(59, 'p');
    const std::string name60(60, 'p');
    const struct {
        std::string settings;
        std::string message;
        int level;
    } cases[] = {
        {"HOSTS = h1\n",
         "do_hPartition: File zjq.hosts in section HostPartition ending at line 3: Host partition "
         "name is not given; ignoring section",
         LOG_ERR},
        {"HPART_NAME = p 1\n",
         "do_hPartition: File <zjq.hosts> in section <HostPartition> ending at line <3>: Host "
         "partition name <p 1> has a space; ignoring section",
         LOG_ERR},
        {"HPART_NAME = others\n",
         "do_hPartition: File <zjq.hosts> in section <HostPartition> ending at line <3>: Host "
         "partition name <others> conflicts whith reserved word <all/default/others>; ignoring "
         "section",
         LOG_ERR},
        {"HPART_NAME = p]1[\n",
         "do_hPartition: File zjq.hosts at line 3:  Invalid character <]> is used in partation "
         "name <p]1[>. Ignoring line.",
         LOG_ERR},
        {"HPART_NAME = h2\n",
         "do_hPartition: File zjq.hosts in section HostPartition ending at line 3: Host partition "
         "name <h2> conflicts with host name or other group name; ignoring section",
         LOG_ERR},
        {"HPART_NAME = hg1\n", "Host partition name <hg1> conflicts with host name or other group",
         LOG_ERR},
        {"HPART_NAME = " + name60 + "\n",
         "do_hPartition: File zjq.hosts in section HostPartition ending at line 3: Host partition "
         "name <" +
             name60 + "> too long; ignoring section",
         LOG_ERR},
        {"HPART_NAME = p1\nUSER_SHARES = alice, 1]\n",
         "do_hPartition: File zjq.hosts in section HostPartition ending at line 4: USER_SHARES "
         "syntax not valid. <alice, 1]> in USER_SHARES has missing or mismatched square "
         "brackets; ignoring section",
         LOG_ERR},
        {"HPART_NAME = p1\nHOSTS = ~h1 ~h2 ~h3\n",
         "do_hPartition: File zjq.hosts at line 4: No valid member in group <p1>; ignoring line",
         LOG_WARNING},
        {"HPART_NAME = p1\nHOSTS = ~h1 ~h2 ~h3\n",
         "do_hPartition: 'p1': '~h1 ~h2 ~h3' The result is that all the hosts are to be "
         "excluded.",
         LOG_WARNING},
        {"HPART_NAME = p1\nHOSTS = h1 ~\n", "No valid member in group <p1>; ignoring line",
         LOG_WARNING},
        {"HPART_NAME = p1\nHOSTS = nosuch\n",
         "parseGroups: File zjq.hosts in section Hostpartition ending at line 4: Unknown host, "
         "host group or host partition <nosuch>; ignored",
         LOG_ERR},
    };
    for (const auto &c : cases) {
        // Cases must not see each other's tables. Emptying them also takes away the hosts and the
        // group that the name conflicts with h2 and hg1 depend on, so SetUp() runs again.
        emptyReaderTables(false);
        SetUp();
        LogCapture log;
        EXPECT_EQ(read(section(c.settings)), std::vector<bool>{false}) << c.settings;
        EXPECT_EQ(hpartTableCount(), 0) << c.settings;
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.settings;
        // A case may log several lines, so the wanted text may be part of any of them, but the
        // level has to match on that same line.
        bool seen = false;
        for (const auto &[level, text] : LogCapture::lines())
            seen |= level == c.level && text.find(c.message) != std::string::npos;
        EXPECT_TRUE(seen) << c.settings << "\n  wanted: " << c.message;
    }
    // The longest name accepted.
    emptyReaderTables(false);
    // 59 characters are accepted, one fewer than the refused name in the table above.
    SetUp();
    EXPECT_EQ(read(section("HPART_NAME = " + name59 + "\n")), std::vector<bool>{true});
    ASSERT_EQ(hpartTableCount(), 1);
    EXPECT_EQ(part(0)->hostPart, name59);
}

// The second section names another host, so the repeated name is the only ground for refusing it.
// Its End line is the eighth of the text.
TEST_F(HostPartition, RepeatedNameAndTheGroupLimit) {
    {
        LogCapture log;
        EXPECT_EQ(read(section("HPART_NAME = p1\nHOSTS = h1\n") +
                       section("HPART_NAME = p1\nHOSTS = h2\n")),
                  (std::vector<bool>{true, false}));
        EXPECT_TRUE(
            LogCapture::saw("do_hPartition: File zjq.hosts at line 8: Host partition name "
                            "<p1> multiply specified; ignoring line"));
    }
    LogCapture log;
    // The limit counts host groups and partitions together. Only the counter is raised, without
    // records behind it: 4095 groups and the one partition p1 make 4096, which is already too many
    // for p2.
    const int groups = readerTabs.numHgroups;
    readerTabs.numHgroups = MAX_GROUPS - 1;  // with p1: 4096
    const std::vector<bool> result = read(section("HPART_NAME = p2\nHOSTS = h2\n"));
    // Put back before any check, so that nothing later walks the group table by a count that has
    // no records behind it.
    readerTabs.numHgroups = groups;
    EXPECT_EQ(result, std::vector<bool>{false});
    EXPECT_TRUE(
        LogCapture::saw("do_hPartition: File zjq.hosts at line 4: Number of host group and "
                        "host partition  <4096> is equal to or greater than MAX_GROUPS "
                        "<4096>; ignoring host partition <p2>"));
}

// The earlier partition keeps a shared host. p2 asks for h2 and h3 and is left with h3, while p3
// asks only for h1, is left with nothing and is refused, so the table stays at two.
TEST_F(HostPartition, HostsHeldByAnEarlierPartitionAreDroppedQuietly) {
    LogCapture log;
    EXPECT_EQ(read(section("HPART_NAME = p1\nHOSTS = h1 h2\n") +
                   section("HPART_NAME = p2\nHOSTS = h2 h3\n") +
                   section("HPART_NAME = p3\nHOSTS = h1\n")),
              (std::vector<bool>{true, true, false}));
    ASSERT_EQ(hpartTableCount(), 2);
    EXPECT_EQ(hpartTestWords(part(1)->hostList), (std::set<std::string>{"h3"}));
    EXPECT_TRUE(
        LogCapture::saw("Host /Host group <h2> is defined in more than one host "
                        "partition; ignoring second definition"));
    // A partition that loses every host has no message of its own.
    EXPECT_FALSE(LogCapture::saw("No valid host and/or user are defined"));
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

// These texts are written out in full because section() would supply the Begin and End lines whose
// absence is being tested. The cases need no fresh tables, since none of them stores a partition.
TEST_F(HostPartition, SectionFrame) {
    const struct {
        const char *text;
        const char *message;
        int level;
    } cases[] = {
        {"Begin HostPartition\n", "do_hPartition: File zjq.hosts at line 1, premature EOF",
         LOG_ERR},
        {"Begin HostPartition\nEnd HostPartition\n",
         "do_hPartition: File zjq.hosts at line 2: Empty hostpartition section", LOG_WARNING},
        {"Begin HostPartition\nHPART_NAME HOSTS\np1 h1\nEnd HostPartition\n",
         "do_hPartition: File zjq.hosts at line 2: Vertical format not supported; use horizontal "
         "format; section ignored",
         LOG_ERR},
        {"Begin HostPartition\nHPART_NAME = p1\n",
         "do_hPartition: File <zjq.hosts> in section <HostPartition> ending at line <2>: "
         "Incorrect section; ignored",
         LOG_ERR},
    };
    for (const auto &c : cases) {
        LogCapture log;
        // SetUp() clears this once per test, not per case, and without the reset an error from one
        // case would satisfy the next.
        zjqerrno = 0;
        EXPECT_EQ(read(c.text), std::vector<bool>{false}) << c.text;
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.text;
        bool seen = false;
        // Here the whole line has to match, not just a part of it.
        for (const auto &[level, text] : LogCapture::lines())
            seen |= level == c.level && text == c.message;
        EXPECT_TRUE(seen) << c.text;
    }
}

// A returned configuration does not mean that the file was free of errors: the result is non-null
// while zjqerrno reports the refused section. That section takes no slot, so p2 is entry 0, and it
// claims no hosts either, so p2 can still cover all.
TEST_F(HostPartition, HostsReaderSkipsARefusedSectionAndReadsTheRest) {
    FakeCluster shared;
    ConfText file(section("HPART_NAME = all\n") + section("HPART_NAME = p2\n"), partFile);
    LogCapture log;
    hostsFileConf *hosts = zjq_readhost(file.conf(), shared.info(), 0, &cluster);
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    ASSERT_EQ(hosts->numHparts, 1);
    EXPECT_STREQ(hosts->hparts[0].hostPart, "p2");
    EXPECT_STREQ(hosts->hparts[0].hostList, "all");
    EXPECT_TRUE(LogCapture::saw("Host partition name <all> conflicts whith reserved word"));
}

}  // namespace
