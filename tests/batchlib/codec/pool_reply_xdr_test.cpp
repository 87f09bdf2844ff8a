// Tests of the two process-storage reply readers: the results and error
// numbers of every path and that each path closes the stream once, the
// fields by peer version, the release of a failed reply and of the previous
// call's entries, and the extra records and guaranteed-pool figures of the
// pool reply.
#include "batchlib/codec/pool_reply_xdr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

int destroyedStreams = 0;
void countDestroy(XDR *) {
    destroyedStreams++;
}

// Runs a reader over an exact-size copy of the bytes, on a memory stream.
// When the close is counted the stream's operations are a copy, which the
// codecs do not know as a memory stream: the counts they read are then
// bounded only by the largest count, not by the bytes left.
struct Reading {
    void *entries = nullptr;
    int count = -1;
    int error = -1;
    int closed = 0;
};

template <class T>
Reading readWith(T *(*reader)(XDR *, int *, ZQVHeader *), const Bytes &wire, size_t n, int version,
                 bool countClose = true) {
    std::vector<char> buf(wire.begin(), wire.begin() + static_cast<long>(n));
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(n), XDR_DECODE);
    XDR::xdr_ops ops = *x.x_ops;
    ops.x_destroy = countDestroy;
    if (countClose)
        x.x_ops = &ops;
    ZQVHeader h = hdrOf(version);
    destroyedStreams = 0;
    zjqerrno = 99;
    Reading r;
    r.entries = reader(&x, &r.count, &h);
    r.error = zjqerrno;
    r.closed = destroyedStreams;
    return r;
}

Wire fourWire(int version, const std::string &t1) {
    Wire w;
    w.str(t1).str("t2");
    for (int i = 0; i < 8; i++) w.i(i + 1);
    if (version >= 17)
        w.str("t3");
    if (version >= 19) {
        w.i(15).str("t4");
        for (int i = 8; i < 14; i++) w.i(i + 1);
    }
    return w;
}

Wire fourReply(int version, int count) {
    Wire w;
    w.i(count);
    for (int i = 0; i < count; i++) w.bytes(fourWire(version, "e" + std::to_string(i)));
    return w;
}

Wire subWire(int version, int type) {
    Wire w;
    w.i(1).i(type).str("s").i(2).i(3).i(4);
    if (version >= 15 && (type == 1 || type == 2))
        w.i(5);
    return w;
}

Wire poolWire(int version, const std::string &name, std::vector<int> subTypes) {
    Wire w;
    w.str(name).flt(1.5f).str("a").str("b").str("c");
    for (int i = 0; i < 8; i++) w.i(i);
    w.i(static_cast<int>(subTypes.size())).flt(2.5f);
    for (int t : subTypes) w.bytes(subWire(version, t));
    if (version >= 19)
        for (int i = 8; i < 14; i++) w.i(i);
    if (version >= 24)
        w.str("t5").i(24);
    return w;
}

// Pool entries, then (from version 17) the extra records, then a
// guaranteed-pool reply of no pools.
Wire poolReply(int version, int count, const std::vector<std::string> &extras = {}) {
    Wire w;
    w.i(count);
    for (int i = 0; i < count; i++) w.bytes(poolWire(version, "p" + std::to_string(i), {2}));
    if (version >= 17) {
        w.i(static_cast<int>(extras.size()));
        for (const std::string &e : extras) w.str(e);
    }
    return w.i(0);
}

TEST(KeptReplies, ResultsAndTheStreamClosedOnEveryPath) {
    const Bytes four = fourReply(19, 3);
    const Bytes pool = poolReply(24, 2);
    const Bytes fourCut(four.begin(), four.end() - 10);
    // Cut in the value after text5: a failure the error number names.
    const Bytes poolText5 = Wire().i(1).bytes(poolWire(24, "p0", {2})).i(0);
    const Bytes poolText5Cut(poolText5.begin(), poolText5.end() - 12);
    const Bytes extrasCut = Wire().i(1).bytes(poolWire(24, "p0", {2})).i(2).str("p0");
    Wire beyond;
    beyond.i(1).str("p").flt(0).str("").str("").str("");
    for (int i = 0; i < 8; i++) beyond.i(0);
    const Bytes subsBeyond = beyond.i(1000).flt(0).bytes(subWire(24, 2));
    const Bytes guarCut = Wire().i(1).bytes(poolWire(24, "p0", {2})).i(0).i(3);
    struct Case {
        const char *what;
        bool pool;
        Bytes wire;
        int version;
        int count, error;  // count 0: NULL returned
        bool countClose = true;
    } cases[] = {
        {"four: empty", false, Wire().i(0), 19, 0, ZJQE_NO_ERROR},
        {"four: three entries", false, four, 19, 3, 99},
        {"four: negative count", false, Wire().i(-1), 19, 0, ZJQE_XDR},
        {"four: count beyond the message", false, Wire().i(1000).i(0), 19, 0, ZJQE_XDR, false},
        {"four: no count", false, Bytes(), 19, 0, ZJQE_XDR},
        {"four: cut in the third entry", false, fourCut, 19, 0, ZJQE_XDR},
        {"pool: empty", true, Wire().i(0), 24, 0, ZJQE_NO_ERROR},
        {"pool: two entries", true, pool, 24, 2, 99},
        {"pool: cut in the value after text5", true, poolText5Cut, 24, 0, ZJQE_XDR},
        {"pool: cut in the extra records", true, extrasCut, 24, 0, ZJQE_XDR},
        {"pool: guaranteed-pool reply cut", true, guarCut, 24, 1, 99},
        {"pool: sub-entries beyond the message", true, subsBeyond, 24, 0, ZJQE_XDR, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reading r =
            c.pool ? readWith(xdr_poolEntReply, c.wire, c.wire.size(), c.version, c.countClose)
                   : readWith(xdr_fourTextEntReply, c.wire, c.wire.size(), c.version, c.countClose);
        EXPECT_EQ(r.entries != nullptr, c.count > 0);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.error, c.error);
        if (c.countClose) {
            EXPECT_EQ(r.closed, 1);
        }
    }
    // The storage goes with the next call of each reader.
    readWith(xdr_fourTextEntReply, Bytes(Wire().i(0)), 4, 19);
    readWith(xdr_poolEntReply, Bytes(Wire().i(0)), 4, 19);
}

TEST(FourTextEntReply, FieldsByPeerVersion) {
    struct Case {
        int version;
        const char *text3, *text4;
        int value15, value13;
    } cases[] = {
        {16, "", nullptr, INT_MAX, 0},
        {17, "t3", nullptr, INT_MAX, 0},
        {19, "t3", "t4", 15, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes wire = fourReply(c.version, 1);
        Reading r = readWith(xdr_fourTextEntReply, wire, wire.size(), c.version);
        ASSERT_EQ(r.count, 1);
        const fourTextEnt &e = static_cast<fourTextEnt *>(r.entries)[0];
        EXPECT_STREQ(e.text1, "e0");
        EXPECT_STREQ(e.text2, "t2");
        EXPECT_EQ(e.values[7], 8);
        EXPECT_STREQ(e.text3, c.text3);
        EXPECT_STREQ(e.text4, c.text4);
        EXPECT_EQ(e.value15, c.value15);
        EXPECT_EQ(e.values[8], c.value13 == 0 ? 0 : 9);
        EXPECT_EQ(e.values[13], c.value13);
    }
    readWith(xdr_fourTextEntReply, Bytes(Wire().i(0)), 4, 19);
}

TEST(PoolEntReply, SubEntryFifthValueByTypeAndVersion) {
    struct Case {
        int version, type;
        int fifth;
    } cases[] = {{34, 3, 0}, {34, 2, 5}, {34, 1, 5}, {15, 2, 5}, {14, 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.type);
        Wire w;
        w.i(1).bytes(poolWire(c.version, "p", {c.type, 2}));
        if (c.version >= 17)
            w.i(0);
        const Bytes wire = w.i(0);
        Reading r = readWith(xdr_poolEntReply, wire, wire.size(), c.version);
        ASSERT_EQ(r.count, 1);
        const poolEnt &e = static_cast<poolEnt *>(r.entries)[0];
        ASSERT_EQ(e.numSubs, 2);
        EXPECT_EQ(e.subs[0].subType, c.type);
        EXPECT_EQ(e.subs[0].subValue4, 4);
        EXPECT_EQ(e.subs[0].subValue5, c.fifth);
        EXPECT_EQ(e.subs[1].subValue1, 1);  // the next sub-entry is in step
        EXPECT_STREQ(e.text5, c.version >= 24 ? "t5" : nullptr);
        EXPECT_EQ(e.float2, 2.5f);
    }
    readWith(xdr_poolEntReply, Bytes(Wire().i(0)), 4, 19);
}

// Extra records go to the entry of their name (a later one replacing an
// earlier), unknown names are dropped; the guaranteed pool's figures go to
// the entries whose only sub-entry has type 3.
TEST(PoolEntReply, ExtraRecordsAndGuaranteedFigures) {
    char g1[] = "p1", g3[] = "p3";
    guarPoolEnt pools[2] = {};
    pools[0].poolName = g1;
    pools[1].poolName = g3;
    for (int i = 0; i < 6; i++) pools[0].poolValues[i] = 100 + i;
    pools[0].poolValue6 = 106;
    pools[0].poolValue7 = 107;
    pools[0].poolValue8 = 108;
    guarPoolInfoReply guar{2, pools};
    bool ok = false;
    const Bytes guarWire = encodeRec(xdr_guarPoolInfoReply, &guar, 30, &ok);
    ASSERT_TRUE(ok);

    Wire w;
    w.i(3).bytes(poolWire(30, "p1", {3})).bytes(poolWire(30, "p2", {3}));
    w.bytes(poolWire(30, "p3", {3, 1}));
    w.i(3).str("p2").str("nosuch").str("p2");
    const Bytes wire = w.bytes(guarWire);
    Reading r = readWith(xdr_poolEntReply, wire, wire.size(), 30);
    ASSERT_EQ(r.count, 3);
    const poolEnt *e = static_cast<poolEnt *>(r.entries);
    EXPECT_EQ(e[0].extra, nullptr);
    ASSERT_NE(e[1].extra, nullptr);
    EXPECT_STREQ(e[1].extra->name, "p2");
    EXPECT_EQ(e[2].extra, nullptr);
    ASSERT_EQ(e[0].numGuarFigures, POOL_GUAR_FIGURES);
    EXPECT_EQ(e[0].guarFigures[0], 100);
    EXPECT_EQ(e[0].guarFigures[5], 105);
    EXPECT_EQ(e[0].guarFigures[8], 108);
    EXPECT_EQ(e[1].numGuarFigures, 0);  // no pool of its name
    EXPECT_EQ(e[2].numGuarFigures, 0);  // two sub-entries
    EXPECT_EQ(r.error, 99);

    // A version-16 peer sends no extra records: the pool reply follows the
    // entries.
    Wire old;
    old.i(1).bytes(poolWire(16, "p1", {3})).bytes(guarWire);
    const Bytes oldWire = old;
    r = readWith(xdr_poolEntReply, oldWire, oldWire.size(), 16);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(static_cast<poolEnt *>(r.entries)[0].numGuarFigures, POOL_GUAR_FIGURES);
    readWith(xdr_poolEntReply, Bytes(Wire().i(0)), 4, 19);

    mergeGuarPoolEnts(nullptr, 1, pools, 2);
    EXPECT_EQ(xdr_poolEntExtra(nullptr, 0, nullptr, nullptr), -1);
}

}  // namespace
