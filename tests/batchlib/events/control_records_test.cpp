// Tests of the queue, host, host-group host and host closure lock control
// records.
#include "batchlib/events/control_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/batchlib/events/record_lines.h"
#include "tests/fakes/log_capture.h"
#include "winlib/user_map.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

int ctrlTestUserByUid(int uid, char *name, int len) {
    if (uid != 1001)
        return -1;
    std::snprintf(name, static_cast<std::size_t>(len), "%s", "looked");
    return 0;
}

// The identity operations answer 1001 with "looked" and fail for any other id.
class ControlRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = *idOpsRecord();
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUserByUid_ = ctrlTestUserByUid;
    }
    void TearDown() override { *idOpsRecord() = saved_; }
    idOps saved_{};
};

}  // namespace

TEST_F(ControlRecords, GoldenLinesReadBack) {
    logRec q{};
    q.type = 6;
    q.eventTime = 5;
    q.body.queueCtrl.opCode = 1;
    std::strcpy(q.body.queueCtrl.queue, "normal");
    q.body.queueCtrl.userId = 1001;
    std::strcpy(q.body.queueCtrl.userName, "ann");
    std::strcpy(q.body.queueCtrl.message, "why \"now\"");
    const std::string qLine = familyLineOf(q);
    EXPECT_EQ(qLine, "\"QUEUE_CTRL\" \"10.108\" 5 1 \"normal\" 1001 \"ann\" \"why \"\"now\"\"\"\n");

    logRec h{};
    h.type = 7;
    h.eventTime = 5;
    h.body.hostCtrl.opCode = 2;
    h.body.hostCtrl.userId = 7;
    std::strcpy(h.body.hostCtrl.userName, "ann");
    const std::string hLine = familyLineOf(h);
    EXPECT_EQ(hLine, "\"HOST_CTRL\" \"10.108\" 5 2 \"\" 7 \"ann\" \"\"\n");

    logRec g{};
    g.type = 52;
    g.eventTime = 5;
    g.body.hgHostCtrl.opCode = 3;
    std::strcpy(g.body.hgHostCtrl.host, "h1");
    std::strcpy(g.body.hgHostCtrl.grpname, "hg");
    g.body.hgHostCtrl.userId = 8;
    std::strcpy(g.body.hgHostCtrl.userName, "bob");
    std::strcpy(g.body.hgHostCtrl.message, "m");
    const std::string gLine = familyLineOf(g);
    EXPECT_EQ(gLine, "\"EVENT_HGHOST_CTRL\" \"10.108\" 5 3 \"h1\" \"hg\" 8 \"bob\" \"m\"\n");

    char l1[] = "l1", l2[] = "l2", l3[] = "l3";
    char *ids[] = {l1, l2, l3};
    logRec c{};
    c.type = 85;
    c.eventTime = 5;
    std::strcpy(c.body.hostClosureLock.host, "h1");
    c.body.hostClosureLock.opCode = 4;
    c.body.hostClosureLock.numLockIds = 3;
    c.body.hostClosureLock.lockIds = ids;
    c.body.hostClosureLock.userId = 9;
    std::strcpy(c.body.hostClosureLock.userName, "cy");
    const std::string cLine = familyLineOf(c);
    EXPECT_EQ(cLine,
              "\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 4 3 \"l1\" \"l2\" \"l3\" \"h1\" 9 \"cy\" "
              "\"\"\n");
    c.body.hostClosureLock.numLockIds = 0;
    c.body.hostClosureLock.lockIds = nullptr;
    const std::string noLocks = familyLineOf(c);
    EXPECT_EQ(noLocks, "\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 4 0 \"h1\" 9 \"cy\" \"\"\n");

    familyReadLine rq(qLine);
    ASSERT_EQ(rq.rc, 0) << rq.msg;
    EXPECT_EQ(rq.rec.body.queueCtrl.opCode, 1);
    EXPECT_STREQ(rq.rec.body.queueCtrl.queue, "normal");
    EXPECT_EQ(rq.rec.body.queueCtrl.userId, 1001);
    EXPECT_STREQ(rq.rec.body.queueCtrl.userName, "ann");
    EXPECT_STREQ(rq.rec.body.queueCtrl.message, "why \"now\"");
    familyReadLine rh(hLine);
    ASSERT_EQ(rh.rc, 0) << rh.msg;  // an empty host is read
    EXPECT_STREQ(rh.rec.body.hostCtrl.host, "");
    EXPECT_EQ(rh.rec.body.hostCtrl.userId, 7);
    familyReadLine rg(gLine);
    ASSERT_EQ(rg.rc, 0) << rg.msg;
    EXPECT_STREQ(rg.rec.body.hgHostCtrl.host, "h1");
    EXPECT_STREQ(rg.rec.body.hgHostCtrl.grpname, "hg");
    EXPECT_EQ(rg.rec.body.hgHostCtrl.userId, 8);
    EXPECT_STREQ(rg.rec.body.hgHostCtrl.userName, "bob");
    EXPECT_STREQ(rg.rec.body.hgHostCtrl.message, "m");
    familyReadLine rc(cLine);
    ASSERT_EQ(rc.rc, 0) << rc.msg;
    ASSERT_EQ(rc.rec.body.hostClosureLock.numLockIds, 3);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(rc.rec.body.hostClosureLock.lockIds[i], ids[i]);
    EXPECT_STREQ(rc.rec.body.hostClosureLock.host, "h1");
    EXPECT_EQ(rc.rec.body.hostClosureLock.userId, 9);
    EXPECT_STREQ(rc.rec.body.hostClosureLock.userName, "cy");
    familyReadLine r0(noLocks);
    ASSERT_EQ(r0.rc, 0) << r0.msg;
    EXPECT_EQ(r0.rec.body.hostClosureLock.numLockIds, 0);
    EXPECT_EQ(r0.rec.body.hostClosureLock.lockIds, nullptr);
    EXPECT_STREQ(r0.rec.body.hostClosureLock.host, "h1");

    for (const std::string &line : {qLine, hLine, gLine, cLine, noLocks}) familyReadEveryCut(line);
}

TEST_F(ControlRecords, NameLimits) {
    const std::string q59(59, 'q'), h63(63, 'h'), m511(511, 'm'), u59(59, 'u');
    struct {
        std::string line;
        int err;
        const char *diag;
    } cases[] = {
        {"\"QUEUE_CTRL\" \"10.108\" 5 1 \"" + q59 + "\" 1 \"u\" \"\"", 0, nullptr},
        {"\"QUEUE_CTRL\" \"10.108\" 5 1 \"" + q59 + "q\" 1 \"u\" \"\"", 46, ": queue"},
        {"\"QUEUE_CTRL\" \"10.108\" 5 1 \"\" 1 \"u\" \"\"", 46, ": queue"},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"" + h63 + "\" 1 \"u\" \"\"", 0, nullptr},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"" + h63 + "h\" 1 \"u\" \"\"", 46, ": host"},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" 1 \"u\" \"" + m511 + "\"", 0, nullptr},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" 1 \"u\" \"" + m511 + "m\"", 46, ": message"},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" 1 \"" + u59 + "\" \"\"", 0, nullptr},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" 1 \"" + u59 + "u\" \"\"", 46, ": userName"},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" 1 \"\" \"\"", 46, ": userName"},
        {"\"HOST_CTRL\" \"10.108\" 5 x", 46, ": opCode"},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" x", 46, ": userId"},
        {"\"HOST_CTRL\" \"10.108\" 5 1 \"h\" 1 \"u\"", 46, ": message"},
        {"\"EVENT_HGHOST_CTRL\" \"10.108\" 5 1 \"" + h63 + "\" \"" + h63 + "\" 1 \"u\" \"\"", 0,
         nullptr},
        {"\"EVENT_HGHOST_CTRL\" \"10.108\" 5 1 \"h\" \"" + h63 + "g\" 1 \"u\" \"\"", 46,
         ": grpname"},
        {"\"EVENT_HGHOST_CTRL\" \"10.108\" 5 1 \"h\" \"g\" 1 \"\" \"\"", 46, ": userName"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 0 \"" + h63 + "h\" 1 \"u\" \"\"", 46,
         ": host"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 x", 46, ": numLockIds"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 2 \"a\" \"\" \"h\" 1 \"u\" \"\"", 46,
         ": lockIds"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 2 \"a\"", 46, ": lockIds"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 999999999 \"a\" \"b\"", 46, ": lockIds"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 0 \"h\" 1 \"\" \"\"", 46, ": userName"},
        {"\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 0 \"h\" 1 \"u\" \"" + m511 + "m\"", 46,
         ": message"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << c.line << " -> " << r.msg;
        if (c.diag) {
            EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
        }
    }
    // Identifiers read before a failure are counted for the release.
    familyReadLine part("\"HOST_CLOSURE_LOCK_ID_CTRL\" \"10.108\" 5 1 3 \"a\" \"b\"");
    EXPECT_EQ(part.rec.body.hostClosureLock.numLockIds, 2);
}

TEST_F(ControlRecords, VersionGates) {
    struct {
        std::string line;
        int userId;
        const char *userName;
        const char *message;
    } cases[] = {
        // Before 2.2 there is no userId: -1, and its look-up fails.
        {"\"QUEUE_CTRL\" \"6\" 5 1 \"q\" 1001 \"u\" \"m\"", 1001, "u", "m"},
        {"\"QUEUE_CTRL\" \"5.9\" 5 1 \"q\" 1001 \"u\" \"m\"", 1001, "u", ""},
        {"\"QUEUE_CTRL\" \"4\" 5 1 \"q\" 1001 \"u\"", 1001, "looked", ""},
        {"\"HOST_CTRL\" \"4\" 5 1 \"h\" 1001", 1001, "looked", ""},
        {"\"EVENT_HGHOST_CTRL\" \"4\" 5 1 \"h\" \"g\" 1001", 1001, "looked", ""},
        {"\"EVENT_HGHOST_CTRL\" \"5\" 5 1 \"h\" \"g\" 1001 \"u\" \"m\"", 1001, "u", ""},
        {"\"EVENT_HGHOST_CTRL\" \"6\" 5 1 \"h\" \"g\" 1001 \"u\" \"m\"", 1001, "u", "m"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << c.line << " -> " << r.msg;
        const char *name = r.rec.type == 6   ? r.rec.body.queueCtrl.userName
                           : r.rec.type == 7 ? r.rec.body.hostCtrl.userName
                                             : r.rec.body.hgHostCtrl.userName;
        const char *message = r.rec.type == 6   ? r.rec.body.queueCtrl.message
                              : r.rec.type == 7 ? r.rec.body.hostCtrl.message
                                                : r.rec.body.hgHostCtrl.message;
        EXPECT_STREQ(name, c.userName) << c.line;
        EXPECT_STREQ(message, c.message) << c.line;
    }
    familyReadLine old("\"QUEUE_CTRL\" \"2.1\" 5 1 \"q\" 1001");
    EXPECT_EQ(old.err, ZJQE_QWZ_LIB);
    EXPECT_EQ(old.rec.body.queueCtrl.userId, -1);
}

TEST_F(ControlRecords, FailedLookUpIsLoggedUnderTheReader) {
    struct {
        const char *line;
        const char *reader;
    } cases[] = {
        {"\"QUEUE_CTRL\" \"4\" 5 1 \"q\" 7", "readQueueCtrl"},
        {"\"HOST_CTRL\" \"4\" 5 1 \"h\" 7", "readHostCtrl"},
        {"\"EVENT_HGHOST_CTRL\" \"4\" 5 1 \"h\" \"g\" 7", "readHostCtrl"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_QWZ_LIB) << c.line;
        bool found = false;
        for (const auto &[level, text] : LogCapture::lines())
            if (level == LOG_ERR && text.find(std::string(c.reader) +
                                              ": getZQVUserByUid_() failed.") != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << c.line;
    }
}
