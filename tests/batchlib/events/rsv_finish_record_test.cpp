// Tests of the reservation finish record and its copy.
#include "batchlib/events/rsv_finish_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/event_entries.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

struct rsvTestStrings {
    char rsvId[6] = "user1";
    char name[3] = "nm";
    char window[10] = "8:00-9:00";
    char creator[4] = "ann";
    char unit[5] = "slot";
    char users[8] = "ann bob";
    char h1[3] = "h1";
    char h2[3] = "h2";
    rsvFinishAllocEnt alloc[2] = {{h1, 4}, {h2, 2}};
};

adrsvFinishLog rsvTestRecord(rsvTestStrings &s) {
    adrsvFinishLog r{};
    r.rsvReqTime = 1000;
    r.options = 3;
    r.uid = 1001;
    r.rsvId = s.rsvId;
    r.name = s.name;
    r.numReses = 2;
    r.alloc = s.alloc;
    r.timeWindow = s.window;
    r.duration = 0x100000010LL;  // beyond 32 bits: the line takes the low 32
    r.creator = s.creator;
    r.rsvUnit = s.unit;
    r.users = s.users;
    return r;
}

const char *const kRsvGolden =
    "\"EVENT_ADRSV_FINISH\" \"10.108\" 7 1000 3 1001 \"user1\" \"nm\" \"8:00-9:00\" \"ann\" 16 2 "
    "\"h1\" 4 \"h2\" 2 \"slot\" \"ann bob\"\n";

}  // namespace

TEST(RsvFinishRecord, GoldenLineReadsBackAndCopies) {
    rsvTestStrings s;
    logRec rec{};
    rec.type = 51;
    rec.eventTime = 7;
    rec.body.adrsvFinish = rsvTestRecord(s);
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, kRsvGolden);

    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const adrsvFinishLog &a = r.rec.body.adrsvFinish;
    EXPECT_EQ(a.rsvReqTime, 1000);
    EXPECT_EQ(a.options, 3);
    EXPECT_EQ(a.uid, 1001);
    EXPECT_STREQ(a.rsvId, "user1");
    EXPECT_STREQ(a.name, "nm");
    EXPECT_STREQ(a.timeWindow, "8:00-9:00");
    EXPECT_STREQ(a.creator, "ann");
    EXPECT_EQ(a.duration, 16);
    ASSERT_EQ(a.numReses, 2);
    EXPECT_STREQ(a.alloc[1].resName, "h2");
    EXPECT_EQ(a.alloc[1].count, 2);
    EXPECT_STREQ(a.rsvUnit, "slot");
    EXPECT_STREQ(a.users, "ann bob");

    // The copy owns its own strings and entries and writes the same line.
    logRec *copy = copyRsvFinishLogRec(&r.rec);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->version, "10.108");
    EXPECT_NE(copy->body.adrsvFinish.alloc, a.alloc);
    EXPECT_NE(copy->body.adrsvFinish.users, a.users);
    EXPECT_EQ(familyLineOf(*copy), line);
    freeAdrsvFinishRec(copy);
    EXPECT_EQ(copyRsvFinishLogRec(nullptr), nullptr);

    familyReadEveryCut(line);
}

TEST(RsvFinishRecord, VersionGatesAndEntries) {
    familyReadLine none(
        "\"EVENT_ADRSV_FINISH\" \"10.108\" 7 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 0 \"u\" \"us\"");
    ASSERT_EQ(none.rc, 0) << none.msg;
    EXPECT_EQ(none.rec.body.adrsvFinish.alloc, nullptr);
    EXPECT_STREQ(none.rec.body.adrsvFinish.rsvUnit, "u");

    familyReadLine old(
        "\"EVENT_ADRSV_FINISH\" \"9.12\" 7 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 0 \"u\" \"us\"");
    ASSERT_EQ(old.rc, 0) << old.msg;
    EXPECT_STREQ(old.rec.body.adrsvFinish.rsvUnit, "");
    EXPECT_STREQ(old.rec.body.adrsvFinish.users, "n");
    familyReadLine at(
        "\"EVENT_ADRSV_FINISH\" \"9.13\" 7 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 0 \"u\" \"us\"");
    ASSERT_EQ(at.rc, 0) << at.msg;
    EXPECT_STREQ(at.rec.body.adrsvFinish.users, "us");

    // Stopping after the second of three entries keeps the two read.
    familyReadLine two(
        "\"EVENT_ADRSV_FINISH\" \"10.108\" 7 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 3 \"a\" 1 \"b\" 2");
    EXPECT_EQ(two.err, ZJQE_EVENT_FORMAT);
    EXPECT_NE(two.msg.find(": resName"), std::string::npos) << two.msg;
    ASSERT_EQ(two.rec.body.adrsvFinish.numReses, 3);
    EXPECT_STREQ(two.rec.body.adrsvFinish.alloc[1].resName, "b");
    EXPECT_EQ(two.rec.body.adrsvFinish.alloc[2].resName, nullptr);
}

TEST(RsvFinishRecord, FailuresNameTheirFields) {
    const std::string head = "\"EVENT_ADRSV_FINISH\" \"10.108\" 7";
    struct {
        std::string body;
        const char *diag;
    } cases[] = {
        {" 1 2", ": First 3 fields: rsvReqTime options uid"},
        {" 1 2 3", ": rsvId"},
        {" 1 2 3 \"i\" \"n\" \"w\"", ": creator"},
        {" 1 2 3 \"i\" \"n\" \"w\" \"c\" 5", ": duration numReses"},
        {" 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 2 \"a\" 1 \"b\" x", ": alloc[1].count"},
        {" 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 0", ": rsvUnit"},
        {" 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 0 \"u\"", ": users"},
        {" 1 2 3 \"i\" \"n\" \"w\" \"c\" 5 999999999 \"a\" 1", ": resName"},
    };
    for (const auto &c : cases) {
        familyReadLine r(head + c.body);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.body;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.body << " -> " << r.msg;
    }
    adrsvFinishLog rec{};
    EXPECT_EQ(readAdrsvFinish(nullptr, &rec), ZJQE_SYS_CALL);
    char text[] = " 1";
    EXPECT_EQ(readAdrsvFinish(text, nullptr), ZJQE_SYS_CALL);
}

TEST(RsvFinishRecord, AFailedLineEndFailsTheWrite) {
    rsvTestStrings s;
    const adrsvFinishLog rec = rsvTestRecord(s);
    // A file with room for the body but not for its line end.
    std::string body =
        std::string(kRsvGolden).substr(std::strlen("\"EVENT_ADRSV_FINISH\" \"10.108\" 7"));
    body.pop_back();
    evrec_test::limitedSink sink{"", body.size()};
    FILE *fp = evrec_test::openLimitedSink(&sink);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(writeAdrsvFinish(fp, &rec), ZJQE_SYS_CALL);
    std::fclose(fp);
    EXPECT_EQ(sink.taken, body);

    EXPECT_EQ(writeAdrsvFinish(nullptr, &rec), ZJQE_SYS_CALL);
    adrsvFinishLog missing = rec;
    missing.alloc[0].resName = nullptr;
    int err = 0;
    logRec line{};
    line.type = 51;
    line.body.adrsvFinish = missing;
    EXPECT_EQ(familyLineOf(line, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);
}
