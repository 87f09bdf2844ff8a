// The live-reconfiguration history: a line read into a record, the field
// diagnostics with their offsets and field indexes, the message texts handed
// out per call, and the file reader's ends.
#include "batchlib/events/live_conf_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// version time user action object_type identity key_value comments done
// numResult, one result, reserved.
const char kLine[] =
    "\"1.0\" -5 \"alice\" 2 1 \"bob\" \"MAX_JOBS=20\" \"why \"\"not\"\"\" 1 1 "
    "1 \"bob\" 2 \"MAX_JOBS=20\" \"zjq.users\" \"\"";

struct HistRead {
    liveConfHistRec *rec = nullptr;
    int rc = 0;
    char msg[LIVE_MSG_TEXT_SIZE] = "";
    explicit HistRead(std::string line) : text(std::move(line)) {
        rc = readVqliveHistRecord(text.data(), &rec, msg);
    }
    ~HistRead() {
        freeLiveConfHistRec(rec);
        std::free(rec);
    }
    HistRead(const HistRead &) = delete;
    HistRead &operator=(const HistRead &) = delete;
    std::string text;
};

TEST(LiveConfHistory, LineReadsInLineOrder) {
    HistRead r(kLine);
    ASSERT_EQ(r.rc, 0) << r.msg;
    ASSERT_NE(r.rec, nullptr);
    EXPECT_STREQ(r.rec->version, "1.0");
    EXPECT_EQ(r.rec->time, -5);
    EXPECT_STREQ(r.rec->user, "alice");
    ASSERT_NE(r.rec->request, nullptr);
    EXPECT_EQ(r.rec->request->actions, 2);
    EXPECT_EQ(r.rec->request->object_type, 1);
    EXPECT_STREQ(r.rec->request->identity, "bob");
    EXPECT_STREQ(r.rec->request->key_value, "MAX_JOBS=20");
    EXPECT_STREQ(r.rec->request->comments, "why \"not\"");
    EXPECT_EQ(r.rec->done, 1);
    ASSERT_EQ(r.rec->numResult, 1);
    EXPECT_EQ(r.rec->results[0].object, 1);
    EXPECT_STREQ(r.rec->results[0].identity, "bob");
    EXPECT_EQ(r.rec->results[0].action, 2);
    EXPECT_STREQ(r.rec->results[0].keyValues, "MAX_JOBS=20");
    EXPECT_STREQ(r.rec->results[0].impactedFile, "zjq.users");
    EXPECT_STREQ(r.rec->reserved, "");
    EXPECT_STREQ(r.msg, "");
}

TEST(LiveConfHistory, NegativeTimeStaysNegativeIn64Bits) {
    std::string line = kLine;
    line.replace(line.find("-5"), 2, "-2147483648");
    HistRead r(line);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.rec->time, INT64_C(-2147483648));
}

TEST(LiveConfHistory, FieldThatDoesNotReadIsNamed) {
    const std::string line = kLine;
    auto cut = [&line](const char *before) { return line.substr(0, line.find(before)); };
    struct Case {
        const char *name;
        std::string line;
        std::string msg;
    } cases[] = {
        {"empty line", "", "Offset[0:1]: version"},
        {"no time", "\"1.0\" x", "Offset[7:1]: time"},
        {"ends after the user", cut(" 2 1 \"bob\"") + " ", "Offset[18:1]: actions object_type"},
        {"one of the two codes", cut(" 1 \"bob\"") + " ", "Offset[18:2]: actions object_type"},
        {"numResult 0", cut(" 1 1 1 \"bob\"") + " 1 0 1 \"bob\" 2 \"k\" \"f\" \"\"",
         "Offset[57:2]: numResult"},
        {"result action", cut(" 2 \"MAX_JOBS=20\" \"zjq.users\"") + " x \"k\" \"f\" \"\"",
         "Offset[68:1] : action"},
        {"result object", cut(" 1 \"bob\" 2 \"MAX") + " x", "Offset[59:1] : object"},
        {"ends before reserved", line.substr(0, line.rfind(" \"\"")), "Offset[94:1]: reserved"},
        {"unquoted comments", cut(" \"why") + " why", "Offset[42:1]: comments"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistRead r(c.line);
        EXPECT_EQ(r.rc, ZJQE_EVENT_FORMAT);
        EXPECT_EQ(r.rec, nullptr);
        EXPECT_EQ(std::string(r.msg), c.msg);
    }
}

TEST(LiveConfHistory, BadArgumentsChangeNothing) {
    char msg[LIVE_MSG_TEXT_SIZE] = "";
    std::string line = kLine;
    liveConfHistRec *rec = nullptr;
    EXPECT_EQ(readVqliveHistRecord(nullptr, &rec, msg), ZJQE_BAD_ARG);
    EXPECT_EQ(readVqliveHistRecord(line.data(), nullptr, msg), ZJQE_BAD_ARG);
    EXPECT_EQ(readVqliveHistRecord(line.data(), &rec, nullptr), ZJQE_BAD_ARG);
    liveConfHistRec held{};
    rec = &held;
    EXPECT_EQ(readVqliveHistRecord(line.data(), &rec, msg), ZJQE_BAD_ARG);
    EXPECT_EQ(rec, &held);
    EXPECT_STREQ(msg, "");
}

TEST(LiveConfHistory, SecondDiagnosticFollowsTheFirst) {
    char msg[LIVE_MSG_TEXT_SIZE] = "";
    for (const char *bad : {"\"1.0\" x", "\"1.0\" 5 \"u\" "}) {
        std::string line = bad;
        liveConfHistRec *rec = nullptr;
        EXPECT_EQ(readVqliveHistRecord(line.data(), &rec, msg), ZJQE_EVENT_FORMAT);
    }
    EXPECT_STREQ(msg, "Offset[7:1]: time; Offset[13:1]: actions object_type");
}

class HistFileTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (fp)
            std::fclose(fp);
    }
    void lines(const std::string &text) {
        fp = tmpfile();
        std::fputs(text.c_str(), fp);
        std::rewind(fp);
    }
    FILE *fp = nullptr;
    int lineNum = 0;
};

TEST_F(HistFileTest, CommentsOnlyEndWith47AndAClearedText) {
    lines("# history\n#\n");
    char *msg = nullptr;
    EXPECT_EQ(zjq_getVqliveHistRec(fp, &lineNum, &msg), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg[0], '\0');
    EXPECT_EQ(std::memcmp(msg, std::string(LIVE_MSG_TEXT_SIZE, '\0').data(), LIVE_MSG_TEXT_SIZE),
              0);
    EXPECT_EQ(lineNum, 1);
    std::free(msg);
}

TEST_F(HistFileTest, EachCallHandsOutItsOwnText) {
    lines(std::string("# head\n\"1.0\" x\n") + kLine + "\n");
    char *first = nullptr;
    EXPECT_EQ(zjq_getVqliveHistRec(fp, &lineNum, &first), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
    char *second = nullptr;
    liveConfHistRec *rec = zjq_getVqliveHistRec(fp, &lineNum, &second);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, "Offset[7:1]: time");
    EXPECT_STREQ(second, "");
    EXPECT_STREQ(rec->user, "alice");
    EXPECT_EQ(lineNum, 2);
    freeLiveConfHistRec(rec);
    std::free(rec);
    std::free(first);
    std::free(second);
}

// The fixture's records in order: a refused line gives its error and the
// next call goes on with the following line.
TEST_F(HistFileTest, FixtureReadsRecordByRecord) {
    fp = std::fopen((std::string(ZQV_FIXTURES_DIR) + "/events/live_history.lines").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    struct Want {
        int error;
        const char *user;
        int numResult;
        const char *msg;
    } wants[] = {
        {0, "alice", 1, ""},
        {ZJQE_EVENT_FORMAT, nullptr, 0, "Offset[66:2]: numResult"},
        {0, "root", 2, ""},
        {ZJQE_EVENT_FORMAT, nullptr, 0, "Offset[24:1]: actions object_type"},
        {ZJQE_EOF, nullptr, 0, ""},
    };
    for (const Want &w : wants) {
        char *msg = nullptr;
        liveConfHistRec *rec = zjq_getVqliveHistRec(fp, &lineNum, &msg);
        EXPECT_EQ(zjqerrno, w.error);
        EXPECT_STREQ(msg, w.msg);
        if (w.user != nullptr) {
            ASSERT_NE(rec, nullptr);
            EXPECT_STREQ(rec->user, w.user);
            EXPECT_EQ(rec->numResult, w.numResult);
        } else {
            EXPECT_EQ(rec, nullptr);
        }
        freeLiveConfHistRec(rec);
        std::free(rec);
        std::free(msg);
    }
    EXPECT_EQ(lineNum, 5);
}

}  // namespace
