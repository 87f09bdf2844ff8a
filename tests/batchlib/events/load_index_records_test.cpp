// Tests of the unfulfilled-request and load-index records.
#include "batchlib/events/load_index_records.h"

#include <gtest/gtest.h>

#include <string>

#include "batchlib/reasons/pend_reason_text.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

TEST(LoadIndexRecords, GoldenLinesReadBack) {
    logRec un{};
    un.type = 9;
    un.eventTime = 6;
    un.body.unfulfill = {42, 1, 9, 15, 2, 0x100000003LL, 1, 4};
    const std::string unLine = familyLineOf(un);
    EXPECT_EQ(unLine, "\"UNFULFILL\" \"10.108\" 6 42 1 9 15 2 3 1 4\n");

    char r15s[] = "r15s", r1m[] = "r1m", r15m[] = "r15m";
    char *names[] = {r15s, r1m, r15m};
    logRec li{};
    li.type = 11;
    li.eventTime = 6;
    li.body.loadIndex = {3, names};
    const std::string liLine = familyLineOf(li);
    EXPECT_EQ(liLine, "\"LOAD_INDEX\" \"10.108\" 6 3 \"r15s\" \"r1m\" \"r15m\"\n");
    li.body.loadIndex = {0, nullptr};
    const std::string liEmpty = familyLineOf(li);
    EXPECT_EQ(liEmpty, "\"LOAD_INDEX\" \"10.108\" 6 0\n");

    familyReadLine u(unLine);
    ASSERT_EQ(u.rc, 0) << u.msg;
    EXPECT_EQ(u.rec.body.unfulfill.sig1, 15);
    EXPECT_EQ(u.rec.body.unfulfill.chkPeriod, 3);
    EXPECT_EQ(u.rec.body.unfulfill.notModified, 1);
    EXPECT_EQ(u.rec.body.unfulfill.idx, 4);

    familyReadLine l(liLine);
    ASSERT_EQ(l.rc, 0) << l.msg;
    ASSERT_EQ(l.rec.body.loadIndex.nIdx, 3);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(l.rec.body.loadIndex.name[i], names[i]);
    // The record is the name table of the pending-reason texts.
    const std::string text = getLoadIndexReasonText(1, 2001, &l.rec.body.loadIndex);
    EXPECT_NE(text.find("r1m"), std::string::npos) << text;

    familyReadLine e(liEmpty);
    ASSERT_EQ(e.rc, 0) << e.msg;
    EXPECT_EQ(e.rec.body.loadIndex.nIdx, 0);
    EXPECT_EQ(familyLineOf(e.rec), liEmpty);

    for (const std::string &line : {unLine, liLine, liEmpty}) familyReadEveryCut(line);
}

TEST(LoadIndexRecords, GatesAndFailures) {
    familyReadLine v3("\"UNFULFILL\" \"3\" 6 1 2 3 4 5 6 7");
    ASSERT_EQ(v3.rc, 0) << v3.msg;
    EXPECT_EQ(v3.rec.body.unfulfill.idx, 0);
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"UNFULFILL\" \"3.1\" 6 1 2 3 4 5 6 7", ": idx"},
        {"\"UNFULFILL\" \"10.108\" 6 1 2 3 4 5 6",
         ":7]: First 7 fields: jobId notSwitched sig sig1 sig1Flags chkPeriod notModified"},
        {"\"LOAD_INDEX\" \"10.108\" 6 x", ": nIdx"},
        {"\"LOAD_INDEX\" \"10.108\" 6 2 \"a\" \"b", ": name[i]"},
        {"\"LOAD_INDEX\" \"10.108\" 6 99999999 \"a\" \"b\"", ": name[i]"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    // Three names announced, two present: the count stays, the third is empty.
    familyReadLine two("\"LOAD_INDEX\" \"10.108\" 6 3 \"r15s\" \"r1m\"");
    EXPECT_EQ(two.err, ZJQE_EVENT_FORMAT);
    EXPECT_NE(two.msg.find(": name[i]"), std::string::npos) << two.msg;
    ASSERT_EQ(two.rec.body.loadIndex.nIdx, 3);
    EXPECT_STREQ(two.rec.body.loadIndex.name[1], "r1m");
    EXPECT_EQ(two.rec.body.loadIndex.name[2], nullptr);
    familyReadLine neg("\"LOAD_INDEX\" \"10.108\" 6 -1");
    EXPECT_EQ(neg.err, ZJQE_NO_MEM);
    EXPECT_EQ(neg.rec.body.loadIndex.nIdx, 0);
}
