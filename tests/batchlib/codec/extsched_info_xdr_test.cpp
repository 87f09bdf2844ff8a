// Tests of the external-scheduler information request and reply: their
// words, round trips, failed decodes that leave nothing allocated, the
// refusal of bad counts, the release, and the size estimates as upper
// bounds of what is encoded.
#include "batchlib/codec/extsched_info_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/codec/job_usage_kv.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Checks the request, a counted list of strings, and the reply, a counted list of pointers to
// records, by comparing encoded bytes, decoding them again and feeding in damaged messages. List
// elements are framed by a length word that includes its own 4 bytes. Replies from extschReply own
// heap records and go back through freeJobExtschInfoReply, while the requests built here borrow
// stack arrays. Failed decodes are not followed by a release, so whatever the codec had allocated
// by then must already be gone.
Wire extschElem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// A heap record with process records, process groups and usage pairs, so
// that a record left behind shows as a leak.
jobExtschInfo *extschRecord(int number) {
    // calloc leaves the fields not set here at zero, among them the first process record. Whoever
    // takes the record owns the nested blocks as well.
    auto *rec = static_cast<jobExtschInfo *>(std::calloc(1, sizeof(jobExtschInfo)));
    rec->jobId = jobIdOf(number, 2);
    rec->value1 = 3;
    rec->time1 = 1700000000;
    rec->runRusage.mem = 2048;
    rec->runRusage.npids = 2;
    rec->runRusage.pidInfo = static_cast<pidInfoEnt *>(std::calloc(2, sizeof(pidInfoEnt)));
    // number appears both here and in the job id, so nested data can be matched to the record it
    // belongs to.
    rec->runRusage.pidInfo[1] = {101, 100, 100, number};
    rec->runRusage.npgids = 1;
    rec->runRusage.pgid = static_cast<std::int32_t *>(std::calloc(1, sizeof(std::int32_t)));
    rec->runRusage.pgid[0] = 100;
    rec->value2 = 7;
    rec->kvs.numKVP = 1;
    rec->kvs.array = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    rec->kvs.array[0] = {strdup("gpu"), strdup("2")};
    return rec;
}

// Fills an array of count pointers, each to a record of its own, numbered from 100: extschReply(2)
// holds 100 and 101. The caller releases the lot with one freeJobExtschInfoReply call.
jobExtschInfoReply extschReply(int count) {
    jobExtschInfoReply r{count, static_cast<jobExtschInfo **>(
                                    std::calloc(static_cast<std::size_t>(count), sizeof(void *)))};
    for (int i = 0; i < count; i++) r.records[i] = extschRecord(100 + i);
    return r;
}

// The record codec itself supplies these bytes. Tests that use them as the expected value
// therefore check the count and the element lengths of a reply, not the words inside a record.
Bytes extschRecordWords(jobExtschInfo *rec) {
    bool ok = false;
    Bytes b = encodeRec(xdr_jobExtschInfo, rec, 34, &ok);
    EXPECT_TRUE(ok);
    return b;
}

TEST(JobExtschInfoReq, WordsAndRoundTrip) {
    // The strings differ in padding: "ab" takes 4 + 4 bytes, the empty one 4 and "12345" 4 + 8, so
    // with the length word the elements are announced as 12, 8 and 16.
    char ab[] = "ab", e[] = "", five[] = "12345";
    char *texts[] = {ab, e, five};
    struct Case {
        const char *what;
        jobExtschInfoReq req;
        Bytes wire;
    } cases[] = {
        {"no strings", {0, nullptr}, Wire().i(0)},
        {"three strings",
         {3, texts},
         Wire()
             .i(3)
             .bytes(extschElem(Wire().str("ab")))
             .bytes(extschElem(Wire().str("")))
             .bytes(extschElem(Wire().str("12345")))},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_jobExtschInfoReq, &c.req, 34, &ok), c.wire);
        EXPECT_TRUE(ok);
        jobExtschInfoReq back{};
        ASSERT_TRUE(decodeRec(xdr_jobExtschInfoReq, &back, c.wire, 34));
        ASSERT_EQ(back.count, c.req.count);
        // An empty request decodes to a null array, not to an array of no elements.
        EXPECT_EQ(back.strings == nullptr, c.req.count == 0);
        for (int i = 0; i < back.count; i++) EXPECT_STREQ(back.strings[i], c.req.strings[i]);
        freeRec(xdr_jobExtschInfoReq, &back);
        EXPECT_EQ(back.count, 0);
        EXPECT_EQ(back.strings, nullptr);
    }
}

TEST(JobExtschInfoReq, FailuresLeaveItEmpty) {
    // The cut message holds one whole string and then an element that announces 12 bytes and a
    // text of 4 characters but ends there, so "a" must be released on the way out. In the last
    // case the length 2 is smaller than the 4 bytes of the length word itself.
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"negative count", Wire().i(-1)},
        {"count beyond the bytes", Wire().i(0x40000000).bytes(extschElem(Wire().str("a")))},
        {"second string cut", Wire().i(2).bytes(extschElem(Wire().str("a"))).i(12).i(4)},
        {"element length below its own word", Wire().i(1).i(2).str("a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobExtschInfoReq req{};
        EXPECT_FALSE(decodeRec(xdr_jobExtschInfoReq, &req, c.wire, 34));
        EXPECT_EQ(req.count, 0);
        EXPECT_EQ(req.strings, nullptr);
    }
    // A missing string does not encode, and the caller keeps its list.
    char a[] = "a";
    char *texts[] = {a, nullptr};
    jobExtschInfoReq req{2, texts};
    // Starts as true, so the false expected below must come from the encode.
    bool ok = true;
    encodeRec(xdr_jobExtschInfoReq, &req, 34, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(req.count, 2);
    // texts is a stack array, so a codec that released its input after a failed encode would free
    // memory that never came from the heap.
    EXPECT_EQ(req.strings, texts);
    // Every argument is required.
    ZQVHeader h = hdrOf(34);
    encodeWith([&](XDR *x) { return xdr_jobExtschInfoReq(x, &req, nullptr); }, &ok);
    EXPECT_FALSE(ok);
    encodeWith([&](XDR *x) { return xdr_jobExtschInfoReply(x, nullptr, &h); }, &ok);
    EXPECT_FALSE(ok);
    // Called directly, since encodeWith passes a stream of its own to the callback.
    EXPECT_FALSE(xdr_jobExtschInfoReq(nullptr, &req, &h));
}

TEST(JobExtschInfoReply, WordsRoundTripAndRelease) {
    jobExtschInfoReply reply = extschReply(2);
    const Bytes wire = Wire()
                           .i(2)
                           .bytes(extschElem(extschRecordWords(reply.records[0])))
                           .bytes(extschElem(extschRecordWords(reply.records[1])));
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_jobExtschInfoReply, &reply, 34, &ok), wire);
    EXPECT_TRUE(ok);
    jobExtschInfoReply back{};
    ASSERT_TRUE(decodeRec(xdr_jobExtschInfoReply, &back, wire, 34));
    ASSERT_EQ(back.count, 2);
    // Record 1 was built with number 101, so the order of the records is checked as well.
    EXPECT_EQ(back.records[1]->jobId, jobIdOf(101, 2));
    EXPECT_EQ(back.records[1]->value2, 7);
    ASSERT_EQ(back.records[1]->runRusage.npids, 2);
    EXPECT_EQ(back.records[1]->runRusage.pidInfo[1].jobid, 101);
    ASSERT_EQ(back.records[0]->kvs.numKVP, 1);
    EXPECT_STREQ(back.records[0]->kvs.array[0].value, "2");
    // The free mode releases it all, and a second release finds nothing.
    freeRec(xdr_jobExtschInfoReply, &back);
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.records, nullptr);
    // Both release paths run on the emptied reply; the count of 0 and the null array left by the
    // first release give them nothing to walk.
    freeRec(xdr_jobExtschInfoReply, &back);
    freeJobExtschInfoReply(&back);

    // No records: a single 0.
    jobExtschInfoReply none{0, nullptr};
    EXPECT_EQ(encodeRec(xdr_jobExtschInfoReply, &none, 34, &ok), Bytes(Wire().i(0)));
    EXPECT_TRUE(ok);
    freeJobExtschInfoReply(&reply);
}

// A record that does not decode takes the records before it with it: the
// sanitizer reports a record, its usage arrays or its pairs left behind.
TEST(JobExtschInfoReply, FailedRecordLeavesNothing) {
    jobExtschInfoReply reply = extschReply(2);
    const Bytes first = extschElem(extschRecordWords(reply.records[0]));
    const Bytes second = extschElem(extschRecordWords(reply.records[1]));
    Bytes cutSecond = Wire().i(2).bytes(first).bytes(second);
    // Six bytes go from the end, but the second element's length word still promises them.
    cutSecond.resize(cutSecond.size() - 6);
    // The second element's length is right, its usage pairs are cut inside.
    Bytes shortSecond =
        Wire().i(2).bytes(first).bytes(extschElem(Bytes(second.begin() + 4, second.end() - 8)));
    // For the short record, begin() + 4 strips the old length word, end() - 8 drops the tail and
    // extschElem writes a new length that matches. The frame then agrees with the bytes, and the
    // shortage shows only while the record itself is read.
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"second record cut", cutSecond},
        {"second record short inside its element", shortSecond},
        {"negative count", Wire().i(-3)},
        {"count beyond the bytes", Wire().i(1000).bytes(first)},
        {"null record length", Wire().i(1).i(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobExtschInfoReply back{};
        EXPECT_FALSE(decodeRec(xdr_jobExtschInfoReply, &back, c.wire, 34));
        EXPECT_EQ(back.count, 0);
        EXPECT_EQ(back.records, nullptr);
    }
    // A missing record does not encode.
    jobExtschInfo *kept = reply.records[1];
    reply.records[1] = nullptr;
    bool ok = true;
    encodeRec(xdr_jobExtschInfoReply, &reply, 34, &ok);
    EXPECT_FALSE(ok);
    reply.records[1] = kept;
    freeJobExtschInfoReply(&reply);
}

TEST(JobExtschInfoSizes, EstimatesHoldTheEncoding) {
    const std::string longText(203, 'x');
    // Lengths 0, 3, 4 and 203 lie around the 4-byte rounding of XDR text: 3 is padded to 4, 4
    // needs no padding and 203 becomes 204.
    char e[] = "", abc[] = "abc", abcd[] = "abcd";
    char *lng = const_cast<char *>(longText.c_str());
    char *nullOne[] = {nullptr};
    char *texts[] = {e, abc, abcd, lng};
    jobExtschInfoReq oneNull{1, nullOne};
    // The estimate copes with a missing string, although encoding such a request is refused.
    EXPECT_EQ(xdrsize_jobExtschInfoReq(&oneNull), 16);
    EXPECT_EQ(xdrsize_jobExtschInfoReq(nullptr), 0);
    EXPECT_EQ(xdrsize_jobExtschInfoReply(nullptr), 0);

    jobExtschInfoReq reqs[] = {{0, nullptr}, {4, texts}};
    for (jobExtschInfoReq &r : reqs) {
        SCOPED_TRACE(r.count);
        bool ok = false;
        const int size = xdrsize_jobExtschInfoReq(&r);
        // The estimate is passed on as the room for the encode, so a value that is too small makes
        // the encode fail.
        encodeWith(
            [&](XDR *x) {
                ZQVHeader h = hdrOf(34);
                return xdr_jobExtschInfoReq(x, &r, &h);
            },
            &ok, static_cast<unsigned>(size));
        EXPECT_TRUE(ok) << size;
    }

    jobExtschInfoReply empty{0, nullptr};
    jobExtschInfoReply full = extschReply(3);
    // One record without usage arrays or pairs.
    jobExtschInfo bare{};
    bare.jobId = jobIdOf(5, 0);
    jobExtschInfo *bareList[] = {&bare};
    // plain reaches a stack record through a stack array, so it must not be given to
    // freeJobExtschInfoReply; of the three replies only full is released.
    jobExtschInfoReply plain{1, bareList};
    for (jobExtschInfoReply *r : {&empty, &full, &plain}) {
        SCOPED_TRACE(r->count);
        bool ok = false;
        const int size = xdrsize_jobExtschInfoReply(r);
        encodeWith(
            [&](XDR *x) {
                ZQVHeader h = hdrOf(34);
                return xdr_jobExtschInfoReply(x, r, &h);
            },
            &ok, static_cast<unsigned>(size));
        EXPECT_TRUE(ok) << size;
    }
    freeJobExtschInfoReply(&full);
}

}  // namespace
