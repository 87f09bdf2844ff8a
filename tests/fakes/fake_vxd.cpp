// A test remote-execution daemon on 127.0.0.1.
#include "tests/fakes/fake_vxd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/xdr.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "baselib/xdr/header.h"
#include "tests/fakes/loopback_server.h"

namespace fakes {

namespace {

// The requests the daemon acknowledges.
bool takesAck(int opcode) {
    switch (opcode) {
        case 1:    // connect
        case 4:    // environment, acknowledged
        case 5:    // terminal settings, acknowledged
        case 6:    // signal
        case 8:    // working directory
        case 11:   // task data
        case 106:  // a text for the daemon
            return true;
        default:
            return false;
    }
}

// Reads through the header reader, keeping every byte it took.
struct vxdFakeReader {
    int sock;
    std::string got;
};

int vxdFakeReadWait(int sock, char *buf, int len) {
    int done = 0;
    while (done < len) {
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
            return done;
        const ssize_t cc = ::recv(sock, buf + done, static_cast<std::size_t>(len - done), 0);
        if (cc <= 0)
            return done;
        done += static_cast<int>(cc);
    }
    return done;
}

int vxdFakeRead(std::intptr_t handle, char *buf, int len) {
    auto *r = reinterpret_cast<vxdFakeReader *>(handle);
    const int n = vxdFakeReadWait(r->sock, buf, len);
    r->got.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
    return n;
}

std::string xdrInts(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        const std::uint32_t be = htonl(static_cast<std::uint32_t>(v));
        out.append(reinterpret_cast<const char *>(&be), 4);
    }
    return out;
}

}  // namespace

// ---- Session ----

bool VxdSession::reply(int code, const std::string &body, int version, int refcode) {
    if (version < 0) {
        std::lock_guard<std::mutex> lock(vxd_->mu_);
        version = vxd_->ackVersion_;
    }
    if (refcode < 0)
        refcode = static_cast<int>(reqRef_);
    return vxd_->sendOn(sock_,
                        FakeVxd::encodeHeader(code, static_cast<unsigned>(refcode),
                                              static_cast<std::uint32_t>(body.size()), version) +
                            body);
}

bool VxdSession::ack() {
    int code, version;
    {
        std::lock_guard<std::mutex> lock(vxd_->mu_);
        code = vxd_->ackCode_;
        version = vxd_->ackVersion_;
    }
    return reply(code, {}, version);
}

bool VxdSession::send(const std::string &bytes) {
    return vxd_->sendOn(sock_, bytes);
}

// ---- Daemon ----

FakeVxd::FakeVxd(int lifetimeMs) : lifetimeMs_(lifetimeMs) {}

FakeVxd::~FakeVxd() {
    stop();
}

bool FakeVxd::start() {
    listenFd_ = listenLoopback(64, &port_);
    if (listenFd_ < 0)
        return false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void FakeVxd::stop() {
    if (stopping_.exchange(true))
        return;
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard<std::mutex> lock(mu_);
        for (int s : connSocks_) {
            if (s >= 0)
                ::shutdown(s, SHUT_RDWR);
        }
    }
    for (std::thread &t : connThreads_) {
        if (t.joinable())
            t.join();
    }
    std::lock_guard<std::mutex> lock(mu_);
    for (int &s : connSocks_) {
        if (s >= 0)
            ::close(s);
        s = -1;
    }
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
}

void FakeVxd::acceptLoop() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int s = ::accept(listenFd_, nullptr, nullptr);
        if (s < 0)
            continue;
        int conn;
        {
            std::lock_guard<std::mutex> lock(mu_);
            conn = static_cast<int>(connSocks_.size());
            connSocks_.push_back(s);
        }
        cv_.notify_all();
        connThreads_.emplace_back([this, s, conn] { serveConn(s, conn); });
    }
}

void FakeVxd::serveConn(int sock, int conn) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
        pollfd p{sock, POLLIN, 0};
        const int pr = poll(&p, 1, 50);
        if (pr == 0)
            continue;
        if (pr < 0)
            return;
        char peek;
        if (::recv(sock, &peek, 1, MSG_PEEK) <= 0)
            return;
        vxdFakeReader reader{sock, {}};
        char hbuf[ZQV_HDR_SIZE_ENHANCED];
        XDR xdrs;
        xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
        ZQVHeader hdr{};
        const int cc = readDecodeHdrPtr_(&reader, hbuf, vxdFakeRead, &xdrs, &hdr);
        xdr_destroy(&xdrs);
        if (cc < 0) {
            ::shutdown(sock, SHUT_RDWR);  // the client's wait ends too
            return;
        }
        VxdSeen req;
        req.conn = conn;
        req.opcode = hdr.opcode;
        req.refcode = hdr.refcode;
        req.reserved0 = hdr.reserved0;
        req.reserved1 = hdr.reserved1;
        req.version = hdr.version;
        if (hdr.length > (64u << 20)) {
            ::shutdown(sock, SHUT_RDWR);
            return;
        }
        std::string body(hdr.length, '\0');
        if (hdr.length > 0 && vxdFakeReadWait(sock, body.data(), static_cast<int>(hdr.length)) !=
                                  static_cast<int>(hdr.length)) {
            ::shutdown(sock, SHUT_RDWR);
            return;
        }
        req.raw = reader.got + body;
        req.body = std::move(body);
        {
            std::lock_guard<std::mutex> lock(mu_);
            seen_.push_back(req);
        }
        cv_.notify_all();
        VxdSession session(this, sock, conn, req.refcode, req.opcode);
        answer(session, req);
    }
}

void FakeVxd::answer(VxdSession &session, const VxdSeen &req) {
    VxdHandler handler;
    int ackCode, ackVersion, a, b, c9, uCode, uVersion;
    std::string usage;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = handlers_.find(req.opcode);
        if (it != handlers_.end())
            handler = it->second;
        ackCode = ackCode_;
        ackVersion = ackVersion_;
        auto f = ackFor_.find(req.opcode);
        if (f != ackFor_.end()) {
            ackCode = f->second.first;
            ackVersion = f->second.second;
        }
        a = req9First_;
        b = req9Second_;
        c9 = req9Code_;
        usage = usageBody_;
        uCode = usageCode_;
        uVersion = usageVersion_;
    }
    const int ref = static_cast<int>(req.refcode);
    if (handler) {
        handler(session, req);
    } else if (takesAck(req.opcode)) {
        session.reply(ackCode, {}, ackVersion, ref);
    } else if (req.opcode == 9) {
        session.reply(c9, xdrInts({a, b}), 34, ref);
    } else if (req.opcode == 10) {
        session.reply(uCode, usage, uVersion, ref);
    }
}

bool FakeVxd::sendOn(int sock, const std::string &bytes, int forOpcode) {
    if (forOpcode >= 0) {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = held_.find(forOpcode);
        if (it != held_.end() && it->second) {
            heldOut_.emplace_back(sock, bytes);
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(sendMu_);
    const int piece = pieceBytes_;
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t n = bytes.size() - done;
        if (piece > 0 && n > static_cast<std::size_t>(piece))
            n = static_cast<std::size_t>(piece);
        const ssize_t cc = ::send(sock, bytes.data() + done, n, MSG_NOSIGNAL);
        if (cc <= 0)
            return false;
        done += static_cast<std::size_t>(cc);
        if (piece > 0 && done < bytes.size())
            std::this_thread::sleep_for(std::chrono::microseconds(pieceGapUs_.load()));
    }
    return true;
}

int FakeVxd::sockOf(int conn) {
    std::lock_guard<std::mutex> lock(mu_);
    if (connSocks_.empty())
        return -1;
    if (conn < 0)
        conn = static_cast<int>(connSocks_.size()) - 1;
    return conn < static_cast<int>(connSocks_.size()) ? connSocks_[static_cast<std::size_t>(conn)]
                                                      : -1;
}

void FakeVxd::setPieces(int bytes, int gapUs) {
    pieceBytes_ = bytes;
    pieceGapUs_ = gapUs;
}

void FakeVxd::onRequest(int opcode, VxdHandler handler) {
    std::lock_guard<std::mutex> lock(mu_);
    handlers_[opcode] = std::move(handler);
}

void FakeVxd::setAck(int code, int version) {
    std::lock_guard<std::mutex> lock(mu_);
    ackCode_ = code;
    ackVersion_ = version;
}

void FakeVxd::setAckFor(int opcode, int code, int version) {
    std::lock_guard<std::mutex> lock(mu_);
    ackFor_[opcode] = {code, version};
}

void FakeVxd::setReq9Reply(int first, int second, int code) {
    std::lock_guard<std::mutex> lock(mu_);
    req9First_ = first;
    req9Second_ = second;
    req9Code_ = code;
}

void FakeVxd::setUsageReply(const std::string &body, int code, int version) {
    std::lock_guard<std::mutex> lock(mu_);
    usageBody_ = body;
    usageCode_ = code;
    usageVersion_ = version;
}

void FakeVxd::holdReplies(int opcode) {
    std::lock_guard<std::mutex> lock(mu_);
    held_[opcode] = true;
}

void FakeVxd::releaseHeld() {
    std::vector<std::pair<int, std::string>> out;
    {
        std::lock_guard<std::mutex> lock(mu_);
        held_.clear();
        out.swap(heldOut_);
    }
    for (auto &[sock, bytes] : out) sendOn(sock, bytes);
}

bool FakeVxd::sendTaskData(int taskId, const std::string &data, int conn, std::uint32_t flag) {
    const int s = sockOf(conn);
    return s >= 0 && sendOn(s, encodeHeader(11, static_cast<unsigned>(taskId),
                                            static_cast<std::uint32_t>(data.size()), 34, 0, flag) +
                                   data);
}

bool FakeVxd::sendEndOfData(int taskId, int conn) {
    const int s = sockOf(conn);
    return s >= 0 && sendOn(s, encodeHeader(11, static_cast<unsigned>(taskId), 0, 34, 0xFFFFu, 0));
}

bool FakeVxd::sendRaw(const std::string &bytes, int conn) {
    const int s = sockOf(conn);
    return s >= 0 && sendOn(s, bytes);
}

void FakeVxd::closeConn(int conn) {
    const int s = sockOf(conn);
    if (s >= 0)
        ::shutdown(s, SHUT_RDWR);
}

std::vector<VxdSeen> FakeVxd::seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

std::size_t FakeVxd::waitSeen(std::size_t n, int ms) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return seen_.size() >= n; });
    return seen_.size();
}

int FakeVxd::connections() {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(connSocks_.size());
}

int FakeVxd::waitConnections(int n, int ms) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms),
                 [&] { return static_cast<int>(connSocks_.size()) >= n; });
    return static_cast<int>(connSocks_.size());
}

std::string FakeVxd::encodeHeader(int opcode, unsigned refcode, std::uint32_t length, int version,
                                  std::uint16_t reserved0, std::uint32_t reserved1) {
    ZQVHeader hdr;
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    hdr.refcode = static_cast<std::uint16_t>(refcode);
    hdr.length = length;
    hdr.reserved0 = reserved0;
    hdr.reserved1 = reserved1;
    char buf[ZQV_HDR_SIZE_ENHANCED];
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_ENCODE);
    // The old-way form keeps the flag word as given (task flags travel in it).
    const bool ok = xdr_ZQVHeader_oldWay(&xdrs, &hdr);
    const std::size_t n = ok ? xdr_getpos(&xdrs) : 0;
    xdr_destroy(&xdrs);
    std::string out(buf, n);
    // The codec writes version 34; a peer of another version differs in that
    // byte only.
    if (n > 4 && version >= 0)
        out[4] = static_cast<char>(version);
    return out;
}

}  // namespace fakes
