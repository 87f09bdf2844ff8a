// Tests of the remote-cluster information request and the job group
// request: golden bytes, the fields by peer version, the owner change behind
// its flag bit, and required texts.
#include "batchlib/codec/cluster_jobgroup_req_xdr.h"

#include <gtest/gtest.h>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Checks two header-versioned codecs and the owner-change record against bytes put together by
// hand with Wire, then decodes such bytes and compares the fields. The header passed beside the
// record decides which fields travel: the version adds fields at the end, and the owner change
// also needs its flag bit. Decoded records hold memory allocated by the codec and are released by
// running the same codec in free mode, while records built for encoding borrow local buffers and
// are not freed that way.
TEST(RmbCluInfoReq, GoldenBytesAndRoundTrip) {
    rmbCluInfoReq none{0, nullptr};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_rmbCluInfoReq, &none, 34, &ok), Bytes(Wire().i(0)));
    EXPECT_TRUE(ok);
    rmbCluInfoReq back{};
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReq, &back, Bytes(Wire().i(0)), 34));
    EXPECT_EQ(back.numClusters, 0);
    EXPECT_EQ(back.clusters, nullptr);

    char c1[] = "c1", c2[] = "cluster2";
    char *names[] = {c1, c2};
    rmbCluInfoReq two{2, names};
    Bytes wire = encodeRec(xdr_rmbCluInfoReq, &two, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(wire, Bytes(Wire().i(2).str("c1").str("cluster2")));
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoReq, &back, wire, 34));
    ASSERT_EQ(back.numClusters, 2);
    EXPECT_STREQ(back.clusters[1], "cluster2");
    freeRec(xdr_rmbCluInfoReq, &back);
    EXPECT_EQ(back.clusters, nullptr);

    char *missing[] = {c1, nullptr};
    rmbCluInfoReq bad{2, missing};
    encodeRec(xdr_rmbCluInfoReq, &bad, 34, &ok);
    EXPECT_FALSE(ok);
    // Neither count has an element behind it. 0x40000000 pointers of 8 bytes come to 2^33 bytes,
    // which is 0 in 32-bit arithmetic, so a wrapped size must not let the count through; -1 covers
    // the negative side.
    EXPECT_FALSE(decodeRec(xdr_rmbCluInfoReq, &back, Bytes(Wire().i(0x40000000)), 34));
    EXPECT_FALSE(decodeRec(xdr_rmbCluInfoReq, &back, Bytes(Wire().i(-1)), 34));
}

// The record only borrows the five texts, so the caller's buffers must outlive it and it must not
// be freed through the codec. The owner change stays zeroed, and each number is different so that
// a swapped field shows up in the bytes.
jgrpReq sampleReq(char *t1, char *t2, char *t3, char *t4, char *t5) {
    jgrpReq r{};
    r.text1 = t1;
    r.text2 = t2;
    r.text3 = t3;
    r.text4 = t4;
    r.text5 = t5;
    r.time1 = 1000;
    r.value1 = 1;
    r.value2 = 2;
    r.value3 = 3;
    r.value4 = 4;
    return r;
}

TEST(JgrpReq, FieldsByPeerVersion) {
    // These bytes come from the descriptor engine itself, so the owner row checks where the block
    // sits and when it is read, not its inner layout.
    Bytes owner = encodeWith([](XDR *x) {
        char name[] = "bob";
        jgrpOwnerChange oc{42, name};
        return xdr_complex(x, &oc, jgrpOwnerChangeInfo);
    });
    // The texts travel in the order text1, text3, text4, text2, which is why "b" comes last here
    // yet is expected in text2.
    const Wire head = Wire().i(1000).i(1).str("a").str("c").str("d").str("b");
    // The last columns are what the decoder must leave for fields the peer did not send. At
    // version 7 the bytes end after the head, so value2 is 0, value3 is -1 and text5 is an empty
    // string, not null. The version 33 row sets the owner flag but carries no owner bytes, so the
    // flag alone must not trigger a read.
    struct Case {
        int version;
        unsigned flags;
        Wire wire;
        int value2, value3, ownerId;
        const char *text5, *owner;
    } cases[] = {
        {7, 0, head, 0, -1, 0, "", nullptr},
        {8, 0, Wire(head).i(2), 2, -1, 0, "", nullptr},
        {17, 0, Wire(head).i(2).str("e"), 2, -1, 0, "e", nullptr},
        {19, 0, Wire(head).i(2).str("e").i(3), 2, 3, 0, "e", nullptr},
        {34, 0, Wire(head).i(2).str("e").i(3), 2, 3, 0, "e", nullptr},
        {34, JGRP_HDR_OWNER, Wire(head).i(2).str("e").i(3).bytes(owner), 2, 3, 42, "e", "bob"},
        {33, JGRP_HDR_OWNER, Wire(head).i(2).str("e").i(3), 2, 3, 0, "e", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
        jgrpReq r{};
        // No row carries value4, so the 9 proves that decoding resets the field to 0 instead of
        // leaving the caller's value.
        r.value4 = 9;
        Bytes wire = c.wire;
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jgrpReq, &r, wire, c.version, c.flags, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_EQ(r.time1, 1000);
        EXPECT_STREQ(r.text1, "a");
        EXPECT_STREQ(r.text2, "b");
        EXPECT_STREQ(r.text3, "c");
        EXPECT_STREQ(r.text4, "d");
        ASSERT_NE(r.text5, nullptr);
        EXPECT_STREQ(r.text5, c.text5);
        EXPECT_EQ(r.value2, c.value2);
        EXPECT_EQ(r.value3, c.value3);
        EXPECT_EQ(r.value4, 0);
        EXPECT_EQ(r.ownerChange.new_owner_id, c.ownerId);
        if (c.owner == nullptr) {
            EXPECT_EQ(r.ownerChange.new_owner, nullptr);
        } else {
            EXPECT_STREQ(r.ownerChange.new_owner, c.owner);
        }
        // freeRec would use version 34 and set no flag bits. The free has to see the version and
        // flags of the decode, because the owner name depends on both.
        ZQVHeader h = hdrOf(c.version);
        h.reserved0 = static_cast<std::uint16_t>(c.flags);
        freeWith([&](XDR *x) { return xdr_jgrpReq(x, &r, &h); });
        EXPECT_EQ(r.text1, nullptr);
        EXPECT_EQ(r.ownerChange.new_owner, nullptr);
    }
}

TEST(JgrpReq, EncodingNeedsEveryText) {
    char a[] = "a", b[] = "b", c[] = "c", d[] = "d", e[] = "e", bob[] = "bob";
    jgrpReq r = sampleReq(a, b, c, d, e);
    r.ownerChange = {42, bob};
    bool ok = false;
    Bytes plain = encodeRec(xdr_jgrpReq, &r, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(plain,
              Bytes(Wire().i(1000).i(1).str("a").str("c").str("d").str("b").i(2).str("e").i(3)));
    // The owner was already set for the plain encoding and left out there; only the flag bit adds
    // it, and the growth must equal its computed size.
    Bytes withOwner = encodeRec(xdr_jgrpReq, &r, 34, &ok, nullptr, JGRP_HDR_OWNER);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<int>(withOwner.size() - plain.size()),
              xdrsize_jgrpOwnerChange(&r.ownerChange));

    r.text5 = nullptr;
    encodeRec(xdr_jgrpReq, &r, 34, &ok);
    EXPECT_FALSE(ok);
    // Restoring text5 first makes the second failure come from text3 alone.
    r.text5 = e;
    r.text3 = nullptr;
    encodeRec(xdr_jgrpReq, &r, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(JgrpOwnerChange, SizeAndFree) {
    // The name must be on the heap because freeJgrpOwnerChange releases it.
    jgrpOwnerChange oc{7, strdup("carol")};
    Bytes wire = encodeWith([&](XDR *x) { return xdr_complex(x, &oc, jgrpOwnerChangeInfo); });
    EXPECT_EQ(xdrsize_jgrpOwnerChange(&oc), static_cast<int>(wire.size()));
    EXPECT_EQ(xdrsize_jgrpOwnerChange(nullptr), 0);
    freeJgrpOwnerChange(&oc);
    EXPECT_EQ(oc.new_owner, nullptr);
    freeJgrpOwnerChange(nullptr);
}

}  // namespace
