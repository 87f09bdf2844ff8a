// Tests of the user information messages: the entry's fields by peer
// version and flag, the two name lists of the reply, name bounds, and that
// a reused entry shows nothing of an earlier reply.
#include "batchlib/codec/user_info_xdr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

constexpr int NS = USER_INFO_NOT_SENT;

// An entry with distinct figures, named by the caller's buffer.
userInfoEnt sampleEnt(char *name) {
    userInfoEnt e{};
    e.user = name;
    e.procJobLimit = 1.5f;
    e.maxJobs = 10;
    e.stat1 = 11;
    e.stat2 = 12;
    e.stat3 = 13;
    e.stat4 = 14;
    e.stat5 = 15;
    e.stat6 = 16;
    e.stat7 = 17;
    e.maxPendJobs = 20;
    e.maxPendSlots = 21;
    e.numPendJobs = 22;
    e.priority = 23;
    e.ngpus = 30;
    e.nmigs_shared_jexcl = 36;
    return e;
}

// The plain body of sampleEnt as a current peer writes it.
Wire plainBody(const std::string &name) {
    Wire w;
    w.str(name).flt(1.5f).i(10);
    for (int s = 11; s <= 17; s++) w.i(s);
    return w.i(21).i(23);
}

Wire element(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

struct NameBuf {
    char buf[USER_INFO_NAME_MAX + 1] = {};
};

TEST(UserInfoEnt, FieldsByPeerVersionAndFlag) {
    const Bytes ext = encodeWith([](XDR *x) {
        userInfoEntExt e{21, 22, 30, 31, 32, 33, 34, 35, 36};
        return xdr_complex(x, &e, userInfoEntExtInfo);
    });
    struct Case {
        int version;
        unsigned flags;
        Wire wire;
        std::vector<int> stats;  // stat1 to stat7
        int maxPendJobs, maxPendSlots, priority, ngpus;
    } cases[] = {
        {1, 0, Wire().str("u").flt(1.5f).i(10).i(11), {11, NS, NS, NS, NS, NS, NS}, -5, NS, 0, -5},
        {2,
         0,
         Wire().str("u").flt(1.5f).i(10).i(11).i(12).i(13).i(14).i(15).i(16),
         {11, 12, 13, 14, 15, 16, NS},
         -5,
         NS,
         0,
         -5},
        {13,
         0,
         Wire().str("u").flt(1.5f).i(10).i(11).i(12).i(13).i(14).i(15).i(16).i(17),
         {11, 12, 13, 14, 15, 16, 17},
         -5,
         NS,
         0,
         -5},
        {14,
         0,
         Wire().str("u").flt(1.5f).i(10).i(11).i(12).i(13).i(14).i(15).i(16).i(17).i(21),
         {11, 12, 13, 14, 15, 16, 17},
         -5,
         21,
         0,
         -5},
        // Version 34 without the flag: MAX_PEND_SLOTS, no MAX_PEND_JOBS, no
        // extension.
        {34, 0, plainBody("u"), {11, 12, 13, 14, 15, 16, 17}, -5, 21, 23, -5},
        {34,
         USER_INFO_HDR_EXT,
         Wire()
             .str("u")
             .flt(1.5f)
             .i(10)
             .i(11)
             .i(12)
             .i(13)
             .i(14)
             .i(15)
             .i(16)
             .i(17)
             .i(20)
             .bytes(ext)
             .i(23),
         {11, 12, 13, 14, 15, 16, 17},
         20,
         21,
         23,
         30},
        // Below version 34 the flag means nothing.
        {33,
         USER_INFO_HDR_EXT,
         Wire().str("u").flt(1.5f).i(10).i(11).i(12).i(13).i(14).i(15).i(16).i(17).i(21),
         {11, 12, 13, 14, 15, 16, 17},
         -5,
         21,
         0,
         -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
        NameBuf name;
        userInfoEnt e{};
        e.user = name.buf;
        e.maxPendJobs = e.ngpus = -5;  // left alone on the plain path
        unsigned pos = 0;
        Bytes wire = c.wire;
        ASSERT_TRUE(decodeRec(xdr_userInfoEnt, &e, wire, c.version, c.flags, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_STREQ(e.user, "u");
        EXPECT_EQ(e.procJobLimit, 1.5f);
        EXPECT_EQ(e.maxJobs, 10);
        std::vector<int> stats = {e.stat1, e.stat2, e.stat3, e.stat4, e.stat5, e.stat6, e.stat7};
        EXPECT_EQ(stats, c.stats);
        EXPECT_EQ(e.maxPendJobs, c.maxPendJobs);
        EXPECT_EQ(e.maxPendSlots, c.maxPendSlots);
        EXPECT_EQ(e.priority, c.priority);
        EXPECT_EQ(e.ngpus, c.ngpus);
        if (c.ngpus == 30) {
            EXPECT_EQ(e.numPendJobs, 22);
            EXPECT_EQ(e.nmigs_shared_jexcl, 36);
        }
    }
}

TEST(UserInfoEnt, EncodesBothPathsAndRoundTrips) {
    for (unsigned flags : {0u, USER_INFO_HDR_EXT}) {
        SCOPED_TRACE(flags);
        char name[] = "alice";
        userInfoEnt e = sampleEnt(name);
        bool ok = false;
        Bytes got = encodeRec(xdr_userInfoEnt, &e, 34, &ok, nullptr, flags);
        ASSERT_TRUE(ok);
        if (flags == 0) {
            EXPECT_EQ(got, Bytes(plainBody("alice")));
        }
        NameBuf buf;
        userInfoEnt back{};
        back.user = buf.buf;
        ASSERT_TRUE(decodeRec(xdr_userInfoEnt, &back, got, 34, flags));
        EXPECT_STREQ(back.user, "alice");
        EXPECT_EQ(back.maxPendSlots, 21);
        EXPECT_EQ(back.ngpus, flags != 0 ? 30 : 0);
        EXPECT_EQ(back.nmigs_shared_jexcl, flags != 0 ? 36 : 0);
        EXPECT_EQ(back.maxPendJobs, flags != 0 ? 20 : 0);
    }
}

TEST(UserInfoEnt, NameBounds) {
    for (size_t len : {size_t{512}, size_t{513}}) {
        SCOPED_TRACE(len);
        const std::string longName(len, 'n');
        NameBuf buf;
        userInfoEnt e{};
        e.user = buf.buf;
        Bytes wire = Wire().str(longName).flt(1).i(1).i(1);
        bool ok = decodeRec(xdr_userInfoEnt, &e, wire, 1);
        EXPECT_EQ(ok, len == 512);
        if (ok) {
            EXPECT_EQ(std::string(e.user), longName);
        }
    }
    userInfoEnt noBuffer{};
    EXPECT_FALSE(decodeRec(xdr_userInfoEnt, &noBuffer, Bytes(Wire().str("u").flt(1).i(1).i(1)), 1));
}

TEST(UserInfoReply, LongNamesTravelInTheSecondList) {
    std::string a(59, 'a'), b(61, 'b'), c = "ccc";
    std::vector<userInfoEnt> ents = {sampleEnt(a.data()), sampleEnt(b.data()), sampleEnt(c.data())};
    userInfoReply reply{7, 3, ents.data()};
    bool ok = false;
    Bytes got = encodeRec(xdr_userInfoReply, &reply, 34, &ok);
    ASSERT_TRUE(ok);
    Wire want;
    want.i(2).i(7).bytes(element(plainBody(a))).bytes(element(plainBody(c)));
    want.i(1).bytes(element(plainBody(b)));
    EXPECT_EQ(got, Bytes(want));
    EXPECT_EQ(ents[0].user, a.data());
    EXPECT_EQ(ents[1].user, c.data());
    EXPECT_EQ(ents[2].user, b.data());

    userInfoReply back{};
    ASSERT_TRUE(decodeRec(xdr_userInfoReply, &back, got, 34));
    ASSERT_EQ(back.numUsers, 3);
    EXPECT_EQ(back.statusWord, 7);
    EXPECT_EQ(std::string(back.users[0].user), a);
    EXPECT_EQ(std::string(back.users[1].user), c);
    EXPECT_EQ(std::string(back.users[2].user), b);
    EXPECT_EQ(back.users[2].priority, 23);
}

TEST(UserInfoReply, OlderPeerHasOnlyTheFirstList) {
    // Version 21: first count, status, the entries, nothing after.
    Wire body;
    body.str("u").flt(1.5f).i(10).i(11).i(12).i(13).i(14).i(15).i(16).i(17).i(21);
    Bytes wire = Wire().i(1).i(0).bytes(element(body));
    userInfoReply back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_userInfoReply, &back, wire, 21, 0, &pos));
    EXPECT_EQ(pos, wire.size());
    ASSERT_EQ(back.numUsers, 1);
    EXPECT_STREQ(back.users[0].user, "u");
    EXPECT_EQ(back.users[0].priority, 0);

    // An encoder for a version-21 peer leaves the long names out.
    std::string longName(60, 'l');
    std::vector<userInfoEnt> ents = {sampleEnt(longName.data())};
    userInfoReply reply{0, 1, ents.data()};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_userInfoReply, &reply, 21, &ok), Bytes(Wire().i(0).i(0)));
    EXPECT_TRUE(ok);
}

TEST(UserInfoReply, GrowingTheSecondListKeepsTheFirstNames) {
    // More entries than any other test asks for, so the second list grows
    // the storage in place.
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back(std::string(60, static_cast<char>('A' + i % 26)) + std::to_string(i));
    names.push_back("short");
    std::vector<userInfoEnt> ents;
    for (auto &n : names) ents.push_back(sampleEnt(n.data()));
    userInfoReply reply{0, static_cast<int>(ents.size()), ents.data()};
    bool ok = false;
    Bytes wire = encodeRec(xdr_userInfoReply, &reply, 34, &ok);
    ASSERT_TRUE(ok);
    userInfoReply back{};
    ASSERT_TRUE(decodeRec(xdr_userInfoReply, &back, wire, 34));
    ASSERT_EQ(back.numUsers, 41);
    EXPECT_STREQ(back.users[0].user, "short");
    for (int i = 0; i < 40; i++) EXPECT_EQ(std::string(back.users[i + 1].user), names[i]);
}

// A reply that fits the storage reuses its entries: what the new reply does
// not send must not show the earlier reply's figures.
TEST(UserInfoReply, ReusedEntriesShowOnlyTheNewReply) {
    char name[] = "first";
    std::vector<userInfoEnt> ents = {sampleEnt(name)};
    userInfoReply reply{0, 1, ents.data()};
    bool ok = false;
    Bytes withExt = encodeRec(xdr_userInfoReply, &reply, 34, &ok, nullptr, USER_INFO_HDR_EXT);
    ASSERT_TRUE(ok);
    userInfoReply back{};
    ASSERT_TRUE(decodeRec(xdr_userInfoReply, &back, withExt, 34, USER_INFO_HDR_EXT));
    ASSERT_EQ(back.numUsers, 1);
    EXPECT_EQ(back.users[0].ngpus, 30);
    EXPECT_EQ(back.users[0].maxPendJobs, 20);

    Wire body = plainBody("second");
    ASSERT_TRUE(
        decodeRec(xdr_userInfoReply, &back, Bytes(Wire().i(1).i(0).bytes(element(body)).i(0)), 34));
    ASSERT_EQ(back.numUsers, 1);
    EXPECT_STREQ(back.users[0].user, "second");
    EXPECT_EQ(back.users[0].ngpus, 0);
    EXPECT_EQ(back.users[0].numPendJobs, 0);
    EXPECT_EQ(back.users[0].maxPendJobs, 0);
    EXPECT_EQ(back.users[0].maxPendSlots, 21);
}

TEST(UserInfoReply, DamagedRepliesFail) {
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"huge first count", Wire().i(0x40000000).i(0)},
        {"negative first count", Wire().i(-1).i(0)},
        {"huge second count", Wire().i(0).i(0).i(0x40000000)},
        {"element shorter than its entry", Wire().i(1).i(0).i(8).str("u").flt(1).i(1).i(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        userInfoReply back{};
        EXPECT_FALSE(decodeRec(xdr_userInfoReply, &back, c.wire, 34));
    }
}

TEST(UserInfoEntExt, SizeAndFree) {
    userInfoEntExt ext{1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes wire = encodeWith([&](XDR *x) { return xdr_complex(x, &ext, userInfoEntExtInfo); });
    EXPECT_EQ(xdrsize_userInfoEntExt(&ext), static_cast<int>(wire.size()));
    EXPECT_EQ(xdrsize_userInfoEntExt(nullptr), 0);
    freeUserInfoEntExt(&ext);
    freeUserInfoEntExt(nullptr);
}

}  // namespace
