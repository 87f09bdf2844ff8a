// Queued channel I/O: merging enqueues, the message reader over select,
// completed connects and the caller's own handles.
#include "baselib/comm/chan_queue.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/comm/channel.h"
#include "baselib/xdr/header.h"
#include "tests/baselib/comm/body_sum_message.h"
#include "tests/baselib/comm/checking_mode.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/loopback_server.h"
#include "winlib/qwz_errno.h"

using namespace fakes;

namespace {

// Gives each test a freshly initialised channel table and, through pairChannel, one channel with a
// peer end the test drives by hand. The fixture owns peer_; a test that closes it early must set
// it back to -1.
class ChanQueueTest : public ::testing::Test {
  protected:
    // A fatal failure here makes the framework skip the test body, so no test runs on a table that
    // was not set up.
    void SetUp() override { ASSERT_EQ(chanTableInit_(), 0); }
    void TearDown() override {
        // The channels go first, then the test's end. The adopted end sv[0] belongs to its channel
        // and is not closed here by number.
        chanCloseAll_();
        if (peer_ >= 0)
            ::close(peer_);
    }

    // A queued channel over one end of a socket pair; the test writes and
    // reads the other end.
    int pairChannel() {
        // On failure this returns -1 and leaves peer_ alone, hence the ASSERT_GE in the callers.
        // Call it once per test: a second call would overwrite peer_ and lose the first
        // descriptor.
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
            return -1;
        peer_ = sv[1];
        return chanAdoptStream_(sv[0], CHAN_OPT_NONBLOCK);
    }

    // Expects one write to take all the bytes, which suits the short messages used here. The
    // assertion is fatal only inside this helper: it marks the test failed, but the caller carries
    // on.
    void writePeer(const std::string &bytes) {
        ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int peer_ = -1;
};

// The channel number is used directly as the table index with no range check, so callers assert
// that it is not negative first.
channel &slot(int chfd) {
    channel *table = nullptr;
    EXPECT_EQ(chanGetTable_(&table), 0);
    return table[chfd];
}

// The queue is a ring whose head is a marker and not a message. The walk starts behind the head
// and stops on returning to it, so an empty queue (head->forw == head) counts 0.
int queueLength(const chanBuf *head) {
    int n = 0;
    for (const chanBuf *b = head->forw; b != head; b = b->forw) ++n;
    return n;
}

// The fill character shows later which buffer a byte came from once buffers are merged. A
// successful enqueue hands the buffer to the queue; a refused one leaves it with the test, which
// must free it.
chanBuf *bufferOf(std::uint32_t len, char fill) {
    chanBuf *buf = nullptr;
    EXPECT_EQ(chanAllocBuf_(&buf, static_cast<int>(len)), 0);
    std::memset(buf->data, fill, len);
    buf->len = len;
    return buf;
}

// One select over the channels with a bounded wait.
int selectOnce(chanSets *result, int ms = 2000) {
    // Being static, the set keeps its contents between calls and must be zeroed each time. It
    // stays empty: channels with queues are reported in result without being listed here.
    static chanSets in;
    chanSetsZero_(&in);
    chanSetsZero_(result);
    // Splits milliseconds into the two fields: 2000 gives 2 s and 0 us, 1500 would give 1 s and
    // 500000 us.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return chanSelectWait_(&in, result, &tv);
}

// The message is 16 + 20 = 36 bytes, cut into 10, 14 and 12. The first cut falls inside the
// header, the second 8 bytes into the body, so the reader must resume in both places.
TEST_F(ChanQueueTest, BodyInThreePiecesBecomesOneMessageAfterTheLast) {
    const std::string body = "0123456789abcdefghij";
    const std::string message = framedMessage(16, 12, body);
    const std::string pieces[3] = {message.substr(0, 10), message.substr(10, 14),
                                   message.substr(24)};
    // The server sends each piece when the client asks for it.
    LoopbackServer server({{readBytes(1), sendBytes(pieces[0]), readBytes(1), sendBytes(pieces[1]),
                            readBytes(1), sendBytes(pieces[2]), readBytes(1)}});
    const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    ASSERT_GE(chfd, 0);
    const sockaddr_in to = server.address();
    ASSERT_EQ(chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 2000, 0), 0);
    // The connect is finished before the switch, so the selects below meet an established
    // connection; the queued calls need the nonblocking mode.
    ASSERT_EQ(chanSetMode(chfd, CHAN_MODE_NONBLOCK), 0);

    static chanSets result;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each "g" releases exactly one piece from the server's script, so a select cannot find
        // two pieces at once.
        ASSERT_EQ(chanSendAll_(chfd, "g", 1), 1);
        const int count = selectOnce(&result);
        const bool last = i == 2;
        // The count is 0 for the first two pieces although the write list holds the channel: a
        // writable channel alone does not add to it here.
        EXPECT_EQ(count, last ? 1 : 0);
        EXPECT_EQ(chanListHas_(&result.rd, chfd), last ? 1 : 0);
        EXPECT_EQ(chanListHas_(&result.ex, chfd), 0);
        EXPECT_EQ(chanListHas_(&result.wr, chfd), 1);
        EXPECT_EQ(chanNoMessage_(chfd), last ? 0 : 1);
        if (!last) {
            chanBuf *none = nullptr;
            EXPECT_EQ(chanDequeue_(chfd, &none), -1);
            EXPECT_EQ(chanErrno, CHANE_NOMESSAGE);
        }
    }
    chanBuf *got = nullptr;
    ASSERT_EQ(chanDequeue_(chfd, &got), 0);
    ASSERT_EQ(got->len, message.size());
    // After a complete receive the position has reached the length, 36 in both fields.
    EXPECT_EQ(got->pos, static_cast<std::int32_t>(message.size()));
    EXPECT_EQ(std::string(got->data, got->len), message);
    // A zero byte follows the data and is not counted in len.
    EXPECT_EQ(got->data[got->len], '\0');
    chanFreeBuf_(got);
    EXPECT_EQ(queueLength(slot(chfd).recv), 0);
    // Satisfies the last readBytes(1) of the server's script, so that the script can run to its
    // end.
    chanSendAll_(chfd, "g", 1);
}

// Two buffers of 1 MB merge into one of exactly 2 MB, so the limit itself is still allowed. A
// third would make 3 MB and therefore starts a new buffer.
TEST_F(ChanQueueTest, MergingEnqueueStaysWithinTwoMegabytes) {
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    constexpr std::uint32_t MB = 1048576;
    ASSERT_EQ(chanEnqueueMerge_(chfd, bufferOf(MB, 'a')), 0);
    ASSERT_EQ(chanEnqueueMerge_(chfd, bufferOf(MB, 'b')), 0);
    const chanBuf *send = slot(chfd).send;
    ASSERT_EQ(queueLength(send), 1);
    EXPECT_EQ(send->forw->len, 2 * MB);
    // The last byte of the first buffer and the first byte of the second show that merging
    // appends, with no gap or overlap.
    EXPECT_EQ(send->forw->data[MB - 1], 'a');
    EXPECT_EQ(send->forw->data[MB], 'b');

    ASSERT_EQ(chanEnqueueMerge_(chfd, bufferOf(MB, 'c')), 0);
    ASSERT_EQ(queueLength(send), 2);
    EXPECT_EQ(send->back->len, MB);

    // Forced, the limit does not apply.
    ASSERT_EQ(chanEnqueueMergeOpt_(chfd, bufferOf(2 * MB, 'd'), 1), 0);
    // The forced buffer joins the last one, 1 MB + 2 MB = 3 MB, instead of adding a third entry.
    ASSERT_EQ(queueLength(send), 2);
    EXPECT_EQ(send->back->len, 3 * MB);
    EXPECT_EQ(send->back->data[3 * MB - 1], 'd');
}

// The same buffer is offered twice and freed by the test afterwards, because a refused enqueue
// does not take it over.
TEST_F(ChanQueueTest, QueueCallsRefuseBadChannels) {
    chanBuf *buf = bufferOf(4, 'x');
    EXPECT_EQ(chanEnqueue_(-1, buf), -1);
    EXPECT_EQ(chanErrno, CHANE_BADCHAN);
    // A blocking channel without queues takes no queued I/O.
    const int blocking = chanClientSock(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(chanEnqueue_(blocking, buf), -1);
    EXPECT_EQ(chanErrno, CHANE_CONNECTING);
    chanFreeBuf_(buf);
    // The table size is the first number past the valid indexes. This call reports through
    // qwzerrno, whereas the enqueue calls above report through chanErrno.
    EXPECT_EQ(chanSetMode(chanTableSize_(), CHAN_MODE_NONBLOCK), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_CHAN);
}

TEST_F(ChanQueueTest, QueuedMessagesAreWrittenBySelectAndFlush) {
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanEnqueue_(chfd, bufferOf(3, 'q')), 0);
    static chanSets result;
    selectOnce(&result);
    // Select alone has written the first buffer; no flush has been called yet.
    EXPECT_EQ(queueLength(slot(chfd).send), 0);
    ASSERT_EQ(chanEnqueue_(chfd, bufferOf(2, 'r')), 0);
    EXPECT_EQ(chanFlush_(chfd), 0);
    char got[8] = {};
    // A stream keeps no message borders, so one read returns both writes, 3 + 2 = 5 bytes. The
    // zeroed array supplies the terminator for the string comparison.
    ASSERT_EQ(::read(peer_, got, sizeof got), 5);
    EXPECT_STREQ(got, "qqqrr");
}

// One delivery and the state expected after it. A nonzero chanerr also means that the channel must
// appear in the exception list.
struct ReaderCase {
    const char *name;
    std::string bytes;
    bool closeAfter;
    bool readable;    // reported in the read list
    int chanerr;      // 0: none
    int selects = 1;  // select calls before the check
};

// The test framework finds this overload by its parameter type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ReaderCase &c, std::ostream *os) {
    *os << c.name;
}

class ReaderCases : public ChanQueueTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderCases, OneSelectReportsWhatArrived) {
    const ReaderCase &c = GetParam();
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    writePeer(c.bytes);
    if (c.closeAfter) {
        ::close(peer_);
        // Keeps TearDown from closing the number a second time, when it might already belong to
        // another descriptor.
        peer_ = -1;
    }
    static chanSets result;
    // Only the last result is checked, since each select clears the set first.
    for (int i = 0; i < c.selects; ++i) selectOnce(&result);
    EXPECT_EQ(chanListHas_(&result.rd, chfd), c.readable ? 1 : 0);
    EXPECT_EQ(chanListHas_(&result.ex, chfd), c.chanerr != 0 ? 1 : 0);
    EXPECT_EQ(slot(chfd).chanerr, c.chanerr);
    // A channel in error has no message either, so this must be 1 for both the incomplete and the
    // failed cases.
    EXPECT_EQ(chanNoMessage_(chfd), c.readable ? 0 : 1);
}

// HalfBody announces 8 body bytes and sends 4, so it is neither readable nor in error.
// LengthAboveCap sends no body at all: the header alone must raise the error. The names become
// part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Channel, ReaderCases,
    ::testing::Values(
        ReaderCase{"HeaderWithoutBody", wireHeader(16, 3, 0), false, true, 0},
        ReaderCase{"WholeMessage", framedMessage(16, 3, "body"), false, true, 0},
        ReaderCase{"HalfBody", wireHeader(16, 3, 8) + "half", false, false, 0},
        ReaderCase{"PeerClosed", "", true, false, CHERR_CLOSED},
        // One receive per readable event: the close shows on the next one.
        ReaderCase{"ClosedInsideBody", wireHeader(16, 3, 8) + "half", true, false, CHERR_CLOSED, 2},
        ReaderCase{"LengthAboveCap", wireHeader(16, 3, 0x20000001u), false, false, CHERR_HEADER},
        // A body sum is checked once the body is in.
        ReaderCase{"BodySumHolds", commtest::bodySumMessage(false), false, true, 0},
        ReaderCase{"BodySumBroken", commtest::bodySumMessage(true), false, false, CHERR_HEADER}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChanQueueTest, TwoMessagesAreDequeuedInOrder) {
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    writePeer(framedMessage(16, 1, "one") + framedMessage(16, 2, "second"));
    static chanFdList more;
    chanListZero_(&more);
    // Listing the channel here lets one call queue both messages; the second dequeue below has no
    // select of its own before it.
    chanListAdd_(&more, chfd);
    static chanSets in, result;
    chanSetsZero_(&in);
    timeval tv{2, 0};
    ASSERT_GE(chanSelectMore_(&in, &result, &more, &tv), 1);
    chanBuf *a = nullptr, *b = nullptr;
    ASSERT_EQ(chanDequeue_(chfd, &a), 0);
    ASSERT_EQ(chanDequeue_(chfd, &b), 0);
    // A dequeued buffer still begins with its 16-byte header, so the body starts at offset 16.
    EXPECT_EQ(std::string(a->data + 16, a->len - 16), "one");
    EXPECT_EQ(std::string(b->data + 16, b->len - 16), "second");
    chanFreeBuf_(a);
    chanFreeBuf_(b);
}

// The input set holds plain socket handles, the result set channel numbers. A ready handle must
// remain in the input set, and the channel's own socket must not show up there.
TEST_F(ChanQueueTest, CallersOwnHandleStaysWhenReady) {
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    int own[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, own), 0);
    ASSERT_EQ(::write(own[1], "x", 1), 1);
    static chanSets in, result;
    chanSetsZero_(&in);
    chanListAdd_(&in.rd, own[0]);
    timeval tv{1, 0};
    EXPECT_GE(chanSelectWait_(&in, &result, &tv), 1);
    EXPECT_EQ(chanListHas_(&in.rd, own[0]), 1);
    EXPECT_EQ(chanListHas_(&in.rd, chanGetSocket_(chfd)), 0);
    EXPECT_EQ(chanListHas_(&result.wr, chfd), 1);
    ::close(own[0]);
    ::close(own[1]);
}

TEST_F(ChanQueueTest, ConnectInProgressCompletesInSelect) {
    setenv("ZQV_AUTH", "external", 1);  // an ordinary source port
    LoopbackServer server({{readBytes(1)}});
    const sockaddr_in to = server.address();
    const int chfd = chanOpen(to.sin_addr.s_addr, to.sin_port, 0);
    ASSERT_GE(chfd, 0);
    // A loopback connect may already be complete when chanOpen returns. The select is needed only
    // if it is not; the checks after this block hold on both paths.
    if (slot(chfd).state == CH_CONNECTING) {
        static chanSets result;
        EXPECT_GE(selectOnce(&result), 1);
        EXPECT_EQ(chanListHas_(&result.wr, chfd), 1);
    }
    EXPECT_EQ(slot(chfd).state, CH_CONNECTED);
    // Both queues must exist by the time the channel is connected, or the enqueue below would be
    // refused.
    EXPECT_NE(slot(chfd).send, nullptr);
    EXPECT_NE(slot(chfd).recv, nullptr);
    ASSERT_EQ(chanEnqueue_(chfd, bufferOf(1, 'z')), 0);
    EXPECT_EQ(chanFlush_(chfd), 0);
    // Waits until the server has read its byte before received() is examined.
    ASSERT_TRUE(server.waitScripts(2000));
    EXPECT_EQ(server.received().at(0), "z");
}

// Appending goes to the back, so forw of the head is the oldest buffer and back the newest. An
// unlinked buffer points to itself and keeps no link into the ring.
TEST_F(ChanQueueTest, BuffersAndRings) {
    chanBuf *head = chanNewQueue_();
    ASSERT_NE(head, nullptr);
    chanBuf *a = bufferOf(1, 'a'), *b = bufferOf(1, 'b');
    chanQueueAppend_(a, head);
    chanQueueAppend_(b, head);
    EXPECT_EQ(head->forw, a);
    EXPECT_EQ(head->back, b);
    chanQueueUnlink_(a);
    EXPECT_EQ(head->forw, b);
    EXPECT_EQ(a->forw, a);
    // With this mark set, chanFreeBuf_ reports success but keeps the buffer, which the read of its
    // data then confirms; chanReleaseBuf_ is the call that lets it go.
    a->stashed = 1;
    EXPECT_EQ(chanFreeBuf_(a), 0);  // left alone
    EXPECT_EQ(a->data[0], 'a');
    EXPECT_EQ(chanReleaseBuf_(a), 0);
    EXPECT_EQ(chanReleaseBuf_(nullptr), -1);
    chanFreeQueue_(head);
}

}  // namespace

namespace {

// The header is 24 + 48 = 72 bytes. The first write of 36 covers the fixed 16 and 20 of the other
// 56, so the reader must remember how far into the header it is.
TEST_F(ChanQueueTest, LongHeaderIsAssembledAlsoWhenItsTailComesLater) {
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    // A 72-byte header announced by the flag word of its first 16 bytes.
    const std::string head = wireHeader(24, 4, 3, 0xC0000000u) + std::string(48, '\0');
    static chanSets result;
    // The fixed 16 bytes and part of the rest: the reader keeps what came
    // and waits for the remainder.
    writePeer(head.substr(0, 36));
    selectOnce(&result);
    EXPECT_EQ(chanListHas_(&result.ex, chfd), 0);
    EXPECT_EQ(chanNoMessage_(chfd), 1);
    writePeer(head.substr(36) + "abc");
    // The rest of the header and the body may take separate receives, so up to three selects are
    // allowed.
    for (int i = 0; i < 3 && chanNoMessage_(chfd); ++i) selectOnce(&result);
    EXPECT_EQ(slot(chfd).chanerr, 0);
    chanBuf *got = nullptr;
    ASSERT_EQ(chanDequeue_(chfd, &got), 0);
    // 72 header bytes plus 3 of body.
    EXPECT_EQ(got->len, 75u);
    EXPECT_EQ(std::string(got->data + 72, 3), "abc");
    chanFreeBuf_(got);
}

TEST_F(ChanQueueTest, RefusedConnectInProgressIsAnException) {
    setenv("ZQV_AUTH", "external", 1);
    std::uint16_t port;
    {
        // The server lives only in this block. Its port is read before it goes, and afterwards
        // nothing listens there, so the connect is refused.
        LoopbackServer gone({}, 50);
        port = gone.port();
    }
    const int chfd = chanOpen(htonl(INADDR_LOOPBACK), htons(port), 0);
    // If the refusal is already known inside chanOpen, there is no connect in progress to observe,
    // and the test is skipped rather than failed.
    if (chfd < 0)
        GTEST_SKIP() << "the refusal came at once";
    ASSERT_EQ(slot(chfd).state, CH_CONNECTING);
    static chanSets result;
    EXPECT_GE(selectOnce(&result), 1);
    EXPECT_EQ(chanListHas_(&result.ex, chfd), 1);
    EXPECT_NE(slot(chfd).state, CH_CONNECTED);
}

}  // namespace

namespace {

// The queued reader sizes a header by the header code's one rule: the long
// form needs bits 31 and 30 of the flag word together.  An older peer's
// header with bit 31 alone is read at its own size, and the message behind
// it stays whole.
struct FormCase {
    const char *name;
    bool strict;          // ZQV_STRICT_CHECKING=y: 24-byte headers, else 16
    std::uint32_t flags;  // flag word of the first message
    int headerSize;       // the size the reader must take
};

// The dumps name the channel, its queues and the header of a queued
// message, and sum up what the queues hold.
TEST_F(ChanQueueTest, DumpsDescribeTheChannelAndItsQueues) {
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    const int sock = static_cast<int>(chanGetSocket_(chfd));
    const std::string message = framedMessage(16, 3, "body");
    // The first buffer carries a real header so that the dump has fields to print. The two sizes
    // add up to 1024 + 2048 = 3072 bytes, shown as 3 K.
    chanBuf *first = bufferOf(1024, 'a');
    std::memcpy(first->data, message.data(), message.size());
    // Marks five bytes as already sent, which the summary must subtract: 3072 - 5 = 3067 left.
    first->pos = 5;
    ASSERT_EQ(chanEnqueue_(chfd, first), 0);
    ASSERT_EQ(chanEnqueue_(chfd, bufferOf(2048, 'b')), 0);

    LogCapture capture;
    // Formats the expected text in the test, because the channel and handle numbers are known only
    // at run time.
    const auto line = [](const char *fmt, auto... args) {
        char text[300];
        std::snprintf(text, sizeof text, fmt, args...);
        return std::string(text);
    };
    dump_channel(chfd, LOG_ERR, "caller");
    EXPECT_TRUE(
        LogCapture::saw(line("caller/dump_channel: Dumping channel %d (handle %d type 1 "
                             "state 3 prestate %d chanerr 0 send ",
                             chfd, sock, slot(chfd).prestate)));
    EXPECT_TRUE(
        LogCapture::saw("caller/dump_channel: Dumping sending buffer list of the channel :"));
    EXPECT_TRUE(
        LogCapture::saw("caller/dump_channel: Dumping receiving buffer list of the channel :"));
    EXPECT_TRUE(LogCapture::saw("dump_buffer: Dumping header of data "));
    EXPECT_TRUE(LogCapture::saw(
        "(opcode 3 refcode 0 version 34 pktnum 0 reserved0 0 length 4, reserved1 0 reserved2 "));
    EXPECT_TRUE(LogCapture::saw("pos 5 len 1024 stashed 0)"));

    dump_channel_backlog(chfd, LOG_ERR, "caller");
    EXPECT_TRUE(
        LogCapture::saw(line("caller/dump_channel_backlog: sending buffer of the channel "
                             "[%d] has [2] buffers and [3 K] data",
                             chfd)));
    // The backlog dump leaves out an empty queue, while the summary further down prints it with
    // zeros.
    EXPECT_FALSE(LogCapture::saw("receiving buffer of the channel"));

    chanDumpSummary_("caller", LOG_ERR, chfd);
    EXPECT_TRUE(
        LogCapture::saw(line("caller: channel id: <%d>, socket <%d>, type <1>, state "
                             "<3>, prestate <%d>, chanerr<0>.",
                             chfd, sock, slot(chfd).prestate)));
    EXPECT_TRUE(
        LogCapture::saw("\tsend: totalLen <3072>, totalSent <5>, totalLeft <3067>, totalNum <2>"));
    EXPECT_TRUE(
        LogCapture::saw("\trecv: totalLen <0>, totalSent <0>, totalLeft <0>, totalNum <0>"));

    // A negative channel number must add no log line at all, so the number of lines is compared
    // and not their text.
    const std::size_t before = LogCapture::lines().size();
    chanDumpSummary_("caller", LOG_ERR, -1);
    EXPECT_EQ(LogCapture::lines().size(), before);

    // chanGetIndex_() itself is already out of range, and here the refusal is logged.
    dump_channel(chanGetIndex_(), LOG_ERR, "caller");
    EXPECT_TRUE(
        LogCapture::saw(line("dump_channel: Invalid argument.( chfd %d chanIndex %d caller ",
                             chanGetIndex_(), chanGetIndex_())));
    dump_buffer(nullptr, LOG_ERR);
    EXPECT_TRUE(LogCapture::saw("dump_buffer: Invalid argument. The buffer is NULL."));
}

void PrintTo(const FormCase &c, std::ostream *os) {
    *os << c.name;
}

class HeaderForms : public ChanQueueTest, public ::testing::WithParamInterface<FormCase> {
  protected:
    // As a member, the mode is set before SetUp runs and lasts until after TearDown, so the whole
    // test reads in the mode its case asks for.
    commtest::CheckingMode mode_{GetParam().strict ? "y" : "n"};
};

// The second message is the real probe: if the reader took a wrong size for the first header, the
// second would begin at the wrong byte and no longer match.
TEST_P(HeaderForms, MessageIsFramedAtTheAnnouncedSize) {
    const FormCase &c = GetParam();
    const int fixed = c.strict ? 24 : 16;
    const bool longForm = c.headerSize == ZQV_HDR_SIZE_ENHANCED;
    // The long form is written as its 24 bytes (checksum included) and a
    // zero check block.
    const std::string first = wireHeader(longForm ? 24 : fixed, 7, 4, c.flags) +
                              std::string(longForm ? ZQV_CHECK_BLOCK_LEN : 0, '\0') + "abcd";
    const std::string second = framedMessage(fixed, 8, "second message");
    const int chfd = pairChannel();
    ASSERT_GE(chfd, 0);
    writePeer(first + second);

    static chanFdList more;
    chanListZero_(&more);
    chanListAdd_(&more, chfd);
    static chanSets in, result;
    // Runs until both messages are queued, at most five rounds. The input set and the time-out are
    // made anew for each call, so that no round depends on what the last one left in them.
    for (int i = 0; i < 5 && queueLength(slot(chfd).recv) < 2; ++i) {
        chanSetsZero_(&in);
        timeval tv{1, 0};
        chanSelectMore_(&in, &result, &more, &tv);
    }
    ASSERT_EQ(slot(chfd).chanerr, 0);
    chanBuf *a = nullptr, *b = nullptr;
    ASSERT_EQ(chanDequeue_(chfd, &a), 0);
    // For example, StrictLongForm gives 72 + 4 = 76 bytes and PlainBit31Alone 16 + 4 = 20.
    EXPECT_EQ(a->len, static_cast<std::uint32_t>(c.headerSize + 4));
    EXPECT_EQ(std::string(a->data, a->len), first);
    chanFreeBuf_(a);
    ASSERT_EQ(chanDequeue_(chfd, &b), 0);
    EXPECT_EQ(std::string(b->data, b->len), second);
    chanFreeBuf_(b);
}

// Both modes meet each bit alone and the two together. A single bit leaves the mode's own size, 24
// or 16; both bits give 72 in either mode.
INSTANTIATE_TEST_SUITE_P(Channel, HeaderForms,
                         ::testing::Values(FormCase{"StrictBit31Alone", true, 0x80000000u, 24},
                                           FormCase{"StrictBit30Alone", true, 0x40000000u, 24},
                                           FormCase{"StrictLongForm", true, 0xC0000000u, 72},
                                           FormCase{"PlainBit31Alone", false, 0x80000000u, 16},
                                           FormCase{"PlainBit30Alone", false, 0x40000000u, 16},
                                           FormCase{"PlainLongForm", false, 0xC0000000u, 72}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
