// Tests of the job attribute, external message and attached data records.
#include "batchlib/events/ext_msg_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_scramble.h"
#include "tests/batchlib/events/record_lines.h"
#include "tests/batchlib/events/uid_lookup.h"
#include "tests/fakes/log_capture.h"
#include "winlib/user_map.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadLine;

namespace {

// Installs a user-ID lookup for the test; the process's comes back after.
class ExtMsgRecords : public ::testing::Test {
  protected:
    // This lookup succeeds and gives names made from the number: user ID 501 becomes "user501".
    void SetUp() override { lookup_.emplace(false); }
    void TearDown() override { lookup_.reset(); }
    // From here on every user-ID lookup fails.
    void failLookups() {
        // Ending the first lookup before the second is made keeps the two from overlapping.
        lookup_.reset();
        lookup_.emplace(true);
    }

  private:
    // Optional, so that a test can end the lookup and install another one midway.
    std::optional<evrec_test::uidLookup> lookup_;
};

// The inner quotes check the escaping: on the line each one is doubled, and reading must undo
// that.
char extMsgDesc[] = "disk \"low\"";
char extMsgFile[] = "/tmp/out.dat";

// Builds a message record whose desc points at a static array. The pointer therefore stays valid
// in the returned copy, but it is not heap memory. The two parameters are the fields that decide
// whether a notify level goes on the line.
logRec extMsgRecord(std::int32_t options, std::int32_t notifyLevel) {
    logRec rec{};
    rec.type = 47;
    rec.eventTime = 9;
    jobExternalMsgLog &m = rec.body.jobExternalMsg;
    m.jobId = 42;
    m.idx = 3;
    m.msgIdx = 1;
    m.desc = extMsgDesc;
    m.userId = 501;
    m.dataSize = 2147483647;
    m.postTime = 0x180000005LL;  // beyond 32 bits
    m.dataStatus = 6;
    std::strcpy(m.userName, "alice");
    m.options = options;
    m.nextStatusNo = 7;
    m.notify_level = notifyLevel;
    return rec;
}

// The body a writer makes of rec, through a memory stream; rc its result.
std::string extMsgBody(int (*writer)(FILE *, const logRec *), const logRec &rec, int *rc) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    *rc = writer(fp, &rec);
    // The buffer and length of a memory stream are only up to date after a flush or close, so the
    // close must come before the string is built. The buffer then belongs to the caller, who frees
    // it.
    std::fclose(fp);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

}  // namespace

// The blank before the line end is part of the format, and the reader must accept it.
TEST_F(ExtMsgRecords, AttributeLineEndsWithABlankAndReadsBack) {
    logRec rec{};
    rec.type = 46;
    rec.eventTime = 9;
    rec.body.jobSetAttr = {42, 3, 501, 8080};
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, "\"JOB_ATTR_SET\" \"10.108\" 9 42 3 501 8080 \n");
    familyReadLine r(line);
    // The fields are worth checking only after a successful read, so a failure ends the test here.
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobSetAttrLog &a = r.rec.body.jobSetAttr;
    EXPECT_EQ(a.jobId, 42);
    EXPECT_EQ(a.idx, 3);
    EXPECT_EQ(a.uid, 501);
    EXPECT_EQ(a.port, 8080);
}

// Bit 4 of options announces a notify level. With options 5 (4 + 1) and level 2, the line carries
// 5 and a final 2. Without the bit the level stays off the line, whatever the record holds.
TEST_F(ExtMsgRecords, NotifyLevelFollowsOnlyTheAnnouncingBit) {
    logRec rec = extMsgRecord(5, 2);
    const std::string first = familyLineOf(rec);
    // postTime 0x180000005 is written as its low 32 bits, 0x80000005.
    EXPECT_EQ(first,
              "\"JOB_EXT_MSG\" \"10.108\" 9 42 3 1 501 2147483647 -2147483643 6 "
              "\"disk \"\"low\"\"\" \"alice\" 5 7 2\n");
    // The writer took the bit out of the caller's record.
    EXPECT_EQ(rec.body.jobExternalMsg.options, 1);
    // Writing the same record again gives a different line: options is now 1, so the level 2 still
    // in the record is left out.
    EXPECT_EQ(familyLineOf(rec),
              "\"JOB_EXT_MSG\" \"10.108\" 9 42 3 1 501 2147483647 -2147483643 6 "
              "\"disk \"\"low\"\"\" \"alice\" 1 7\n");
    {
        familyReadLine r(first);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobExternalMsgLog &m = r.rec.body.jobExternalMsg;
        EXPECT_EQ(m.jobId, 42);
        EXPECT_EQ(m.idx, 3);
        EXPECT_EQ(m.msgIdx, 1);
        EXPECT_STREQ(m.desc, "disk \"low\"");
        EXPECT_EQ(m.userId, 501);
        EXPECT_EQ(m.dataSize, 2147483647);
        // 0x80000005 is 2147483653, which as a signed 32-bit number is 2147483653 - 4294967296 =
        // -2147483643. The upper bits are not on the line, so the original time does not come
        // back.
        EXPECT_EQ(m.postTime, -2147483643LL);
        EXPECT_EQ(m.dataStatus, 6);
        EXPECT_STREQ(m.userName, "alice");
        // The reader takes the announcing bit out as well: the 5 on the line becomes 1, and the
        // level is found in its own field.
        EXPECT_EQ(m.options, 1);
        EXPECT_EQ(m.nextStatusNo, 7);
        EXPECT_EQ(m.notify_level, 2);
        EXPECT_EQ(m.fileName, nullptr);
    }
    logRec plain = extMsgRecord(1, 9);
    familyReadLine r(familyLineOf(plain));
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.rec.body.jobExternalMsg.options, 1);
    // The 9 in the written record was never announced, so it is lost; -1 stands for "no level on
    // the line".
    EXPECT_EQ(r.rec.body.jobExternalMsg.notify_level, -1);
}

// The version in the head decides which fields are read after desc. Version 4 has no user name, 9
// adds it, 9.1 adds options and the announced level, and 9.11 puts nextStatusNo between those two.
// So "5 2" under 9.1 and "5 7 2" under 9.11 both give level 2. Surplus fields are ignored: the 7
// in "1 7" under 9.1 is no error.
TEST_F(ExtMsgRecords, MessageFieldsByVersion) {
    const std::string head = " 9 42 3 1 501 100 77 6 \"hi\"";
    struct {
        const char *version;
        const char *tail;
        const char *userName;
        int options, nextStatusNo, notifyLevel;
    } cases[] = {
        {"4", "", "user501", 0, -1, -1},  // no user name on the line: looked up
        {"9", " \"bob\" 5 7 2", "bob", 0, -1, -1},
        {"9.1", " \"bob\" 1 7", "bob", 1, -1, -1},
        {"9.1", " \"bob\" 5 2", "bob", 1, -1, 2},
        {"9.11", " \"bob\" 1 7", "bob", 1, 7, -1},
        {"9.11", " \"bob\" 5 7 2", "bob", 1, 7, 2},
    };
    for (const auto &c : cases) {
        const std::string line =
            std::string("\"JOB_EXT_MSG\" \"") + c.version + "\"" + head + c.tail;
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << line << " " << r.msg;
        const jobExternalMsgLog &m = r.rec.body.jobExternalMsg;
        EXPECT_STREQ(m.desc, "hi") << line;
        EXPECT_EQ(m.postTime, 77) << line;
        EXPECT_STREQ(m.userName, c.userName) << line;
        // Fields that a version lacks get defaults: 0 for options, but -1 for nextStatusNo and
        // notify_level.
        EXPECT_EQ(m.options, c.options) << line;
        EXPECT_EQ(m.nextStatusNo, c.nextStatusNo) << line;
        EXPECT_EQ(m.notify_level, c.notifyLevel) << line;
    }
}

TEST_F(ExtMsgRecords, AttachedDataRoundTrips) {
    logRec rec{};
    rec.type = 48;
    rec.eventTime = 9;
    // Attached data shares the body member of the external message, so the fields its line does
    // not carry, such as desc, must read back as null.
    jobAttaDataLog &d = rec.body.jobExternalMsg;
    d.jobId = 42;
    d.idx = 3;
    d.msgIdx = 2;
    // The smallest 32-bit value, spelled as a difference because 2147483648 does not fit an int
    // before the minus sign applies.
    d.dataSize = -2147483647 - 1;
    d.dataStatus = 4;
    d.fileName = extMsgFile;
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, "\"JOB_ATTA_DATA\" \"10.108\" 9 42 3 2 -2147483648 4 \"/tmp/out.dat\"\n");
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobAttaDataLog &b = r.rec.body.jobExternalMsg;
    EXPECT_EQ(b.jobId, 42);
    EXPECT_EQ(b.idx, 3);
    EXPECT_EQ(b.msgIdx, 2);
    EXPECT_EQ(b.dataSize, -2147483647 - 1);
    EXPECT_EQ(b.dataStatus, 4);
    EXPECT_STREQ(b.fileName, "/tmp/out.dat");
    EXPECT_EQ(b.desc, nullptr);
}

TEST_F(ExtMsgRecords, BadLinesNameTheirField) {
    // A user name may have 59 characters, which leaves room for the terminator; one of 60 is
    // refused, not cut short.
    const std::string u59(59, 'u'), u60(60, 'u');
    // Ends after dataStatus, so each case can append one more field and break off at the next.
    // Taking away its last two characters, " 6", leaves six of the seven leading numbers.
    const std::string msg = "\"JOB_EXT_MSG\" \"9.11\" 9 42 3 1 501 100 77 6";
    struct {
        std::string line;
        int err;
        const char *diag;
    } cases[] = {
        {"\"JOB_ATTR_SET\" \"10.108\" 9 42 3 501", 46, "4]: jobId idx uid port"},
        {msg.substr(0, msg.size() - 2), 46,
         "First 7 fields: jobId idx msgIdx userId dataSize postTime dataStatus"},
        {msg, 46, ": desc"},
        {msg + " \"hi\"", 46, ": userName"},
        {msg + " \"hi\" \"\" 1 7", 46, ": userName"},
        {msg + " \"hi\" \"" + u60 + "\" 1 7", 46, ": userName"},
        {msg + " \"hi\" \"bob\"", 46, ": options"},
        {msg + " \"hi\" \"bob\" 1", 46, "] nextStatusNo"},
        {msg + " \"hi\" \"bob\" 5 7", 46, ": notify_level"},
        {msg + " \"hi\" \"bob\" 5 7 x", 46, ": notify_level"},
        {"\"JOB_ATTA_DATA\" \"10.108\" 9 42 3 2 10", 46,
         "First 5 fields: jobId idx msgIdx dataSize dataStatus"},
        {"\"JOB_ATTA_DATA\" \"10.108\" 9 42 3 2 10 4", 46, ": fileName"},
        {"\"JOB_ATTA_DATA\" \"10.108\" 9 42 3 2 10 4 \"open", 46, ": fileName"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.rc, -1) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
        // Only a part of the message is compared; it must name the field or group where reading
        // stopped.
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    familyReadLine longest(msg + " \"hi\" \"" + u59 + "\" 1 7");
    EXPECT_EQ(longest.rc, 0) << longest.msg;
    EXPECT_EQ(std::string(longest.rec.body.jobExternalMsg.userName), u59);
}

TEST_F(ExtMsgRecords, FailedUserLookupIsLogged) {
    // The line below has version 4 and so no user name, which forces the reader to ask the lookup
    // that now fails.
    failLookups();
    // Must exist before the line is read, or the log entry would be missed.
    LogCapture log;
    familyReadLine r("\"JOB_EXT_MSG\" \"4\" 9 42 3 1 501 100 77 6 \"hi\"");
    EXPECT_EQ(r.err, ZJQE_QWZ_LIB);
    bool found = false;
    for (const auto &[level, text] : LogCapture::lines())
        if (level == LOG_ERR &&
            text.find("readJobExternalMsg: getZQVUserByUid_() failed.") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
    // What was read before stays for the release (ASan checks it goes).
    EXPECT_STREQ(r.rec.body.jobExternalMsg.desc, "hi");
}

// A null text is an error, not an empty string on the line. A writer must also report a stream
// that cannot take its last byte.
TEST_F(ExtMsgRecords, WritersFailOnMissingTextsAndOnTheLineEnd) {
    logRec noDesc = extMsgRecord(1, 0);
    noDesc.body.jobExternalMsg.desc = nullptr;
    int err = 0;
    EXPECT_EQ(familyLineOf(noDesc, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);

    logRec noFile{};
    noFile.type = 48;
    EXPECT_EQ(familyLineOf(noFile, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);

    logRec attr{};
    attr.type = 46;
    attr.body.jobSetAttr = {1, 2, 3, 4};
    logRec data{};
    data.type = 48;
    data.body.jobExternalMsg.fileName = extMsgFile;
    // Options 1 lacks the announcing bit, so the writer has nothing to clear in this const record,
    // and repeated passes give the same body. With 5, the first pass would change the length that
    // the later ones rely on.
    const logRec msg = extMsgRecord(1, 0);
    struct {
        int (*writer)(FILE *, const logRec *);
        const logRec *rec;
    } cases[] = {
        {writeJobAttrSetBody, &attr},
        {writeJobExternalMsgBody, &msg},
        {writeJobAttaDataBody, &data},
    };
    // A stream with room for all but the line end: the record is not
    // written whole, so the writer must not report success.
    for (const auto &c : cases) {
        int rc = -1;
        // The first pass goes to an unlimited stream to learn the exact length of the body.
        const std::string body = extMsgBody(c.writer, *c.rec, &rc);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(body.back(), '\n');
        // One byte short loses just the line end, while a room of 0 refuses output from the first
        // byte.
        for (std::size_t room : {body.size() - 1, std::size_t{0}}) {
            evrec_test::limitedSink sink{{}, room};
            FILE *fp = evrec_test::openLimitedSink(&sink);
            EXPECT_EQ(c.writer(fp, c.rec), ZJQE_SYS_CALL) << body << " room " << room;
            std::fclose(fp);
        }
        // With exactly enough room the writer must succeed, which shows that the failures above
        // come from the missing space and not from the sink.
        evrec_test::limitedSink whole{{}, body.size()};
        FILE *fp = evrec_test::openLimitedSink(&whole);
        EXPECT_EQ(c.writer(fp, c.rec), 0) << body;
        // Closing flushes what stdio may still hold, so the bytes taken are compared only
        // afterwards.
        std::fclose(fp);
        EXPECT_EQ(whole.taken, body);
    }
}

// The scrambled writer hands the caller's record to the same body writer:
// notify_level goes on the line once, and the line reads back whole.
TEST_F(ExtMsgRecords, ScrambledLineCarriesTheNotifyLevel) {
    logRec rec = extMsgRecord(5, 2);
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    ASSERT_EQ(zjq_puteventrec_encrypt(fp, &rec), 0);
    std::fclose(fp);
    std::string line(buf, len);
    std::free(buf);
    // A scrambled line starts with an underscore, and the user name must not be readable in it.
    EXPECT_EQ(line[0], '_');
    EXPECT_EQ(line.find("alice"), std::string::npos);
    EXPECT_EQ(rec.body.jobExternalMsg.options, 1);
    // The stream reads straight from the storage of line, which must therefore stay unchanged
    // until in is closed.
    FILE *in = fmemopen(line.data(), line.size(), "r");
    int lineNum = 0;
    const logRec *back = zjq_geteventrec_decrypt(in, &lineNum);
    ASSERT_NE(back, nullptr) << eventErrMsg;
    EXPECT_EQ(back->type, 47);
    EXPECT_STREQ(back->body.jobExternalMsg.userName, "alice");
    EXPECT_EQ(back->body.jobExternalMsg.options, 1);
    // Level 2 comes back, so the announcing bit was still set when the body was made, although the
    // caller's record has lost it by now.
    EXPECT_EQ(back->body.jobExternalMsg.notify_level, 2);
    std::fclose(in);
}
