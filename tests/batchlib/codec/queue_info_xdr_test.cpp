// The queue entry and the queue reply: the rows each header version
// carries against bytes written from the entry's table, the values a
// decoder stores for older peers, the 64-bit limits, the IMPT_TASKBKLG list
// of version 23, the codec's held storage and the size estimate.
#include "batchlib/codec/queue_info_xdr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/codec/msg_size.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/queue_samples.h"

namespace {

// Encodes one entry under a header of the given version. The entry is not const because encoding
// changes it: the 64-bit bits in queueAttributes3 get set and a limit too wide for an int becomes
// -1 in maxLimits.
Bytes encodeQueue(queueInfoEnt *e, int version, unsigned reserved0 = 0, bool *ok = nullptr) {
    ZQVHeader h = hdrOf(version);
    h.reserved0 = static_cast<std::uint16_t>(reserved0);
    int n = e->nIdx;
    return encodeWith([&](XDR *x) { return xdr_queueInfoEnt(x, e, &h, &n); }, ok);
}

// The encoded bytes against the expected ones, the list's time text taken
// from what was encoded.
void expectQueueWire(const Bytes &got, Bytes want, const QueueWireMarks &marks) {
    // A stampAt of 0 means the expected bytes hold no time text. Otherwise its 28 bytes are copied
    // from the encoded side, so the comparison does not depend on the clock. The size tests keep
    // the copy inside both buffers, and a short encoding then fails at the size check below.
    if (marks.stampAt != 0 && got.size() >= marks.stampAt + 28 && want.size() >= marks.stampAt + 28)
        std::memcpy(want.data() + marks.stampAt, got.data() + marks.stampAt, 28);
    ASSERT_EQ(got.size(), want.size());
    // The assertion ends this function at the first difference, so the message names the offset
    // where the two encodings part and not all the bytes after it.
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << "byte " << i;
}

// An entry to decode into, with the buffers and slices a reply provides.
struct QueueTarget {
    // Both name buffers start as "old", so text left over from before a decode is visible. They
    // hold the longest name plus its terminator.
    char name[QUEUE_INFO_NAME_MAX + 1] = "old";
    char spec[QUEUE_INFO_NAME_MAX + 1] = "old";
    float sched[2] = {};
    float stop[2] = {};
    // Must agree with the length of the two threshold arrays above, since the decoder is handed
    // this count along with them.
    int nIdx = 2;
    queueInfoEnt e{};
    QueueTarget() {
        e.queue = name;
        e.hostSpec = spec;
        e.loadSched = sched;
        e.loadStop = stop;
    }
    // Releases what decoding allocated for the entry. The names and thresholds are arrays inside
    // this object and go away with it.
    ~QueueTarget() { releaseQueueInfoEntOwned_(&e); }
    bool decode(const Bytes &b, int version, unsigned reserved0 = 0, unsigned *pos = nullptr) {
        ZQVHeader h = hdrOf(version);
        h.reserved0 = static_cast<std::uint16_t>(reserved0);
        return decodeAll(
            b, [&](XDR *x) { return xdr_queueInfoEnt(x, &e, &h, &nIdx); }, pos);
    }
    // Marks every member a row may leave as it was.
    void mark() {
        // With 77 in the ints and 7.5 in the floats, a test can tell a member the decoder left
        // alone from one it set to a default such as 0 or -1.
        for (const QueueIntRow &row : queueGatedInts()) e.*row.member = 77;
        for (int &l : e.defaultLimits) l = 77;
        e.signalActions[25] = 77;
        for (int &f : e.figure7to9) f = 77;
        e.absClusterPreference = e.maxRschedTime2 = 77;
        e.idleFactor = e.fwdJobFactor = e.fwdPendJobFactor = e.runTimeFactor = 7.5f;
        e.imptTaskBklg = 77;
    }
    // The entry points into this object's own arrays. A copy would point into the original and
    // release the same heap members a second time.
    QueueTarget(const QueueTarget &) = delete;
    QueueTarget &operator=(const QueueTarget &) = delete;
};

// Keeps null and "" apart in comparisons, which the older-peer defaults depend on, and avoids
// building a std::string from a null pointer.
std::string textOf(const char *s) {
    return s != nullptr ? s : "(null)";
}

// One encoding to check. The two attribute words matter because they decide whether textFigure3
// and the second PAM credentials value are sent at all.
struct EncodeCase {
    int version;
    unsigned reserved0;
    int attributes;
    int attributes3;
};

TEST(QueueInfoEnt, EncoderWritesTheRowsOfEachVersion) {
    const EncodeCase cases[] = {
        {4, 0, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {8, 0, 0, 0},
        {13, 0, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {20, 0, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {22, 0, 0, 0},
        {23, 1, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {23, 2, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {24, 0, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {27, 0, 0, 0},
        {30, 0, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {34, 0, QUEUE_ATTR_TEXT_FIGURE3, 0},
        {34, 0, 0, QUEUE_ATTR3_PAM_CREDS2},
        {35, 0, QUEUE_ATTR_TEXT_FIGURE3, QUEUE_ATTR3_PAM_CREDS2},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " reserved0 " +
                     std::to_string(c.reserved0));
        QueueSample s;
        s.e.queueAttributes = c.attributes;
        s.e.queueAttributes3 = c.attributes3;
        QueueWireMarks marks;
        // The expected bytes are built before the encoder runs, because encoding alters the entry.
        // The third option is true where the bytes must match the encoder and false where they
        // stand for a peer's message.
        const Bytes want = queueEntWire(s.e, queueOpts(c.version, c.reserved0, true), &marks);
        bool ok = false;
        const Bytes got = encodeQueue(&s.e, c.version, c.reserved0, &ok);
        ASSERT_TRUE(ok);
        expectQueueWire(got, want, marks);
        // The encoder leaves both 64-bit bits set in the caller's entry, for the old versions as
        // well and even when queueAttributes3 was 0 before.
        EXPECT_EQ(s.e.queueAttributes3 & (QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64),
                  QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64);
    }
}

// Decodes the same sample as peers of many versions would send it. Members whose row is absent
// fall into two groups: some get a fixed older-peer value, the others keep what the target held,
// seen here as 77 or 7.5.
TEST(QueueInfoEnt, DecoderStoresOlderPeerValuesAndKeepsTheRest) {
    for (int v : {4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 20, 21, 22, 23, 24, 26, 27, 30, 34}) {
        SCOPED_TRACE("version " + std::to_string(v));
        QueueSample s;
        const Bytes wire = queueEntWire(s.e, queueOpts(v, 0, false));
        QueueTarget t;
        t.mark();
        unsigned pos = 0;
        ASSERT_TRUE(t.decode(wire, v, 0, &pos));
        // The decoder must use up exactly the bytes of that version. A row read too many or too
        // few would move this position even if the values happened to match.
        EXPECT_EQ(pos, wire.size());
        const queueInfoEnt &d = t.e;
        EXPECT_STREQ(d.queue, "normal");
        EXPECT_STREQ(d.hostSpec, "hostM");
        EXPECT_EQ(d.loadStop[1], 3.5f);
        EXPECT_STREQ(d.preemption, "preemption");
        EXPECT_EQ(d.signalActions[24], 124);
        for (const QueueIntRow &row : queueGatedInts()) {
            if (row.member == &queueInfoEnt::usePamCreds2)
                continue;  // travels with its bit only
            // Reads as: from the gate version on, the sample's value; below it, 77 if the row
            // keeps the old value, else the row's older-peer value.
            const int want = v >= row.gate ? s.e.*row.member : row.keeps ? 77 : row.olderPeer;
            EXPECT_EQ(d.*row.member, want) << row.name;
        }
        // The limits at index 3 arrive from version 7 and those at index 11 from 13. Before that
        // they are left alone, unlike signalActions[25], which is cleared to 0 below version 9.
        EXPECT_EQ(d.defaultLimits[3], v >= 7 ? 32 : 77);
        EXPECT_EQ(d.defaultLimits[11], v >= 13 ? 112 : 77);
        EXPECT_EQ(d.signalActions[25], v >= 9 ? 125 : 0);
        // This member and maxRschedTime2 travel in version 20 only. Older peers yield the defaults
        // -1 and 0, while from 21 on the decoder does not touch them, so the mark of 77 remains.
        EXPECT_EQ(d.absClusterPreference, v < 20 ? -1 : v == 20 ? 43 : 77);
        EXPECT_EQ(d.maxRschedTime2, v < 20 ? 0 : v == 20 ? 42 : 77);
        EXPECT_EQ(d.idleFactor, v >= 13 ? 3.25f : 7.5f);
        // Below version 24 two of the three factors are reset to -1, but fwdJobFactor keeps its
        // former value. Code that reads it for an older peer sees whatever the entry held.
        EXPECT_EQ(d.runTimeFactor, v >= 24 ? 0.25f : -1.0f);
        EXPECT_EQ(d.fwdPendJobFactor, v >= 24 ? 2.5f : -1.0f);
        EXPECT_EQ(d.fwdJobFactor, v >= 24 ? 1.5f : 7.5f);
        EXPECT_EQ(d.imptTaskBklg, v >= 24 ? 44 : -1);
        EXPECT_EQ(d.queueAttributes3, v >= 24 ? QUEUE_ATTR3_PAM_CREDS2 : 0);
        EXPECT_EQ(d.defragMinMemSize, v >= 30 ? 72 : -1);
        EXPECT_EQ(d.numShareAccounts, v >= 5 ? 1 : 0);
        if (v >= 5) {
            ASSERT_NE(d.shareAccounts, nullptr);
            EXPECT_STREQ(d.shareAccounts[0].name, "acct");
        } else {
            EXPECT_EQ(d.shareAccounts, nullptr);
        }
        EXPECT_EQ(d.numApsFactors, v >= 18 ? 1 : 0);
        if (v >= 18) {
            EXPECT_STREQ(d.apsFactors[0].name, "FS");
            EXPECT_EQ(d.apsFactors[0].gracePeriod, 3);
            EXPECT_STREQ(d.apsFactorPairs2[0].value, "b2");
        }
        EXPECT_EQ(d.numJobSizeList, v >= 24 ? 3 : 0);
        if (v >= 24) {
            ASSERT_NE(d.jobSizeList, nullptr);
            EXPECT_EQ(d.jobSizeList[2], 4);
        } else {
            EXPECT_EQ(d.jobSizeList, nullptr);
        }
        EXPECT_EQ(d.queueKvs.numkvs, v >= 34 ? 1 : 0);
        // The sample sets each text to its own member name, so the label doubles as the expected
        // value. For older peers the default is null, "" or a single space, depending on the row.
        struct TextRow {
            const char *name;
            char *const queueInfoEnt::*member;
            int gate;
            const char *olderPeer;
        };
        const TextRow texts[] = {
            {"chkpnt", &queueInfoEnt::chkpnt, 6, nullptr},
            {"fairshareQueues", &queueInfoEnt::fairshareQueues, 11, ""},
            {"defaultExtSched", &queueInfoEnt::defaultExtSched, 12, " "},
            {"mandatoryExtSched", &queueInfoEnt::mandatoryExtSched, 12, " "},
            {"slotPool", &queueInfoEnt::slotPool, 13, ""},
            {"jobWarningAction", &queueInfoEnt::jobWarningAction, 13, ""},
            {"textFigure1", &queueInfoEnt::textFigure1, 13, nullptr},
            {"acResReq", &queueInfoEnt::acResReq, 14, ""},
            {"cpuReq", &queueInfoEnt::cpuReq, 15, ""},
            {"serviceInstancePreemption", &queueInfoEnt::serviceInstancePreemption, 15, ""},
            {"queueGroup", &queueInfoEnt::queueGroup, 18, nullptr},
            {"textFigure2", &queueInfoEnt::textFigure2, 22, nullptr},
            {"resRsvLimit", &queueInfoEnt::resRsvLimit, 23, nullptr},
            {"successExitValues", &queueInfoEnt::successExitValues, 24, nullptr},
            {"hostPreExec", &queueInfoEnt::hostPreExec, 24, nullptr},
            {"fwdUsers", &queueInfoEnt::fwdUsers, 24, nullptr},
            {"textFigure3", &queueInfoEnt::textFigure3, 27, " "},
        };
        for (const TextRow &row : texts) {
            const char *want = v >= row.gate ? row.name : row.olderPeer;
            EXPECT_EQ(textOf(d.*row.member), textOf(want)) << row.name;
        }
    }
}

// 3000000000 and 5000000000 are both above 2147483647, the largest int. The 32-bit limit then
// reads -1, and the real value arrives only in the 64-bit rows.
TEST(QueueInfoEnt, WideLimitsTravelInFullFromVersion34) {
    struct Case {
        int version;
        int attributes3;  // as the peer sends it
        // Needs version 34 and the LIMITS64 bit together. With either one missing the 64-bit limit
        // is 0, as in the third and fourth cases.
        std::int64_t wantRunLimit64;
        std::int64_t wantMemSize;
        int newerLimits = 0;  // indices past 11 the peer adds; read and dropped
    } cases[] = {
        {34, QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64, 3000000000LL, 5000000000LL},
        {34, QUEUE_ATTR3_LIMITS64, 3000000000LL, -1},
        {34, 0, 0, -1},
        {30, QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64, 0, -1},
        {34, QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64, 3000000000LL, 5000000000LL, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " bits " +
                     std::to_string(c.attributes3) + " newer limits " +
                     std::to_string(c.newerLimits));
        QueueSample s;
        s.e.maxLimits64[9] = 3000000000LL;
        s.e.defragMinMemSize = 5000000000LL;
        s.e.queueAttributes3 = c.attributes3;
        QueueWireOpts o = queueOpts(c.version, 0, false);
        o.newerLimits = c.newerLimits;
        const Bytes wire = queueEntWire(s.e, o);
        QueueTarget t;
        unsigned pos = 0;
        ASSERT_TRUE(t.decode(wire, c.version, 0, &pos));
        EXPECT_EQ(pos, wire.size());
        // The 32-bit form says -1 in all the cases, whether or not the wide form arrives. The
        // neighbours at 8 and 11 keep their values, so nothing has shifted.
        EXPECT_EQ(t.e.maxLimits[9], -1);
        EXPECT_EQ(t.e.maxLimits[8], 81);
        EXPECT_EQ(t.e.maxLimits[11], 111);
        EXPECT_EQ(t.e.underRunLimit, s.e.underRunLimit);
        EXPECT_EQ(t.e.maxLimits64[9], c.wantRunLimit64);
        EXPECT_EQ(t.e.defragMinMemSize, c.wantMemSize);
    }
    // The encoder sends both forms to a version-34 peer.
    QueueSample s;
    s.e.maxLimits64[9] = 3000000000LL;
    s.e.defragMinMemSize = 5000000000LL;
    bool ok = false;
    const Bytes got = encodeQueue(&s.e, 34, 0, &ok);
    ASSERT_TRUE(ok);
    // The encoder writes the -1 into the caller's own entry, not just onto the wire.
    EXPECT_EQ(s.e.maxLimits[9], -1);
    QueueTarget t;
    ASSERT_TRUE(t.decode(got, 34));
    EXPECT_EQ(t.e.maxLimits[9], -1);
    EXPECT_EQ(t.e.maxLimits64[9], 3000000000LL);
    EXPECT_EQ(t.e.defragMinMemSize, 5000000000LL);
}

TEST(QueueInfoEnt, SecondMaxRschedTimeReplacesTheFirst) {
    for (int v : {7, 8}) {
        QueueSample s;
        s.e.maxRschedTime = 5;
        QueueWireOpts o = queueOpts(v);
        // The wire holds two values for this member: 5 in the first place and 9 in the later one.
        // Version 8 reads both and ends with 9. Version 7 ends with 0, so the first value survives
        // in neither case.
        o.rsched48 = 9;
        const Bytes wire = queueEntWire(s.e, o);
        QueueTarget t;
        ASSERT_TRUE(t.decode(wire, v));
        // An older peer's entry gets 0 in place of row 33's value.
        EXPECT_EQ(t.e.maxRschedTime, v >= 8 ? 9 : 0) << v;
    }
}

TEST(QueueInfoEnt, Version23CarriesTheTaskBacklogByReserved0) {
    struct Case {
        // The list is present for 2 and 5 but not for 0, 1 or 0x8002. Read as a signed 16-bit
        // number 0x8002 is -32766, which is below 2 like the other two.
        unsigned reserved0;
        bool carried;
    } cases[] = {{0, false}, {1, false}, {2, true}, {5, true}, {0x8002, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE("reserved0 " + std::to_string(c.reserved0));
        QueueSample s;
        QueueWireOpts o = queueOpts(23, c.reserved0);
        // Only the middle pair is taken, as the number 42. The others have to be read past:
        // PREEMPT_DELAY says 9, yet preemptDelay stays at its mark of 77.
        o.taskPairs = {{"OTHER", "5"}, {"IMPT_TASKBKLG", "42"}, {"PREEMPT_DELAY", "9"}};
        const Bytes wire = queueEntWire(s.e, o);
        QueueTarget t;
        t.mark();
        unsigned pos = 0;
        ASSERT_TRUE(t.decode(wire, 23, c.reserved0, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_EQ(t.e.imptTaskBklg, c.carried ? 42 : -1);
        // The keyword members are reset only when the list is absent.
        EXPECT_EQ(t.e.preemptDelay, c.carried ? 77 : -1);
        EXPECT_EQ(t.e.fwdPendJobFactor, c.carried ? 7.5f : -1.0f);
        EXPECT_EQ(t.e.maxHostLimit, 77);
    }
}

// Below version 27 the text is a single space whatever the bit says. From 27 on the bit decides:
// set, the text travels; clear, the member is null and not a space.
TEST(QueueInfoEnt, TextFigure3TravelsWithItsBit) {
    struct Case {
        int version;
        int attributes;
        const char *want;
    } cases[] = {
        {26, QUEUE_ATTR_TEXT_FIGURE3, " "},
        {26, 0, " "},
        {27, QUEUE_ATTR_TEXT_FIGURE3, "textFigure3"},
        {27, 0, nullptr},
        {34, 0, nullptr},
    };
    for (const Case &c : cases) {
        QueueSample s;
        s.e.queueAttributes = c.attributes;
        const Bytes wire = queueEntWire(s.e, queueOpts(c.version, 0, false));
        QueueTarget t;
        unsigned pos = 0;
        ASSERT_TRUE(t.decode(wire, c.version, 0, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_EQ(textOf(t.e.textFigure3), textOf(c.want)) << c.version << " " << c.attributes;
    }
}

TEST(QueueInfoEnt, SecondPamCredsValueIsTheLastWord) {
    for (int bits : {0, QUEUE_ATTR3_PAM_CREDS2}) {
        QueueSample s;
        s.e.queueAttributes3 = bits;
        s.e.usePamCreds2 = 0x5a5a;
        s.e.defragMinMemSize = 0x77;
        const Bytes got = encodeQueue(&s.e, 34);
        ASSERT_GE(got.size(), 8u);
        // The second PAM credentials value comes after all other rows when its bit is set. When it
        // is clear, the 64-bit memory size is last, low half first, so 0x77 ends in a word of 0.
        const Bytes last(got.end() - 4, got.end());
        const Bytes want = bits != 0 ? Wire().i(0x5a5a) : Wire().i(0);  // else the high half
        EXPECT_EQ(last, want) << bits;
        QueueTarget t;
        // Preset so that the clear bit can be seen to leave the member alone, since no value for
        // it is on the wire.
        t.e.usePamCreds2 = 77;
        ASSERT_TRUE(t.decode(got, 34));
        EXPECT_EQ(t.e.usePamCreds2, bits != 0 ? 0x5a5a : 77);
        EXPECT_EQ(t.e.defragMinMemSize, 0x77);
    }
}

TEST(QueueInfoEnt, NameOfSixtyTravelsAndLongerFails) {
    const std::string sixty(60, 'q');
    QueueSample s;
    // Copies 61 bytes, the 60 characters and the terminator. 60 is the longest name that travels.
    std::memcpy(s.name, sixty.c_str(), 61);
    bool ok = false;
    const Bytes wire = encodeQueue(&s.e, 34, 0, &ok);
    ASSERT_TRUE(ok);
    QueueTarget t;
    ASSERT_TRUE(t.decode(wire, 34));
    EXPECT_EQ(std::string(t.e.queue), sixty);

    // 61 characters fail both ways.
    std::string longer(61, 'q');
    char big[64];
    std::memcpy(big, longer.c_str(), 62);
    s.e.queue = big;
    encodeQueue(&s.e, 34, 0, &ok);
    EXPECT_FALSE(ok);
    const Bytes bad = queueEntWire(s.e, queueOpts(34, 0, false));
    QueueTarget u;
    EXPECT_FALSE(u.decode(bad, 34));
    // A failed read leaves the buffer as an empty string, so neither the earlier "old" nor part of
    // the refused name can be taken for a queue name.
    EXPECT_STREQ(u.e.queue, "");
    // The local buffer goes out of scope before the sample does, so the entry is pointed back at
    // its own name first.
    s.e.queue = s.name;
}

TEST(QueueInfoEnt, RequiredTextsMustBeSetToEncode) {
    for (char *queueInfoEnt::*member : {&queueInfoEnt::description, &queueInfoEnt::cpuReq,
                                        &queueInfoEnt::queueGroup, &queueInfoEnt::textFigure3}) {
        QueueSample s;
        // The pointer is put back after the failed encoding so that the text stays with the sample
        // that owns it. The ok flag starts true, so the failure must really be reported.
        char *held = s.e.*member;
        s.e.*member = nullptr;
        bool ok = true;
        encodeQueue(&s.e, 34, 0, &ok);
        EXPECT_FALSE(ok);
        s.e.*member = held;
    }
    // The optional ones travel as "".
    QueueSample s;
    free(s.e.textFigure2);
    free(s.e.resRsvLimit);
    s.e.textFigure2 = s.e.resRsvLimit = nullptr;
    bool ok = false;
    const Bytes wire = encodeQueue(&s.e, 34, 0, &ok);
    ASSERT_TRUE(ok);
    QueueTarget t;
    ASSERT_TRUE(t.decode(wire, 34));
    // A null optional text does not come back as null: the wire has only "" for it, so the
    // receiver cannot tell the two apart.
    EXPECT_STREQ(t.e.textFigure2, "");
    EXPECT_STREQ(t.e.resRsvLimit, "");
}

TEST(QueueInfoEnt, FreeModeReleasesTheAccountsAndThreeTexts) {
    QueueSample s;
    ZQVHeader h = hdrOf(34);
    int n = 2;
    // Free mode covers only part of the entry. The description is still there afterwards, and the
    // remaining texts and lists need releaseQueueInfoEntOwned_().
    freeWith([&](XDR *x) { return xdr_queueInfoEnt(x, &s.e, &h, &n); });
    EXPECT_EQ(s.e.numShareAccounts, 0);
    EXPECT_EQ(s.e.shareAccounts, nullptr);
    EXPECT_EQ(s.e.chkpnt, nullptr);
    EXPECT_EQ(s.e.textFigure2, nullptr);
    EXPECT_EQ(s.e.resRsvLimit, nullptr);
    EXPECT_STREQ(s.e.description, "description");
    releaseQueueInfoEntOwned_(&s.e);
    // A second release must find nothing left to free, so the first has to null the pointers and
    // zero the counts, also for members that free mode already released.
    releaseQueueInfoEntOwned_(&s.e);
    EXPECT_EQ(s.e.numApsFactors, 0);
    EXPECT_EQ(s.e.queueKvs.kvs, nullptr);
}

// A count far beyond the bytes left fails before anything is allocated for
// it: the rows before it are an older peer's whole entry, which a newer
// decoder reads the same way.
TEST(QueueInfoEnt, OversizeCountsAreRefused) {
    // As an int this is 1073741824. Even at four bytes an element it comes to 4294967296, one more
    // than 32 bits can hold.
    const int huge = 0x40000000;
    struct Case {
        const char *name;
        int prefixVersion;  // a peer whose entry ends just before the count
        Bytes extra;        // what the newer peer sends after it
        int version;
        unsigned reserved0;
    } cases[] = {
        {"share accounts", 4, Wire().i(huge), 34, 0},
        {"APS factors", 15, Wire().i(huge).str("grp"), 34, 0},
        {"IMPT_TASKBKLG pairs", 22, Wire().str("").i(huge), 23, 2},
        {"limit index count", 12, Wire().i(0).str("").i(huge), 34, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueueSample s;
        s.e.queueAttributes = 0;
        // Joins the older peer's whole entry and the newer rows. For the share accounts that is a
        // version-4 entry followed by the count, read as version 34.
        Bytes wire =
            Wire().bytes(queueEntWire(s.e, queueOpts(c.prefixVersion, 0, false))).bytes(c.extra);
        QueueTarget t;
        EXPECT_FALSE(t.decode(wire, c.version, c.reserved0));
    }
}

// ---- The reply ----

// The head, then each entry as a length-prefixed element.
Bytes replyWire(int status, int nIdx, const std::vector<Bytes> &ents) {
    Wire w;
    // The head has the count first, then the status word, then the number of load indices. In
    // queueInfoReply the status word comes before the count.
    w.i(static_cast<int>(ents.size())).i(status).i(nIdx);
    // The element length counts its own word, so an entry of 100 bytes is announced as 104.
    for (const Bytes &b : ents) w.w(static_cast<std::uint32_t>(b.size() + 4)).bytes(b);
    return w;
}

// Peer entries named q0, q1 ... over nIdx indices whose thresholds are
// 100 x queue + index and the same plus 0.5.
Bytes namedReply(int count, int nIdx, int version = 34) {
    std::vector<Bytes> ents;
    for (int q = 0; q < count; q++) {
        QueueSample s;
        std::snprintf(s.name, sizeof s.name, "q%d", q);
        std::vector<float> sched(static_cast<size_t>(nIdx)), stop(static_cast<size_t>(nIdx));
        for (int i = 0; i < nIdx; i++) {
            sched[static_cast<size_t>(i)] = static_cast<float>(100 * q + i);
            stop[static_cast<size_t>(i)] = static_cast<float>(100 * q + i) + 0.5f;
        }
        s.e.nIdx = nIdx;
        // The thresholds live in vectors of this iteration, so the entry must be turned into bytes
        // before the iteration ends. Queue 3 at index 10 gets 310 and 310.5.
        s.e.loadSched = sched.data();
        s.e.loadStop = stop.data();
        ents.push_back(queueEntWire(s.e, queueOpts(version)));
    }
    return replyWire(5, nIdx, ents);
}

// The caller's reply is passed in as it stands, so a second decode into it exercises the reuse of
// entries from the first.
bool decodeReply(queueInfoReply *reply, const Bytes &wire, int version = 34) {
    return decodeRec(xdr_queueInfoReply, reply, wire, version);
}

TEST(QueueInfoReply, NoQueuesDecodeToAnEmptyReply) {
    queueInfoReply reply{};
    // Freeing a reply that was never filled must be harmless. It also drops storage held from
    // earlier decodes, so this test starts with none.
    freeRec(xdr_queueInfoReply, &reply);
    ASSERT_TRUE(decodeReply(&reply, Wire().i(0).i(7).i(3)));
    EXPECT_EQ(reply.numQueues, 0);
    EXPECT_EQ(reply.statusWord, 7);
    EXPECT_EQ(reply.nIdx, 3);
    EXPECT_EQ(reply.queues, nullptr);
    // Negative counts fail instead of being turned into a huge size: first the number of queues,
    // then the number of load indices.
    EXPECT_FALSE(decodeReply(&reply, Wire().i(-1).i(0).i(0)));
    EXPECT_FALSE(decodeReply(&reply, Wire().i(1).i(0).i(-1)));
}

TEST(QueueInfoReply, HeldEntriesServeSmallerRepliesAndGrowForLarger) {
    queueInfoReply reply{};
    ASSERT_TRUE(decodeReply(&reply, namedReply(5, 2)));
    queueInfoEnt *held = reply.queues;
    std::vector<char *> names;
    for (int i = 0; i < 5; i++) names.push_back(reply.queues[i].queue);
    ASSERT_TRUE(decodeReply(&reply, namedReply(3, 2)));
    EXPECT_EQ(reply.numQueues, 3);
    EXPECT_EQ(reply.queues, held);
    for (int i = 0; i < 3; i++) {
        // Compares addresses, not text: the smaller reply has to decode into the name buffers of
        // the first one. Callers that kept such a pointer will see its contents change.
        EXPECT_EQ(reply.queues[i].queue, names[static_cast<size_t>(i)]);
        EXPECT_EQ(std::string(reply.queues[i].queue), "q" + std::to_string(i));
    }
    // Going from 5 to 8 entries may move the storage, so only contents are compared from here on.
    // Pointers taken from an earlier reply must not be used after a larger one.
    ASSERT_TRUE(decodeReply(&reply, namedReply(8, 2)));
    EXPECT_EQ(reply.numQueues, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(std::string(reply.queues[i].queue), "q" + std::to_string(i));
        EXPECT_STREQ(reply.queues[i].hostSpec, "hostM");
        EXPECT_EQ(reply.queues[i].loadStop[1], 100.0f * i + 1.5f);
    }
    freeRec(xdr_queueInfoReply, &reply);
    // Freeing the reply ends the holding of storage as well, so its entries must not be touched
    // after this.
    EXPECT_EQ(reply.queues, nullptr);
    // Everything is allocated afresh after the free.
    ASSERT_TRUE(decodeReply(&reply, namedReply(2, 2)));
    EXPECT_STREQ(reply.queues[1].queue, "q1");
    freeRec(xdr_queueInfoReply, &reply);
}

TEST(QueueInfoReply, ThresholdsAreSlicesOfOneArrayPerKind) {
    queueInfoReply reply{};
    ASSERT_TRUE(decodeReply(&reply, namedReply(4, 11)));
    ASSERT_EQ(reply.numQueues, 4);
    // With 11 indices an entry's slice starts at entry x 11, so entry 2 begins 22 floats after
    // entry 0.
    EXPECT_EQ(reply.queues[2].loadSched, reply.queues[0].loadSched + 22);
    EXPECT_EQ(reply.queues[2].loadStop, reply.queues[0].loadStop + 22);
    // Index 43 counted from the first slice is 3 x 11 + 10, that is entry 3 at index 10, whose
    // value is 310.
    EXPECT_EQ(reply.queues[0].loadSched[43], 310.0f);
    EXPECT_EQ(reply.queues[2].loadSched[0], 200.0f);
    EXPECT_EQ(reply.queues[3].loadStop[10], 310.5f);
    EXPECT_EQ(reply.queues[3].nIdx, 11);
    // A smaller reply over more indices grows the arrays.
    ASSERT_TRUE(decodeReply(&reply, namedReply(2, 30)));
    EXPECT_EQ(reply.queues[1].loadSched[29], 129.0f);
    freeRec(xdr_queueInfoReply, &reply);
}

TEST(QueueInfoReply, ReusedEntriesShowOnlyWhatThisReplyCarries) {
    queueInfoReply reply{};
    ASSERT_TRUE(decodeReply(&reply, namedReply(2, 2, 34)));
    // Makes sure the version-34 reply really filled these members. Without that, the zeros
    // expected below would prove nothing.
    ASSERT_EQ(reply.queues[1].defaultLimits[3], 32);
    ASSERT_EQ(reply.queues[1].chkpntPeriod, 1000);
    ASSERT_TRUE(decodeReply(&reply, namedReply(2, 2, 4), 4));
    const queueInfoEnt &e = reply.queues[1];
    // The entry decoder alone leaves this member as it was for a version-4 peer. The reply decoder
    // therefore has to clear a reused entry first, or values from the previous reply would show
    // through.
    EXPECT_EQ(e.defaultLimits[3], 0);
    EXPECT_EQ(e.chkpntPeriod, 0);
    EXPECT_EQ(e.underRunLimit, 0);
    EXPECT_EQ(e.chunkJobSize, 0);
    // One of the rows with an older-peer value other than zero: 1 must be stored after the entry
    // is cleared, just as defaultExtSched gets its single space.
    EXPECT_EQ(e.minProcLimit, 1);
    EXPECT_EQ(e.maxHostLimit, 0);
    EXPECT_EQ(e.usePamCreds2, 0);
    EXPECT_EQ(e.queueKvs.numkvs, 0);
    EXPECT_EQ(e.maxLimits64[2], 0);
    EXPECT_EQ(e.chkpnt, nullptr);
    EXPECT_STREQ(e.defaultExtSched, " ");
    EXPECT_EQ(e.numShareAccounts, 0);
    freeRec(xdr_queueInfoReply, &reply);
}

TEST(QueueInfoReply, EncodesTheHeadThenEachEntry) {
    QueueSample a, b;
    std::strcpy(b.name, "second");
    QueueWireMarks ma, mb;
    const Bytes wantA = queueEntWire(a.e, queueOpts(34, 0, true), &ma);
    const Bytes wantB = queueEntWire(b.e, queueOpts(34, 0, true), &mb);
    // These are shallow copies that share their pointers with the two samples. The samples stay
    // the owners, so neither the array nor the reply is freed here.
    queueInfoEnt ents[2] = {a.e, b.e};
    queueInfoReply reply{9, 2, 2, ents};
    bool ok = false;
    const Bytes got = encodeRec(xdr_queueInfoReply, &reply, 34, &ok);
    ASSERT_TRUE(ok);
    Bytes want = replyWire(9, 2, {wantA, wantB});
    ASSERT_EQ(got.size(), want.size());
    // The lists' time texts are the encoder's.
    for (size_t at : {16 + ma.stampAt, 16 + wantA.size() + 4 + mb.stampAt})
        std::memcpy(want.data() + at, got.data() + at, 28);
    EXPECT_EQ(got, want);

    // A count of 1 with no array must fail to encode, while a count of 0 with no array is valid
    // and gives just the three head words.
    queueInfoReply missing{0, 1, 0, nullptr};
    encodeRec(xdr_queueInfoReply, &missing, 34, &ok);
    EXPECT_FALSE(ok);
    queueInfoReply empty{3, 0, 4, nullptr};
    EXPECT_EQ(encodeRec(xdr_queueInfoReply, &empty, 34, &ok), Bytes(Wire().i(0).i(3).i(4)));
    EXPECT_TRUE(ok);
}

// ---- The size estimate ----

// Every reply of the table encodes into a buffer of exactly its estimate.
TEST(QueueInfoReplySize, EstimateHoldsTheEncoding) {
    struct Case {
        const char *name;
        int queues;
        // Reshapes a fresh sample for the case. The lambdas capture nothing, so they convert to
        // plain function pointers. Whatever they replace must be freed and reallocated on the
        // heap, because the sample releases it later.
        void (*shape)(QueueSample &);
    };
    const Case cases[] = {
        {"no queues", 0, [](QueueSample &) {}},
        {"bare queue", 1,
         [](QueueSample &s) {
             queueInfoEnt &e = s.e;
             // Drops all the lists, then sets the texts to "" and not null, because the encoder
             // refuses an entry whose required texts are missing.
             releaseQueueInfoEntOwned_(&e);
             for (const auto &[label, member] : queueTextMembers()) e.*member = queueDup("");
             e.queueAttributes = 0;
         }},
        {"full queue", 2, [](QueueSample &) {}},
        {"share accounts", 1,
         [](QueueSample &s) {
             free(s.e.shareAccounts[0].name);
             free(s.e.shareAccounts);
             s.e.numShareAccounts = 6;
             s.e.shareAccounts = static_cast<queueCounterEnt *>(calloc(6, sizeof(queueCounterEnt)));
             for (int i = 0; i < 6; i++) s.e.shareAccounts[i].name = queueDup("account-name-x");
         }},
        {"APS factors", 1,
         [](QueueSample &s) {
             releaseQueueInfoEntOwned_(&s.e);
             for (const auto &[label, member] : queueTextMembers()) s.e.*member = queueDup("t");
             // One count governs three parallel arrays, so all of them need five elements. The
             // texts are set again because the release above dropped them too.
             s.e.numApsFactors = 5;
             s.e.apsFactors = static_cast<apsFactorEnt *>(calloc(5, sizeof(apsFactorEnt)));
             s.e.apsFactorPairs1 = static_cast<keyVal *>(calloc(5, sizeof(keyVal)));
             s.e.apsFactorPairs2 = static_cast<keyVal *>(calloc(5, sizeof(keyVal)));
             for (int i = 0; i < 5; i++) {
                 s.e.apsFactors[i].name = queueDup("factor");
                 s.e.apsFactorPairs1[i] = {queueDup("k"), queueDup("value1")};
                 s.e.apsFactorPairs2[i] = {queueDup("kk"), queueDup("value22")};
             }
         }},
        {"long texts", 1,
         [](QueueSample &s) {
             const std::string longText(700, 'x');
             for (const auto &[label, member] : queueTextMembers()) {
                 free(s.e.*member);
                 s.e.*member = queueDup(longText.c_str());
             }
         }},
        {"job sizes", 1,
         [](QueueSample &s) {
             free(s.e.jobSizeList);
             s.e.numJobSizeList = 300;
             s.e.jobSizeList = static_cast<int *>(calloc(300, sizeof(int)));
             // Values from -1000000000 down to -1000000299 stay inside an int and take eleven
             // characters each when written in decimal.
             for (int i = 0; i < 300; i++) s.e.jobSizeList[i] = -1000000000 - i;
         }},
        {"key/value list", 1,
         [](QueueSample &s) {
             free(s.e.queueKvs.kvs[0].key);
             free(s.e.queueKvs.kvs[0].value);
             free(s.e.queueKvs.kvs);
             s.e.queueKvs.numkvs = 12;
             s.e.queueKvs.kvs = static_cast<keyVal *>(calloc(12, sizeof(keyVal)));
             for (int i = 0; i < 12; i++)
                 s.e.queueKvs.kvs[i] = {queueDup("QUEUE_KEY"), queueDup("a longer value text")};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueueSample s;
        c.shape(s);
        // INT_MIN is -2147483648, eleven characters long, the longest an int gets in decimal.
        // Version 23 sends this backlog as text in a pair, so this is its largest form.
        s.e.imptTaskBklg = INT_MIN;
        // The copies share the sample's pointers. Only the sample may release them, so the reply
        // is not passed to freeRec().
        std::vector<queueInfoEnt> ents(static_cast<size_t>(c.queues), s.e);
        queueInfoReply reply{0, c.queues, 2, ents.empty() ? nullptr : ents.data()};
        // Taken before the encoding, as a caller must do to size the buffer.
        const int size = xdrsize_queueInfoReply(&reply);
        bool ok = false;
        ZQVHeader h = hdrOf(34);
        // The last argument limits the stream to the estimated size, so an estimate that is one
        // word short makes the encoding itself fail.
        const Bytes exact = encodeWith([&](XDR *x) { return xdr_queueInfoReply(x, &reply, &h); },
                                       &ok, static_cast<unsigned>(size));
        EXPECT_TRUE(ok) << "estimate " << size;
        EXPECT_GE(size, static_cast<int>(exact.size()));
        // Version 23 with the IMPT_TASKBKLG list fits too.
        ZQVHeader old = hdrOf(23);
        // With version 23 a value of 2 turns the pair list on, so text keys and values replace
        // plain ints. The estimate takes no header, so one number has to cover both layouts.
        old.reserved0 = 2;
        encodeWith([&](XDR *x) { return xdr_queueInfoReply(x, &reply, &old); }, &ok,
                   static_cast<unsigned>(size));
        EXPECT_TRUE(ok) << "version 23, estimate " << size;
    }
    EXPECT_EQ(xdrsize_queueInfoReply(nullptr), 0);
}

}  // namespace
