// Tests of the job-ID records and the job-keyed entry lists: golden words,
// round trips, the refused empty first list, counts the bytes cannot hold,
// and the size bounds.
#include "batchlib/codec/job_id_records_xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

template <class T>
T *jobIdArray(int n) {
    return static_cast<T *>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
}

jobIdListRec makeIdList() {
    jobIdListRec r{7,
                   9,
                   2,
                   jobIdArray<std::int64_t>(2),
                   dupText("a"),
                   dupText(""),
                   dupText("ccc"),
                   dupText("dddd")};
    r.jobIds[0] = jobIdOf(1234, 5);
    r.jobIds[1] = jobIdOf(-1, 0);
    return r;
}

jobIdIntList makeIdIntList() {
    jobIdIntList r{3, 2, jobIdArray<std::int64_t>(2), jobIdArray<int>(2)};
    r.jobIds[0] = jobIdOf(10, 1);
    r.jobIds[1] = jobIdOf(20, 0);
    r.jobValues[0] = -4;
    r.jobValues[1] = 44;
    return r;
}

jobEntLists makeEntLists(int n2) {
    jobEntLists r{1, 1,  jobIdArray<jobStrIntEnt>(1),
                  2, n2, n2 > 0 ? jobIdArray<jobPairEnt>(n2) : nullptr};
    r.ents1[0] = {jobIdOf(5, 6), dupText("s"), 8};
    for (int i = 0; i < n2; i++)
        r.ents2[i] = {jobIdOf(11, 12), dupText("p"), 1, 2, 3, dupText("qq"), 4, jobIdOf(13, 0)};
    return r;
}

struct JobIdGolden {
    const char *name;
    std::function<Bytes(bool *)> encode;
    Bytes want;
};

TEST(JobIdRecordsWire, GoldenWordsAtEveryVersion) {
    jobIdIntPair pair{jobIdOf(1234, 5), -1, 2};
    jobIdElem elem{jobIdOf(77, 0)};
    jobIdListRec list = makeIdList();
    jobIdIntList intList = makeIdIntList();
    jobEntLists ents = makeEntLists(1);
    Bytes strIntEnt = Wire().i(5).i(6).str("s").i(8);
    Bytes pairEnt = Wire().i(11).i(12).str("p").i(1).i(2).i(4).i(3).str("qq").i(13).i(0);
    for (int version : {7, 34}) {
        SCOPED_TRACE(version);
        const JobIdGolden cases[] = {
            {"jobIdIntPair",
             [&](bool *ok) { return encodeRec(xdr_jobIdIntPair, &pair, version, ok); },
             Wire().i(1234).i(5).i(-1).i(2)},
            {"jobIdElem", [&](bool *ok) { return encodeRec(xdr_jobIdElem, &elem, version, ok); },
             Wire().i(77).i(0)},
            // numJobs travels before listValue2.
            {"jobIdListRec",
             [&](bool *ok) { return encodeRec(xdr_jobIdListRec, &list, version, ok); },
             Wire().i(7).i(2).i(9).i(1234).i(5).i(-1).i(0).str("a").str("").str("ccc").str("dddd")},
            {"jobIdIntList",
             [&](bool *ok) { return encodeRec(xdr_jobIdIntList, &intList, version, ok); },
             Wire().i(3).i(2).i(10).i(1).i(20).i(0).i(-4).i(44)},
            {"jobEntLists",
             [&](bool *ok) { return encodeRec(xdr_jobEntLists, &ents, version, ok); },
             Wire()
                 .i(1)
                 .i(1)
                 .i(static_cast<int>(strIntEnt.size()) + 4)
                 .bytes(strIntEnt)
                 .i(2)
                 .i(1)
                 .i(static_cast<int>(pairEnt.size()) + 4)
                 .bytes(pairEnt)},
        };
        for (const JobIdGolden &c : cases) {
            SCOPED_TRACE(c.name);
            bool ok = false;
            EXPECT_EQ(c.encode(&ok), c.want);
            EXPECT_TRUE(ok);
        }
    }
    freeRec(xdr_jobIdListRec, &list);
    freeRec(xdr_jobIdIntList, &intList);
    freeRec(xdr_jobEntLists, &ents);
}

TEST(JobIdRecordsWire, DecodeJoinsTheTwoWords) {
    jobIdIntPair pair{};
    ASSERT_TRUE(decodeRec(xdr_jobIdIntPair, &pair, Wire().i(1234).i(5).i(3).i(4), 34));
    EXPECT_EQ(pair.jobId, 5LL * (1LL << 32) + 1234);
    EXPECT_EQ(pair.value2, 4);

    // A null header fails the element codec before the stream is read.
    jobIdElem elem{};
    unsigned pos = 99;
    EXPECT_FALSE(decodeAll(
        Wire().i(1).i(2), [&](XDR *x) { return xdr_jobIdElem(x, &elem, nullptr); }, &pos));
    EXPECT_EQ(pos, 0u);
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_jobIdElem(x, &elem, nullptr); }, &ok);
    EXPECT_FALSE(ok);
}

TEST(JobIdRecordsRoundTrip, ListsComeBackWhole) {
    jobIdListRec list = makeIdList();
    jobIdListRec listBack{};
    bool ok = false;
    Bytes w = encodeRec(xdr_jobIdListRec, &list, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(xdrsize_jobIdListRec(&list), static_cast<int>(w.size()));
    ASSERT_TRUE(decodeRec(xdr_jobIdListRec, &listBack, w, 34));
    EXPECT_EQ(listBack.listValue2, 9);
    ASSERT_EQ(listBack.numJobs, 2);
    EXPECT_EQ(listBack.jobIds[0], jobIdOf(1234, 5));
    EXPECT_STREQ(listBack.listText4, "dddd");
    freeRec(xdr_jobIdListRec, &listBack);
    EXPECT_EQ(listBack.jobIds, nullptr);
    EXPECT_EQ(listBack.listText1, nullptr);
    EXPECT_EQ(listBack.numJobs, 0);

    jobEntLists ents = makeEntLists(2);
    jobEntLists entsBack{};
    w = encodeRec(xdr_jobEntLists, &ents, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(xdrsize_jobEntLists(&ents), static_cast<int>(w.size()));
    ASSERT_TRUE(decodeRec(xdr_jobEntLists, &entsBack, w, 34));
    ASSERT_EQ(entsBack.numEnts2, 2);
    const jobPairEnt &p = entsBack.ents2[1];
    EXPECT_EQ(p.entValue3, 3);
    EXPECT_EQ(p.entValue4, 4);
    EXPECT_STREQ(p.entText2, "qq");
    EXPECT_EQ(p.jobId2, jobIdOf(13, 0));
    freeRec(xdr_jobEntLists, &entsBack);
    EXPECT_EQ(entsBack.ents2, nullptr);
    freeRec(xdr_jobEntLists, &ents);
    freeRec(xdr_jobIdListRec, &list);
}

TEST(JobIdRecordsEntLists, EmptyFirstListIsRefusedBothWays) {
    jobEntLists empty{};
    zjqerrno = 0;
    bool ok = true;
    encodeRec(xdr_jobEntLists, &empty, 34, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
    zjqerrno = 0;
    EXPECT_FALSE(decodeRec(xdr_jobEntLists, &empty, Wire().i(4).i(0).i(0).i(0), 34));
    EXPECT_EQ(zjqerrno, ZJQE_XDR);

    // First entries and no second ones: the record ends after numEnts2.
    jobEntLists one = makeEntLists(0);
    Bytes w = encodeRec(xdr_jobEntLists, &one, 34, &ok);
    ASSERT_TRUE(ok);
    jobEntLists back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobEntLists, &back, w, 34, 0, &pos));
    EXPECT_EQ(pos, w.size());
    EXPECT_EQ(back.numEnts2, 0);
    EXPECT_EQ(back.ents2, nullptr);
    EXPECT_STREQ(back.ents1[0].entText, "s");
    freeRec(xdr_jobEntLists, &back);
    freeRec(xdr_jobEntLists, &one);
}

// Counts from the wire that are negative or larger than the bytes left are
// refused before anything is allocated.
TEST(JobIdRecordsCounts, BadCountsAreRefused) {
    for (int n : {-1, 1000, 0x7fffffff}) {
        SCOPED_TRACE(n);
        jobIdListRec list{};
        EXPECT_FALSE(decodeRec(xdr_jobIdListRec, &list, Wire().i(0).i(n).i(0).i(1).i(2), 34));
        EXPECT_EQ(list.jobIds, nullptr);
        jobIdIntList il{};
        EXPECT_FALSE(decodeRec(xdr_jobIdIntList, &il, Wire().i(0).i(n).i(1).i(2).i(3), 34));
        EXPECT_EQ(il.jobIds, nullptr);
        EXPECT_EQ(il.jobValues, nullptr);
        jobEntLists el{};
        EXPECT_FALSE(decodeRec(xdr_jobEntLists, &el, Wire().i(0).i(n).i(8).i(1).i(2), 34));
        EXPECT_EQ(el.ents1, nullptr);
    }
}

TEST(JobIdRecordsSizes, FormulasCoverTheEncoding) {
    jobIdIntList il = makeIdIntList();
    EXPECT_EQ(xdrsize_jobIdIntList(&il), 12 * 2 + 28);
    bool ok = false;
    EXPECT_GE(xdrsize_jobIdIntList(&il),
              static_cast<int>(encodeRec(xdr_jobIdIntList, &il, 34, &ok).size()));
    EXPECT_EQ(xdrsize_jobIdListRec(nullptr), 0);
    EXPECT_EQ(xdrsize_jobEntLists(nullptr), 0);
    // One first entry with "s" and one second with "p" and "qq" (8 each).
    jobEntLists ents = makeEntLists(1);
    EXPECT_EQ(xdrsize_jobEntLists(&ents), ((32 + 28 + (8 + 4) + 60 + (8 + 8 + 8)) & ~3) + 4);
    freeRec(xdr_jobIdIntList, &il);
    freeRec(xdr_jobEntLists, &ents);
}

}  // namespace
