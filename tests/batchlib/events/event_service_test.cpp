// The event service's reply readers and the paged request body: replies in
// several chunks, heads split across receives or never ending, refused
// replies, replies without a length, a connection the service dropped, and
// the scroll id put into the next body.
#include "batchlib/events/event_service.h"

#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "baselib/comm/channel.h"
#include "tests/fakes/http_service.h"

namespace {

// extra goes in unchanged before Content-Length, so each header in it must bring its own line end.
std::string reply200(const std::string &body, const std::string &extra = "") {
    return "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// A channel whose peer end the test writes in pieces, with a pause between
// pieces so that each is received on its own.
class EventServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chanTableInit_(), 0);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
        // The channel takes over sv_[0], and closing the channel is what closes that socket.
        // sv_[1] stays with the test as the service's end.
        chfd_ = chanAdoptStream_(sv_[0], CHAN_OPT_NOQUEUE);
        ASSERT_GE(chfd_, 0);
        vtgConnectionLost = 0;
    }
    void TearDown() override {
        // The thread must finish first: it writes to sv_[1] and may close it and set it to -1,
        // which the code below reads. A std::thread destroyed while still joinable would end the
        // process.
        if (writer_.joinable())
            writer_.join();
        // A test whose reader has closed the channel sets chfd_ to -1, so that it is not closed a
        // second time here.
        if (chfd_ >= 0)
            chanClose_(chfd_);
        if (sv_[1] >= 0)
            ::close(sv_[1]);
        std::free(vtgRequestBody);
        vtgRequestBody = nullptr;
    }
    // Sends the pieces from another thread; closes the peer end afterwards
    // when asked.
    void serve(std::vector<std::string> pieces, bool closeAfter = false) {
        // The pieces are captured by value because the thread goes on running after serve has
        // returned and its parameters are gone.
        writer_ = std::thread([this, pieces, closeAfter] {
            for (const std::string &p : pieces) {
                (void)!::write(sv_[1], p.data(), p.size());
                // The pause also follows the last piece, so a close comes somewhat after the data.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            if (closeAfter) {
                ::close(sv_[1]);
                sv_[1] = -1;
            }
        });
    }
    int sv_[2] = {-1, -1};
    int chfd_ = -1;
    std::thread writer_;
};

TEST_F(EventServiceTest, ReplyInThreeChunksIsReadWhole) {
    // Headers and the start of the body fill the first chunk exactly.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    const std::size_t bodyLen = 9000;
    std::string body;
    // The letters repeat every 26 and 4096 is not a multiple of 26, so a chunk that was lost,
    // repeated or put in the wrong place would change the text.
    for (std::size_t i = 0; body.size() < bodyLen; ++i) body += static_cast<char>('a' + i % 26);
    const std::string whole = head + std::to_string(bodyLen) + "\r\n\r\n" + body;
    serve({whole.substr(0, 4096), whole.substr(4096, 4096), whole.substr(8192)});
    int capacity = 0;
    char *block = readBlockFromVTG(chfd_, &capacity);
    ASSERT_NE(block, nullptr);
    // The headers take 41 bytes, so the reply is 9041 bytes long and arrives as 4096, 4096 and
    // 849. The block grows in steps of 4096, and 9000 characters with their terminating zero need
    // three of them.
    EXPECT_EQ(capacity, 12288);
    EXPECT_EQ(std::string(block), body);
    std::free(block);
}

TEST_F(EventServiceTest, SmallReplyInOneChunk) {
    serve({reply200("scroll_id=abc\nline one\n")});
    int capacity = 0;
    char *block = readBlockFromVTG(chfd_, &capacity);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(capacity, 4096);
    EXPECT_STREQ(block, "scroll_id=abc\nline one\n");
    std::free(block);
}

TEST_F(EventServiceTest, RefusedReplies) {
    struct Case {
        const char *name;
        std::string reply;
        // readBlockFromVTG_ takes the channel by pointer and may close it and set it to -1. The
        // first form takes it by value and leaves closing to the caller.
        bool secondForm;
        bool channelClosed;
    } cases[] = {
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, false},
        {"404 asking to close, first form",
         "HTTP/1.1 404 Not Found\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n", false, false},
        {"404 asking to close, second form",
         "HTTP/1.1 404 Not Found\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n", true, true},
        {"500 keeping the connection, second form",
         "HTTP/1.1 500 Oops\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n", true, false},
        {"no Content-Length", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody", false, false},
        {"no Content-Length, second form", "HTTP/1.1 200 OK\r\nConnection: Close\r\n\r\nbody", true,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a new socket pair. The join inside TearDown is also needed because
        // assigning to writer_ while it still holds a thread would end the process.
        TearDown();
        SetUp();
        serve({c.reply});
        int capacity = 0;
        int chan = chfd_;
        char *block =
            c.secondForm ? readBlockFromVTG_(&chan, &capacity) : readBlockFromVTG(chfd_, &capacity);
        EXPECT_EQ(block, nullptr);
        std::free(block);
        // The channel is closed only when the second form meets an error status with Connection:
        // Close. The 200 reply without a length also asks to close, yet its channel stays open.
        if (c.channelClosed) {
            EXPECT_EQ(chan, -1);
            chfd_ = -1;
        } else {
            EXPECT_EQ(chan, chfd_);
        }
        // A refused reply is an answer all the same, so it does not count as a lost connection.
        EXPECT_EQ(vtgConnectionLost, 0);
    }
}

// The service closing the connection before it answers is reported to the
// caller; the process goes on.
TEST_F(EventServiceTest, DroppedConnectionIsReportedNotFatal) {
    // No pieces and an immediate close: the reader meets the end of the stream before any byte of
    // a reply.
    serve({}, true);
    int capacity = 0;
    EXPECT_EQ(readBlockFromVTG(chfd_, &capacity), nullptr);
    EXPECT_EQ(vtgConnectionLost, 1);
}

TEST_F(EventServiceTest, DroppedConnectionClosesTheChannelOfTheSecondForm) {
    serve({}, true);
    int capacity = 0;
    int chan = chfd_;
    // Unlike a refusal, a dropped connection makes the second form close the channel without any
    // header asking for it.
    EXPECT_EQ(readBlockFromVTG_(&chan, &capacity), nullptr);
    EXPECT_EQ(chan, -1);
    EXPECT_EQ(vtgConnectionLost, 1);
    chfd_ = -1;
}

TEST_F(EventServiceTest, ConnectionDroppedInsideTheBodyKeepsWhatCame) {
    // Announces 100 bytes but sends 7. Once the head has been read, an early end yields the
    // shorter text as a normal block and leaves vtgConnectionLost at 0, so a caller cannot tell
    // from these that the body was cut.
    serve({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"}, true);
    int capacity = 0;
    char *block = readBlockFromVTG(chfd_, &capacity);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "partial");
    EXPECT_EQ(vtgConnectionLost, 0);
    std::free(block);
}

// A channel to the HTTP test service with one request sent on it.
class ServiceReplyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chanTableInit_(), 0);
        vtgConnectionLost = 0;
        service.setKeepAlive(true);
    }
    void TearDown() override {
        if (chfd_ >= 0)
            chanClose_(chfd_);
        chfd_ = -1;
        // The head time-out is global and would otherwise carry over into later tests.
        setVtgHeadTimeout(0);
    }
    // Opens a new connection for each call. The ASSERT macros return from this function only, so
    // after a failure here the calling test still goes on.
    void ask(const fakes::HttpResponse &response) {
        service.setRoute("/q", response);
        if (chfd_ >= 0)
            chanClose_(chfd_);
        int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(service.port());
        ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        chfd_ = chanAdoptStream_(sock, CHAN_OPT_NOQUEUE);
        ASSERT_GE(chfd_, 0);
        // Content-Length is the 2 bytes of "{}"; the two must be changed together.
        const std::string request =
            "POST /q HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
        ASSERT_EQ(chanSendAll_(chfd_, request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()));
    }
    fakes::HttpService service;
    int chfd_ = -1;
};

std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// Real services and proxies write the status line and headers in several
// parts; the reader waits for the blank line that ends them.
TEST_F(ServiceReplyTest, HeadSplitAcrossReceivesIsRead) {
    struct Case {
        const char *name;
        int headPieces;
        bool bytewise;
        std::size_t bodySize;
        int bodyPieces;
    } cases[] = {
        {"head in three pieces", 3, false, 40, 1},
        {"head one byte at a time", 1, true, 40, 1},
        {"head one byte at a time, long body in pieces", 1, true, 9000, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes::HttpResponse r{
            200, {{"Server", "vtg-test"}, {"X-Trace", "abc"}}, letters(c.bodySize)};
        r.pieces = c.bodyPieces;
        r.headPieces = c.headPieces;
        r.headBytewise = c.bytewise;
        ask(r);
        int capacity = 0;
        char *block = readBlockFromVTG(chfd_, &capacity);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::string(block), r.body);
        EXPECT_EQ(capacity % 4096, 0);
        // Strictly greater, because the block also has to hold the terminating zero. The exact
        // capacity is left open, and the check above asks only for whole steps of 4096.
        EXPECT_GT(capacity, static_cast<int>(c.bodySize));
        std::free(block);
    }
}

TEST_F(ServiceReplyTest, SplitRefusalAskingToCloseClosesTheChannel) {
    fakes::HttpResponse r{404, {{"Connection", "Close"}}, "gone"};
    // Sent byte by byte, the Connection header is itself spread over many receives, so the reader
    // must collect the whole head before it decides whether to close.
    r.headBytewise = true;
    ask(r);
    int capacity = 0;
    int chan = chfd_;
    EXPECT_EQ(readBlockFromVTG_(&chan, &capacity), nullptr);
    EXPECT_EQ(chan, -1);
    chfd_ = -1;
    EXPECT_EQ(vtgConnectionLost, 0);
}

// A service that never finishes its head is refused within the head
// time-out when it stalls, and as soon as the head outgrows any real one when
// it keeps sending (long before the time-out).
TEST_F(ServiceReplyTest, HeadThatNeverEndsIsRefusedInBoundedTime) {
    struct Case {
        const char *name;
        fakes::HeadEnd how;
        // The flooded case has a time-out of 60 seconds but must end within 5, so only a limit on
        // the size of the head can make it pass. The stalled case sends too little for that and
        // has to end through its 300 ms.
        int timeoutMs;
    } cases[] = {
        {"stalled", fakes::HeadEnd::Stall, 300},
        {"flooded", fakes::HeadEnd::Flood, 60000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setVtgHeadTimeout(c.timeoutMs);
        fakes::HttpResponse r{200, {}, "never"};
        r.headEnd = c.how;
        ask(r);
        // Taken after ask, so that connecting and sending the request are not counted.
        const auto start = std::chrono::steady_clock::now();
        int capacity = 0;
        EXPECT_EQ(readBlockFromVTG(chfd_, &capacity), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(vtgConnectionLost, 0);
    }
}

TEST(ScrollBody, IdGoesAfterTheSecondBrace) {
    // Allocated with strdup because the global body is released with free.
    vtgRequestBody = strdup("{\"q\":{\"size\":10}}");
    const char *body = buildScrollReqBody("abc");
    ASSERT_NE(body, nullptr);
    // The new member goes in directly behind the second opening brace, with a comma after it to
    // join it to the member that was there.
    EXPECT_STREQ(body, "{\"q\":{\n\t\t\"scroll_id\":\t\"abc\",\"size\":10}}");
    EXPECT_EQ(buildScrollReqBody(nullptr), nullptr);

    std::free(vtgRequestBody);
    // With a single brace there is no inner object to take the id, so the result is null. The same
    // holds for a null id above and for a missing request body below.
    vtgRequestBody = strdup("{\"size\":10}");
    EXPECT_EQ(buildScrollReqBody("abc"), nullptr);
    std::free(vtgRequestBody);
    vtgRequestBody = nullptr;
    EXPECT_EQ(buildScrollReqBody("abc"), nullptr);
}

// An id from the service cannot add members or break the body.
TEST(ScrollBody, IdIsEscapedAsAJsonString) {
    vtgRequestBody = strdup("{\"q\":{\"size\":10}}");
    // Pasted in raw, this id would close its own string and add the members size and y. The
    // backslash and the newline at its end need escaping as well.
    const char *hostile = "x\",\"size\":99,\"y\":\"\\\n";
    const char *body = buildScrollReqBody(hostile);
    ASSERT_NE(body, nullptr);
    // Parsing the body shows that it is still valid JSON and lets the id be compared in its
    // unescaped form.
    cJSON *root = cJSON_Parse(body);
    ASSERT_NE(root, nullptr) << body;
    cJSON *q = cJSON_GetObjectItem(root, "q");
    EXPECT_STREQ(cJSON_GetObjectItem(q, "scroll_id")->valuestring, hostile);
    // cJSON_GetObjectItem returns the first match, and the id is placed ahead of the real size. A
    // size of 99 slipped in through the id would therefore be found here instead of 10.
    EXPECT_EQ(cJSON_GetObjectItem(q, "size")->valueint, 10);
    EXPECT_EQ(cJSON_GetObjectItem(q, "y"), nullptr);
    cJSON_Delete(root);
    std::free(vtgRequestBody);
    vtgRequestBody = nullptr;
}

}  // namespace
