// Set-up and administrative requests against the test daemon: argument
// checks, the master asked first, request bodies, the host text, the Windows
// host list, integer lists, container images and the authenticated pair
// list.
#include "baselib/cluster/hxd_admin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/xdr/xdr_images.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/baselib/cluster/hxd_test_bytes.h"

using namespace hxdbytes;

namespace {

class HxdAdminTest : public HxdTest {
  protected:
    void SetUp() override {
        HxdTest::SetUp();
        hxd->setMaster("localhost", hxd->port());
        port = std::to_string(hxd->port());
    }

    const fakes::HxdSeen *last(int opcode) {
        seen = hxd->requests();
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->opcode == opcode)
                return &*it;
        return nullptr;
    }

    std::string port;
    std::vector<fakes::HxdSeen> seen;
};

char *s(const char *text) {
    return const_cast<char *>(text);
}

// A host-information reply of hosts with the given type names, encoded by
// the library's codec.
std::string hostsReply(const std::vector<std::pair<const char *, const char *>> &hosts) {
    infoNameTable t{};
    const char *types[] = {"LINUX64", "NTX64", "NTX86", "NTIA64"};
    t.typeCount = 4;
    for (int i = 0; i < 4; ++i) t.typeNameList[i] = s(types[i]);
    t.modelCount = 1;
    t.modelNameList[0] = s("generic");
    t.modelCpuFactors[0] = 1.0f;
    std::vector<shortHInfo> recs(hosts.size());
    float threshold = 1.0f;
    for (size_t i = 0; i < hosts.size(); ++i) {
        std::strcpy(recs[i].hostName, hosts[i].first);
        for (int k = 0; k < 4; ++k)
            if (std::strcmp(types[k], hosts[i].second) == 0)
                recs[i].hostType = k;
        recs[i].windows = s("-");
        recs[i].busyThreshold = &threshold;
    }
    hostInfoReply r{static_cast<int>(hosts.size()), 1, &t, recs.data()};
    ZQVHeader h{};
    h.version = ZQV_HDR_VERSION;
    return encode(xdr_hostInfoReply, &r, &h);
}

}  // namespace

TEST_F(HxdAdminTest, SetUpCallsRefuseMissingArgumentsWithoutTraffic) {
    char *names[] = {s("a")};
    char *values[] = {s("1")};
    char buf[16];
    const char *p = port.c_str();
    const std::vector<std::pair<const char *, std::function<int()>>> calls = {
        {"pairs, empty host", [&] { return hxdSetPairs_("", p, 1, names, values); }},
        {"pairs, no port", [&] { return hxdSetPairs_("localhost", nullptr, 1, names, values); }},
        {"pairs, count 0", [&] { return hxdSetPairs_("localhost", p, 0, names, values); }},
        {"pairs, no values", [&] { return hxdSetPairs_("localhost", p, 1, names, nullptr); }},
        {"names, empty port", [&] { return hxdSetNames_("localhost", "", 1, names); }},
        {"named pairs, empty name",
         [&] { return hxdSetNamedPairs_("localhost", p, "", 1, names, values); }},
        {"text, empty text", [&] { return hxdSetText_("localhost", p, ""); }},
        {"host text, length 0", [&] { return hxdGetHostText_("localhost", p, buf, 0); }},
        {"windows hosts, no buffer",
         [&] { return hxdListWindowsHosts_("localhost", p, nullptr, 16); }},
    };
    for (const auto &c : calls) EXPECT_EQ(c.second(), -1) << c.first;
    EXPECT_TRUE(hxd->requests().empty());
}

TEST_F(HxdAdminTest, SetUpRequestsGoToTheMasterWithTheirBodies) {
    char *names[] = {s("a"), s("bb")};
    char *values[] = {s("1"), s("")};
    const char *p = port.c_str();
    std::string pairs;
    word(pairs, 2);
    for (const char *t : {"a", "1", "bb", ""}) str(pairs, t);
    std::string nameList;
    word(nameList, 2);
    str(nameList, "a");
    str(nameList, "bb");
    std::string named;
    str(named, "grp");
    named += pairs;
    std::string text;
    str(text, "hello");
    const struct {
        const char *what;
        std::function<int()> call;
        int reqCode;
        std::string body;
    } rows[] = {
        {"pairs", [&] { return hxdSetPairs_("127.0.0.1", p, 2, names, values); }, HXD_SETUP_PAIRS,
         pairs},
        {"names", [&] { return hxdSetNames_("127.0.0.1", p, 2, names); }, HXD_SETUP_NAMES,
         nameList},
        {"named pairs", [&] { return hxdSetNamedPairs_("127.0.0.1", p, "grp", 2, names, values); },
         HXD_SETUP_NAMED_PAIRS, named},
        {"text", [&] { return hxdSetText_("127.0.0.1", p, "hello"); }, HXD_SETUP_TEXT, text},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        int before = hxd->count(HXD_GET_HOST_MASTER);
        ASSERT_EQ(r.call(), 0) << qwzerrno;
        EXPECT_EQ(hxd->count(HXD_GET_HOST_MASTER), before + 1);
        const fakes::HxdSeen *sent = last(r.reqCode);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->body, r.body);
        // Request 26 went first, to the host named.
        EXPECT_EQ(seen[seen.size() - 2].opcode, HXD_GET_HOST_MASTER);
    }
    EXPECT_STREQ(baseParams[BP_ZAN_HXD_PORT].value, p);

    // A missing name before the count is reached sends nothing more.
    char *holed[] = {s("a"), nullptr};
    EXPECT_EQ(hxdSetNames_("127.0.0.1", p, 2, holed), -1);
    EXPECT_EQ(hxd->count(HXD_SETUP_NAMES), 1);
}

TEST_F(HxdAdminTest, SetUpFailsWhenTheHostDoesNotNameAMaster) {
    fakes::HxdRule refuse;
    refuse.replyCode = 9;
    hxd->setRule(HXD_GET_HOST_MASTER, refuse);
    EXPECT_EQ(hxdSetText_("127.0.0.1", port.c_str(), "x"), -1);
    EXPECT_EQ(qwzerrno, QWZE_HXD_DENIED);
    EXPECT_EQ(hxd->count(HXD_SETUP_TEXT), 0);

    // A refusal of the set-up request itself is the call layer's error.
    hxd->setRule(HXD_GET_HOST_MASTER, fakes::HxdRule{});
    fakes::HxdRule ignore;
    ignore.replyCode = 10;
    hxd->setRule(HXD_SETUP_TEXT, ignore);
    EXPECT_EQ(hxdSetText_("127.0.0.1", port.c_str(), "x"), -1);
    EXPECT_EQ(qwzerrno, QWZE_HXD_IGNORE);
}

TEST_F(HxdAdminTest, HostTextUsesTheGivenPortAtOnce) {
    // The base port setting is unset, so the given port decides, already for
    // this call.
    fakes::FakeHxd other;
    ASSERT_TRUE(other.ok());
    setParam(BP_ZQV_HXD_PORT, nullptr);
    setParam(BP_ZAN_HXD_PORT, nullptr);
    other.setMaster("no-such-host.invalid", 1);  // the master is not asked
    other.setHandler(HXD_HOST_TEXT, [](const fakes::HxdSeen &, std::string &body) {
        str(body, "host text");
        return 1;
    });
    std::string otherPort = std::to_string(other.port());
    char buf[16];
    ASSERT_EQ(hxdGetHostText_("localhost", otherPort.c_str(), buf, sizeof buf), 0) << qwzerrno;
    EXPECT_STREQ(buf, "host text");
    EXPECT_EQ(other.count(HXD_GET_HOST_MASTER), 1);
    EXPECT_EQ(other.count(HXD_HOST_TEXT), 1);
    EXPECT_TRUE(hxd->requests().empty());

    // The text must fit with its terminator.
    char small[9];
    EXPECT_EQ(hxdGetHostText_("localhost", otherPort.c_str(), small, sizeof small), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
}

TEST_F(HxdAdminTest, WindowsHostList) {
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> hosts;
        int len;
        int rc;
        const char *text;
    } rows[] = {
        {"two Windows hosts",
         {{"lin1", "LINUX64"}, {"win1", "NTX64"}, {"win2", "NTX86"}, {"win3", "NTIA64"}},
         32,
         0,
         "win1 win2 win3"},
        {"second host does not fit", {{"win1", "NTX64"}, {"win2", "NTX86"}}, 9, -1, "win1"},
        {"exactly fits", {{"win1", "NTX64"}, {"win2", "NTX86"}}, 10, 0, "win1 win2"},
        {"no Windows host", {{"lin1", "LINUX64"}}, 16, 0, ""},
        {"first host needs room for a blank too", {{"win1", "NTX64"}}, 5, -1, ""},
        {"first host with that room", {{"win1", "NTX64"}}, 6, 0, "win1"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::string reply = hostsReply(r.hosts);
        ASSERT_FALSE(reply.empty());
        hxd->setHandler(HXD_WIN_HOSTS, [reply](const fakes::HxdSeen &, std::string &body) {
            body = reply;
            return 1;
        });
        std::vector<char> buf(static_cast<size_t>(r.len), 'x');
        EXPECT_EQ(hxdListWindowsHosts_("127.0.0.1", port.c_str(), buf.data(), r.len), r.rc)
            << qwzerrno;
        EXPECT_STREQ(buf.data(), r.text);
        const fakes::HxdSeen *sent = last(HXD_WIN_HOSTS);
        ASSERT_NE(sent, nullptr);
        EXPECT_TRUE(sent->stream);
        EXPECT_TRUE(sent->body.empty());
    }
    // The stream was closed after each reply; the master slots point at the
    // master the host named.
    EXPECT_LT(hxdSlots_[HXD_SLOT_TCP].chan, 0);
    EXPECT_STREQ(getHxdMasterIdentity_()->hostName, "localhost");
}

TEST_F(HxdAdminTest, WindowsHostListWithAnUnreachableMaster) {
    hxd->setMaster("localhost", closedPort());
    char buf[32];
    EXPECT_EQ(hxdListWindowsHosts_("127.0.0.1", port.c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(hxd->count(HXD_WIN_HOSTS), 0);
    hxd->setMaster("no-such-host.invalid", hxd->port());
    EXPECT_EQ(hxdListWindowsHosts_("127.0.0.1", port.c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
}

TEST_F(HxdAdminTest, IntegerListsFromTheLocalDaemon) {
    hxd->setHandler(HXD_INT_LISTS, [](const fakes::HxdSeen &, std::string &body) {
        for (std::uint32_t w : {1u, 7u, 8u, 2u, 30u, 40u}) word(body, w);
        return 1;
    });
    intListReply reply{};
    ASSERT_EQ(hxdGetIntLists_(5, &reply), 1) << qwzerrno;
    ASSERT_EQ(reply.count, 1);
    EXPECT_EQ(reply.entries[0].tag1, 7);
    EXPECT_EQ(reply.entries[0].valueCount, 2);
    EXPECT_EQ(reply.entries[0].values[1], 40);
    std::string want;
    word(want, 5);
    EXPECT_EQ(last(HXD_INT_LISTS)->body, want);
    EXPECT_FALSE(last(HXD_INT_LISTS)->stream);
    ZQVHeader h{};
    release(xdr_intListEntries, &reply, &h);
    EXPECT_EQ(hxdGetIntLists_(5, nullptr), -1);
}

TEST_F(HxdAdminTest, ContainerImages) {
    unsigned map[1] = {1};
    dockerImageVersion ver[1] = {{s("1.0"), 1, map}};
    dockerImage img[1] = {{s("alpine"), 1, ver}};
    char *hosts[] = {s("h1")};
    clsDockerImgs cls{1, hosts, 1, img};
    ZQVHeader h{};
    h.version = ZQV_HDR_VERSION;
    std::string wire = encode(xdr_clsDockerImgs, &cls, &h);
    ASSERT_FALSE(wire.empty());
    hxd->setHandler(HXD_CONTAINER_IMAGES, [wire](const fakes::HxdSeen &, std::string &body) {
        body = wire;
        return 1;
    });
    clsDockerImgs *got = qwz_getDockerImgs(nullptr);
    ASSERT_NE(got, nullptr) << qwzerrno;
    ASSERT_EQ(got->imageNum, 1);
    EXPECT_STREQ(got->images[0].imageName, "alpine");
    EXPECT_STREQ(got->hosts[0], "h1");
    EXPECT_TRUE(last(HXD_CONTAINER_IMAGES)->stream);
    release(xdr_clsDockerImgs, got, &h);
    std::free(got);

    fakes::HxdRule refuse;
    refuse.replyCode = 34;
    hxd->setRule(HXD_CONTAINER_IMAGES, refuse);
    EXPECT_EQ(qwz_getDockerImgs("localhost"), nullptr);
    EXPECT_EQ(qwzerrno, 80);  // cannot open file
}

TEST(HxdAuthPairs, AuthenticationRecordThenThePairs) {
    char *names[] = {s("k")};
    char *values[] = {s("v")};
    codedStrPairList list{3, 4, s("set"), 1, names, values};
    ZQVHeader h{};
    h.version = ZQV_HDR_VERSION;
    std::string wire = encode(xdr_authStrPairList, &list, &h);
    if (wire.empty())
        GTEST_SKIP() << "no scheduler user for this process";
    // The pairs follow the authentication record unchanged.
    std::string tail = encode(xdr_codedStrPairList, &list, &h);
    ASSERT_GT(wire.size(), tail.size());
    EXPECT_EQ(wire.substr(wire.size() - tail.size()), tail);

    codedStrPairList back{};
    ASSERT_TRUE(decode(xdr_authStrPairList, wire, &back, &h));
    EXPECT_EQ(back.code1, 3);
    EXPECT_STREQ(back.name, "set");
    ASSERT_EQ(back.count, 1);
    EXPECT_STREQ(back.values[0], "v");
    release(xdr_codedStrPairList, &back, &h);

    XDR x{};
    x.x_op = XDR_ENCODE;
    EXPECT_FALSE(xdr_authStrPairList(&x, &list, nullptr));
    EXPECT_FALSE(xdr_authStrPairList(&x, nullptr, &h));
}
