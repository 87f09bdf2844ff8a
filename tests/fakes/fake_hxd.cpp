// A test load-information daemon on a loopback address (datagram and stream).
#include "tests/fakes/fake_hxd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/zan_header.h"
#include "tests/fakes/cluster_names.h"

namespace fakes {

namespace {

int bindLoopback(int type, int port, const char *addr) {
    int s = socket(AF_INET, type, 0);
    if (s < 0)
        return -1;
    // Address reuse only for the stream socket: a datagram socket with it
    // can be given a port another process's datagram socket already holds,
    // and that socket then takes this daemon's requests.
    if (type == SOCK_STREAM) {
        int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, addr, &a.sin_addr) != 1) {
        close(s);
        return -1;
    }
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && listen(s, 8) != 0)) {
        close(s);
        return -1;
    }
    return s;
}

int boundPort(int s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

int readAll(std::intptr_t fd, char *buf, int len) {
    int got = 0;
    while (got < len) {
        pollfd p{static_cast<int>(fd), POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            return got;
        ssize_t n = recv(static_cast<int>(fd), buf + got, static_cast<size_t>(len - got), 0);
        if (n <= 0)
            return got;
        got += static_cast<int>(n);
    }
    return got;
}

bool_t encodeName(XDR *x, void *body, ZQVHeader *) {
    char *p = static_cast<std::string *>(body)->data();
    return xdr_string(x, &p, 4096);
}

bool_t encodeIdentity(XDR *x, void *body, ZQVHeader *h) {
    return xdr_masterIdentityRec(x, static_cast<masterIdentityRec *>(body), h);
}

// Header and body of one reply.
std::string encodeReply(int code, unsigned refcode, void *body, ZQVBodyFunc fn,
                        unsigned reserved0 = 0) {
    std::string buf(0x100000, '\0');
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ZQVHeader h;
    initZANHeader(&h);
    h.opcode = static_cast<std::int16_t>(code);
    h.refcode = static_cast<std::uint16_t>(refcode);
    h.reserved0 = static_cast<std::uint16_t>(reserved0);
    bool ok = xdr_encodeMsg_ZAN(&x, body, &h, fn, 0, nullptr);
    buf.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return buf;
}

// Writes bytes already encoded (a handler's reply body).
bool_t encodeRaw(XDR *x, void *body, ZQVHeader *) {
    auto *b = static_cast<std::string *>(body);
    return b->empty() || XDR_PUTBYTES(x, b->data(), static_cast<u_int>(b->size()));
}

masterIdentityRec identity(const std::string &host, int port) {
    masterIdentityRec id{};
    std::strncpy(id.hostName, host.c_str(), sizeof id.hostName - 1);
    id.addr = htonl(INADDR_LOOPBACK);
    id.portno = htons(static_cast<std::uint16_t>(port));
    return id;
}

}  // namespace

FakeHxd::FakeHxd(int port, int lifetimeMs, const char *addr) : lifetimeMs_(lifetimeMs) {
    for (int tries = 0; tries < 20 && (udp_ < 0 || tcp_ < 0); ++tries) {
        udp_ = bindLoopback(SOCK_DGRAM, port, addr);
        if (udp_ < 0)
            continue;
        tcp_ = bindLoopback(SOCK_STREAM, boundPort(udp_), addr);
        if (tcp_ < 0) {
            close(udp_);
            udp_ = -1;
        }
    }
    if (!ok())
        return;
    port_ = boundPort(udp_);
    masterPort_ = port_;
    decoySock_ = bindLoopback(SOCK_DGRAM, 0, addr);
    thread_ = std::thread([this] { run(); });
}

FakeHxd::~FakeHxd() {
    stop();
    for (int s : {udp_, tcp_, decoySock_})
        if (s >= 0)
            close(s);
    for (int c : conns_) close(c);
}

void FakeHxd::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void FakeHxd::setClusterName(const std::string &name) {
    std::lock_guard<std::mutex> g(mu_);
    clusterName_ = name;
}

void FakeHxd::setMaster(const std::string &host, int port) {
    std::lock_guard<std::mutex> g(mu_);
    masterHost_ = host;
    masterPort_ = port;
}

void FakeHxd::setIsvMode(const std::string &text) {
    std::lock_guard<std::mutex> g(mu_);
    isvMode_ = text;
}

void FakeHxd::setRule(int reqCode, const HxdRule &rule) {
    std::lock_guard<std::mutex> g(mu_);
    rules_[reqCode] = rule;
}

void FakeHxd::setHandler(int reqCode, HxdHandler handler) {
    std::lock_guard<std::mutex> g(mu_);
    handlers_[reqCode] = std::move(handler);
}

void FakeHxd::serveRemoteCluster(const std::string &name, const std::string &master) {
    serveClusterNames(*this, {name});
    setHandler(HXD_CLUSTER_INFO, [name, master](const HxdSeen &, std::string &body) {
        clusterWireRec rec{};
        std::snprintf(rec.clusterName, sizeof rec.clusterName, "%s", name.c_str());
        std::snprintf(rec.masterName, sizeof rec.masterName, "%s", master.c_str());
        rec.status = 0x1;
        auto table = std::make_unique<infoNameTable>();
        clusterInfoReply reply{1, table.get(), &rec};
        std::vector<char> buf(4096);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
        ZQVHeader hdr{};
        hdr.version = ZQV_HDR_VERSION;
        const bool ok = xdr_clusterInfoReply(&x, &reply, &hdr);
        body.assign(buf.data(), ok ? xdr_getpos(&x) : 0);
        xdr_destroy(&x);
        return 1;
    });
}

void FakeHxd::setPassword(const std::string &user, const std::string &text) {
    std::lock_guard<std::mutex> g(mu_);
    passwords_[user] = text;
}

std::string FakeHxd::password(const std::string &user) const {
    std::lock_guard<std::mutex> g(mu_);
    auto it = passwords_.find(user);
    return it != passwords_.end() ? it->second : std::string();
}

std::vector<HxdPasswdSeen> FakeHxd::passwdRequests() const {
    std::lock_guard<std::mutex> g(mu_);
    return passwdSeen_;
}

std::string FakeHxd::passwdAnswer(const HxdSeen &req) {
    std::string body = req.body;
    XDR x;
    xdrmem_create(&x, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(req.version);
    HxdPasswdSeen seen{};
    seen.opcode = req.opcode;
    bool ok;
    auto blockText = [](const unsigned char *b) {
        const char *c = reinterpret_cast<const char *>(b);
        return std::string(c, strnlen(c, HXD_PASSWD_BLOCK));
    };
    if (req.opcode == HXD_PASSWD_REMOVE) {
        passwdAuthReq r{};
        ok = xdr_passwdAuthReq(&x, &r, &hdr);
        if (ok) {
            seen.user = r.userName;
            seen.block1 = blockText(r.block1);
            seen.block2 = blockText(r.block2);
            seen.authUser = r.auth.username;
        }
        XDR f{};
        f.x_op = XDR_FREE;
        xdr_passwdAuthReq(&f, &r, &hdr);
    } else {
        passwdReq r{};
        ok = xdr_passwdReq(&x, &r, &hdr);
        if (ok) {
            seen.user = r.userName;
            seen.block1 = blockText(r.block1);
            seen.block2 = blockText(r.block2);
        }
        XDR f{};
        f.x_op = XDR_FREE;
        xdr_passwdReq(&f, &r, &hdr);
    }
    xdr_destroy(&x);
    if (!ok)
        return encodeReply(6, req.refcode, nullptr, nullptr);
    passwdSeen_.push_back(seen);
    auto it = passwords_.find(seen.user);
    const bool known = it != passwords_.end();
    switch (req.opcode) {
        case HXD_PASSWD_FETCH: {
            if (!known)
                return encodeReply(HXD_REPLY_NO_USER_PASSWD, req.refcode, nullptr, nullptr);
            // The text as counted bytes, written with the RPC library's own
            // routine rather than the client's.
            std::string text = it->second.substr(0, 65);
            return encodeReply(1, req.refcode, &text, [](XDR *xo, void *b, ZQVHeader *) -> bool_t {
                auto *t = static_cast<std::string *>(b);
                char *p = t->data();
                u_int n = static_cast<u_int>(t->size());
                return xdr_bytes(xo, &p, &n, 65);
            });
        }
        case HXD_PASSWD_CHECK:
            if (!known)
                return encodeReply(HXD_REPLY_NO_USER_PASSWD, req.refcode, nullptr, nullptr);
            return encodeReply(it->second == seen.block1 ? 1 : HXD_REPLY_BAD_PASSWD, req.refcode,
                               nullptr, nullptr);
        case HXD_PASSWD_REMOVE:
            if (!known)
                return encodeReply(HXD_REPLY_NO_USER_PASSWD, req.refcode, nullptr, nullptr);
            passwords_.erase(it);
            return encodeReply(1, req.refcode, nullptr, nullptr);
        default:
            passwords_[seen.user] = seen.block1;
            return encodeReply(1, req.refcode, nullptr, nullptr);
    }
}

std::vector<HxdSeen> FakeHxd::requests() const {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
}

int FakeHxd::connections() const {
    return accepted_;
}

int FakeHxd::count(int opcode) const {
    std::lock_guard<std::mutex> g(mu_);
    int n = 0;
    for (const HxdSeen &s : seen_) n += s.opcode == opcode ? 1 : 0;
    return n;
}

void FakeHxd::run() {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> p = {{udp_, POLLIN, 0}, {tcp_, POLLIN, 0}};
        for (int c : conns_) p.push_back({c, POLLIN, 0});
        if (poll(p.data(), static_cast<nfds_t>(p.size()), 50) <= 0)
            continue;
        if (p[0].revents & POLLIN)
            serveDgram();
        if (p[1].revents & POLLIN)
            serveStream();
        for (size_t i = 2; i < p.size(); ++i) {
            if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            int c = p[i].fd;
            if (!serveConn(c)) {
                close(c);
                conns_.erase(std::find(conns_.begin(), conns_.end(), c));
            }
        }
    }
}

std::string FakeHxd::answer(const HxdSeen &req, std::string *decoy, Delivery *how, bool *decoyOwn) {
    std::lock_guard<std::mutex> g(mu_);
    seen_.push_back(req);
    HxdRule rule;
    auto it = rules_.find(req.opcode);
    if (it != rules_.end()) {
        rule = it->second;
        if (it->second.times > 0 && --it->second.times == 0)
            rules_.erase(it);
    }
    if (how != nullptr)
        *how = rule.delivery;
    if (rule.silent)
        return {};
    if (rule.decoyFirst) {
        std::string name = rule.decoyName;
        *decoy = encodeReply(1, req.refcode, &name, encodeName);
    }
    if (rule.staleFirst && decoyOwn != nullptr) {
        std::string name = rule.decoyName;
        *decoy = encodeReply(1, static_cast<std::uint16_t>(req.refcode - 1), &name, encodeName);
        *decoyOwn = true;
    }
    if (!rule.wrongMasters.empty()) {
        int &turn = wrongMasterTurn_[req.opcode];
        const std::string &host =
            rule.wrongMasters[static_cast<size_t>(turn) % rule.wrongMasters.size()];
        ++turn;
        masterIdentityRec id =
            identity(host, rule.wrongMasterPort != 0 ? rule.wrongMasterPort : port_);
        return encodeReply(2, req.refcode, &id, encodeIdentity);
    }
    std::string reply = tableAnswer(req, rule);
    // The checksum word is bytes 20 to 23 of a 24 or 72-byte header.
    if (rule.badCheckSum && getHdrSize_() > ZQV_HDR_SIZE_PLAIN && reply.size() >= 24)
        reply[23] = static_cast<char>(reply[23] ^ 0x01);
    return reply;
}

std::string FakeHxd::tableAnswer(const HxdSeen &req, const HxdRule &rule) {
    if (rule.replyCode != 1)
        return encodeReply(rule.replyCode, req.refcode, nullptr, nullptr);
    if (auto h = handlers_.find(req.opcode); h != handlers_.end()) {
        std::string body;
        int code = h->second(req, body);
        return encodeReply(code, req.refcode, &body, encodeRaw, rule.replyReserved0);
    }
    switch (req.opcode) {
        case HXD_GET_CLUSNAME: {
            std::string name = clusterName_;
            return encodeReply(1, req.refcode, &name, encodeName);
        }
        case HXD_GET_MASTINFO:
        case HXD_GET_HOST_MASTER: {
            masterIdentityRec id = identity(masterHost_, masterPort_);
            return encodeReply(1, req.refcode, &id, encodeIdentity);
        }
        case HXD_GET_ISVMODE: {
            std::string text = isvMode_;
            return encodeReply(1, req.refcode, &text, encodeName);
        }
        case HXD_PASSWD_FETCH:
        case HXD_PASSWD_CHECK:
        case HXD_PASSWD_REMOVE:
        case HXD_PASSWD_UPDATE:
            return passwdAnswer(req);
        default:
            return encodeReply(1, req.refcode, nullptr, nullptr);
    }
}

void FakeHxd::serveDgram() {
    char buf[0x10000];
    sockaddr_storage from{};
    socklen_t flen = sizeof from;
    ssize_t n = recvfrom(udp_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen);
    if (n <= 0)
        return;
    HxdSeen req{};
    req.raw.assign(buf, static_cast<size_t>(n));
    XDR x;
    xdrmem_create(&x, buf, static_cast<u_int>(n), XDR_DECODE);
    ZQVHeader h{};
    bool ok = xdr_ZANHeader(&x, &h);
    u_int hdrLen = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return;
    req.body = req.raw.substr(hdrLen);
    req.opcode = h.opcode;
    req.refcode = h.refcode;
    req.reserved0 = h.reserved0;
    req.reserved1 = h.reserved1;
    req.version = h.version;
    std::string decoy;
    bool decoyOwn = false;
    std::string reply = answer(req, &decoy, nullptr, &decoyOwn);
    int decoyFrom = decoyOwn ? udp_ : decoySock_;
    if (!decoy.empty() && decoyFrom >= 0)
        sendto(decoyFrom, decoy.data(), decoy.size(), 0, reinterpret_cast<sockaddr *>(&from), flen);
    if (!reply.empty()) {
        if (!decoy.empty())
            usleep(20000);
        sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), flen);
    }
}

void FakeHxd::serveStream() {
    int c = accept(tcp_, nullptr, nullptr);
    if (c < 0)
        return;
    ++accepted_;
    if (serveConn(c))
        conns_.push_back(c);
    else
        close(c);
}

bool FakeHxd::serveConn(int c) {
    // A closed connection is noticed here, not by the library's reader: that
    // would set the process-wide error number under the client's feet.  A
    // new connection waits (bounded) for its first request.
    char probe;
    pollfd p{c, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0 || recv(c, &probe, 1, MSG_PEEK) <= 0)
        return false;
    char hbuf[ZQV_HDR_SIZE_ENHANCED];
    XDR x;
    xdrmem_create(&x, hbuf, sizeof hbuf, XDR_DECODE);
    ZQVHeader h{};
    int rc = readDecodeHdrWith_(c, hbuf, readAll, &x, &h);
    xdr_destroy(&x);
    if (rc != 0 || h.length >= 0x100000)
        return false;
    std::string body(h.length, '\0');
    if (readAll(c, body.data(), static_cast<int>(h.length)) != static_cast<int>(h.length))
        return false;
    HxdSeen req{};
    req.raw.assign(hbuf, static_cast<size_t>(getHdrSize_()));
    req.raw += body;
    req.body = body;
    req.opcode = h.opcode;
    req.refcode = h.refcode;
    req.reserved0 = h.reserved0;
    req.reserved1 = h.reserved1;
    req.version = h.version;
    req.stream = true;
    std::string decoy;
    Delivery how;
    std::string reply = answer(req, &decoy, &how);
    if (reply.empty())
        return false;
    long long offset = 0;
    // A stalled reply keeps the connection open and unanswered until the
    // client gives up and closes it.
    const Delivered d =
        deliverBytes(c, reply.data(), reply.size(), how, &offset, [this] { return stop_.load(); });
    if (d == Delivered::Stalled)
        holdOpen(c, [this] { return stop_.load(); });
    return d == Delivered::All;
}

}  // namespace fakes
