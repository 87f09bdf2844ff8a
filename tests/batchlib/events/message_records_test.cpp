// Tests of the job message records.
#include "batchlib/events/message_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

TEST(MessageRecords, GoldenLinesOfBothTypesReadBack) {
    char src[] = "h1";
    char dest[] = "";
    char msg[] = "say \"hi\"";
    for (int type : {26, 27}) {
        logRec rec{};
        rec.type = type;
        rec.eventTime = 3;
        rec.body.jobMsg = {1001, 42, 7, 2, src, dest, msg, 5};
        const std::string line = familyLineOf(rec);
        EXPECT_EQ(line, std::string(type == 26 ? "\"JOB_MSG\"" : "\"JOB_MSG_ACK\"") +
                            " \"10.108\" 3 1001 42 7 2 \"h1\" \"\" \"say \"\"hi\"\"\" 5\n");
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobMsgLog &m = r.rec.body.jobMsg;
        EXPECT_EQ(m.userId, 1001);
        EXPECT_EQ(m.jobId, 42);
        EXPECT_EQ(m.msgId, 7);
        EXPECT_EQ(m.type, 2);
        EXPECT_STREQ(m.src, "h1");
        EXPECT_STREQ(m.dest, "");
        EXPECT_STREQ(m.msg, msg);
        EXPECT_EQ(m.idx, 5);
        familyReadEveryCut(line);
    }
}

TEST(MessageRecords, IdxGateAndFailures) {
    familyReadLine v3("\"JOB_MSG\" \"3\" 3 1 2 3 4 \"a\" \"b\" \"c\"");
    ASSERT_EQ(v3.rc, 0) << v3.msg;
    EXPECT_EQ(v3.rec.body.jobMsg.idx, 0);
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"JOB_MSG\" \"3.1\" 3 1 2 3 4 \"a\" \"b\" \"c\"", ": idx"},
        {"\"JOB_MSG\" \"10.108\" 3 1 2 3", ": First 4 fields: userId jobId msgId type"},
        {"\"JOB_MSG\" \"10.108\" 3 1 2 3 4", ": src"},
        {"\"JOB_MSG_ACK\" \"10.108\" 3 1 2 3 4 \"a\" \"b", ": dest"},
        {"\"JOB_MSG_ACK\" \"10.108\" 3 1 2 3 4 \"a\" \"b\"", ": msg"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    familyReadLine exact("\"JOB_MSG\" \"10.108\" 3 1 2 3");
    EXPECT_EQ(exact.msg, "JOB_MSG 3 offset[22:4]: First 4 fields: userId jobId msgId type");
}

TEST(MessageRecords, ManyAcksKeepNoMemory) {
    const std::string line =
        "\"JOB_MSG_ACK\" \"10.108\" 3 1 2 3 4 \"src\" \"dest\" \"a message\" 0";
    { familyReadLine warm(line); }
#if defined(__SANITIZE_ADDRESS__)
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
#endif
    for (int i = 0; i < 500; ++i) {
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0);
    }
#if defined(__SANITIZE_ADDRESS__)
    // Every read's strings and scratch are given back by its release.
    EXPECT_EQ(__sanitizer_get_current_allocated_bytes(), before);
#endif
}

TEST(MessageRecords, MissingStringFailsTheWrite) {
    char text[] = "x";
    logRec rec{};
    rec.type = 26;
    rec.body.jobMsg = {1, 2, 3, 4, text, text, nullptr, 0};
    int err = 0;
    EXPECT_EQ(familyLineOf(rec, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);
}
