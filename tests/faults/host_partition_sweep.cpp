// Allocation failures while queue and partition member lists are checked and
// HostPartition sections are read: every run gives the full result, or no
// result with the out-of-memory error (97 from the hosts reader), and nothing
// leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/section.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_lists.h"
#include "batchlib/conf/host_partition.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// Empties the partition table, leaving the hosts and groups.
void dropPartitions() {
    for (int i = 0; i < readerTabs.numHparts; i++) {
        freeHpartRec(readerTabs.hparts[i]);
        std::free(readerTabs.hparts[i]);
        readerTabs.hparts[i] = nullptr;
    }
    readerTabs.numHparts = 0;
}

std::set<std::string> partSweepWords(const char *text) {
    std::istringstream in(text != nullptr ? text : "");
    std::set<std::string> words;
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

// h1..h3 in the host table and the cluster file, names taken as given (a
// lookup of the host cache that runs out of memory would read as an unknown
// host); host groups hgTwo (h1 h2) and hgAll (all).
class HostPartitionSweep : public testing::Test {
  protected:
    void SetUp() override {
        emptyReaderTables(true);
        fake::install();
        ns_setNoLookup_();
        for (int i = 0; i < 3; i++) {
            std::snprintf(servers[i].hostName, sizeof servers[i].hostName, "h%d", i + 1);
            servers[i].isServer = 1;
            hostInfoEnt h = hostNamed(servers[i].hostName);
            ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        }
        cluster.numHosts = 3;
        cluster.hosts = servers;
        setReaderClusterConf(&cluster);
        putHostGroup("hgTwo", "h1 h2");
        putHostGroup("hgAll", "all");
    }
    void TearDown() override {
        emptyReaderTables(true);
        setReaderClusterConf(nullptr);
        // An empty host layer over the system's resolver again.
        fake::install();
        setResolverOps(nullptr);
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
    clusterHostEntry servers[3]{};
    clusterConf cluster{};
};

TEST_F(HostPartitionSweep, MemberListsGiveTheirListOrNullWith55) {
    const struct {
        const char *text;
        int kind;
        int options;
        const char *result;  // compared as a set of words for kinds 1 and 4
    } cases[] = {
        {"h1+2 others+1 hgTwo allremote h1!", GROUP_LIST_QUEUE_HOSTS, 1,
         "h1+2 others+1 hgTwo allremote h1! "},
        {"hgAll h2 h3+1", GROUP_LIST_QUEUE_HOSTS, 1, "hgAll h2 h3+1 "},
        {"none h1", GROUP_LIST_QUEUE_HOSTS, 1, "none"},
        {"alice nobody bob", GROUP_LIST_QUEUE_USERS, 0, "alice nobody bob"},
        {"h1 h2 hgTwo", GROUP_LIST_PARTITION_HOSTS, 1, "h1 h2 hgTwo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char *list = nullptr;
        char *asWritten = nullptr;
        faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                asWritten = strdup(c.text);
                list = parseGroups(c.text, "zjq.queues", 9, " in section Queue ending", c.kind,
                                   c.options, &asWritten);
            },
            [&](long n, bool injected) {
                if (injected && list == nullptr) {
                    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
                } else if (c.kind == GROUP_LIST_QUEUE_HOSTS) {
                    EXPECT_STREQ(list, c.result) << "allocation " << n;
                } else {
                    EXPECT_EQ(partSweepWords(list), partSweepWords(c.result)) << "allocation " << n;
                }
                std::free(list);
                std::free(asWritten);
            });
    }
}

TEST_F(HostPartitionSweep, SectionIsAddedWholeOrFailsWith55) {
    const std::string text =
        "Begin HostPartition\nHPART_NAME = p1\nHOSTS = all ~h1\n"
        "USER_SHARES = [alice, 1] [bob, 2]\nEnd HostPartition\n";
    bool added = false;
    faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            dropPartitions();
            ConfText file(text);
            int bad = 0;
            added = skipToBeginLine(file.conf(), &file.lineNum, &bad) != nullptr &&
                    do_hPartition(file.conf(), "zjq.hosts", &file.lineNum, 0);
        },
        [&](long n, bool injected) {
            if (injected && !added) {
                // The text file of the fixture itself may be what failed.
                if (zjqerrno != 0) {
                    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << "allocation " << n;
                }
                EXPECT_EQ(hpartTableCount(), 0) << "allocation " << n;
                return;
            }
            ASSERT_TRUE(added) << "allocation " << n;
            ASSERT_EQ(hpartTableCount(), 1) << "allocation " << n;
            const hostPartitionRec *p = hpartTableRecord(0);
            EXPECT_EQ(partSweepWords(p->hostList), partSweepWords("h2 h3")) << "allocation " << n;
            EXPECT_EQ(partSweepWords(p->hostsAsWritten), partSweepWords("all ~h1"));
            ASSERT_EQ(p->numUsers, 2) << "allocation " << n;
            EXPECT_STREQ(p->users[1].name, "bob");
            EXPECT_EQ(p->users[1].counter1, 2);
        });
}

TEST_F(HostPartitionSweep, HostsReaderFailsWith97OrReturnsThePartitions) {
    FakeCluster shared;
    ConfText file(
        "Begin Host\nHOST_NAME MXJ\nh1 4\nh2 4\nh3 4\nEnd Host\n"
        "Begin HostPartition\nHPART_NAME = all\nEnd HostPartition\n"
        "Begin HostPartition\nHPART_NAME = p1\nHOSTS = all ~h1\n"
        "USER_SHARES = [alice, 1] [bob, 2]\nEnd HostPartition\n"
        "Begin HostPartition\nHPART_NAME = p2\nHOSTS = h1 h3\nEnd HostPartition\n");
    for (int options : {0, 1}) {
        SCOPED_TRACE(options);
        hostsFileConf *hosts = nullptr;
        faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                hosts = zjq_readhost(file.conf(), shared.info(), options, &cluster);
            },
            [&](long n, bool injected) {
                if (injected && hosts == nullptr) {
                    EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                    return;
                }
                ASSERT_NE(hosts, nullptr) << "allocation " << n;
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << "allocation " << n;
                ASSERT_EQ(hosts->numHosts, 3) << "allocation " << n;
                ASSERT_EQ(hosts->numHparts, 2) << "allocation " << n;
                EXPECT_STREQ(hosts->hparts[0].hostPart, "p1");
                EXPECT_EQ(partSweepWords(hosts->hparts[0].hostList), partSweepWords("h2 h3"))
                    << "allocation " << n;
                EXPECT_EQ(hosts->hparts[0].numUsers, 2) << "allocation " << n;
                EXPECT_EQ(partSweepWords(hosts->hparts[1].hostList), partSweepWords("h1"))
                    << "allocation " << n;
            });
    }
}

}  // namespace
