// Tests of the calendar records.
#include "batchlib/events/calendar_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

TEST(CalendarRecords, AllFourTypesWriteUserIdFirstAndReadBack) {
    char name[] = "cal1";
    char desc[] = "";
    char expr[] = "(* * 1) \"a\"";
    struct {
        int type;
        const char *head;
    } types[] = {{19, "CAL_NEW"}, {20, "CAL_MODIFY"}, {21, "CAL_DELETE"}, {36, "CAL_UNDELETE"}};
    for (const auto &t : types) {
        logRec rec{};
        rec.type = t.type;
        rec.eventTime = 7;
        rec.body.calendar = {3, 1001, name, desc, expr};
        const std::string line = familyLineOf(rec);
        EXPECT_EQ(line, std::string("\"") + t.head +
                            "\" \"10.108\" 7 1001 3 \"cal1\" \"\" \"(* * 1) \"\"a\"\"\"\n");
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        EXPECT_EQ(r.rec.type, t.type);
        EXPECT_EQ(r.rec.body.calendar.userId, 1001);
        EXPECT_EQ(r.rec.body.calendar.options, 3);
        EXPECT_STREQ(r.rec.body.calendar.name, "cal1");
        ASSERT_NE(r.rec.body.calendar.desc, nullptr);  // "" is an empty heap string
        EXPECT_STREQ(r.rec.body.calendar.desc, "");
        EXPECT_STREQ(r.rec.body.calendar.calExpr, expr);
        familyReadEveryCut(line);
    }
}

TEST(CalendarRecords, FailuresNameTheirField) {
    struct {
        const char *body;
        const char *diag;
    } cases[] = {
        {" 1001", ": First 2 fields: userId options"},
        {" x 3", ": First 2 fields: userId options"},
        {" 1001 3", ": name"},
        {" 1001 3 \"n", ": name"},
        {" 1001 3 \"n\"", ": desc"},
        {" 1001 3 \"n\" \"d\"", ": calExpr"},
    };
    for (const auto &c : cases) {
        familyReadLine r(std::string("\"CAL_NEW\" \"10.108\" 7") + c.body);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.body;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << r.msg;
    }
    // What was read before the failure stays for the release.
    familyReadLine r("\"CAL_NEW\" \"10.108\" 7 1001 3 \"n\" \"d\"");
    EXPECT_STREQ(r.rec.body.calendar.name, "n");
    EXPECT_STREQ(r.rec.body.calendar.desc, "d");
    EXPECT_EQ(r.rec.body.calendar.calExpr, nullptr);
}

TEST(CalendarRecords, MissingStringFailsTheWrite) {
    char text[] = "x";
    logRec rec{};
    rec.type = 19;
    rec.body.calendar = {0, 1, text, nullptr, text};
    int err = 0;
    EXPECT_EQ(familyLineOf(rec, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);
}
