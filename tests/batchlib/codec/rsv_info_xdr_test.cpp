// Tests of the advance-reservation information messages: the entry's words
// at every protocol version it grew by, what older peers decode, the
// policy and timeline replies, failed decodes that release what they took
// exactly once, and the size estimates.
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "baselib/runtime/linked_list.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/size_bounds.h"

namespace {

// Each list element travels behind a length word that counts itself as well as the body: the
// two-word pair of a timeline is 8 bytes, so its element opens with 12. Leaving out the 4 would
// make each expected element disagree with the codec.
Wire infoElem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// A reservation on one host with one job, one disabled period and one
// parameter.
struct SampleEnt {
    // The entry points into the arrays of this same object, so a SampleEnt must outlive each use
    // of its ent, and a copied ent still refers to the texts and arrays of the original.
    char id[4] = "u#1", users[10] = "alice:bob", host[3] = "hA", tw[8] = "1:0-2:0";
    char d1[3] = "d1", desc[5] = "desc", ni[3] = "ni", rn[3] = "rn", unit[5] = "Slot";
    char key[7] = "queues", value[3] = "q1", label[2] = "t";
    rsvAllocEnt alloc{host, 8, 4, 2, 1, 1};
    std::int64_t jobIds[1] = {jobIdOf(101, 3)};
    int jobStatus[1] = {4};
    // The struct keeps no count of disabled periods: the array ends at the null, and the encoder
    // derives the count word from it, here 1.
    char *disabled[2] = {d1, nullptr};
    PKVP pair{0, key, value, nullptr};
    PKVPs params{1, label, &pair};
    rsvInfoEnt ent{9,         id,       users, 1, &alloc, tw, 1,    jobIds,
                   jobStatus, disabled, desc,  4, ni,     rn, unit, &params};
};

// The words don't follow the member order: numRsvJobs (1) goes ahead of numCPUs (8) and maxJobs
// (4). The used slots are added last from version 20, so the body grows from 24 to 28 bytes and
// the element's length word from 28 to 32.
Bytes allocWords(int version) {
    Wire w;
    w.str("hA").i(2).i(1).i(8).i(4);
    if (version >= 20)
        w.i(1);
    return w;
}

// The entry's words as a peer of the version reads them; the parameters
// when withParams.
Bytes entWords(int version, bool withParams) {
    // New words are appended as the version rises, so an older peer's entry is a prefix of a newer
    // one apart from the allocation inside it, which grows at 20. The steps are 15 for the jobs,
    // 20 for the disabled periods up to the reservation name, and 30 for the unit.
    Wire w;
    w.i(9).str("u#1").str("alice:bob").i(1).bytes(infoElem(allocWords(version))).str("1:0-2:0");
    // One job takes three words after the count: the ID built by jobIdOf(101, 3) is split into 101
    // and 3, and its status 4 follows.
    if (version >= 15)
        w.i(1).i(101).i(3).i(4);
    if (version >= 20)
        w.i(1).str("d1").str("desc").i(4).str("ni").str("rn");
    if (version >= 30)
        w.str("Slot");
    // The parameters hang on a separate argument because the version alone doesn't settle it: at
    // 34 a header flag tells whether they are there. Their pair is an element of its own, with a
    // body of 4 + 12 + 8 = 24 bytes and a length word of 28.
    if (withParams)
        w.i(1).str("t").bytes(infoElem(Wire().i(1).str("queues").str("q1")));
    return w;
}

TEST(RsvInfoEnt, WordsAndDecodeByVersion) {
    // The versions sit on both sides of each step: 14 and 15, 19 and 20, 29 and 30, 33 and 34.
    // Version 34 is the one where the encoder marks the parameters with 0x1 in reserved0; from 35
    // they travel unmarked.
    struct Case {
        int version;
        bool params;              // the parameters travel at this version
        unsigned reserved0After;  // the encoder's flag
    } cases[] = {{14, false, 0}, {15, false, 0}, {19, false, 0},  {20, false, 0}, {29, false, 0},
                 {30, false, 0}, {33, false, 0}, {34, true, 0x1}, {35, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        SampleEnt s;
        bool ok = false;
        // The encoder writes its flag into the header, so the header is taken back here and its
        // reserved0 handed to the decode below. Without it the decode at 34 would not know that
        // parameters follow.
        ZQVHeader after{};
        const Bytes words = encodeRec(xdr_rsvInfoEnt, &s.ent, c.version, &ok, &after);
        EXPECT_TRUE(ok);
        EXPECT_EQ(words, entWords(c.version, c.params));
        EXPECT_EQ(after.reserved0, c.reserved0After);

        rsvInfoEnt back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_rsvInfoEnt, &back, words, c.version, after.reserved0, &pos));
        // Stopping at exactly the last byte shows that the decoder neither skipped a word of this
        // version nor read one that belongs to a later one.
        EXPECT_EQ(pos, words.size());
        EXPECT_EQ(back.options, 9);
        EXPECT_STREQ(back.name, "alice:bob");
        ASSERT_EQ(back.numRsvHosts, 1);
        EXPECT_STREQ(back.rsvHosts[0].hostName, "hA");
        EXPECT_EQ(back.rsvHosts[0].numCPUs, 8);
        EXPECT_EQ(back.rsvHosts[0].maxJobs, 4);
        EXPECT_EQ(back.rsvHosts[0].numRsvJobs, 1);
        // A member that the version doesn't carry must read as 0 and not as leftover memory: the
        // sample has 1 used slot, yet a peer at 19 delivers 0.
        EXPECT_EQ(back.rsvHosts[0].numUsedSlots, c.version >= 20 ? 1 : 0);
        EXPECT_STREQ(back.timeWindow, "1:0-2:0");
        if (c.version >= 15) {
            ASSERT_EQ(back.numRsvJobs, 1);
            EXPECT_EQ(back.jobIds[0], jobIdOf(101, 3));
            EXPECT_EQ(back.jobStatus[0], 4);
        } else {
            EXPECT_EQ(back.numRsvJobs, 0);
            EXPECT_EQ(back.jobIds, nullptr);
        }
        // Below 20 these texts are left null, unlike the unit and the parameters further down,
        // which get empty values. Code that reads an entry from an older peer has to test them
        // before use.
        if (c.version >= 20) {
            ASSERT_NE(back.disabledDurations, nullptr);
            EXPECT_STREQ(back.disabledDurations[0], "d1");
            EXPECT_EQ(back.disabledDurations[1], nullptr);
            EXPECT_STREQ(back.desc, "desc");
            EXPECT_EQ(back.state, 4);
            EXPECT_STREQ(back.nextInstance, "ni");
            EXPECT_STREQ(back.rsvName, "rn");
        } else {
            EXPECT_EQ(back.disabledDurations, nullptr);
            EXPECT_EQ(back.desc, nullptr);
            EXPECT_EQ(back.nextInstance, nullptr);
            EXPECT_EQ(back.rsvName, nullptr);
        }
        // Below 30 the unit decodes as an empty text, not as null.
        EXPECT_STREQ(back.rsvUnit, c.version >= 30 ? "Slot" : "");
        // The parameter list is allocated even when none travelled, with count 0 and an empty
        // label, so a reader may follow kvs after each successful decode.
        ASSERT_NE(back.kvs, nullptr);
        EXPECT_EQ(back.kvs->count, c.params ? 1 : 0);
        EXPECT_STREQ(back.kvs->text, c.params ? "t" : "");
        freeRec(xdr_rsvInfoEnt, &back);
        EXPECT_EQ(back.rsvHosts, nullptr);
        EXPECT_EQ(back.disabledDurations, nullptr);
        EXPECT_EQ(back.kvs, nullptr);
        // The first release nulls the pointers, so a second one on the same record finds nothing
        // to free. Were a pointer left behind, this call would free it twice.
        freeRec(xdr_rsvInfoEnt, &back);
    }
}

TEST(RsvInfoEnt, AbsentArraysAndTextsEncodeEmpty) {
    // No disabled periods count 0; null texts A and B travel as "".
    char id[] = "r", users[] = "u", tw[] = "w";
    // Only the three texts are set. Everything else is zero or null, including kvs, which is why
    // the encode below runs at 33, the last version that has no parameters.
    rsvInfoEnt ent{};
    ent.rsvId = id;
    ent.name = users;
    ent.timeWindow = tw;
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_rsvInfoEnt, &ent, 33, &ok), Wire()
                                                            .i(0)
                                                            .str("r")
                                                            .str("u")
                                                            .i(0)
                                                            .str("w")
                                                            .i(0)
                                                            .i(0)
                                                            .str("")
                                                            .i(0)
                                                            .str("")
                                                            .str("")
                                                            .str("")
                                                            .get());
    EXPECT_TRUE(ok);
    // Parameters that must travel and are missing fail; so do missing jobs.
    encodeRec(xdr_rsvInfoEnt, &ent, 34, &ok);
    EXPECT_FALSE(ok);
    // One job is announced while jobIds and jobStatus stay null. Going back to 33 keeps the
    // missing parameters from being the cause of the failure.
    ent.numRsvJobs = 1;
    encodeRec(xdr_rsvInfoEnt, &ent, 33, &ok);
    EXPECT_FALSE(ok);
}

TEST(RsvInfoEnt, BadCountsAndCutsKeepNothing) {
    // A valid start with no hosts, up to and including the time window. The next word a decoder
    // reads after it is the job count, so the cases can place their bad word precisely.
    const Bytes head = Wire().i(9).str("u#1").str("users").i(0).str("w");
    // A count has to be checked against the bytes left before memory is taken for it. The disabled
    // array also needs a slot for its closing null, and 2147483647 + 1 no longer fits an int. The
    // two cut cases fail late, after earlier members were allocated: the unit announces 9
    // characters and has none, the parameters announce 3 pairs and have none. The last case runs
    // at 35, where the parameters are read without a flag.
    struct Case {
        const char *what;
        Bytes words;
        int version;
    } cases[] = {
        {"host count beyond the bytes", Wire().i(9).str("u#1").str("u").i(0x40000000).str("w"), 34},
        {"negative host count", Wire().i(9).str("u#1").str("u").i(-2).str("w"), 34},
        {"job count beyond the bytes", Wire().bytes(head).i(0x40000000).i(1).i(2).i(3), 34},
        {"largest disabled count", Wire().bytes(head).i(0).i(2147483647).str("d"), 34},
        {"negative disabled count", Wire().bytes(head).i(0).i(-1), 34},
        {"cut in the unit", Wire().bytes(head).i(0).i(1).str("d").str("").i(0).str("").str("").i(9),
         34},
        {"cut in the parameters", Wire().bytes(entWords(34, false)).i(3).str("t"), 35},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rsvInfoEnt back{};
        EXPECT_FALSE(decodeRec(xdr_rsvInfoEnt, &back, c.words, c.version));
        // The ID was decoded before the failure in each case, so a null here means it was released
        // and not merely never set.
        EXPECT_EQ(back.rsvId, nullptr);
        EXPECT_EQ(back.jobIds, nullptr);
        EXPECT_EQ(back.disabledDurations, nullptr);
        EXPECT_EQ(back.kvs, nullptr);
    }
}

TEST(RsvInfoReply, ThirdEntryFailingReleasesTheFirstTwoOnce) {
    const Bytes one = entWords(33, false);
    // The third element's length word matches its body, but the body ends after the ID. The
    // failure thus arises inside the entry, once two complete entries already own memory.
    const Bytes words = Wire()
                            .i(3)
                            .bytes(infoElem(one))
                            .bytes(infoElem(one))
                            .bytes(infoElem(Wire().i(9).str("u#3")));
    rsvInfoReply reply{};
    EXPECT_FALSE(decodeRec(xdr_rsvInfoReply, &reply, words, 33));
    EXPECT_EQ(reply.numRsvs, 0);
    EXPECT_EQ(reply.rsvInfo, nullptr);
    // Releasing after a failed decode is allowed, since the failure left a count of 0 and a null
    // array. An entry still reachable here would be released a second time.
    freeRec(xdr_rsvInfoReply, &reply);

    // The whole reply round-trips and its release empties it.
    SampleEnt a, b;
    // These copies share the arrays of a and b. That is fine for encoding, which only reads them,
    // but ents must never go through the release.
    rsvInfoEnt ents[2] = {a.ent, b.ent};
    rsvInfoReply two{2, ents};
    bool ok = false;
    const Bytes full = encodeRec(xdr_rsvInfoReply, &two, 33, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(full, Wire().i(2).bytes(infoElem(one)).bytes(infoElem(one)).get());
    ASSERT_TRUE(decodeRec(xdr_rsvInfoReply, &reply, full, 33));
    ASSERT_EQ(reply.numRsvs, 2);
    EXPECT_STREQ(reply.rsvInfo[1].rsvHosts[0].hostName, "hA");
    freeRec(xdr_rsvInfoReply, &reply);
    EXPECT_EQ(reply.numRsvs, 0);
    EXPECT_EQ(reply.rsvInfo, nullptr);
    // The record was emptied just above, so it can serve for the refused counts: a negative one,
    // and 0x40000000 entries with a single word behind it.
    EXPECT_FALSE(decodeRec(xdr_rsvInfoReply, &reply, Wire().i(-1), 33));
    EXPECT_FALSE(decodeRec(xdr_rsvInfoReply, &reply, Wire().i(0x40000000).i(4), 33));
}

Bytes policyWords(const char *first) {
    return Wire().str(first).str("b").str("cc").str("");
}

TEST(RsvNameInfoReply, CountPositionAndEntries) {
    char p1[] = "p1", p2[] = "p2", b[] = "b", cc[] = "cc", e[] = "";
    rsvPolicyInfoEnt ents[2] = {{{p1, b, cc, e}}, {{p2, b, cc, e}}};
    // The struct holds the position first and the count second, while the wire sends the count
    // first: {5, 2, ...} becomes 2, 5. The values differ so that a swap would show.
    rsvNameInfoReply reply{5, 2, ents};
    bool ok = false;
    const Bytes words = encodeRec(xdr_rsvNameInfoReply, &reply, 34, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(words, Wire()
                         .i(2)
                         .i(5)
                         .bytes(infoElem(policyWords("p1")))
                         .bytes(infoElem(policyWords("p2")))
                         .get());
    rsvNameInfoReply back{};
    ASSERT_TRUE(decodeRec(xdr_rsvNameInfoReply, &back, words, 34));
    EXPECT_EQ(back.position, 5);
    ASSERT_EQ(back.numPolicies, 2);
    EXPECT_STREQ(back.policies[1].text[0], "p2");
    EXPECT_STREQ(back.policies[1].text[3], "");
    freeRec(xdr_rsvNameInfoReply, &back);
    EXPECT_EQ(back.policies, nullptr);
    // A reply naming a missing policy carries its position and no entries.
    ASSERT_TRUE(decodeRec(xdr_rsvNameInfoReply, &back, Wire().i(0).i(3), 34));
    EXPECT_EQ(back.position, 3);
    EXPECT_EQ(back.numPolicies, 0);
    EXPECT_EQ(back.policies, nullptr);
    // A second entry cut in its third text releases the first and itself.
    EXPECT_FALSE(decodeRec(xdr_rsvNameInfoReply, &back,
                           Wire()
                               .i(2)
                               .i(1)
                               .bytes(infoElem(policyWords("p1")))
                               .bytes(infoElem(Wire().str("p2").str("b"))),
                           34));
    EXPECT_EQ(back.numPolicies, 0);
    EXPECT_EQ(back.policies, nullptr);
    // A policy entry that fails alone keeps nothing.
    rsvPolicyInfoEnt one{};
    // Three texts arrive and the fourth is absent, so the three already allocated must be released
    // and their pointers cleared.
    EXPECT_FALSE(decodeRec(xdr_rsvPolicyInfoEnt, &one, Wire().str("a").str("b").str("c"), 34));
    for (char *t : one.text) EXPECT_EQ(t, nullptr);
    // A missing text does not encode.
    rsvPolicyInfoEnt missing{{p1, nullptr, cc, e}};
    // Null is refused for a policy text, whereas a null description in a reservation entry goes
    // out as an empty text.
    encodeRec(xdr_rsvPolicyInfoEnt, &missing, 34, &ok);
    EXPECT_FALSE(ok);
}

Bytes timelineWords(int version) {
    Wire w;
    // The name is followed by eight values, the pair count 1 and the pair, whose body of two words
    // gives a length word of 12. The extra value comes after the pairs, and only from version 24.
    w.str("tl").i(1).i(2).i(3).i(4).i(5).i(6).i(7).i(8).i(1).bytes(
        infoElem(Wire().i(7).i(1700000000)));
    if (version >= 24)
        w.i(99);
    return w;
}

TEST(TimelineRsvReply, TimelinesThenReservations) {
    intTimePair pair{7, 1700000000};
    namedTimelineEnt tl{nullptr, {1, 2, 3, 4, 5, 6, 7, 8}, 1, &pair, 99};
    char name[] = "tl";
    tl.name = name;
    // 23 is the last version without the extra value and 24 the first with it; the decode at 23
    // must leave extraValue at 0.
    for (int v : {23, 24}) {
        SCOPED_TRACE(v);
        bool ok = false;
        const Bytes words = encodeRec(xdr_namedTimelineEnt, &tl, v, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(words, timelineWords(v));
        namedTimelineEnt back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_namedTimelineEnt, &back, words, v, 0, &pos));
        EXPECT_EQ(pos, words.size());
        EXPECT_EQ(back.values[7], 8);
        ASSERT_EQ(back.numPairs, 1);
        EXPECT_EQ(back.pairs[0].time, 1700000000);
        EXPECT_EQ(back.extraValue, v >= 24 ? 99 : 0);
        freeRec(xdr_namedTimelineEnt, &back);
        EXPECT_EQ(back.name, nullptr);
        EXPECT_EQ(back.pairs, nullptr);
    }

    SampleEnt s;
    // One version governs both lists. At 33 the timeline has its extra value and the reservation
    // its unit, but no parameters.
    timelineRsvReply reply{1700000100, 1, &tl, 1, &s.ent};
    bool ok = false;
    const Bytes words = encodeRec(xdr_timelineRsvReply, &reply, 33, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(words, Wire()
                         .i(1700000100)
                         .i(1)
                         .bytes(infoElem(timelineWords(33)))
                         .i(1)
                         .bytes(infoElem(entWords(33, false)))
                         .get());
    timelineRsvReply back{};
    ASSERT_TRUE(decodeRec(xdr_timelineRsvReply, &back, words, 33));
    EXPECT_EQ(back.timeStamp, 1700000100);
    ASSERT_EQ(back.numTimelines, 1);
    ASSERT_EQ(back.numRsvs, 1);
    EXPECT_STREQ(back.rsvs[0].rsvUnit, "Slot");
    freeRec(xdr_timelineRsvReply, &back);
    EXPECT_EQ(back.timelines, nullptr);
    EXPECT_EQ(back.rsvs, nullptr);

    // A reservation entry that fails releases the timelines too.
    const Bytes bad = Wire()
                          .i(1700000100)
                          .i(1)
                          .bytes(infoElem(timelineWords(33)))
                          .i(2)
                          .bytes(infoElem(entWords(33, false)))
                          .bytes(infoElem(Wire().i(1)));
    EXPECT_FALSE(decodeRec(xdr_timelineRsvReply, &back, bad, 33));
    // The timelines were complete when the second reservation ran out after its options word. Both
    // counts go back to 0 along with the pointers, so the record is empty again.
    EXPECT_EQ(back.numTimelines, 0);
    EXPECT_EQ(back.timelines, nullptr);
    EXPECT_EQ(back.numRsvs, 0);
    EXPECT_EQ(back.rsvs, nullptr);
}

// Every estimate holds its record: each encodes into a buffer of exactly
// its estimate.
TEST(RsvInfoSizes, EstimatesHoldTheEncoding) {
    SizeBounds table;
    char a[] = "a", ab[] = "ab";
    SampleEnt s;
    rsvAllocEnt tightAlloc{a, 1, 2, 3, 4, 5};
    // A list with no pairs still counts as present. The entries below need it, because at 35 a
    // null kvs would fail the encode instead of testing the estimate.
    PKVPs noParams{0, a, nullptr};
    char *tightDisabled[] = {a, ab, nullptr};
    // The texts have one or two characters, where the estimate has no slack: a term missing from
    // the fixed part makes the buffer too small.
    rsvInfoEnt tight{1,  a, ab, 1,  &tightAlloc, a,        0, nullptr, nullptr, tightDisabled,
                     ab, 2, a,  ab, a,           &noParams};
    rsvInfoEnt bare{};
    bare.rsvId = a;
    bare.name = a;
    bare.timeWindow = a;
    bare.kvs = &noParams;
    // The estimate takes the record alone, with no version, so the same number has to hold the
    // longest layout at 35 as well as the shorter ones down to 14.
    for (int v : {35, 33, 20, 14}) {
        const std::string at = " v" + std::to_string(v);
        table.add("sample entry" + at, xdr_rsvInfoEnt, &s.ent, xdrsize_rsvInfoEnt, v, -1);
        table.add("tight entry" + at, xdr_rsvInfoEnt, &tight, xdrsize_rsvInfoEnt, v, -1);
        table.add("bare entry" + at, xdr_rsvInfoEnt, &bare, xdrsize_rsvInfoEnt, v, -1);
    }
    // 28 is 8 for the one-character host name plus five words of 4.
    table.add("allocation", xdr_rsvAllocEnt, &tightAlloc, xdrsize_rsvAllocEnt, 34, 28);
    rsvInfoEnt ents[2] = {s.ent, tight};
    rsvInfoReply reply{2, ents};
    table.add("reply", xdr_rsvInfoReply, &reply, xdrsize_rsvInfoReply, 35, -1);
    rsvInfoReply noReply{0, nullptr};
    table.add("empty reply", xdr_rsvInfoReply, &noReply, xdrsize_rsvInfoReply, 35, 4);
    rsvPolicyInfoEnt policies[2] = {{{a, ab, a, ab}}, {{ab, ab, ab, ab}}};
    rsvNameInfoReply named{1, 2, policies};
    // The 8 covers count and position. Each entry costs 36: four texts of 8 and the length word of
    // its element.
    table.add("policy reply", xdr_rsvNameInfoReply, &named, xdrsize_rsvNameInfoReply, 34,
              8 + 2 * 36);
    intTimePair pairs[2] = {{1, 2}, {3, 4}};
    table.add("pair", xdr_intTimePair, &pairs[0], xdrsize_intTimePair, 34, 12);
    namedTimelineEnt tl{a, {}, 2, pairs, 5};
    // 8 for the name, 36 for the eight values and the pair count, 32 for two pairs at 12 + 4 each,
    // and 4 for the extra value. The encoding takes 72 of these 80 bytes, as a pair with its
    // length word needs only 12.
    table.add("timeline", xdr_namedTimelineEnt, &tl, xdrsize_namedTimelineEnt, 34, 8 + 36 + 32 + 4);
    timelineRsvReply timeline{9, 1, &tl, 2, ents};
    table.add("timeline reply", xdr_timelineRsvReply, &timeline, xdrsize_timelineRsvReply, 35, -1);
    char name[] = "h1";
    ResAlloc res{name, 1, 2, 3};
    table.add("host allocation", xdr_ResAlloc, &res, xdrsize_ResAlloc, 34, -1);
    table.check();
    EXPECT_EQ(xdrsize_rsvInfoEnt(nullptr), 0);
    EXPECT_EQ(xdrsize_timelineRsvReply(nullptr), 0);
}

// The daemon-side entry has no codec here: its estimate is checked against
// the rule term by term.
TEST(RsvInfoSizes, DaemonEntryEstimate) {
    char id[] = "a", tw[] = "abc", version[] = "10.108", ni[] = "", unit[] = "host", u1[] = "u1";
    char host[] = "h1", label[] = "t";
    ResAlloc hosts[1] = {{host, 1, 0, 0}};
    char *users[2] = {u1, nullptr};
    // Only the count is filled in and the links stay null, so the estimate has to work from
    // numEnts without walking the list.
    linkedList durations{};
    durations.numEnts = 2;
    RsvEnt ent{};
    ent.version = version;
    ent.rsvId = id;
    ent.numRsvHosts = 1;
    ent.rsvHosts = hosts;
    ent.timeWindow = tw;
    ent.numRsvJobs = 2;
    ent.nextInstance = ni;
    ent.disabledDurations = &durations;
    ent.rsvUnit = unit;
    ent.numUsers = 2;
    ent.users = users;
    ent.kvs = PKVPs{0, label, nullptr};
    // A text costs 8 up to two characters and 12 from three to six, so "abc" and "10.108" both
    // count 12. The name, creator and description are null here and still cost 8 each. The sum is
    // 76.
    const int texts = 8 /* id */ + 8 /* name */ + 12 /* window */ + 8 /* creator */ +
                      12 /* version */ + 8 /* desc */ + 8 /* next */ + 12 /* unit */;
    // The first terms come to 48 + 36 + 76 = 160. The host is counted with the length word of its
    // element, and a missing command still costs the 4 bytes of its zero count.
    const int expected = 48 + 12 * 3 + texts + (xdrsize_ResAlloc(&hosts[0]) + 4) +
                         xdrsize_rsvExecCmd(nullptr) + 32 * 2 + (8 + 4) + 12 + 12;
    EXPECT_EQ(xdrsize_RsvEnt(&ent), expected);
    EXPECT_EQ(xdrsize_RsvEnt(nullptr), 0);
    const RsvEnt *list[] = {&ent, &ent};
    // The list adds 4 for its count and 4 for the length word of each entry. The same entry is
    // listed twice, which does no harm because estimating only reads it.
    EXPECT_EQ(xdrsize_RsvEntList(2, list), 4 + 2 * (expected + 4));
    EXPECT_EQ(xdrsize_RsvEntList(0, nullptr), 4);
}

}  // namespace
