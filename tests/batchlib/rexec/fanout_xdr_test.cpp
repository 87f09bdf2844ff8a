// The fan-out record on the wire: bytes written by hand for a task affinity
// specification, a host's fan-out and a job ID, through the versioned
// elements at header versions 26 and 27; every cut refused; the counts a
// decoder refuses; the size estimates.
#include "batchlib/rexec/fanout_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/baselib/xdr/xdr_test_util.h"
#include "tests/fakes/log_capture.h"

namespace {

// A task bound local-only to node 0, 2 x 1 threads, CPUs 4, 5 and 0x0102.
Bytes fanXdrBoundTask() {
    // The ids little-endian, two bytes each, padded to 8.
    return Wire().i(1).i(0).i(2).i(1).i(3).raw(std::string("\x04\x00\x05\x00\x02\x01", 6));
}

// Two tasks (the one above and one without CPUs), the number 9, the pair
// KEY1=v1.
Bytes fanXdrInfo() {
    const Bytes bound = fanXdrBoundTask();
    return Wire()
        .i(2)
        .i(9)
        .i(1)
        .i(static_cast<std::int32_t>(4 + bound.size()))
        .bytes(bound)
        .i(24)
        .i(0)
        .i(0)
        .i(1)
        .i(1)
        .i(0)
        .str("KEY1")
        .str("v1");
}

// The record of fanXdrInfo, on the heap as a decode leaves it.
fanoutInfo fanXdrInfoRec() {
    fanoutInfo info{};
    info.numTaskAffSpecs = 2;
    info.taskAffSpecs = static_cast<taskAffSpec *>(std::calloc(2, sizeof(taskAffSpec)));
    info.taskAffSpecs[0] = {1, 0, 2, 1, 3, static_cast<std::uint16_t *>(std::calloc(3, 2))};
    info.taskAffSpecs[0].cpuIds[0] = 4;
    info.taskAffSpecs[0].cpuIds[1] = 5;
    info.taskAffSpecs[0].cpuIds[2] = 0x0102;
    info.taskAffSpecs[1] = {0, 0, 1, 1, 0, nullptr};
    info.number = 9;
    info.numKeyVals = 1;
    info.keyVals = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    info.keyVals[0].key = strdup("KEY1");
    info.keyVals[0].value = strdup("v1");
    return info;
}

bool fanXdrVersioned(XDR *x, void *elem, int version, const xdrVersionedElemDesc *desc) {
    ZQVHeader h = hdrOf(version);
    return xdrVersionedElement(x, elem, &h, desc);
}

}  // namespace

TEST(FanoutXdr, FanoutInfoGoldenBytesAtVersion27And26) {
    fanoutInfo rec = fanXdrInfoRec();
    // The element is written at either version; only a decode looks at it.
    for (int version : {27, 34, 26}) {
        bool ok = false;
        EXPECT_EQ(
            encodeWith(
                [&](XDR *x) { return fanXdrVersioned(x, &rec, version, &fanoutInfoVersionedElem); },
                &ok),
            fanXdrInfo())
            << version;
        EXPECT_TRUE(ok);
    }
    freeWith([&](XDR *x) { return fanXdrVersioned(x, &rec, 34, &fanoutInfoVersionedElem); });
    EXPECT_EQ(rec.taskAffSpecs, nullptr);
    EXPECT_EQ(rec.keyVals, nullptr);

    const Bytes golden = fanXdrInfo();
    fanoutInfo got{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeAll(
        golden, [&](XDR *x) { return fanXdrVersioned(x, &got, 27, &fanoutInfoVersionedElem); },
        &pos));
    EXPECT_EQ(pos, golden.size());
    ASSERT_EQ(got.numTaskAffSpecs, 2);
    EXPECT_EQ(got.number, 9);
    const taskAffSpec &t = got.taskAffSpecs[0];
    EXPECT_EQ(t.memPolicy, 1);
    EXPECT_EQ(t.threadFactor1, 2);
    ASSERT_EQ(t.numCpuIds, 3);
    EXPECT_EQ(t.cpuIds[0], 4);
    EXPECT_EQ(t.cpuIds[2], 0x0102);
    EXPECT_EQ(got.taskAffSpecs[1].numCpuIds, 0);
    EXPECT_EQ(got.taskAffSpecs[1].cpuIds, nullptr);
    ASSERT_EQ(got.numKeyVals, 1);
    EXPECT_STREQ(got.keyVals[0].key, "KEY1");
    EXPECT_STREQ(got.keyVals[0].value, "v1");
    freeWith([&](XDR *x) { return fanXdrVersioned(x, &got, 27, &fanoutInfoVersionedElem); });
    EXPECT_EQ(got.numTaskAffSpecs, 0);

    // From a peer of version 26 the element is not on the wire: it comes out
    // zeroed and nothing is read.
    std::memset(&got, 0x5a, sizeof got);
    pos = 99;
    ASSERT_TRUE(decodeAll(
        golden, [&](XDR *x) { return fanXdrVersioned(x, &got, 26, &fanoutInfoVersionedElem); },
        &pos));
    EXPECT_EQ(pos, 0u);
    const fanoutInfo zero{};
    EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0);
}

TEST(FanoutXdr, EveryCutOfTheGoldenBytesIsRefused) {
    // Each cut fails and releases what it decoded (the leak checker sees the
    // rest); a failing pair says so.
    const Bytes golden = fanXdrInfo();
    bool sawPair = false;
    for (std::size_t n = 0; n < golden.size(); ++n) {
        LogCapture log;
        fanoutInfo got{};
        EXPECT_FALSE(decodeWith(golden, n, [&](XDR *x) {
            return fanXdrVersioned(x, &got, 27, &fanoutInfoVersionedElem);
        })) << n;
        EXPECT_EQ(got.taskAffSpecs, nullptr);
        EXPECT_EQ(got.keyVals, nullptr);
        sawPair = sawPair || LogCapture::saw("_xdr_fanoutInfo: xdr_keyVal() failed.");
    }
    EXPECT_TRUE(sawPair);

    const Bytes task = fanXdrBoundTask();
    for (std::size_t n = 0; n < task.size(); ++n) {
        taskAffSpec spec{};
        EXPECT_FALSE(decodeWith(task, n, [&](XDR *x) {
            return fanXdrVersioned(x, &spec, 27, &taskAffSpecVersionedElem);
        })) << n;
        EXPECT_EQ(spec.cpuIds, nullptr);
    }
}

TEST(FanoutXdr, TaskAffSpecAndJobIdElements) {
    // The task alone: five ints and its padded ids; from version 26 nothing.
    taskAffSpec spec{};
    unsigned pos = 0;
    const Bytes task = fanXdrBoundTask();
    ASSERT_TRUE(decodeAll(
        task, [&](XDR *x) { return fanXdrVersioned(x, &spec, 27, &taskAffSpecVersionedElem); },
        &pos));
    EXPECT_EQ(pos, 28u);
    EXPECT_EQ(spec.cpuIds[1], 5);
    EXPECT_EQ(encodeWith([&](XDR *x) { return _xdr_taskAffSpec(x, &spec, nullptr); }), task);
    EXPECT_EQ(xdrsize_taskAffSpec(&spec), 28);
    freeWith([&](XDR *x) { return fanXdrVersioned(x, &spec, 27, &taskAffSpecVersionedElem); });
    EXPECT_EQ(spec.cpuIds, nullptr);
    EXPECT_EQ(spec.numCpuIds, 0);
    spec.memPolicy = 7;
    ASSERT_TRUE(decodeAll(
        task, [&](XDR *x) { return fanXdrVersioned(x, &spec, 26, &taskAffSpecVersionedElem); },
        &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(spec.memPolicy, 0);

    // The job ID: number, then array index; -1 as -1 0 and back.
    struct {
        std::int64_t id;
        Bytes wire;
    } ids[] = {
        {(std::int64_t{3} << 32) | 42, Wire().i(42).i(3)},
        {-1, Wire().i(-1).i(0)},
    };
    for (auto &c : ids) {
        EXPECT_EQ(
            encodeWith([&](XDR *x) { return fanXdrVersioned(x, &c.id, 27, &jobIdVersionedElem); }),
            c.wire);
        std::int64_t got = 5;
        ASSERT_TRUE(decodeAll(
            c.wire, [&](XDR *x) { return fanXdrVersioned(x, &got, 27, &jobIdVersionedElem); }));
        EXPECT_EQ(got, c.id);
        ASSERT_TRUE(decodeAll(
            c.wire, [&](XDR *x) { return fanXdrVersioned(x, &got, 26, &jobIdVersionedElem); }));
        EXPECT_EQ(got, 0);
        EXPECT_FALSE(decodeWith(
            c.wire, 7, [&](XDR *x) { return fanXdrVersioned(x, &got, 27, &jobIdVersionedElem); }));
    }
    std::int64_t id = 1;
    EXPECT_TRUE(freeWith([&](XDR *x) { return fanXdrVersioned(x, &id, 27, &jobIdVersionedElem); }));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(xdrsize_jobIdElement(&id), 8);
    EXPECT_EQ(xdrsize_jobIdElement(nullptr), 0);
}

TEST(FanoutXdr, CountsTheBytesCannotHoldAreRefused) {
    struct {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"a negative number of tasks", Wire().i(-1).i(0).i(0)},
        {"a negative number of pairs", Wire().i(0).i(0).i(-1)},
        {"more tasks than bytes", Wire().i(0x7fffffff).i(0).i(0).i(24).i(0).i(0).i(0).i(0).i(0)},
        {"more pairs than bytes", Wire().i(0).i(0).i(0x40000000).str("k").str("v")},
        {"more CPU ids than bytes",
         Wire().i(1).i(0).i(0).i(28).i(0).i(0).i(0).i(0).i(0x7fffffff).i(0)},
        {"an element length below its own word",
         Wire().i(1).i(0).i(0).i(3).i(0).i(0).i(0).i(0).i(0)},
        {"an element shorter than its task", Wire().i(1).i(0).i(0).i(20).i(0).i(0).i(0).i(0).i(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fanoutInfo got{};
        EXPECT_FALSE(decodeAll(c.wire, [&](XDR *x) { return _xdr_fanoutInfo(x, &got, nullptr); }));
        EXPECT_EQ(got.taskAffSpecs, nullptr);
        EXPECT_EQ(got.keyVals, nullptr);
    }
    {
        LogCapture log;
        fanoutInfo got{};
        EXPECT_FALSE(
            decodeAll(cases[6].wire, [&](XDR *x) { return _xdr_fanoutInfo(x, &got, nullptr); }));
        EXPECT_TRUE(LogCapture::saw("_xdr_fanoutInfo: xdr_arrayElement(taskAffSpec) failed."));
    }
    // An encoder refuses counts its lists cannot back.
    fanoutInfo bad{};
    bad.numKeyVals = 1;
    bool ok = true;
    encodeWith([&](XDR *x) { return _xdr_fanoutInfo(x, &bad, nullptr); }, &ok);
    EXPECT_FALSE(ok);
    // A task with a negative count carries no ids.
    taskAffSpec none{0, 0, 1, 1, -4, nullptr};
    const Bytes wire = Wire().i(0).i(0).i(1).i(1).i(-4);
    EXPECT_EQ(encodeWith([&](XDR *x) { return _xdr_taskAffSpec(x, &none, nullptr); }), wire);
    taskAffSpec got{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return _xdr_taskAffSpec(x, &got, nullptr); }));
    EXPECT_EQ(got.numCpuIds, -4);
    EXPECT_EQ(got.cpuIds, nullptr);
    EXPECT_EQ(xdrsize_taskAffSpec(&got), 20);
}

TEST(FanoutXdr, SizeEstimates) {
    fanoutInfo info = fanXdrInfoRec();
    // 12, the tasks 28 + 4 and 20 + 4, the pair's estimate (12 + 8).
    EXPECT_EQ(xdrsize_fanoutInfo(&info), 12 + 32 + 24 + 20);
    EXPECT_GE(static_cast<std::size_t>(xdrsize_fanoutInfo(&info)), fanXdrInfo().size());

    fanoutHostSpec host{};
    char name[] = "hostA";
    host.hostName = name;
    host.numTaskAffSpecs = info.numTaskAffSpecs;
    host.taskAffSpecs = info.taskAffSpecs;
    host.numKeyVals = info.numKeyVals;
    host.keyVals = info.keyVals;
    // The name's string (4 + 8), 8, and the same sums.
    EXPECT_EQ(xdrsize_fanoutHostSpec(&host), 12 + 8 + 32 + 24 + 20);
    taskAffSpec odd{0, 0, 1, 1, 1, nullptr};
    EXPECT_EQ(xdrsize_taskAffSpec(&odd), 24);
    EXPECT_EQ(xdrsize_taskAffSpec(nullptr), 0);
    EXPECT_EQ(xdrsize_fanoutInfo(nullptr), 0);
    EXPECT_EQ(xdrsize_fanoutHostSpec(nullptr), 0);
    freeFanoutInfo(&info);
}
