// Batch parameter record: fixed fields at several peer versions, the keyword
// list with its parse rules and defaults, the sender's keyword list and its
// value texts, damaged replies and allocation failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/batch_param_keys.h"
#include "batchlib/codec/batch_param_pkvps.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

using Pairs = std::vector<std::pair<const char *, const char *>>;

// A list of the given pairs; a null value travels as no value.
PKVPs makePairs(const Pairs &pairs) {
    PKVPs list{};
    // The list owns what it points to. The time stamp, the keys and the values are separate heap
    // copies, so freePKVPs can release them one by one, and the caller has to call it. The stamp
    // has the 25 characters, newline last, that the sender tests expect of a real list.
    list.count = static_cast<int>(pairs.size());
    list.text = strdup("Tue Dec 15 09:00:00 2026\n");
    // The one extra entry means an empty list still asks calloc for a non-zero size. The count
    // stays at pairs.size(), so the spare entry is not part of the list.
    list.entries = static_cast<PKVP *>(std::calloc(pairs.size() + 1, sizeof(PKVP)));
    for (size_t i = 0; i < pairs.size(); ++i) {
        list.entries[i].key = strdup(pairs[i].first);
        // strdup must not be given a null pointer, so a pair without a value keeps a null here
        // instead of an empty text.
        list.entries[i].value = pairs[i].second != nullptr ? strdup(pairs[i].second) : nullptr;
    }
    return list;
}

// A record whose fixed texts are all set, so that every encoder accepts it.
batchParamRec fixedRecord() {
    batchParamRec r{};
    // A text that is null makes the encoder fail, as OlderPeerGatesOfTheEncoder shows, so the loop
    // goes over the addresses of the members and fills them all. Each cell gets its own copy
    // because freeBatchParamRec releases them separately; one shared literal or pointer would not
    // survive that.
    for (char **cell :
         {&r.DEFAULT_QUEUE, &r.DEFAULT_HOST_SPEC, &r.DEFAULT_PROJECT, &r.JOB_SPOOL_DIR,
          &r.JOB_ATTA_DIR, &r.SYSTEM_MAPPING_ACCOUNT, &r.PREEMPTABLE_RESOURCES,
          &r.ACCT_ARCHIVE_TIME, &r.DEFAULT_APPLICATION, &r.EVENT_STREAM_FILE,
          &r.ENABLE_DEFAULT_ZAN_SLA, &r.QHB_QUERY_CPUS, &r.EXIT_RATE_TYPE})
        *cell = strdup("t");
    // The loop has already stored a copy of "t" here, which would leak if it were simply
    // overwritten.
    std::free(r.DEFAULT_QUEUE);
    r.DEFAULT_QUEUE = strdup("normal");
    r.QHB_SLEEP_TIME = 10;
    r.HIST_HOURS = 5.0f;
    // Seven nines, to differ from 999999, the value a decode stores when the peer's version
    // carries no such field. A round trip that lost the number would therefore show.
    r.MAX_JOBID = 9999999;
    r.JOB_ACCEPT_INTERVAL = 3;
    // Non-zero on purpose: version 34 must bring back 2, while version 18 must yield 0.
    r.jobAcceptIntervalUnit = 2;
    r.MAX_JOB_ARRAY_SIZE = 1000;
    r.USER_ADVANCE_RESERVATION = 1;
    r.ENABLE_HIST_RUN_TIME = 1;
    r.GLOBAL_EXIT_RATE = 3.5f;
    // This and ABS_RUNLIMIT start non-zero so that the reset done for an older peer can be seen in
    // the source record.
    r.QLK_RECLAIM_DELAY = 8;
    r.ABS_RUNLIMIT = 4;
    r.MAX_JOBINFO_QUERY_PERIOD = 77;
    return r;
}

// Encodes rec (with pairs, may be null) for a peer of the version.
Bytes encodeParams(batchParamRec *rec, PKVPs *pairs, int version, bool *ok = nullptr) {
    // The header only tells the codec which version the peer speaks. It is built anew for each
    // call, so nothing carries over from one encoding to the next.
    ZQVHeader h = hdrOf(version);
    return encodeWith([&](XDR *x) { return xdr_batchParamRec(x, rec, pairs, &h); }, ok);
}

// Decodes the first n bytes as a reply of the given version; SIZE_MAX stands for the whole buffer.
// No list is asked for, so the pairs are seen only through the members they set. The record must
// be zeroed or hold valid heap texts, because a decode releases the texts it replaces. The caller
// frees it, also after a failure.
bool decodeParams(const Bytes &bytes, batchParamRec *rec, int version, size_t n = SIZE_MAX,
                  unsigned *pos = nullptr) {
    ZQVHeader h = hdrOf(version);
    return decodeWith(
        bytes, n == SIZE_MAX ? bytes.size() : n,
        [&](XDR *x) { return xdr_batchParamRec(x, rec, nullptr, &h); }, pos);
}

// Decodes a version-34 reply of a default fixed part and the pairs.
batchParamRec decodePairs(const Pairs &pairs) {
    // Sends the pairs over the wire instead of calling the parser directly, so a test of a parse
    // rule also covers the list codec. The source record and the list can go as soon as the bytes
    // exist. The returned record owns its texts, and the caller frees it with freeBatchParamRec.
    batchParamRec src = fixedRecord();
    PKVPs list = makePairs(pairs);
    const Bytes wire = encodeParams(&src, &list, 34);
    freePKVPs(&list);
    freeBatchParamRec(&src);
    batchParamRec rec{};
    // This keyword has no default, so a decode without a pair for it leaves the member as it was.
    // INT_MAX makes that visible: RequiredReplyValues still reads INT_MAX, while the pair "7" in
    // ParseRules replaces it.
    rec.MAX_PEND_SLOTS = INT_MAX;
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // record. A failure is recorded and the caller goes on with what was decoded.
    EXPECT_TRUE(decodeParams(wire, &rec, 34));
    return rec;
}

// Looks a value up by its exact key and gives the first match. The value found must not be null,
// since a std::string is built from it.
std::string valueOf(const PKVPs &list, const char *key) {
    for (int i = 0; i < list.count; ++i) {
        if (std::strcmp(list.entries[i].key, key) == 0)
            return list.entries[i].value;
    }
    // A missing key fails the test here, as the empty text returned below could not be told from a
    // value that is really empty.
    ADD_FAILURE() << key << " missing";
    return {};
}

}  // namespace

// ---- fixed part ----

TEST(BatchParamTest, Version4ReplyFromHandBuiltBytes) {
    // Rows 1 to 12, the project from version 3, then the two fields that
    // travel at every version.
    const Bytes wire = Wire()
                           .str("normal")
                           .str("hostA")
                           .i(10)
                           .i(7)
                           .i(1)
                           .i(5)
                           .i(3)
                           .i(60)
                           .i(3600)
                           .i(100)
                           .flt(5.0f)
                           .i(180)
                           .str("proj")
                           .i(15)
                           .i(20);
    batchParamRec rec{};
    rec.FY_START = 7;  // no field at this version touches it
    unsigned pos = 0;
    ASSERT_TRUE(decodeParams(wire, &rec, 4, SIZE_MAX, &pos));
    // The decoder has to stop exactly at the end. A row read although version 4 does not send it,
    // or one left out, would move this position or fail the decode.
    EXPECT_EQ(pos, wire.size());
    EXPECT_STREQ(rec.DEFAULT_QUEUE, "normal");
    EXPECT_STREQ(rec.DEFAULT_HOST_SPEC, "hostA");
    EXPECT_EQ(rec.MAX_JOB_NUM, 100);
    EXPECT_FLOAT_EQ(rec.HIST_HOURS, 5.0f);
    EXPECT_STREQ(rec.DEFAULT_PROJECT, "proj");
    EXPECT_EQ(rec.QLK_RUSAGE_UPDATE_INTERVAL, 15);
    EXPECT_EQ(rec.MAX_JOBINFO_QUERY_PERIOD, 20);
    // From here on the members have no bytes in the reply. Most of them receive a fixed substitute
    // even though the record started zeroed, such as 10 for the terminate interval, whereas
    // FY_START is not written at all and keeps the 7 set above.
    EXPECT_EQ(rec.MAX_JOB_ARRAY_SIZE, 0);
    EXPECT_EQ(rec.JOB_TERMINATE_INTERVAL, 10);
    EXPECT_EQ(rec.FY_START, 7);
    EXPECT_EQ(rec.MAX_JOBID, 999999);
    // The two directories differ when they are not sent: the spool directory becomes an empty
    // text, the attachment directory stays null. Code that reads the record has to allow for both.
    EXPECT_STREQ(rec.JOB_SPOOL_DIR, "");
    EXPECT_EQ(rec.JOB_ATTA_DIR, nullptr);
    EXPECT_EQ(rec.JOB_EXIT_RATE_DURATION, INT_MAX);
    // This is INT_MIN + 1, the same number that JOB_CWD_TTL takes when its text cannot be parsed.
    EXPECT_EQ(rec.SUB_TRY_INTERVAL, -2147483647);
    EXPECT_EQ(rec.QLK_RECLAIM_DELAY, 0);
    freeBatchParamRec(&rec);
}

TEST(BatchParamTest, Version8ReplyFromHandBuiltBytes) {
    // The reply is written by hand, not by the encoder, so that an error made alike in encoder and
    // decoder cannot cancel out. The values must follow the row order exactly, since XDR carries
    // neither names nor types.
    Wire w;
    w.str("normal").str("hostA");
    for (int v : {10, 7, 1, 5, 3, 60, 3600, 100}) w.i(v);
    w.flt(5.0f).i(180).str("proj");
    w.i(50).i(30).i(1).i(50).i(3).i(0);  // rows 14 to 19; row 17 is the kept copy
    w.str("/spool").i(100).i(2).i(30).str("/atta").i(5).i(1024).i(15);  // rows 20 to 27
    w.i(9).str("sysacct").i(20);                                        // rows 28, 29, 93
    batchParamRec rec{};
    ASSERT_TRUE(decodeParams(w, &rec, 8));
    EXPECT_EQ(rec.MAX_JOB_ARRAY_SIZE, 50);
    EXPECT_EQ(rec.JOB_TERMINATE_INTERVAL, 30);
    EXPECT_EQ(rec.DISABLE_UACCT_MAP, 1);
    EXPECT_EQ(rec.FY_START, 3);
    EXPECT_STREQ(rec.JOB_ATTA_DIR, "/atta");
    EXPECT_EQ(rec.QHB_REFRESH_TIME, 15);
    EXPECT_STREQ(rec.SYSTEM_MAPPING_ACCOUNT, "sysacct");
    EXPECT_EQ(rec.MAX_JOBINFO_QUERY_PERIOD, 20);
    // What a version-8 peer does not send.
    EXPECT_EQ(rec.MAX_JOBID, 999999);
    EXPECT_STREQ(rec.EXIT_RATE_TYPE, "JOBEXIT");
    // A float cannot hold 2147483647. The nearest value is 2147483648, which is what INT_MAX
    // becomes when it is stored in a float member.
    EXPECT_FLOAT_EQ(rec.GLOBAL_EXIT_RATE, 2147483648.0f);
    for (int v : {rec.PREEMPTION_WAIT_TIME, rec.MAX_ACCT_ARCHIVE_FILE, rec.ACCT_ARCHIVE_AGE,
                  rec.ACCT_ARCHIVE_SIZE, rec.NQS_QUEUES_FLAGS, rec.NQS_REQUESTS_FLAGS,
                  rec.MAX_PREEXEC_RETRY, rec.ENABLE_AUTOADJUST, rec.AUTOADJUST_AT_NUM_PEND,
                  rec.JOB_DEP_LAST_SUB, rec.SHARED_RESOURCE_UPDATE_FACTOR})
        EXPECT_EQ(v, -1);
    for (float f :
         {rec.AUTOADJUST_AT_PERCENT, rec.RUN_TIME_FACTOR, rec.RUN_JOB_FACTOR, rec.CPU_TIME_FACTOR})
        EXPECT_FLOAT_EQ(f, -1.0f);
    EXPECT_EQ(rec.minQhbRefreshTime, -1);
    freeBatchParamRec(&rec);

    // A reply that ends inside the attachment fields keeps no directory.
    const Bytes bytes = w;
    // The 28 bytes dropped are 1024, 15 and 9 with 4 bytes each, "sysacct" with 4 for the length
    // and 8 for the padded text, and the closing 20 with 4. What remains ends with "/atta" and the
    // 5 behind it.
    const size_t cut = bytes.size() - 28;  // ends after the message count
    batchParamRec part{};
    EXPECT_FALSE(decodeParams(bytes, &part, 8, cut));
    // The directory text itself arrived whole, yet it is not kept, because a later field of the
    // same group is missing. The spool directory comes before that group and stays, so a failed
    // decode still leaves texts that must be freed.
    EXPECT_EQ(part.JOB_ATTA_DIR, nullptr);
    EXPECT_STREQ(part.JOB_SPOOL_DIR, "/spool");
    freeBatchParamRec(&part);
}

TEST(BatchParamTest, Version18ReplyGivesUnitZeroAndPureDefaults) {
    batchParamRec src = fixedRecord();
    src.JOB_CWD_TTL = 99;  // keyword members never travel at version 18
    bool ok = false;
    // The unit 2 and the TTL 99 are set in the source but have no place in a version-18 reply. The
    // checks below show that neither reaches the other side.
    const Bytes wire = encodeParams(&src, nullptr, 18, &ok);
    ASSERT_TRUE(ok);
    batchParamRec rec{};
    // Starts at 9 so that the 0 expected below proves a write and not just an untouched zeroed
    // record.
    rec.jobAcceptIntervalUnit = 9;
    rec.MAX_PEND_SLOTS = 5;
    unsigned pos = 0;
    ASSERT_TRUE(decodeParams(wire, &rec, 18, SIZE_MAX, &pos));
    EXPECT_EQ(pos, wire.size());
    EXPECT_EQ(rec.JOB_ACCEPT_INTERVAL, 3);
    EXPECT_EQ(rec.jobAcceptIntervalUnit, 0);
    EXPECT_FLOAT_EQ(rec.GLOBAL_EXIT_RATE, 3.5f);
    // Neither the sender's 99 nor the 0 of the fresh record: the decoder stores the keyword
    // defaults itself when the peer is too old to send a list.
    EXPECT_EQ(rec.JOB_CWD_TTL, -1);
    EXPECT_EQ(rec.MAX_PEND_SLOTS, 5);  // no default: left alone
    EXPECT_STREQ(rec.GROUP_PEND_JOBS_BY, "username&queue");
    // 1073741824 is 1 << 30.
    EXPECT_EQ(rec.JOB_INFO_MEMORY_CACHE_SIZE, 1073741824);
    freeBatchParamRec(&src);
    freeBatchParamRec(&rec);
}

TEST(BatchParamTest, Version34RoundTripKeepsTheLaterCopies) {
    batchParamRec src = fixedRecord();
    // An empty list is still a valid list: its count of 0 travels, and the keyword members then
    // hold their defaults after the decode.
    PKVPs none = makePairs({});
    const Bytes wire = encodeParams(&src, &none, 34);
    freePKVPs(&none);
    batchParamRec rec{};
    ASSERT_TRUE(decodeParams(wire, &rec, 34));
    EXPECT_STREQ(rec.DEFAULT_QUEUE, "normal");
    EXPECT_EQ(rec.MAX_JOBID, 9999999);
    EXPECT_EQ(rec.jobAcceptIntervalUnit, 2);
    EXPECT_EQ(rec.MAX_JOB_ARRAY_SIZE, 1000);
    EXPECT_EQ(rec.USER_ADVANCE_RESERVATION, 1);
    EXPECT_EQ(rec.ENABLE_HIST_RUN_TIME, 1);
    EXPECT_EQ(rec.QLK_RECLAIM_DELAY, 8);
    // A second decode into the same record releases the texts of the first.
    ASSERT_TRUE(decodeParams(wire, &rec, 34));
    // The texts read the same after the second decode, though the first copies have been replaced.
    // A record can therefore be reused for the next reply without freeing it in between.
    EXPECT_STREQ(rec.DEFAULT_QUEUE, "normal");
    // The free pass releases the fixed texts it reaches.
    ZQVHeader h = hdrOf(34);
    // Runs the same codec function with a stream in free mode. It sets the released pointers to
    // null, which is why freeBatchParamRec can still be called on the record at the end.
    freeWith([&](XDR *x) { return xdr_batchParamRec(x, &rec, nullptr, &h); });
    EXPECT_EQ(rec.DEFAULT_QUEUE, nullptr);
    EXPECT_EQ(rec.EXIT_RATE_TYPE, nullptr);
    // The keyword texts outlive the free pass at version 34, so this pass alone does not release a
    // whole record; freeBatchParamRec has to follow.
    EXPECT_STREQ(rec.GROUP_PEND_JOBS_BY, "username&queue");  // keyword part untouched
    // For a peer below 19 nothing travels and the keyword members take their
    // defaults in every mode, the free pass too.
    rec.JOB_CWD_TTL = 12;
    // Set to 4 because the default is 0. With JOB_CWD_TTL, whose default is -1, this shows that
    // real defaults are stored and that the members are not merely cleared.
    rec.ATTR_TTL = 4;
    ZQVHeader older = hdrOf(18);
    freeWith([&](XDR *x) { return xdr_batchParamRec(x, &rec, nullptr, &older); });
    EXPECT_EQ(rec.JOB_CWD_TTL, -1);
    EXPECT_EQ(rec.ATTR_TTL, 0);
    freeBatchParamRec(&src);
    freeBatchParamRec(&rec);
}

TEST(BatchParamTest, OlderPeerGatesOfTheEncoder) {
    batchParamRec src = fixedRecord();
    // Rows that only a current peer gets are skipped, the gated group of
    // version 11 and ABS_RUNLIMIT are reset for the older peer in every mode.
    bool ok = false;
    const Bytes v10 = encodeParams(&src, nullptr, 10, &ok);
    ASSERT_TRUE(ok);
    // Encoding writes to the record it is given: the 8 and the 4 from fixedRecord are gone from
    // src itself, not just from the bytes. A record that was sent to an older peer must not be
    // reused for a newer one if those values matter.
    EXPECT_EQ(src.QLK_RECLAIM_DELAY, 0);
    EXPECT_EQ(src.ABS_RUNLIMIT, 0);
    EXPECT_LT(v10.size(), encodeParams(&src, nullptr, 34).size());
    // An absent text cannot be sent.
    std::free(src.JOB_SPOOL_DIR);
    // With the pointer null the encoder sees an absent text, and freeBatchParamRec below does not
    // release the old one a second time.
    src.JOB_SPOOL_DIR = nullptr;
    encodeParams(&src, nullptr, 34, &ok);
    EXPECT_FALSE(ok);
    freeBatchParamRec(&src);
}

TEST(BatchParamTest, EveryTruncatedReplyFails) {
    batchParamRec src = fixedRecord();
    // Two pairs, so that the cuts also fall inside the list: in its count, its keys, its values
    // and the padding.
    PKVPs list = makePairs({{"JOB_CWD_TTL", "12"}, {"QHX_VALID_SMT", "1 2"}});
    const Bytes wire = encodeParams(&src, &list, 34);
    // Tries each proper prefix, from the empty reply up to one byte short of the whole. A cut at a
    // row boundary must fail like one in the middle of a word, so no part of a version-34 reply
    // may be optional.
    for (size_t n = 0; n < wire.size(); n += 1) {
        SCOPED_TRACE(n);
        batchParamRec rec{};
        EXPECT_FALSE(decodeParams(wire, &rec, 34, n));
        // A decode that fails late has already stored texts from the earlier rows, so the record
        // is released on this path too.
        freeBatchParamRec(&rec);
    }
    // An oversize pair count is refused.
    Bytes damaged = encodeParams(&src, nullptr, 34);
    const Bytes tail = Wire().i(0x7fffffff).str("x");
    // The tail claims 2147483647 with no more than the text "x" behind it. The decode has to fail
    // on that and not trust the number.
    damaged.insert(damaged.end(), tail.begin(), tail.end());
    batchParamRec rec{};
    EXPECT_FALSE(decodeParams(damaged, &rec, 34));
    freeBatchParamRec(&rec);
    freePKVPs(&list);
    freeBatchParamRec(&src);
}

TEST(BatchParamTest, CallerReceivesTheDecodedList) {
    batchParamRec src = fixedRecord();
    PKVPs list = makePairs({{"ATTR_TTL", "4"}, {"UNKNOWN_KEY", "x"}});
    const Bytes wire = encodeParams(&src, &list, 34);
    batchParamRec rec{};
    PKVPs got{};
    ZQVHeader h = hdrOf(34);
    // With a list passed in, the decoder fills the members and also hands over the pairs, which
    // the caller must then release. The helper decodeParams passes null and so cannot show this.
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_batchParamRec(x, &rec, &got, &h); }));
    ASSERT_EQ(got.count, 2);
    // A key that matches no keyword does not fail the decode. It sets no member, but it stays in
    // the list with its position, so a caller can still find it.
    EXPECT_STREQ(got.entries[1].key, "UNKNOWN_KEY");
    EXPECT_EQ(rec.ATTR_TTL, 4);
    freePKVPs(&got);
    freePKVPs(&list);
    freeBatchParamRec(&src);
    freeBatchParamRec(&rec);
}

// ---- keyword list ----

TEST(BatchParamTest, RequiredReplyValues) {
    batchParamRec rec = decodePairs({{"JOB_CWD_TTL", "12h"},
                                     {"QHX_VALID_SMT", "  1  2 4 "},
                                     {"EXTEND_JOB_EXCEPTION_NOTIFY", "2.9"},
                                     {"NO_PREEMPT_FINSISH_TIME_PERCENT", "5"},
                                     {"TRACK_ELIGIBLE_PENDINFO", "1"}});
    // This keyword accepts nothing but a whole number. The "h" spoils "12h", and the member takes
    // -2147483647, which differs from both 12 and the default -1.
    EXPECT_EQ(rec.JOB_CWD_TTL, -2147483647);
    // Runs of blanks separate the numbers like single ones, and blanks at either end add no entry,
    // so "  1  2 4 " gives three.
    ASSERT_EQ(rec.validSmtCount, 3);
    EXPECT_EQ(rec.validSmtList[0], 1);
    EXPECT_EQ(rec.validSmtList[1], 2);
    EXPECT_EQ(rec.validSmtList[2], 4);
    // The text is read as a floating-point number and cut towards zero, so 2.9 becomes 2 and is
    // not rounded to 3.
    EXPECT_EQ(rec.EXTEND_JOB_EXCEPTION_NOTIFY, 2);
    // The key sent is spelled FINSISH and matches no row. Its 5 is dropped and the member keeps
    // the default -1.
    EXPECT_EQ(rec.NO_PREEMPT_FINISH_TIME_PERCENT, -1);
    EXPECT_EQ(rec.TRACK_ELIGIBLE_PENDINFO, 1);
    EXPECT_STREQ(rec.GROUP_PEND_JOBS_BY, "username&queue");
    EXPECT_EQ(rec.JOB_INFO_MEMORY_CACHE_SIZE, 1073741824);
    EXPECT_EQ(rec.MAX_PEND_SLOTS, INT_MAX);
    freeBatchParamRec(&rec);
}

TEST(BatchParamTest, ParseRules) {
    struct Case {
        const char *key;
        const char *value;  // null: the pair carries no value
        long long expect;
    };
    // The keywords do not share one parse rule. JOB_CWD_TTL rejects anything but a full number.
    // The cache size and the dump interval fall back to their defaults when no number leads the
    // text, though " 30s" still gives 30. EXTEND_JOB_EXCEPTION_NOTIFY goes through a
    // floating-point value and is capped at INT_MAX. ATTR_TTL takes the leading digits and gives 0
    // when there are none.
    const Case cases[] = {
        {"JOB_CWD_TTL", "12", 12},
        {"JOB_CWD_TTL", "", -2147483647},
        {"JOB_CWD_TTL", nullptr, -2147483647},
        {"JOB_CWD_TTL", "2147483647", 2147483647},
        {"JOB_CWD_TTL", "-2147483647", -2147483647},
        {"JOB_INFO_MEMORY_CACHE_SIZE", "x12", 1073741824},
        {"JOB_INFO_MEMORY_CACHE_SIZE", "8589934592", 8589934592LL},
        {"JOB_INFO_MEMORY_CACHE_SIZE", nullptr, 1073741824},
        {"JOB_INFO_EVENT_DUMP_INTERVAL", "abc", 15},
        {"JOB_INFO_EVENT_DUMP_INTERVAL", " 30s", 30},
        {"EXTEND_JOB_EXCEPTION_NOTIFY", "-2.9", -2},
        {"EXTEND_JOB_EXCEPTION_NOTIFY", "1e30", 2147483647},
        {"ATTR_TTL", " 42abc", 42},
        {"ATTR_TTL", "abc", 0},
        {"attr_ttl", "42", 0},  // keys match in their exact case only
        {"MAX_PEND_SLOTS", "7", 7},
    };
    for (const Case &c : cases) {
        // The null check is needed because a null pointer must not be appended to a std::string.
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(none)"));
        batchParamRec rec = decodePairs({{c.key, c.value}});
        // Wide enough for the cache size: 8589934592 is 1 << 33 and would not fit an int.
        long long got = 0;
        // Picks the member that belongs to the key. The last branch serves both "ATTR_TTL" and
        // "attr_ttl"; for the latter it reads the member that must have stayed at its default 0.
        if (std::strcmp(c.key, "JOB_CWD_TTL") == 0)
            got = rec.JOB_CWD_TTL;
        else if (std::strcmp(c.key, "JOB_INFO_MEMORY_CACHE_SIZE") == 0)
            got = rec.JOB_INFO_MEMORY_CACHE_SIZE;
        else if (std::strcmp(c.key, "JOB_INFO_EVENT_DUMP_INTERVAL") == 0)
            got = rec.JOB_INFO_EVENT_DUMP_INTERVAL;
        else if (std::strcmp(c.key, "EXTEND_JOB_EXCEPTION_NOTIFY") == 0)
            got = rec.EXTEND_JOB_EXCEPTION_NOTIFY;
        else if (std::strcmp(c.key, "MAX_PEND_SLOTS") == 0)
            got = rec.MAX_PEND_SLOTS;
        else
            got = rec.ATTR_TTL;
        EXPECT_EQ(got, c.expect);
        freeBatchParamRec(&rec);
    }
}

TEST(BatchParamTest, TextsListsFloatsAndRepeatedKeys) {
    batchParamRec rec = decodePairs({{"DEFAULT_JOBGROUP", "/first"},
                                     {"DEFAULT_JOBGROUP", "/second"},
                                     {"SPRUN_ACCT_DIR", nullptr},
                                     {"GPU_RUN_TIME_FACTOR", "0.25"},
                                     {"QHX_VALID_SMT", "8 9"},
                                     {"QHX_VALID_SMT", ""},
                                     {"GROUP_PEND_JOBS_BY", "queue"}});
    // When a key is repeated, the pairs are applied in list order and the last one wins.
    EXPECT_STREQ(rec.DEFAULT_JOBGROUP, "/second");
    // A pair without a value stores an empty text, which differs from the null that the default
    // leaves when no pair names the keyword.
    EXPECT_STREQ(rec.SPRUN_ACCT_DIR, "");
    EXPECT_FLOAT_EQ(rec.GPU_RUN_TIME_FACTOR, 0.25f);
    // The later empty value clears the 8 and 9 stored by the earlier pair. Count and pointer go
    // back together, so a count of 0 here comes with no array.
    EXPECT_EQ(rec.validSmtCount, 0);
    EXPECT_EQ(rec.validSmtList, nullptr);
    EXPECT_STREQ(rec.GROUP_PEND_JOBS_BY, "queue");
    freeBatchParamRec(&rec);
}

TEST(BatchParamTest, DefaultsOfEveryRow) {
    batchParamRec rec{};
    // These values separate the two kinds of row. The first three members have no default and must
    // come through unchanged, while DEFAULT_JOBGROUP has one, namely no text. The texts are heap
    // copies because the record owns them.
    rec.MAX_PEND_SLOTS = 3;
    rec.PREEMPT_DELAY = 4;
    rec.COMPUTE_UNIT_TYPES = strdup("kept");
    rec.DEFAULT_JOBGROUP = strdup("replaced");
    initParamInfoDefaults(&rec);
    EXPECT_EQ(rec.MAX_PEND_SLOTS, 3);
    EXPECT_EQ(rec.PREEMPT_DELAY, 4);
    EXPECT_STREQ(rec.COMPUTE_UNIT_TYPES, "kept");
    // The default of this text is null, not an empty string. Code that reads such members has to
    // check for that before using them.
    EXPECT_EQ(rec.DEFAULT_JOBGROUP, nullptr);
    EXPECT_EQ(rec.DEFAULT_SLA_VELOCITY, 1);
    EXPECT_EQ(rec.JOB_POSTPROC_TIMEOUT, INT_MAX);
    EXPECT_EQ(rec.MAX_EVENT_STREAM_FILE_NUMBER, 10);
    EXPECT_EQ(rec.VYQ_VMJOB_MEM_REQ, 1024);
    EXPECT_EQ(rec.ESTIMATOR_MAX_TIME_PREDICTION, 10080);
    EXPECT_EQ(rec.JOB_INFO_EVENT_DUMP_INTERVAL, 15);
    EXPECT_FLOAT_EQ(rec.GPU_RUN_TIME_FACTOR, -1.0f);
    EXPECT_FLOAT_EQ(rec.FAIRSHARE_ADJUSTMENT_FACTOR, 0.0f);
    EXPECT_EQ(rec.SCH_QRD_TIMEOUT, 1);
    EXPECT_EQ(rec.MAX_IDLE_JOBS_REPORT, INT_MAX);
    EXPECT_STREQ(rec.GROUP_PEND_JOBS_BY, "username&queue");
    // Running it again replaces the grouping text without losing the old one.
    initParamInfoDefaults(&rec);
    EXPECT_STREQ(rec.GROUP_PEND_JOBS_BY, "username&queue");
    freeBatchParamRec(&rec);
}

// The default of each of the 170 keywords, read back through the sender's
// value texts.  A keyword without a default (null here) keeps what a pair
// gave it before the defaults were stored again; a text without a default
// is absent (sent as nothing or "(null)"), an empty int list is "".
TEST(BatchParamTest, DefaultOfEachKeyword) {
    struct Row {
        const char *keyword;
        bool text;
        const char *want;
    } rows[] = {
        {"LOCAL_MAX_PREEXEC_RETRY", false, nullptr},
        {"MAX_PEND_SLOTS", false, nullptr},
        {"ZJQ_STOP_ASKING_LICENSES_TO_QWZ", false, "0"},
        {"EXPIRED_TIME", false, "-1"},
        {"DEFAULT_SLA_VELOCITY", false, "1"},
        {"NEWJOB_REFRESH", false, "0"},
        {"PREEMPT_JOBTYPE", false, "0"},
        {"DEFAULT_JOBGROUP", true, ""},
        {"JOB_RUNLIMIT_RATIO", false, "0"},
        {"JOB_INCLUDE_POSTPROC", false, "0"},
        {"JOB_POSTPROC_TIMEOUT", false, "2147483647"},
        {"SPRUN_UPDATE_SUMMARY_INTERVAL", false, "-1"},
        {"SPRUN_UPDATE_SUMMARY_BY_TASK", false, "-1"},
        {"SPRUN_REQUEUE_LIMIT", false, "-1"},
        {"SPRUN_RETRY_LIMIT", false, "-1"},
        {"SPRUN_MAX_TASKS", false, "-1"},
        {"SPRUN_MAX_RUNTIME", false, "-1"},
        {"SPRUN_ACCT_DIR", true, ""},
        {"JOB_GROUP_CLEAN", false, "0"},
        {"MAX_JOB_PREEMPT", false, "2147483647"},
        {"MAX_JOB_REQUEUE", false, "2147483647"},
        {"NO_PREEMPT_RUN_TIME_PERCENT", false, "-1"},
        {"NO_PREEMPT_FINISH_TIME_PERCENT", false, "-1"},
        {"SLOT_RESERVE_JLU_QLIMIT", false, "0"},
        {"THRESHOLD_JOBS_DISPATCHED_PER_SESSION", false, "2147483647"},
        {"USE_SUSP_SLOTS", false, "1"},
        {"MAX_EVENT_STREAM_FILE_NUMBER", false, "10"},
        {"PRIVILEGED_USER_FORCE_VQTERM", false, nullptr},
        {"QLK_SCHEDULING_ENHANCE", false, "0"},
        {"QLK_UPDATE_INTERVAL", false, "0"},
        {"ENABLE_HOST_INTERSECTION", false, "0"},
        {"ENFORCE_ONE_UG_LIMITS", false, "0"},
        {"COMPUTE_UNIT_TYPES", true, nullptr},
        {"FAIRSHARE_ADJUSTMENT_FACTOR", false, "0.000000"},
        {"SIM_CPU_FACTOR", false, nullptr},
        {"EXTEND_JOB_EXCEPTION_NOTIFY", false, "0"},
        {"PREEXEC_EXCLUDE_HOST_EXIT_VALUES", true, ""},
        {"RUN_TIME_DECAY", false, "0"},
        {"ADVRSV_USER_LIMIT", false, "100"},
        {"NO_PREEMPT_INTERVAL", false, "-1"},
        {"MAX_TOTAL_TIME_PREEMPT", false, "-1"},
        {"VQLIVE_DUPLICATE_UNIX_UG", false, "0"},
        {"STRICT_UG_CONTROL", false, "0"},
        {"DEFAULT_USER_GROUP", true, ""},
        {"ENFORCE_UG_TREE", false, "0"},
        {"PREEMPT_DELAY", false, nullptr},
        {"JOB_PREPROC_TIMEOUT", false, "2147483647"},
        {"ALLOW_EVENT_TYPE", true, ""},
        {"RUNTIME_LOG_INTERVAL", false, "-1"},
        {"GROUP_PEND_JOBS_BY", true, "username&queue"},
        {"PENDING_REASONS_EXCLUDE", true, ""},
        {"PENDING_TIME_RANKING", true, ""},
        {"INCLUDE_DETAIL_REASONS", false, "1"},
        {"PENDING_REASONS_TMP_DIR", true, ""},
        {"REMOVE_HUNG_JOBS_FOR", false, "0"},
        {"QKW_RES_RATIO", true, ""},
        {"QKW_RES_UPDATE_INTERVAL", false, "0"},
        {"DEP_JOBS_EVAL", false, "0"},
        {"FWD_PEND_JOB_FACTOR", false, "0.000000"},
        {"SCHEDULER_THREADS", false, "0"},
        {"VQSHOW_RES_REQ_DISPLAY", true, nullptr},
        {"JOB_SWITCH2_EVENT", false, nullptr},
        {"ENABLE_DIAGNOSE", true, ""},
        {"DIAGNOSE_LOGDIR", true, ""},
        {"QLK_RESOURCE_MATCHING_CRITERIA", true, ""},
        {"XMEMBERS_UPDATE_INTERVAL", false, "-1"},
        {"XMEMBERS_UPDATE_INTERVAL_UNIT", false, "0"},
        {"SCHED_PER_JOB_SORT", false, nullptr},
        {"DEFAULT_JOB_CWD", true, ""},
        {"JOB_CWD_TTL", false, "-1"},
        {"VYQ_VMJOB_MEM_REQ", false, "1024"},
        {"VYQ_VM_MEMSIZE_STEP", false, "512"},
        {"VYQ_JOB_DISPATCH_RETRY_NUM", false, "5"},
        {"VYQ_JOBVM_RESTORE_DELAY_TIME", false, "0"},
        {"VYQ_PERMIT_ALTERNATIVE_RESREQ", false, "0"},
        {"DEFAULT_JOB_OUTDIR", true, ""},
        {"VQMOVE_MODIFY_RUSAGE", false, "0"},
        {"RESIZABLE_JOBS", false, "0"},
        {"ZAN_SLOTBASED_VELOCITY_SLA", false, "1"},
        {"RELEASE_MEM_FOR_SUSP_JOBS", false, "0"},
        {"STRIPING_WITH_MINIMUM_NETWORK", false, "0"},
        {"MAX_PROTOCOL_INSTANCES", false, "2"},
        {"JOB_DISTRIBUTE_ON_HOST", false, "0"},
        {"DEFAULT_RESREQ_ORDER", true, ""},
        {"VYQ_TIMEOUT_WAITING_QND_START", false, "-1"},
        {"MAX_CONCURRENT_QUERY", false, nullptr},
        {"CLEAN_PERIOD_DONE", false, nullptr},
        {"POWER_SUSPEND_TIMEOUT", false, nullptr},
        {"REMOVE_HUNG_JOBS_FOR_STR", true, ""},
        {"POWER_STATUS_LOG_MAX", false, nullptr},
        {"POWER_ON_WAIT", false, nullptr},
        {"POWER_SUSPEND_CMD", true, nullptr},
        {"POWER_RESUME_CMD", true, nullptr},
        {"POWER_RESET_CMD", true, nullptr},
        {"MAX_JOB_PREEMPT_RESET", false, "1"},
        {"SECURE_JOB_INFO_LEVEL", false, "0"},
        {"ENABLE_JOB_INFO_BY_ADMIN_ROLE", false, "0"},
        {"SECURE_INFODIR_USER_ACCESS", false, nullptr},
        {"PERFORMANCE_THRESHOLD_FILE", true, ""},
        {"ORPHAN_JOB_TERM_GRACE_PERIOD", false, nullptr},
        {"LOCAL_MAX_PREEXEC_RETRY_ACTION", false, "-1"},
        {"VRX_UPDATE_SUMMARY_INTERVAL", false, "-1"},
        {"VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS", false, "-1"},
        {"VYQ_HOST_DEFRAG_ACCT_DISABLE", false, nullptr},
        {"ADAPTIVE_CHUNKING", false, "-1"},
        {"QLK_SORT_BY_SUBMIT_TIME", false, "0"},
        {"ESTIMATOR_MAX_TIME_PREDICTION", false, "10080"},
        {"ESTIMATOR_MAX_JOBS_PREDICTION", false, "1000"},
        {"ESTIMATOR_MAX_RUNTIME_PREDICTION", false, "30"},
        {"ESTIMATOR_SIM_MAX_STEP_TIME", false, "0"},
        {"ESTIMATOR_MAX_JOBS_PER_REPORT", false, "200"},
        {"ESTIMATOR_REPORT_INTERVAL", false, "5"},
        {"ESTIMATOR_SIM_ROUND_UP_TIME", false, "0"},
        {"ESTIMATOR_SIM_START_INTERVAL", false, "30"},
        {"ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL", false, "5"},
        {"TRACK_ELIGIBLE_PENDINFO", false, "0"},
        {"ESTIMATOR_CPUS", true, ""},
        {"JOB_INFO_MEMORY_CACHE_SIZE", false, "1073741824"},
        {"JOB_INFO_EVENT_DUMP_INTERVAL", false, "15"},
        {"RELAX_JOB_DISPATCH_ORDER", false, "0"},
        {"MIN_ALLOC_REUSE_TIME", false, "-1"},
        {"MAX_ALLOC_REUSE_TIME", false, "-1"},
        {"RESIZABLE_JOBS_CMPND_RESREQ", false, "0"},
        {"JOB_ARRAY_EVENTS_COMBINE", false, "0"},
        {"MAX_JOB_RESERVED", false, "2147483647"},
        {"EVALUATE_JOB_DEPENDENCY_TIMEOUT", false, "0"},
        {"DEFAULT_VQAWAIT_TIMEOUT", false, "0"},
        {"EVALUATE_WAIT_CONDITION_TIMEOUT", false, "0"},
        {"FWD_JOB_FACTOR", false, "0.000000"},
        {"XWARDEN_TRIGGER_INTERVAL", false, "0"},
        {"PERSIST_LIVE_CONF", false, "1"},
        {"ALLOCATION_PLANNER", false, "0"},
        {"ALLOC_PLANNER_WINDOW", false, "-1"},
        {"ALLOC_PLANNER_MAX_TIME", false, "-1"},
        {"ENABLE_RESERVE", false, "0"},
        {"PLAN_DELAY", false, "-1"},
        {"PLAN_MAX_JOBS", false, "-1"},
        {"ESTIMATED_RUNTIME", false, "-1"},
        {"HOSTSPEC_ESTIMATED_RUNTIME", true, ""},
        {"RC_MAX_REQUESTS", false, "300"},
        {"PLAN_RSCHED_TIME", false, "2147483647"},
        {"ENFORCE_SECURE_PATH", false, "0"},
        {"AR_RUNLIMIT_CHECK", false, "0"},
        {"AR_AVAILABLE_STATUS", true, ""},
        {"AR_ACCESS_CHECK", false, "1"},
        {"KILL_JOBS_OVER_RUNLIMIT_INTERVAL", false, "-1"},
        {"KILL_JOBS_OVER_RUNLIMIT_WAITTIME", false, "-1"},
        {"GPU_RUN_TIME_FACTOR", false, "-1.000000"},
        {"ENABLE_GPU_HIST_RUN_TIME", false, "-1"},
        {"QHX_VALID_SMT", false, ""},
        {"DOCKER_IMAGE_AFFINITY", false, "0"},
        {"GPU_REQ_MERGE", false, nullptr},
        {"SHARE_HOSTS_FOR_COMPOUND_RESREQ", false, "0"},
        {"KB_RECV_TIMEOUT", false, "20"},
        {"ATTR_MAX_NUM", false, "0"},
        {"ATTR_TTL", false, "0"},
        {"ATTR_CREATE_USERS", true, ""},
        {"SAME_JOB_AFFINITY", false, "0"},
        {"SIMPLIFIED_GUARANTEE", false, "0"},
        {"RSV_PREFER_GPU_HOSTS", false, nullptr},
        {"RELAX_JOB_DISPATCH_ORDER_SHARE", false, "0"},
        {"ROUNDUP_DIGITS", true, ""},
        {"JOB_DISPATCH_PACK_SIZE", false, "300"},
        {"MAX_JOB_SCHEDULING_INTERVAL", false, "45"},
        {"RESCHED_UPON_QHX_SETUP_ERROR", true, ""},
        {"GLOBAL_LIMITS", false, nullptr},
        {"DEFAULT_RC_ACCOUNT_PER_PROJECT", false, "0"},
        {"ENABLE_RC_ACCOUNT_REQUEST_BY_USER", false, "0"},
        {"SCH_QRD_TIMEOUT", false, "1"},
        {"MAX_IDLE_JOBS_REPORT", false, "2147483647"},
    };
    // Ties the table to the library: a keyword added there without a row here stops the test, so
    // the two have to be changed together.
    ASSERT_EQ(sizeof rows / sizeof rows[0], static_cast<size_t>(BATCH_PARAM_KEY_COUNT));
    // A pair for every keyword without a default, then the defaults again.
    std::vector<Row> kept;
    // Collects the rows whose want is null. Without a value given first, "no default" could not be
    // told from "the default is 0" in a zeroed record.
    for (const Row &r : rows)
        if (r.want == nullptr)
            kept.push_back(r);
    PKVPs pairs{};
    pairs.count = static_cast<int>(kept.size());
    pairs.text = strdup("now");
    // Sized from the rows found, so the number of keywords without a default is not written down
    // anywhere else.
    pairs.entries = static_cast<PKVP *>(calloc(kept.size(), sizeof(PKVP)));
    for (size_t i = 0; i < kept.size(); i++) {
        pairs.entries[i].flags = 1;
        pairs.entries[i].key = strdup(kept[i].keyword);
        pairs.entries[i].value = strdup(kept[i].text ? "kept" : "777");
    }
    ZQVHeader h = hdrOf(34);
    bool ok = false;
    // The list is encoded and decoded on its own here, without the fixed part of the record around
    // it.
    const Bytes words = encodeWith([&](XDR *x) { return xdr_PKVPs(x, &pairs, &h); }, &ok);
    ASSERT_TRUE(ok);
    freePKVPs(&pairs);
    batchParamRec rec{};
    ASSERT_TRUE(
        decodeAll(words, [&](XDR *x) { return convertPKVPsToParamInfo(x, &rec, nullptr, &h); }));
    // Must come after the decode. It overwrites the members that have a default and has to leave
    // the 777 and "kept" values alone.
    initParamInfoDefaults(&rec);

    PKVPs list{};
    ASSERT_EQ(convertParamInfoToPKVPs(&rec, &list), 1);
    // Rows are looked up by name, so the order of the table above does not matter. A null value is
    // stored as an empty text, since a std::string cannot be made from null.
    std::map<std::string, std::string> sent;
    for (int i = 0; i < list.count; i++)
        sent[list.entries[i].key] = list.entries[i].value != nullptr ? list.entries[i].value : "";
    freePKVPs(&list);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keyword);
        ASSERT_EQ(sent.count(r.keyword), 1u);
        const std::string &got = sent[r.keyword];
        // The null case is tested first because the next branch reads the first character of want.
        if (r.want == nullptr) {
            // A float member would be sent as "777.000000". The plain "777" thus also shows that
            // the numeric keywords without a default are integers.
            EXPECT_EQ(got, r.text ? "kept" : "777");
        } else if (r.text && *r.want == '\0') {
            // An unset text has more than one accepted form. DEFAULT_RESREQ_ORDER is the special
            // one: the sender puts "r15s:pg" in place of an unset value, so its default cannot be
            // read back as empty.
            const bool absent =
                got.empty() || got == "(null)" ||
                (got == "r15s:pg" && std::string(r.keyword) == "DEFAULT_RESREQ_ORDER");
            EXPECT_TRUE(absent) << got;
        } else {
            // The integer list also ends up here, as its row is not marked as text; its empty form
            // has to be exactly "".
            EXPECT_EQ(got, r.want);
        }
    }
    freeBatchParamRec(&rec);
}

// ---- the sender's list ----

TEST(BatchParamTest, SenderListOrderAndReverseConversion) {
    // Every member gets a value of its own; the list converted back must
    // reproduce each of them.
    batchParamRec src{};
    // Remembers the text given to each keyword, for the comparison after the way back.
    std::map<std::string, std::string> texts;
    for (int i = 0; i < BATCH_PARAM_KEY_COUNT; ++i) {
        const batchParamKey *k = batchParamKeyAt(i);
        // Reaches the member through the offset in the key table. One loop can thus fill all rows,
        // and a wrong offset or kind shows up as a wrong value later.
        char *base = reinterpret_cast<char *>(&src) + k->offset;
        switch (k->kind) {
            // 1000 + i gives each row a number of its own, so two rows that were swapped or share
            // an offset would be noticed.
            case PK_INT:
                *reinterpret_cast<int *>(base) = 1000 + i;
                break;
            // Lies above 32 bits, so a conversion that passes through an int would lose the upper
            // part.
            case PK_INT64:
                *reinterpret_cast<std::int64_t *>(base) = (1LL << 40) + i;
                break;
            // Values such as 0.5 or 33.5 are exact in a float and in six decimals, so the way
            // through text loses nothing.
            case PK_FLOAT:
                *reinterpret_cast<float *>(base) = 0.5f + static_cast<float>(i);
                break;
            case PK_TEXT:
                texts[k->keyword] = "text" + std::to_string(i);
                *reinterpret_cast<char **>(base) = strdup(texts[k->keyword].c_str());
                break;
            case PK_INT_LIST:
                // The list is a pointer with a separate count, so it is set through its two
                // members and not through the offset. The array comes from calloc because
                // freeBatchParamRec releases it, and the -5 checks that a sign survives.
                src.validSmtList = static_cast<int *>(std::calloc(2, sizeof(int)));
                src.validSmtList[0] = 3;
                src.validSmtList[1] = -5;
                src.validSmtCount = 2;
                break;
        }
    }
    PKVPs list{};
    ASSERT_EQ(convertParamInfoToPKVPs(&src, &list), 1);
    ASSERT_EQ(list.count, BATCH_PARAM_KEY_COUNT);
    // A time stamp of 24 characters and a newline, as ctime writes it. The clock decides the rest,
    // so only the length and the last character can be checked.
    ASSERT_EQ(std::strlen(list.text), 25u);
    EXPECT_EQ(list.text[24], '\n');
    std::set<std::string> seen;
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.entries[i].flags, 0);
        // The position of an entry is defined by batchParamListKeyword, and the next check makes
        // sure that the receiving side knows the same spelling.
        EXPECT_STREQ(list.entries[i].key, batchParamListKeyword(i));
        EXPECT_NE(findBatchParamKey(list.entries[i].key), nullptr) << list.entries[i].key;
        seen.insert(list.entries[i].key);
    }
    // Together with the count checked above, this proves that no keyword is sent twice and none is
    // left out.
    EXPECT_EQ(seen.size(), static_cast<size_t>(BATCH_PARAM_KEY_COUNT));
    const std::pair<int, const char *> places[] = {
        {0, "DEFAULT_SLA_VELOCITY"},
        {17, "NO_PREEMPT_FINISH_TIME_PERCENT"},
        {68, "JOB_CWD_TTL"},
        {82, "DEFAULT_RESREQ_ORDER"},
        {114, "JOB_INFO_MEMORY_CACHE_SIZE"},
        {150, "QHX_VALID_SMT"},
        {169, "MAX_IDLE_JOBS_REPORT"},
    };
    // The loop above compares the list with the library's own order. These literal positions would
    // also catch a change that moved both at once.
    for (const auto &[i, key] : places) EXPECT_STREQ(list.entries[i].key, key);
    EXPECT_EQ(valueOf(list, "QHX_VALID_SMT"), "3 -5");

    // Back through the wire into a fresh record.
    batchParamRec fixedSrc = fixedRecord();
    // The pairs travel with a separate fixed record, because src has no fixed texts and the
    // encoder refuses a record without them.
    const Bytes wire = encodeParams(&fixedSrc, &list, 34);
    batchParamRec back{};
    ASSERT_TRUE(decodeParams(wire, &back, 34));
    for (int i = 0; i < BATCH_PARAM_KEY_COUNT; ++i) {
        const batchParamKey *k = batchParamKeyAt(i);
        SCOPED_TRACE(k->keyword);
        // The same offset is applied to both records, a being what was sent and b what came back.
        const char *a = reinterpret_cast<const char *>(&src) + k->offset;
        const char *b = reinterpret_cast<const char *>(&back) + k->offset;
        switch (k->kind) {
            case PK_INT:
                EXPECT_EQ(*reinterpret_cast<const int *>(b), *reinterpret_cast<const int *>(a));
                break;
            case PK_INT64:
                EXPECT_EQ(*reinterpret_cast<const std::int64_t *>(b),
                          *reinterpret_cast<const std::int64_t *>(a));
                break;
            case PK_FLOAT:
                EXPECT_FLOAT_EQ(*reinterpret_cast<const float *>(b),
                                *reinterpret_cast<const float *>(a));
                break;
            case PK_TEXT:
                EXPECT_STREQ(*reinterpret_cast<char *const *>(b), texts[k->keyword].c_str());
                break;
            case PK_INT_LIST:
                // An ASSERT, since the line below must not index an array that is too short or
                // missing.
                ASSERT_EQ(back.validSmtCount, 2);
                EXPECT_EQ(back.validSmtList[1], -5);
                break;
        }
    }
    freePKVPs(&list);
    freeBatchParamRec(&src);
    freeBatchParamRec(&fixedSrc);
    freeBatchParamRec(&back);
}

TEST(BatchParamTest, SenderValueTexts) {
    batchParamRec rec{};
    initParamInfoDefaults(&rec);
    rec.FAIRSHARE_ADJUSTMENT_FACTOR = 1.5f;
    rec.ATTR_TTL = -1;
    rec.ATTR_MAX_NUM = INT_MAX;
    // 1LL << 33 is 8589934592, the text expected below.
    rec.JOB_INFO_MEMORY_CACHE_SIZE = 1LL << 33;
    rec.VYQ_VMJOB_MEM_REQ = -20;
    rec.validSmtList = static_cast<int *>(std::calloc(3, sizeof(int)));
    rec.validSmtList[0] = 2;
    rec.validSmtList[1] = 4;
    rec.validSmtList[2] = 8;
    rec.validSmtCount = 3;
    PKVPs list{};
    ASSERT_EQ(convertParamInfoToPKVPs(&rec, &list), 1);
    // Floats are written with six decimals and integers in plain decimal, negative ones included.
    // List numbers are joined by single blanks with none at the end.
    const std::pair<const char *, const char *> expect[] = {
        {"FAIRSHARE_ADJUSTMENT_FACTOR", "1.500000"},
        {"GPU_RUN_TIME_FACTOR", "-1.000000"},
        {"ATTR_TTL", "-1"},
        {"ATTR_MAX_NUM", "2147483647"},
        {"JOB_INFO_MEMORY_CACHE_SIZE", "8589934592"},
        {"VYQ_VMJOB_MEM_REQ", "-20"},
        {"QHX_VALID_SMT", "2 4 8"},
        {"DEFAULT_RESREQ_ORDER", "r15s:pg"},
        {"GROUP_PEND_JOBS_BY", "username&queue"},
        // Unset texts, whichever way the row formats them, give "".
        {"COMPUTE_UNIT_TYPES", ""},
        {"DEFAULT_JOBGROUP", ""},
        {"RESCHED_UPON_QHX_SETUP_ERROR", ""},
    };
    for (const auto &[key, value] : expect) EXPECT_EQ(valueOf(list, key), value) << key;
    freePKVPs(&list);

    // The array still has three numbers but the count says one, so only the 16 may be sent. The
    // count alone decides how much is read.
    rec.validSmtList[0] = 16;
    rec.validSmtCount = 1;
    // The defaults left this text null, so nothing is lost by the assignment. A text that is set
    // replaces the "r15s:pg" sent for an unset one.
    rec.DEFAULT_RESREQ_ORDER = strdup("mem");
    ASSERT_EQ(convertParamInfoToPKVPs(&rec, &list), 1);
    EXPECT_EQ(valueOf(list, "QHX_VALID_SMT"), "16");
    EXPECT_EQ(valueOf(list, "DEFAULT_RESREQ_ORDER"), "mem");
    freePKVPs(&list);
    // A count of 0 gives an empty value even though the array is still there. The array stays with
    // the record and is released at the end.
    rec.validSmtCount = 0;
    ASSERT_EQ(convertParamInfoToPKVPs(&rec, &list), 1);
    EXPECT_EQ(valueOf(list, "QHX_VALID_SMT"), "");
    freePKVPs(&list);
    freeBatchParamRec(&rec);
}

namespace {
// Shared by the failure test and the allocator below, which has a fixed signature and so cannot be
// handed a counter.
int gAllocsLeft = -1;  // allocations until the failing one; -1: never fail
// Stands in for the library's allocator. With the counter at 2, two calls succeed and bring it to
// 0; the third and all later ones return null, because 0 is not counted down further. The memory
// comes from malloc, so freePKVPs can release it in the usual way.
void *countdownAlloc(std::size_t size) {
    if (gAllocsLeft == 0)
        return nullptr;
    if (gAllocsLeft > 0)
        --gAllocsLeft;
    return std::malloc(size);
}
}  // namespace

TEST(BatchParamTest, SenderListFailures) {
    batchParamRec rec{};
    PKVPs list{};
    // Cleared before each call so that a code left by an earlier one cannot pass for the result.
    zjqerrno = 0;
    EXPECT_EQ(convertParamInfoToPKVPs(nullptr, &list), 0);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    zjqerrno = 0;
    EXPECT_EQ(convertParamInfoToPKVPs(&rec, nullptr), 0);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);

    // Fail allocation 1, 2, ... until a run succeeds: every failure is
    // reported and leaves no entries.  When the entry array itself is
    // refused (the second allocation, after the time stamp) the time stamp
    // stays in the list.
    setBatchParamAlloc_(countdownAlloc);
    int failures = 0;
    // n is the number of allocations that succeed before the first refusal. At 0 the time stamp
    // fails, at 1 the entry array, and higher values reach the keys and values of later entries.
    // The loop has no condition of its own; it ends with the first run that gets all the memory it
    // asks for.
    for (int n = 0;; ++n) {
        gAllocsLeft = n;
        zjqerrno = 0;
        const int rc = convertParamInfoToPKVPs(&rec, &list);
        if (rc == 1)
            break;
        ++failures;
        // A refusal part way through must take back the entries already built. The count and the
        // pointer are both checked because a count left above 0 would lead a caller into freed or
        // missing entries.
        EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << n;
        EXPECT_EQ(list.count, 0) << n;
        EXPECT_EQ(list.entries, nullptr) << n;
        if (n == 1) {
            ASSERT_NE(list.text, nullptr);
            EXPECT_EQ(std::strlen(list.text), 25u);
            EXPECT_EQ(list.text[24], '\n');
        }
        // Releases the time stamp that may have stayed behind, since the same list is filled again
        // in the next round.
        freePKVPs(&list);
        // Keeps the test from running forever if the conversion never succeeds.
        ASSERT_LT(n, 1000);
    }
    // The allocator is a setting of the whole process. Null puts the normal one back, so later
    // tests do not run on the spent counter.
    setBatchParamAlloc_(nullptr);
    // The number of failures equals the number of allocations in one full conversion. It must
    // exceed the keyword count, as the time stamp and the entry array are needed besides the
    // entries.
    EXPECT_GT(failures, BATCH_PARAM_KEY_COUNT);
    EXPECT_EQ(list.count, BATCH_PARAM_KEY_COUNT);
    // The successful run left the loop before the release there, so its full list is freed here.
    freePKVPs(&list);
}
