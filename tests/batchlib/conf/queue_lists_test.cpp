#include "batchlib/conf/queue_lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/cu_members.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/home_cluster.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_section_fixture.h"
#include "tests/fakes/reader_tables_fixture.h"

namespace {

char *putListStart(int capacity) {
    char *list = static_cast<char *>(std::malloc(capacity));
    list[0] = '\0';
    return list;
}

std::string listsTextOf(const char *text) {
    return text != nullptr ? text : "<null>";
}

TEST(PutIntoList, AppendsEachNameOnceWithOneBlank) {
    LogCapture log;
    int cap = 4;
    char *list = putListStart(cap);
    for (const char *name : {"host1+2", "others+1", "host1+2", "a-much-longer-host-name"})
        list = putIntoList(list, &cap, name, "in queue's HOSTS list");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "host1+2 others+1 a-much-longer-host-name ");
    EXPECT_GE(cap, static_cast<int>(std::strlen(list)) + 1);
    EXPECT_EQ(cap & (cap - 1), 0) << "the capacity grows by doubling";
    EXPECT_TRUE(
        log.saw("putIntoList: host1+2 is repeatedly specified in queue's HOSTS list; ignoring"));
    std::free(list);
}

TEST(PutIntoList, MissingNameOrList) {
    int cap = 8;
    char *list = putListStart(cap);
    EXPECT_EQ(putIntoList(list, &cap, nullptr, "x"), list);
    EXPECT_STREQ(list, "");
    EXPECT_EQ(putIntoList(nullptr, &cap, "a", "x"), nullptr);
    std::free(list);
}

// ---- User lists ----

TEST(QueueUserLists, ExtractSplitsAtTheFirstExclusion) {
    const struct {
        const char *text;
        const char *included;
        const char *excluded;
        const char *message;  // logged, or null
    } cases[] = {
        {"all ~bob", "all ", " bob", nullptr},
        {"alice ~bob carol", "alice ", " bob",
         "extractUserList: Expect an exclusive user/user group '~carol' in queue user list, but "
         "with 'carol'"},
        {"~all", "", "", "extractUserList: ~all is not allowed as a queue user"},
        {"alice bob", "alice bob", "", nullptr},
        {" ~a  ~b\t~c ", " ", " a b c", nullptr},
        {"", "", "", nullptr},
    };
    for (const auto &c : cases) {
        LogCapture log;
        const std::size_t size = 2 * std::strlen(c.text) + 2;
        std::vector<char> included(size, 'x'), excluded(size, 'x');
        extractUserList(c.text, included.data(), excluded.data());
        EXPECT_STREQ(included.data(), c.included) << c.text;
        EXPECT_STREQ(excluded.data(), c.excluded) << c.text;
        if (c.message != nullptr)
            EXPECT_TRUE(log.saw(c.message)) << c.text;
        else
            EXPECT_FALSE(log.saw("extractUserList")) << c.text;
    }
}

TEST(QueueUserLists, ListsWithoutMembersToCheck) {
    // Nothing of these reaches the member check: the included part holds
    // all (or nothing) and no exclusion is left.
    for (const char *text : {"all", "~all", "", "all ~all"}) {
        LogCapture log;
        int line = 3;
        zjqerrno = 0;
        char *list = parseUConfig(text, "zjq.queues", &line, 0);
        ASSERT_NE(list, nullptr) << text;
        EXPECT_STREQ(list, " ") << text;
        EXPECT_EQ(zjqerrno, 0) << text;
        std::free(list);
    }
}

TEST(QueueUserLists, UserListTexts) {
    const struct {
        const char *text;
        const char *list;
    } cases[] = {
        {"all ~bob", " ~bob"}, {"alice ~bob carol", "alice ~bob"},
        {"~all", " "},         {"alice bob", "alice bob "},
        {"~a ~b", " ~a ~b"},   {"alice alice ~b ~b", "alice ~b"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        int line = 3;
        char *list = parseUConfig(c.text, "zjq.queues", &line, 0);
        EXPECT_EQ(listsTextOf(list), c.list) << c.text;
        std::free(list);
    }
    QueueSectionFixture f(
        {{QK_USERS, "alice ~bob"}, {QK_FWD_USERS, "carol ~dave"}, {QK_SNDJOBS_TO, "q@c1"}});
    EXPECT_TRUE(queueUserHostLists(f.s));
    EXPECT_STREQ(f.q.userList, "alice ~bob");
    EXPECT_STREQ(f.q.fwdUsers, "carol ~dave");
}

TEST(QueueUserLists, UsersAndForwardedUsers) {
    {
        QueueSectionFixture f({{QK_USERS, "all"}, {QK_FWD_USERS, "~all"}, {QK_SNDJOBS_TO, "q@c1"}});
        EXPECT_TRUE(queueUserHostLists(f.s));
        EXPECT_STREQ(f.q.userList, " ");
        EXPECT_STREQ(f.q.fwdUsers, " ");
    }
    {
        LogCapture log;
        QueueSectionFixture f({{QK_FWD_USERS, "all"}});
        zjqerrno = 0;
        EXPECT_FALSE(queueUserHostLists(f.s));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(
            log.saw("do_Queues: File zjq.queues in section Queue at line 42: "
                    "\"FWD_USERS\" specified but the queue does not have any SNDJOBS_TO "
                    "specification, queue ignored"));
    }
}

// ---- Host lists ----

class QueueHostLists : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        for (const char *name : {"h1", "h2", "h3"}) {
            hostInfoEnt h = hostNamed(name);
            ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        }
        ns_setNoLookup_();  // host names are their own official names
        for (int i = 0; i < 3; i++) {
            std::snprintf(servers_[i].hostName, sizeof servers_[i].hostName, "h%d", i + 1);
            servers_[i].isServer = 1;
        }
        cluster_.numHosts = 3;
        cluster_.hosts = servers_;
        setReaderClusterConf(&cluster_);
        putHostGroup("pat", "")->options |= CU_GROUP_HAS_PATTERN;
        putHostGroup("hg", "h1 h2");
        zjqerrno = 0;
    }
    void TearDown() override {
        setReaderClusterConf(nullptr);
        ReaderTablesTest::TearDown();
    }
    clusterHostEntry servers_[3]{};
    clusterConf cluster_{};
};

TEST_F(QueueHostLists, HostListTexts) {
    const struct {
        const char *hosts;
        int options;
        bool kept;
        const char *list;       // the HOSTS member
        const char *asWritten;  // the HOSTS text as written
        const char *value;      // the HOSTS value the later blocks read
        const char *message;
    } cases[] = {
        {"h1 h2", 1, true, "h1 h2 ", nullptr, "h1 h2", nullptr},
        {"h1+2 others+1", 1, true, "h1+2 others+1 ", nullptr, "h1+2 others+1", nullptr},
        {"all ~h1", 1, true, "h2 h3 ", "all ~h1 ", "h2 h3",
         "resolveBatchNegHosts: for do_Queues the string is replaced with 'h2 h3'"},
        {"h1 hg ~h2", 0, true, "h1 ", "h1 hg ~h2 ", "h1 h1", nullptr},
        {"h1 ~h2", 1, true, "h1 ", "h1 ~h2 ", "h1",
         "do_Queues: File zjq.queues at line 42: there are no hosts found to exclude, replaced "
         "with 'h1'"},
        // Kept as written: no resolution, the exclusions stay in the list.
        {"all ~h1", 0x8, true, "all ~h1 ", nullptr, "all ~h1", nullptr},
        {"none h1", 1, true, "none", nullptr, "none h1", "should not be specified together"},
        {"nosuch", 1, false, nullptr, nullptr, "nosuch",
         "do_Queues: File zjq.queues in section Queue ending at line 42: No valid hosts or host "
         "group specified in HOSTS for <q1>; ignoring the queue"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hosts);
        LogCapture log;
        QueueSectionFixture f({{QK_HOSTS, c.hosts}, {QK_SNDJOBS_TO, "q@c1"}}, c.options);
        EXPECT_EQ(queueUserHostLists(f.s), c.kept);
        EXPECT_EQ(listsTextOf(f.q.hostList), listsTextOf(c.list));
        EXPECT_EQ(listsTextOf(f.q.hostsAsWritten), listsTextOf(c.asWritten));
        EXPECT_STREQ(f.value(QK_HOSTS), c.value);
        if (c.message != nullptr) {
            EXPECT_TRUE(log.saw(c.message));
        }
    }
    // No valid host with CPU_REQ: the queue goes on with the hosts none.
    QueueSectionFixture f({{QK_HOSTS, "nosuch"}, {QK_CPU_REQ, "x"}}, 1);
    EXPECT_TRUE(queueUserHostLists(f.s));
    EXPECT_STREQ(f.q.hostList, "none");
}

TEST_F(QueueHostLists, NoneNeedsARemoteQueue) {
    const struct {
        std::vector<QueueSectionFixture::Value> values;
        const char *message;
    } cases[] = {
        {{{QK_HOSTS, "none"}},
         "do_Queues: File zjq.queues in section Queue at line 42: \"none\" specified but the queue "
         "does not have any SNDJOBS_TO specification, queue ignored"},
        {{{QK_HOSTS, "none"}, {QK_DATA_TRANSFER, "Yes"}, {QK_SNDJOBS_TO, "q@c1"}},
         "do_Queues: File zjq.queues in section Queue at line 42: You cannot specify \"HOSTS = "
         "none\" in a data transfer queue. Queue ignored."},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QueueSectionFixture f({});
        for (const auto &v : c.values) f.set(v.first, v.second);
        zjqerrno = 0;
        EXPECT_FALSE(queueUserHostLists(f.s)) << c.message;
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(log.saw(c.message)) << c.message;
    }
}

TEST_F(QueueHostLists, ExclusionsOfPatternGroupsDropTheQueue) {
    LogCapture log;
    QueueSectionFixture f({{QK_HOSTS, "all ~pat"}, {QK_CPU_REQ, "x"}}, 1);
    EXPECT_FALSE(queueUserHostLists(f.s));
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(
        log.saw("do_Queues: File zjq.queues at line 42: not operator (~) cannot be used "
                "with group <pat> which defines regular expression; ignoring the queue"));
}

TEST_F(QueueHostLists, EveryHostExcluded) {
    const char *all = "all ~h1 ~h2 ~h3";
    {
        LogCapture log;
        QueueSectionFixture f({{QK_HOSTS, all}});
        EXPECT_FALSE(queueUserHostLists(f.s));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(
            log.saw("do_Queues: 'all ~h1 ~h2 ~h3' The result is that all the hosts are to be "
                    "excluded."));
        EXPECT_TRUE(
            log.saw("do_Queues: File zjq.queues in section Queue ending at line 42: No "
                    "valid hosts or host group specified in HOSTS for <q1>; ignoring the "
                    "queue"));
        EXPECT_STREQ(f.q.hostsAsWritten, all);
    }
    {
        // With CPU_REQ the queue goes on with the hosts none, also for the
        // blocks after this one.
        QueueSectionFixture f({{QK_HOSTS, all}, {QK_CPU_REQ, "select[mem>1]"}});
        EXPECT_TRUE(queueUserHostLists(f.s));
        EXPECT_STREQ(f.q.hostList, "none");
        EXPECT_STREQ(f.value(QK_HOSTS), "none");
    }
}

TEST_F(QueueHostLists, ExclusionsKeptAsWrittenWithOption8) {
    LogCapture log;
    QueueSectionFixture f({{QK_HOSTS, "all ~h1 ~pat"}}, 0x8);
    queueUserHostLists(f.s);
    EXPECT_FALSE(log.saw("not operator (~)"));
    EXPECT_FALSE(log.saw("resolveBatchNegHosts"));
    EXPECT_STREQ(f.value(QK_HOSTS), "all ~h1 ~pat");
}

// ---- Remote-queue lists ----

// The clusters c1, c2 and home, home the local one.
class QueueRemoteLists : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        clusters_ = std::make_unique<HomeCluster>();
        zjqerrno = 0;
    }
    void TearDown() override {
        clusters_.reset();
        ReaderTablesTest::TearDown();
    }
    std::unique_ptr<HomeCluster> clusters_;
};

TEST_F(QueueRemoteLists, RemoteQueueWords) {
    const std::string longQueue(REMOTE_QUEUE_WORD_MAX - 2, 'q');  // with "@c1": 512 characters
    const std::string fitting(REMOTE_QUEUE_WORD_MAX - 3, 'q');
    const struct {
        std::string text;
        int send;
        int options;
        const char *list;  // null: none
        const char *message;
    } cases[] = {
        {"q@c1+2", 1, 1, "q@c1+2 ", nullptr},
        {"c1 c2", 1, 1, "q1@c1 q1@c2 ", nullptr},
        {"q@c1+", 1, 1, "q@c1 ", nullptr},
        // The repeat test compares the word without its preference.
        {"p@c1 q@c1+2 q@c1 q@c1+3", 1, 1, "p@c1 q@c1+2 q@c1 ",
         "queue <q@c1> is multiply defined in SNDJOBS_TO string. Ignored."},
        {"q@c1 q@c2 q@c1", 1, 1, "q@c1 q@c2 ",
         "parseRemoteQ: File zjq.queues  in section Queue ending at line 42: queue <q@c1> is "
         "multiply defined in SNDJOBS_TO string. Ignored."},
        {"q@c1+x c2", 1, 1, "q1@c2 ",
         "parseRemoteQ: File zjq.queues in section Queue ending at line 42: Cluster <c1+x> is "
         "specified with bad cluster preference expression; ignored"},
        {"q@home", 1, 1, nullptr,
         "parseRemoteQ:File zjq.queues  in section Queue ending at line 42: Not valid. home is "
         "local cluster; ignored."},
        {"q@nosuch", 1, 1, nullptr,
         "parseRemoteQ:File zjq.queues  in section Queue ending at line 42: nosuch is not a "
         "recognized cluster name"},
        {"q@c1!", 1, 1, nullptr,
         "parseRemoteQ:File zjq.queues  in section Queue ending at line 42: Remote cluster error "
         "<c1!>, '!' is not supported for cluster preference"},
        {"q@home", 0, 1, nullptr,
         "parseRemoteQ:File zjq.queues  in section Queue ending at line 42: No valid remote queues "
         "<q@home>"},
        // Without the send flag a preference is part of the cluster name.
        {"q@c1+2", 0, 1, nullptr, "c1+2 is not a recognized cluster name"},
        {"q@allclusters", 1, 1, "q@allclusters ", nullptr},
        {"q@allclusters c1", 1, 2, "q@c1 q@c2 q@home q1@c1 ", nullptr},
        {"  ", 1, 1, nullptr,
         "parseRemoteQ:File zjq.queues  in section Queue ending at line 42: No remote queues "
         "defined"},
        {fitting + "@c1", 1, 1, nullptr, nullptr},
        {longQueue + "@c1", 1, 1, nullptr, "characters; ignored"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        LogCapture log;
        QueueSectionFixture f({});
        zjqerrno = 0;
        char *list = parseRemoteQ(&f.q, c.text.c_str(), "zjq.queues", 42,
                                  " in section Queue ending", c.options, c.send);
        if (c.text == fitting + "@c1") {
            EXPECT_EQ(listsTextOf(list), c.text + " ");
        } else {
            EXPECT_EQ(listsTextOf(list), listsTextOf(c.list));
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(log.saw(c.message));
        }
        std::free(list);
    }
}

TEST_F(QueueRemoteLists, RemoteMembers) {
    const struct {
        const char *word;
        int remote;
    } cases[] = {{"allremote", 1}, {"h@c1", 1}, {"h@home", 0}, {"h@nosuch", 0},
                 {"ALLREMOTE", 0}, {"h1", 0},   {"@c2", 1}};
    for (const auto &c : cases) EXPECT_EQ(isRemoteMember(c.word), c.remote) << c.word;
    EXPECT_EQ(hasRemoteMember("h1 h2 x@c2 "), 1);
    EXPECT_EQ(hasRemoteMember("h1 x@home"), 0);
    EXPECT_EQ(hasRemoteMember(nullptr), 0);
    // Without the local cluster's name nothing named by cluster is remote.
    clusters_->info.clusterName[0] = '\0';
    EXPECT_EQ(isRemoteMember("h@c1"), 0);
    EXPECT_EQ(isRemoteMember("allremote"), 1);
}

TEST_F(QueueRemoteLists, SendToBlock) {
    {
        // Without options the value is kept as written.
        QueueSectionFixture f({{QK_SNDJOBS_TO, "q@nosuch+x"}, {QK_RCVJOBS_FROM, "x y"}});
        EXPECT_TRUE(queueRemoteQueues(f.s));
        EXPECT_STREQ(f.q.sndJobsTo, "q@nosuch+x");
        EXPECT_STREQ(f.q.rcvJobsFrom, "x y");
    }
    {
        QueueSectionFixture f({{QK_SNDJOBS_TO, "q@c1+2 c2"}}, 1);
        EXPECT_TRUE(queueRemoteQueues(f.s));
        EXPECT_STREQ(f.q.sndJobsTo, "q@c1+2 q1@c2 ");
        EXPECT_EQ(zjqerrno, 0);
    }
    {
        LogCapture log;
        QueueSectionFixture f({{QK_SNDJOBS_TO, "q@c1"}, {QK_FWD_USERS, "all"}}, 1);
        f.q.hostList = strdup("h1 allremote ");
        f.q.fwdUsers = strdup(" ");
        EXPECT_TRUE(queueRemoteQueues(f.s));
        EXPECT_EQ(f.q.sndJobsTo, nullptr);
        EXPECT_EQ(f.q.fwdUsers, nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(
            log.saw("do_Queues: file zjq.queues line 42 HOSTS specifies remote hosts: "
                    "ignored SNDJOBS_TO parameter for queue <q1>."));
        EXPECT_TRUE(
            log.saw("do_Queues: file zjq.queues line 42 \"FWD_USERS\" specified but the "
                    "queue does not have any SNDJOBS_TO specification: ignored FWD_USERS "
                    "parameter for queue <q1>"));
    }
    {
        // No valid remote queue on a queue without local hosts drops it.
        LogCapture log;
        QueueSectionFixture f({{QK_SNDJOBS_TO, "q@home"}}, 1);
        f.q.hostList = strdup("none");
        EXPECT_FALSE(queueRemoteQueues(f.s));
        EXPECT_TRUE(
            log.saw("do_Queues: File zjq.queues in section Queue at line 42: \"none\" "
                    "specified but the queue does not have any SNDJOBS_TO specification, "
                    "queue ignored"));
    }
}

TEST_F(QueueRemoteLists, NoValidRemoteQueuesMessageOnlyOnce) {
    const char *message = "do_Queues: No valid remote queues specified in SNDJOBS_TO";
    const struct {
        const char *value;
        int errnoBefore;
        bool message;
    } cases[] = {
        {"", 0, true},           // nothing refused word by word: the block says it
        {"q@nosuch", 0, false},  // the refused word has said it (98)
        {"", ZJQE_ERROR_98, false},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QueueSectionFixture f({{QK_SNDJOBS_TO, c.value}, {QK_FWD_USERS, "all"}}, 1);
        f.q.fwdUsers = strdup(" ");
        zjqerrno = c.errnoBefore;
        EXPECT_TRUE(queueRemoteQueues(f.s)) << c.value;
        EXPECT_EQ(f.q.sndJobsTo, nullptr);
        EXPECT_EQ(f.q.fwdUsers, nullptr) << "FWD_USERS needs SNDJOBS_TO";
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_EQ(log.saw(message), c.message) << c.value;
    }
}

TEST_F(QueueRemoteLists, ReceiveFromBlock) {
    for (const char *hosts : {"none", "hostnone1 h2"}) {
        LogCapture log;
        QueueSectionFixture f({{QK_RCVJOBS_FROM, "q@c1"}, {QK_HOSTS, hosts}}, 1);
        EXPECT_TRUE(queueRemoteQueues(f.s));
        EXPECT_EQ(f.q.rcvJobsFrom, nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(
            log.saw("do_Queues: file zjq.queues line 42 queue q1 does not have any local "
                    "host attempts to receive jobs from remote cluster <q@c1>; "
                    "RCVJOBS_FROM specification ignored"));
    }
    {
        QueueSectionFixture f({{QK_RCVJOBS_FROM, "q@c1 c2 q@c2+1"}}, 1);
        zjqerrno = 0;
        LogCapture log;
        EXPECT_TRUE(queueRemoteQueues(f.s));
        EXPECT_STREQ(f.q.rcvJobsFrom, "q@c1 q1@c2 ");
        EXPECT_TRUE(log.saw("c2+1 is not a recognized cluster name"));
    }
    {
        LogCapture log;
        QueueSectionFixture f({{QK_RCVJOBS_FROM, " "}}, 1);
        zjqerrno = 0;
        EXPECT_TRUE(queueRemoteQueues(f.s));
        EXPECT_TRUE(
            log.saw("do_Queues: No valid remote clusters specified in RCVJOBS_FROM < > "
                    "for queue <q1>; ignored."));
    }
}

// ---- Host specification, administrators, CPU factors ----

class QueueHostSpec : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        ns_setNoLookup_();  // host names are taken as given
        info_.nModels = 2;
        std::strcpy(info_.hostModels[0], "m1");
        std::strcpy(info_.hostModels[1], "m2");
        info_.cpuFactor[0] = 1.5f;
        info_.cpuFactor[1] = 2.5f;
        hosts_[0].host = const_cast<char *>("hostA");
        hosts_[0].cpuFactor = 3.0f;
        hosts_[1].host = const_cast<char *>("hostB");
        hosts_[1].cpuFactor = 4.0f;
        saved_ = readerHostsConf;
        conf_.numHosts = 2;
        conf_.hosts = hosts_;
        readerHostsConf = &conf_;
        zjqerrno = 0;
    }
    void TearDown() override {
        readerHostsConf = saved_;
        ReaderTablesTest::TearDown();
    }
    qwzInfo info_{};
    hostInfoEnt hosts_[2]{};
    hostsFileConf conf_{};
    hostsFileConf *saved_ = nullptr;
};

TEST_F(QueueHostSpec, FactorsOfModelsAndHosts) {
    ASSERT_NE(getModelFactor("m2", &info_), nullptr);
    EXPECT_FLOAT_EQ(*getModelFactor("m2", &info_), 2.5f);
    EXPECT_EQ(getModelFactor("M2", &info_), nullptr);
    EXPECT_EQ(getModelFactor("hostA", &info_), nullptr);
    ASSERT_NE(getHostFactor("hostB"), nullptr);
    EXPECT_FLOAT_EQ(*getHostFactor("hostB"), 4.0f);
    EXPECT_EQ(getHostFactor("m1"), nullptr);
    readerHostsConf = nullptr;
    EXPECT_EQ(getHostFactor("hostB"), nullptr);
}

TEST_F(QueueHostSpec, DefaultHostSpecBlock) {
    const struct {
        const char *value;
        int options;
        const char *kept;
    } cases[] = {
        {"m1", 1, "m1"},         {"hostA", 1, "hostA"}, {"nosuch", 1, nullptr},
        {"nosuch", 0, "nosuch"}, {"", 1, nullptr},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QueueSectionFixture f({{QK_DEFAULT_HOST_SPEC, c.value}}, c.options);
        f.s.info = &info_;
        zjqerrno = 0;
        EXPECT_TRUE(queueDefaultHostSpec(f.s)) << c.value;
        EXPECT_EQ(listsTextOf(f.q.defaultHostSpec), listsTextOf(c.kept)) << c.value;
        const bool refused = c.kept == nullptr && c.value[0] != '\0';
        EXPECT_EQ(log.saw(std::string("do_Queues: File zjq.queues in section Queue ending at line "
                                      "42: Invalid value <") +
                          c.value + "> for DEFAULT_HOST_SPEC; ignored"),
                  refused)
            << c.value;
        EXPECT_EQ(zjqerrno, refused ? ZJQE_ERROR_98 : 0) << c.value;
    }
}

TEST(QueueAdministrators, CopiedAsWritten) {
    {
        QueueSectionFixture f({{QK_ADMINISTRATORS, "alice  nosuch[x]"}}, 1);
        EXPECT_TRUE(queueAdministrators(f.s));
        EXPECT_STREQ(f.q.admins, "alice  nosuch[x]");
    }
    {
        QueueSectionFixture f({{QK_ADMINISTRATORS, ""}});
        EXPECT_TRUE(queueAdministrators(f.s));
        EXPECT_EQ(f.q.admins, nullptr);
    }
}

}  // namespace
