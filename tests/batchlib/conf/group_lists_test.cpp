// Queue and partition member lists: the user and host lists of queues and
// the host lists of host partitions checked word by word.
#include "batchlib/conf/group_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "winlib/user_map.h"

namespace {

const char *const listsAccounts = "user alice 1001\nuser bob 1002\n";
const std::string listsWhere = "parseGroups: File zjq.queues in section Queue ending at line 40: ";

// host1..host3 are static servers (resolver, host table, cluster file);
// host4 is a batch host the cluster file knows as not static; host5 is in
// the host table but no name lookup finds it.  hgAll holds all, hgTwo host1
// and host2.
class GroupLists : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-group-lists", true);
        ns_configure_(&s);
        for (int i = 1; i <= 5; i++) {
            const std::string name = "host" + std::to_string(i);
            if (i <= 4)
                fake::forward()[name] = {name, {"10.0.2." + std::to_string(i)}};
            hostInfoEnt h = hostNamed(name.c_str());
            addHost(&h, nullptr, 0);
        }
        for (int i = 0; i < 4; i++) {
            std::snprintf(servers[i].hostName, sizeof servers[i].hostName, "host%d", i + 1);
            servers[i].isServer = i < 3 ? 1 : 0;
        }
        cluster.numHosts = 4;
        cluster.hosts = servers;
        setReaderClusterConf(&cluster);
        putHostGroup("hgAll", "all");
        putHostGroup("hgTwo", "host1 host2");
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        zjqerrno = 0;
    }
    void TearDown() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        setReaderClusterConf(nullptr);
        fake::install();
        setResolverOps(nullptr);
        ReaderTablesTest::TearDown();
    }

    // The list parseGroups gives, "(null)" for none.
    static std::string parse(const char *text, int kind, int options, char **asWritten = nullptr,
                             const char *suffix = " in section Queue ending") {
        char *list = parseGroups(text, "zjq.queues", 40, suffix, kind, options, asWritten);
        std::string out = list != nullptr ? list : "(null)";
        std::free(list);
        return out;
    }

    // An earlier partition holding hosts.
    static void putPartition(const char *name, const char *hosts) {
        hostPartitionRec p;
        initHpartRec(&p);
        std::snprintf(p.hostPart, sizeof p.hostPart, "%s", name);
        p.hostList = strdup(hosts);
        ASSERT_TRUE(addHpart(&p));
    }

    clusterHostEntry servers[4]{};
    clusterConf cluster{};
    FakeAccounts accounts{listsAccounts};
};

std::set<std::string> groupListWords(const std::string &text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

TEST_F(GroupLists, QueueHostsComeBackAsWritten) {
    const struct {
        const char *text;
        int options;
        const char *result;
        const char *message;  // a line that must be logged; null: none
        int error = ZJQE_ERROR_98;
    } cases[] = {
        {"host1+2 others+1", 1, "host1+2 others+1 ", nullptr},
        {"host1+12 host2+ hgTwo", 1, "host1+12 host2+ hgTwo ", nullptr},
        {"host1! host2", 1, "host1! host2 ", nullptr},
        // A repeat is reported but is no refusal of the list.
        {"host1 host1", 1, "host1 ",
         "putIntoList: host1 is repeatedly specified in queue's HOSTS list; ignoring", 0},
        {"none", 1, "none", nullptr},
        {"none host1", 1, "none",
         "parseGroups: file <zjq.queues> line <40> host names <host1 > should not be specified "
         "together with \"none\", ignored"},
        {"others", 1, "(null)", nullptr},
        {"host1 others others+2", 1, "host1 others ",
         "More than one <others> or host group with <all> as its member specified; <others+2> is "
         "ignored"},
        // A host group whose members are all counts as others.
        {"hgAll others", 1, "hgAll ",
         "More than one <others> or host group with <all> as its member specified; <others> is "
         "ignored"},
        {"host1 others hgAll", 1, "host1 others ",
         "More than one host group with <all> as its members or <others> specified; <hgAll> is "
         "ignored"},
        {"host1++2 host2", 1, "host2 ",
         "Host <host1++2> is specified with bad host preference expression; ignored"},
        {"host1+a host2", 1, "host2 ",
         "Host <host1+a> is specified with bad host preference expression; ignored"},
        // Only a last '+' and digit are cut here: what is left is no host.
        {"host1+2+3 host2", 1, "host2 ",
         "Unknown host, host group or host partition <host1+2>; ignored"},
        {"others! host2", 1, "host2 ", "\"others\" specified as first execution host"},
        {"nosuch host2", 1, "host2 ",
         "Unknown host, host group or host partition <nosuch>; ignored"},
        {"host4 host2", 1, "host2 ", "Host <host4> is not a static server; ignored"},
        {"host5 host2", 1, "host2 ", "Host name <host5> cannot be found; ignored"},
        {"allremote host2", 1, "allremote host2 ", nullptr},
        {"allremote host2", 0x4000, "host2 ",
         "Unknown host, host group or host partition <allremote>; ignored"},
        {"all", 1, "all ", nullptr},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(parse(c.text, GROUP_LIST_QUEUE_HOSTS, c.options), c.result) << c.text;
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.text;
            EXPECT_EQ(zjqerrno, c.error) << c.text;
        } else {
            EXPECT_EQ(zjqerrno, 0) << c.text;
        }
    }
}

TEST_F(GroupLists, RefusalsNameTheFileSuffixAndLine) {
    LogCapture log;
    EXPECT_EQ(parse("nosuch", GROUP_LIST_QUEUE_HOSTS, 1), "(null)");
    EXPECT_TRUE(LogCapture::saw(listsWhere +
                                "Unknown host, host group or host partition <nosuch>; ignored"));
}

TEST_F(GroupLists, OverlongQueueHostWordFailsTheWholeList) {
    const std::string longWord(63, 'h');
    const std::string shortWord(62, 'h');
    {
        testing::internal::CaptureStderr();
        zjqerrno = 0;
        const std::string text = "host1 " + longWord + " host2";
        EXPECT_EQ(parse(text.c_str(), GROUP_LIST_QUEUE_HOSTS, 1), "(null)");
        EXPECT_EQ(zjqerrno, ZJQE_BAD_HOST);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(longWord + ": ", 0), 0u) << err;
    }
    // One character less is an ordinary (here unknown) word.
    LogCapture log;
    const std::string text = "host1 " + shortWord;
    EXPECT_EQ(parse(text.c_str(), GROUP_LIST_QUEUE_HOSTS, 1), "host1 ");
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

TEST_F(GroupLists, OthersIsTakenOutOfTheTextAsWritten) {
    char *asWritten = strdup("host1+2  others+1");
    EXPECT_EQ(parse("host1+2 others+1", GROUP_LIST_QUEUE_HOSTS, 1, &asWritten),
              "host1+2 others+1 ");
    EXPECT_STREQ(asWritten, "host1+2 ");
    std::free(asWritten);
}

TEST_F(GroupLists, QueueUsersKeepUnknownNames) {
    const struct {
        const char *text;
        int options;
        const char *members;
        bool warned;
    } cases[] = {
        {"alice nobody", 0, "alice nobody", false},
        {"alice nobody", 1, "alice nobody", true},
        // all comes first in the word set's order and then covers bob.
        {"all bob", 1, "all", false},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_EQ(groupListWords(parse(c.text, GROUP_LIST_QUEUE_USERS, c.options, nullptr,
                                       " in section  Queue ending")),
                  groupListWords(c.members))
            << c.text;
        EXPECT_EQ(LogCapture::saw("parseGroups: File zjq.queues in section  Queue ending at line "
                                  "40: Unknown user or user group <nobody>; Maybe a windows user "
                                  "or of another domain"),
                  c.warned)
            << c.text;
    }
}

TEST_F(GroupLists, QueueUsersRefusedAtTheGroupLimit) {
    LogCapture log;
    readerTabs.numUgroups = MAX_GROUPS;
    const std::string out = parse("alice", GROUP_LIST_QUEUE_USERS, 1);
    readerTabs.numUgroups = 0;
    EXPECT_EQ(out, "(null)");
    EXPECT_TRUE(LogCapture::saw(listsWhere +
                                "number of user group <4096> is equal to or greater than "
                                "MAX_GROUPS <4096>; ignored the group <alice>"));
}

TEST_F(GroupLists, PartitionHostsHeldEarlierAreDropped) {
    {
        // The first partition is not compared with anything.
        char *asWritten = strdup("host1  host2");
        EXPECT_EQ(groupListWords(parse("host1 host2", GROUP_LIST_PARTITION_HOSTS, 1, &asWritten)),
                  groupListWords("host1 host2"));
        EXPECT_STREQ(asWritten, "host1 host2 ");
        std::free(asWritten);
    }
    putPartition("p1", "host1");
    const struct {
        const char *text;
        const char *members;
        const char *message;
    } cases[] = {
        {"host1 host2", "host2",
         "Host /Host group <host1> is defined in more than one host partition; ignoring second "
         "definition"},
        {"hgTwo host3", "host3",
         "Host /Host group <hgTwo> is defined in more than one host partition; ignoring second "
         "definition"},
        {"hgAll host3", "host3",
         "Some hosts of host group <hgAll> is defined in more than one host partition; ignoring "
         "second definition"},
        {"host1", "(null)", "Host /Host group <host1> is defined in more than one host partition"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(groupListWords(parse(c.text, GROUP_LIST_PARTITION_HOSTS, 1, nullptr,
                                       " in section Hostpartition ending")),
                  groupListWords(c.members))
            << c.text;
        EXPECT_TRUE(
            LogCapture::saw("parseGroups: File zjq.queues in section Hostpartition ending "
                            "at line 40: " +
                            std::string(c.message)))
            << c.text;
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.text;
    }
}

TEST_F(GroupLists, PartitionAfterOneOfAllKeepsNothing) {
    putPartition("p1", "all");
    LogCapture log;
    EXPECT_EQ(parse("host1 host2", GROUP_LIST_PARTITION_HOSTS, 1), "(null)");
    EXPECT_TRUE(LogCapture::saw("<host2> is defined in more than one host partition"));
}

TEST_F(GroupLists, KeptExclusionsAreCheckedWithoutTheirTilde) {
    char *asWritten = strdup("~host1 ~nosuch");
    EXPECT_EQ(groupListWords(parse("~host1 ~nosuch", GROUP_LIST_PARTITION_HOSTS, 0x09, &asWritten)),
              groupListWords("~host1"));
    std::free(asWritten);
}

}  // namespace
