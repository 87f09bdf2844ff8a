// Tests of the guaranteed resource pool messages: the request's query text
// by peer version, the pool entry's optional parts by version and header
// flags (and the flags the encoder sets), the older peer's short entry, the
// failure release, the size estimates as bounds of the encoding, and the
// release of a decoded reply.
#include "batchlib/codec/guar_pool_xdr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/pool_samples.h"
#include "tests/fakes/log_capture.h"

namespace {

Wire elem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// The descriptor forms of the sub-records, as their own codecs write them.
Bytes usageWire(guarConsumerUsage u) {
    return encodeWith([&](XDR *x) { return xdr_guarConsumerUsage(x, &u); });
}
Bytes rsrcInfoWire(guarPoolRsrcInfo info) {
    return encodeWith([&](XDR *x) { return xdr_guarPoolRsrcInfo(x, &info); });
}
Bytes summaryWire(guarPoolSummary s) {
    return encodeWith([&](XDR *x) { return xdr_guarPoolSummary(x, &s); });
}

// The sample pool's words: key/value pairs when kvs, the usage, figures and
// summary when full (a version-34 encoder).
Bytes sampleWire(SamplePool &s, bool kvs, bool full) {
    Wire con;
    con.str("sc1").i(11).i(12).i(13).i(14).i(15);
    if (kvs)
        con.i(1).str("allochosts").str("h1 h2");
    if (full)
        con.bytes(usageWire(s.con.usage));
    Wire rsrc;
    rsrc.str("r").i(21).i(22).i(23).i(24).i(25);
    if (full)
        rsrc.bytes(rsrcInfoWire(s.rsrc.rsrcInfo));
    Wire w;
    w.str("p1").str("t").i(3).str("t2").i(1).i(2).i(3).i(4).i(5).i(6);
    w.i(1).bytes(elem(con)).str("t3").str("").i(1).str("a").i(7).i(8).i(2).str("b").str("c");
    w.i(1).bytes(elem(rsrc)).i(1).str("nv").i(9).i(10);
    if (full)
        w.bytes(summaryWire(s.pool.summary));
    return w;
}

void expectSamplePool(const guarPoolEnt &p, bool kvs, bool full) {
    EXPECT_STREQ(p.poolName, "p1");
    EXPECT_STREQ(p.poolText4, "");
    EXPECT_EQ(p.poolValues[5], 6);
    ASSERT_EQ(p.numConsumers, 1);
    EXPECT_STREQ(p.consumers[0].name, "sc1");
    EXPECT_EQ(p.consumers[0].consumerValues[4], 15);
    ASSERT_EQ(p.consumers[0].numkvs, kvs ? 1 : 0);
    if (kvs) {
        EXPECT_STREQ(p.consumers[0].kvs[0].value, "h1 h2");
    }
    EXPECT_EQ(p.consumers[0].usage.slotsLoanUse, full ? 37 : 0);
    ASSERT_EQ(p.numNames2, 2);
    EXPECT_STREQ(p.names2[1], "c");
    ASSERT_EQ(p.numRsrcEnts, 1);
    EXPECT_STREQ(p.rsrcEnts[0].name, "r");
    EXPECT_EQ(p.rsrcEnts[0].rsrcValues[4], 25);
    EXPECT_STREQ(p.rsrcEnts[0].rsrcInfo.owner, full ? "o" : nullptr);
    ASSERT_EQ(p.numNamedValues, 1);
    EXPECT_STREQ(p.namedValueNames[0], "nv");
    EXPECT_EQ(p.namedValues[0], 9);
    EXPECT_EQ(p.poolValue8, 10);
    EXPECT_STREQ(p.summary.admins, full ? "adm" : nullptr);
    EXPECT_EQ(p.summary.memUsedByLoaning, full ? 13 : 0);
}

// The words by version and the caller's key/value flag, the flags the
// encoder leaves in the header, and the decode of those words under that
// header.
TEST(GuarPoolEnt, WordsByVersionAndFlags) {
    struct Case {
        int version;
        unsigned reserved0;
        bool kvs, full;
        unsigned out0, out1;
    } cases[] = {
        {34, GUAR_POOL_HDR_KVS, true, true, 0x3, 0x6},
        {34, 0, false, true, 0x1, 0x6},
        {33, GUAR_POOL_HDR_KVS, true, false, 0x2, 0},
        {25, 0, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.reserved0);
        SamplePool s;
        ZQVHeader after{};
        bool ok = false;
        Bytes got = encodeRec(xdr_guarPoolEnt, &s.pool, c.version, &ok, &after, c.reserved0);
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, sampleWire(s, c.kvs, c.full));
        EXPECT_EQ(after.reserved0, c.out0);
        EXPECT_EQ(after.reserved1, c.out1);

        guarPoolEnt back{};
        ok = decodeAll(got, [&](XDR *x) { return xdr_guarPoolEnt(x, &back, &after); });
        ASSERT_TRUE(ok);
        expectSamplePool(back, c.kvs, c.full);
        freeRec(xdr_guarPoolEnt, &back);
        EXPECT_EQ(back.consumers, nullptr);
        EXPECT_EQ(back.numNamedValues, 0);
    }
}

// An older peer's entry ends after the second name list; a version-34
// header without the summary flag ends the entry before it.  Both succeed
// and leave poolValue8 and the summary as the record held them.
TEST(GuarPoolEnt, ShortEntriesOfOlderPeersAndUnflaggedSummary) {
    SamplePool s;
    const Bytes v25 = sampleWire(s, false, false);
    Wire upToNames2;
    upToNames2.str("p1").str("t").i(3).str("t2").i(1).i(2).i(3).i(4).i(5).i(6).i(0);
    upToNames2.str("t3").str("").i(0).i(7).i(8).i(0);
    struct Case {
        const char *what;
        int version;
        unsigned reserved0;
        Bytes wire;
        int rsrcEnts, named;
    } cases[] = {
        {"version 24", 24, 0, Wire().bytes(upToNames2).i(99), 0, 0},
        {"version 34, no summary flag", 34, 0, v25, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        guarPoolEnt back{};
        back.poolValue8 = -5;
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_guarPoolEnt, &back, c.wire, c.version, c.reserved0, &pos));
        EXPECT_EQ(pos, c.version < 25 ? c.wire.size() - 4 : c.wire.size());
        EXPECT_EQ(back.numRsrcEnts, c.rsrcEnts);
        EXPECT_EQ(back.rsrcEnts == nullptr, c.rsrcEnts == 0);
        EXPECT_EQ(back.numNamedValues, c.named);
        EXPECT_EQ(back.namedValues == nullptr, c.named == 0);
        EXPECT_EQ(back.poolValue8, c.version < 25 ? -5 : 10);
        EXPECT_EQ(back.summary.admins, nullptr);
        EXPECT_EQ(back.summary.totalSlots, 0);
        freeRec(xdr_guarPoolEnt, &back);
    }
}

TEST(GuarPoolInfoReply, EmptyAndFreshEntries) {
    guarPoolInfoReply reply{};
    ASSERT_TRUE(decodeRec(xdr_guarPoolInfoReply, &reply, Bytes(Wire().i(0)), 34));
    EXPECT_EQ(reply.numPools, 0);
    EXPECT_EQ(reply.pools, nullptr);

    // A version-24 pool inside a fresh reply: no resource entries, no named
    // values, poolValue8 0 and an empty summary.
    SamplePool s;
    Bytes wire = Wire().i(1).bytes(elem(sampleWire(s, false, false)));
    ASSERT_TRUE(decodeRec(xdr_guarPoolInfoReply, &reply, wire, 24));
    ASSERT_EQ(reply.numPools, 1);
    const guarPoolEnt &p = reply.pools[0];
    EXPECT_STREQ(p.names2[0], "b");
    EXPECT_EQ(p.numRsrcEnts, 0);
    EXPECT_EQ(p.numNamedValues, 0);
    EXPECT_EQ(p.poolValue8, 0);
    EXPECT_EQ(p.summary.admins, nullptr);
    freeRec(xdr_guarPoolInfoReply, &reply);
    EXPECT_EQ(reply.pools, nullptr);
    EXPECT_FALSE(xdr_guarPoolInfoReply(nullptr, &reply, nullptr));
}

// A decoded reply of two full pools leaves nothing behind once the array
// goes to its release (the sanitizer reports any member it misses).
TEST(GuarPoolInfoReply, ArrayReleaseFreesEveryMember) {
    SamplePool s;
    guarPoolEnt two[2] = {s.pool, s.pool};
    guarPoolInfoReply reply{2, two};
    ZQVHeader after{};
    bool ok = false;
    Bytes wire = encodeRec(xdr_guarPoolInfoReply, &reply, 34, &ok, &after, GUAR_POOL_HDR_KVS);
    ASSERT_TRUE(ok);
    guarPoolInfoReply back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_guarPoolInfoReply(x, &back, &after); }));
    ASSERT_EQ(back.numPools, 2);
    expectSamplePool(back.pools[1], true, true);
    freeGuarPoolEntArray(back.pools, back.numPools);
    freeGuarPoolEntArray(nullptr, 3);
}

// A reply whose second pool fails keeps nothing: the first pool and the
// array are released and the reply is empty.
TEST(GuarPoolInfoReply, FailedPoolReleasesTheReply) {
    SamplePool s;
    Bytes bad = Wire().str("p2").str("t").i(1).str("t2").i(1).i(2).i(3).i(4).i(5).i(6).i(-1);
    Bytes wire = Wire().i(2).bytes(elem(sampleWire(s, false, false))).bytes(elem(bad));
    guarPoolInfoReply back{};
    EXPECT_FALSE(decodeRec(xdr_guarPoolInfoReply, &back, wire, 33));
    EXPECT_EQ(back.numPools, 0);
    EXPECT_EQ(back.pools, nullptr);
}

// Each count of a pool, negative or beyond what the message holds, fails
// the pool before anything is allocated for it, and the pool keeps nothing.
TEST(GuarPoolEnt, BadCountsFailTheEntry) {
    // The counts in wire order: consumers, names1, names2, resource
    // entries, named values.
    auto pool = [](int bad, int which) {
        int counts[5] = {0, 1, 0, 0, 0};
        counts[which] = bad;
        Wire w;
        w.str("p").str("t").i(1).str("t2").i(1).i(2).i(3).i(4).i(5).i(6).i(counts[0]);
        w.str("t3").str("t4").i(counts[1]);
        if (counts[1] == 1)
            w.str("n");
        w.i(7).i(8).i(counts[2]).i(counts[3]).i(counts[4]).i(9);
        return Bytes(w);
    };
    for (int which = 0; which < 5; which++) {
        for (int bad : {-1, 0x40000000, 1 << 20}) {
            SCOPED_TRACE(which);
            SCOPED_TRACE(bad);
            guarPoolEnt ent{};
            EXPECT_FALSE(decodeRec(xdr_guarPoolEnt, &ent, pool(bad, which), 30));
            EXPECT_EQ(ent.poolName, nullptr);
            EXPECT_EQ(ent.names1, nullptr);
            EXPECT_EQ(ent.numNames1, 0);
            EXPECT_EQ(ent.consumers, nullptr);
            EXPECT_EQ(ent.namedValues, nullptr);
        }
    }
    guarPoolEnt ent{};
    EXPECT_TRUE(decodeRec(xdr_guarPoolEnt, &ent, pool(0, 0), 30));
    freeRec(xdr_guarPoolEnt, &ent);
}

TEST(GuarPoolInfoReq, QueryTextFromVersion26) {
    char a[] = "a", b[] = "b", q[] = "q";
    char *names[] = {a, b};
    struct Case {
        int version;
        char *query;
        Bytes wire;
        const char *decoded;
    } cases[] = {
        {25, q, Wire().i(2).str("a").str("b").str("q"), nullptr},
        {26, q, Wire().i(2).str("a").str("b").str("q"), "q"},
        {26, nullptr, Wire().i(2).str("a").str("b").str(""), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        guarPoolInfoReq req{2, names, c.query};
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_guarPoolInfoReq, &req, c.version, &ok), c.wire);
        EXPECT_TRUE(ok);
        guarPoolInfoReq back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_guarPoolInfoReq, &back, c.wire, c.version, 0, &pos));
        EXPECT_EQ(pos, c.version < 26 ? c.wire.size() - 8 : c.wire.size());
        ASSERT_EQ(back.numPools, 2);
        EXPECT_STREQ(back.poolNames[1], "b");
        EXPECT_STREQ(back.queryText, c.decoded);
        freeRec(xdr_guarPoolInfoReq, &back);
        EXPECT_EQ(back.poolNames, nullptr);
        EXPECT_EQ(back.numPools, 0);
    }
    guarPoolInfoReq none{};
    EXPECT_FALSE(decodeRec(xdr_guarPoolInfoReq, &none, Bytes(Wire().i(-1)), 34));
    EXPECT_FALSE(decodeRec(xdr_guarPoolInfoReq, &none, Bytes(Wire().i(0x40000000)), 34));
    EXPECT_EQ(none.numPools, 0);
    EXPECT_EQ(none.poolNames, nullptr);
}

// The consumer's key/value count: one the message cannot hold is refused
// before allocating, and named in the log.
TEST(GuarConsumer, BadPairCountIsLoggedAndReleased) {
    LogCapture log;
    guarConsumer con{};
    Bytes wire = Wire().str("sc").i(1).i(2).i(3).i(4).i(5).i(0x40000000);
    EXPECT_FALSE(decodeRec(xdr_guarConsumer, &con, wire, 34, GUAR_POOL_HDR_KVS));
    EXPECT_TRUE(LogCapture::saw("xdr_guarConsumer: xdr_int() failed, numkvs."));
    EXPECT_EQ(con.name, nullptr);
    EXPECT_EQ(con.kvs, nullptr);

    Bytes cutPair = Wire().str("sc").i(1).i(2).i(3).i(4).i(5).i(1).str("k");
    EXPECT_FALSE(decodeRec(xdr_guarConsumer, &con, cutPair, 34, GUAR_POOL_HDR_KVS));
    EXPECT_TRUE(LogCapture::saw("xdr_guarConsumer: xdr_kvs() failed, kvs."));
    EXPECT_EQ(con.numkvs, 0);
    EXPECT_FALSE(xdr_guarConsumer(nullptr, &con, nullptr));
}

// Every estimate holds its record: each encodes into a buffer of exactly
// its estimate, with the key/value lists sent.  Exact figures where the
// formula gives one.
TEST(GuarPoolSizes, EstimatesHoldTheEncoding) {
    SamplePool s;
    const std::string longText(301, 'L');
    char *lng = const_cast<char *>(longText.c_str());
    char *longNames[] = {lng, s.empty, lng};
    guarPoolInfoReq reqEmpty{0, nullptr, nullptr};
    guarPoolInfoReq reqFull{3, longNames, lng};
    guarPoolEnt bare{};
    guarPoolEnt longPool = s.pool;
    longPool.poolName = longPool.poolText3 = lng;
    longPool.numNames1 = 3;
    longPool.names1 = longNames;
    guarPoolEnt pools[] = {s.pool, longPool, bare};
    guarPoolInfoReply replyEmpty{0, nullptr};
    guarPoolInfoReply replyFull{3, pools};
    guarConsumer longCon = s.con;
    longCon.name = lng;

    struct Case {
        std::string what;
        std::function<int()> size;
        std::function<bool(unsigned)> encodes;
        int exact;  // -1: only the bound is checked
    };
    std::vector<Case> cases;
    auto add = [&](std::string what, auto proc, auto *rec, auto sizeFn, int exact) {
        cases.push_back({std::move(what), [=] { return sizeFn(rec); },
                         [=](unsigned n) {
                             ZQVHeader h = hdrOf(34);
                             h.reserved0 = GUAR_POOL_HDR_KVS;
                             bool ok = false;
                             encodeWith([&](XDR *x) { return proc(x, rec, &h); }, &ok, n);
                             return ok;
                         },
                         exact});
    };
    add("request empty", xdr_guarPoolInfoReq, &reqEmpty, xdrsize_guarPoolInfoReq, 16);
    add("request full", xdr_guarPoolInfoReq, &reqFull, xdrsize_guarPoolInfoReq, -1);
    add("reply empty", xdr_guarPoolInfoReply, &replyEmpty, xdrsize_guarPoolInfoReply, 4);
    add("reply full", xdr_guarPoolInfoReply, &replyFull, xdrsize_guarPoolInfoReply, -1);
    add("pool sample", xdr_guarPoolEnt, &s.pool, xdrsize_guarPoolEnt, -1);
    add("pool long", xdr_guarPoolEnt, &longPool, xdrsize_guarPoolEnt, -1);
    add("pool bare", xdr_guarPoolEnt, &bare, xdrsize_guarPoolEnt, -1);
    add("consumer", xdr_guarConsumer, &s.con, xdrsize_guarConsumer, -1);
    add("consumer long", xdr_guarConsumer, &longCon, xdrsize_guarConsumer, -1);
    add("resource entry", xdr_guarPoolRsrcEnt, &s.rsrc, xdrsize_guarPoolRsrcEnt, -1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int size = c.size();
        if (c.exact >= 0) {
            EXPECT_EQ(size, c.exact);
        }
        EXPECT_TRUE(c.encodes(static_cast<unsigned>(size))) << "estimate " << size;
    }
    EXPECT_EQ(xdrsize_guarPoolInfoReq(nullptr), 0);
    EXPECT_EQ(xdrsize_guarPoolInfoReply(nullptr), 0);
    EXPECT_EQ(xdrsize_guarPoolEnt(nullptr), 0);
    EXPECT_EQ(xdrsize_guarConsumer(nullptr), 0);
}

}  // namespace
