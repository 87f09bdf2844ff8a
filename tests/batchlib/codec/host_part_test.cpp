// Tests of the host partition messages: name bounds, empty replies and
// partitions, the share entries' wire form, and release of the previous
// reply on the next decode.
#include "batchlib/codec/host_part_xdr.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// One share entry as a version-34 peer writes it without flag 0x1.
Wire shareElement(const std::string &name, int counter) {
    Wire body;
    // The wire order differs from the record: the integer 2 goes before 1.5 here, while
    // userShareEnt holds 1.5 first. Keep the distinct values, as they are what reveals two
    // exchanged members.
    body.str(name).i(counter).i(2).flt(1.5f).flt(2.5f).i(3).i(4).flt(3.5f);
    Bytes b = body;
    // The length covers its own word too. For the name "u0" the body is 8 + 7 * 4 = 36 bytes and
    // the length 40.
    return Wire().i(static_cast<int>(b.size()) + 4).bytes(b);
}

Wire partElement(const std::string &name, const std::string &hosts, int numUsers) {
    Wire body;
    body.str(name).str(hosts).i(numUsers);
    // The share entries follow their count directly, each with its own length word. They are named
    // u0, u1 and so on, with counters from 10 up, so the second is expected as "u1" with 11.
    for (int i = 0; i < numUsers; i++) body.bytes(shareElement("u" + std::to_string(i), 10 + i));
    Bytes b = body;
    return Wire().i(static_cast<int>(b.size()) + 4).bytes(b);
}

TEST(HostPartitionRec, NameBoundsAndEmptyShares) {
    struct Case {
        size_t nameLen;
        int numUsers;
        bool ok;
    } cases[] = {{60, 0, true}, {61, 0, false}, {1, 2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameLen << " " << c.numUsers);
        const std::string name(c.nameLen, 'p');
        Bytes elem = partElement(name, "hostA hostB", c.numUsers);
        // xdr_hostPartitionRec reads only the body, so the four bytes of the element's length word
        // are cut off. The length is for the routine that reads a list of partitions.
        Bytes body(elem.begin() + 4, elem.end());
        hostPartitionRec rec{};
        unsigned pos = 0;
        bool ok = decodeRec(xdr_hostPartitionRec, &rec, body, 34, 0, &pos);
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(pos, body.size());
            EXPECT_EQ(std::string(rec.hostPart), name);
            EXPECT_STREQ(rec.hostList, "hostA hostB");
            EXPECT_EQ(rec.numUsers, c.numUsers);
            EXPECT_EQ(rec.users == nullptr, c.numUsers == 0);
        }
        if (ok && c.numUsers > 0) {
            EXPECT_STREQ(rec.users[1].name, "u1");
            EXPECT_EQ(rec.users[1].counter1, 11);
            EXPECT_EQ(rec.users[1].value3, 3.5f);
            EXPECT_EQ(rec.users[1].value4, 0.0f);  // not sent without flag 0x1
        }
        // Runs after the refused name too: the free pass must cope with a half-decoded record and
        // leave both pointers null in either case.
        freeRec(xdr_hostPartitionRec, &rec);
        EXPECT_EQ(rec.hostList, nullptr);
        EXPECT_EQ(rec.users, nullptr);
    }
}

TEST(HostPartitionRec, EncodesTheShareEntries) {
    char host[] = "hostA", u0[] = "u0";
    // The last value, 9, has no counterpart in the expected bytes, because it is sent only with
    // flag 0x1. The encoder must leave it out without disturbing the rest.
    userShareEnt share{u0, 10, 1.5f, 2, 2.5f, 3, 4, 3.5f, 9.0f};
    hostPartitionRec rec{"hp1", host, 1, &share};
    bool ok = false;
    Bytes got = encodeRec(xdr_hostPartitionRec, &rec, 34, &ok);
    ASSERT_TRUE(ok);
    Bytes elem = partElement("hp1", "hostA", 1);
    EXPECT_EQ(got, Bytes(elem.begin() + 4, elem.end()));
}

TEST(HostPartReply, EmptyReplyIsTwoInts) {
    // The record holds the status word first, but the count leads on the wire, so {3, 0} is sent
    // as 0, 3.
    hostPartReply reply{3, 0, nullptr};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_hostPartReply, &reply, 34, &ok), Bytes(Wire().i(0).i(3)));
    EXPECT_TRUE(ok);
    hostPartReply back{};
    unsigned pos = 0;
    // The extra 99 must stay unread: a reply of no partitions ends after two words, at position 8.
    ASSERT_TRUE(decodeRec(xdr_hostPartReply, &back, Bytes(Wire().i(0).i(3).i(99)), 34, 0, &pos));
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(back.statusWord, 3);
    EXPECT_EQ(back.numHparts, 0);
}

// The sanitizer reports the first reply's texts and arrays as leaked, or a
// double free, if the second decode mishandles them.
TEST(HostPartReply, SecondDecodeReleasesTheFirst) {
    Bytes first =
        Wire().i(2).i(0).bytes(partElement("hp1", "a b", 2)).bytes(partElement("hp2", "c", 1));
    Bytes second = Wire().i(1).i(4).bytes(partElement("hp3", "d", 0));
    hostPartReply back{};
    ASSERT_TRUE(decodeRec(xdr_hostPartReply, &back, first, 34));
    ASSERT_EQ(back.numHparts, 2);
    EXPECT_STREQ(back.hparts[1].hostPart, "hp2");
    EXPECT_STREQ(back.hparts[0].users[1].name, "u1");
    // No free between the two decodes: the decoder itself must release what the record holds, so a
    // record passed in has to be zeroed or come from an earlier decode.
    ASSERT_TRUE(decodeRec(xdr_hostPartReply, &back, second, 34));
    ASSERT_EQ(back.numHparts, 1);
    EXPECT_STREQ(back.hparts[0].hostPart, "hp3");
    EXPECT_EQ(back.statusWord, 4);

    // A damaged reply releases what it decoded and keeps nothing.
    Bytes cut(first.begin(), first.end() - 4);
    EXPECT_FALSE(decodeRec(xdr_hostPartReply, &back, cut, 34));
    EXPECT_EQ(back.numHparts, 0);
    EXPECT_EQ(back.hparts, nullptr);
    ASSERT_TRUE(decodeRec(xdr_hostPartReply, &back, first, 34));
    freeRec(xdr_hostPartReply, &back);
    EXPECT_EQ(back.hparts, nullptr);
}

TEST(HostPartReply, DamagedCountsFail) {
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"huge partition count", Wire().i(0x40000000).i(0)},
        {"negative partition count", Wire().i(-2).i(0)},
        {"huge share count", Wire().i(1).i(0).i(24).str("hp").str("h").i(0x40000000)},
    };
    // The third case has a well-formed partition up to its share count: 4 + 8 + 8 + 4 = 24 bytes
    // as its length says, with no entry behind the count.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hostPartReply back{};
        EXPECT_FALSE(decodeRec(xdr_hostPartReply, &back, c.wire, 34));
        freeRec(xdr_hostPartReply, &back);
    }
}

}  // namespace
