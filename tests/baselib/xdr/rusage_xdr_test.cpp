// Tests of the job resource-usage and 19-value usage record codecs.
#include "baselib/xdr/rusage_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "baselib/xdr/xdr_blocks.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// The ru record borrows pids and pgids, which live inside the fixture. The fixture must therefore
// outlive each use of ru, a copied fixture would still point into the first one, and ru must only
// be encoded, not run through the freeing pass.
struct JRusageFixture {
    pidInfoEnt pids[1] = {{10, 11, 12, 13}};
    std::int32_t pgids[2] = {20, 21};
    jRusage ru{};
    JRusageFixture() {
        ru.mem = 1;
        ru.swap = 2;
        // A negative time gives a high half that differs from zero: -1 widens to a high word of
        // -1, while stime 5 widens to 0.
        ru.utime = -1;
        ru.stime = 5;
        ru.npids = 1;
        ru.pidInfo = pids;
        ru.npgids = 2;
        ru.pgid = pgids;
        ru.nthreads = 3;
        ru.power = 1.5;
        // Quarter fractions, like the 1.5 above, are exact in binary, so the tests can compare
        // them with plain equality even after power has travelled as a float.
        for (int i = 0; i < 5; i++) ru.hwCounters[i] = i + 0.25;
    }
};

// The base usage as a peer of the given version sees it.
Wire baseWire(bool highHalves) {
    Wire w;
    // Each array element follows a word of its own: 20 before the four pid words, 8 before each
    // pgid.
    w.i(1).i(2).i(-1).i(5).i(1).i(20).i(10).i(11).i(12).i(13).i(2).i(8).i(20).i(8).i(21);
    // The high halves come after both arrays, not beside their low words, so a reader that does
    // not know them can stop at the end of the older layout.
    if (highHalves)
        w.i(-1).i(0);
    return w;
}

TEST(JRusageXdr, TimeHalvesByVersion) {
    JRusageFixture fx;
    struct Case {
        const char *what;
        int hdrVersion;
        int clientVersion;
        bool highHalves;
    } cases[] = {
        {"current peer", 34, -1, true},
        {"version-33 header", 33, -1, false},
        {"client version 33", 34, 33, false},
        {"client version 34", 34, 34, true},
    };
    for (const Case &c : cases) {
        ZQVHeader h = hdrOf(c.hdrVersion);
        // The client version is a setting that outlives the call, so the previous value is kept
        // and put back after each case. With -1 the header version alone decides; otherwise a 33
        // on either side drops the high halves.
        int old = setClientXdrVersion_(c.clientVersion);
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_jRusage(x, &fx.ru, &h); }),
                  Bytes(baseWire(c.highHalves)))
            << c.what;
        setClientXdrVersion_(old);
    }

    jRusage back{};
    ZQVHeader h = hdrOf(34);
    // Both counts are zero, so the two trailing words are the high halves.
    Bytes wire = Wire().i(1).i(2).i(7).i(5).i(0).i(0).i(-1).i(-1);
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_jRusage(x, &back, &h); }));
    EXPECT_EQ(back.utime, 7);  // the high half is ignored
    EXPECT_EQ(back.pidInfo, nullptr);
}

TEST(JRusageXdr, ArraysDecodeAndFree) {
    JRusageFixture fx;
    ZQVHeader h = hdrOf(34);
    jRusage back{};
    ASSERT_TRUE(decodeAll(baseWire(true), [&](XDR *x) { return xdr_jRusage(x, &back, &h); }));
    ASSERT_EQ(back.npids, 1);
    EXPECT_EQ(back.pidInfo[0].jobid, 13);
    ASSERT_EQ(back.npgids, 2);
    EXPECT_EQ(back.pgid[1], 21);
    EXPECT_EQ(xdrsize_jRusage(&back), 112 + 16 + 20);
    EXPECT_EQ(xdrsize_jRusage(nullptr), 0);
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_jRusage(x, &back, &h); }));
    EXPECT_EQ(back.pidInfo, nullptr);
    EXPECT_EQ(back.pgid, nullptr);

    // A count the buffer cannot hold is refused before allocating.
    Bytes huge = Wire().i(1).i(2).i(3).i(4).i(0x10000000).i(20).i(1).i(2).i(3).i(4);
    // The earlier freeing pass left the pointers null, so back can be reused here. The failed
    // decode leaves a zero count and a null pointer, not the claimed 0x10000000.
    EXPECT_FALSE(decodeAll(huge, [&](XDR *x) { return xdr_jRusage(x, &back, &h); }));
    EXPECT_EQ(back.npids, 0);
    EXPECT_EQ(back.pidInfo, nullptr);
}

TEST(JRusageXdr, PowerAndCountersByVersion) {
    JRusageFixture fx;
    ZQVHeader h = hdrOf(34);
    // Only the first four counters travel in this form; 4.25 stays behind.
    Wire full = Wire().bytes(baseWire(true)).i(3).flt(1.5f).dbl(0.25).dbl(1.25).dbl(2.25).dbl(3.25);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_jRusage2(x, &fx.ru, &h); }), Bytes(full));

    // The header still says 34, so the lower client version decides: 28 keeps the power but loses
    // the high halves and the counters.
    int old = setClientXdrVersion_(28);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_jRusage2(x, &fx.ru, &h); }),
              Bytes(Wire().bytes(baseWire(false)).i(3).flt(1.5f)));
    setClientXdrVersion_(old);

    // A version-27 peer sends no power: it stays, and the counters are zeroed.
    ZQVHeader h27 = hdrOf(27);
    jRusage back{};
    back.power = 9.0;
    back.hwCounters[0] = 4.0;
    ASSERT_TRUE(decodeAll(Wire().bytes(baseWire(false)).i(3),
                          [&](XDR *x) { return xdr_jRusage2(x, &back, &h27); }));
    EXPECT_EQ(back.nthreads, 3);
    EXPECT_EQ(back.power, 9.0);
    EXPECT_EQ(back.hwCounters[0], 0.0);
    // The unary plus turns the captureless lambda into a plain function pointer, which is why the
    // header is passed as an argument.
    xdr_freeWith_(
        +[](XDR *x, jRusage *r, ZQVHeader *hh) { return xdr_jRusage2(x, r, hh); }, &back, &h27);

    // Version 12 sends no thread count either.
    ZQVHeader h12 = hdrOf(12);
    // Resetting the record only drops its pointers, so the arrays must be released first.
    back = jRusage{};
    back.nthreads = -4;
    ASSERT_TRUE(decodeAll(baseWire(false), [&](XDR *x) { return xdr_jRusage2(x, &back, &h12); }));
    EXPECT_EQ(back.nthreads, -4);
    free(back.pidInfo);
    free(back.pgid);
}

TEST(JRusageXdr, ReservedBitSuppressesPowerInVariant3) {
    JRusageFixture fx;
    ZQVHeader h = hdrOf(34);
    Wire full = Wire().bytes(baseWire(true)).flt(1.5f).dbl(0.25).dbl(1.25).dbl(2.25).dbl(3.25);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_jRusage3(x, &fx.ru, &h); }), Bytes(full));

    jRusage back{};
    ASSERT_TRUE(decodeAll(full, [&](XDR *x) { return xdr_jRusage3(x, &back, &h); }));
    EXPECT_EQ(back.power, 1.5);
    EXPECT_EQ(back.hwCounters[3], 3.25);
    free(back.pidInfo);
    free(back.pgid);

    h.reserved1 = 4;
    back = jRusage{};
    back.power = 7;
    unsigned pos = 0;
    ASSERT_TRUE(decodeAll(
        full, [&](XDR *x) { return xdr_jRusage3(x, &back, &h); }, &pos));
    EXPECT_EQ(back.power, 0.0);
    EXPECT_EQ(back.hwCounters[3], 0.0);
    // Decoding stops after the 17 base words, at byte 68, leaving the 36 bytes of power and
    // counters unread.
    EXPECT_EQ(pos, baseWire(true).get().size());
    free(back.pidInfo);
    free(back.pgid);
}

TEST(JRusageXdr, Extension) {
    JRusageFixture fx;
    ZQVHeader h29 = hdrOf(29);
    EXPECT_TRUE(encodeWith([&](XDR *x) { return xdr_jRusageExtension(x, &fx.ru, &h29); }).empty());

    ZQVHeader h = hdrOf(30);
    // Encoding writes all five counters whatever the caller set, and it changes the caller's
    // record: 2 becomes 5.
    fx.ru.nHwCounters = 2;
    Bytes want = Wire().dbl(1.5).i(5).dbl(0.25).dbl(1.25).dbl(2.25).dbl(3.25).dbl(4.25);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_jRusageExtension(x, &fx.ru, &h); }), want);
    EXPECT_EQ(fx.ru.nHwCounters, 5);

    jRusage back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_jRusageExtension(x, &back, &h); }));
    EXPECT_EQ(back.nHwCounters, 5);
    EXPECT_EQ(back.hwCounters[4], 4.25);

    // Six counters would not fit the record.
    Bytes six = Wire().dbl(1).i(6).dbl(1).dbl(2).dbl(3).dbl(4).dbl(5).dbl(6);
    EXPECT_FALSE(decodeAll(six, [&](XDR *x) { return xdr_jRusageExtension(x, &back, &h); }));
    EXPECT_EQ(back.nHwCounters, 0);
}

TEST(ZqvRusageXdr, NineteenDoublesInOrder) {
    zqvRusage ru;
    initZqvRusage(&ru);
    ru.utime = 1.5;
    ru.exutime = 2.5;
    Wire want;
    want.dbl(1.5);
    // The fields not set above keep the -1 from initZqvRusage: 1 + 17 + 1 makes nineteen, with
    // utime first and exutime last.
    for (int i = 0; i < 17; i++) want.dbl(-1);
    want.dbl(2.5);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_zqvRusage(x, &ru); }), Bytes(want));
    zqvRusage back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_zqvRusage(x, &back); }));
    EXPECT_EQ(back.stime, -1);
    EXPECT_EQ(back.exutime, 2.5);
}

}  // namespace
