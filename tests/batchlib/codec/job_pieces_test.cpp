// Tests of the job-record pieces: estimates, index ranges, host files,
// affinity entries and allocations, resource entries and limit arrays.
#include "batchlib/codec/job_pieces_xdr.h"

#include <gtest/gtest.h>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Checks the codecs of the smaller job-record pieces against bytes spelled out by hand with Wire,
// then decodes those bytes and looks at the members that come back. Most tests go on to release
// what was decoded, and several feed cut or short input to see that a failed decode leaves null
// pointers. EstStub holds the single member the estimate routine works on, so no whole reply has
// to be built.
struct EstStub {
    struct estResults *estResults = nullptr;
};

// Binds the estimate routine to the stub type, giving encodeRec and decodeRec a plain function to
// call.
bool_t estCodec(XDR *x, EstStub *r, ZQVHeader *h) {
    return xdr_jobInfoReply_estResults(x, r, h);
}

// An absent estimate travels as a lone 0, yet decoding attaches a zeroed record, so a reader finds
// a non-null pointer that it has to free.
TEST(EstResults, FlagZeroStillAttachesAnEmptyEstimate) {
    EstStub none;
    bool ok = false;
    Bytes got = encodeRec(estCodec, &none, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(0)));
    EstStub back;
    ASSERT_TRUE(decodeRec(estCodec, &back, got, 34));
    ASSERT_NE(back.estResults, nullptr);
    EXPECT_EQ(back.estResults->flag, 0);
    EXPECT_EQ(back.estResults->estJobAlloc, nullptr);
    freeEstResults(back.estResults);

    // The null text is deliberate: it is sent as an empty string and so comes back as "", not as
    // null. On the wire a leading 1 announces the estimate, ahead of its own first value, 2.
    estResults est{2, 1000, nullptr, 900, 950};
    EstStub some{&est};
    got = encodeRec(estCodec, &some, 34, &ok);
    EXPECT_EQ(got, Bytes(Wire().i(1).i(2).i(1000).str("").i(900).i(950)));
    ASSERT_TRUE(decodeRec(estCodec, &back, got, 34));
    EXPECT_STREQ(back.estResults->estJobAlloc, "");
    EXPECT_EQ(back.estResults->estUpdateTime, 950);
    freeEstResults(back.estResults);
}

// Starts, ends and steps travel as three whole vectors, not range by range, with an 8 before each
// value. The size is 4 bytes for the count plus 6 values of 8 bytes, 52.
TEST(JobArrayIndex, TwoRangesAreFiftyTwoBytes) {
    int starts[] = {1, 20}, ends[] = {10, 30}, steps[] = {1, 5};
    jobArrayIndex idx{2, starts, ends, steps};
    bool ok = false;
    Bytes got = encodeRec(xdr_jobArrayIndex, &idx, 34, &ok);
    ASSERT_TRUE(ok);
    Wire want;
    want.i(2);
    for (int v : {1, 20, 10, 30, 1, 5}) want.i(8).i(v);
    EXPECT_EQ(got, Bytes(want));
    EXPECT_EQ(got.size(), 52u);
    EXPECT_EQ(xdrsize_jobArrayIndex(&idx), 52);

    jobArrayIndex back{};
    ASSERT_TRUE(decodeRec(xdr_jobArrayIndex, &back, got, 34));
    EXPECT_EQ(back.indexRangeEnd[1], 30);
    EXPECT_EQ(back.indexRangeStep[1], 5);
    free(back.indexRangeStart);
    free(back.indexRangeEnd);
    free(back.indexRangeStep);

    // A cut value fails and leaves no arrays behind.
    jobArrayIndex cut{};
    // Dropping 4 bytes removes only the last step, so the failure comes after the starts and ends
    // were read and those must be released too.
    Bytes shortWire(got.begin(), got.end() - 4);
    EXPECT_FALSE(decodeRec(xdr_jobArrayIndex, &cut, shortWire, 34));
    EXPECT_EQ(cut.indexRangeStart, nullptr);
    EXPECT_EQ(cut.count, 0);
}

TEST(HostFileInfo, RoundTripAndEmptyForms) {
    char h1[] = "hostA", h2[] = "hostB";
    char *names[] = {h1, h2};
    int slots[] = {4, 2};
    allocHostInfo info{2, names, slots};
    allocHostInfo *p = &info;
    bool ok = false;
    Bytes got = encodeRec(xdr_hostFileInfo, &p, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(2).str("hostA").str("hostB").i(4).i(2)));
    allocHostInfo *back = nullptr;
    // Decoding with the other routine shows that both read the same layout: count, all names, then
    // all slot counts.
    ASSERT_TRUE(decodeRec(xdr_allocHostInfo, &back, got, 34));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->allocHosts[1], "hostB");
    EXPECT_EQ(back->numSlots[0], 4);
    freeAllocHostInfo(&back);

    allocHostInfo *none = nullptr;
    EXPECT_EQ(encodeRec(xdr_hostFileInfo, &none, 34, &ok), Bytes(Wire().i(0)));
    // A junk non-null pointer proves that a zero count makes the decoder store null itself; it
    // must never be followed.
    back = reinterpret_cast<allocHostInfo *>(0x1);
    ASSERT_TRUE(decodeRec(xdr_hostFileInfo, &back, Bytes(Wire().i(0)), 34));
    EXPECT_EQ(back, nullptr);

    // A cut slot vector leaves the caller's pointer null and nothing leaked.
    EXPECT_FALSE(decodeRec(xdr_hostFileInfo, &back, Bytes(got.begin(), got.end() - 4), 34));
    EXPECT_EQ(back, nullptr);
}

TEST(NamedFloatList, RoundTripThroughElements) {
    char host[] = "hostA", pus[] = "0,1";
    namedFloatListEnt ents[1] = {{3, pus, 1, 2, 0, 4}};
    namedFloatList list{host, 1, 512.5f, ents};
    bool ok = false;
    Bytes got = encodeRec(xdr_namedFloatList, &list, 34, &ok);
    ASSERT_TRUE(ok);
    // The wire order differs from the member order: an element's text goes before its leading 3.
    EXPECT_EQ(
        got, Bytes(Wire().str("hostA").i(1).flt(512.5f).i(32).str("0,1").i(3).i(1).i(2).i(0).i(4)));
    namedFloatList back{};
    ASSERT_TRUE(decodeRec(xdr_namedFloatList, &back, got, 34));
    EXPECT_FLOAT_EQ(back.value, 512.5f);
    EXPECT_STREQ(back.array[0].text, "0,1");
    EXPECT_EQ(back.array[0].bindLevel, 4);
    freeRec(xdr_namedFloatList, &back);
    EXPECT_EQ(back.array, nullptr);
}

// The 16-bit ids each widen to a full integer on the wire, again with an 8 in front.
TEST(AffinityAlloc, ProcessorUnitsAreElementsAndLevelsNest) {
    std::uint16_t ids[] = {0, 1};
    affinityAlloc4PU pu{2, ids};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_affinityAlloc4PU, &pu, 34, &ok),
              Bytes(Wire().i(2).i(8).i(0).i(8).i(1)));

    // Builds the nesting from the inside out: one unit in a subtask, in a task, in a host.
    // Distinct values such as 4, 3 and 7 would expose swapped members.
    affinityAlloc4SubtaskData sub{4, 1, &pu, 3, 7};
    affinityAlloc4TaskData task{5, 0, nullptr, 1, &sub};
    char host[] = "hostA";
    affinityAlloc4HostData hostData{host, 0, 1.25f, 1, &task};
    Bytes got = encodeRec(xdr_affinityAlloc4HostData, &hostData, 34, &ok);
    ASSERT_TRUE(ok);
    affinityAlloc4HostData back{};
    ASSERT_TRUE(decodeRec(xdr_affinityAlloc4HostData, &back, got, 34));
    ASSERT_EQ(back.numTasks, 1);
    ASSERT_EQ(back.tasks[0].numSubtasks, 1);
    const affinityAlloc4SubtaskData &s = back.tasks[0].subtasks[0];
    EXPECT_EQ(s.puType, 4);
    EXPECT_EQ(s.exclLevel, 3);
    EXPECT_EQ(s.subtaskValue, 7);
    ASSERT_EQ(s.numPUs, 1);
    EXPECT_EQ(s.pus[0].ids[1], 1);
    freeRec(xdr_affinityAlloc4HostData, &back);
    EXPECT_EQ(back.tasks, nullptr);
}

TEST(ResAlloc, SuspendedAmountFromVersion20) {
    ResAlloc back{};
    unsigned pos = 0;
    Bytes wire = Wire().str("mem").i(2).i(3).i(9);
    ASSERT_TRUE(decodeRec(xdr_ResAlloc, &back, wire, 19, 0, &pos));
    // At version 19 the trailing 9 stays unread, so the position stops 4 bytes short and the
    // suspended amount remains 0.
    EXPECT_EQ(pos, wire.size() - 4);
    EXPECT_EQ(back.suspAmt, 0);
    freeRec(xdr_ResAlloc, &back);
    ASSERT_TRUE(decodeRec(xdr_ResAlloc, &back, wire, 20));
    EXPECT_EQ(back.suspAmt, 9);
    freeRec(xdr_ResAlloc, &back);
    // The input ends after the name and one amount, so the name already decoded has to be released
    // and its pointer cleared.
    EXPECT_FALSE(decodeRec(xdr_ResAlloc, &back, Bytes(Wire().str("mem").i(2)), 20));
    EXPECT_EQ(back.resName, nullptr);
}

TEST(LongArray, FewerOrMoreValuesThanTheArrayHolds) {
    struct Case {
        int sent;
        // For an array of 12, 10 sent values leave the tail filled with -1, while 14 are all
        // consumed but the last two are dropped, keeping 111 (100 + 11) at index 11.
        std::int64_t last;
    } cases[] = {{10, -1}, {12, 111}, {14, 111}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        Wire w;
        w.i(c.sent);
        for (int i = 0; i < c.sent; i++) w.w(static_cast<std::uint32_t>(100 + i)).w(0);
        // Left uninitialized on purpose of the check: the -1 seen at index 11 can only come from
        // the decoder.
        std::int64_t limits[12];
        ZQVHeader h = hdrOf(34);
        unsigned pos = 0;
        ASSERT_TRUE(decodeAll(
            w, [&](XDR *x) { return xdr_long_array(x, &h, 12, limits); }, &pos));
        EXPECT_EQ(pos, Bytes(w).size());
        EXPECT_EQ(limits[9], 109);
        EXPECT_EQ(limits[11], c.last);
    }
    // Each value goes low word first: 2^33 + 5 becomes 5 then 2, and -1 becomes two words of all
    // ones.
    std::int64_t limits[2] = {(static_cast<std::int64_t>(1) << 33) | 5, -1};
    ZQVHeader h = hdrOf(34);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_long_array(x, &h, 2, limits); }),
              Bytes(Wire().i(2).w(5).w(2).w(0xffffffff).w(0xffffffff)));
}

}  // namespace
