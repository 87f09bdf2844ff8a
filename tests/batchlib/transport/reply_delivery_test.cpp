// Replies of the test master as a real network delivers them: a few bytes
// at a time, stalled part-way with the connection kept open, or closed
// part-way.  The exchange and the follow-on packets of a kept connection
// gather the pieces, end within the receive time-out, and stop at the first
// end of stream.  The receive deadlines run on a standing clock: a loaded
// machine cannot cut the pieces short, a stall's time-out fires as soon as
// the master holds the connection, and the time waited is the time-outs
// that fired.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/channel.h"
#include "batchlib/transport/server_conn.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/fakes/recv_calls.h"
#include "tests/fakes/still_clock.h"

namespace {

std::string bodyOf(std::size_t n) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>('A' + i % 26);
    return b;
}

class ReplyDelivery : public QhbTest {
  protected:
    struct Outcome {
        int rc;
        int zjq;
        int qwz;
        std::string body;
        double seconds;
        int ends;  // receives of the caller that met the end of the stream
    };
    // callserver with the handshake; connect and receive time-outs of recvSec seconds.
    Outcome call(int opcode, int *conn = nullptr, int recvSec = 1) {
        req_ = qhbtest::encodeRequest(opcode);
        char *body = nullptr;
        ZQVHeader hdr{};
        Outcome o{};
        still_.clear();
        {
            fakes::RecvCalls counted;
            o.rc = callserver("localhost", htons(static_cast<std::uint16_t>(qhb->port())),
                              req_.data(), static_cast<int>(req_.size()), &body, &hdr, recvSec,
                              recvSec, conn, 0, nullptr, 0);
            o.ends = counted.ends();
        }
        o.seconds = still_.seconds();
        o.zjq = zjqerrno;
        o.qwz = qwzerrno;
        if (body != nullptr && o.rc > 0)
            o.body.assign(body, static_cast<std::size_t>(o.rc));
        std::free(body);
        return o;
    }
    std::vector<char> req_;
    fakes::StillClock still_;
};

TEST_F(ReplyDelivery, ReplyInSevenBytePiecesComesBackWhole) {
    const std::string body = bodyOf(30000);
    qhb->script(2, {fakes::replyWith(0, body)});
    qhb->setDelivery(fakes::inPieces(7, 60));
    const Outcome o = call(2, nullptr, 20);
    ASSERT_EQ(o.rc, static_cast<int>(body.size())) << "zjqerrno " << o.zjq << " qwzerrno " << o.qwz;
    EXPECT_EQ(o.body, body);
}

TEST_F(ReplyDelivery, StallOrCloseAfterTheHeaderOrInsideTheBody) {
    const long long hdr = getHdrSize_();
    const struct {
        const char *name;
        fakes::Delivery how;
        int qwz;   // the base error under zjqerrno 53
        int ends;  // receives that met the end of the stream
    } cases[] = {
        {"stall after the header", fakes::stallAfter(hdr), QWZE_TIME_OUT, 0},
        {"stall inside the body", fakes::stallAfter(hdr + 50), QWZE_TIME_OUT, 0},
        {"close after the header", fakes::closeAfter(hdr), QWZE_MSG_SYS, 1},
        {"close inside the body", fakes::closeAfter(hdr + 50), QWZE_MSG_SYS, 1},
    };
    for (const auto &c : cases) {
        qhb->script(2, {fakes::replyWith(0, bodyOf(200))});
        qhb->setDelivery(c.how);
        const Outcome o = call(2);
        EXPECT_EQ(o.rc, -1) << c.name;  // the exchange failed after the handshake
        EXPECT_EQ(o.zjq, ZJQE_QWZ_LIB) << c.name;
        EXPECT_EQ(o.qwz, c.qwz) << c.name;
        EXPECT_EQ(o.ends, c.ends) << c.name;
        // The time-out is one second; a closed connection ends at once.
        EXPECT_LT(o.seconds, c.qwz == QWZE_TIME_OUT ? 2.0 : 0.5) << c.name;
    }
}

// The packet read of a kept query connection, with the body the caller's
// to free or left in the connection's storage.
int readPacket(bool kept, char **body, int timeoutSec, ZQVHeader *h, int conn) {
    return kept ? readNextPacketKept(body, timeoutSec, h, conn)
                : readNextPacket(body, timeoutSec, h, conn);
}

const char *packetReader(bool kept) {
    return kept ? " (kept)" : " (caller's)";
}

// A follow-on packet of a kept query connection that stalls part-way ends
// within the receive time-out; one cut by a close ends at once.
TEST_F(ReplyDelivery, FollowOnPacketCutPartWay) {
    const std::string head = bodyOf(64);
    const std::string job = bodyOf(300);
    const long long hdr = getHdrSize_();
    const long long inSecond = hdr + static_cast<long long>(head.size()) + hdr + 100;
    const struct {
        const char *name;
        fakes::Delivery how;
        int qwz;
        double within;
    } cases[] = {
        {"stall", fakes::stallAfter(inSecond), QWZE_TIME_OUT, 2.0},
        {"close", fakes::closeAfter(inSecond), QWZE_MSG_SYS, 0.5},
    };
    for (const auto &c : cases) {
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(packetReader(kept));
            qhb->script(2, {fakes::replyPackets({{0, head, 0}, {0, job, 1}, {0, "", 0}})});
            qhb->setDelivery(c.how);
            int conn = -1;
            ASSERT_EQ(call(2, &conn).rc, static_cast<int>(head.size())) << c.name;
            ASSERT_GE(conn, 0);
            char *body = nullptr;
            ZQVHeader h{};
            still_.clear();
            EXPECT_EQ(readPacket(kept, &body, 1, &h, conn), -1) << c.name;
            EXPECT_LT(still_.seconds(), c.within) << c.name;
            EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB) << c.name;
            EXPECT_EQ(qwzerrno, c.qwz) << c.name;
            EXPECT_EQ(body, nullptr) << c.name;
            closeServerConn(conn);
        }
    }
}

// The packets of a kept query connection come out whole and in order
// however the network cuts them, also a packet larger than the channel's
// read block and packets that straddle its refills; the end packet closes
// the channel with nothing left buffered.
TEST_F(ReplyDelivery, FollowOnPacketsInPiecesComeOutWhole) {
    const struct {
        const char *name;
        fakes::Delivery how;
        bool large;  // with a packet of more than two read blocks
    } cases[] = {
        {"one-byte pieces", fakes::inPieces(1), false},
        {"seven-byte pieces", fakes::inPieces(7, 30, 2000), false},
        {"4096-byte pieces", fakes::inPieces(4096, 500), true},
        {"all at once", fakes::Delivery{}, true},
    };
    for (const auto &c : cases) {
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(packetReader(kept));
            std::vector<fakes::QhbPacket> packets = {{0, bodyOf(64), 0}};
            for (int i = 0; i < 40; ++i)
                packets.push_back({0, bodyOf(static_cast<std::size_t>(100 + 37 * i)), 0x100u + i});
            if (c.large)
                packets.insert(packets.begin() + 20, {0, bodyOf(2 * CHAN_READ_BLOCK + 5000), 0x7});
            packets.push_back({0, "", 0});
            qhb->script(2, {fakes::replyPackets(packets)});
            qhb->setDelivery(c.how);
            int conn = -1;
            ASSERT_EQ(call(2, &conn, 20).rc, 64) << c.name;
            ASSERT_GE(conn, 0) << c.name;
            for (std::size_t i = 1; i + 1 < packets.size(); ++i) {
                char *body = nullptr;
                ZQVHeader h{};
                ASSERT_EQ(readPacket(kept, &body, 20, &h, conn), static_cast<int>(packets[i].flags))
                    << c.name << ", packet " << i << ": zjqerrno " << zjqerrno << " qwzerrno "
                    << qwzerrno;
                ASSERT_NE(body, nullptr);
                EXPECT_EQ(std::string(body, h.length), packets[i].body)
                    << c.name << ", packet " << i;
                if (!kept)
                    std::free(body);
            }
            char *body = nullptr;
            ZQVHeader h{};
            EXPECT_EQ(readPacket(kept, &body, 20, &h, conn), -1) << c.name;
            EXPECT_EQ(zjqerrno, ZJQE_EOF) << c.name;
            EXPECT_EQ(chanReadsAhead_(conn), 0) << c.name;
        }
    }
}

// The reply reader of a plain socket reads the whole reply, header and
// body, within the receive time-out: the batch one (1 s here), else the base
// one (also 1 s here).  A stall ends it at the time-out, a close at once
// after the one receive that met the end, and small pieces are gathered.
TEST_F(ReplyDelivery, PlainSocketReply) {
    const std::string body = bodyOf(3000);
    const long long hdr = getHdrSize_();
    const struct {
        const char *name;
        fakes::Delivery how;
        int batchSec;  // the batch receive time-out; 0: none set
        int zjq;       // 0: the reply comes back whole
        int qwz;
        int ends;
        double within;
    } cases[] = {
        {"seven-byte pieces", fakes::inPieces(7, 60), 1, 0, 0, 0, 1.0},
        {"stall inside the header", fakes::stallAfter(hdr - 6), 1, ZJQE_SYS_CALL, QWZE_TIME_OUT, 0,
         2.0},
        {"stall after the header", fakes::stallAfter(hdr), 1, ZJQE_SYS_CALL, QWZE_TIME_OUT, 0, 2.0},
        {"stall inside the body", fakes::stallAfter(hdr + 50), 1, ZJQE_SYS_CALL, QWZE_TIME_OUT, 0,
         2.0},
        {"stall, no batch time-out", fakes::stallAfter(hdr + 50), 0, ZJQE_SYS_CALL, QWZE_TIME_OUT,
         0, 2.0},
        {"close after the header", fakes::closeAfter(hdr), 1, ZJQE_SYS_CALL, QWZE_MSG_SYS, 1, 0.5},
        {"close inside the body", fakes::closeAfter(hdr + 50), 1, ZJQE_SYS_CALL, QWZE_MSG_SYS, 1,
         0.5},
    };
    for (const auto &c : cases) {
        qhb->script(2, {fakes::replyWith(5, body)});
        qhb->setDelivery(c.how);
        recvTimeout = c.batchSec;
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<std::uint16_t>(qhb->port()));
        ASSERT_EQ(::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0) << c.name;
        req_ = qhbtest::encodeRequest(2);
        ASSERT_EQ(::send(s, req_.data(), req_.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(req_.size()));
        ZQVHeader h{};
        char *got = nullptr;
        zjqerrno = 0;
        qwzerrno = 0;
        still_.clear();
        int rc;
        int ends;
        {
            fakes::RecvCalls counted;
            rc = getServerMsg(s, &h, &got);
            ends = counted.ends();
        }
        const int err = errno;
        EXPECT_LT(still_.seconds(), c.within) << c.name;
        EXPECT_EQ(ends, c.ends) << c.name;
        if (c.zjq == 0) {
            ASSERT_EQ(rc, static_cast<int>(body.size())) << c.name << ": zjqerrno " << zjqerrno;
            EXPECT_EQ(h.opcode, 5);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got, body.size()), body) << c.name;
            std::free(got);
            ::close(s);
            continue;
        }
        EXPECT_EQ(rc, -1) << c.name;  // the socket is closed
        EXPECT_EQ(zjqerrno, c.zjq) << c.name;
        EXPECT_EQ(qwzerrno, c.qwz) << c.name;
        if (c.qwz == QWZE_MSG_SYS) {
            EXPECT_EQ(err, 10054) << c.name;
        }
        EXPECT_EQ(got, nullptr) << c.name;
    }
}

}  // namespace
