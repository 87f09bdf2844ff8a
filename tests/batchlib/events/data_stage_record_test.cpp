// Tests of the data-staging record.
#include "batchlib/events/data_stage_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// These are writable arrays because the record members and the host lists take char *, which a
// string literal does not convert to. The records built in these tests only borrow them, so such a
// record must not be handed to freeDataStageLog.
char dstgHostA[] = "hostA";
char dstgHostB[] = "hostB";
char dstgUser[] = "alice";
char dstgIn[] = "in.sh";
char dstgOut[] = "out.sh";
char dstgName[] = "/data/in 1";
char dstgHash[] = "abc";

// Fills the members that lines of each layout carry and leaves the rest zero or null, so a test
// adds just what its state needs. The state picks the layout: 2 writes the hosts and staging
// commands, 3 the list of files, and 1 stands for the short form.
logRec dstgRec(std::int32_t state) {
    logRec rec{};
    rec.type = 84;
    rec.eventTime = 9;
    jobDataStageLog &d = rec.body.jobDataStage;
    d.jobId = 1234;
    d.idx = 5;
    d.id = 3;
    d.flags = 8;
    d.state = state;
    // Above 32 bits on purpose: cut to its low 32 bits this id would come back as 705032704, so a
    // narrowing writer or reader shows up in the comparisons.
    d.stageJobId = 5000000000LL;
    d.stageJobExitStatus = 1;
    d.exitStatus = 2;
    return rec;
}

// Runs the body writer alone, without name, version and time, against a sink that accepts limit
// bytes. The result is taken before fclose, so a writer that leaves a failed write to be noticed
// at close does not pass. The text is copied after fclose, when stdio has handed over what it
// still buffered.
int dstgWriteLimited(const jobDataStageLog &body, std::size_t limit, std::string *taken) {
    evrec_test::limitedSink sink{"", limit};
    FILE *fp = evrec_test::openLimitedSink(&sink);
    const int rc = writeJobDataStage(fp, &body);
    std::fclose(fp);
    *taken = sink.taken;
    return rc;
}

}  // namespace

TEST(DataStageRecord, GoldenLinesOfTheThreeLayouts) {
    // The options are a global shared with other tests, so the old value is put back at the end.
    const int savedOptions = eventLogOptions;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    // The repeated name makes the short form visible: three hosts are written as 2 "2*hostA"
    // "hostB", where the leading 2 counts the written names and not the hosts.
    char *hosts[] = {dstgHostA, dstgHostA, dstgHostB};
    // The first entry shows two widths. Its size 4294967296 is kept in full, while its time
    // 0x1000000FF is written as 255, the low 32 bits. The negative values of the second entry must
    // survive as they are.
    stinFile files[] = {
        {1, dstgHostA, dstgName, dstgHash, 4294967296LL, 0x1000000FFLL},
        {0, dstgHostB, dstgName, dstgHash, -1, -5},
    };

    // Any state but 2 and 3: fields 1-5 and 12-14 only, whatever else the
    // record holds.
    logRec one = dstgRec(1);
    one.body.jobDataStage.nHosts = 3;
    one.body.jobDataStage.hosts = hosts;
    one.body.jobDataStage.nStinFile = 2;
    one.body.jobDataStage.stinFile = files;
    logRec two = dstgRec(2);
    // A reference into two, used again at the end of the test to take the hosts away and write the
    // same record once more.
    jobDataStageLog &t = two.body.jobDataStage;
    t.nHosts = 3;
    t.hosts = hosts;
    t.userName = dstgUser;
    t.minSize = 10;
    t.size = 8589934592LL;
    t.stageInCmd = dstgIn;
    t.stageOutCmd = dstgOut;
    logRec three = dstgRec(3);
    three.body.jobDataStage.nStinFile = 2;
    three.body.jobDataStage.stinFile = files;

    // After the state the layouts differ. In the second line "2 2" is the state and then the count
    // of written names. In the third, "3 5000000000 1 2 2 1" is the state, the staging job with
    // its two statuses, the file count 2, and the options 1 of the first file.
    const std::string lines[] = {
        "\"JOB_DATA_STAGE\" \"10.108\" 9 1234 5 3 8 1 5000000000 1 2\n",
        "\"JOB_DATA_STAGE\" \"10.108\" 9 1234 5 3 8 2 2 \"2*hostA\" \"hostB\" \"alice\" 10 "
        "8589934592 \"in.sh\" \"out.sh\" 5000000000 1 2\n",
        "\"JOB_DATA_STAGE\" \"10.108\" 9 1234 5 3 8 3 5000000000 1 2 2 1 \"hostA\" \"/data/in 1\" "
        "\"abc\" 4294967296 255 0 \"hostB\" \"/data/in 1\" \"abc\" -1 -5\n",
    };
    const logRec *recs[] = {&one, &two, &three};
    // Each record is written, read back and written again. The second writing must give the same
    // line, which catches a member that the reader drops or puts in the wrong place.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(familyLineOf(*recs[i]), lines[i]);
        familyReadLine back(lines[i]);
        ASSERT_EQ(back.rc, 0) << back.msg;
        EXPECT_EQ(familyLineOf(back.rec), lines[i]);
        EXPECT_EQ(back.rec.body.jobDataStage.stageJobId, 5000000000LL);
        familyReadEveryCut(lines[i]);
    }

    // Although the record behind this line had hosts and files set, the reader finds none of them
    // and leaves counts at zero and pointers null.
    familyReadLine a(lines[0]);
    EXPECT_EQ(a.rec.body.jobDataStage.nHosts, 0);
    EXPECT_EQ(a.rec.body.jobDataStage.userName, nullptr);
    EXPECT_EQ(a.rec.body.jobDataStage.nStinFile, 0);
    familyReadLine b(lines[1]);
    const jobDataStageLog &rb = b.rec.body.jobDataStage;
    // The count after reading is 3 and not the 2 of the line, because "2*hostA" is expanded. It is
    // asserted since the next lines index the array by it.
    ASSERT_EQ(rb.nHosts, 3);
    EXPECT_STREQ(rb.hosts[0], "hostA");
    EXPECT_STREQ(rb.hosts[1], "hostA");
    EXPECT_STREQ(rb.hosts[2], "hostB");
    EXPECT_EQ(rb.size, 8589934592LL);
    EXPECT_STREQ(rb.stageOutCmd, "out.sh");
    familyReadLine c(lines[2]);
    const jobDataStageLog &rc = c.rec.body.jobDataStage;
    ASSERT_EQ(rc.nStinFile, 2);
    EXPECT_EQ(rc.stinFile[0].size, 4294967296LL);
    EXPECT_EQ(rc.stinFile[0].modifyTime, 255);  // the low 32 bits
    EXPECT_EQ(rc.stinFile[1].modifyTime, -5);
    EXPECT_STREQ(rc.stinFile[1].host, "hostB");
    EXPECT_STREQ(rc.stinFile[1].name, "/data/in 1");

    // With no hosts the count alone is written, and nothing is expanded.
    t.nHosts = 0;
    // A null array must be accepted together with a zero count. The same pointer with a count
    // above zero would be an error.
    t.hosts = nullptr;
    const std::string none = familyLineOf(two);
    EXPECT_EQ(none,
              "\"JOB_DATA_STAGE\" \"10.108\" 9 1234 5 3 8 2 0 \"alice\" 10 8589934592 \"in.sh\" "
              "\"out.sh\" 5000000000 1 2\n");
    familyReadLine d(none);
    ASSERT_EQ(d.rc, 0) << d.msg;
    EXPECT_EQ(d.rec.body.jobDataStage.nHosts, 0);
    EXPECT_EQ(d.rec.body.jobDataStage.hosts, nullptr);
    eventLogOptions = savedOptions;
}

TEST(DataStageRecord, ReadsAndRefusals) {
    // Each case is head, the state digit, the part under test and often tail. The head ends in a
    // space so that the state can follow directly, and the tail starts with one.
    const std::string head = "\"JOB_DATA_STAGE\" \"10.108\" 9 1234 5 3 8 ";
    const std::string tail = " 5000000000 1 2";
    const struct {
        std::string line;
        int err;
        // The count the reader leaves behind, on failure too. An entry that lacks its options or a
        // string stays counted, so "2" with one full entry gives 2. An entry that lacks its size
        // or time is taken off again, which gives 1.
        int nStinFile;
        const char *msg;
    } cases[] = {
        // A files line without entries, or with a count below 1, has none.
        {head + "3" + tail, 0, 0, ""},
        {head + "3" + tail + " 0", 0, 0, ""},
        {head + "3" + tail + " -4 1 \"h\"", 0, 0, ""},
        {head + "3" + tail + " x", 0, 0, ""},
        {head + "3" + tail + " 1 1 \"h\" \"n\"", ZJQE_EVENT_FORMAT, 1, "stinFile[0].hash"},
        {head + "3" + tail + " 1 1 \"h\"", ZJQE_EVENT_FORMAT, 1, "stinFile[0].name"},
        {head + "3" + tail + " 1 1", ZJQE_EVENT_FORMAT, 1, "stinFile[0].host"},
        {head + "3" + tail + " 2 1 \"h\" \"n\" \"x\" 1 2", ZJQE_EVENT_FORMAT, 2,
         "] data staging options stinFile[1].options"},
        // An entry without its size and time is dropped with its strings.
        {head + "3" + tail + " 2 1 \"h\" \"n\" \"x\" 1 2 0 \"h\" \"n\" \"x\" 7", ZJQE_EVENT_FORMAT,
         1, "] stinFile[1].size stinFile[1].modifyTime"},
        {head + "2 1 \"h\" \"u\" 1 2 \"i\" \"o\"" + tail, 0, 0, ""},
        {head + "2 -3 \"u\" 1 2 \"i\" \"o\"" + tail, 0, 0, ""},
        {head + "2 2 \"h\"", ZJQE_EVENT_FORMAT, 0, "hosts[1]"},
        {head + "2", ZJQE_EVENT_FORMAT, 0, ": nHosts"},
        {head + "2 1 \"h\"", ZJQE_EVENT_FORMAT, 0, "userName"},
        {head + "2 1 \"h\" \"u\" 1", ZJQE_EVENT_FORMAT, 0, ": minSize size"},
        {head + "2 1 \"h\" \"u\" 1 2", ZJQE_EVENT_FORMAT, 0, "stageInCmd"},
        {head + "2 1 \"h\" \"u\" 1 2 \"i\"", ZJQE_EVENT_FORMAT, 0, "stageOutCmd"},
        {head + "2 1 \"h\" \"u\" 1 2 \"i\" \"o\"", ZJQE_EVENT_FORMAT, 0, ": stageJobId"},
        {head + "1 5000000000 1", ZJQE_EVENT_FORMAT, 0, ": stageJobExitStatus exitStatus"},
        {"\"JOB_DATA_STAGE\" \"10.108\" 9 1234 5 3 8", ZJQE_EVENT_FORMAT, 0,
         ": First 5 fields: jobId idx id flags state"},
    };
    // Two cases are looked up again by their index after this loop, so rows added in front of them
    // shift those lookups.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_EQ(r.rec.body.jobDataStage.nStinFile, c.nStinFile);
        if (c.err == 0) {
            // For a line that is accepted the msg column is not compared. It is enough that the
            // message reports no offset of a faulty field.
            EXPECT_EQ(r.msg.find("offset"), std::string::npos) << r.msg;
        } else {
            EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        }
    }

    // Index 8 is the line whose second entry ends after the 7. The first entry stays complete. The
    // second slot can still be looked at, since the array was made for the announced two, but its
    // strings must be null.
    familyReadLine dropped(cases[8].line);
    const jobDataStageLog &d = dropped.rec.body.jobDataStage;
    EXPECT_STREQ(d.stinFile[0].hash, "x");
    EXPECT_EQ(d.stinFile[1].host, nullptr);
    EXPECT_EQ(d.stinFile[1].hash, nullptr);
    // Index 10 announces -3 hosts. That reads as no hosts, and the fields after it are still taken
    // from their right places.
    familyReadLine negative(cases[10].line);
    EXPECT_EQ(negative.rec.body.jobDataStage.hosts, nullptr);
    EXPECT_STREQ(negative.rec.body.jobDataStage.stageInCmd, "i");
}

TEST(DataStageRecord, WriterFailsWith54) {
    char *hosts[] = {dstgHostA};
    stinFile file{1, dstgHostA, dstgName, dstgHash, 2, 3};
    logRec two = dstgRec(2);
    jobDataStageLog &t = two.body.jobDataStage;
    t.nHosts = 1;
    t.hosts = hosts;
    t.userName = dstgUser;
    t.stageInCmd = dstgIn;
    t.stageOutCmd = dstgOut;
    logRec three = dstgRec(3);
    three.body.jobDataStage.nStinFile = 1;
    three.body.jobDataStage.stinFile = &file;

    std::string taken;
    for (const logRec *rec : {&two, &three}) {
        const std::string whole = familyLineOf(*rec);
        // The whole line starts with name, version and time, which the body writer does not
        // produce. Cutting at " 1234", the job id with its leading space, leaves exactly what that
        // writer should give, line end included.
        const std::string body = whole.substr(whole.find(" 1234"));
        // Each length short of the body must be reported, down to the one that lacks just the line
        // end. The exact length then succeeds, so the failures come from the limit and not from
        // the record.
        for (std::size_t limit = 0; limit < body.size(); ++limit)
            EXPECT_EQ(dstgWriteLimited(rec->body.jobDataStage, limit, &taken), ZJQE_SYS_CALL)
                << limit;
        EXPECT_EQ(dstgWriteLimited(rec->body.jobDataStage, body.size(), &taken), 0);
        EXPECT_EQ(taken, body);
    }

    // A missing string of the state's part fails; of another state's part
    // it is not written.
    for (char **member : {&t.userName, &t.stageInCmd, &t.stageOutCmd}) {
        // Put back after the check, so that one string at a time is missing and each failure
        // belongs to a single member.
        char *saved = *member;
        *member = nullptr;
        // 4096 bytes are more than the line needs, so the failure can come only from the null
        // string.
        EXPECT_EQ(dstgWriteLimited(t, 4096, &taken), ZJQE_SYS_CALL);
        *member = saved;
    }
    for (char **member : {&file.host, &file.name, &file.hash}) {
        char *saved = *member;
        *member = nullptr;
        EXPECT_EQ(dstgWriteLimited(three.body.jobDataStage, 4096, &taken), ZJQE_SYS_CALL);
        *member = saved;
    }
    // The count is still 1 here, so a missing array must fail like a missing string.
    three.body.jobDataStage.stinFile = nullptr;
    EXPECT_EQ(dstgWriteLimited(three.body.jobDataStage, 4096, &taken), ZJQE_SYS_CALL);
    // The same record under state 3: its host and the null user name no longer matter, and the
    // file count, zero since dstgRec, is written as the final 0.
    t.state = 3;
    t.userName = nullptr;
    EXPECT_EQ(dstgWriteLimited(t, 4096, &taken), 0);
    EXPECT_EQ(taken, " 1234 5 3 8 3 5000000000 1 2 0\n");

    // The release function must accept a zeroed body and a null pointer. There is no result to
    // compare, so the calls pass by returning.
    jobDataStageLog empty{};
    freeDataStageLog(&empty);
    freeDataStageLog(nullptr);
}
