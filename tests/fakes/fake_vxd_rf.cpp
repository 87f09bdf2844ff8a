// The remote file server of the test remote-execution daemon.
#include "tests/fakes/fake_vxd_rf.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/xdr.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "baselib/rexec/file_copy.h"
#include "baselib/rexec/portable_errno.h"
#include "baselib/rexec/remote_file.h"
#include "baselib/xdr/header.h"
#include "tests/fakes/fake_vxd.h"

namespace fakes {

namespace {

// Reads exactly n bytes; the count read.
int rfsRead(std::intptr_t sock, char *buf, int n) {
    int got = 0;
    while (got < n) {
        const ssize_t r = recv(static_cast<int>(sock), buf + got, static_cast<size_t>(n - got), 0);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            break;
        }
        got += static_cast<int>(r);
    }
    return got;
}

bool rfsSend(int sock, const std::string &bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t w = send(sock, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (w <= 0) {
            if (w < 0 && errno == EINTR)
                continue;
            return false;
        }
        off += static_cast<std::size_t>(w);
    }
    return true;
}

// A reply header (status in the opcode) with an encoded body, or with the
// given length when there is no body.
std::string rfsReply(int status, unsigned refcode, void *body, ZQVBodyFunc fn,
                     std::uint32_t length = 0) {
    char buf[1024];
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_ENCODE);
    ZQVHeader hdr;
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(status);
    hdr.refcode = static_cast<std::uint16_t>(refcode);
    hdr.length = length;
    const unsigned opts = body == nullptr ? ZQV_MSG_KEEP_LENGTH : 0;
    std::string out;
    if (xdr_encodeMsg(&xdrs, body, &hdr, fn, opts, nullptr))
        out.assign(buf, xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return out;
}

int rfsError() {
    return -errnoToPortable(errno);
}

}  // namespace

FakeRfServer::FakeRfServer(int lifetimeMs) : lifetimeMs_(lifetimeMs) {}

FakeRfServer::~FakeRfServer() {
    stopping_ = true;
    if (listenFd_ >= 0)
        shutdown(listenFd_, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(mu_);
        for (int s : socks_) shutdown(s, SHUT_RDWR);
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    for (std::thread &t : threads_)
        if (t.joinable())
            t.join();
    for (int s : socks_) close(s);
    if (listenFd_ >= 0)
        close(listenFd_);
    if (!root_.empty()) {
        const std::string cmd = "rm -rf '" + root_ + "'";
        (void)!std::system(cmd.c_str());
    }
}

bool FakeRfServer::start() {
    char tmpl[] = "/tmp/fakerfXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return false;
    root_ = tmpl;
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void FakeRfServer::attach(FakeVxd &vxd) {
    const std::uint16_t port = port_;
    VxdHandler start = [port](VxdSession &session, const VxdSeen &req) {
        if (req.body.find(RF_SERVER_TASK) != std::string::npos)
            session.reply(static_cast<std::int16_t>(port));
    };
    vxd.onRequest(3, start);
    vxd.onRequest(104, start);
}

std::string FakeRfServer::local(const std::string &path) const {
    return root_ + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

std::vector<RfSeen> FakeRfServer::seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

int FakeRfServer::count(int opcode) {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (const RfSeen &s : seen_) n += s.opcode == opcode ? 1 : 0;
    return n;
}

int FakeRfServer::waitCount(int opcode, int n, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(mu_);
    auto counted = [&] {
        int c = 0;
        for (const RfSeen &s : seen_) c += s.opcode == opcode ? 1 : 0;
        return c;
    };
    cv_.wait_until(lock, until, [&] { return counted() >= n; });
    return counted();
}

int FakeRfServer::connections() {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(socks_.size());
}

void FakeRfServer::acceptLoop() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int s = accept(listenFd_, nullptr, nullptr);
        if (s < 0)
            continue;
        std::lock_guard<std::mutex> lock(mu_);
        const int conn = static_cast<int>(socks_.size());
        socks_.push_back(s);
        threads_.emplace_back([this, s, conn] { serve(s, conn); });
    }
}

void FakeRfServer::serve(int sock, int conn) {
    std::vector<int> open;  // descriptors this connection opened
    // Only those are touched: a descriptor the connection did not open is
    // refused as a bad one.
    auto mine = [&open](int fd) {
        for (int o : open)
            if (o == fd)
                return true;
        errno = EBADF;
        return false;
    };
    for (;;) {
        char hbuf[128];
        XDR hx;
        xdrmem_create(&hx, hbuf, sizeof hbuf, XDR_DECODE);
        ZQVHeader hdr{};
        const int hr = readDecodeHdrWith_(sock, hbuf, rfsRead, &hx, &hdr);
        xdr_destroy(&hx);
        if (hr < 0 || hdr.length > (1u << 20))
            break;
        std::string body(hdr.length, '\0');
        if (rfsRead(sock, body.data(), static_cast<int>(body.size())) !=
            static_cast<int>(hdr.length))
            break;
        RfSeen rec{};
        rec.conn = conn;
        rec.opcode = hdr.opcode;
        rfRequest req{};
        if (ZQVBodyFunc fn = rfRequestCodec(hdr.opcode); fn != nullptr) {
            XDR bx;
            xdrmem_create(&bx, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
            const bool ok = fn(&bx, &req, &hdr) != 0;
            xdr_destroy(&bx);
            if (!ok) {
                rfFreeRequest(&req);
                break;
            }
        }
        rec.path = req.path != nullptr ? req.path : "";
        for (int i = 0; i < req.longStrs.count && i < MAX_LONG_STRS; ++i)
            rec.longStrKinds.push_back(req.longStrs.entries[i].kind);
        rec.fd = req.fd;
        rec.count = req.flags;
        rec.mode = req.mode;
        rec.whence = req.whence;
        rec.offset = req.offset;
        const std::string file = local(rec.path);
        rfFreeRequest(&req);
        {
            std::lock_guard<std::mutex> lock(mu_);
            seen_.push_back(rec);
        }
        cv_.notify_all();

        std::string out;
        const bool fdRequest = hdr.opcode == RF_READ || hdr.opcode == RF_WRITE ||
                               hdr.opcode == RF_CLOSE || hdr.opcode == RF_FSTAT ||
                               hdr.opcode == RF_SEEK;
        if (fdRequest && !mine(rec.fd)) {
            if (hdr.opcode == RF_WRITE) {
                std::string skip(rec.count > 0 ? static_cast<std::size_t>(rec.count) : 0, '\0');
                rfsRead(sock, skip.data(), static_cast<int>(skip.size()));
            }
            if (!rfsSend(sock, rfsReply(rfsError(), hdr.refcode, nullptr, nullptr)))
                break;
            continue;
        }
        switch (hdr.opcode) {
            case RF_OPEN: {
                // The portable 0x800 of an exclusive copy asks for the file to be
                // made: it is created here.
                int flags = rfPortableToOpenFlags(rec.count);
                if ((flags & RF_O_PORTABLE_800) != 0)
                    flags = (flags & ~RF_O_PORTABLE_800) | O_CREAT;
                const int fd = ::open(file.c_str(), flags, rec.mode);
                if (fd >= 0)
                    open.push_back(fd);
                out = rfsReply(fd >= 0 ? fd : rfsError(), hdr.refcode, nullptr, nullptr);
                break;
            }
            case RF_READ: {
                std::string data(rec.count > 0 ? static_cast<std::size_t>(rec.count) : 0, '\0');
                const ssize_t n = ::read(rec.fd, data.data(), data.size());
                if (n < 0) {
                    out = rfsReply(rfsError(), hdr.refcode, nullptr, nullptr);
                    break;
                }
                data.resize(static_cast<std::size_t>(n));
                if (n > 0)
                    data.append(static_cast<std::size_t>(readSurplus_.load()), 'S');
                out = rfsReply(0, hdr.refcode, nullptr, nullptr,
                               static_cast<std::uint32_t>(data.size())) +
                      data;
                break;
            }
            case RF_WRITE: {
                std::string data(rec.count > 0 ? static_cast<std::size_t>(rec.count) : 0, '\0');
                if (rfsRead(sock, data.data(), static_cast<int>(data.size())) !=
                    static_cast<int>(data.size()))
                    break;
                const ssize_t n = ::write(rec.fd, data.data(), data.size());
                out = n < 0 ? rfsReply(rfsError(), hdr.refcode, nullptr, nullptr)
                            : rfsReply(0, hdr.refcode, nullptr, nullptr,
                                       static_cast<std::uint32_t>(n));
                break;
            }
            case RF_CLOSE:
                for (auto it = open.begin(); it != open.end(); ++it)
                    if (*it == rec.fd) {
                        open.erase(it);
                        break;
                    }
                out =
                    rfsReply(::close(rec.fd) == 0 ? 0 : rfsError(), hdr.refcode, nullptr, nullptr);
                break;
            case RF_STAT:
            case RF_FSTAT: {
                struct stat st {};
                const int rc =
                    hdr.opcode == RF_STAT ? ::stat(file.c_str(), &st) : ::fstat(rec.fd, &st);
                ntStat ns = ntStatOfStat(st);
                out = rc != 0 ? rfsReply(rfsError(), hdr.refcode, nullptr, nullptr)
                              : rfsReply(0, hdr.refcode, &ns, xdr_rfStat);
                break;
            }
            case RF_QUERY_PATH:
            case RF_REMOVE: {
                rfText t{};
                int rc = 0;
                if (hdr.opcode == RF_REMOVE) {
                    struct stat st {};
                    rc = ::lstat(file.c_str(), &st) != 0
                             ? -1
                             : (S_ISDIR(st.st_mode) ? ::rmdir(file.c_str())
                                                    : ::unlink(file.c_str()));
                    std::strcpy(t.text, "removed");
                } else {
                    struct stat st {};
                    rc = ::stat(file.c_str(), &st);
                    std::strcpy(t.text, rc == 0 && S_ISDIR(st.st_mode) ? "directory" : "file");
                }
                out = rc != 0 ? rfsReply(rfsError(), hdr.refcode, nullptr, nullptr)
                              : rfsReply(0, hdr.refcode, &t, xdr_rfText);
                break;
            }
            case RF_SEEK: {
                const off_t at = ::lseek(rec.fd, rec.offset, rfPortableToWhence(rec.whence));
                out = at < 0 ? rfsReply(rfsError(), hdr.refcode, nullptr, nullptr)
                             : rfsReply(0, hdr.refcode, nullptr, nullptr,
                                        static_cast<std::uint32_t>(at));
                break;
            }
            case RF_END:
            default:
                break;
        }
        if (out.empty() || !rfsSend(sock, out))
            break;
    }
    for (int fd : open) ::close(fd);
}

}  // namespace fakes
