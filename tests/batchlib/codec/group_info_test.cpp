// Tests of the group information reply: version gates of its entries, the
// priority bit, sizes and release of decoded replies.
#include "batchlib/codec/group_info_xdr.h"

#include <gtest/gtest.h>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Each case is one entry as a peer of that version sends it, given straight to xdr_groupInfoRec
// without the reply's count and element length. Versions 4 and 20 end with the options word; 20
// has a share list before it, 21 adds the administrator text, 27 adds cuType and the policies. The
// priority follows only when the version is 34 and the options have bit 0x20000: the same options
// at 33 leave it 0.
TEST(GroupInfoReply, EntryFieldsByPeerVersion) {
    struct Case {
        int version;
        Wire entry;  // inside the element
        const char *admin;
        int cuType;
        int numShares;
        int priority;
    };
    Case cases[] = {
        {4, Wire().str("g").str("a b").i(7), "", 0, 0, 0},
        {20, Wire().str("g").str("a b").i(1).i(16).str("u").i(3).i(7), "", 0, 1, 0},
        {21, Wire().str("g").str("a b").i(0).i(7).str("adm"), "adm", 0, 0, 0},
        {27, Wire().str("g").str("a b").i(0).i(7).str("").i(4).i(1).str("fs"), "", 4, 0, 0},
        {33, Wire().str("g").str("a b").i(0).i(0x20007).str("").i(4).i(0), "", 4, 0, 0},
        {34, Wire().str("g").str("a b").i(0).i(0x20007).str("").i(4).i(0).i(55), "", 4, 0, 55},
        {34, Wire().str("g").str("a b").i(0).i(7).str("").i(4).i(0), "", 4, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        Bytes entry = c.entry;
        groupInfoRec g{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_groupInfoRec, &g, entry, c.version, 0, &pos));
        // The whole entry must be consumed, since a word read or skipped under the wrong version
        // would shift everything after it.
        EXPECT_EQ(pos, entry.size());
        EXPECT_STREQ(g.groupName, "g");
        EXPECT_STREQ(g.memberList, "a b");
        // Versions 4 and 20 carry no administrator text, yet the decoder must still supply an
        // empty string, never a null pointer.
        ASSERT_NE(g.groupAdmin, nullptr);
        EXPECT_STREQ(g.groupAdmin, c.admin);
        EXPECT_EQ(g.cuType, c.cuType);
        EXPECT_EQ(g.numUserShares, c.numShares);
        EXPECT_EQ(g.priority, c.priority);
        EXPECT_EQ(g.numFsPolicies, c.version == 27 ? 1 : 0);
        freeRec(xdr_groupInfoRec, &g);
        EXPECT_EQ(g.groupName, nullptr);
        EXPECT_EQ(g.userShares, nullptr);
    }
}

// The reply codec has a version gate of its own, apart from those of the entry. At 14 it succeeds
// without consuming the count of 1 on the wire, and sets numGroups to 0; the starting values 9 and
// 1 show that both results were really written.
TEST(GroupInfoReply, Version14ReadsNothing) {
    groupInfoReply reply{};
    reply.numGroups = 9;
    unsigned pos = 1;
    ASSERT_TRUE(decodeRec(xdr_groupInfoReply, &reply, Bytes(Wire().i(1)), 14, 0, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(reply.numGroups, 0);
}

TEST(GroupInfoReply, RoundTripAndSize) {
    char name[] = "g", members[] = "hostA", u1[] = "u1", u2[] = "u2";
    groupShareEnt shares[2] = {{u1, 10}, {u2, 20}};
    groupInfoRec g{name, members, nullptr, 2, shares, 0, nullptr, GRP_OPT_PRIORITY, 0, 3};
    groupInfoReply reply{1, &g};
    EXPECT_EQ(xdrsize_groupInfoReply(&reply), 208);
    EXPECT_EQ(xdrsize_groupInfoReply(nullptr), 0);

    bool ok = false;
    Bytes got = encodeRec(xdr_groupInfoReply, &reply, 34, &ok);
    ASSERT_TRUE(ok);
    // The encoding takes 84 bytes, 4 for the group count and 80 for the element, so the estimate
    // of 208 is an upper bound.
    EXPECT_LE(got.size(), 208u);
    Wire want;
    // An element's length counts its own word: 4 + 8 + 12 + 4 for the length, name, members and
    // share count, 32 for two shares, and 20 for the last five words make 80.
    want.i(1).i(80).str("g").str("hostA").i(2);
    want.i(16).str("u1").i(10).i(16).str("u2").i(20);
    want.i(GRP_OPT_PRIORITY).str("").i(0).i(0).i(3);
    EXPECT_EQ(got, Bytes(want));

    groupInfoReply back{};
    ASSERT_TRUE(decodeRec(xdr_groupInfoReply, &back, got, 34));
    const groupInfoRec &b = back.groupEntries[0];
    EXPECT_STREQ(b.groupAdmin, "");  // a null administrator list comes back empty
    ASSERT_EQ(b.numUserShares, 2);
    EXPECT_STREQ(b.userShares[1].shareUser, "u2");
    EXPECT_EQ(b.userShares[1].shares, 20);
    EXPECT_EQ(b.priority, 3);
    freeRec(xdr_groupInfoReply, &back);
}

// The decode must fail on a bad count or a cut entry, and the release must then cope with a reply
// that was only partly built. The reply starts zeroed, so that parts the decoder never reached are
// null when they are released.
TEST(GroupInfoReply, DamagedEntriesFailAndFreeCleanly) {
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"share count past the element", Wire().i(1).i(20).str("g").str("m").i(1000)},
        {"huge group count", Wire().i(0x7fffffff)},
        {"negative policy count", Wire().i(1).i(36).str("g").str("m").i(0).i(0).str("").i(0).i(-3)},
        {"policy cut short", Wire().i(1).i(40).str("g").str("m").i(0).i(0).str("").i(0).i(2).i(8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        groupInfoReply back{};
        EXPECT_FALSE(decodeRec(xdr_groupInfoReply, &back, c.wire, 34));
        freeRec(xdr_groupInfoReply, &back);
    }
}

}  // namespace
