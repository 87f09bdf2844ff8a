// Tests of the job record sub-records: reserved resources, usage items,
// the virtual-machine record and network entries.
#include "batchlib/codec/job_subrecords_xdr.h"

#include <gtest/gtest.h>

#include "batchlib/codec/msg_size.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

TEST(RsvResEnt, SlotsIsRenamedOnlyForAnOldTarget) {
    for (int target : {-1, 25, 26}) {
        SCOPED_TRACE(target);
        setXdrEncodePeerVersion(target);
        float amounts[] = {1.0f, 2.0f};
        rsvResEnt ent{dupText("slots"), 2, amounts, 1};
        bool ok = false;
        Bytes got = encodeRec(xdr_rsvResEnt, &ent, 34, &ok);
        setXdrEncodePeerVersion(-1);
        ASSERT_TRUE(ok);
        const char *want = target == 25 ? "slot" : "slots";
        EXPECT_STREQ(ent.resName, want);
        EXPECT_EQ(got, Bytes(Wire().str(want).i(2).i(1).flt(1.0f).flt(2.0f)));
        free(ent.resName);

        rsvResEnt back{};
        ASSERT_TRUE(decodeRec(xdr_rsvResEnt, &back, got, 34));
        EXPECT_FLOAT_EQ(back.amounts[1], 2.0f);
        freeRec(xdr_rsvResEnt, &back);
    }
}

TEST(JRusageItem, SixtyFourBitAmountsFollowWhenFlagged) {
    jRusageItem item{};
    item.hostName = dupText("h");
    item.params.text = dupText("");  // the parameter list's text is required
    item.mem = 3000000;
    item.swap = 5000000000LL;  // does not fit the 32-bit word
    item.utime = 7;
    item.stime = 8;
    bool ok = false;
    ZQVHeader after{};
    Bytes got = encodeRec(xdr_jRusageItem, &item, 34, &ok, &after);
    ASSERT_TRUE(ok);
    EXPECT_NE(after.reserved0 & JRU_HDR_MEM64, 0);
    Bytes head = Wire().str("h").i(3000000).i(0).i(7).i(8).i(0).str("");
    ASSERT_GT(got.size(), head.size());
    EXPECT_EQ(Bytes(got.begin(), got.begin() + head.size()), head);
    Bytes tail = Wire().w(3000000).w(0).w(0x2A05F200).w(1);
    EXPECT_EQ(Bytes(got.end() - tail.size(), got.end()), tail);

    jRusageItem back{};
    ASSERT_TRUE(decodeRec(xdr_jRusageItem, &back, got, 34, JRU_HDR_MEM64));
    EXPECT_EQ(back.mem, 3000000);
    EXPECT_EQ(back.swap, 5000000000LL);
    EXPECT_EQ(back.utime, 7);
    freeRec(xdr_jRusageItem, &back);

    // Without the flag the 32-bit words are all a decoder reads.
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jRusageItem, &back, got, 34, 0, &pos));
    EXPECT_EQ(back.swap, 0);
    EXPECT_EQ(pos, got.size() - tail.size());
    freeRec(xdr_jRusageItem, &back);
    freeRec(xdr_jRusageItem, &item);
}

TEST(JRusageItem, Version23HasNoParameters) {
    jRusageItem item{};
    item.hostName = dupText("h");
    item.params.text = dupText("");
    bool ok = false;
    Bytes v23 = encodeRec(xdr_jRusageItem, &item, 23, &ok);
    Bytes v24 = encodeRec(xdr_jRusageItem, &item, 24, &ok);
    EXPECT_LT(v23.size(), v24.size());
    jRusageItem back{};
    ASSERT_TRUE(decodeRec(xdr_jRusageItem, &back, v23, 23, JRU_HDR_MEM64));
    EXPECT_EQ(back.params.count, 0);
    freeRec(xdr_jRusageItem, &back);
    freeRec(xdr_jRusageItem, &item);
}

TEST(IntStrEnt, WindowsTravelBeforeTheNetwork) {
    char id[] = "net0";
    intStrEnt ent{id, 4};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_intStrEnt, &ent, 34, &ok), Bytes(Wire().i(4).str("net0")));
}

TEST(TimedStrLists, OldPeerAndCutNames) {
    auto *rec = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
    unsigned pos = 1;
    ASSERT_TRUE(decodeRec(xdr_timedStrLists, rec, Bytes(Wire().i(1)), 24, 0, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(rec->vmHosts, nullptr);

    Wire full;
    full.i(2).i(10).i(20).i(2).i(1).str("req").str("vm1").str("vm2").str("h2");
    ASSERT_TRUE(decodeRec(xdr_timedStrLists, rec, full, 25));
    EXPECT_STREQ(rec->vmHosts[1], "vm2");
    EXPECT_STREQ(rec->hostList2[0], "h2");
    EXPECT_EQ(rec->imageSaveTime, 20);
    EXPECT_GE(xdrsize_timedStrLists(rec), static_cast<int>(Bytes(full).size()));
    freeRec(xdr_timedStrLists, rec);  // releases the record itself

    // The second name cut short: the record is released with the first name.
    rec = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
    Wire cut;
    cut.i(2).i(10).i(20).i(2).i(0).str("req").str("vm1").i(40);
    EXPECT_FALSE(decodeRec(xdr_timedStrLists, rec, cut, 25));
}

}  // namespace
