// Host and cluster records of the load daemon: decoding of hand-written wire
// bytes at each peer version, the encoder's index caps, the per-host steps of
// the host-information reply, count checks, and every truncation of every
// input.
#include "baselib/cluster/host_records.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// An element: its length (counting the length word) and its bytes.
Wire elem(const Bytes &payload) {
    return Wire().w(static_cast<std::uint32_t>(payload.size() + 4)).bytes(payload);
}

// The name table used throughout: resource "mem", type "LINUX", model "X86"
// with factor 2.5.
Bytes nameTableWire() {
    return Wire().i(1).i(1).i(1).str("mem").str("LINUX").str("X86").flt(2.5f);
}

// Host "hostA" with 2 load indices as a peer of the given version sends it:
// type 3, model 7, limit1 8, limit2 100, resources 0x11, thresholds 1.5 and
// 2.5, flags, extInt1 9, limit5 5, limit3 3, limit4 4, bit words 0xA 0xB,
// extInt2 77, second bits 0xC 0xD, no topology.
Bytes hostWire(int version, int flags = 0x40, const char *windows = nullptr, int second = 0xC) {
    Wire w;
    w.str("hostA").w((windows ? 0x80000000u : 0u) | 0x00030007u).w(0x00640008u).i(0x11);
    if (windows)
        w.str(windows);
    w.flt(1.5f).flt(2.5f).i(flags).i(9).i(5).i(3).i(4);
    if (version >= 4)
        w.i(2).i(0xA).i(0xB).i(77);
    if (version >= 24)
        w.i(second).i(second + 1);
    if (version >= 26)
        w.i(0);
    return w;
}

struct HostCase {
    int version;
    int nRInt;
    int extInt2;
    int second0;  // first word of the second bit array
};

TEST(ShortHInfo, DecodesHandWrittenBytesAtEachVersion) {
    const HostCase cases[] = {
        {3, 0, 0, -1},  // no bit arrays
        {5, 2, 77, 0},  // bit arrays, second one zeroed
        {24, 2, 77, 0xC},
        {26, 2, 77, 0xC},  // topology flag present
    };
    for (const HostCase &c : cases) {
        SCOPED_TRACE(c.version);
        ZQVHeader hdr = hdrOf(c.version);
        shortHInfo h{};
        unsigned pos = 0;
        Bytes wire = hostWire(c.version);
        ASSERT_TRUE(decodeAll(
            wire, [&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_STREQ(h.hostName, "hostA");
        EXPECT_EQ(h.hostType, 3);
        EXPECT_EQ(h.hostModel, 7);
        EXPECT_EQ(h.limit1, 8);
        EXPECT_EQ(h.limit2, 100);
        EXPECT_EQ(h.limit3, 3);
        EXPECT_EQ(h.limit4, 4);
        EXPECT_EQ(h.limit5, 5);
        EXPECT_EQ(h.resClass, 0x11);
        EXPECT_STREQ(h.windows, "-");
        EXPECT_FLOAT_EQ(h.busyThreshold[1], 2.5f);
        EXPECT_EQ(h.flags, 0x40);
        EXPECT_EQ(h.extInt1, 9);
        EXPECT_EQ(h.nRInt, c.nRInt);
        EXPECT_EQ(h.extInt2, c.extInt2);
        if (c.nRInt > 0) {
            EXPECT_EQ(h.resBitMaps[1], 0xB);
            EXPECT_EQ(h.secondBitMaps[0], c.second0);
        } else {
            EXPECT_EQ(h.resBitMaps, nullptr);
        }
        EXPECT_EQ(h.topology, nullptr);
        EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }));
        EXPECT_EQ(h.windows, nullptr);
    }
}

TEST(ShortHInfo, RunWindowTravelsOnlyWhenThere) {
    ZQVHeader hdr = hdrOf(34);
    shortHInfo h{};
    ASSERT_TRUE(decodeAll(hostWire(34, 0, "8:00-18:00"),
                          [&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }));
    EXPECT_STREQ(h.windows, "8:00-18:00");
    // Encoding it again gives the same bytes; with "-" the bit and text go.
    Bytes again = encodeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); });
    EXPECT_EQ(again, hostWire(34, 0, "8:00-18:00"));
    freeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); });
    h.windows = const_cast<char *>("-");
    float th[2] = {1.5f, 2.5f};
    int bits[2] = {0xA, 0xB}, second[2] = {0xC, 0xD};
    h.busyThreshold = th;
    h.resBitMaps = bits;
    h.secondBitMaps = second;
    h.nRInt = 2;
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }), hostWire(34, 0));
}

struct CapCase {
    int version;
    int type;
    int model;
    std::uint32_t packed;  // item 2 on the wire
};

TEST(ShortHInfo, EncoderCapsTypeAndModelByPeerVersion) {
    const CapCase cases[] = {
        {5, 200, 7, 25u << 16 | 7},    {34, 200, 7, 128u << 16 | 7},
        {34, -1, 7, 128u << 16 | 7},   {18, 3, 2000, 3u << 16 | 1026},
        {10, 3, 2000, 3u << 16 | 128}, {5, 3, 2000, 3u << 16 | 30},
        {34, 3, -5, 3u << 16 | 1026},  {34, 128, 1026, 128u << 16 | 1026},
    };
    for (const CapCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.type << " " << c.model);
        ZQVHeader hdr = hdrOf(c.version);
        shortHInfo h{};
        std::strcpy(h.hostName, "h");
        h.hostType = c.type;
        h.hostModel = c.model;
        h.limit2 = 0x8000;  // above the 16-bit field: sent as 0
        h.limit1 = 3;
        Bytes b = encodeWith([&](XDR *x) { return xdr_shortHInfo_old(x, &h, &hdr, 0); });
        Bytes head = Wire().str("h").w(c.packed).w(3).i(0);
        ASSERT_GE(b.size(), head.size());
        EXPECT_EQ(Bytes(b.begin(), b.begin() + head.size()), head);
    }
}

TEST(ShortHInfo, BitWordCountIsCheckedAgainstTheBytesLeft) {
    ZQVHeader hdr = hdrOf(34);
    // A count far beyond what the stream holds is refused before allocating.
    Bytes huge = Wire().str("h").w(0).w(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0x7fffffff).i(1);
    shortHInfo h{};
    EXPECT_FALSE(decodeAll(huge, [&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 0); }));
    EXPECT_EQ(h.resBitMaps, nullptr);
    EXPECT_EQ(h.windows, nullptr);
    // A record with more bit words than the reply's counts would allow (the
    // reply has 1 resource and 2 indices: 2 words) keeps all of them.
    Wire many;
    many.str("h").w(0).w(0).i(0).flt(0).flt(0).i(0).i(0).i(0).i(0).i(0).i(6);
    for (int i = 0; i < 6; ++i) many.i(100 + i);
    many.i(0);
    for (int i = 0; i < 6; ++i) many.i(200 + i);
    many.i(0);
    ASSERT_TRUE(decodeAll(many, [&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }));
    EXPECT_EQ(h.nRInt, 6);
    EXPECT_EQ(h.resBitMaps[5], 105);
    EXPECT_EQ(h.secondBitMaps[5], 205);
    freeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); });
}

TEST(ShortHInfo, TopologyTreeFollowsTheFlag) {
    ZQVHeader hdr = hdrOf(26);
    Bytes noTree = hostWire(24);
    // Flag 1, then a host node: level 2, id 0, no attributes, no children.
    Bytes wire = Wire().bytes(noTree).i(1).i(2).i(0).i(0).i(0);
    shortHInfo h{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }));
    ASSERT_NE(h.topology, nullptr);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); }), wire);
    freeWith([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, 2); });
    EXPECT_EQ(h.topology, nullptr);
}

// ---- Name table ----

TEST(InfoNameTable, DecodesNamesIntoOneBlockReplacedByTheNext) {
    infoNameTable t{};
    ASSERT_TRUE(
        decodeAll(nameTableWire(), [&](XDR *x) { return xdr_infoNameTable(x, &t, nullptr); }));
    EXPECT_EQ(t.resCount, 1);
    EXPECT_STREQ(t.resNameList[0], "mem");
    EXPECT_STREQ(t.typeNameList[0], "LINUX");
    EXPECT_STREQ(t.modelNameList[0], "X86");
    EXPECT_FLOAT_EQ(t.modelCpuFactors[0], 2.5f);
    // The block sits behind the resource pointers: names are 40 bytes apart.
    EXPECT_EQ(t.typeNameList[0] - t.resNameList[0], INFO_NAME_SIZE);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_infoNameTable(x, &t, nullptr); }),
              nameTableWire());
    infoNameTable t2{};
    Bytes second = Wire().i(0).i(2).i(0).str("A").str("B");
    ASSERT_TRUE(decodeAll(second, [&](XDR *x) { return xdr_infoNameTable(x, &t2, nullptr); }));
    EXPECT_STREQ(t2.typeNameList[1], "B");
    freeWith([&](XDR *x) { return xdr_infoNameTable(x, &t2, nullptr); });
    EXPECT_EQ(t2.typeCount, 0);
}

TEST(InfoNameTable, RefusesBadCountsAndLongNames) {
    std::string forty(40, 'n');
    const Bytes bad[] = {
        Wire().i(-1).i(0).i(0),         Wire().i(0).i(129).i(0),          Wire().i(0).i(0).i(1027),
        Wire().i(0x10000000).i(0).i(0), Wire().i(0).i(1).i(0).str(forty),
    };
    for (const Bytes &b : bad) {
        infoNameTable t{};
        EXPECT_FALSE(decodeAll(b, [&](XDR *x) { return xdr_infoNameTable(x, &t, nullptr); }));
        EXPECT_EQ(t.resNameList, nullptr);
        EXPECT_EQ(t.typeCount, 0);
    }
    infoNameTable t{};
    Bytes ok39 = Wire().i(0).i(1).i(0).str(std::string(39, 'n'));
    EXPECT_TRUE(decodeAll(ok39, [&](XDR *x) { return xdr_infoNameTable(x, &t, nullptr); }));
    freeInfoNameStorage_();
}

// ---- Host-information reply ----

Bytes replyWire(int version, int flags, int second = 0xC) {
    Wire w;
    w.i(1).i(2).bytes(nameTableWire()).bytes(elem(hostWire(version, flags, nullptr, second)));
    if (version >= 7)
        w.i(70000);
    if (version >= 14)
        w.i(0xE).i(0xF);
    if (version >= 15)
        w.i(5).i(6);
    if (version >= 16)
        w.str("10.1.2.3");
    if (version >= 18)
        w.i(7).i(8).i(9);
    w.w(1700000000u);
    if (flags & 0x40)
        w.w(2).w(1).w(5).w(0).w(0xffffffffu).w(0xffffffffu);
    return w;
}

TEST(HostInfoReply, CurrentPeerKeepsEveryValueInItsOwnField) {
    ZQVHeader hdr = hdrOf(34);
    infoNameTable t{};
    hostInfoReply r{0, 0, &t, nullptr};
    Bytes wire = replyWire(34, 0x40);
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); }));
    ASSERT_EQ(r.nHost, 1);
    EXPECT_EQ(r.nIndex, 2);
    EXPECT_STREQ(t.typeNameList[0], "LINUX");
    const shortHInfo &h = r.hostMatrix[0];
    EXPECT_EQ(h.limit2, 70000);
    EXPECT_EQ(h.secondBitMaps[0], 0xE);
    EXPECT_EQ(h.secondBitMaps[1], 0xF);
    EXPECT_EQ(h.extInt3, 5);
    EXPECT_EQ(h.extInt4, 6);
    char text[64];
    ASSERT_EQ(h.hostAddr.ss_family, AF_INET);
    EXPECT_STREQ(inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&h.hostAddr)->sin_addr,
                           text, sizeof text),
                 "10.1.2.3");
    EXPECT_EQ(h.extInt5, 7);
    EXPECT_EQ(h.extInt7, 9);
    EXPECT_EQ(h.timeValue, 1700000000);
    // The 64-bit quantities leave the 32-bit limits untouched.
    EXPECT_EQ(h.quantity[0], 0x100000002LL);
    EXPECT_EQ(h.quantity[1], 5);
    EXPECT_EQ(h.quantity[2], -1);
    EXPECT_EQ(h.limit3, 3);
    EXPECT_EQ(h.limit4, 4);
    EXPECT_EQ(h.limit5, 5);
    // Encoding gives the same bytes back, except the 16-bit limit 2 field and
    // the record's second bit array, which the later step replaced.
    Bytes again = encodeWith([&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); });
    Bytes expected = replyWire(34, 0x40, 0xE);
    size_t item3 = 4 + 4 + nameTableWire().size() + 4 + 12 + 4;
    expected[item3] = 0;
    expected[item3 + 1] = 0;
    EXPECT_EQ(again, expected);
    freeWith([&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); });
    EXPECT_EQ(r.hostMatrix, nullptr);
    freeInfoNameStorage_();
}

TEST(HostInfoReply, OlderPeerGetsDefaults) {
    ZQVHeader hdr = hdrOf(14);
    infoNameTable t{};
    hostInfoReply r{0, 0, &t, nullptr};
    ASSERT_TRUE(
        decodeAll(replyWire(14, 0), [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); }));
    const shortHInfo &h = r.hostMatrix[0];
    EXPECT_EQ(h.extInt3, 2);
    EXPECT_EQ(h.extInt4, 1);
    EXPECT_EQ(h.hostAddr.ss_family, 0);
    EXPECT_EQ(h.extInt5, -1);
    EXPECT_EQ(h.extInt6, 1);
    EXPECT_EQ(h.extInt7, -1);
    EXPECT_EQ(h.secondBitMaps[1], 0xF);
    EXPECT_EQ(h.quantity[0], 0);
    // The next decode releases these records first.
    ZQVHeader hdr6 = hdrOf(6);
    ASSERT_TRUE(
        decodeAll(replyWire(6, 0), [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr6); }));
    EXPECT_EQ(r.hostMatrix[0].secondBitMaps[0], 0);
    EXPECT_EQ(r.hostMatrix[0].limit2, 100);
    freeHostInfoHolder_();
    freeInfoNameStorage_();
}

TEST(HostInfoReply, RefusesUnparsableAddressAndHugeCounts) {
    ZQVHeader hdr = hdrOf(34);
    infoNameTable t{};
    hostInfoReply r{0, 0, &t, nullptr};
    Bytes wire = replyWire(34, 0);
    std::string good = "10.1.2.3", bad = "10.1.2.x";
    auto at = std::search(wire.begin(), wire.end(), good.begin(), good.end());
    ASSERT_NE(at, wire.end());
    std::copy(bad.begin(), bad.end(), at);
    EXPECT_FALSE(decodeAll(wire, [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); }));
    EXPECT_EQ(r.hostMatrix, nullptr);
    Bytes many = Wire().i(0x7fffffff).i(2).bytes(nameTableWire());
    EXPECT_FALSE(decodeAll(many, [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); }));
    Bytes wide = Wire().i(1).i(0x7fffffff).bytes(nameTableWire());
    EXPECT_FALSE(decodeAll(wide, [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); }));
    hostInfoReply noTable{};
    EXPECT_FALSE(
        decodeAll(replyWire(34, 0), [&](XDR *x) { return xdr_hostInfoReply(x, &noTable, &hdr); }));
    freeInfoNameStorage_();
}

// ---- Cluster definitions ----

Bytes qwzInfoWire(int version) {
    Wire res;
    res.str("mem").str("Memory").i(1).i(1).i(4).i(15);
    Wire w;
    w.i(1).bytes(elem(res)).i(2).str("LINUX").str("NT").i(1).str("X86").i(11).i(3).flt(2.5f);
    if (version >= 8)
        w.str("x86_64").i(3);
    return w;
}

TEST(QwzInfo, DecodesDefinitionsByVersion) {
    for (int version : {7, 8}) {
        SCOPED_TRACE(version);
        ZQVHeader hdr = hdrOf(version);
        static qwzInfo info;
        std::memset(&info, 0, sizeof info);
        ASSERT_TRUE(
            decodeAll(qwzInfoWire(version), [&](XDR *x) { return xdr_qwzInfo(x, &info, &hdr); }));
        ASSERT_EQ(info.nRes, 1);
        EXPECT_STREQ(info.resTable[0].name, "mem");
        EXPECT_STREQ(info.resTable[0].description, "Memory");
        EXPECT_EQ(info.resTable[0].flags, 4);
        EXPECT_EQ(info.resTable[0].interval, 15);
        EXPECT_EQ(info.nTypes, 2);
        EXPECT_STREQ(info.hostTypes[1], "NT");
        EXPECT_STREQ(info.hostModels[0], "X86");
        EXPECT_EQ(info.numIndx, 11);
        EXPECT_EQ(info.numUsrIndx, 3);
        EXPECT_FLOAT_EQ(info.cpuFactor[0], 2.5f);
        EXPECT_STREQ(info.hostArchs[0], version >= 8 ? "x86_64" : "");
        EXPECT_EQ(info.modelRefs[0], version >= 8 ? 3 : 1);
        if (version >= 8) {
            EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_qwzInfo(x, &info, &hdr); }),
                      qwzInfoWire(8));
        }
        EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_qwzInfo(x, &info, &hdr); }));
        EXPECT_EQ(info.resTable, nullptr);
    }
}

// ---- Cluster request, records and reply ----

Bytes clusterWire(int version) {
    Wire w;
    w.str("c1").str("master1").str("ext");
    for (int i = 1; i <= 10; ++i) w.i(i);
    if (version >= 3)
        w.i(2).str("admin").i(500).str("root").i(0);
    if (version >= 4)
        w.i(40).i(3).i(1);
    if (version >= 6)
        w.i(66);
    if (version >= 8)
        w.i(1).i(1).i(0);
    if (version >= 9)
        w.str("txt");
    if (version >= 11)
        w.str("n2").str("n3");
    return w;
}

TEST(ClusterWireRec, DecodesByVersion) {
    ZQVHeader hdr11 = hdrOf(11), hdr2 = hdrOf(2);
    clusterWireRec rec{};
    ASSERT_TRUE(
        decodeAll(clusterWire(11), [&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr11); }));
    EXPECT_STREQ(rec.clusterName, "c1");
    EXPECT_STREQ(rec.masterName, "master1");
    EXPECT_EQ(rec.status, 1);
    EXPECT_EQ(rec.modelClass, 7);
    EXPECT_EQ(rec.int10, 10);
    ASSERT_EQ(rec.nAdmins, 2);
    EXPECT_STREQ(rec.admins[1], "root");
    EXPECT_EQ(rec.adminIds[0], 500);
    EXPECT_EQ(rec.nResBits, 40);
    EXPECT_EQ(rec.resBitArray[1], 1);
    EXPECT_EQ(rec.int11, 66);
    EXPECT_EQ(rec.nTypeBits, 1);
    EXPECT_EQ(rec.typeBitArray[0], 1);
    EXPECT_EQ(rec.nModelBits, 0);
    EXPECT_EQ(rec.modelBitArray, nullptr);
    EXPECT_STREQ(rec.extText, "txt");
    EXPECT_STREQ(rec.extName3, "n3");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr11); }),
              clusterWire(11));
    freeWith([&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr11); });
    EXPECT_EQ(rec.admins, nullptr);

    ASSERT_TRUE(
        decodeAll(clusterWire(2), [&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr2); }));
    EXPECT_EQ(rec.nAdmins, 0);
    EXPECT_EQ(rec.nResBits, 0);
    EXPECT_EQ(rec.resBitArray, nullptr);
    EXPECT_EQ(rec.extText, nullptr);
    EXPECT_STREQ(rec.extName2, "");
    freeWith([&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr2); });
}

TEST(ClusterWireRec, RefusesBadCounts) {
    ZQVHeader hdr = hdrOf(11);
    auto head = [] {
        Wire w;
        w.str("c1").str("m").str("");
        for (int i = 0; i < 10; ++i) w.i(0);
        return w;
    };
    const Bytes bad[] = {
        head().i(-1),
        head().i(0x10000000).str("a").i(1),
        head().i(0).i(-3),
        head().i(0).i(0x7fffffe0).i(1),
    };
    for (const Bytes &b : bad) {
        clusterWireRec rec{};
        EXPECT_FALSE(decodeAll(b, [&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr); }));
        EXPECT_EQ(rec.admins, nullptr);
        EXPECT_EQ(rec.resBitArray, nullptr);
    }
}

TEST(ClusterInfoReply, DecodesTableAndRecordsAsElements) {
    ZQVHeader hdr = hdrOf(11);
    infoNameTable t{};
    clusterInfoReply r{0, &t, nullptr};
    Bytes wire = Wire().i(1).bytes(elem(nameTableWire())).bytes(elem(clusterWire(11)));
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_clusterInfoReply(x, &r, &hdr); }));
    ASSERT_EQ(r.count, 1);
    EXPECT_STREQ(r.clusters[0].admins[0], "admin");
    EXPECT_STREQ(t.resNameList[0], "mem");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_clusterInfoReply(x, &r, &hdr); }), wire);
    // A second decode releases the first records with their administrators.
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_clusterInfoReply(x, &r, &hdr); }));
    freeWith([&](XDR *x) { return xdr_clusterInfoReply(x, &r, &hdr); });
    EXPECT_EQ(r.clusters, nullptr);
    freeInfoNameStorage_();
}

TEST(ClusterInfoReq, TravelsBothWays) {
    Bytes wire = Wire().str("select[mem>1]").i(2).i(0x10).str("c1").str("c2");
    char c1[] = "c1", c2[] = "c2", req[] = "select[mem>1]";
    char *names[] = {c1, c2};
    clusterInfoReq in{req, 2, 0x10, names};
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_clusterInfoReq(x, &in, nullptr); }), wire);
    clusterInfoReq out{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_clusterInfoReq(x, &out, nullptr); }));
    EXPECT_STREQ(out.resReq, "select[mem>1]");
    EXPECT_EQ(out.options, 0x10);
    ASSERT_EQ(out.numClusters, 2);
    EXPECT_STREQ(out.clusterNames[1], "c2");
    freeWith([&](XDR *x) { return xdr_clusterInfoReq(x, &out, nullptr); });
    // No requirement travels as the empty string.
    clusterInfoReq none{nullptr, 0, 0, nullptr};
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_clusterInfoReq(x, &none, nullptr); }),
              Bytes(Wire().str("").i(0).i(0)));
}

Bytes extWire() {
    Wire w;
    w.str("c1").str("master1").str("ext");
    for (int i = 1; i <= 10; ++i) w.i(i == 8 ? 2 : i);
    w.i(0).i(0).i(66);  // no admins, no resource bits, int11
    w.bytes(nameTableWire()).str("a").str("b");
    w.i(0).i(0);  // no type or model bits
    w.str("short").str("n2");
    return w;
}

TEST(ClusterWireRecExt, CarriesNameTableAndNameList) {
    ZQVHeader hdr = hdrOf(11);
    clusterWireRecExt ext{};
    ASSERT_TRUE(decodeAll(extWire(), [&](XDR *x) { return xdr_clusterWireRecExt(x, &ext, &hdr); }));
    EXPECT_EQ(ext.rec.int8, 2);
    EXPECT_STREQ(ext.nameList[1], "b");
    EXPECT_STREQ(ext.nameTable.modelNameList[0], "X86");
    EXPECT_STREQ(ext.rec.extText, "short");
    EXPECT_STREQ(ext.rec.extName2, "n2");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_clusterWireRecExt(x, &ext, &hdr); }), extWire());
    freeWith([&](XDR *x) { return xdr_clusterWireRecExt(x, &ext, &hdr); });
    EXPECT_EQ(ext.nameList, nullptr);
}

TEST(HostInfoOrText, KindSelectsReplyOrText) {
    ZQVHeader hdr = hdrOf(34);
    hostInfoOrText rec{};
    ASSERT_TRUE(decodeAll(Wire().i(0).bytes(replyWire(34, 0x40)),
                          [&](XDR *x) { return xdr_hostInfoOrText(x, &rec, &hdr); }));
    ASSERT_NE(rec.reply, nullptr);
    EXPECT_STREQ(rec.reply->hostMatrix[0].hostName, "hostA");
    freeWith([&](XDR *x) { return xdr_hostInfoOrText(x, &rec, &hdr); });
    EXPECT_EQ(rec.reply, nullptr);
    ASSERT_TRUE(decodeAll(Wire().i(1).str("no hosts"),
                          [&](XDR *x) { return xdr_hostInfoOrText(x, &rec, &hdr); }));
    EXPECT_STREQ(rec.text, "no hosts");
    freeWith([&](XDR *x) { return xdr_hostInfoOrText(x, &rec, &hdr); });
    hostInfoOrText missing{3, nullptr, nullptr};
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_hostInfoOrText(x, &missing, &hdr); }),
              Bytes(Wire().i(3).str("")));
}

// ---- Every truncation fails cleanly ----

struct Cut {
    const char *name;
    Bytes wire;
    XdrFn decode;  // decodes into its own record and releases it on success
};

ZQVHeader v34 = hdrOf(34), v26 = hdrOf(26), v14 = hdrOf(14), v11 = hdrOf(11), v8 = hdrOf(8);

std::vector<Cut> cuts() {
    std::vector<Cut> c;
    c.push_back({"shortHInfo v26", hostWire(26, 0x40, "8:00-18:00"), [](XDR *x) {
                     shortHInfo h{};
                     bool ok = xdr_shortHInfo(x, &h, &v26, 2);
                     freeWith([&](XDR *f) { return xdr_shortHInfo(f, &h, &v26, 2); });
                     return ok;
                 }});
    c.push_back({"name table", nameTableWire(), [](XDR *x) {
                     infoNameTable t{};
                     bool ok = xdr_infoNameTable(x, &t, nullptr);
                     freeInfoNameStorage_();
                     return ok;
                 }});
    for (ZQVHeader *h : {&v34, &v14}) {
        c.push_back({"host reply", replyWire(h->version, 0x40), [h](XDR *x) {
                         infoNameTable t{};
                         hostInfoReply r{0, 0, &t, nullptr};
                         bool ok = xdr_hostInfoReply(x, &r, h);
                         freeHostInfoHolder_();
                         freeInfoNameStorage_();
                         return ok;
                     }});
    }
    c.push_back({"qwzInfo", qwzInfoWire(8), [](XDR *x) {
                     static qwzInfo info;
                     std::memset(&info, 0, sizeof info);
                     bool ok = xdr_qwzInfo(x, &info, &v8);
                     freeWith([&](XDR *f) { return xdr_qwzInfo(f, &info, &v8); });
                     return ok;
                 }});
    c.push_back({"cluster record", clusterWire(11), [](XDR *x) {
                     clusterWireRec r{};
                     bool ok = xdr_clusterWireRec(x, &r, &v11);
                     freeWith([&](XDR *f) { return xdr_clusterWireRec(f, &r, &v11); });
                     return ok;
                 }});
    c.push_back({"cluster reply",
                 Wire().i(1).bytes(elem(nameTableWire())).bytes(elem(clusterWire(11))), [](XDR *x) {
                     infoNameTable t{};
                     clusterInfoReply r{0, &t, nullptr};
                     bool ok = xdr_clusterInfoReply(x, &r, &v11);
                     freeClusterInfoHolder_();
                     freeInfoNameStorage_();
                     return ok;
                 }});
    c.push_back({"cluster request", Wire().str("r").i(2).i(0).str("c1").str("c2"), [](XDR *x) {
                     clusterInfoReq r{};
                     bool ok = xdr_clusterInfoReq(x, &r, nullptr);
                     freeWith([&](XDR *f) { return xdr_clusterInfoReq(f, &r, nullptr); });
                     return ok;
                 }});
    c.push_back({"extended cluster record", extWire(), [](XDR *x) {
                     clusterWireRecExt e{};
                     bool ok = xdr_clusterWireRecExt(x, &e, &v11);
                     freeWith([&](XDR *f) { return xdr_clusterWireRecExt(f, &e, &v11); });
                     return ok;
                 }});
    for (const Bytes &b :
         {Bytes(Wire().i(0).bytes(replyWire(34, 0))), Bytes(Wire().i(1).str("t"))}) {
        c.push_back({"host info or text", b, [](XDR *x) {
                         hostInfoOrText r{};
                         bool ok = xdr_hostInfoOrText(x, &r, &v34);
                         freeWith([&](XDR *f) { return xdr_hostInfoOrText(f, &r, &v34); });
                         return ok;
                     }});
    }
    return c;
}

TEST(HostRecordTruncation, EveryCutFailsAndTheWholeDecodes) {
    for (const Cut &c : cuts()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeAll(c.wire, c.decode));
        for (size_t n = 0; n < c.wire.size(); ++n)
            EXPECT_FALSE(decodeWith(c.wire, n, c.decode)) << "cut at " << n;
    }
}

TEST(ShortHInfoTrace, EncoderLogsPackedTypeAndModel) {
    char tmpl[] = "/tmp/hrecXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string file = std::string(tmpl) + "/trace.log";
    std::snprintf(mainLogPath, sizeof mainLogPath, "%s", file.c_str());
    logState = 1;
    logMask = 0xffffffffu;
    logClassMask |= LC_TRACE;
    ZQVHeader hdr = hdrOf(34);
    shortHInfo h{};
    std::strcpy(h.hostName, "hostT");
    h.hostType = 200;
    h.hostModel = 5;
    h.windows = const_cast<char *>("0:00-1:00");
    encodeWith([&](XDR *x) { return xdr_shortHInfo_old(x, &h, &hdr, 0); });
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The upper half holds the run-window bit and the capped type.
    EXPECT_NE(text.find("xdr_shortHInfo: host <hostT>  type = " + std::to_string(0x8000 | 128) +
                        ", model = 5"),
              std::string::npos)
        << text;
    std::filesystem::remove_all(tmpl);
}

// Every version gate of the host-information reply and the cluster record:
// the hand-written bytes of that version are read to their end and the gated
// fields take their wire value or their default.
TEST(VersionGates, HostReplyStepsByVersion) {
    for (int version : {3, 4, 6, 7, 13, 14, 15, 16, 17, 18, 23, 24, 25, 26, 34}) {
        SCOPED_TRACE(version);
        ZQVHeader hdr = hdrOf(version);
        infoNameTable t{};
        hostInfoReply r{0, 0, &t, nullptr};
        Bytes wire = replyWire(version, 0x40);
        unsigned pos = 0;
        ASSERT_TRUE(decodeAll(
            wire, [&](XDR *x) { return xdr_hostInfoReply(x, &r, &hdr); }, &pos));
        EXPECT_EQ(pos, wire.size());
        const shortHInfo &h = r.hostMatrix[0];
        EXPECT_EQ(h.nRInt, version >= 4 ? 2 : 0);
        EXPECT_EQ(h.limit2, version >= 7 ? 70000 : 100);
        if (version >= 4) {
            EXPECT_EQ(h.secondBitMaps[0], version >= 14 ? 0xE : 0);
        }
        EXPECT_EQ(h.extInt3, version >= 15 ? 5 : 2);
        EXPECT_EQ(h.extInt4, version >= 15 ? 6 : 1);
        EXPECT_EQ(h.hostAddr.ss_family, version >= 16 ? AF_INET : 0);
        EXPECT_EQ(h.extInt5, version >= 18 ? 7 : -1);
        EXPECT_EQ(h.extInt6, version >= 18 ? 8 : h.extInt4);
        EXPECT_EQ(h.timeValue, 1700000000);
        EXPECT_EQ(h.quantity[1], 5);
        freeHostInfoHolder_();
        freeInfoNameStorage_();
    }
}

TEST(VersionGates, ClusterRecordItemsByVersion) {
    for (int version : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 34}) {
        SCOPED_TRACE(version);
        ZQVHeader hdr = hdrOf(version);
        clusterWireRec rec{};
        Bytes wire = clusterWire(version);
        unsigned pos = 0;
        ASSERT_TRUE(decodeAll(
            wire, [&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr); }, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_EQ(rec.nAdmins, version >= 3 ? 2 : 0);
        EXPECT_EQ(rec.nResBits, version >= 4 ? 40 : 0);
        EXPECT_EQ(rec.int11, version >= 6 ? 66 : 0);
        EXPECT_EQ(rec.nTypeBits, version >= 8 ? 1 : 0);
        EXPECT_EQ(rec.extText != nullptr, version >= 9);
        EXPECT_STREQ(rec.extName2, version >= 11 ? "n2" : "");
        freeWith([&](XDR *x) { return xdr_clusterWireRec(x, &rec, &hdr); });
    }
}

}  // namespace
