// Records read from a buffered stream: head faults with their texts, the
// line copy handed to the caller, the end of the stream against the end of
// its range, and a type without a body from the stream and the search
// service.
#include "batchlib/events/stream_readers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/comm/channel.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/http_service.h"

namespace {

class StreamReaderTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (stream)
            closeBufStream(stream);
        if (!path.empty())
            std::remove(path.c_str());
    }
    // A stream over a file holding text, limited to limit bytes (0: none).
    bufStream *open(const std::string &text, int limit = 0) {
        char tmpl[] = "/tmp/streamreadXXXXXX";
        const int fd = mkstemp(tmpl);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        path = tmpl;
        stream = openBufStream(path.c_str(), "r", 0, 0, limit);
        EXPECT_NE(stream, nullptr);
        return stream;
    }
    bufStream *stream = nullptr;
    std::string path;
};

TEST_F(StreamReaderTest, HeadFaultsNameTheirField) {
    struct Case {
        const char *line;
        const char *text;
    } cases[] = {
        {"\"JOB_REQUEUE\"", "bad eventName"},
        {"\"JOB_REQUEUE\" \"10.1080000000\" 5 1 0 16", "bad eventVersion"},
        {"\"JOB_REQUEUE\" \"0\" 5 1 0 16", "bad eventVersion"},
        {"\"JOB_REQUEUE\" \"10.108\"", "bad eventVersion"},
        {"\"JOB_REQUEUE\" \"10.108\" later 1 0 16", "bad eventTimeStamp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        open(std::string(c.line) + "\n");
        int lineNum = 0;
        EXPECT_EQ(readNextStreamEventRec(stream, &lineNum), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
        EXPECT_STREQ(eventErrMsg, c.text);
        EXPECT_EQ(lineNum, 1);
    }
}

// The version is taken before the time: its value is in force when the time
// fails.
TEST_F(StreamReaderTest, TimeFaultComesAfterTheVersion) {
    open("\"JOB_REQUEUE\" \"9.13\" later 1 0 16\n");
    int lineNum = 0;
    curEventVersion = 0;
    EXPECT_EQ(readNextStreamEventRec(stream, &lineNum), nullptr);
    EXPECT_STREQ(eventErrMsg, "bad eventTimeStamp");
    EXPECT_FLOAT_EQ(curEventVersion, 9.13f);
}

TEST_F(StreamReaderTest, LineCopyReplacesTheCellsFormerCopy) {
    open("# head\n\"JOB_RUN_RUSAGE\" \"10.108\" 1\n# between\n\"JOB_RUN_RUSAGE\" \"10.108\" 2\n");
    int lineNum = 0;
    char *copy = strdup("caller's own");
    // ASan reports a leak if the first text or the first copy is not freed.
    const logRec *rec = getEventRecordFromStream(stream, &lineNum, &copy);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(copy, "\"JOB_RUN_RUSAGE\" \"10.108\" 1");
    rec = getEventRecordFromStream(stream, &lineNum, &copy);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(copy, "\"JOB_RUN_RUSAGE\" \"10.108\" 2");
    EXPECT_EQ(rec->eventTime, 2);
    EXPECT_EQ(lineNum, 2);
    EXPECT_EQ(getEventRecordFromStream(stream, &lineNum, &copy), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    std::free(copy);
}

TEST_F(StreamReaderTest, EndOfRangeBeforeTheEndOfTheFile) {
    const std::string first = "\"JOB_RUN_RUSAGE\" \"10.108\" 1\n";
    struct Case {
        const char *name;
        std::string text;
        int limit;
        int first;  // records read before the end
        int error;
    } cases[] = {
        {"range ends after the first line", first + first, static_cast<int>(first.size()), 1,
         ZJQE_READ_BOUNDARY},
        {"file ends", first, 0, 1, ZJQE_EOF},
        {"only comments left in the range", first + "# c\n" + first,
         static_cast<int>(first.size()) + 4, 1, ZJQE_EOF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        open(c.text, c.limit);
        int lineNum = 0;
        for (int i = 0; i < c.first; ++i)
            EXPECT_NE(readNextStreamEventRec(stream, &lineNum), nullptr);
        EXPECT_EQ(readNextStreamEventRec(stream, &lineNum), nullptr);
        EXPECT_EQ(zjqerrno, c.error);
    }
}

TEST_F(StreamReaderTest, TypeWithoutBodyReadsZeroed) {
    open("\"JOB_RUN_RUSAGE\" \"10.108\" 1700000000 12 \"ignored\"\n");
    int lineNum = 0;
    const logRec *rec = readNextStreamEventRec(stream, &lineNum);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(rec->type, getEventTypeByName("JOB_RUN_RUSAGE", nullptr));
    const logBody zero{};
    EXPECT_EQ(std::memcmp(&rec->body, &zero, sizeof zero), 0);
}

TEST(VtgBlockReader, TypeWithoutBodyAndEndOfResults) {
    ASSERT_EQ(chanTableInit_(), 0);
    fakes::HttpService service;
    service.setKeepAlive(true);
    service.setHandler(
        "/events",
        fakes::eventPagesHandler({"# a comment", "\"JOB_RUN_RUSAGE\" \"10.108\" 1700000000 12",
                                  "\"NO_SUCH\" \"10.108\" 5", "\"JOB_REQUEUE\" \"x\" 5 1 0 16"},
                                 2));
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(service.port());
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    const int chfd = chanAdoptStream_(sock, CHAN_OPT_NOQUEUE);
    vtgRequestHead = "POST /events HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    vtgRequestBody = strdup("{\"q\":{}}");
    resetVtgQuery();

    int lineNum = 0;
    char line[256];
    const logRec *rec = getEventRecFromVtgBlock(chfd, &lineNum, line);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(rec->eventTime, 1700000000);
    EXPECT_STREQ(line, "\"JOB_RUN_RUSAGE\" \"10.108\" 1700000000 12");
    EXPECT_EQ(getEventRecFromVtgBlock(chfd, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_UNKNOWN_EVENT);
    // A bad head from the service leaves no text.
    EXPECT_EQ(getEventRecFromVtgBlock(chfd, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
    EXPECT_STREQ(eventErrMsg, "");
    EXPECT_EQ(getEventRecFromVtgBlock(chfd, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(lineNum, 4);

    chanClose_(chfd);
    resetVtgQuery();
    std::free(vtgRequestBody);
    vtgRequestBody = nullptr;
    vtgRequestHead = nullptr;
}

}  // namespace
