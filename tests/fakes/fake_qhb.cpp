// The test master batch daemon.
#include "tests/fakes/fake_qhb.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/extsched_info_xdr.h"
#include "batchlib/codec/guar_pool_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/info_req_xdr.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/request_digest.h"

namespace fakes {

namespace {

// Poll slice of every wait, so that stop() and the lifetime are noticed.
constexpr int FAKE_QHB_SLICE_MS = 50;

// What the header reader needs to read bounded from one connection.
struct connReader {
    // serve() keeps this record on its stack and fills read with a lambda that calls
    // readExactly(), so header reads obey the same stop flag and lifetime as body reads.
    FakeQhb *owner;
    int fd;
    bool (*read)(FakeQhb *owner, int fd, char *buf, int n);
};

// The handle is the address of a connReader, passed through the header reader as an integer. The
// result is all or nothing: len when the bytes arrived, 0 when the peer closed, the daemon stops
// or the lifetime ran out. A partial read is never reported as a smaller count.
int readThrough(std::intptr_t handle, char *buf, int len) {
    auto *r = reinterpret_cast<connReader *>(handle);
    return r->read(r->owner, r->fd, buf, len) ? len : 0;
}

// Copies the texts into strings because decodeLiveConf() releases the decoded request straight
// afterwards. A null text is stored as "", so a test cannot tell an absent text from an empty one
// here.
void keepLiveConf(QhbSeen *seen, const liveConfReq &req) {
    QhbLiveConf c;
    c.actions = req.actions;
    c.objectType = req.object_type;
    c.identity = req.identity != nullptr ? req.identity : "";
    c.keyValue = req.key_value != nullptr ? req.key_value : "";
    c.comments = req.comments != nullptr ? req.comments : "";
    c.seq = req.seqNumber;
    seen->liveConf.push_back(c);
}

// Decodes the change (136) or list of changes (137) that follows the
// authentication record; nothing is kept when it does not decode.
void decodeLiveConf(XDR *xdrs, ZQVHeader *hdr, QhbSeen *seen) {
    // The stream must stand just behind the authentication record. The raw bytes from there on are
    // kept before decoding, so liveConfBody is filled even when the change itself does not decode.
    const unsigned from = xdr_getpos(xdrs);
    seen->liveConfBody = seen->body.substr(from);
    XDR fx;
    // A stream in XDR_FREE mode needs no buffer: running the same codec over it releases what
    // decoding allocated. This is done after a failed decode too, since a record may be half
    // filled by then; the zeroed start value leaves the members not reached null.
    xdrmem_create(&fx, nullptr, 0, XDR_FREE);
    if (hdr->opcode == QHB_LIVE_CONF) {
        liveConfReq req{};
        if (xdr_liveConfReq(xdrs, &req, hdr))
            keepLiveConf(seen, req);
        xdr_liveConfReq(&fx, &req, hdr);
    } else {
        liveConfReqList list{};
        if (xdr_liveConfReqList(xdrs, &list, hdr))
            for (int i = 0; i < list.count; ++i) keepLiveConf(seen, list.reqs[i]);
        xdr_liveConfReqList(&fx, &list, hdr);
    }
    xdr_destroy(&fx);
}

}  // namespace

// Leaves packets empty, which is what makes serve() build a single packet from code and body.
QhbAction replyWith(int code, std::string body, int delayMs) {
    QhbAction a;
    a.code = code;
    a.body = std::move(body);
    a.delayMs = delayMs;
    return a;
}

// A filled packet list takes the place of code and body in serve(). An empty list does not mean
// silence: serve() then falls back to one packet made of the action's code and body.
QhbAction replyPackets(std::vector<QhbPacket> packets, int delayMs) {
    QhbAction a;
    a.packets = std::move(packets);
    a.delayMs = delayMs;
    return a;
}

// The request is still recorded before the connection closes, so a test can count the requests it
// dropped.
QhbAction dropConnection() {
    QhbAction a;
    a.kind = QhbAction::Drop;
    return a;
}

QhbAction neverAnswer() {
    QhbAction a;
    a.kind = QhbAction::Silent;
    return a;
}

// The bytes of one packet as they go on the wire, header first. qhbCutOffset() measures packets
// with this function too, so its offsets match what serve() sends. An empty string means that the
// header did not encode.
std::string qhbReplyBytes(const QhbPacket &packet) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    // A reply carries its result code in the field that holds the opcode in a request.
    hdr.opcode = static_cast<std::int16_t>(packet.code);
    hdr.length = static_cast<std::uint32_t>(packet.body.size());
    // These two bits are masked out of the test's flags because they describe the header itself;
    // ZQV_HDR_EXTENDED, for one, decides in serve() how long a received head is taken to be.
    hdr.reserved1 = packet.flags & ~(ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT);
    hdr.reserved0 = packet.reserved0;
    // The buffer has room for the enhanced header, while getHdrSize_() says how many of its bytes
    // are sent.
    char buf[ZQV_HDR_SIZE_ENHANCED] = {};
    if (!encodeHdrToBuf_(buf, &hdr))
        return {};
    return std::string(buf, static_cast<std::size_t>(getHdrSize_())) + packet.body;
}

// On failure the constructor returns with listen_ at -1, port_ not set from a socket and no thread
// running; stop() copes with that state. The lifetime counts from construction, not from the first
// connection.
FakeQhb::FakeQhb(int port, int lifetimeMs)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0)
        return;
    int one = 1;
    // Lets a test bind a fixed port again while connections of an earlier daemon on it are still
    // in TIME_WAIT.
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the kernel picks a free port, and getsockname() below reads the choice back into
    // the address for port_.
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0 ||
        ::listen(listen_, 16) < 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) < 0) {
        ::close(listen_);
        listen_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    // Started last, because run() polls listen_ as soon as it begins.
    thread_ = std::thread([this] { run(); });
}

FakeQhb::~FakeQhb() {
    stop();
}

// The order matters. The accept thread is joined first, so no new worker can appear; then the
// workers are joined, and the listening socket is closed when nobody polls it any more. A second
// call, such as the destructor's after an explicit stop, finds nothing left to join or close.
void FakeQhb::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The workers are moved out under the lock but joined without it: a worker takes mu_
        // itself while serving, so joining with the lock held could deadlock.
        workers.swap(workers_);
    }
    for (std::thread &t : workers)
        if (t.joinable())
            t.join();
    if (listen_ >= 0) {
        ::close(listen_);
        listen_ = -1;
    }
}

// Replaces any codes still waiting, whereas script() appends. One code is used up per handshake;
// when none is left serve() answers 1023. The code -1 closes the connection, and -2 keeps it open
// without an answer.
void FakeQhb::scriptHandshake(std::vector<int> codes) {
    std::lock_guard<std::mutex> lock(mu_);
    handshakeCodes_.assign(codes.begin(), codes.end());
}

// Appends to the opcode's queue. Each action serves one request, whichever connection it comes
// from, and the queue goes before a repeated action or a handler.
void FakeQhb::script(int opcode, std::vector<QhbAction> actions) {
    std::lock_guard<std::mutex> lock(mu_);
    auto &q = scripts_[opcode];
    for (QhbAction &a : actions) q.push_back(std::move(a));
}

// Used once the opcode's script is empty. A positive n is counted down per request, a negative n
// has no end, and 0 switches the repeat off. A further call replaces both the action and what was
// left of the count.
void FakeQhb::scriptRepeat(int opcode, const QhbAction &action, int n) {
    std::lock_guard<std::mutex> lock(mu_);
    repeats_[opcode] = {action, n};
}

// The handler is asked when neither a scripted nor a repeated action is left for the opcode. It
// runs on the connection's thread, so handlers of several connections can run at the same time.
void FakeQhb::setHandler(int opcode, QhbHandler handler) {
    std::lock_guard<std::mutex> lock(mu_);
    handlers_[opcode] = std::move(handler);
}

void FakeQhb::setDelivery(const Delivery &how) {
    std::lock_guard<std::mutex> lock(mu_);
    delivery_ = how;
}

// A later cut for the same opcode replaces the earlier one. Its afterAnswers is compared with a
// count that runs from the daemon's start, so answers sent before this call count too.
void FakeQhb::cutAnswers(int opcode, const QhbCut &cut) {
    std::lock_guard<std::mutex> lock(mu_);
    cuts_[opcode] = cut;
}

// Turns a cut into a byte offset from the start of the whole answer, or -1 when the answer has no
// such packet. With headers of H bytes and bodies of 10 and 7 bytes, packet 1 starts at H+10;
// AfterHeader gives 2H+10, InsideBody 2H+13 and OneByteShort 2H+16.
long long qhbCutOffset(const std::vector<QhbPacket> &packets, const QhbCut &cut) {
    if (cut.packet < 0 || cut.packet >= static_cast<int>(packets.size()))
        return -1;
    long long start = 0;
    for (int i = 0; i < cut.packet; ++i)
        start += static_cast<long long>(qhbReplyBytes(packets[i]).size());
    const QhbPacket &p = packets[cut.packet];
    const auto size = static_cast<long long>(qhbReplyBytes(p).size());
    // The header size is found by subtraction, since qhbReplyBytes() takes it from a call at run
    // time.
    const long long header = size - static_cast<long long>(p.body.size());
    switch (cut.kind) {
        case QhbCut::BeforePacket:
            return start;
        case QhbCut::AfterHeader:
            return start + header;
        case QhbCut::InsideBody:
            // Integer division: for a body of 0 or 1 bytes this is the same offset as AfterHeader.
            return start + header + static_cast<long long>(p.body.size()) / 2;
        case QhbCut::OneByteShort:
            return start + size - 1;
    }
    return -1;
}

// Called once per answer, just before its first packet, as the call itself advances the counters.
// Requests that end in a drop, in silence or in a handler's empty list return earlier and are not
// counted.
Delivery FakeQhb::answerDelivery(int opcode, const std::vector<QhbPacket> &packets) {
    std::lock_guard<std::mutex> lock(mu_);
    Delivery how = delivery_;
    // The old value is taken, so answered is the number of earlier answers. A cut with
    // afterAnswers 2 leaves answers 0 and 1 whole and hits the third and those after it.
    int answered = answered_[opcode]++;
    const int answeredInAll = answered_[QHB_ANY_OPCODE]++;
    auto cut = cuts_.find(opcode);
    // A cut set for the opcode itself hides the one for QHB_ANY_OPCODE, even while it is still
    // waiting for its answer number. The general cut is measured against the count over all
    // opcodes.
    if (cut == cuts_.end()) {
        cut = cuts_.find(QHB_ANY_OPCODE);
        answered = answeredInAll;
    }
    if (cut != cuts_.end() && answered >= cut->second.afterAnswers) {
        // An offset of -1 means that this answer is too short to hold the chosen packet; it then
        // goes out by the general delivery settings.
        const long long at = qhbCutOffset(packets, cut->second);
        if (at >= 0)
            (cut->second.stall ? how.stallAfter : how.closeAfter) = at;
    }
    return how;
}

// Must be set before the request arrives. Otherwise serve() leaves the length word and the bytes
// behind the body unread and takes them for the next header.
void FakeQhb::expectExtra(int opcode) {
    std::lock_guard<std::mutex> lock(mu_);
    extra_[opcode] = true;
}

// Returns a copy made under the lock, because the workers go on appending while the test looks at
// the list.
std::vector<QhbSeen> FakeQhb::requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

// Counts recorded requests. A handshake that serve() recognises is not among them; handshakes()
// has that number.
int FakeQhb::count(int opcode) const {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (const QhbSeen &s : seen_) n += s.hdr.opcode == opcode ? 1 : 0;
    return n;
}

int FakeQhb::handshakes() const {
    std::lock_guard<std::mutex> lock(mu_);
    return handshakes_;
}

int FakeQhb::connections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}

// True when the moment was reached, false when the daemon stopped or its lifetime ended first;
// callers treat false as a reason to give up the connection. It naps 5 ms at a time so that stop()
// does not have to wait out a long delay.
bool FakeQhb::waitUntil(std::chrono::steady_clock::time_point until) {
    while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
        if (std::chrono::steady_clock::now() >= until)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Collects n bytes across as many receives as it takes. Polling in short slices before each
// receive keeps a quiet peer from blocking the thread past stop(). On false, part of the buffer
// may already be filled.
bool FakeQhb::readExactly(int fd, char *buf, int n) {
    int got = 0;
    while (got < n) {
        if (stop_ || std::chrono::steady_clock::now() >= deadline_)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, FAKE_QHB_SLICE_MS);
        if (rc < 0 && errno != EINTR)
            return false;
        // Takes in both a slice that passed without data and a poll interrupted by a signal.
        if (rc <= 0)
            continue;
        const ssize_t r = ::recv(fd, buf + got, static_cast<std::size_t>(n - got), 0);
        if (r <= 0)
            return false;
        got += static_cast<int>(r);
    }
    return true;
}

// Picks and uses up the next action for the opcode: the script's queue first, then the repeat.
// False leaves the action untouched and sends serve() on to the handler. The lock makes the choice
// and the removal one step, so two connections cannot get the same scripted action.
bool FakeQhb::nextAction(int opcode, QhbAction *action) {
    std::lock_guard<std::mutex> lock(mu_);
    auto s = scripts_.find(opcode);
    if (s != scripts_.end() && !s->second.empty()) {
        *action = s->second.front();
        s->second.pop_front();
        return true;
    }
    auto r = repeats_.find(opcode);
    // The second half of the pair is the remaining count. Set to 2 it serves two requests and then
    // stays at 0, where this test fails; at -1 it is not decremented and goes on serving.
    if (r != repeats_.end() && r->second.second != 0) {
        *action = r->second.first;
        if (r->second.second > 0)
            --r->second.second;
        return true;
    }
    return false;
}

// The accept loop. A thread per connection lets one client be held silent or delayed while others
// are served. Finished workers stay in workers_ until stop() joins them.
void FakeQhb::run() {
    while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, FAKE_QHB_SLICE_MS) <= 0)
            continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mu_);
        // Connections are numbered from 1 in the order they were accepted; the number ends up in
        // QhbSeen::conn.
        const int conn = ++connections_;
        // The descriptor is closed here for whatever reason serve() returned, so a plain return
        // inside serve() is how it hangs up.
        workers_.emplace_back([this, fd, conn] {
            serve(fd, conn);
            ::close(fd);
        });
    }
}

// Runs one connection: read a header, answer it as a handshake or read the rest of the request,
// record the request, choose an answer and deliver it, then start over. The loop ends when the
// peer closes, the daemon stops, or an action or a cut ends the connection.
void FakeQhb::serve(int fd, int conn) {
    connReader reader{this, fd, [](FakeQhb *self, int f, char *buf, int n) {
                          return self->readExactly(f, buf, n);
                      }};
    // The same end condition that readExactly() tests, handed to the delivery helpers so that a
    // slow or stalled answer can end early as well.
    const std::function<bool()> stopping = [this] {
        return stop_ || std::chrono::steady_clock::now() >= deadline_;
    };
    bool shook = false;
    for (;;) {
        char hbuf[ZQV_HDR_SIZE_ENHANCED] = {};
        XDR xdrs;
        xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
        ZQVHeader hdr{};
        const int rc = readDecodeHdrPtr_(&reader, hbuf, readThrough, &xdrs, &hdr);
        xdr_destroy(&xdrs);
        if (rc < 0)
            return;  // the peer closed, or the daemon stops

        // A handshake is a bare header with opcode 1024. The same opcode with a body falls through
        // and is handled as an ordinary request.
        if (hdr.opcode == 1024 && hdr.length == 0) {
            int code = 1023;
            {
                std::lock_guard<std::mutex> lock(mu_);
                ++handshakes_;
                if (!handshakeCodes_.empty()) {
                    code = handshakeCodes_.front();
                    handshakeCodes_.pop_front();
                }
            }
            if (code == -1)
                return;
            if (code == -2) {
                const HeldSilent held(fd);
                waitUntil(deadline_);  // hold the connection, never answer
                return;
            }
            // Takes over just the piece size and the gap. Close and stall offsets stay out, as
            // they are meant for answers to requests and would otherwise hit the handshake first.
            Delivery pieces;
            {
                std::lock_guard<std::mutex> lock(mu_);
                pieces.pieceBytes = delivery_.pieceBytes;
                pieces.pieceGapUs = delivery_.pieceGapUs;
            }
            const std::string reply = qhbReplyBytes(QhbPacket{code, {}, 0});
            long long offset = 0;
            if (deliverBytes(fd, reply.data(), reply.size(), pieces, &offset, stopping) !=
                Delivered::All)
                return;
            // Set after the reply went out in full, so seen.handshake tells whether a handshake
            // was completed earlier on this same connection.
            shook = true;
            continue;
        }

        QhbSeen seen;
        seen.conn = conn;
        seen.handshake = shook;
        seen.hdr = hdr;
        // Keeps the raw head as received. The extended flag in the decoded header decides first,
        // then the process-wide strict setting, so the saved length follows what the peer sent.
        seen.head.assign(hbuf, (hdr.reserved1 & ZQV_HDR_EXTENDED) ? ZQV_HDR_SIZE_ENHANCED
                               : useStrictChecking_()             ? ZQV_HDR_SIZE_STRICT
                                                                  : ZQV_HDR_SIZE_PLAIN);
        // The limit of 67108864 bytes also keeps the length positive when it is cast to int for
        // readExactly().
        if (hdr.length > 64u * 1024 * 1024)
            return;  // no test sends that much: a damaged header
        seen.body.resize(hdr.length);
        if (hdr.length > 0 && !readExactly(fd, seen.body.data(), static_cast<int>(hdr.length)))
            return;
        bool wantsExtra = false;
        {
            std::lock_guard<std::mutex> lock(mu_);
            // Looked up by opcode under the lock, which is released before the read below so that
            // a slow peer does not hold up other connections.
            wantsExtra = extra_.count(hdr.opcode) != 0;
        }
        if (wantsExtra) {
            unsigned char lenBytes[4];
            if (!readExactly(fd, reinterpret_cast<char *>(lenBytes), 4))
                return;
            // The length word is in network byte order: the bytes 0, 0, 1, 2 give 258.
            const std::uint32_t n = (static_cast<std::uint32_t>(lenBytes[0]) << 24) |
                                    (static_cast<std::uint32_t>(lenBytes[1]) << 16) |
                                    (static_cast<std::uint32_t>(lenBytes[2]) << 8) | lenBytes[3];
            if (n > 64u * 1024 * 1024)
                return;
            seen.extra.resize(n);
            if (n > 0 && !readExactly(fd, seen.extra.data(), static_cast<int>(n)))
                return;
        }
        // A body that does not start with a valid authentication record is no reason to hang up:
        // the request is still recorded and answered, with authOk left as it was.
        if (!seen.body.empty()) {
            XDR ax;
            xdrmem_create(&ax, seen.body.data(), static_cast<unsigned>(seen.body.size()),
                          XDR_DECODE);
            zqvAuth auth{};
            if (xdr_zqvAuth(&ax, &auth, &hdr)) {
                seen.authOk = true;
                seen.authUid = auth.uid;
                seen.authGid = auth.gid;
                seen.authUser = auth.username;
                seen.authKind = auth.kind;
                seen.authLen = auth.len;
                if (auth.data != nullptr && auth.len > 0)
                    seen.authData.assign(auth.data, static_cast<std::size_t>(auth.len));
            }
            // Relies on ax standing right behind the authentication record, so this has to come
            // before the stream is destroyed.
            if (seen.authOk && (hdr.opcode == QHB_LIVE_CONF || hdr.opcode == QHB_LIVE_CONF_LIST))
                decodeLiveConf(&ax, &hdr, &seen);
            xdr_destroy(&ax);
            XDR fx;
            // Releases what decoding put into auth. It also runs after a failed decode, which is
            // why auth starts out zeroed.
            xdrmem_create(&fx, nullptr, 0, XDR_FREE);
            xdr_zqvAuth(&fx, &auth, &hdr);
            xdr_destroy(&fx);
        }
        QhbHandler handler;
        {
            std::lock_guard<std::mutex> lock(mu_);
            // Recorded before any answer is sent, so a client that has its reply can count on the
            // request showing up in requests().
            seen_.push_back(seen);
            auto h = handlers_.find(hdr.opcode);
            // The handler is copied out and called without the lock. It may therefore take its
            // time or call the daemon's own methods, which lock mu_ themselves.
            if (h != handlers_.end())
                handler = h->second;
        }

        QhbAction action;
        std::vector<QhbPacket> packets;
        // The order of precedence is scripted action, repeated action, handler, and last an empty
        // reply with code 0.
        if (nextAction(hdr.opcode, &action)) {
            if (action.delayMs > 0 && !waitUntil(std::chrono::steady_clock::now() +
                                                 std::chrono::milliseconds(action.delayMs)))
                return;
            if (action.kind == QhbAction::Drop)
                return;
            if (action.kind == QhbAction::Silent) {
                // Hold the connection until the peer gives up or the daemon stops.
                const HeldSilent held(fd);
                char c;
                while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
                    // Peeking tells a closed connection from one with data waiting, without
                    // consuming anything the peer sent.
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, FAKE_QHB_SLICE_MS) > 0 && ::recv(fd, &c, 1, MSG_PEEK) <= 0)
                        return;
                }
                return;
            }
            packets = action.packets.empty()
                          ? std::vector<QhbPacket>{QhbPacket{action.code, action.body, 0}}
                          : action.packets;
        } else if (handler) {
            // A handler hangs up by returning no packets.
            packets = handler(seen);
            if (packets.empty())
                return;
        } else {
            packets.push_back(QhbPacket{0, {}, 0});
        }
        // One delivery plan and one running offset cover the whole answer. That is how a cut
        // computed from the start of the answer can fall inside a later packet.
        const Delivery how = answerDelivery(hdr.opcode, packets);
        long long offset = 0;
        for (const QhbPacket &p : packets) {
            const std::string bytes = qhbReplyBytes(p);
            const Delivered d =
                deliverBytes(fd, bytes.data(), bytes.size(), how, &offset, stopping);
            // A stalled answer leaves the peer waiting on an open connection instead of showing it
            // an end of file; the connection is given up once the hold ends.
            if (d == Delivered::Stalled)
                holdOpen(fd, stopping);
            if (d != Delivered::All)
                return;
        }
    }
}

namespace {

// One fixture job with the storage its record points into.
struct extschFixtureJob {
    // The record's pointers are set by extschInfoReplyBody() after parsing, because a vector that
    // is still growing may move its storage.
    jobExtschInfo rec{};
    std::vector<pidInfoEnt> pids;
    std::vector<std::int32_t> pgids;
    std::vector<keyVal> pairs;
};

// The comma-separated items of a column; none for "-".
std::vector<std::string> extschItems(const std::string &column) {
    // "7,8" gives two items, and "7,,8" gives three with an empty one in the middle.
    std::vector<std::string> out;
    if (column == "-")
        return out;
    std::stringstream in(column);
    for (std::string item; std::getline(in, item, ',');) out.push_back(item);
    return out;
}

// Parses one line into job; texts go to texts, which outlives the job.
bool extschParseLine(const std::string &line, extschFixtureJob *job,
                     std::list<std::string> *texts) {
    // Reads eleven columns separated by white space; further text on the line is ignored. False
    // means a missing or malformed column, and the job may then be half filled, so the caller
    // gives up the whole reply.
    std::istringstream in(line);
    std::string id, pids, pgids, pairs;
    long long time1 = 0;
    jobExtschInfo &r = job->rec;
    if (!(in >> id >> r.value1 >> time1 >> r.runRusage.mem >> r.runRusage.swap >>
          r.runRusage.utime >> r.runRusage.stime >> r.value2 >> pids >> pgids >> pairs))
        return false;
    r.time1 = static_cast<time_t>(time1);
    int number = 0, index = 0;
    // "12[3]" gives number 12 and index 3. A plain "12" matches one item, which is enough, and
    // leaves the index at 0.
    if (std::sscanf(id.c_str(), "%d[%d]", &number, &index) < 1)
        return false;
    packJobId64(&r.jobId, number, index);
    for (const std::string &p : extschItems(pids)) {
        pidInfoEnt e{};
        // A process is written pid/ppid/pgid: "41/40/39" is process 41 with parent 40 in group 39.
        // All three numbers are required.
        if (std::sscanf(p.c_str(), "%d/%d/%d", &e.pid, &e.ppid, &e.pgid) != 3)
            return false;
        // Takes the job number without the array index.
        e.jobid = number;
        job->pids.push_back(e);
    }
    for (const std::string &g : extschItems(pgids)) job->pgids.push_back(std::stoi(g));
    for (const std::string &kv : extschItems(pairs)) {
        // Splits at the first equals sign, so "a=b=c" has the key "a" and the value "b=c", and
        // "a=" has an empty value. An item without the sign fails the line.
        const std::size_t eq = kv.find('=');
        if (eq == std::string::npos)
            return false;
        // Growing a list leaves its earlier strings where they are. In a vector, short texts
        // stored inside the string object would move and leave these pointers dangling.
        char *key = texts->emplace_back(kv.substr(0, eq)).data();
        char *value = texts->emplace_back(kv.substr(eq + 1)).data();
        job->pairs.push_back(keyVal{key, value});
    }
    return true;
}

}  // namespace

// Builds the reply in three steps: parse the lines, link the records to their storage, encode. An
// unreadable file, a bad line or a failed encode gives "", while a file without job lines encodes
// a reply with no records.
std::string extschInfoReplyBody(const std::string &path, int version) {
    std::ifstream file(path);
    if (!file)
        return {};
    // A list again, since the addresses of its records are collected below.
    std::list<extschFixtureJob> jobs;
    std::list<std::string> texts;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        extschFixtureJob &job = jobs.emplace_back();
        if (!extschParseLine(line, &job, &texts))
            return {};
    }
    std::vector<jobExtschInfo *> records;
    for (extschFixtureJob &job : jobs) {
        jobExtschInfo &r = job.rec;
        // Parsing is over, so the vectors no longer move and their addresses can go into the
        // record. An empty vector becomes a null pointer with count 0.
        r.runRusage.npids = static_cast<int>(job.pids.size());
        r.runRusage.pidInfo = job.pids.empty() ? nullptr : job.pids.data();
        r.runRusage.npgids = static_cast<int>(job.pgids.size());
        r.runRusage.pgid = job.pgids.empty() ? nullptr : job.pgids.data();
        r.kvs = jruKVPList{static_cast<int>(job.pairs.size()),
                           job.pairs.empty() ? nullptr : job.pairs.data()};
        records.push_back(&r);
    }
    jobExtschInfoReply reply{static_cast<int>(records.size()), records.data()};
    // Sized by the codec's own size routine and cut down to the bytes written once encoding is
    // done.
    std::string buf(static_cast<std::size_t>(xdrsize_jobExtschInfoReply(&reply)), '\0');
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(version);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = xdr_jobExtschInfoReply(&xdrs, &reply, &hdr);
    buf.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return buf;
}

}  // namespace fakes

namespace fakes {

// Makes a host reply of any size without a fixture file. A negative count gives a packet with no
// body, and so does a reply that still does not fit after the last try.
QhbPacket syntheticHostsReply(int numHosts, int nIdx) {
    QhbPacket packet;
    if (numHosts < 0 || nIdx < 0)
        return packet;
    // Every host shares one set of per-index arrays; only the names differ.
    const std::size_t words = static_cast<std::size_t>(nIdx / 32 + 1);
    // One bit per index in 32-bit words: 11 indexes take one word and 32 take two, so the arrays
    // are not empty even for 0 indexes. The value 0x5 sets bits 0 and 2 of each word, 0x3 sets
    // bits 0 and 1.
    std::vector<int> sched(words, 0x5), stop(words, 0x3);
    std::vector<float> thresholds(static_cast<std::size_t>(nIdx)), figures(thresholds.size());
    for (int i = 0; i < nIdx; i++) {
        // The values are easy to recompute in a test: index 2 has the threshold 2.5 and the figure
        // 4.
        thresholds[static_cast<std::size_t>(i)] = 0.5f + static_cast<float>(i);
        figures[static_cast<std::size_t>(i)] = 2.0f * static_cast<float>(i);
    }
    // Sized in full before the loop, because each host record points at the characters of its
    // name.
    std::vector<std::string> names(static_cast<std::size_t>(numHosts));
    std::vector<hostInfoEnt> hosts(names.size());
    char windows[] = "8:00-18:00", none[] = "";
    for (std::size_t h = 0; h < hosts.size(); h++) {
        char name[32];
        // Seven digits with leading zeros keep the names in index order when sorted as text, up to
        // ten million hosts.
        std::snprintf(name, sizeof name, "host%07zu", h);
        names[h] = name;
        hostInfoEnt &e = hosts[h];
        e.host = names[h].data();
        // Cycles through 1 to 8 so that neighbouring hosts differ.
        e.cpuFactor = 1.0f + static_cast<float>(h % 8);
        e.windows = windows;
        e.maxUserJobs = 4;
        e.maxJobs = 16;
        e.figure1 = static_cast<int>(h % 100);
        e.migThreshold = -1;
        e.busySched = sched.data();
        e.busyStop = stop.data();
        e.loadSched = thresholds.data();
        e.loadStop = thresholds.data();
        e.figureA = figures.data();
        e.figureB = figures.data();
        e.exitRate = 2147483648.0f;
        e.textFigure = none;
        e.affinity = none;
    }
    hostInfoEntReply reply{0, numHosts, nIdx, 0, hosts.data()};
    // The encoder needs the whole buffer up front: start from a guess of
    // the size and double it while the reply does not fit.
    std::size_t size = 64 + hosts.size() * (512 + 16 * static_cast<std::size_t>(nIdx));
    // At most four sizes are tried. For 10 hosts with 11 indexes they are 6944, 13888, 27776 and
    // 55552 bytes; the first success fills the body and ends the loop.
    for (int tries = 0; tries < 4 && packet.body.empty(); tries++, size *= 2) {
        // Left uninitialised on purpose of size: just the encoded bytes are copied out, so
        // clearing a large buffer would be wasted work.
        std::unique_ptr<char[]> buf(new char[size]);
        XDR xdrs;
        xdrmem_create(&xdrs, buf.get(), static_cast<u_int>(size), XDR_ENCODE);
        ZQVHeader hdr{};
        hdr.version = ZQV_HDR_VERSION;
        if (xdr_hostInfoEntReply(&xdrs, &reply, &hdr)) {
            packet.body.assign(buf.get(), xdr_getpos(&xdrs));
            // Taken after encoding, because the codec can leave bits in the header that belong
            // with the body. qhbReplyBytes() copies them into the reply's head.
            packet.reserved0 = hdr.reserved0;
        }
        xdr_destroy(&xdrs);
    }
    return packet;
}

QhbHandler syntheticHostsHandler(int numHosts, int nIdx) {
    // Encoded once and shared: serve() copies the handler for each request, and through the
    // pointer those copies refer to the same packet. Returning it still copies the packet for
    // delivery.
    auto made = std::make_shared<std::vector<QhbPacket>>();
    made->push_back(syntheticHostsReply(numHosts, nIdx));
    return [made](const QhbSeen &) { return *made; };
}

}  // namespace fakes

namespace fakes {

namespace {

// Encodes a host-attribute reply record; "" when it does not encode.
template <typename Rec>
std::string attrReplyBytes(bool_t (*codec)(XDR *, Rec *), unsigned (*size)(Rec *), Rec *rec) {
    // The size routine is asked first, since a memory stream cannot grow while encoding. The
    // codecs passed here take no header, so the bytes do not depend on a version.
    std::string buf(size(rec), '\0');
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = codec(&xdrs, rec);
    buf.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return buf;
}

// One attribute of the fixture with the storage its record points into.
struct attrFixtureEntry {
    // The host name vectors sit in a list so that adding a user does not disturb the earlier ones,
    // whose data the user records already point to.
    attrInfo rec{};
    std::vector<attrUserHostInfo> users;   // pointed to once complete
    std::list<std::vector<char *>> hosts;  // each user's host names
};

}  // namespace

std::string attrErrReplyBody(const char *attrName, const char *hostName) {
    // A null name stays null in the record, so the codec can treat it differently from "". The
    // local strings exist because the record wants writable characters.
    std::string attr = attrName != nullptr ? attrName : "";
    std::string host = hostName != nullptr ? hostName : "";
    attrErrReply rec{attrName != nullptr ? attr.data() : nullptr,
                     hostName != nullptr ? host.data() : nullptr};
    return attrReplyBytes(xdr_attrErrReply, xdrsize_attrErrReply, &rec);
}

// An "attr" line (name, ttl) opens an attribute, and the "user" lines after it (name, hosts,
// description) belong to it. A user line before the first attribute, an unknown kind or a missing
// column makes the whole reply "".
std::string attrInfoReplyBody(const std::string &path) {
    std::ifstream file(path);
    if (!file)
        return {};
    std::list<attrFixtureEntry> attrs;
    std::list<std::string> texts;
    auto keep = [&texts](const std::string &t) { return texts.emplace_back(t).data(); };
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string kind, name, hosts;
        in >> kind >> name;
        if (kind == "attr") {
            long long ttl = 0;
            if (!(in >> ttl))
                return {};
            attrFixtureEntry &e = attrs.emplace_back();
            e.rec.attrName = keep(name);
            e.rec.ttl = static_cast<time_t>(ttl);
        } else if (kind == "user" && !attrs.empty() && (in >> hosts)) {
            std::string desc;
            // The description is the rest of the line, blanks included. "-" becomes a null
            // pointer, while a missing description becomes an empty text.
            std::getline(in >> std::ws, desc);
            attrFixtureEntry &e = attrs.back();
            std::vector<char *> &names = e.hosts.emplace_back();
            // The names are complete before their address goes into the user record below.
            for (const std::string &h : extschItems(hosts)) names.push_back(keep(h));
            e.users.push_back(attrUserHostInfo{keep(name), desc == "-" ? nullptr : keep(desc),
                                               static_cast<int>(names.size()),
                                               names.empty() ? nullptr : names.data()});
        } else {
            return {};
        }
    }
    std::vector<attrInfo> records;
    for (attrFixtureEntry &e : attrs) {
        // Linked in a second pass, once no more users are added. The copies in records share the
        // storage of attrs, which must live until the reply is encoded.
        e.rec.uNum = static_cast<int>(e.users.size());
        e.rec.uHostInfos = e.users.empty() ? nullptr : e.users.data();
        records.push_back(e.rec);
    }
    attrInfoReply reply{static_cast<int>(records.size()),
                        records.empty() ? nullptr : records.data()};
    return attrReplyBytes(xdr_attrInfoReply, xdrsize_attrInfoReply, &reply);
}

// Decodes a recorded request and then checks the digest framing of its extsched text. Each early
// return leaves the later members at their initial values, so a test can see how far the checks
// got. The header is copied because the destructor needs it for the release.
SubmitSeen::SubmitSeen(const QhbSeen &seen) : hdr(seen.hdr) {
    std::string body = seen.body;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    ok = xdr_zqvAuth(&xdrs, &auth, &hdr) && xdr_submitReq(&xdrs, &req, &hdr);
    xdr_destroy(&xdrs);
    if (!ok || req.extsched == nullptr)
        return;
    extschedSent = req.extsched;
    // len|text|32|digest|len|time
    const std::string &t = extschedSent;
    std::size_t bar = t.find('|');
    if (bar == std::string::npos)
        return;
    // The text is located by its length, not by the next bar, so it may contain bars itself. In
    // "3|a=b|32|" + 32 characters + "|2|99" the text starts at 2, the digest at 9, and the bar
    // behind it is at 41.
    const std::size_t ownLen = std::strtoul(t.substr(0, bar).c_str(), nullptr, 10);
    std::size_t at = bar + 1;
    if (at + ownLen + 4 + 32 > t.size() || t.compare(at + ownLen, 4, "|32|") != 0)
        return;
    ownExtsched = t.substr(at, ownLen);
    const std::string digest = t.substr(at + ownLen + 4, 32);
    at += ownLen + 4 + 32;
    if (at >= t.size() || t[at] != '|')
        return;
    const std::size_t bar2 = t.find('|', at + 1);
    if (bar2 == std::string::npos)
        return;
    const std::string timeText = t.substr(bar2 + 1);
    // Two things must agree: the stated length with the time's digits, and the time with the
    // request's own submitTime. "|2|99" passes when submitTime is 99; "|3|99" does not.
    digestFramed = std::to_string(timeText.size()) == t.substr(at + 1, bar2 - at - 1) &&
                   timeText == std::to_string(static_cast<int>(req.submitTime));
    if (!digestFramed)
        return;
    char *text = nullptr;
    int len = 0;
    char again[33] = "";
    // The digest is computed afresh from the decoded request and compared with the one sent. The
    // buffer holds 32 characters and the terminator. When either call fails, digestMatch keeps its
    // initial value.
    if (md5StrSubmitReq(&req, &text, &len) == 0 &&
        genDigest(text, len, &auth, req.submitTime, again) == 0)
        digestMatch = digest == again;
    std::free(text);
}

// Releases both decoded records, also after a failed decode that filled just part of them.
SubmitSeen::~SubmitSeen() {
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    xdr_submitReq(&xdrs, &req, &hdr);
    xdr_zqvAuth(&xdrs, &auth, &hdr);
    xdr_destroy(&xdrs);
}

// The text ends at the first null byte. The length bound keeps the search inside the data when
// there is none.
std::string SubmitSeen::jobFileText() const {
    if (req.extraData.data == nullptr || req.extraData.len <= 0)
        return {};
    return std::string(req.extraData.data,
                       strnlen(req.extraData.data, static_cast<std::size_t>(req.extraData.len)));
}

// Whatever follows the text's null byte. With len 10 and the text "abc", 6 bytes from offset 4 are
// returned; with len 4 nothing is left and the result is empty.
std::string SubmitSeen::jobFileEData() const {
    const std::string text = jobFileText();
    if (static_cast<int>(text.size()) + 1 >= req.extraData.len)
        return {};
    return std::string(req.extraData.data + text.size() + 1,
                       static_cast<std::size_t>(req.extraData.len) - text.size() - 1);
}

std::string submitReplyBody(std::int64_t jobId, const std::string &queue, const std::string &text,
                            int item, int version) {
    // Copies, because the record holds writable character pointers; they must outlive the
    // encoding.
    std::string q = queue, t = text;
    submitReplyRec rec{jobId, q.data(), item, t.data()};
    ZQVHeader hdr{};
    hdr.version = static_cast<decltype(hdr.version)>(version);
    std::string buf(static_cast<std::size_t>(xdrsize_submitReplyRec(&rec)) + 64, '\0');
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = xdr_submitReplyRec(&xdrs, &rec, &hdr);
    buf.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return buf;
}

// Works like SubmitSeen for a pack of jobs, without a look at the digest. The body is copied as
// the memory stream wants a writable buffer.
PackSubmitSeen::PackSubmitSeen(const QhbSeen &seen) : hdr(seen.hdr) {
    std::string body = seen.body;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    ok = xdr_zqvAuth(&xdrs, &auth, &hdr) && xdr_packSubmitReq(&xdrs, &pack, &hdr);
    xdr_destroy(&xdrs);
}

PackSubmitSeen::~PackSubmitSeen() {
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    xdr_packSubmitReq(&xdrs, &pack, &hdr);
    xdr_zqvAuth(&xdrs, &auth, &hdr);
    xdr_destroy(&xdrs);
}

std::string packSubmitReplyBody(const std::vector<PackJobAnswer> &answers, int version) {
    std::vector<std::string> queues, texts;
    std::vector<submitReplyRec> recs;
    std::vector<std::int32_t> codes;
    // The strings are gathered in a pass of their own. The records made in the next loop point
    // into them, and a vector still growing could move them.
    for (const PackJobAnswer &a : answers) {
        queues.push_back(a.queue);
        texts.push_back(a.text);
        codes.push_back(a.code);
    }
    for (std::size_t i = 0; i < answers.size(); ++i)
        recs.push_back({answers[i].jobId, queues[i].data(), answers[i].item, texts[i].data()});
    packSubmitQhbReply reply{static_cast<std::int32_t>(answers.size()), recs.data(), codes.data()};
    ZQVHeader hdr{};
    hdr.version = static_cast<decltype(hdr.version)>(version);
    // The size routine leaves out the long-string list of long texts.
    std::size_t room = static_cast<std::size_t>(xdrsize_packSubmitQhbReply(&reply)) + 64;
    // Memory streams cannot grow, so every answer gets its text, its queue and 64 bytes on top: a
    // text of 300 and a queue of 6 characters add 370.
    for (const PackJobAnswer &a : answers) room += 64 + a.text.size() + a.queue.size();
    std::string buf(room, '\0');
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = xdr_packSubmitQhbReply(&xdrs, &reply, &hdr);
    buf.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return buf;
}

// Accepts whole packs with consecutive job IDs. Starting at 100, packs of 3 and 2 jobs get 100 to
// 102 and 103 to 104. The counter is shared by the handler's copies and atomic, as connections are
// served on separate threads.
QhbHandler packAcceptAllHandler(std::int64_t firstJobId, const std::string &queue) {
    auto next = std::make_shared<std::atomic<std::int64_t>>(firstJobId);
    return [next, queue](const QhbSeen &seen) -> std::vector<QhbPacket> {
        std::string body = seen.body;
        ZQVHeader hdr = seen.hdr;
        XDR xdrs;
        xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
        zqvAuth auth{};
        int count = 0;
        // Reads no further than the job count that follows the authentication record; the jobs
        // themselves are not decoded. A negative count is refused before it could be used as a
        // size.
        const bool ok = xdr_zqvAuth(&xdrs, &auth, &hdr) && xdr_int(&xdrs, &count) && count >= 0;
        xdr_freeWith_(xdr_zqvAuth, &auth, &hdr);
        xdr_destroy(&xdrs);
        if (!ok)
            return {QhbPacket{ZJQE_XDR, {}}};
        std::vector<PackJobAnswer> answers(static_cast<std::size_t>(count));
        // Reserves the whole range in one step and returns its first ID, so packs arriving
        // together cannot interleave.
        const std::int64_t first = next->fetch_add(count);
        for (int i = 0; i < count; ++i) {
            answers[static_cast<std::size_t>(i)].jobId = first + i;
            answers[static_cast<std::size_t>(i)].queue = queue;
        }
        // Encoded at the version of the request, so that the client gets the layout it asked in.
        return {QhbPacket{0, packSubmitReplyBody(answers, seen.hdr.version)}};
    };
}

QhbAction liveConfReply(int code, const std::string &text) {
    // Leaves 12 bytes beyond the text, where a plain XDR string needs a 4-byte length and up to 3
    // bytes of padding.
    std::string body(8 + text.size() + 4, '\0');
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_ENCODE);
    char *cell = const_cast<char *>(text.c_str());
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    const bool ok = xdr_var_stringOrEmpty(&xdrs, &cell, &hdr);
    body.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return replyWith(code, body);
}

// ---- Reservations ----

namespace {

// Encodes a reply record with the local header; "" when it does not encode.
template <typename Rec>
std::string rsvReplyBytes(bool_t (*codec)(XDR *, Rec *, ZQVHeader *), Rec *rec,
                          std::size_t size = 1 << 16, std::uint16_t *reserved0 = nullptr) {
    // The buffer has a fixed size, 65536 bytes by default. A reply that does not fit is not
    // retried and comes back as "", so a large fixture needs a larger size argument.
    std::string buf(size, '\0');
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = codec(&xdrs, rec, &hdr);
    buf.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    if (reserved0 != nullptr)
        *reserved0 = hdr.reserved0;
    return buf;
}

// Gives a bare string the three-argument shape that rsvReplyBytes() expects; the header is not
// used.
bool_t rsvFakeIdText(XDR *xdrs, char **id, ZQVHeader *) {
    return xdr_var_string2(xdrs, id);
}

std::vector<QhbPacket> rsvCode(int code, std::string body = {}) {
    return {QhbPacket{code, std::move(body)}};
}

// The reply to the reservation query: one entry per held id, with a host,
// a job, a disabled period and a parameter.
QhbPacket rsvFakeInfoReply(const std::vector<std::string> &ids) {
    std::list<std::string> texts;
    auto keep = [&texts](const std::string &t) { return texts.emplace_back(t).data(); };
    // These vectors get their full size up front, because the entries hold addresses of their
    // elements until the reply is encoded.
    std::vector<rsvInfoEnt> ents(ids.size());
    std::vector<rsvAllocEnt> hosts(ids.size());
    std::vector<std::int64_t> jobIds(ids.size());
    std::vector<int> jobStatus(ids.size(), 4);
    std::vector<std::array<char *, 2>> disabled(ids.size());
    std::vector<PKVP> pairs(ids.size());
    std::vector<PKVPs> kvs(ids.size());
    for (std::size_t i = 0; i < ids.size(); i++) {
        hosts[i] = rsvAllocEnt{keep("hostA"), 8, 8, 4, 1, 1};
        jobIds[i] = 100 + static_cast<std::int64_t>(i);
        // The null pointer behind the single text ends the list, which carries no count.
        disabled[i] = {keep("2025/3/1-2025/3/3"), nullptr};
        pairs[i] = PKVP{0, keep("queues"), keep("normal"), nullptr};
        kvs[i] = PKVPs{1, keep("Mon Jan  6 08:00:00 2025"), &pairs[i]};
        rsvInfoEnt &e = ents[i];
        e.options = 0x1;
        e.rsvId = keep(ids[i]);
        // The part of the id before the number sign: "alice#3" gives "alice". An id without the
        // sign is used whole.
        e.name = keep(ids[i].substr(0, ids[i].find('#')));
        e.numRsvHosts = 1;
        e.rsvHosts = &hosts[i];
        e.timeWindow = keep("1736150400-1736236800");
        e.numRsvJobs = 1;
        e.jobIds = &jobIds[i];
        e.jobStatus = &jobStatus[i];
        e.disabledDurations = disabled[i].data();
        e.desc = keep("fixture " + ids[i]);
        e.state = 1;
        e.nextInstance = keep("");
        e.rsvName = keep("");
        e.rsvUnit = keep("Slot");
        e.kvs = &kvs[i];
    }
    rsvInfoReply reply{static_cast<int>(ents.size()), ents.empty() ? nullptr : ents.data()};
    // The header tells the client that the parameter lists travel.
    QhbPacket packet;
    packet.body = rsvReplyBytes(xdr_rsvInfoReply, &reply, 1 << 16, &packet.reserved0);
    return packet;
}

// The position is the index of the name that was not found when the reply reports an error, and 0
// in a good reply.
std::string rsvFakePolicyBody(const std::vector<std::string> &names, int position) {
    std::list<std::string> texts;
    std::vector<rsvPolicyInfoEnt> ents(names.size());
    for (std::size_t i = 0; i < names.size(); i++) {
        ents[i].text[0] = texts.emplace_back(names[i]).data();
        ents[i].text[1] = texts.emplace_back("alice bob").data();
        ents[i].text[2] = texts.emplace_back("hostA").data();
        ents[i].text[3] = texts.emplace_back("8:0-18:0").data();
    }
    rsvNameInfoReply reply{position, static_cast<int>(ents.size()),
                           ents.empty() ? nullptr : ents.data()};
    return rsvReplyBytes(xdr_rsvNameInfoReply, &reply);
}

std::string rsvFakePoolBody(const std::vector<std::string> &names) {
    std::list<std::string> texts;
    auto keep = [&texts](const std::string &t) { return texts.emplace_back(t).data(); };
    std::vector<guarPoolEnt> pools(names.size());
    for (std::size_t i = 0; i < names.size(); i++) {
        guarPoolEnt &p = pools[i];
        p.poolName = keep(names[i]);
        p.poolText = keep("slots");
        p.poolType = 1;
        p.poolText2 = keep("");
        p.poolText3 = keep("");
        p.poolText4 = keep("");
        p.poolValues[0] = 16;
        p.summary.admins = keep("");
    }
    guarPoolInfoReply reply{static_cast<int>(pools.size()), pools.empty() ? nullptr : pools.data()};
    return rsvReplyBytes(xdr_guarPoolInfoReply, &reply);
}

// A null name, as a decoded request may carry, counts as not held.
bool rsvFakeHolds(const std::vector<std::string> &list, const char *name) {
    return name != nullptr && std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// Installs the handlers around one shared state, so a reservation added by one request is seen by
// the next, on any connection. The daemon calls handlers without its own lock; hence state->mu,
// which a test reading the returned state while requests run must take as well.
std::shared_ptr<QhbRsvState> serveReservations(FakeQhb &qhb, QhbRsvFixture fixture) {
    auto state = std::make_shared<QhbRsvState>();
    state->fixture = std::move(fixture);
    qhb.setHandler(45, [state](const QhbSeen &seen) {
        rsvAddReq req{};
        if (!decodeQhbBody(seen, xdr_rsvAddReq, &req))
            return rsvCode(ZJQE_XDR);
        // The option bit 0x4 or a missing name makes "system" the owner. Otherwise it is the name
        // up to the first blank, so "alice bob" gives "alice". The text is copied before the
        // request is released.
        std::string owner = (req.options & 0x4) || req.name == nullptr ? "system" : req.name;
        owner = owner.substr(0, owner.find(' '));
        xdr_freeWith_(xdr_rsvAddReq, &req, nullptr);
        std::lock_guard<std::mutex> lock(state->mu);
        // With nextId at 7 this gives "alice#7". The number moves on and is not handed back by a
        // delete, so ids stay distinct.
        std::string id = owner + "#" + std::to_string(state->fixture.nextId++);
        state->fixture.rsvIds.push_back(id);
        char *text = id.data();
        return rsvCode(0, rsvReplyBytes(rsvFakeIdText, &text, id.size() + 16));
    });
    qhb.setHandler(46, [state](const QhbSeen &seen) {
        rsvDelReq req{};
        if (!decodeQhbBody(seen, xdr_rsvDelReq, &req))
            return rsvCode(ZJQE_XDR);
        std::lock_guard<std::mutex> lock(state->mu);
        std::vector<std::string> &ids = state->fixture.rsvIds;
        // Searched before the release, since rsvId belongs to the request. The iterator points
        // into the state's list and stays valid.
        auto it = req.rsvId != nullptr ? std::find(ids.begin(), ids.end(), req.rsvId) : ids.end();
        xdr_freeWith_(xdr_rsvDelReq, &req, nullptr);
        if (it == ids.end())
            return rsvCode(191);
        ids.erase(it);
        return rsvCode(0);
    });
    qhb.setHandler(47, [state](const QhbSeen &) {
        std::lock_guard<std::mutex> lock(state->mu);
        // The request is not decoded, so its filters have no effect: all held reservations are
        // returned.
        return std::vector<QhbPacket>{rsvFakeInfoReply(state->fixture.rsvIds)};
    });
    qhb.setHandler(48, [state](const QhbSeen &seen) {
        infoReq req{};
        if (!decodeQhbBody(seen, xdr_infoReq, &req))
            return rsvCode(ZJQE_XDR);
        std::lock_guard<std::mutex> lock(state->mu);
        std::vector<std::string> found;
        int missing = -1;
        // Stops at the first name that is not held. With policies p1 and p2, a request for p1, x,
        // p2 ends with missing at 1, and the reply is code 208 with position 1 and no entries.
        for (int i = 0; i < req.numNames && missing < 0; i++) {
            if (rsvFakeHolds(state->fixture.policies, req.names[i]))
                found.emplace_back(req.names[i]);
            else
                missing = i;
        }
        // The option bit 0x1 asks for all policies whatever names were given, but an unknown name
        // still fails first. Read here because the request is released on the next line.
        const bool all = (req.options & 0x1) != 0;
        freeInfoReq(&req);
        if (missing >= 0)
            return rsvCode(208, rsvFakePolicyBody({}, missing));
        return rsvCode(0, rsvFakePolicyBody(all ? state->fixture.policies : found, 0));
    });
    qhb.setHandler(125, [state](const QhbSeen &seen) {
        rsvModReq req{};
        if (!decodeQhbBody(seen, xdr_rsvModReq, &req))
            return rsvCode(ZJQE_XDR);
        std::lock_guard<std::mutex> lock(state->mu);
        // Reports whether the id is held; the fixture itself is not changed by a modification.
        const bool held = rsvFakeHolds(state->fixture.rsvIds, req.rsvId);
        xdr_freeWith_(xdr_rsvModReq, &req, nullptr);
        return rsvCode(held ? 0 : 191);
    });
    qhb.setHandler(135, [state](const QhbSeen &seen) {
        guarPoolInfoReq req{};
        if (!decodeQhbBody(seen, xdr_guarPoolInfoReq, &req))
            return rsvCode(ZJQE_XDR);
        std::lock_guard<std::mutex> lock(state->mu);
        std::vector<std::string> names;
        // Unlike the policy query, an unknown pool name is left out without an error, so a request
        // for unknown names alone gets code 0 and an empty list.
        for (int i = 0; i < req.numPools; i++)
            if (rsvFakeHolds(state->fixture.pools, req.poolNames[i]))
                names.emplace_back(req.poolNames[i]);
        // No names at all means every pool. Noted before the release, as it tells this case from a
        // request whose names all failed to match.
        const bool all = req.numPools == 0;
        xdr_freeWith_(xdr_guarPoolInfoReq, &req, nullptr);
        return rsvCode(0, rsvFakePoolBody(all ? state->fixture.pools : names));
    });
    return state;
}

}  // namespace fakes
