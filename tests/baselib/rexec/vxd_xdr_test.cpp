// Request bodies and records of the remote-execution client against bytes
// written by hand, their version gates, size estimates and truncated inputs.
#include "baselib/rexec/vxd_xdr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <climits>
#include <cstring>
#include <string>

#include "baselib/conf/invoke_cmd.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/transport/init.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// A limit element holding the unlimited words.
Wire &unlimited(Wire &w) {
    return w.i(20).w(0xFFFFFFFFu).w(0x7FFFFFFFu).w(0xFFFFFFFFu).w(0x7FFFFFFFu);
}

vxdTaskReq sampleTaskReq(char **argv) {
    vxdTaskReq req{};
    req.port = htons(0x1234);
    req.rtaskId = 7;
    req.umask = 022;
    req.options = 0x10;
    std::strcpy(req.cwd, "/tmp");
    req.argc = 2;
    req.argv = argv;
    vxdAllUnlimited(&req);
    return req;
}

Bytes sampleTaskWire() {
    Wire w;
    w.i(2).raw("\x12\x34").i(7).i(022).i(0).i(0x10).str("/tmp").i(2).str("ls").str("-l").i(12);
    // The first limit is {current 0x100000002, maximum 5}.
    w.i(20).w(2).w(1).w(5).w(0);
    for (int i = 1; i < 12; ++i) unlimited(w);
    return w;
}

// Every cut of a record's bytes fails to decode (and, under the address
// sanitizer, neither reads past the cut nor leaks what it decoded first).
void expectEveryCutFails(const Bytes &wire, const XdrFn &decode, const XdrFn &release) {
    for (size_t n = 0; n < wire.size(); ++n)
        EXPECT_FALSE(decodeWith(wire, n, decode)) << "cut at " << n;
    ASSERT_TRUE(decodeAll(wire, decode));
    release(nullptr);
}

TEST(VxdTaskReq, EncodesHandWrittenBytesAndDecodesBack) {
    char ls[] = "ls", dashL[] = "-l";
    char *argv[] = {ls, dashL, nullptr};
    vxdTaskReq req = sampleTaskReq(argv);
    req.rlimits[0] = vxdRlimit64{0x100000002ull, 5};
    ZQVHeader h = hdrOf(34);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdTaskReq(x, &req, &h); }), sampleTaskWire());

    vxdTaskReq back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeAll(
        sampleTaskWire(), [&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); }, &pos));
    EXPECT_EQ(pos, sampleTaskWire().size());
    EXPECT_EQ(ntohs(back.port), 0x1234);
    EXPECT_EQ(back.rtaskId, 7);
    EXPECT_EQ(back.umask, 022);
    EXPECT_EQ(back.options, 0x10);
    EXPECT_STREQ(back.cwd, "/tmp");
    ASSERT_EQ(back.argc, 2);
    EXPECT_STREQ(back.argv[0], "ls");
    EXPECT_STREQ(back.argv[1], "-l");
    EXPECT_EQ(back.argv[2], nullptr);
    EXPECT_EQ(back.rlimits[0].rlim_cur, 0x100000002ull);
    EXPECT_EQ(back.rlimits[0].rlim_max, 5u);
    EXPECT_EQ(back.rlimits[11].rlim_cur, ~0ull);
    freeWith([&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); });
    EXPECT_EQ(back.argv, nullptr);
}

TEST(VxdTaskReq, LimitCountsOtherThanTwelve) {
    ZQVHeader h = hdrOf(34);
    // A larger count is read as 12: the limits after the twelfth stay unread.
    Wire more;
    more.i(2).raw("\x01\x02").i(1).i(0).i(0).i(0).str("/").i(0).i(13);
    for (int i = 0; i < 13; ++i) unlimited(more);
    vxdTaskReq back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeAll(
        more, [&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); }, &pos));
    EXPECT_EQ(pos, more.get().size() - 20);
    freeWith([&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); });

    // A smaller count leaves the limits not received unlimited.
    Wire fewer;
    fewer.i(2).raw("\x01\x02").i(1).i(0).i(0).i(0).str("/").i(0).i(1);
    fewer.i(20).w(3).w(0).w(4).w(0);
    ASSERT_TRUE(decodeAll(fewer, [&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); }));
    EXPECT_EQ(back.rlimits[0].rlim_cur, 3u);
    EXPECT_EQ(back.rlimits[1].rlim_max, ~0ull);
    freeWith([&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); });

    // A negative count fails.
    Wire negative;
    negative.i(2).raw("\x01\x02").i(1).i(0).i(0).i(0).str("/").i(0).i(-1);
    EXPECT_FALSE(decodeAll(negative, [&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); }));
    EXPECT_EQ(back.argv, nullptr);
}

TEST(VxdTaskReq, RefusesAnOverlongDirectoryAndEveryCut) {
    ZQVHeader h = hdrOf(34);
    Wire longDir;
    longDir.i(2).raw("\x01\x02").i(1).i(0).i(0).i(0).str(std::string(1025, 'd')).i(0).i(0);
    vxdTaskReq back{};
    EXPECT_FALSE(decodeAll(longDir, [&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); }));

    expectEveryCutFails(
        sampleTaskWire(), [&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdTaskReq(x, &back, &h); }); });
}

TEST(VxdEnv, DisplayEntriesAreSentRewritten) {
    char path[] = "PATH=/bin", display[] = "DISPLAY=:0", remote[] = "DISPLAY=far:1";
    char *entries[] = {path, display, remote};
    vxdEnv env{3, entries};
    const std::string rewritten = fixDisplayEnv("DISPLAY=:0");
    ASSERT_NE(rewritten, "DISPLAY=:0");
    ASSERT_EQ(rewritten.rfind("DISPLAY=", 0), 0u);
    ZQVHeader h = hdrOf(34);
    const Bytes want = Wire().i(3).str("PATH=/bin").str(rewritten).str("DISPLAY=far:1");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdEnv(x, &env, &h); }), want);
    EXPECT_STREQ(entries[1], "DISPLAY=:0");  // the caller's entry is unchanged

    vxdEnv back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_vxdEnv(x, &back, &h); }));
    ASSERT_EQ(back.count, 3);
    EXPECT_EQ(back.env[1], rewritten);
    EXPECT_EQ(back.env[3], nullptr);
    freeWith([&](XDR *x) { return xdr_vxdEnv(x, &back, &h); });

    expectEveryCutFails(
        want, [&](XDR *x) { return xdr_vxdEnv(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdEnv(x, &back, &h); }); });
    // A count larger than the bytes could hold is refused before allocating.
    EXPECT_FALSE(decodeAll(Wire().i(0x7FFFFFFF), [&](XDR *x) { return xdr_vxdEnv(x, &back, &h); }));
}

TEST(VxdTermReq, EncodesOnlyTheFourValues) {
    vxdTermReq req{};
    req.modes.iflag = 0xFFFF;
    req.modes.cc[0] = 3;
    req.rows = 24;
    req.cols = 80;
    ZQVHeader h = hdrOf(34);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdTermReq(x, &req, &h); }),
              Bytes(Wire().i(24).i(80).i(0).i(0)));
}

TEST(VxdTermReq, DecodesTheModePartThroughTheLocalTables) {
    // iflag bits 0 and 8, cflag bit 3, oflag bit 0, lflag bits 1 and 3,
    // background word 1, then 18 characters 1..18.
    Wire w;
    w.w(0x101).w(0x8).w(0x1).w(0xA).i(1);
    for (int i = 1; i <= 18; ++i) w.i(i);
    w.i(50).i(132).i(0).i(0);
    vxdTermReq back{};
    ZQVHeader h = hdrOf(34);
    unsigned pos = 0;
    ASSERT_TRUE(decodeAll(
        w, [&](XDR *x) { return xdr_vxdTermReq(x, &back, &h); }, &pos));
    EXPECT_EQ(pos, w.get().size());
    EXPECT_EQ(back.modes.iflag, static_cast<std::uint32_t>(IGNBRK | ICRNL));
    EXPECT_EQ(back.modes.cflag, static_cast<std::uint32_t>(CS8));
    EXPECT_EQ(back.modes.oflag, static_cast<std::uint32_t>(OPOST));
    EXPECT_EQ(back.modes.lflag, static_cast<std::uint32_t>(ICANON | ECHO));
    EXPECT_EQ(back.modes.background, 1);
    EXPECT_EQ(back.modes.cc[VINTR], 1);
    EXPECT_EQ(back.modes.cc[VEOF], 5);
    EXPECT_EQ(back.modes.cc[VTIME], 18);
    EXPECT_EQ(back.modes.cc[18], 255);  // no portable character goes there
    EXPECT_EQ(back.modes.cc[19], 255);
    EXPECT_EQ(back.rows, 50);
    EXPECT_EQ(back.cols, 132);

    // A bit above a table's size sets nothing.
    std::uint32_t local = 0;
    static const std::uint32_t table[2] = {0x10, 0x20};
    ASSERT_TRUE(
        decodeAll(Wire().w(0x7), [&](XDR *x) { return vxdPortableBits(x, &local, table, 2); }));
    EXPECT_EQ(local, 0x30u);

    expectEveryCutFails(
        w, [&](XDR *x) { return xdr_vxdTermReq(x, &back, &h); }, [](XDR *) { return true; });
}

TEST(VxdSmallBodies, HandWrittenBytesBothWays) {
    ZQVHeader h = hdrOf(34);
    vxdSigReq sig{42, VXD_ID_TASK, 9};
    vxdIntPair pair{5, -1};
    vxdUsageReq usage{8, VXD_ID_VERBATIM, 3};
    char dirText[] = "/home/u";
    vxdDir dir{dirText};
    char text[] = "hello";
    char *textPtr = text;
    struct Case {
        const char *name;
        XdrFn encode;
        Bytes wire;
    };
    const Case cases[] = {
        {"signal", [&](XDR *x) { return xdr_vxdSigReq(x, &sig, &h); }, Wire().i(42).i(1).i(9)},
        {"pair", [&](XDR *x) { return xdr_vxdIntPair(x, &pair, &h); }, Wire().i(5).i(-1)},
        {"usage", [&](XDR *x) { return xdr_vxdUsageReq(x, &usage, &h); }, Wire().i(8).i(2).i(3)},
        {"directory", [&](XDR *x) { return xdr_vxdDir(x, &dir, &h); }, Wire().str("/home/u")},
        {"string", [&](XDR *x) { return xdr_vxdString(x, &textPtr, &h); }, Wire().str("hello")},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(encodeWith(c.encode, &ok), c.wire) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }

    vxdSigReq sigBack{};
    ASSERT_TRUE(decodeAll(cases[0].wire, [&](XDR *x) { return xdr_vxdSigReq(x, &sigBack, &h); }));
    EXPECT_EQ(sigBack.id, 42);
    EXPECT_EQ(sigBack.sig, 9);
    vxdDir dirBack{};
    ASSERT_TRUE(decodeAll(cases[3].wire, [&](XDR *x) { return xdr_vxdDir(x, &dirBack, &h); }));
    EXPECT_STREQ(dirBack.dir, "/home/u");
    freeWith([&](XDR *x) { return xdr_vxdDir(x, &dirBack, &h); });

    // The directory holds at most 256 bytes.
    std::string longDir = "/" + std::string(256, 'd');
    vxdDir tooLong{longDir.data()};
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_vxdDir(x, &tooLong, &h); }, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(
        decodeAll(Wire().str(longDir), [&](XDR *x) { return xdr_vxdDir(x, &dirBack, &h); }));
}

// A usage record with process IDs and two key/value pairs; its encoding
// through the usage routines at a version.
struct UsageSample {
    pidInfoEnt pids[1] = {{10, 1, 10, 0}};
    std::int32_t pgids[1] = {10};
    char k[4] = "key", v[4] = "val";
    keyVal kv[1] = {{k, v}};
    jRusage ru{};
    UsageSample() {
        ru.mem = 100;
        ru.swap = 200;
        ru.utime = 3;
        ru.stime = 4;
        ru.npids = 1;
        ru.pidInfo = pids;
        ru.npgids = 1;
        ru.pgid = pgids;
        ru.nthreads = 2;
        ru.numKVP = 1;
        ru.kvps = kv;
    }
    Bytes body(int version, bool withKvp = true) {
        ZQVHeader h = hdrOf(version);
        return encodeWith([&](XDR *x) {
            return xdr_jRusage2(x, &ru, &h) && (version < 34 || !withKvp || xdr_jruKVP(x, &ru, &h));
        });
    }
};

TEST(VxdUsageReply, KeyValuePartOnlyFromVersion34WithTheBatchCodec) {
    vxdUsageKVPFunc saved = setVxdUsageKVPHook_(xdr_jruKVP);
    UsageSample sample;
    const Bytes at34 = sample.body(34);
    const Bytes at33 = sample.body(33);
    ASSERT_GT(at34.size(), at33.size());

    struct Case {
        const char *name;
        int version;
        const Bytes &wire;
        int kvps;
    };
    const Case cases[] = {{"version 33", 33, at33, 0}, {"version 34", 34, at34, 1}};
    for (const Case &c : cases) {
        ZQVHeader h = hdrOf(c.version);
        jRusage back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeAll(
            c.wire, [&](XDR *x) { return xdr_vxdUsageReply(x, &back, &h); }, &pos))
            << c.name;
        EXPECT_EQ(pos, c.wire.size()) << c.name;
        EXPECT_EQ(back.mem, 100) << c.name;
        EXPECT_EQ(back.npids, 1) << c.name;
        ASSERT_EQ(back.numKVP, c.kvps) << c.name;
        if (c.kvps > 0) {
            EXPECT_STREQ(back.kvps[0].key, "key");
            EXPECT_STREQ(back.kvps[0].value, "val");
        }
        freeWith([&](XDR *x) { return xdr_vxdUsageReply(x, &back, &h); });
        EXPECT_EQ(back.pidInfo, nullptr) << c.name;
        EXPECT_EQ(back.kvps, nullptr) << c.name;
    }

    // Without the batch codec registered only the base usage is read.
    setVxdUsageKVPHook_(nullptr);
    ZQVHeader h = hdrOf(34);
    jRusage back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeAll(
        at34, [&](XDR *x) { return xdr_vxdUsageReply(x, &back, &h); }, &pos));
    EXPECT_EQ(pos, sample.body(34, false).size());
    EXPECT_EQ(back.numKVP, 0);
    freeWith([&](XDR *x) { return xdr_vxdUsageReply(x, &back, &h); });

    setVxdUsageKVPHook_(xdr_jruKVP);
    expectEveryCutFails(
        at34, [&](XDR *x) { return xdr_vxdUsageReply(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdUsageReply(x, &back, &h); }); });
    setVxdUsageKVPHook_(saved);
}

TEST(VxdConnectReq, FieldsGatedByTheHeaderVersion) {
    char check[] = "ok";
    vxdConnectReq req{};
    req.eexec = countedBytes{2, check};
    req.options = 6;
    struct Case {
        int version;
        Bytes wire;
    };
    const Case cases[] = {
        {34, Wire().i(0).i(2).str("ok").i(6)},
        {18, Wire().i(0).i(2).str("ok")},
        {2, Wire().i(0)},
    };
    for (const Case &c : cases) {
        ZQVHeader h = hdrOf(c.version);
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdConnectReq(x, &req, &h); }), c.wire)
            << c.version;
        vxdConnectReq back{};
        back.options = 99;
        ASSERT_TRUE(decodeAll(c.wire, [&](XDR *x) { return xdr_vxdConnectReq(x, &back, &h); }));
        EXPECT_EQ(back.eexec.size, c.version >= 3 ? 2u : 0u) << c.version;
        EXPECT_EQ(back.options, c.version >= 19 ? 6 : 0) << c.version;
        freeWith([&](XDR *x) { return xdr_vxdConnectReq(x, &back, &h); });
        EXPECT_EQ(back.eexec.data, nullptr);
    }
    ZQVHeader h = hdrOf(34);
    vxdConnectReq back{};
    expectEveryCutFails(
        cases[0].wire, [&](XDR *x) { return xdr_vxdConnectReq(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdConnectReq(x, &back, &h); }); });
}

// ---- Other records ----

TEST(VxdRecords, ListsTravelAsElements) {
    ZQVHeader h = hdrOf(34);
    vxdTriple triples[2] = {{{1, 2, 3}}, {{4, 5, 6}}};
    vxdTripleList tl{2, triples};
    const Bytes tripleWire = Wire().i(2).i(16).i(1).i(2).i(3).i(16).i(4).i(5).i(6);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdTripleList(x, &tl, &h); }), tripleWire);
    vxdTripleList tlBack{};
    ASSERT_TRUE(decodeAll(tripleWire, [&](XDR *x) { return xdr_vxdTripleList(x, &tlBack, &h); }));
    ASSERT_EQ(tlBack.count, 2);
    EXPECT_EQ(tlBack.list[1].v[2], 6);
    freeWith([&](XDR *x) { return xdr_vxdTripleList(x, &tlBack, &h); });
    expectEveryCutFails(
        tripleWire, [&](XDR *x) { return xdr_vxdTripleList(x, &tlBack, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdTripleList(x, &tlBack, &h); }); });

    vxdPair pairs[2] = {{{7, 8}}, {{9, 10}}};
    vxdPairList pl{2, pairs};
    const Bytes pairWire = Wire().i(2).i(12).i(7).i(8).i(12).i(9).i(10);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdPairList(x, &pl, &h); }), pairWire);
    EXPECT_EQ(xdrsize_vxdPairList(&pl), static_cast<int>(pairWire.size()));
    vxdPairList plBack{};
    // An element longer than its pair is skipped to its end.
    const Bytes longer = Wire().i(1).i(16).i(7).i(8).i(99);
    ASSERT_TRUE(decodeAll(longer, [&](XDR *x) { return xdr_vxdPairList(x, &plBack, &h); }));
    ASSERT_EQ(plBack.count, 1);
    EXPECT_EQ(plBack.list[0].v[1], 8);
    freeWith([&](XDR *x) { return xdr_vxdPairList(x, &plBack, &h); });
    EXPECT_FALSE(decodeAll(Wire().i(-1), [&](XDR *x) { return xdr_vxdPairList(x, &plBack, &h); }));
    EXPECT_FALSE(
        decodeAll(Wire().i(1000).i(12), [&](XDR *x) { return xdr_vxdPairList(x, &plBack, &h); }));
}

TEST(VxdRecords, NamedIdListsInterleaveTheirLists) {
    ZQVHeader h = hdrOf(34);
    char name[] = "grp", text[] = "txt";
    std::int32_t first[2] = {1, 2}, second[2] = {11, 12};
    vxdNamedIdLists rec{name, 5, text, 2, first, second, 1000, {7, 8, 9}};
    const Bytes wire = Wire()
                           .str("grp")
                           .i(5)
                           .str("txt")
                           .i(2)
                           .i(8)
                           .i(1)
                           .i(8)
                           .i(11)
                           .i(8)
                           .i(2)
                           .i(8)
                           .i(12)
                           .i(1000)
                           .i(7)
                           .i(8)
                           .i(9);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdNamedIdLists(x, &rec, &h); }), wire);
    EXPECT_EQ(xdrsize_vxdNamedIdLists(&rec), 1640 + 24 * 2);
    vxdNamedIdLists back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_vxdNamedIdLists(x, &back, &h); }));
    EXPECT_STREQ(back.name, "grp");
    EXPECT_STREQ(back.text, "txt");
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.first[1], 2);
    EXPECT_EQ(back.second[1], 12);
    EXPECT_EQ(back.time, 1000);
    EXPECT_EQ(back.tail[2], 9);
    freeWith([&](XDR *x) { return xdr_vxdNamedIdLists(x, &back, &h); });
    expectEveryCutFails(
        wire, [&](XDR *x) { return xdr_vxdNamedIdLists(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdNamedIdLists(x, &back, &h); }); });
    // The name holds at most 64 bytes.
    const Bytes longName = Wire().str(std::string(65, 'n')).i(0).str("").i(0).i(0).i(0).i(0).i(0);
    EXPECT_FALSE(decodeAll(longName, [&](XDR *x) { return xdr_vxdNamedIdLists(x, &back, &h); }));
    // The size estimate covers a large record.
    std::int32_t many[400] = {};
    vxdNamedIdLists big{name, 0, text, 400, many, many, 0, {}};
    const Bytes bigWire = encodeWith([&](XDR *x) { return xdr_vxdNamedIdLists(x, &big, &h); });
    EXPECT_GE(xdrsize_vxdNamedIdLists(&big), static_cast<int>(bigWire.size()));
}

TEST(VxdRecords, TimedRecordOrderAndFamilyVersions) {
    ZQVHeader h = hdrOf(34);
    char t1[] = "a", t2[] = "bc";
    vxdTimedRec rec{{10, 11, 12, 13, 14, 15}, 77, t1, t2};
    const Bytes wire = Wire().i(10).i(13).i(12).i(14).i(15).i(10).i(11).i(77).str("a").str("bc");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdTimedRec(x, &rec, &h); }), wire);
    vxdTimedRec back{};
    // The second copy of the first value is the one kept.
    const Bytes twice = Wire().i(1).i(13).i(12).i(14).i(15).i(2).i(11).i(77).str("a").str("bc");
    ASSERT_TRUE(decodeAll(twice, [&](XDR *x) { return xdr_vxdTimedRec(x, &back, &h); }));
    EXPECT_EQ(back.v[0], 2);
    EXPECT_EQ(back.v[3], 13);
    EXPECT_STREQ(back.text2, "bc");
    freeWith([&](XDR *x) { return xdr_vxdTimedRec(x, &back, &h); });
    expectEveryCutFails(
        wire, [&](XDR *x) { return xdr_vxdTimedRec(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdTimedRec(x, &back, &h); }); });

    struct Case {
        int version;
        Bytes wire;
        std::int32_t second;
    };
    const Case cases[] = {{5, Wire().i(1).i(2).i(3), 2}, {4, Wire().i(1), -1}};
    for (const Case &c : cases) {
        ZQVHeader hv = hdrOf(c.version);
        vxdFamilyRec fam{{1, 2, 3}};
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdFamilyRec(x, &fam, &hv); }), c.wire);
        vxdFamilyRec famBack{};
        ASSERT_TRUE(decodeAll(c.wire, [&](XDR *x) { return xdr_vxdFamilyRec(x, &famBack, &hv); }));
        EXPECT_EQ(famBack.v[1], c.second) << c.version;
        EXPECT_EQ(famBack.v[2], c.second == -1 ? -1 : 3) << c.version;
    }
}

TEST(VxdRecords, KeyValuePairsAndTheirSizes) {
    ZQVHeader h = hdrOf(34);
    char k1[] = "abc", v1[] = "defgh", k2[] = "k";
    vxdKeyVal pairs[2] = {{k1, v1}, {k2, nullptr}};
    vxdKeyValList list{2, pairs};
    // A missing value travels as the empty string.
    const Bytes listWire = Wire().i(2).i(24).str("abc").str("defgh").i(16).str("k").str("");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdKeyValList(x, &list, &h); }), listWire);
    // Pair sizes: 8 + (3+1 & ~3) + 8 + (5+1 & ~3) = 24; 8 + 0 + 8 = 16.
    EXPECT_EQ(xdrsize_vxdKeyVal(&pairs[0]), 24);
    EXPECT_EQ(xdrsize_vxdKeyVal(&pairs[1]), 16);
    EXPECT_EQ(xdrsize_vxdKeyValList(&list), 4 + 28 + 20);
    EXPECT_GE(xdrsize_vxdKeyValList(&list), static_cast<int>(listWire.size()));

    vxdKeyValRec rec{{1, 2, 3}, 2, pairs};
    EXPECT_EQ(xdrsize_vxdKeyValRec(&rec), 16 + 28 + 20);
    const Bytes recWire = Wire().i(1).i(2).i(3).bytes(listWire);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdKeyValRec(x, &rec, &h); }), recWire);

    vxdKeyValRec back{};
    ASSERT_TRUE(decodeAll(recWire, [&](XDR *x) { return xdr_vxdKeyValRec(x, &back, &h); }));
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.pairs[0].value, "defgh");
    EXPECT_STREQ(back.pairs[1].value, "");
    freeWith([&](XDR *x) { return xdr_vxdKeyValRec(x, &back, &h); });
    EXPECT_EQ(back.pairs, nullptr);
    expectEveryCutFails(
        recWire, [&](XDR *x) { return xdr_vxdKeyValRec(x, &back, &h); },
        [&](XDR *) { return freeWith([&](XDR *x) { return xdr_vxdKeyValRec(x, &back, &h); }); });
}

TEST(VxdRecords, UsageListEntriesFollowTheVersion) {
    vxdUsageKVPFunc saved = setVxdUsageKVPHook_(xdr_jruKVP);
    UsageSample sample;
    vxdUsageEnt ent{3, 1, sample.ru};
    vxdUsageList ul{1, &ent};
    for (int version : {33, 34}) {
        ZQVHeader h = hdrOf(version);
        const Bytes wire = encodeWith([&](XDR *x) { return xdr_vxdUsageList(x, &ul, &h); });
        vxdUsageList back{};
        ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_vxdUsageList(x, &back, &h); }));
        ASSERT_EQ(back.count, 1);
        EXPECT_EQ(back.list[0].id, 3);
        EXPECT_EQ(back.list[0].usage.swap, 200);
        EXPECT_EQ(back.list[0].usage.numKVP, version >= 34 ? 1 : 0) << version;
        freeWith([&](XDR *x) { return xdr_vxdUsageList(x, &back, &h); });
        expectEveryCutFails(
            wire, [&](XDR *x) { return xdr_vxdUsageList(x, &back, &h); },
            [&](XDR *) {
                return freeWith([&](XDR *x) { return xdr_vxdUsageList(x, &back, &h); });
            });
    }
    setVxdUsageKVPHook_(saved);
}

TEST(VxdRecords, UsageRecordOfTheProcessTable) {
    ZQVHeader h = hdrOf(34);
    vxdRusageRec none{2, 0, {}};
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_vxdRusageRec(x, &none, &h); }),
              Bytes(Wire().i(2)));

    vxdRusageRec rec{};
    rec.kind = 1;
    rec.value = 9;
    rec.ru.ru_utime.tv_sec = 3;
    rec.ru.ru_stime.tv_sec = 4;
    rec.ru.ru_maxrss = 1000;
    const Bytes wire = encodeWith([&](XDR *x) { return xdr_vxdRusageRec(x, &rec, &h); });
    // kind, value, and an element of 19 doubles.
    ASSERT_EQ(wire.size(), 4u + 4 + 4 + 19 * 8);
    EXPECT_EQ(Bytes(wire.begin() + 8, wire.begin() + 12), Bytes(Wire().i(4 + 19 * 8)));
    zqvRusage z{};
    rusage2ZqvRusage(&rec.ru, &z);
    EXPECT_EQ(Bytes(wire.begin() + 12, wire.begin() + 20), Bytes(Wire().dbl(z.utime)));

    vxdRusageRec back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_vxdRusageRec(x, &back, &h); }));
    EXPECT_EQ(back.value, 9);
    EXPECT_EQ(back.ru.ru_utime.tv_sec, 3);
    EXPECT_EQ(back.ru.ru_stime.tv_sec, 4);
    EXPECT_EQ(back.ru.ru_maxrss, 1000);
    expectEveryCutFails(
        wire, [&](XDR *x) { return xdr_vxdRusageRec(x, &back, &h); }, [](XDR *) { return true; });
}

TEST(VxdRecords, SkipHeaderPositionsAfterTheHeader) {
    char buf[64] = {};
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_DECODE);
    ASSERT_TRUE(xdrSkipHeader(&xdrs, 8));
    EXPECT_EQ(xdr_getpos(&xdrs), static_cast<u_int>(8 + getHdrSize_()));
    EXPECT_FALSE(xdrSkipHeader(&xdrs, 100));
    xdr_destroy(&xdrs);
}

}  // namespace

namespace batchStart {

// The batch library registers its key/value codec when it starts, even
// when the start itself fails for want of configuration.
TEST(VxdUsageReply, BatchLibraryRegistersItsCodecAtItsStart) {
    vxdUsageKVPFunc saved = setVxdUsageKVPHook_(nullptr);
    zjq_init(nullptr);
    EXPECT_EQ(setVxdUsageKVPHook_(saved), static_cast<vxdUsageKVPFunc>(xdr_jruKVP));
}

}  // namespace batchStart
