// Shared-resource entries against hand-written bytes, their failure paths
// and truncations, and the argument checks of the shared-resource query.
#include "baselib/cluster/shared_res.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/baselib/xdr/xdr_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

Wire sharedResElem(const Bytes &payload) {
    return Wire().w(static_cast<std::uint32_t>(payload.size() + 4)).bytes(payload);
}

// "licA" with two instances: "3" on hostA and hostB, "0" on no host.
Bytes entryWire() {
    return Wire()
        .str("licA")
        .i(2)
        .bytes(sharedResElem(Wire().str("3").i(2).str("hostA").str("hostB")))
        .bytes(sharedResElem(Wire().str("0").i(0)));
}

TEST(SharedRsrcEnt, DecodesInstancesAsElements) {
    ZQVHeader hdr = hdrOf(34);
    sharedRsrcEnt e{};
    ASSERT_TRUE(decodeAll(entryWire(), [&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); }));
    EXPECT_STREQ(e.resName, "licA");
    ASSERT_EQ(e.instanceCount, 2);
    EXPECT_STREQ(e.instanceList[0].valueText, "3");
    ASSERT_EQ(e.instanceList[0].hostCount, 2);
    EXPECT_STREQ(e.instanceList[0].hostNames[1], "hostB");
    EXPECT_EQ(e.instanceList[1].hostCount, 0);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); }), entryWire());
    freeWith([&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); });
    EXPECT_EQ(e.resName, nullptr);
    EXPECT_EQ(e.instanceList, nullptr);
    EXPECT_EQ(e.instanceCount, 0);
}

TEST(SharedRsrcEnt, FailingInstanceKeepsTheOnesBefore) {
    ZQVHeader hdr = hdrOf(34);
    // The second instance names a host of 65 bytes.
    Bytes wire = Wire()
                     .str("licA")
                     .i(2)
                     .bytes(sharedResElem(Wire().str("3").i(1).str("hostA")))
                     .bytes(sharedResElem(Wire().str("1").i(1).str(std::string(65, 'h'))));
    sharedRsrcEnt e{};
    EXPECT_FALSE(decodeAll(wire, [&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); }));
    EXPECT_EQ(e.instanceCount, 1);
    EXPECT_STREQ(e.instanceList[0].hostNames[0], "hostA");
    EXPECT_EQ(e.instanceList[1].hostNames, nullptr);
    EXPECT_EQ(e.instanceList[1].hostCount, 0);
    freeWith([&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); });

    // Counts beyond the input are refused before allocating.
    const Bytes huge[] = {Wire().str("r").i(0x7fffffff), Wire().str("r").i(-2)};
    for (const Bytes &b : huge) {
        EXPECT_FALSE(decodeAll(b, [&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); }));
        EXPECT_EQ(e.instanceList, nullptr);
        freeWith([&](XDR *x) { return xdr_sharedRsrcEnt(x, &e, &hdr); });
    }
    sharedRsrcInstance inst{};
    EXPECT_FALSE(decodeAll(Wire().str("v").i(0x40000000),
                           [&](XDR *x) { return xdr_sharedRsrcInstance(x, &inst, &hdr); }));
    EXPECT_EQ(inst.hostNames, nullptr);
    freeWith([&](XDR *x) { return xdr_sharedRsrcInstance(x, &inst, &hdr); });
}

TEST(SharedRsrcEnt, EveryCutFails) {
    ZQVHeader hdr = hdrOf(34);
    Bytes wire = entryWire();
    XdrFn decode = [&](XDR *x) {
        sharedRsrcEnt e{};
        bool ok = xdr_sharedRsrcEnt(x, &e, &hdr);
        freeWith([&](XDR *f) { return xdr_sharedRsrcEnt(f, &e, &hdr); });
        return ok;
    };
    EXPECT_TRUE(decodeAll(wire, decode));
    for (size_t n = 0; n < wire.size(); ++n)
        EXPECT_FALSE(decodeWith(wire, n, decode)) << "cut at " << n;
}

TEST(SharedResourceInfo, RefusesBadArguments) {
    char name[] = "licA";
    char *names[] = {name};
    struct Case {
        const char *what;
        char **names;
        int count;
        bool nullCount;
    };
    const Case cases[] = {
        {"no count", names, 1, true},
        {"negative count", names, -1, false},
        {"count without names", nullptr, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int count = c.count;
        qwzerrno = 0;
        EXPECT_EQ(qwz_sharedresourceinfo(c.names, c.nullCount ? nullptr : &count, nullptr, 0),
                  nullptr);
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    }
}

TEST(SharedResourceInfo, ResourceNamesBelow39CharactersOnly) {
    std::string ok38(38, 'r'), long39(39, 'r');
    char first[] = "licA";
    std::vector<char *> names = {first, ok38.data(), long39.data()};
    int count = 3;
    EXPECT_EQ(qwz_sharedresourceinfo(names.data(), &count, nullptr, 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_RESOURCE);
    EXPECT_EQ(count, 2);  // the index of the refused name

    names[2] = nullptr;
    count = 3;
    EXPECT_EQ(qwz_sharedresourceinfo(names.data(), &count, nullptr, 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_RESOURCE);
    EXPECT_EQ(count, 2);

    // Accepted names get past the checks to the daemon call.
    count = 2;
    qwzerrno = 0;
    EXPECT_EQ(qwz_sharedresourceinfo(names.data(), &count, nullptr, 0), nullptr);
    EXPECT_NE(qwzerrno, QWZE_BAD_RESOURCE);
    EXPECT_NE(qwzerrno, QWZE_BAD_ARGS);
}

TEST(SharedResourceInfo, RefusesTooLongHostName) {
    std::string host(64, 'h');
    int count = 0;
    EXPECT_EQ(qwz_sharedresourceinfo(nullptr, &count, host.c_str(), 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
}

}  // namespace

// ---- Against the test daemon ----

class SharedResDaemon : public HxdTest {};

TEST_F(SharedResDaemon, AllResourcesAskOneEmptyNameAndDaemonErrorComesBack) {
    hxd->setMaster("127.0.0.1", hxd->port());
    fakes::HxdRule rule;
    rule.replyCode = 25;  // no shared resources
    hxd->setRule(14, rule);
    int count = 0;
    EXPECT_EQ(qwz_sharedresourceinfo(nullptr, &count, nullptr, 7), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_NO_RESOURCE);
    const fakes::HxdSeen *seen = nullptr;
    auto all = hxd->requests();
    for (const auto &r : all)
        if (r.opcode == 14)
            seen = &r;
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->stream);
    // The body: count 1, the options, one empty name, the host " ".
    Bytes body = Wire().i(1).i(7).str("").str(" ");
    ASSERT_GE(seen->raw.size(), body.size());
    EXPECT_EQ(Bytes(seen->raw.end() - body.size(), seen->raw.end()), body);
}

TEST_F(SharedResDaemon, EntriesOfTheDaemonsReplyComeBackWhole) {
    hxd->setMaster("127.0.0.1", hxd->port());
    hxd->setHandler(14, [](const fakes::HxdSeen &, std::string &body) {
        // Count 2, the value word, then each entry as an element.
        Bytes wire = Wire()
                         .i(2)
                         .i(0)
                         .bytes(sharedResElem(entryWire()))
                         .bytes(sharedResElem(
                             Wire().str("licB").i(1).bytes(sharedResElem(Wire().str("9").i(0)))));
        body.assign(wire.begin(), wire.end());
        return 1;
    });
    int count = 0;
    sharedRsrcEnt *ents = qwz_sharedresourceinfo(nullptr, &count, nullptr, 0);
    ASSERT_NE(ents, nullptr) << qwzerrno;
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(ents[0].resName, "licA");
    ASSERT_EQ(ents[0].instanceCount, 2);
    EXPECT_STREQ(ents[0].instanceList[0].valueText, "3");
    ASSERT_EQ(ents[0].instanceList[0].hostCount, 2);
    EXPECT_STREQ(ents[0].instanceList[0].hostNames[1], "hostB");
    EXPECT_EQ(ents[0].instanceList[1].hostCount, 0);
    EXPECT_STREQ(ents[1].resName, "licB");
    ASSERT_EQ(ents[1].instanceCount, 1);
    EXPECT_STREQ(ents[1].instanceList[0].valueText, "9");
}

TEST_F(SharedResDaemon, NamedResourcesAndTheHostsOfficialNameTravel) {
    hxd->setMaster("127.0.0.1", hxd->port());
    fakes::HxdRule rule;
    rule.replyCode = 25;  // no shared resources
    hxd->setRule(14, rule);
    char a[] = "licA", b[] = "licB";
    char *names[] = {a, b};
    int count = 2;
    EXPECT_EQ(qwz_sharedresourceinfo(names, &count, "localhost", 3), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_NO_RESOURCE);
    char official[256];
    ASSERT_NE(ns_getHostNameByName_("localhost", official, sizeof official), nullptr);
    std::string last;
    for (const auto &r : hxd->requests())
        if (r.opcode == 14)
            last = r.body;
    Bytes body = Wire().i(2).i(3).str("licA").str("licB").str(official);
    EXPECT_EQ(Bytes(last.begin(), last.end()), body);

    count = 0;
    EXPECT_EQ(qwz_sharedresourceinfo(nullptr, &count, "no-such-host.invalid", 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
}
