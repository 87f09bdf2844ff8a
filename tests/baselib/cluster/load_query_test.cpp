// Load queries and load adjustment against the test daemon: the request
// bytes, the choice of datagram or stream, host-list handling and counting,
// index filters, reply decoding and errors; the GPU load-index names.
#include "baselib/cluster/load_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/baselib/cluster/hxd_test_bytes.h"

using namespace hxdbytes;

namespace {

class LoadQueryTest : public HxdTest {
  protected:
    void SetUp() override {
        HxdTest::SetUp();
        hxd->setMaster("localhost", hxd->port());
        hxd->setHandler(HXD_CLUSTER_NAMES, [](const fakes::HxdSeen &, std::string &body) {
            body = clusterNames({"clus1"});
            return 1;
        });
        std::string reply = readHex("hxd/load/reply.hex");
        hxd->setHandler(HXD_LOAD_REQ, [reply](const fakes::HxdSeen &, std::string &body) {
            body = reply;
            return 1;
        });
    }
    void TearDown() override {
        resetLoadQueryState_();
        HxdTest::TearDown();
    }

    // The last request of a code as the daemon received it.
    const fakes::HxdSeen *last(int opcode) {
        seen = hxd->requests();
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->opcode == opcode)
                return &*it;
        return nullptr;
    }

    // The last load request decoded by the library's codec; released at the
    // end of the test.
    decisionReq *lastLoadReq() {
        const fakes::HxdSeen *s = last(HXD_LOAD_REQ);
        if (s == nullptr)
            return nullptr;
        release(xdr_decisionReq, &req, &hdr);
        req = decisionReq{};
        hdr.version = ZQV_HDR_VERSION;
        return decode(xdr_decisionReq, s->body, &req, &hdr) ? &req : nullptr;
    }

    ~LoadQueryTest() override { release(xdr_decisionReq, &req, &hdr); }

    std::vector<fakes::HxdSeen> seen;
    decisionReq req{};
    ZQVHeader hdr{};
};

}  // namespace

TEST_F(LoadQueryTest, LocalHostAloneAsksTheLocalDaemonByDatagram) {
    char h[] = "localhost";
    char *list[] = {h};
    int n = 1;
    char **idx = nullptr;
    hostLoadEnt *ents = qwz_loadinfo("mem>1", &n, 0, "localhost", list, 1, &idx);
    ASSERT_NE(ents, nullptr) << qwzerrno;
    const fakes::HxdSeen *s = last(HXD_LOAD_REQ);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->stream);
    std::string want;
    word(want, 1);  // ofWhat: the listed hosts
    word(want, 0);  // options
    str(want, " ");
    word(want, 1);  // numHosts
    str(want, "mem>1");
    word(want, 2);  // numPrefs: the asking host, then the listed one
    str(want, "localhost");
    str(want, "localhost");
    word(want, 0);  // empty long-string list
    EXPECT_EQ(s->body, want);

    // The reply, decoded into library storage.
    ASSERT_EQ(n, 2);
    ASSERT_NE(idx, nullptr);
    EXPECT_STREQ(idx[0], "r15s");
    EXPECT_STREQ(idx[1], "mem");
    EXPECT_EQ(idx[2], nullptr);
    EXPECT_STREQ(ents[0].hostName, "hostA");
    EXPECT_FLOAT_EQ(ents[0].li[1], 1024.0f);
    EXPECT_STREQ(ents[1].hostName, "hostB");
    EXPECT_EQ(ents[1].status[0], 1);
    EXPECT_FLOAT_EQ(ents[1].li[0], 1.5f);
}

TEST_F(LoadQueryTest, EveryOtherQueryGoesByStream) {
    char local[] = "localhost";
    char other[] = "127.0.0.1";
    const struct {
        const char *what;
        char *names[2];
        int size;
        int wanted;
        bool overTcp;
        bool stream;
    } rows[] = {
        {"local host alone", {local, nullptr}, 1, 1, false, false},
        {"local host alone, loads over streams", {local, nullptr}, 1, 1, true, true},
        {"two hosts wanted", {local, nullptr}, 1, 2, false, true},
        {"another host", {other, nullptr}, 1, 1, false, true},
        {"no list", {nullptr, nullptr}, 0, 1, false, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.overTcp)
            setHxdLoadOverTcp_();
        int n = r.wanted;
        char **idx = nullptr;
        char **list = r.size > 0 ? const_cast<char **>(r.names) : nullptr;
        ASSERT_NE(qwz_loadinfo(nullptr, &n, 0, "localhost", list, r.size, &idx), nullptr)
            << qwzerrno;
        const fakes::HxdSeen *s = last(HXD_LOAD_REQ);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->stream, r.stream);
        resetLoadQueryState_();
    }
}

TEST_F(LoadQueryTest, CountingOfWantedHosts) {
    // Wanted 0 without a list asks for every host and drops the exact bit.
    int n = 0;
    ASSERT_NE(qwz_loadquery("r", &n, LOAD_OPT_EXACT | 0x820, nullptr), nullptr) << qwzerrno;
    decisionReq *r = lastLoadReq();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ofWhat, DECISION_BY_RESREQ);
    EXPECT_EQ(r->numHosts, DECISION_ALL_HOSTS);
    EXPECT_EQ(r->options, 0x820);
    ASSERT_EQ(r->numPrefs, 1);
    EXPECT_STREQ(r->preferredHosts[0], qwz_getmyhostname2());

    // An exact query without a list is the daemon's to count.
    n = 3;
    ASSERT_NE(qwz_loadquery(nullptr, &n, LOAD_OPT_EXACT, "localhost"), nullptr) << qwzerrno;
    r = lastLoadReq();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->numHosts, 3);
    EXPECT_STREQ(r->resReq, " ");

    // With a list of fewer names it cannot be met, unless a cluster is named.
    char h[] = "localhost";
    char c[] = "clus1";
    char *one[] = {h};
    n = 2;
    EXPECT_EQ(qwz_loadofhosts(nullptr, &n, LOAD_OPT_EXACT, nullptr, one, 1), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_NO_HOST);
    char *withCluster[] = {c};
    n = 0;
    ASSERT_NE(qwz_loadofhosts(nullptr, &n, LOAD_OPT_EXACT, nullptr, withCluster, 1), nullptr)
        << qwzerrno;
    r = lastLoadReq();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->numHosts, DECISION_ALL_HOSTS);
    EXPECT_EQ(r->options & LOAD_OPT_EXACT, 0);
    ASSERT_EQ(r->numPrefs, 2);
    EXPECT_STREQ(r->preferredHosts[1], "clus1");
}

TEST_F(LoadQueryTest, UnknownHostsSkippedOnRequest) {
    char unknown[] = "no-such-host.invalid";
    char good[] = "localhost@clus1";
    char *list[] = {unknown, good};
    int n = 2;
    testing::internal::CaptureStderr();
    ASSERT_NE(qwz_loadofhosts(nullptr, &n, LOAD_OPT_SKIP_UNKNOWN, nullptr, list, 2), nullptr)
        << qwzerrno;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qwzload: unknown host name no-such-host.invalid\n");
    decisionReq *r = lastLoadReq();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->numHosts, 1);
    ASSERT_EQ(r->numPrefs, 2);
    EXPECT_STREQ(r->preferredHosts[1], "localhost@clus1");
}

TEST_F(LoadQueryTest, IndexNamesBecomeAFilter) {
    char mem[] = "mem";
    char ut[] = "ut";
    char *names[] = {mem, ut, nullptr};
    const struct {
        const char *resReq;
        const char *sent;
    } rows[] = {{"select[a]", "select[a] filter[mem:ut:]"}, {nullptr, "filter[mem:ut:]"}};
    for (const auto &row : rows) {
        int n = 0;
        char **idx = names;
        ASSERT_NE(qwz_loadinfo(row.resReq, &n, 0, nullptr, nullptr, 0, &idx), nullptr) << qwzerrno;
        decisionReq *r = lastLoadReq();
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->resReq, row.sent);
        // On return the argument holds the reply's names.
        EXPECT_STREQ(idx[0], "r15s");
    }
    EXPECT_STREQ(joinIndexNames_(names), "mem:ut:");
}

TEST_F(LoadQueryTest, RefusedQueries) {
    char unknown[] = "no-such-host.invalid";
    char badClus[] = "localhost@nosuch";
    char badHostAt[] = "no-such-host.invalid@clus1";
    char other[] = "127.0.0.1";
    char bad[] = "h[1-";
    const struct {
        const char *what;
        char *name;
        int options;
        bool noIndexArg;
        int err;
    } rows[] = {
        {"no index-name argument", other, 0, true, QWZE_BAD_ARGS},
        {"unknown host", unknown, 0, false, QWZE_BAD_HOST},
        {"unknown cluster after the at-sign", badClus, 0, false, QWZE_BAD_CLUSTER},
        {"unknown host before the at-sign", badHostAt, 0, false, QWZE_BAD_HOST},
        {"local only for another host", other, LOAD_OPT_LOCAL_ONLY, false, QWZE_BAD_ARGS},
        {"every host skipped", unknown, LOAD_OPT_SKIP_UNKNOWN, false, QWZE_BAD_HOST},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        char *list[] = {r.name};
        int n = 1;
        char **idx = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(
            qwz_loadinfo(nullptr, &n, r.options, nullptr, list, 1, r.noIndexArg ? nullptr : &idx),
            nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(qwzerrno, r.err);
    }
    // A malformed condensed expression is printed with the entry.
    char *list[] = {bad};
    char **idx = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(qwz_loadinfo(nullptr, nullptr, 0, nullptr, list, 1, &idx), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(qwzerrno, QWZE_RANGE_OPEN_BRACKET);
    EXPECT_LE(qwzerrno, QWZE_MAX_ASKED_HOSTS);
    EXPECT_EQ(err.rfind("h[1-: ", 0), 0u) << err;
    EXPECT_EQ(hxd->count(HXD_LOAD_REQ), 0);
}

TEST_F(LoadQueryTest, LocalOnlyQueryNamesTheLocalHost) {
    char h[] = "localhost";
    char *list[] = {h};
    int n = 1;
    char **idx = nullptr;
    ASSERT_NE(qwz_loadinfo(nullptr, &n, LOAD_OPT_LOCAL_ONLY | 0x4, "localhost", list, 1, &idx),
              nullptr)
        << qwzerrno;
    decisionReq *r = lastLoadReq();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->options, 0x4);
    EXPECT_FALSE(seen.back().stream);
}

TEST_F(LoadQueryTest, LoadAdjustment) {
    placeEnt ents[2] = {};
    std::strcpy(ents[0].hostName, "localhost");
    ents[0].numTask = 3;
    std::strcpy(ents[1].hostName, "localhost");
    ents[1].numTask = -4;
    ASSERT_EQ(qwz_loadadj(nullptr, ents, 2), 0) << qwzerrno;
    EXPECT_EQ(ents[1].numTask, 0);
    const fakes::HxdSeen *s = last(HXD_LOAD_ADJ);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->stream);
    std::string want;
    word(want, 2);
    str(want, " ");
    for (int tasks : {3, 0}) {
        word(want, 24);  // element: its length, the name, the tasks
        str(want, "localhost");
        word(want, static_cast<std::uint32_t>(tasks));
    }
    word(want, 0);  // empty long-string list
    EXPECT_EQ(s->body, want);

    EXPECT_EQ(qwz_loadadj("r", ents, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(qwz_loadadj("r", nullptr, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    std::strcpy(ents[0].hostName, "no-such-host.invalid");
    EXPECT_EQ(qwz_loadadj("r", ents, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
    EXPECT_EQ(hxd->count(HXD_LOAD_ADJ), 1);
}

TEST(GpuLoadIndexNames, TableLookups) {
    const struct {
        const char *name;
        int row;
        int kind;
    } rows[] = {
        {"ngpus", 0, 0},      {"ngpus_shared", 5, 0}, {"gpu_topology", 6, 2}, {"gpu_mode2", 12, 2},
        {"gpu_mode", -1, 0},  {"gpu_mode2x", -1, 0},  {"gpu_ut17", 16, 2},    {"gpu_", -1, 0},
        {"ngpus1", -1, 0},    {"gpu_matrix", 11, 2},  {"gpu_busid0", 24, 2},  {"mem", -1, 0},
        {"gpu_driver", 7, 0}, {nullptr, -1, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name != nullptr ? r.name : "null");
        EXPECT_EQ(findGpuIndexName_(r.name), r.row);
        EXPECT_EQ(gpuLoadIndexKind_(r.name), r.kind);
        int perGpu = -1;
        EXPECT_EQ(isGpuLoadIndex_(r.name, &perGpu), r.row >= 0 ? 1 : 0);
        EXPECT_EQ(perGpu, r.row >= 0 ? (r.kind != 0 ? 1 : 0) : -1);
    }
}
