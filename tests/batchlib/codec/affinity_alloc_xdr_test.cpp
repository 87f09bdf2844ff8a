// Tests of the affinity allocation of a resource requirement: its words,
// a record without hosts and a null record, failed decodes that keep
// nothing, and the size estimate.
#include "batchlib/codec/affinity_alloc_xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/size_bounds.h"
#include "tests/fakes/log_capture.h"

namespace {

Wire affElem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// One host with one task of one subtask bound to two processor units.
struct SampleAlloc {
    char name[6] = "hostA";
    std::uint16_t ids[2] = {3, 4};
    affinityAlloc4PU pu{2, ids};
    affinityAlloc4SubtaskData sub{4, 1, &pu, 1, 0};
    affinityAlloc4TaskData task{0, 0, nullptr, 1, &sub};
    affinityAlloc4HostData host{name, 0, 512.0f, 1, &task};
    affinityAlloc4ResreqData data{3, 1, 1, &host};
};

Bytes hostWords() {
    const Bytes pu = Wire().i(2).bytes(affElem(Wire().i(3))).bytes(affElem(Wire().i(4)));
    const Bytes sub = Wire().i(4).i(1).i(0).i(1).bytes(affElem(pu));
    const Bytes task = Wire().i(0).i(1).bytes(affElem(sub));
    return Wire().str("hostA").i(1).flt(512.0f).bytes(affElem(task));
}

TEST(AffinityAlloc4ResreqData, WordsRoundTripAndEmptyForms) {
    SampleAlloc s;
    bool ok = false;
    const Bytes words = encodeRec(xdr_affinityAlloc4ResreqData, &s.data, 34, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(words, Wire().i(1).i(3).i(1).bytes(affElem(hostWords())).get());
    affinityAlloc4ResreqData back{};
    ASSERT_TRUE(decodeRec(xdr_affinityAlloc4ResreqData, &back, words, 34));
    EXPECT_EQ(back.cpuBindLevel, 3);
    EXPECT_EQ(back.memBindPolicy, 1);
    ASSERT_EQ(back.numHosts, 1);
    EXPECT_STREQ(back.hosts[0].hostName, "hostA");
    ASSERT_EQ(back.hosts[0].tasks[0].subtasks[0].pus[0].numIds, 2);
    EXPECT_EQ(back.hosts[0].tasks[0].subtasks[0].pus[0].ids[1], 4);
    freeRec(xdr_affinityAlloc4ResreqData, &back);
    EXPECT_EQ(back.numHosts, 0);
    EXPECT_EQ(back.hosts, nullptr);
    freeRec(xdr_affinityAlloc4ResreqData, &back);

    // No hosts: one int, and a decode leaves the other members alone.
    affinityAlloc4ResreqData none{5, 2, 0, nullptr};
    EXPECT_EQ(encodeRec(xdr_affinityAlloc4ResreqData, &none, 34, &ok), Wire().i(0).get());
    affinityAlloc4HostData sentinel{};
    affinityAlloc4ResreqData kept{7, 8, 1, &sentinel};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_affinityAlloc4ResreqData, &kept, Wire().i(0), 34, 0, &pos));
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(kept.cpuBindLevel, 7);
    EXPECT_EQ(kept.memBindPolicy, 8);
    EXPECT_EQ(kept.hosts, &sentinel);
    EXPECT_EQ(kept.numHosts, 0);

    // A null record travels as 0, and a decode into none reads that int.
    EXPECT_EQ(encodeWith([](XDR *x) {
                  ZQVHeader h = hdrOf(34);
                  return xdr_affinityAlloc4ResreqData(x, nullptr, &h);
              }),
              Wire().i(0).get());
    pos = 0;
    EXPECT_TRUE(decodeAll(
        Wire().i(0).i(9),
        [](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_affinityAlloc4ResreqData(x, nullptr, &h);
        },
        &pos));
    EXPECT_EQ(pos, 4u);
}

TEST(AffinityAlloc4ResreqData, FailedDecodesKeepNothing) {
    struct Case {
        const char *what;
        Bytes words;
        const char *line;  // the line logged, when the failure has one
    } cases[] = {
        {"second host cut", Wire().i(2).i(3).i(1).bytes(affElem(hostWords())).i(40).str("h"),
         "xdr_affinityAlloc4ResreqData: xdr_arrayElement() failed, xdr_affinityAlloc4HostData."},
        {"negative count", Wire().i(-1).i(3).i(1), nullptr},
        {"count beyond the bytes", Wire().i(0x40000000).i(3).i(1).bytes(affElem(hostWords())),
         nullptr},
        {"levels cut", Wire().i(1).i(3), "xdr_affinityAlloc4ResreqData: xdr_int() failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        affinityAlloc4ResreqData back{};
        EXPECT_FALSE(decodeRec(xdr_affinityAlloc4ResreqData, &back, c.words, 34));
        EXPECT_EQ(back.numHosts, 0);
        EXPECT_EQ(back.hosts, nullptr);
        if (c.line != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.line));
        }
    }
    // Hosts counted but missing do not encode.
    affinityAlloc4ResreqData missing{1, 1, 2, nullptr};
    bool ok = true;
    encodeRec(xdr_affinityAlloc4ResreqData, &missing, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(AffinityAlloc4ResreqData, EstimateHoldsTheEncoding) {
    SampleAlloc s;
    // 28 + 36 per host + the name + 36 per task + 28 per subtask + 20 per
    // unit list + 8 per unit.
    SizeBounds table;
    table.add("one host", xdr_affinityAlloc4ResreqData, &s.data, xdrsize_affinityAlloc4ResreqData,
              34, 28 + 36 + 12 + 36 + 28 + 20 + 16);
    table.check();
    affinityAlloc4ResreqData none{0, 0, 0, nullptr};
    EXPECT_EQ(xdrsize_affinityAlloc4ResreqData(&none), 28);
    EXPECT_EQ(xdrsize_affinityAlloc4ResreqData(nullptr), 0);
}

}  // namespace
