// The finished-reservation event record filled from the table.
#include "batchlib/rsv/rsv_finish_fill.h"

#include <gtest/gtest.h>

#include "batchlib/events/rsv_finish_record.h"
#include "tests/batchlib/rsv/rsv_test_support.h"

namespace {

// Fills an adrsvFinishLog from a live table entry and checks the copied fields, then fills the
// same record again under other clock and activeTime values to show how the duration is bounded.
// Each successful fill is followed by freeAdrsvFinishLog before the record is used again.
class RsvFinishFillTest : public rsvtest::RsvTableTest {};

TEST_F(RsvFinishFillTest, RecordCopiesTheReservation) {
    daemon.addHost("h1", 4);
    rsvtest::AddReq add({"h1"}, "1735812000-1735819200", 2, 2);
    add.userText = "carol bob";
    add.req.name = add.userText.data();
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "carol", 1003);
    ASSERT_NE(ent, nullptr);
    adrsvFinishLog rec{};
    // An unknown id and a null record both give -1, and nothing is released after either.
    EXPECT_EQ(fillRsvFinishLog(&rec, tbl, "nobody#1"), -1);
    EXPECT_EQ(fillRsvFinishLog(nullptr, tbl, "carol#0"), -1);
    // Active from 10:30 and finished at its end, 12:00.
    ent->activeTime = 1735813800;
    fakes::RsvFakeDaemon::setNow(1735822800);
    ASSERT_EQ(fillRsvFinishLog(&rec, tbl, "carol#0"), 0);
    EXPECT_EQ(rec.rsvReqTime, rsvtest::kNow);
    EXPECT_EQ(rec.uid, 1003);
    EXPECT_STREQ(rec.rsvId, "carol#0");
    // The request text "carol bob" is kept sorted, so the name is "bob" although carol is the
    // creator.
    EXPECT_STREQ(rec.name, "bob");
    ASSERT_EQ(rec.numReses, 1);
    EXPECT_STREQ(rec.alloc[0].resName, "h1");
    EXPECT_EQ(rec.alloc[0].count, 2);
    EXPECT_STREQ(rec.timeWindow, "1735812000-1735819200");
    // At 13:00 the reservation is an hour past its end, so the duration stops at 12:00: 5400
    // seconds, not 9000.
    EXPECT_EQ(rec.duration, 1735819200 - 1735813800);
    EXPECT_STREQ(rec.creator, "carol");
    EXPECT_STREQ(rec.rsvUnit, "");
    EXPECT_STREQ(rec.users, "bob carol");
    freeAdrsvFinishLog(&rec);
    // Still running: up to now.
    fakes::RsvFakeDaemon::setNow(1735815600);
    ASSERT_EQ(fillRsvFinishLog(&rec, tbl, "carol#0"), 0);
    EXPECT_EQ(rec.duration, 1800);
    freeAdrsvFinishLog(&rec);
    // Zero means the reservation was never active, so the duration is 0 instead of now minus zero.
    ent->activeTime = 0;
    ASSERT_EQ(fillRsvFinishLog(&rec, tbl, "carol#0"), 0);
    EXPECT_EQ(rec.duration, 0);
    freeAdrsvFinishLog(&rec);
}

}  // namespace
