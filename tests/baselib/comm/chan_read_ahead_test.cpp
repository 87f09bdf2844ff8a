// A channel that reads ahead: one receive brings in many messages, and the
// reads hand them out of the channel's buffer with the same results as the
// plain reads: a reply cut at a message boundary or inside a message ends
// with the same error and the same messages read before it, however the
// reply is delivered; what was read ahead goes to the next read of the
// channel, of whatever kind, and never to another channel.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/chan_read_thread.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/xdr/header.h"
#include "tests/baselib/comm/checking_mode.h"
#include "tests/fakes/loopback_server.h"
#include "tests/fakes/recv_calls.h"
#include "winlib/qwz_errno.h"

using namespace fakes;

namespace {

std::string bodyOf(std::size_t n, char base) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>(base + i % 23);
    return b;
}

// The reply of the cut tests: a short message, one with the 72-byte header
// and a body of a few kilobytes, and a header-only end message.
struct Message {
    int opcode;
    int headerSize;
    std::string body;
    std::string wire;
};

const std::vector<Message> &reply() {
    static const std::vector<Message> messages = [] {
        std::vector<Message> m = {
            {1, 16, bodyOf(300, 'a'), ""}, {2, 72, bodyOf(5000, 'A'), ""}, {3, 16, "", ""}};
        m[0].wire = framedMessage(16, 1, m[0].body);
        m[1].wire = wireHeader(24, 2, 5000, ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT) +
                    std::string(ZQV_HDR_SIZE_ENHANCED - 24, '\0') + m[1].body;
        m[2].wire = wireHeader(16, 3, 0);
        return m;
    }();
    return messages;
}

std::string replyBytes() {
    std::string all;
    for (const Message &m : reply()) all += m.wire;
    return all;
}

// Where message i of the reply starts.
long long startOf(std::size_t i) {
    long long at = 0;
    for (std::size_t k = 0; k < i; ++k) at += static_cast<long long>(reply()[k].wire.size());
    return at;
}

class ChanReadAhead : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chanTableInit_(), 0); }
    void TearDown() override { chanCloseAll_(); }
};

int connectTo(const LoopbackServer &server) {
    const sockaddr_in to = server.address();
    const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    if (chfd < 0 || chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 2000, 0) < 0)
        return -1;
    return chfd;
}

// How a test reads the channel: plain chanRpc_ reads, chanRpc_ reading
// ahead, or chanReadKept_ reading ahead (bodies left to the channel).
enum class Reader { plain, readAhead, kept };

const char *readerName(Reader r) {
    return r == Reader::plain       ? " (plain)"
           : r == Reader::readAhead ? " (reading ahead)"
                                    : " (kept)";
}

constexpr Reader kReaders[] = {Reader::plain, Reader::readAhead, Reader::kept};

// One read as a word: "opcode/length" for a message read (a "!" behind it
// when the body is not the one sent), "E<qwzerrno>" for a failed read, with
// "/<errno>" for a message error.
std::string readOne(int chfd, int timeoutMs, std::size_t index, Reader how = Reader::readAhead) {
    chanBuf got{};
    ZQVHeader hdr{};
    qwzerrno = 0;
    errno = 0;
    const int rc = how == Reader::kept ? chanReadKept_(chfd, &got, &hdr, timeoutMs)
                                       : chanRpc_(chfd, nullptr, &got, &hdr, timeoutMs);
    const int err = errno;
    std::string body = got.data != nullptr ? std::string(got.data, got.len) : "";
    if (how != Reader::kept)
        std::free(got.data);
    if (rc < 0)
        return "E" + std::to_string(qwzerrno) +
               (qwzerrno == QWZE_MSG_SYS ? "/" + std::to_string(err) : "");
    std::string word = std::to_string(hdr.opcode) + "/" + std::to_string(hdr.length);
    if (index >= reply().size() || body != reply()[index].body)
        word += "!";
    return word;
}

// Waits (at most 5 s) until the socket of the channel holds n bytes, so
// that a short time-out meets the stall and not a slow sender.
void awaitBytes(int chfd, long long n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int have = 0;
    while (ioctl(static_cast<int>(chanGetSocket_(chfd)), FIONREAD, &have) == 0 && have < n &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Messages enough that a channel reading ahead hands its socket to a
// receiving thread before the reply behind them comes: short ones, as the
// records of a selected-field listing are.  Long ones (a few kilobytes
// each, as whole job records are) are read without the thread.
enum class Lead { shortOnes, longOnes };

const std::vector<std::string> &leadBodies(Lead kind = Lead::shortOnes) {
    static const auto made = [](int count, std::size_t size) {
        std::vector<std::string> b;
        for (int i = 0; i < count; ++i)
            b.push_back(
                bodyOf(size + static_cast<std::size_t>(i % 9), static_cast<char>('A' + i % 7)));
        return b;
    };
    static const std::vector<std::string> shortOnes = made(6000, 280);
    static const std::vector<std::string> longOnes = made(700, 4800);
    return kind == Lead::shortOnes ? shortOnes : longOnes;
}

const std::string &leadBytes(Lead kind = Lead::shortOnes) {
    static const auto framed = [](Lead k) {
        std::string all;
        const std::vector<std::string> &bodies = leadBodies(k);
        for (std::size_t i = 0; i < bodies.size(); ++i)
            all += framedMessage(16, 100 + static_cast<int>(i % 50), bodies[i]);
        return all;
    };
    static const std::string shortOnes = framed(Lead::shortOnes);
    static const std::string longOnes = framed(Lead::longOnes);
    return kind == Lead::shortOnes ? shortOnes : longOnes;
}

// Reads the lead messages; "" when each is the one sent, else what went wrong.
std::string readLead(int chfd, Reader how, Lead kind = Lead::shortOnes) {
    const std::vector<std::string> &bodies = leadBodies(kind);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        chanBuf got{};
        ZQVHeader hdr{};
        const int rc = how == Reader::kept ? chanReadKept_(chfd, &got, &hdr, 5000)
                                           : chanRpc_(chfd, nullptr, &got, &hdr, 5000);
        const bool same = rc == 0 && hdr.opcode == 100 + static_cast<int>(i % 50) &&
                          std::string(got.data, got.len) == bodies[i];
        if (how != Reader::kept)
            std::free(got.data);
        if (!same)
            return "lead message " + std::to_string(i) + " not as sent";
    }
    return "";
}

// The channels' receiving threads running in this process.
int receivingThreads() {
    int count = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d)) {
            char name[32] = {};
            const std::string path = "/proc/self/task/" + std::string(e->d_name) + "/comm";
            if (FILE *f = std::fopen(path.c_str(), "r")) {
                if (std::fgets(name, sizeof name, f) != nullptr &&
                    std::string(name) == "chan-recv\n")
                    count++;
                std::fclose(f);
            }
        }
        closedir(d);
    }
    return count;
}

// Reads the reply sent as the delivery says, message by message, until a
// read fails (at most one read past the reply): the words of the reads.
// With sentFirst the reads begin once that many bytes are in.  With lead,
// the lead's messages come first (the delivery's offsets still count in the
// reply) and are read before it, so that the reply's end is met through
// the receiving thread by the readers that read ahead.
std::string readReply(const Delivery &how, int timeoutMs, Reader reader, long long sentFirst = 0,
                      bool lead = false) {
    const std::string &before = lead ? leadBytes() : std::string();
    Delivery shifted = how;
    for (long long *at : {&shifted.stallAfter, &shifted.closeAfter}) {
        if (*at >= 0)
            *at += static_cast<long long>(before.size());
    }
    LoopbackServer server({{sendBytes(before + replyBytes(), shifted)}});
    const int chfd = connectTo(server);
    if (chfd < 0)
        return "no connection";
    if (!lead)
        awaitBytes(chfd, sentFirst);
    if (reader != Reader::plain && chanSetReadAhead_(chfd, 1) < 0)
        return "no read-ahead";
    if (lead) {
        const std::string wrong = readLead(chfd, reader);
        if (!wrong.empty())
            return wrong;
        // At a stall the thread waits on the socket (at a close it has ended).
        if (sentFirst > 0 && (receivingThreads() == 1) != (reader != Reader::plain))
            return "receiving thread " + std::string(reader == Reader::plain ? "ran" : "missing");
        // The stall's bytes are all sent before the time-out counts.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sentFirst > 0 && !heldSilentPeer(static_cast<int>(chanGetSocket_(chfd))) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string words;
    for (std::size_t i = 0; i <= reply().size(); ++i) {
        const std::string w = readOne(chfd, timeoutMs, i, reader);
        words += (words.empty() ? "" : " ") + w;
        if (w[0] == 'E')
            break;
    }
    chanClose_(chfd);
    return words;
}

// The reply cut at every message boundary and inside each message (in the
// header, behind it, in the body, one byte short), closed there or stalled
// there with the connection kept open.  The results are those the plain
// reads gave before the channel could read ahead: the messages before the
// cut, then the message error with errno 10054 at a close, the time-out at a
// stall.  Every reader still gives them, also behind a lead long enough for
// a thread to receive the socket.
TEST_F(ChanReadAhead, CutReplyEndsAsThePlainReadsDid) {
    const struct {
        const char *name;
        std::size_t message;
        long long offset;  // into the message
        const char *atClose;
        const char *atStall;
    } cases[] = {
        {"nothing sent", 0, 0, "E2/10054", "E12"},
        {"inside the first header", 0, 10, "E2/10054", "E12"},
        {"behind the first header", 0, 16, "E2/10054", "E12"},
        {"inside the first body", 0, 166, "E2/10054", "E12"},
        {"one byte short of the first message", 0, 315, "E2/10054", "E12"},
        {"boundary after the first message", 1, 0, "1/300 E2/10054", "1/300 E12"},
        {"inside the fixed part of the long header", 1, 10, "1/300 E2/10054", "1/300 E12"},
        {"inside the rest of the long header", 1, 40, "1/300 E2/10054", "1/300 E12"},
        {"behind the long header", 1, 72, "1/300 E2/10054", "1/300 E12"},
        {"inside the second body", 1, 2572, "1/300 E2/10054", "1/300 E12"},
        {"one byte short of the second message", 1, 5071, "1/300 E2/10054", "1/300 E12"},
        {"boundary after the second message", 2, 0, "1/300 2/5000 E2/10054", "1/300 2/5000 E12"},
        {"inside the end message", 2, 10, "1/300 2/5000 E2/10054", "1/300 2/5000 E12"},
        {"one byte short of the end message", 2, 15, "1/300 2/5000 E2/10054", "1/300 2/5000 E12"},
        {"the whole reply", 3, 0, "1/300 2/5000 3/0 E2/10054", "1/300 2/5000 3/0 E12"},
    };
    for (const bool lead : {false, true}) {
        for (const auto &c : cases) {
            const long long cut = startOf(c.message) + c.offset;
            for (const Reader reader : kReaders) {
                const std::string trace =
                    c.name + std::string(readerName(reader)) + (lead ? " behind a long lead" : "");
                EXPECT_EQ(readReply(closeAfter(cut), 2000, reader, 0, lead), c.atClose) << trace;
                // A read that did not end at its time-out would meet the
                // close at the end of the server's lifetime instead.
                EXPECT_EQ(readReply(stallAfter(cut), 100, reader, cut, lead), c.atStall) << trace;
            }
        }
    }
}

// However the network cuts the reply into pieces, the reads give the same
// messages; a stall past the time-out still ends the read with the time-out.
TEST_F(ChanReadAhead, DeliveryInPiecesReadsTheSame) {
    const std::string whole = "1/300 2/5000 3/0 E2/10054";
    const struct {
        const char *name;
        Delivery how;
    } cases[] = {
        {"one-byte pieces", inPieces(1)},
        {"seven-byte pieces", inPieces(7, 30)},
        {"4096-byte pieces", inPieces(4096, 2000)},
        {"all at once", Delivery{}},
    };
    for (const auto &c : cases)
        for (const Reader reader : kReaders)
            EXPECT_EQ(readReply(c.how, 5000, reader), whole) << c.name << readerName(reader);
}

// A stall longer than the time-out ends the read at the time-out even when
// the buffer holds the start of the message.
TEST_F(ChanReadAhead, StallWithPartOfTheMessageBufferedTimesOut) {
    const long long cut = startOf(1) + 40;
    LoopbackServer server({{sendBytes(replyBytes(), stallAfter(cut))}});
    const int chfd = connectTo(server);
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    awaitBytes(chfd, cut);
    EXPECT_EQ(readOne(chfd, 2000, 0), "1/300");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(readOne(chfd, 200, 1), "E12");
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_GE(ms, 190);
    EXPECT_LT(ms, 1000);
}

// Many small messages that are all there come in a handful of receives,
// not a receive or a wait per message.
TEST_F(ChanReadAhead, ManyMessagesComeInFewReceives) {
    constexpr int count = 200;
    std::string stream;
    for (int i = 0; i < count; ++i) stream += framedMessage(16, 10 + i, bodyOf(100, 'a'));
    for (const bool readAhead : {true, false}) {
        SCOPED_TRACE(readAhead ? "reading ahead" : "plain");
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        ASSERT_EQ(::write(sv[1], stream.data(), stream.size()),
                  static_cast<ssize_t>(stream.size()));
        const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
        ASSERT_GE(chfd, 0);
        ASSERT_EQ(chanSetReadAhead_(chfd, readAhead ? 1 : 0), 0);
        RecvCalls counted;
        for (int i = 0; i < count; ++i) {
            chanBuf got{};
            ZQVHeader hdr{};
            ASSERT_EQ(chanRpc_(chfd, nullptr, &got, &hdr, 1000), 0) << i;
            EXPECT_EQ(hdr.opcode, 10 + i);
            EXPECT_EQ(std::string(got.data, got.len), bodyOf(100, 'a'));
            std::free(got.data);
        }
        // Plain reads take each message apart, header and body.
        if (readAhead)
            EXPECT_LE(counted.calls(), 2);
        else
            EXPECT_GE(counted.calls(), count);
        chanClose_(chfd);
        ::close(sv[1]);
    }
}

// The reads that follow a channel's reading ahead, turned off: the message
// "second message" (opcode 2) by a plain read, `raw` by an exact receive,
// `third` by the queued reader; nothing is left buffered then.
void readOtherwise(int chfd, const std::string &raw, const std::string &third) {
    chanBuf got{};
    ZQVHeader hdr{};
    ASSERT_EQ(chanRpc_(chfd, nullptr, &got, &hdr, 1000), 0);
    EXPECT_EQ(hdr.opcode, 2);
    EXPECT_EQ(std::string(got.data, got.len), "second message");
    std::free(got.data);

    std::string rawGot(raw.size(), '\0');
    ASSERT_EQ(chanRecvAll_(chfd, rawGot.data(), static_cast<int>(raw.size())),
              static_cast<int>(raw.size()));
    EXPECT_EQ(rawGot, raw);

    ASSERT_EQ(chanSetMode(chfd, CHAN_MODE_NONBLOCK), 0);
    for (int i = 0; i < 4 && chanNoMessage_(chfd); ++i) doread(chfd, nullptr, 0);
    chanBuf *queued = nullptr;
    ASSERT_EQ(chanDequeue_(chfd, &queued), 0);
    EXPECT_EQ(std::string(queued->data, queued->len), third);
    chanFreeBuf_(queued);
    EXPECT_EQ(chanBuffered_(chfd), 0);
}

// Bytes read ahead stay with the channel: a plain read that follows (read-
// ahead turned off, an exact receive, the queued reader) gets them first,
// in order; closing the channel drops them, so the next channel in the same
// slot reads only its own bytes.
TEST_F(ChanReadAhead, BufferedBytesGoToTheNextReadOfTheChannelOnly) {
    const std::string first = framedMessage(16, 1, "one");
    const std::string second = framedMessage(16, 2, "second message");
    const std::string raw = "raw bytes";
    const std::string third = framedMessage(16, 3, "queued");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const std::string all = first + second + raw + third;
    ASSERT_EQ(::write(sv[1], all.data(), all.size()), static_cast<ssize_t>(all.size()));
    const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);

    chanBuf got{};
    ZQVHeader hdr{};
    ASSERT_EQ(chanRpc_(chfd, nullptr, &got, &hdr, 1000), 0);
    EXPECT_EQ(std::string(got.data, got.len), "one");
    std::free(got.data);
    EXPECT_EQ(chanBuffered_(chfd), static_cast<int>(all.size() - first.size()));

    ASSERT_EQ(chanSetReadAhead_(chfd, 0), 0);
    readOtherwise(chfd, raw, third);

    // A channel closed with bytes buffered: its slot's next channel starts
    // empty and reads its own reply.
    ASSERT_EQ(::write(sv[1], all.data(), all.size()), static_cast<ssize_t>(all.size()));
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    ASSERT_EQ(chanRpc_(chfd, nullptr, &got, &hdr, 1000), 0);
    std::free(got.data);
    ASSERT_GT(chanBuffered_(chfd), 0);
    ASSERT_EQ(chanClose_(chfd), 0);
    ::close(sv[1]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const std::string own = framedMessage(16, 9, "own reply");
    ASSERT_EQ(::write(sv[1], own.data(), own.size()), static_cast<ssize_t>(own.size()));
    const int next = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    ASSERT_EQ(next, chfd);
    EXPECT_EQ(chanBuffered_(next), 0);
    ASSERT_EQ(chanRpc_(next, nullptr, &got, &hdr, 1000), 0);
    EXPECT_EQ(hdr.opcode, 9);
    EXPECT_EQ(std::string(got.data, got.len), "own reply");
    std::free(got.data);
    ::close(sv[1]);
}

// A socket pair whose far end gets the bytes from a thread of the test,
// so that a stream longer than the pair's buffers can be written.
struct StreamPair {
    int near = -1;
    int far = -1;
    std::thread writer;

    explicit StreamPair(std::string bytes, bool closeAfter) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
            return;
        near = sv[0];
        far = sv[1];
        writer = std::thread([this, bytes = std::move(bytes), closeAfter] {
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t n = ::write(far, bytes.data() + at, bytes.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            if (closeAfter)
                ::close(far);
        });
    }
    ~StreamPair() {
        if (writer.joinable())
            writer.join();
    }
};

// Once a thread receives the socket, a read of another kind (read-ahead
// turned off, an exact receive, the queued reader) still gets the bytes in
// order: the thread stops and what it received comes first.
TEST_F(ChanReadAhead, ReceivingThreadGivesWayToTheNextReader) {
    const std::string second = framedMessage(16, 2, "second message");
    const std::string raw = "raw bytes";
    const std::string third = framedMessage(16, 3, "queued");
    StreamPair pair(leadBytes() + second + raw + third, false);
    const int chfd = chanAdoptStream_(pair.near, CHAN_OPT_NOQUEUE);
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    ASSERT_EQ(readLead(chfd, Reader::kept), "");
    pair.writer.join();
    EXPECT_EQ(receivingThreads(), 1);

    ASSERT_EQ(chanSetReadAhead_(chfd, 0), 0);
    EXPECT_EQ(receivingThreads(), 0);
    readOtherwise(chfd, raw, third);
    chanClose_(chfd);
    ::close(pair.far);
}

// The thread receives only replies of short messages: as many bytes of
// long ones are read by the channel's own reads, kept or not, in order.
TEST_F(ChanReadAhead, ReceivingThreadOnlyForShortMessages) {
    const struct {
        Lead lead;
        int threads;
    } cases[] = {{Lead::shortOnes, 1}, {Lead::longOnes, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lead == Lead::shortOnes ? "short messages" : "long messages");
        const std::string tail = framedMessage(16, 7, "the tail");
        StreamPair pair(leadBytes(c.lead) + leadBytes(c.lead) + tail, false);
        const int chfd = chanAdoptStream_(pair.near, CHAN_OPT_NOQUEUE);
        ASSERT_GE(chfd, 0);
        ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
        ASSERT_EQ(readLead(chfd, Reader::kept, c.lead), "");
        EXPECT_EQ(receivingThreads(), c.threads);
        ASSERT_EQ(readLead(chfd, Reader::readAhead, c.lead), "");
        chanBuf got{};
        ZQVHeader hdr{};
        ASSERT_EQ(chanReadKept_(chfd, &got, &hdr, 1000), 0);
        EXPECT_EQ(std::string(got.data, got.len), "the tail");
        pair.writer.join();
        EXPECT_EQ(receivingThreads(), c.threads);
        chanClose_(chfd);
        ::close(pair.far);
    }
}

// The thread ends with its channel: a close while it waits on a silent
// peer returns at once, the slot's next channel reads only its own bytes,
// and a fork of the process that closes its copy of the channel leaves the
// thread to the parent, which reads on.
TEST_F(ChanReadAhead, ReceivingThreadEndsWithTheChannel) {
    const std::string tail = framedMessage(16, 7, "after the fork");
    StreamPair pair(leadBytes() + tail, false);
    int chfd = chanAdoptStream_(pair.near, CHAN_OPT_NOQUEUE);
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    ASSERT_EQ(readLead(chfd, Reader::kept), "");
    pair.writer.join();
    ASSERT_EQ(receivingThreads(), 1);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(chanClose_(chfd) == 0 ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    chanBuf got{};
    ZQVHeader hdr{};
    ASSERT_EQ(chanReadKept_(chfd, &got, &hdr, 1000), 0);
    EXPECT_EQ(std::string(got.data, got.len), "after the fork");

    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(chanClose_(chfd), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(receivingThreads(), 0);
    ::close(pair.far);

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const std::string own = framedMessage(16, 9, "own reply");
    ASSERT_EQ(::write(sv[1], own.data(), own.size()), static_cast<ssize_t>(own.size()));
    const int next = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    ASSERT_EQ(next, chfd);
    ASSERT_EQ(chanSetReadAhead_(next, 1), 0);
    EXPECT_EQ(chanBuffered_(next), 0);
    ASSERT_EQ(chanReadKept_(next, &got, &hdr, 1000), 0);
    EXPECT_EQ(hdr.opcode, 9);
    EXPECT_EQ(std::string(got.data, got.len), "own reply");
    chanClose_(next);
    ::close(sv[1]);
}

// Bodies left to the channel: each is the body sent, whether the buffer held
// it whole, it crossed a refill of the buffer, it was larger than a block,
// or an odd length before it moved the next message off a word boundary;
// each starts at a word boundary for the decoders.  The stream's end then
// gives the message error as every read does.
TEST_F(ChanReadAhead, KeptBodiesAreTheBodiesSent) {
    std::vector<std::string> bodies;
    for (int i = 0; i < 300; ++i) bodies.push_back(bodyOf(1000, static_cast<char>('a' + i % 20)));
    bodies.insert(bodies.begin() + 5, bodyOf(3, 'x'));
    bodies.insert(bodies.begin() + 150, bodyOf(CHAN_READ_BLOCK + 5000, 'B'));
    bodies.insert(bodies.begin() + 151, bodyOf(1, 'y'));
    std::string stream;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        stream += framedMessage(16, static_cast<int>(i), bodies[i]);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < stream.size();) {
            const ssize_t n = ::write(sv[1], stream.data() + at, stream.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::close(sv[1]);
    });
    const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        chanBuf got{};
        ZQVHeader hdr{};
        ASSERT_EQ(chanReadKept_(chfd, &got, &hdr, 5000), 0) << i;
        EXPECT_EQ(hdr.opcode, static_cast<int>(i));
        ASSERT_NE(got.data, nullptr) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(got.data) % 4, 0u) << i;
        EXPECT_TRUE(std::string(got.data, got.len) == bodies[i]) << i;
    }
    EXPECT_EQ(readOne(chfd, 5000, 0, Reader::kept), "E2/10054");
    writer.join();
    chanClose_(chfd);
}

// A message the buffer holds whole is taken without the general read; the
// kept reads then give what the general read of the same bytes gives, for
// every header the plain checking mode reads at its first words and for
// those it leaves to the general read, in every checking mode and with the
// stream closed at every byte.  Each read as a word: the whole header and
// whether the body is the one sent, or the error.
// With takeFirst a message is first taken at once from a channel that reads
// ahead (chanTakeAheadMessage_), as the query's packet read does.
std::string keptWord(int chfd, const std::string &stream, bool takeFirst = false) {
    chanBuf got{};
    ZQVHeader hdr{};
    hdr.reserved2 = 77;  // fields past the first words are the caller's
    qwzerrno = 0;
    errno = 0;
    int rc = -1;
    const int taken = takeFirst ? chanTakeAheadMessage_(chfd, &hdr, &got.data) : -1;
    if (taken >= 0) {
        got.len = static_cast<std::uint32_t>(taken);
        rc = 0;
    } else {
        rc = chanReadKept_(chfd, &got, &hdr, 2000);
    }
    const int err = errno;
    if (rc < 0)
        return "E" + std::to_string(qwzerrno) + "/" + std::to_string(err);
    std::string word = std::to_string(hdr.opcode) + "," + std::to_string(hdr.refcode) + "," +
                       std::to_string(hdr.version) + "," + std::to_string(hdr.pktnum) + "," +
                       std::to_string(hdr.reserved0) + "," + std::to_string(hdr.length) + "," +
                       std::to_string(hdr.reserved1) + "," + std::to_string(hdr.reserved2) + "," +
                       std::to_string(got.len);
    if (got.len > 0) {
        if (got.data == nullptr || reinterpret_cast<std::uintptr_t>(got.data) % 4 != 0)
            return word + " misplaced body";
        word += stream.find(std::string(got.data, got.len)) == std::string::npos ? " !" : "";
        word += " " + std::string(got.data, std::min<std::size_t>(got.len, 8));
    } else if (got.data != nullptr) {
        word += " body for no length";
    }
    return word;
}

std::string keptReads(const std::string &stream, bool readAhead, bool takeFirst = false) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return "no socket pair";
    const bool sent =
        ::write(sv[1], stream.data(), stream.size()) == static_cast<ssize_t>(stream.size());
    ::close(sv[1]);
    const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    if (!sent || chfd < 0)
        return "not sent";
    if (readAhead && chanSetReadAhead_(chfd, 1) < 0)
        return "no read-ahead";
    std::string words;
    for (int i = 0; i < 16; ++i) {
        const std::string w = keptWord(chfd, stream, takeFirst);
        words += (words.empty() ? "" : " | ") + w;
        if (w[0] == 'E')
            break;
    }
    chanClose_(chfd);
    return words;
}

std::string words32(std::initializer_list<std::uint32_t> words) {
    std::string out;
    for (const std::uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(w >> shift));
    return out;
}

TEST_F(ChanReadAhead, BufferedKeptMessagesReadAsTheGeneralReadDoes) {
    // Every first-word field set, and the flag word of a listing's record
    // (the current codec's bit and a count of records still to come).
    const std::string fields =
        words32({0x7ffe1234u, 0x22a5beefu, 8, ZQV_HDR_CURRENT | 4321}) + "8 bytes.";
    const std::string plain = framedMessage(16, 1, bodyOf(40, 'a')) + fields +
                              framedMessage(16, 3, "odd") + framedMessage(16, 4, bodyOf(21, 'k')) +
                              framedMessage(16, 5, "") + framedMessage(16, 6, bodyOf(64, 'c'));
    const std::string longForm = wireHeader(24, 7, 12, ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT) +
                                 std::string(ZQV_HDR_SIZE_ENHANCED - 24, '\0') + "long header.";
    const struct {
        const char *name;
        std::string stream;
    } streams[] = {
        {"plain headers", plain},
        {"strict headers",
         wireHeader(24, 1, 5) + "abcde" + wireHeader(24, 2, 4) + "wxyz" + wireHeader(24, 3, 0)},
        {"a long header among plain ones",
         framedMessage(16, 1, "front") + longForm + framedMessage(16, 8, "back")},
        {"the long form's bit alone",
         framedMessage(16, 1, "a") + wireHeader(16, 2, 4, ZQV_HDR_EXTENDED) + "four"},
        {"a body sum with the long form's bit alone",
         framedMessage(16, 1, "a") + wireHeader(16, 2, 4, ZQV_HDR_EXTENDED | ZQV_HDR_BODY_SUM) +
             "four"},
        {"a length above the limit",
         framedMessage(16, 1, "a") + wireHeader(16, 2, QWZ_MAX_MSG_BODY + 1) + "more"},
    };
    for (const char *mode : {"n", "y", "enhanced"}) {
        commtest::CheckingMode checking(mode);
        for (const auto &s : streams)
            for (std::size_t cut = 0; cut <= s.stream.size(); ++cut) {
                const std::string sent = s.stream.substr(0, cut);
                ASSERT_EQ(keptReads(sent, true), keptReads(sent, false))
                    << s.name << ", mode " << mode << ", cut at " << cut;
            }
    }
    // The plain stream whole, as the plain mode reads it.
    commtest::CheckingMode checking("n");
    EXPECT_EQ(keptReads(plain, true),
              "1,0,34,0,0,40,0,77,40 abcdefgh | 32766,4660,34,165,48879,8,1073746145,77,8 8 "
              "bytes. | 3,0,34,0,0,3,0,77,3 odd | 4,0,34,0,0,21,0,77,21 klmnopqr | "
              "5,0,34,0,0,0,0,77,0 | 6,0,34,0,0,64,0,77,64 cdefghij | E2/10054");
}

// The packets of a reply mostly repeat their first two header words: runs
// of the same words, words that change in one field only and come back,
// and an all-zero pair, each read as the general read reads it, cut
// anywhere, in every checking mode.
TEST_F(ChanReadAhead, RepeatedHeaderWordsReadAsTheGeneralReadDoes) {
    const auto message = [](std::uint32_t w0, std::uint32_t w1, const std::string &body) {
        return words32({w0, w1, static_cast<std::uint32_t>(body.size()), 0}) + body;
    };
    const std::string stream =
        message(0x00010002u, 0x22000000u, "abcd") + message(0x00010002u, 0x22000000u, "efgh") +
        message(0x00010002u, 0x22010000u, "ijkl") + message(0x00010002u, 0x22000000u, "") +
        message(0x00030002u, 0x22000000u, bodyOf(8, 'm')) + message(0, 0, "nopq") +
        message(0, 0, "rstu") + message(0x00010002u, 0x22000040u, "vwxy") +
        message(0x00010002u, 0x22000040u, bodyOf(12, 'z'));
    for (const char *mode : {"n", "y", "enhanced"}) {
        commtest::CheckingMode checking(mode);
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            const std::string sent = stream.substr(0, cut);
            ASSERT_EQ(keptReads(sent, true), keptReads(sent, false))
                << "mode " << mode << ", cut at " << cut;
        }
    }
    commtest::CheckingMode checking("n");
    EXPECT_EQ(keptReads(stream, true),
              "1,2,34,0,0,4,0,77,4 abcd | 1,2,34,0,0,4,0,77,4 efgh | 1,2,34,1,0,4,0,77,4 ijkl | "
              "1,2,34,0,0,0,0,77,0 | 3,2,34,0,0,8,0,77,8 mnopqrst | 0,0,0,0,0,4,0,77,4 nopq | "
              "0,0,0,0,0,4,0,77,4 rstu | 1,2,34,0,64,4,0,77,4 vwxy | 1,2,34,0,64,12,0,77,12 "
              "z{|}~\x7f\x80\x81 | E2/10054");
}

// Messages taken at once from a channel that reads ahead, the kept read
// taking the rest, read every stream as the kept read alone: headers of
// every form, odd lengths, an end message, cut at each message's edges, in
// its header and in its body, in every checking mode.
TEST_F(ChanReadAhead, MessagesTakenAheadReadAsTheKeptReadDoes) {
    const std::string longForm = wireHeader(24, 7, 12, ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT) +
                                 std::string(ZQV_HDR_SIZE_ENHANCED - 24, '\0') + "long header.";
    const std::vector<std::string> streams[] = {
        {framedMessage(16, 1, bodyOf(40, 'a')),
         words32({0x7ffe1234u, 0x22a5beefu, 8, 4321}) + "8 bytes.", framedMessage(16, 3, "odd"),
         framedMessage(16, 4, bodyOf(21, 'k')), framedMessage(16, 5, ""),
         framedMessage(16, 6, bodyOf(64, 'c'))},
        {framedMessage(16, 1, "front"), longForm, framedMessage(16, 8, "back")},
        {wireHeader(24, 1, 5) + "abcde", wireHeader(24, 2, 4) + "wxyz", wireHeader(24, 3, 0)},
    };
    for (const char *mode : {"n", "y", "enhanced"}) {
        commtest::CheckingMode checking(mode);
        for (const std::vector<std::string> &messages : streams) {
            std::string stream;
            std::vector<std::size_t> cuts;
            for (const std::string &m : messages) {
                for (const std::size_t in : {std::size_t{0}, std::size_t{1}, std::size_t{15},
                                             std::size_t{16}, std::size_t{17}, m.size() - 1})
                    cuts.push_back(stream.size() + in);
                stream += m;
            }
            cuts.push_back(stream.size());
            for (const std::size_t cut : cuts) {
                const std::string sent = stream.substr(0, cut);
                ASSERT_EQ(keptReads(sent, true, true), keptReads(sent, true))
                    << "mode " << mode << ", cut at " << cut;
            }
        }
    }
}

// A channel whose read-ahead is off gives nothing at once, though its
// buffer holds a whole message: the read that turns it on takes that.
TEST_F(ChanReadAhead, NothingIsTakenAheadOfAChannelNotReadingAhead) {
    commtest::CheckingMode checking("n");
    const std::string stream = framedMessage(16, 1, "first...") + framedMessage(16, 2, "second..");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(::write(sv[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    ASSERT_GE(chfd, 0);
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(chanTakeAheadMessage_(chfd, &hdr, &body), -1);  // no buffer yet
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    EXPECT_EQ(keptWord(chfd, stream), "1,0,34,0,0,8,0,77,8 first...");
    ASSERT_EQ(chanSetReadAhead_(chfd, 0), 0);
    const int buffered = chanBuffered_(chfd);
    ASSERT_EQ(buffered, 24);
    EXPECT_EQ(chanTakeAheadMessage_(chfd, &hdr, &body), -1);
    EXPECT_EQ(chanBuffered_(chfd), buffered);
    ASSERT_EQ(chanSetReadAhead_(chfd, 1), 0);
    EXPECT_EQ(keptWord(chfd, stream, true), "2,0,34,0,0,8,0,77,8 second..");
    EXPECT_EQ(chanBuffered_(chfd), 0);
    ::close(sv[1]);
    chanClose_(chfd);
}

// A channel reading ahead over a socket pair whose far end (sv[1]) has
// written the stream; -1 when it cannot be made.
int readingAhead(const std::string &stream, int sv[2]) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 ||
        ::write(sv[1], stream.data(), stream.size()) != static_cast<ssize_t>(stream.size()))
        return -1;
    const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    return chfd >= 0 && chanSetReadAhead_(chfd, 1) == 0 ? chfd : -1;
}

// Kept reads of messages that are all buffered neither wait nor read the
// clock of the deadlines: only a read that refills the buffer does.
TEST_F(ChanReadAhead, BufferedKeptMessagesTakeNoDeadline) {
    static int clockReads = 0;
    static int waits = 0;
    setRecvBoundClock_(
        [] {
            ++clockReads;
            return std::chrono::steady_clock::now();
        },
        [](std::int64_t sock, timeval *timeout) {
            ++waits;
            return waitReadable_(sock, timeout);
        });
    constexpr int count = 200;
    std::string stream;
    for (int i = 0; i < count; ++i) stream += framedMessage(16, 10 + i, bodyOf(100 + i % 3, 'a'));
    int sv[2];
    const int chfd = readingAhead(stream, sv);
    ASSERT_GE(chfd, 0);
    clockReads = waits = 0;
    RecvCalls counted;
    for (int i = 0; i < count; ++i) {
        chanBuf got{};
        ZQVHeader hdr{};
        ASSERT_EQ(chanReadKept_(chfd, &got, &hdr, 1000), 0) << i;
        EXPECT_EQ(hdr.opcode, 10 + i);
        ASSERT_EQ(got.len, 100u + i % 3);
        EXPECT_EQ(std::string(got.data, got.len), bodyOf(100 + i % 3, 'a'));
    }
    EXPECT_LE(counted.calls(), 2);
    EXPECT_LE(clockReads, 2);
    EXPECT_EQ(waits, 0);
    // The end of the stream still ends the read with the message error.
    ::close(sv[1]);
    EXPECT_EQ(readOne(chfd, 1000, 0, Reader::kept), "E2/10054");
    setRecvBoundClock_(nullptr, nullptr);
    chanClose_(chfd);
}

// The receiving thread's blocks keep the stream's bytes at the addresses
// modulo 8 that the phase it started with and their offsets in the stream
// give, however the receives cut them into blocks: each piece is written
// alone and taken before the next, so that blocks end at odd offsets.
TEST_F(ChanReadAhead, ReceivingThreadBlocksKeepTheStreamsAlignment) {
    const std::size_t pieces[] = {5, 1, 4099, 13, 3000, 7, 8, 4096};
    for (int phase : {0, 3, 6}) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        chanReadThread *t = chanReadThreadStart_(sv[0], 4096, phase);
        ASSERT_NE(t, nullptr);
        std::size_t offset = 0;
        char base = 'a';
        for (std::size_t size : pieces) {
            const std::string piece = bodyOf(size, base++);
            ASSERT_EQ(::write(sv[1], piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
            std::string got;
            while (got.size() < piece.size()) {
                sockRecvBound bound = sockRecvBoundMs_(sv[0], 2000);
                char *data = nullptr;
                const int n = chanReadThreadTake_(t, &bound, &data);
                ASSERT_GT(n, 0) << "phase " << phase << ", offset " << offset;
                EXPECT_EQ((reinterpret_cast<std::uintptr_t>(data) - offset - got.size()) % 8,
                          static_cast<std::uintptr_t>(phase))
                    << "phase " << phase << ", offset " << offset + got.size();
                got.append(data, static_cast<std::size_t>(n));
            }
            EXPECT_EQ(got, piece) << "phase " << phase;
            offset += piece.size();
        }
        chanReadThreadFree_(t);
        ::close(sv[0]);
        ::close(sv[1]);
    }
}

// The thread waits for large receives on its socket and gives the socket
// its own low-water mark back when it ends, halted or freed: whoever reads
// the socket next finds it as it was.  A tail below the thread's mark
// still comes in.
TEST_F(ChanReadAhead, ReceivingThreadGivesTheSocketItsLowWaterMarkBack) {
    for (bool halt : {true, false}) {
        SCOPED_TRACE(halt ? "halted" : "freed");
        LoopbackServer server({{sendBytes("a short tail", stallAfter(12))}});
        const int chfd = connectTo(server);
        ASSERT_GE(chfd, 0);
        const int sock = static_cast<int>(chanSlot_(chfd)->handle);
        const int own = 7;
        ASSERT_EQ(::setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &own, sizeof own), 0);
        chanReadThread *t = chanReadThreadStart_(sock, 4096);
        ASSERT_NE(t, nullptr);
        sockRecvBound bound = sockRecvBoundMs_(sock, 2000);
        char *data = nullptr;
        const int n = chanReadThreadTake_(t, &bound, &data);
        ASSERT_EQ(n, 12);
        EXPECT_EQ(std::string(data, 12), "a short tail");
        if (halt)
            chanReadThreadHalt_(t);
        chanReadThreadFree_(t);
        int mark = 0;
        socklen_t len = sizeof mark;
        ASSERT_EQ(::getsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &mark, &len), 0);
        EXPECT_EQ(mark, own);
        chanClose_(chfd);
    }
}

TEST_F(ChanReadAhead, OnlyConnectedStreamsReadAhead) {
    EXPECT_EQ(chanSetReadAhead_(-1, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    const int udp = chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0);
    ASSERT_GE(udp, 0);
    EXPECT_EQ(chanSetReadAhead_(udp, 1), -1);
    EXPECT_EQ(chanReadsAhead_(udp), 0);
}

}  // namespace
