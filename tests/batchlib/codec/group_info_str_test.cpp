// Tests of the group information reply with a text: an older peer's empty
// reply, the text's forms, the element around the groups and the size.
#include "batchlib/codec/group_info_str_xdr.h"

#include <gtest/gtest.h>

#include "batchlib/codec/group_info_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

TEST(GroupInfoStrReply, OlderPeerSendsNothing) {
    groupInfoReply groups{};
    groups.numGroups = 5;
    char mine[] = "kept";
    groupInfoStrReply rec{&groups, mine};
    unsigned pos = 1;
    ASSERT_TRUE(decodeRec(xdr_groupInfoStrReply, &rec, Bytes(Wire().str("x")), 21, 0, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(groups.numGroups, 0);
    EXPECT_EQ(rec.text, mine);
    bool ok = false;
    groups.numGroups = 5;
    EXPECT_TRUE(encodeRec(xdr_groupInfoStrReply, &rec, 21, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(groups.numGroups, 0);
}

TEST(GroupInfoStrReply, TextThenGroupsInOneElement) {
    char name[] = "hg1", members[] = "hostA";
    groupInfoRec g{name, members, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0};
    groupInfoReply groups{1, &g};
    groupInfoStrReply rec{&groups, nullptr};
    bool ok = false;
    Bytes got = encodeRec(xdr_groupInfoStrReply, &rec, 34, &ok);
    ASSERT_TRUE(ok);
    Bytes entry = Wire().str("hg1").str("hostA").i(0).i(0).str("").i(0).i(0);
    Bytes inner = Wire().i(1).i(static_cast<int>(entry.size()) + 4).bytes(entry);
    EXPECT_EQ(got, Bytes(Wire().i(0).i(static_cast<int>(inner.size()) + 4).bytes(inner)));
    EXPECT_LE(static_cast<int>(got.size()), xdrsize_groupInfoStrReply(&rec));

    groupInfoReply backGroups{};
    groupInfoStrReply back{&backGroups, nullptr};
    ASSERT_TRUE(decodeRec(xdr_groupInfoStrReply, &back, got, 34));
    ASSERT_NE(back.text, nullptr);
    EXPECT_STREQ(back.text, "");  // a null text comes back allocated and empty
    ASSERT_EQ(backGroups.numGroups, 1);
    EXPECT_STREQ(backGroups.groupEntries[0].memberList, "hostA");
    freeRec(xdr_groupInfoStrReply, &back);
    EXPECT_EQ(back.text, nullptr);
    EXPECT_EQ(backGroups.groupEntries, nullptr);

    groupInfoStrReply noReply{nullptr, nullptr};
    EXPECT_FALSE(decodeRec(xdr_groupInfoStrReply, &noReply, got, 34));
    // A cut in the groups leaves the text for the free.
    Bytes cut(got.begin(), got.end() - 4);
    EXPECT_FALSE(decodeRec(xdr_groupInfoStrReply, &back, cut, 34));
    EXPECT_NE(back.text, nullptr);
    freeRec(xdr_groupInfoStrReply, &back);
}

TEST(GroupInfoStrReply, Size) {
    groupInfoStrReply none{nullptr, nullptr};
    EXPECT_EQ(xdrsize_groupInfoStrReply(&none), 32);
    char text[] = "abcd";
    groupInfoReply groups{0, nullptr};
    groupInfoStrReply withText{&groups, text};
    // 16 + 12 + 4 + the empty reply's 20 = 52, rounded down, plus 4.
    EXPECT_EQ(xdrsize_groupInfoStrReply(&withText), 56);
    EXPECT_EQ(xdrsize_groupInfoStrReply(nullptr), 0);
}

}  // namespace
