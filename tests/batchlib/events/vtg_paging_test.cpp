// The paged query of the event search service against the HTTP test
// service on loopback: the request on the wire, the paging lines, the scroll
// id carried to the next request, the end of the results, a body that cannot
// be paged, and the capped and geometrically grown reply block.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "baselib/comm/channel.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/stream_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/http_service.h"

namespace {

// The head stops after the Host line, without the blank line that ends an HTTP head, because
// Content-Length is still to be added for the body of each request.
constexpr char kHead[] = "POST /events HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// The request head, the request body and the paging state are globals of the query code, so the
// fixture sets them before each test and clears them afterwards. A test that replaces the body
// must free the old one and allocate the new one, because TearDown() frees it.
class VtgPagingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chanTableInit_(), 0);
        // The pages of a query are all asked for on the one channel that connect() opens, so the
        // service has to keep the connection after a reply.
        service.setKeepAlive(true);
        vtgRequestHead = kHead;
        // The scroll ID is put in after the second opening brace, so the body needs this nested
        // form to be paged.
        vtgRequestBody = strdup("{\"query\":{\"size\":2}}");
        resetVtgQuery();
    }
    void TearDown() override {
        // A test that stopped before connect() finished has no channel to close.
        if (chfd >= 0)
            chanClose_(chfd);
        resetVtgQuery();
        std::free(vtgRequestBody);
        vtgRequestBody = nullptr;
        vtgRequestHead = nullptr;
    }
    // The channel takes over the socket, so closing chfd is enough later. A failed assertion
    // leaves this helper but not the test that called it.
    void connect() {
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(service.port());
        ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        chfd = chanAdoptStream_(sock, CHAN_OPT_NOQUEUE);
        ASSERT_GE(chfd, 0);
    }
    // A null line ends the loop both at the end of the results and when a next page cannot be
    // asked for, so callers compare the whole list.
    std::vector<std::string> readAll() {
        std::vector<std::string> got;
        while (const char *line = getNextLineFromVTG(chfd)) got.emplace_back(line);
        return got;
    }
    fakes::HttpService service;
    int chfd = -1;
};

TEST_F(VtgPagingTest, PagingLinesAreConsumedAndTheIdGoesWithTheNextRequest) {
    int asked = 0;
    service.setHandler("/events", [&asked](const fakes::HttpRequest &) {
        ++asked;
        fakes::HttpResponse r;
        // Reply 1 gives the ID for request 2 and a nonzero count, so its two event lines are
        // handed out. Reply 2 has a count of 0 and ends the query.
        r.body = asked == 1 ? "scroll_id=abc\nrecord_number=20\n\"E1\" \"10.108\" 1\n"
                              "\"E2\" \"10.108\" 2\n"
                            : "record_number=0\n";
        return r;
    });
    connect();
    EXPECT_EQ(readAll(), (std::vector<std::string>{"\"E1\" \"10.108\" 1", "\"E2\" \"10.108\" 2"}));
    ASSERT_EQ(service.requests().size(), 2u);
    const fakes::HttpRequest first = service.requests()[0];
    EXPECT_EQ(first.line, "POST /events HTTP/1.1");
    EXPECT_EQ(first.body, "{\"query\":{\"size\":2}}");
    EXPECT_EQ(first.header("Content-Length"), std::to_string(first.body.size()));
    // The ID goes in right after the second brace, and the rest of the body follows unchanged.
    EXPECT_EQ(service.requests()[1].body, "{\"query\":{\n\t\t\"scroll_id\":\t\"abc\",\"size\":2}}");
    // The second reply named no scroll ID, so the one from the first is still held.
    EXPECT_STREQ(vtgScrollId(), "abc");
}

TEST_F(VtgPagingTest, PagesFromTheTestServiceComeInOrder) {
    std::vector<std::string> lines;
    for (int i = 0; i < 7; ++i)
        lines.push_back("\"JOB_RUN_RUSAGE\" \"10.108\" " + std::to_string(i));
    // Seven lines at three to a page make pages of 3, 3 and 1.
    service.setHandler("/events", fakes::eventPagesHandler(lines, 3));
    connect();
    EXPECT_EQ(readAll(), lines);
    // Three pages and the request that found the end.
    EXPECT_EQ(service.requests().size(), 4u);
}

TEST_F(VtgPagingTest, FirstLineEndingTheResultsYieldsNothing) {
    service.setHandler("/events", [](const fakes::HttpRequest &) {
        // The text after the 0 does not keep the line from ending the results, and the event line
        // behind it must not come out.
        return fakes::HttpResponse{200, {}, "record_number=0 of 0\n\"E1\" \"10.108\" 1\n"};
    });
    connect();
    EXPECT_EQ(getNextLineFromVTG(chfd), nullptr);
    // The record reader over the same source ends with 47.
    int lineNum = 0;
    // The first call ended the query; without a reset the record reader would start from that
    // ended state.
    resetVtgQuery();
    EXPECT_EQ(getEventRecFromVtgBlock(chfd, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(lineNum, 1);
}

TEST_F(VtgPagingTest, BodyWithOneBraceCannotBePaged) {
    std::free(vtgRequestBody);
    vtgRequestBody = strdup("{\"size\":2}");
    service.setHandler("/events", [](const fakes::HttpRequest &) {
        return fakes::HttpResponse{200, {}, "scroll_id=abc\n\"E1\" \"10.108\" 1\n"};
    });
    connect();
    const char *line = getNextLineFromVTG(chfd);
    // The first page needs no scroll ID and is still delivered; only the request for the second
    // one fails.
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "\"E1\" \"10.108\" 1");
    EXPECT_EQ(getNextLineFromVTG(chfd), nullptr);
    // The next page was never asked for.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(VtgPagingTest, RequestWithoutHeadOrBodyIsNotSent) {
    service.setHandler("/events", fakes::eventPagesHandler({}, 1));
    connect();
    int capacity = 0;
    vtgRequestHead = nullptr;
    EXPECT_EQ(getBlockFromVTG(chfd, &capacity, nullptr), nullptr);
    // The head is put back before the body is taken away, so the second refusal can come from the
    // body alone. The null body is harmless in TearDown(), as free() accepts null.
    vtgRequestHead = kHead;
    std::free(vtgRequestBody);
    vtgRequestBody = nullptr;
    EXPECT_EQ(getBlockFromVTG(chfd, &capacity, nullptr), nullptr);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(VtgPagingTest, ServiceClosingBeforeReplyingEndsTheQueryNotTheProcess) {
    service.setHandler("/events", [](const fakes::HttpRequest &) {
        fakes::HttpResponse r;
        r.drop = true;
        return r;
    });
    connect();
    int capacity = 0;
    // Cleared first, so the end-of-file error below must come from this call.
    zjqerrno = 0;
    EXPECT_EQ(getBlockFromVTG(chfd, &capacity, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(vtgConnectionLost, 0);
}

// A line is never read past its block, and a long body arrives whole.
TEST_F(VtgPagingTest, LongPageIsReadWhole) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back("\"JOB_RUN_RUSAGE\" \"10.108\" " + std::to_string(1000000 + i));
    service.setHandler("/events", fakes::eventPagesHandler(lines, 0));
    connect();
    EXPECT_EQ(readAll(), lines);
}

// A socket pair whose far end the test writes.
class VtgBlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chanTableInit_(), 0);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
        ASSERT_GE(chfd, 0);
    }
    void TearDown() override {
        // The writer must be done before its socket is closed, and destroying a thread that is
        // still joinable would terminate the process.
        if (writer.joinable())
            writer.join();
        chanClose_(chfd);
        if (sv[1] >= 0)
            ::close(sv[1]);
    }
    int sv[2] = {-1, -1};
    int chfd = -1;
    std::thread writer;
};

TEST_F(VtgBlockTest, AnnouncedLengthAboveTheCapIsRefused) {
    // The length is one above the cap, but just three body bytes follow and the far end stays
    // open. The refusal has to come from the header, since waiting for the body would hang.
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(VTG_MAX_REPLY_LENGTH + 1) +
        "\r\n\r\nabc";
    ASSERT_EQ(::write(sv[1], reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    int capacity = 0;
    EXPECT_EQ(readBlockFromVTG(chfd, &capacity), nullptr);
}

TEST_F(VtgBlockTest, BlockGrowsGeometricallyInWholeChunks) {
    // 1 MiB in 4 KiB pieces: doubling needs about ten reallocations where
    // growing by a chunk would need 256; the capacity stays a multiple of
    // 4096 and close to what the length needs.
    const std::size_t bodyLen = 1 << 20;
    const std::string body(bodyLen, 'x');
    const std::string whole =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bodyLen) + "\r\n\r\n" + body;
    // 1 MiB may not fit in the socket's buffer, so a write from the test's own thread could block
    // before the reading starts. The thread holds its own copy of the text.
    writer = std::thread([this, whole] {
        for (std::size_t at = 0; at < whole.size(); at += 4096)
            (void)!::write(sv[1], whole.data() + at,
                           std::min<std::size_t>(4096, whole.size() - at));
    });
    int capacity = 0;
    char *block = readBlockFromVTG(chfd, &capacity);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::strlen(block), bodyLen);
    // The body is exactly 256 chunks, 1048576 bytes, and the ending null needs one more byte. The
    // three checks together allow a single capacity, 257 chunks or 1052672. Plain doubling would
    // go on to 2097152, so the last step has to stop at what the length needs.
    EXPECT_EQ(capacity % 4096, 0);
    EXPECT_GT(capacity, static_cast<int>(bodyLen));
    EXPECT_LE(capacity, static_cast<int>(bodyLen + 4096));
    std::free(block);
}

}  // namespace
