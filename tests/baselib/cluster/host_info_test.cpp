// Host-information calls against the test load daemon: the request that a
// host list or a requirement makes, the records built from the reply and its
// name table, the option bits the client acts on, the property look-ups and
// the release of the cached data.
#include "baselib/cluster/host_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_topology.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"

namespace {

using infofix::InfoTest;
using Names = std::vector<std::string>;

// Runs the host-information client against a daemon whose answers come from the fixture's info
// tables, and checks both ends of the exchange. A test first changes those tables or sets
// hostTweak, then makes the call, then compares the returned records and, through sent(), the
// request body the daemon recorded. The records belong to the library, so they are read before a
// later successful call replaces them. This helper copies a C name list into strings, showing a
// null entry as a visible text so that a comparison fails readably instead of crashing.
Names hostInfoNames(char **list, int count) {
    Names out;
    for (int i = 0; i < count; ++i) out.emplace_back(list[i] ? list[i] : "(null)");
    return out;
}

// What one host-information request carried.
struct SentReq {
    // The numbers start at -1 because 0 is a value the tests expect; a field that was never filled
    // would otherwise look right.
    int ofWhat = -1;
    int options = -1;
    std::string hostName;
    int numHosts = -1;
    std::string resReq;
    Names prefs;
};

SentReq sent(const std::string &body) {
    SentReq out;
    decisionReq dr{};
    // An EXPECT, since the fatal form cannot be used in a function that returns a value.
    EXPECT_TRUE(infofix::decode(body, &dr, xdr_decisionReq));
    out.ofWhat = dr.ofWhat;
    out.options = dr.options;
    out.hostName = dr.hostName;
    out.numHosts = dr.numHosts;
    out.resReq = dr.resReq ? dr.resReq : "(null)";
    out.prefs = hostInfoNames(dr.preferredHosts, dr.numPrefs);
    // Has to come after the copies above: it frees the strings and the list that dr points to.
    infofix::release(&dr, xdr_decisionReq);
    return out;
}

}  // namespace

TEST_F(InfoTest, RangeListGivesOneRecordPerHost) {
    // One list entry that expands to two hosts, so the record count differs from the list size of
    // 1.
    char entry[] = "h[1-2]";
    char *list[] = {entry};
    int count = -1;
    hostInfo *hosts = qwz_gethostinfo(nullptr, &count, list, 1, 0x100);
    ASSERT_NE(hosts, nullptr) << qwzerrno;
    ASSERT_EQ(count, 2);

    const hostInfo &a = hosts[0];
    EXPECT_STREQ(a.hostName, "h1");
    EXPECT_STREQ(a.hostType, "LINUX64");
    EXPECT_STREQ(a.hostModel, "Opteron");
    EXPECT_FLOAT_EQ(a.cpuFactor, 7.0f);
    EXPECT_EQ(a.limit1, 1);
    EXPECT_EQ(a.limit2, 2);
    EXPECT_EQ(a.limit3, 3);
    EXPECT_EQ(a.limit4, 4);
    EXPECT_EQ(a.limit5, 5);
    EXPECT_EQ(hostInfoNames(a.resList, a.resCount), (Names{"mem", "gpu"}));
    EXPECT_EQ(a.resCount2, 0);
    EXPECT_EQ(a.resList2, nullptr);
    EXPECT_STREQ(a.windowText, "-");
    ASSERT_EQ(a.loadIndexCount, infofix::LOAD_INDICES);
    EXPECT_FLOAT_EQ(a.loadThresholds[1], 2.5f);
    EXPECT_EQ(a.serverFlag, 1);
    // Works the other way round: 1 means that bit 1 of the host's flags is not set. The topology
    // test sets the bit and gets 0.
    EXPECT_EQ(a.flagBit1Clear, 1);
    EXPECT_EQ(a.hostInt1, 101);
    EXPECT_EQ(a.hostInt2, 102);
    EXPECT_EQ(a.hostInt3, 103);
    EXPECT_EQ(a.hostInt4, 104);
    EXPECT_STREQ(a.addrText, "127.0.0.11");
    EXPECT_EQ(a.hostInt5, 105);
    EXPECT_EQ(a.hostInt6, 106);
    EXPECT_EQ(a.hostInt7, 107);
    // No tree was put into this reply, and the record then holds null and not an empty tree.
    EXPECT_EQ(a.topology, nullptr);
    EXPECT_EQ(a.timeValue, 1700000000);
    EXPECT_EQ(a.flagBit4, 0);

    const hostInfo &b = hosts[1];
    EXPECT_STREQ(b.hostName, "h2");
    EXPECT_STREQ(b.hostType, "NTX64");
    EXPECT_STREQ(b.hostModel, "X86");
    EXPECT_FLOAT_EQ(b.cpuFactor, 2.5f);
    EXPECT_EQ(hostInfoNames(b.resList, b.resCount), (Names{"linux"}));
    EXPECT_STREQ(b.windowText, "8:00-18:00");
    EXPECT_EQ(b.serverFlag, 2);  // bit 3 wins over bit 0

    // The request went by stream and named the local host first.
    auto seen = hxd->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().stream);
    SentReq r = sent(seen.back().body);
    // A call with a list sends 1 here, and one without a list sends 0, as the next test shows.
    EXPECT_EQ(r.ofWhat, 1);
    EXPECT_EQ(r.options, 0x100);
    EXPECT_EQ(r.hostName, " ");
    EXPECT_EQ(r.numHosts, 0);
    EXPECT_EQ(r.resReq, " ");
    EXPECT_EQ(r.prefs, (Names{"myhost", "h1", "h2"}));
}

TEST_F(InfoTest, NoListAsksForEveryHostOfTheRequirement) {
    int count = 0;
    hostInfo *hosts = qwz_gethostinfo("select[mem>0]", &count, nullptr, 0, 0);
    ASSERT_NE(hosts, nullptr) << qwzerrno;
    EXPECT_EQ(count, 2);
    SentReq r = sent(bodies(HXD_GET_HOSTINFO).back());
    EXPECT_EQ(r.ofWhat, 0);
    EXPECT_EQ(r.resReq, "select[mem>0]");
    EXPECT_EQ(r.prefs, (Names{"myhost"}));
    // No name was checked against the cluster list.
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 0);
}

TEST_F(InfoTest, NamesOfTheList) {
    // Makes alias1 resolve to the official name h1, which is the name that must reach the daemon.
    fake::forward()["alias1"] = {"h1", {"127.0.0.11"}};
    const struct {
        const char *what;
        std::vector<const char *> list;
        int options;
        Names prefs;  // when the call succeeds
        int err;      // else
        const char *stderrText;
    } cases[] = {
        {"official names", {"alias1", "h2"}, 0, {"myhost", "h1", "h2"}, 0, ""},
        {"host at known cluster", {"alias1@clusterA"}, 0, {"myhost", "h1@clusterA"}, 0, ""},
        {"cluster name unchanged", {"clusterA"}, 0, {"myhost", "clusterA"}, 0, ""},
        {"host at unknown cluster", {"h1@nosuch"}, 0, {}, QWZE_BAD_CLUSTER, ""},
        {"unknown host", {"h1", "nohost"}, 0, {}, QWZE_BAD_HOST, ""},
        {"unknown host skipped",
         {"nohost", "h2"},
         HOSTINFO_OPT_SKIP_UNKNOWN,
         {"myhost", "h2"},
         0,
         "nohost: unknown host name.\n"},
        {"unknown host part skipped",
         {"nohost@clusterA", "h2"},
         HOSTINFO_OPT_SKIP_UNKNOWN,
         {"myhost", "h2"},
         0,
         "nohost@clusterA: unknown host name.\n"},
        {"every name skipped",
         {"nohost"},
         HOSTINFO_OPT_SKIP_UNKNOWN,
         {},
         QWZE_BAD_HOST,
         "nohost: unknown host name.\n"},
        {"null entry", {"h1", nullptr}, 0, {}, QWZE_BAD_ARGS, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> store;
        std::vector<char *> list;
        for (const char *n : c.list) {
            store.emplace_back(n ? n : "");
            // Only a placeholder for now. Adding to store may move its strings, and a short string
            // keeps its text inside the object, so a pointer taken here could go stale.
            list.push_back(nullptr);
        }
        // The pointers are taken once store has stopped growing. A null in the case stays null in
        // the list.
        for (size_t i = 0; i < c.list.size(); ++i) list[i] = c.list[i] ? store[i].data() : nullptr;
        // The daemon's record grows over all cases, so each case compares against the number of
        // requests seen before it.
        size_t before = bodies(HXD_GET_HOSTINFO).size();
        qwzerrno = 0;
        testing::internal::CaptureStderr();
        hostInfo *hosts = qwz_gethostinfo(nullptr, nullptr, list.data(),
                                          static_cast<int>(list.size()), c.options);
        // The capture is ended before any check that could leave the loop body early. Cases
        // without a skipped name must print nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        auto sentBodies = bodies(HXD_GET_HOSTINFO);
        if (c.err == 0) {
            EXPECT_NE(hosts, nullptr) << qwzerrno;
            ASSERT_EQ(sentBodies.size(), before + 1);
            EXPECT_EQ(sent(sentBodies.back()).prefs, c.prefs);
        } else {
            EXPECT_EQ(hosts, nullptr);
            EXPECT_EQ(qwzerrno, c.err);
            // A bad name stops the call before the request, even when a good name such as h1
            // stands in front of it.
            EXPECT_EQ(sentBodies.size(), before);
        }
    }
}

TEST_F(InfoTest, BadListArguments) {
    // A size of 1 without a list is refused, whereas a null list with size 0 asks for all hosts.
    EXPECT_EQ(qwz_gethostinfo(nullptr, nullptr, nullptr, 1, 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);

    // An invalid condensed expression is reported with its entry.
    char entry[] = "h[1-";
    char *list[] = {entry};
    testing::internal::CaptureStderr();
    EXPECT_EQ(qwz_gethostinfo(nullptr, nullptr, list, 1, 0), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // The test accepts any code from 139 to 148 and does not tie itself to one particular parse
    // error.
    EXPECT_GE(qwzerrno, 139);
    EXPECT_LE(qwzerrno, 148);
    // rfind with position 0 is a test for the beginning of the string, so the text after the entry
    // name is left open.
    EXPECT_EQ(err.rfind("h[1-: ", 0), 0u) << err;
    EXPECT_EQ(hxd->count(HXD_GET_HOSTINFO), 0);
}

TEST_F(InfoTest, LocalDaemonOnlyForTheLocalHostAlone) {
    // The fixture's tables do not start with the local host, so it is added before the call that
    // asks for it.
    info.hosts.push_back({"myhost", 0, 0, 0, 0, "-", "127.0.0.1"});
    char me[] = "myhost", other[] = "h1";
    char *alone[] = {me};
    int count = 0;
    hostInfo *hosts = qwz_gethostinfo(nullptr, &count, alone, 1, HOSTINFO_OPT_LOCAL | 0x2);
    ASSERT_NE(hosts, nullptr) << qwzerrno;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(hosts[0].hostName, "myhost");
    auto seen = hxd->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back().stream);  // the local daemon by datagram
    // HOSTINFO_OPT_LOCAL is acted on by the client and removed, while the caller's 0x2 goes
    // through unchanged.
    EXPECT_EQ(sent(seen.back().body).options, 0x2);

    char *notLocal[] = {other};
    char *two[] = {me, other};
    const struct {
        const char *what;
        char **list;
        int size;
    } refused[] = {{"another host", notLocal, 1}, {"two hosts", two, 2}, {"no list", nullptr, 0}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        int before = hxd->count(HXD_GET_HOSTINFO);
        EXPECT_EQ(qwz_gethostinfo(nullptr, nullptr, c.list, c.size, HOSTINFO_OPT_LOCAL), nullptr);
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
        // The refusal comes from the client itself; no request is sent.
        EXPECT_EQ(hxd->count(HXD_GET_HOSTINFO), before);
    }
}

TEST_F(InfoTest, IndicesTheTableDoesNotHoldAreUnknown) {
    hostTweak = [](shortHInfo &r) {
        if (std::string(r.hostName) == "h1") {
            r.hostType = 128;
            r.hostModel = 2000;  // travels as 1026
        } else {
            // h2 gets small numbers just past the end of the tables and h1 gets large ones, so
            // both a near and a far miss are covered.
            r.hostType = 5;  // beyond the two types of the table
            r.hostModel = 3;
        }
    };
    int count = 0;
    hostInfo *hosts = qwz_gethostinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(hosts, nullptr) << qwzerrno;
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(hosts[i].hostName);
        EXPECT_STREQ(hosts[i].hostType, "unknown");
        EXPECT_STREQ(hosts[i].hostModel, "unknown");
        // The factor is looked up through the model, so an unknown model falls back to the neutral
        // 1.0.
        EXPECT_FLOAT_EQ(hosts[i].cpuFactor, 1.0f);
    }
}

TEST_F(InfoTest, BitArraysAndTopology) {
    // Forty more resources than one bit word can name.
    for (int i = 0; i < 40; ++i) info.res.push_back("r" + std::to_string(i));
    std::vector<std::unique_ptr<xtree_t>> trees;
    // All 32 bits are set. The arrays are static because the reply record keeps plain pointers to
    // them after the tweak has returned.
    static int allBits[1] = {-1};
    // 0x5 is bits 0 and 2, which name the first and third resource of the table, mem and linux.
    static int second[1] = {0x5};
    hostTweak = [&trees](shortHInfo &r) {
        auto tree = std::make_unique<xtree_t>();
        xtreeInit_(tree.get());
        if (std::string(r.hostName) == "h1") {
            r.nRInt = 1;
            r.resBitMaps = allBits;
            r.secondBitMaps = second;
            // Sets bits 5, 4 and 1. They come back as the attribute on the topology root, as
            // flagBit4 being 1 and as flagBit1Clear being 0.
            r.flags |= 0x20 | 0x10 | 0x2;
            tree->levelType = XTREE_LEVEL_HOST;
            xtree_t *numa = nullptr;
            xtreeAddChild_(tree.get(), &numa);
            numa->levelType = XTREE_LEVEL_NUMA;
        }  // h2's tree stays at level 0: no topology
        r.topology = tree.get();
        // The record holds a bare pointer, so trees keeps the node alive until the reply has been
        // encoded and the cleanup runs.
        trees.push_back(std::move(tree));
    };
    hostCleanup = [&trees](shortHInfo &) {
        // Releases what hangs below each node; the node itself goes with its unique_ptr. Clearing
        // the list means a further call finds nothing to do.
        for (auto &t : trees) xtreeDestroy_(t.get());
        trees.clear();
    };
    int count = 0;
    hostInfo *hosts = qwz_gethostinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(hosts, nullptr) << qwzerrno;
    ASSERT_EQ(count, 2);

    const hostInfo &a = hosts[0];
    // One word names at most 32 resources, whatever the table holds.
    ASSERT_EQ(a.resCount, 32);
    EXPECT_STREQ(a.resList[0], "mem");
    // The table starts with mem, gpu and linux, so entry 31 is r28, because 31 - 3 = 28. The 11
    // names after it have no bit in the word.
    EXPECT_STREQ(a.resList[31], "r28");
    EXPECT_EQ(hostInfoNames(a.resList2, a.resCount2), (Names{"mem", "linux"}));
    EXPECT_EQ(a.flagBit1Clear, 0);
    EXPECT_EQ(a.flagBit4, 1);
    ASSERT_NE(a.topology, nullptr);
    EXPECT_EQ(a.topology->levelType, XTREE_LEVEL_HOST);
    ASSERT_NE(xtreeGetChild_(a.topology, 0), nullptr);
    EXPECT_EQ(xtreeGetChild_(a.topology, 0)->levelType, XTREE_LEVEL_NUMA);
    xtreeAttr *mark = xtreeFindAttr_(a.topology, XTREE_ATTR_HOST_FLAG_BIT5);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->value.i, 1);

    EXPECT_EQ(hosts[1].topology, nullptr);
}

TEST_F(InfoTest, FailedCallKeepsThePreviousRecords) {
    int count = 0;
    hostInfo *first = qwz_gethostinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(first, nullptr) << qwzerrno;
    constexpr int SILENT = -1;
    const struct {
        const char *what;
        int answer;  // SILENT or a failing reply code
        int err;
    } cases[] = {
        {"silent daemon", SILENT, QWZE_MSG_SYS},
        {"bad resource requirement", 18, QWZE_UNKWN_RESVALUE},
        {"protocol error", 7, QWZE_PROTOC_HXD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answer == SILENT) {
            streamToDaemon();
            fakes::HxdRule rule;
            rule.silent = true;
            hxd->setRule(HXD_GET_HOSTINFO, rule);
        } else {
            streamAnswersWith(c.answer);
        }
        // A value no reply would give, so the check below shows that a failed call leaves the
        // caller's count alone.
        int n = 7;
        qwzerrno = 0;
        EXPECT_EQ(qwz_gethostinfo("bad", &n, nullptr, 0, 0), nullptr);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(qwzerrno, c.err);
        // The property calls fail the same way.
        qwzerrno = 0;
        EXPECT_EQ(qwz_gethosttype("h1"), nullptr);
        EXPECT_EQ(qwzerrno, c.err);
    }
    // Still readable after all failures, because the old records are let go only when a new reply
    // has arrived in full.
    EXPECT_STREQ(first[1].hostName, "h2");
    EXPECT_STREQ(first[1].hostModel, "X86");
    EXPECT_EQ(hostInfoNames(first[1].resList, first[1].resCount), (Names{"linux"}));
}

TEST_F(InfoTest, PropertyCalls) {
    // Gives the local host the type NTX64, the model X86 and the factor 2.5, all different from
    // h1, so an answer for the wrong host is noticed.
    info.hosts.push_back({"myhost", 1, 0, 0, 0, "-", "127.0.0.1"});
    const char *type = qwz_gethosttype("h1");
    ASSERT_NE(type, nullptr) << qwzerrno;
    EXPECT_STREQ(type, "LINUX64");
    const char *model = qwz_gethostmodel(nullptr);  // the local host
    ASSERT_NE(model, nullptr) << qwzerrno;
    EXPECT_STREQ(model, "X86");
    // Each result lives in its own buffer across later calls.
    EXPECT_STREQ(type, "LINUX64");
    EXPECT_STREQ(qwz_gethosttype(nullptr), "NTX64");
    SentReq r = sent(bodies(HXD_GET_HOSTINFO).back());
    // The property calls send this text as their requirement, where a plain host-information call
    // without one sends a blank.
    EXPECT_EQ(r.resReq, "-");
    EXPECT_EQ(r.options, 0);
    // The first name is the usual local host in front, the second is the host asked about, which
    // for a null argument is the local host too.
    EXPECT_EQ(r.prefs, (Names{"myhost", "myhost"}));

    float *f = qwz_gethostcpufactor("h1");
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(*f, 7.0f);

    const struct {
        const char *host;
        int rc;
        // The range names two hosts where one is needed and gives -2, while an unknown host gives
        // -1. In both cases the factor is set to 0.
        float factor;
    } cases[] = {{"h2", 0, 2.5f}, {"h[1-2]", -2, 0.0f}, {"nohost", -1, 0.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        // A starting value no case expects, so a call that leaves the output unwritten is caught.
        float out = 99;
        EXPECT_EQ(getHostCpuFactor_(c.host, &out), c.rc);
        EXPECT_FLOAT_EQ(out, c.factor);
    }
}

TEST_F(InfoTest, ModelCpuFactor) {
    info.hosts.push_back({"myhost", 1, 0, 0, 0, "-", "127.0.0.1"});
    hxd->setHandler(HXD_GET_CPUF, [this](const fakes::HxdSeen &req, std::string &body) {
        // The memory stream wants a writable buffer, and the recorded request is const.
        std::string copy = req.body;
        XDR x;
        xdrmem_create(&x, copy.data(), static_cast<u_int>(copy.size()), XDR_DECODE);
        // Null makes xdr_string allocate the text itself, which is why it is freed below.
        char *name = nullptr;
        bool ok = xdr_string(&x, &name, INFO_NAME_SIZE);
        xdr_destroy(&x);
        // A negative factor cannot come from the table, so it serves as the mark for a model that
        // was not found.
        float factor = -1;
        for (size_t i = 0; ok && i < info.models.size(); ++i)
            if (info.models[i] == name)
                factor = info.factors[i];
        std::free(name);
        if (factor < 0)
            return 12;  // bad host model
        XDR out;
        // An XDR float takes four bytes, and the buffer must have that size before the stream is
        // laid over it.
        body.assign(4, '\0');
        xdrmem_create(&out, body.data(), 4, XDR_ENCODE);
        xdr_float(&out, &factor);
        xdr_destroy(&out);
        return 1;
    });
    float *f = qwz_getmodelcpufactor("Opteron");
    ASSERT_NE(f, nullptr) << qwzerrno;
    EXPECT_FLOAT_EQ(*f, 7.0f);
    EXPECT_FALSE(hxd->requests().back().stream);

    EXPECT_EQ(qwz_getmodelcpufactor("Nosuch"), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_HXD_BADMODEL);

    // No model: the local host's factor from its host information.
    f = qwz_getmodelcpufactor(nullptr);
    ASSERT_NE(f, nullptr) << qwzerrno;
    EXPECT_FLOAT_EQ(*f, 2.5f);
    // The two named models made one request each; the call without a model sent none of this kind.
    EXPECT_EQ(hxd->count(HXD_GET_CPUF), 2);
}

TEST_F(InfoTest, ReleasedCacheFetchesTheClusterListAgain) {
    char entry[] = "clusterA";
    char *list[] = {entry};
    ASSERT_NE(qwz_gethostinfo(nullptr, nullptr, list, 1, 0), nullptr) << qwzerrno;
    EXPECT_EQ(freeHostInfoCache_(), 0);
    EXPECT_EQ(freeHostInfoCache_(), 0);  // nothing left to release
    // The list call had already fetched the cluster names once. After the release this look-up
    // must ask the daemon again, which brings the count to 2; with the names still cached it would
    // stay at 1.
    EXPECT_EQ(qwz_isknowncluster("clusterA"), 1);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 2);
}
