// Tests of the remote-cluster information reply: its sub-entries by peer
// version and their failure release, the kept entries released by the next
// decode, the extension from version 11, and the size estimates as upper
// bounds of what is encoded.
#include "batchlib/codec/remote_cluster_info_xdr.h"

#include <gtest/gtest.h>

#include <string>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/list_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Wraps a body as an array element: the leading length word counts itself as well as the body. The
// pair "k"/"v" takes 8 + 8 bytes, so its length word is 20.
Wire element(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// A sub-entry with one pair, as a current peer writes it.
Bytes subEntry(const std::string &t1) {
    // The body comes to 40 bytes when t1 has one to four letters: 8 for each text, 4 for the pair
    // count and 20 for the pair element.
    return Wire().str(t1).str("t2").i(1).bytes(element(Wire().str("k").str("v")));
}

// An entry with one first and one second sub-entry.
Bytes entry(const std::string &name) {
    Wire w;
    w.str(name).i(1).bytes(element(Wire().str("f1").str("f2").i(5).i(6)));
    return w.i(1).bytes(element(subEntry("s1")));
}

// Entries are named "c0", "c1" and so on, so a test can tell them apart by index. With these names
// an entry element takes 92 bytes, and reply(1) is 96 bytes long with its count.
Bytes reply(int count) {
    Wire w;
    w.i(count);
    for (int i = 0; i < count; i++) w.bytes(element(entry("c" + std::to_string(i))));
    return w;
}

TEST(RmbCluInfoSubEnt, PairsByPeerVersion) {
    // The sender wrote a pair; a version-26 reader has none and skips it
    // through the element's length.
    Bytes wire = Wire().bytes(element(subEntry("s"))).i(99);
    // 26 and 27 are the two sides of the gate: the same bytes are read by a peer without pairs and
    // by one that has them.
    for (int version : {26, 27}) {
        SCOPED_TRACE(version);
        rmbCluInfoSubEnt sub{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeWith(
            wire, wire.size(),
            [&](XDR *x) {
                ZQVHeader h = hdrOf(version);
                return xdr_arrayElement(x, &sub, &h, xdr_rmbCluInfoSubEnt);
            },
            &pos));
        // The element covers 44 of the 48 bytes. The trailing 99 has to stay unread at both
        // versions, which shows that a reader without pairs still lands on the next element.
        EXPECT_EQ(pos, wire.size() - 4);
        EXPECT_STREQ(sub.text1, "s");
        EXPECT_EQ(sub.numKvs, version >= 27 ? 1 : 0);
        EXPECT_EQ(sub.kvs == nullptr, version < 27);
        freeRec(xdr_rmbCluInfoSubEnt, &sub);
    }
}

// When the pairs fail, the decoder drops the whole pair array and resets its count, but leaves the
// two texts already read in the record. Whoever called it still has to release those, as freeRec
// does here.
TEST(RmbCluInfoSubEnt, FailedPairsGoTheTextsStay) {
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"second pair cut",
         Wire().str("a").str("b").i(2).bytes(element(Wire().str("k").str("v"))).i(20).str("k")},
        {"negative count", Wire().str("a").str("b").i(-1)},
        {"huge count", Wire().str("a").str("b").i(0x40000000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rmbCluInfoSubEnt sub{};
        EXPECT_FALSE(decodeRec(xdr_rmbCluInfoSubEnt, &sub, c.wire, 34));
        EXPECT_STREQ(sub.text1, "a");
        EXPECT_STREQ(sub.text2, "b");
        EXPECT_EQ(sub.kvs, nullptr);
        EXPECT_EQ(sub.numKvs, 0);
        freeRec(xdr_rmbCluInfoSubEnt, &sub);
    }
    // A null record is refused with a failed decode.
    EXPECT_FALSE(
        decodeRec<rmbCluInfoSubEnt>(xdr_rmbCluInfoSubEnt, nullptr, Bytes(Wire().str("a")), 34));
}

// The entry releases the failed sub-entry's texts with the others (the
// sanitizer reports them as leaked otherwise).
TEST(RmbCluInfoSubEnt, EntryReleasesAFailedSubEntry) {
    // The length word includes its own 4 bytes, so 2 cannot be valid. Both texts are decoded
    // before the failure and have to be released from there.
    Bytes badPair = Wire().str("s1").str("s2").i(1).i(2);  // a pair length below 4
    Bytes ent = Wire().str("c1").i(0).i(2).bytes(element(subEntry("ok"))).bytes(element(badPair));
    rmbCluInfoEnt e{};
    EXPECT_FALSE(decodeRec(xdr_rmbCluInfoEnt, &e, ent, 34));
    EXPECT_EQ(e.second, nullptr);
    EXPECT_EQ(e.numSecond, 0);
    freeRmbCluInfoEnt(&e);
}

// Pins the estimate to exact figures. A null record counts 0, while a record with null texts and
// no pairs still counts 20: 8 for each text and 4 for the pair count.
TEST(RmbCluInfoSubEnt, SizeEstimate) {
    char k[] = "key", v[] = "v", t1[] = "abc", t2[] = "";
    keyVal pair{k, v};
    rmbCluInfoSubEnt sub{t1, t2, 1, &pair};
    // 12 + 8 + 4, plus the pair's 12 + 8 and its length word.
    EXPECT_EQ(xdrsize_rmbCluInfoSubEnt(&sub), 48);
    bool ok = false;
    EXPECT_LE(encodeRec(xdr_rmbCluInfoSubEnt, &sub, 34, &ok).size(), 48u);
    rmbCluInfoSubEnt empty{nullptr, nullptr, 0, nullptr};
    EXPECT_EQ(xdrsize_rmbCluInfoSubEnt(&empty), 20);
    EXPECT_EQ(xdrsize_rmbCluInfoSubEnt(nullptr), 0);
}

// The sanitizer reports the first reply's entries as leaked if the next
// decode does not release them.
TEST(RmbCluInfoReply, NextDecodeReleasesTheKeptEntries) {
    rmbCluInfoReply r{};
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReply, &r, reply(2), 34));
    ASSERT_EQ(r.numClusters, 2);
    EXPECT_STREQ(r.clusters[1].name, "c1");
    ASSERT_EQ(r.clusters[1].numSecond, 1);
    EXPECT_STREQ(r.clusters[1].second[0].kvs[0].value, "v");

    // A reply with a zero count serves as the release step: it frees the kept entries and leaves
    // the record empty. The last decode of this test does the same, so that nothing is still held
    // at its end.
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReply, &r, Bytes(Wire().i(0)), 34));
    EXPECT_EQ(r.numClusters, 0);
    EXPECT_EQ(r.clusters, nullptr);

    // Fills the reply again so that the failing decodes start with entries kept from a good one.
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReply, &r, reply(1), 34));
    EXPECT_FALSE(decodeRec(xdr_rmbCluInfoReply, &r, Bytes(Wire().i(0x40000000)), 34));
    EXPECT_FALSE(decodeRec(xdr_rmbCluInfoReply, &r, Bytes(Wire().i(-1)), 34));
    const Bytes whole = reply(2);
    // The missing 4 bytes are the text of the last pair's value, so decoding fails inside "c1"
    // after "c0" was read completely.
    Bytes cut(whole.begin(), whole.end() - 4);
    EXPECT_FALSE(decodeRec(xdr_rmbCluInfoReply, &r, cut, 34));
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReply, &r, Bytes(Wire().i(0)), 34));
}

TEST(RmbCluInfoReplyExt, ExtensionFromVersion11) {
    Bytes plain = reply(1);
    Bytes ext = Wire().i(9).i(1).bytes(element(Wire().str("q").i(4))).i(0);
    Bytes wire = Wire().bytes(plain).bytes(ext);
    struct Case {
        int version;
        size_t read;
        // Version 10 stops after the 96 bytes of the plain reply; version 11 also reads the 28
        // bytes of the extension.
        int extValue, numPairs1;
    } cases[] = {{10, plain.size(), -1, 0}, {11, wire.size(), 9, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        rmbCluInfoReplyExt r{};
        // The preset -1 shows that a version-10 decode leaves the extension value untouched
        // instead of clearing it.
        r.ext.extValue = -1;
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReplyExt, &r, wire, c.version, 0, &pos));
        EXPECT_EQ(pos, c.read);
        EXPECT_EQ(r.reply.numClusters, 1);
        EXPECT_EQ(r.ext.extValue, c.extValue);
        ASSERT_EQ(r.ext.numPairs1, c.numPairs1);
        if (c.numPairs1 == 1) {
            EXPECT_STREQ(r.ext.pairs1[0].name, "q");
            EXPECT_EQ(r.ext.pairs1[0].value, 4);
        }
        // The extension's pairs belong to the record and are freed here, unlike the cluster
        // entries, which wait for the next reply decode.
        freeRec(xdr_rmbCluInfoExt, &r.ext);
        EXPECT_EQ(r.ext.pairs1, nullptr);
    }
    // This record never held the entries decoded above, yet decoding into it releases them: the
    // codec itself keeps track of them, not the caller's record.
    rmbCluInfoReply none{};
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReply, &none, Bytes(Wire().i(0)), 34));
}

TEST(RmbCluInfoExt, EncodesAndSizes) {
    char a[] = "a", b[] = "b", longName[] = "abcdefg";
    strIntPair two[] = {{a, 1}, {b, 2}};
    strIntPair one[] = {{longName, 3}};
    struct Case {
        const char *what;
        rmbCluInfoExt ext;
        Bytes wire;
        // For the long name, 36 is 16 for the empty extension plus 20 for the pair, against 32
        // encoded bytes.
        int size;  // -1: only an upper bound of the wire
    } cases[] = {
        {"no pairs", {5, 0, nullptr, 0, nullptr}, Wire().i(5).i(0).i(0), 16},
        {"one long name",
         {5, 1, one, 0, nullptr},
         Wire().i(5).i(1).bytes(element(Wire().str("abcdefg").i(3))).i(0),
         36},
        // The figure counts 12 per one-letter pair, which leaves out its
        // length word: the estimate follows the encoded length instead.
        {"short names",
         {5, 2, two, 1, one},
         Wire()
             .i(5)
             .i(2)
             .bytes(element(Wire().str("a").i(1)))
             .bytes(element(Wire().str("b").i(2)))
             .i(1)
             .bytes(element(Wire().str("abcdefg").i(3))),
         -1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        Bytes got = encodeRec(xdr_rmbCluInfoExt, &c.ext, 34, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, c.wire);
        if (c.size >= 0) {
            EXPECT_EQ(xdrsize_rmbCluInfoExt(&c.ext), c.size);
        }
        EXPECT_GE(xdrsize_rmbCluInfoExt(&c.ext), static_cast<int>(got.size()));
        // Decoding the encoder's own output checks that both pair lists survive the round trip.
        rmbCluInfoExt back{};
        ASSERT_TRUE(decodeRec(xdr_rmbCluInfoExt, &back, got, 34));
        EXPECT_EQ(back.numPairs1, c.ext.numPairs1);
        EXPECT_EQ(back.numPairs2, c.ext.numPairs2);
        freeRec(xdr_rmbCluInfoExt, &back);
    }
    EXPECT_EQ(xdrsize_rmbCluInfoExt(nullptr), 0);
}

TEST(RmbCluInfoReply, SizeIsAnUpperBound) {
    char f1[] = "f1", f2[] = "f2", s1[] = "x", s2[] = "y";
    rmbCluInfoFirstEnt first{f1, f2, 5, 6};
    rmbCluInfoSubEnt second{s1, s2, 0, nullptr};
    std::string longName(300, 'n');
    char shortName[] = "c1";
    struct Case {
        const char *what;
        char *name;
        // The sum is far above the 76 bytes the short-name reply encodes to, since it includes
        // fixed allowances.
        int partFigure;  // 16 + 100 + 144 + (20 + 4) + 100, or -1
    } cases[] = {{"short names", shortName, 384}, {"a 300-character name", longName.data(), -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rmbCluInfoEnt ent{c.name, 1, &first, 1, &second};
        rmbCluInfoReply r{1, &ent};
        bool ok = false;
        Bytes got = encodeRec(xdr_rmbCluInfoReply, &r, 34, &ok);
        ASSERT_TRUE(ok);
        if (c.partFigure >= 0) {
            EXPECT_EQ(xdrsize_rmbCluInfoReply(&r), c.partFigure);
        }
        EXPECT_GE(xdrsize_rmbCluInfoReply(&r), static_cast<int>(got.size()));
        // The copy shares the entry array with r. An extension without pairs adds 16, the same
        // figure as the "no pairs" case above.
        rmbCluInfoReplyExt withExt{r, {0, 0, nullptr, 0, nullptr}};
        EXPECT_EQ(xdrsize_rmbCluInfoReplyExt(&withExt), xdrsize_rmbCluInfoReply(&r) + 16);
    }
    EXPECT_EQ(xdrsize_rmbCluInfoReply(nullptr), 0);
    EXPECT_EQ(xdrsize_rmbCluInfoReplyExt(nullptr), 0);
}

}  // namespace
