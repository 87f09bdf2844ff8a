// Tests of the plain event writer, ready lines and record release.
#include "batchlib/events/event_write.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "batchlib/events/event_free.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Reads back what was written through the same stream, so fp must be open for update. It reads to
// the end of the file, and append takes the byte count, so zero bytes would be kept.
std::string fileText(FILE *fp) {
    std::fflush(fp);
    std::rewind(fp);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    return text;
}

// The body brings its own leading blank and line end, because the head stops right after the event
// time.
int testBodyWrite(FILE *fp, const logRec *) {
    return std::fprintf(fp, " 5 \"a\"\n") < 0 ? ZJQE_SYS_CALL : 0;
}

// Writes part of its body and then fails, as a writer whose string is null.
int failingBodyWrite(FILE *fp, const logRec *) {
    // Leaves an open quote and no line end, so that any leak into the file would be visible.
    std::fprintf(fp, " 5 \"half");
    return ZJQE_SYS_CALL;
}

class PutEventRec : public ::testing::Test {
  protected:
    void SetUp() override { fp_ = std::tmpfile(); }
    void TearDown() override {
        setEventBodyOverride(1, nullptr, nullptr);
        std::fclose(fp_);
    }
    FILE *fp_ = nullptr;
};

TEST_F(PutEventRec, HeadAndBodyByteForByte) {
    setEventBodyOverride(1, nullptr, testBodyWrite);
    logRec rec{};
    rec.type = 1;
    std::strcpy(rec.version, "7.0");  // an old record is written in the newest layout
    rec.eventTime = 1700000000;
    ASSERT_EQ(zjq_puteventrec(fp_, &rec), 0);
    EXPECT_EQ(zjqerrno, 0);
    // A negative time is no error; it is written as a signed decimal number.
    rec.eventTime = -5;
    ASSERT_EQ(zjq_puteventrec(fp_, &rec), 0);
    EXPECT_EQ(fileText(fp_),
              "\"JOB_NEW\" \"10.108\" 1700000000 5 \"a\"\n\"JOB_NEW\" \"10.108\" -5 5 \"a\"\n");
}

// The writer has already put out part of a body when it fails, yet neither that part nor the head
// may reach the file. A torn line would otherwise run into the next record.
TEST_F(PutEventRec, AFailedBodyWritesNothing) {
    setEventBodyOverride(1, nullptr, failingBodyWrite);
    logRec rec{};
    rec.type = 1;
    EXPECT_EQ(zjq_puteventrec(fp_, &rec), -1);
    EXPECT_EQ(zjqerrno, 54);
    EXPECT_EQ(fileText(fp_), "");
}

// Types 55, 57, 68 and 71 succeed without output, while rejected types and codes outside the table
// give -1 and 45. The return value alone tells a silent success from a refusal, as the file stays
// empty in both cases.
TEST_F(PutEventRec, TypesThatWriteNothingOrAreRefused) {
    const struct {
        int type, rc, err;
    } cases[] = {
        {55, 0, 0},   {57, 0, 0},   {68, 0, 0},  {71, 0, 0},   {58, -1, 45}, {31, -1, 45},
        {33, -1, 45}, {66, -1, 45}, {0, -1, 45}, {89, -1, 45}, {-3, -1, 45},
    };
    for (const auto &c : cases) {
        logRec rec{};
        rec.type = c.type;
        // Starting from 99 shows that the call sets zjqerrno itself, and resets it to 0 on
        // success.
        zjqerrno = 99;
        EXPECT_EQ(zjq_puteventrec(fp_, &rec), c.rc) << c.type;
        EXPECT_EQ(zjqerrno, c.err) << c.type;
    }
    EXPECT_EQ(fileText(fp_), "");
}

TEST_F(PutEventRec, AFailedWriteIs54) {
    setEventBodyOverride(1, nullptr, testBodyWrite);
    // A stream opened for reading is valid but refuses output, so the body writer is sound and the
    // failure comes from the stream.
    FILE *ro = std::fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    logRec rec{};
    rec.type = 1;
    EXPECT_EQ(zjq_puteventrec(ro, &rec), -1);
    EXPECT_EQ(zjqerrno, 54);
    EXPECT_EQ(zjq_puteventrec(nullptr, &rec), -1);
    EXPECT_EQ(zjqerrno, 54);
    std::fclose(ro);
}

// A missing line end is added and an existing one is not doubled. Empty and null lines return 0
// and leave no blank line behind.
TEST(PutEventLine, OneLineEndAndNothingForAnEmptyLine) {
    FILE *fp = std::tmpfile();
    EXPECT_EQ(putEventLine(fp, nullptr, "\"A\" \"1\" 2\n"), 0);
    EXPECT_EQ(putEventLine(fp, nullptr, "\"B\" \"1\" 2"), 0);
    EXPECT_EQ(putEventLine(fp, nullptr, ""), 0);
    EXPECT_EQ(putEventLine(fp, nullptr, nullptr), 0);
    EXPECT_EQ(fileText(fp), "\"A\" \"1\" 2\n\"B\" \"1\" 2\n");
    std::fclose(fp);
    FILE *ro = std::fopen("/dev/null", "r");
    EXPECT_EQ(putEventLine(ro, nullptr, "x"), -1);
    EXPECT_EQ(zjqerrno, 54);
    std::fclose(ro);
}

TEST(EventWriteOptions, NegativeValuesAreIgnored) {
    setEventWriteOptions(2);
    EXPECT_EQ(eventLogOptions, 2);
    setEventWriteOptions(-1);
    // The -1 was dropped, so the 2 set before is still in force.
    EXPECT_EQ(eventLogOptions, 2);
    // Zero counts as a value, not as "ignore", and it leaves the shared option at 0 for later
    // tests.
    setEventLogOptions(0);
    EXPECT_EQ(eventLogOptions, 0);
}

// The types cover codes inside and outside the table. The records are zeroed, so their bodies hold
// no pointers, and a second release must be as uneventful as the first.
TEST(FreeLogRec, ReleasingTwiceAndOddRecordsIsHarmless) {
    for (int type : {-1, 0, 1, 44, 51, 85, 88, 89, 1000}) {
        logRec rec{};
        rec.type = type;
        freeLogRec(&rec);
        freeLogRec(&rec);
    }
    freeLogRec(nullptr);
    freeEmptyLog(nullptr);
    // A reservation-finish record held on its own is released with its body;
    // any other type is left alone.
    logRec *own = static_cast<logRec *>(calloc(1, sizeof(logRec)));
    // The type decides whether the record itself is released, so it must be set before the call;
    // own must not be used afterwards.
    own->type = 51;
    freeAdrsvFinishRec(own);
    // This record lives on the stack, so releasing it for type 6 would be an invalid free.
    logRec other{};
    other.type = 6;
    freeAdrsvFinishRec(&other);
    freeAdrsvFinishRec(nullptr);
    freeHostClosureLockRec(static_cast<hostClosureLockLog *>(calloc(1, 64)));
    freeHostClosureLockRec(nullptr);
}

}  // namespace
