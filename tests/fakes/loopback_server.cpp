// The loopback test server and the silent listener.
#include "tests/fakes/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace fakes {

namespace {

void putWord(std::string *out, std::uint32_t w) {
    out->push_back(static_cast<char>(w >> 24));
    out->push_back(static_cast<char>(w >> 16));
    out->push_back(static_cast<char>(w >> 8));
    out->push_back(static_cast<char>(w));
}

std::uint32_t wordAt(const char *p) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

}  // namespace

int listenLoopback(int backlog, std::uint16_t *port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0 || ::listen(fd, backlog) < 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) < 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

Delivery inPieces(int bytes, int gapUs, long long pacedBytes) {
    Delivery d;
    d.pieceBytes = bytes;
    d.pieceGapUs = gapUs;
    d.pacedBytes = pacedBytes;
    return d;
}

Delivery stallAfter(long long bytes) {
    Delivery d;
    d.stallAfter = bytes;
    return d;
}

Delivery closeAfter(long long bytes) {
    Delivery d;
    d.closeAfter = bytes;
    return d;
}

Delivered deliverBytes(int fd, const char *data, std::size_t len, const Delivery &how,
                       long long *offset, const std::function<bool()> &stopping) {
    std::size_t done = 0;
    while (done < len) {
        // The stop or close point, when it lies inside what is left.
        long long limit = static_cast<long long>(len - done);
        Delivered atLimit = Delivered::All;
        for (const auto &[point, result] : {std::pair{how.stallAfter, Delivered::Stalled},
                                            std::pair{how.closeAfter, Delivered::Closed}}) {
            if (point >= 0 && point - *offset <= limit) {
                limit = point - *offset;
                atLimit = result;
            }
        }
        if (limit <= 0 && atLimit != Delivered::All)
            return atLimit;
        if (how.pieceBytes > 0 && limit > how.pieceBytes)
            limit = how.pieceBytes;
        if (stopping())
            return Delivered::Closed;
        const ssize_t w =
            ::send(fd, data + done, static_cast<std::size_t>(limit), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // The peer is not reading: wait a slice, then look at stopping() again.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        if (w <= 0)
            return Delivered::Closed;
        done += static_cast<std::size_t>(w);
        *offset += w;
        if (how.pieceBytes > 0 && how.pieceGapUs > 0 &&
            (how.pacedBytes < 0 || *offset <= how.pacedBytes))
            std::this_thread::sleep_for(std::chrono::microseconds(how.pieceGapUs));
    }
    // A point right at the end of the data takes effect now.
    if (how.stallAfter == *offset)
        return Delivered::Stalled;
    if (how.closeAfter == *offset)
        return Delivered::Closed;
    return Delivered::All;
}

namespace {

std::mutex heldSilentLock;
std::multiset<int> heldSilentPorts;  // the client ports of the held connections

int loopbackPort(int fd, bool peer) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len)
                        : getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return rc == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port) : -1;
}

// Holds until the client has every byte sent on fd: the kernel may keep a
// small send back (until the client acknowledges the one before it), and a
// wait the hold ends at once must find all that was sent.  A second at most.
void awaitAcknowledged(int fd) {
    const int one = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int pending = 0;
    for (int i = 0; i < 1000 && ::ioctl(fd, SIOCOUTQ, &pending) == 0 && pending > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

HeldSilent::HeldSilent(int fd) : port_(loopbackPort(fd, true)) {
    awaitAcknowledged(fd);
    std::lock_guard<std::mutex> lock(heldSilentLock);
    heldSilentPorts.insert(port_);
}

HeldSilent::~HeldSilent() {
    std::lock_guard<std::mutex> lock(heldSilentLock);
    heldSilentPorts.erase(heldSilentPorts.find(port_));
}

bool heldSilentPeer(int clientSock) {
    const int port = loopbackPort(clientSock, false);
    std::lock_guard<std::mutex> lock(heldSilentLock);
    return port >= 0 && heldSilentPorts.count(port) != 0;
}

void holdOpen(int fd, const std::function<bool()> &stopping) {
    const HeldSilent held(fd);
    char sink[512];
    while (!stopping()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, sink, sizeof sink, 0) <= 0)
            return;
    }
}

ServerStep readMessage(int headerSize) {
    return ServerStep{ServerStep::ReadMessage, {}, headerSize};
}
ServerStep readBytes(int n) {
    return ServerStep{ServerStep::ReadBytes, {}, n};
}
ServerStep sendBytes(std::string bytes, Delivery how) {
    return ServerStep{ServerStep::Send, std::move(bytes), 0, how};
}
ServerStep pauseMs(int ms) {
    return ServerStep{ServerStep::Pause, {}, ms};
}
ServerStep closeNow() {
    return ServerStep{ServerStep::Close, {}, 0};
}

std::string wireHeader(int size, int opcode, std::uint32_t length, std::uint32_t flags,
                       std::int32_t reserved2, int refcode) {
    std::string out;
    const std::uint32_t w0 = (static_cast<std::uint32_t>(opcode & 0xffff) << 16) |
                             static_cast<std::uint32_t>(refcode & 0xffff);
    const std::uint32_t w1 = 34u << 24;
    putWord(&out, w0);
    putWord(&out, w1);
    putWord(&out, length);
    putWord(&out, flags);
    if (size >= 24) {
        const auto r2 = static_cast<std::uint32_t>(reserved2);
        putWord(&out, r2);
        putWord(&out, (w0 ^ length ^ r2) | (w1 ^ flags));
    }
    return out;
}

std::string framedMessage(int headerSize, int opcode, const std::string &body) {
    return wireHeader(headerSize, opcode, static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<ServerStep> handshake(int headerSize, int replyOpcode) {
    return {readMessage(headerSize), sendBytes(wireHeader(headerSize, replyOpcode, 0))};
}

LoopbackServer::LoopbackServer(std::vector<std::vector<ServerStep>> scripts, int lifetimeMs)
    : scripts_(std::move(scripts)),
      deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs)) {
    listenFd_ = listenLoopback(16, &port_);
    if (listenFd_ >= 0)
        thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

sockaddr_in LoopbackServer::address() const {
    return loopback(port_);
}

bool LoopbackServer::expired() const {
    return stop_ || std::chrono::steady_clock::now() >= deadline_;
}

bool LoopbackServer::waitScripts(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (scriptsDone_ < static_cast<int>(scripts_.size())) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> LoopbackServer::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool LoopbackServer::readExactly(int fd, char *buf, int n) {
    int done = 0;
    while (done < n) {
        if (expired())
            return false;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, 20);
        if (rc < 0 && errno != EINTR)
            return false;
        if (rc <= 0)
            continue;
        const ssize_t got = ::recv(fd, buf + done, static_cast<std::size_t>(n - done), 0);
        if (got <= 0)
            return false;
        done += static_cast<int>(got);
    }
    return true;
}

void LoopbackServer::serve(int fd, const std::vector<ServerStep> &script, std::string *got) {
    for (const ServerStep &step : script) {
        if (expired())
            return;
        switch (step.kind) {
            case ServerStep::ReadMessage: {
                const int first = step.count == 24 ? 24 : 16;
                char head[72] = {};
                if (!readExactly(fd, head, first))
                    return;
                int size = first;
                if (step.count != 24 && (wordAt(head + 12) & 0x80000000u) != 0) {
                    if (!readExactly(fd, head + 16, 56))
                        return;
                    size = 72;
                }
                got->append(head, static_cast<std::size_t>(size));
                const std::uint32_t length = wordAt(head + 8);
                if (length > (1u << 26))
                    return;  // not a message this server expects
                std::string body(length, '\0');
                if (!readExactly(fd, body.data(), static_cast<int>(length)))
                    return;
                got->append(body);
                break;
            }
            case ServerStep::ReadBytes: {
                std::string part(static_cast<std::size_t>(step.count), '\0');
                if (!readExactly(fd, part.data(), step.count))
                    return;
                got->append(part);
                break;
            }
            case ServerStep::Send: {
                long long offset = 0;
                const Delivered d = deliverBytes(fd, step.bytes.data(), step.bytes.size(), step.how,
                                                 &offset, [this] { return expired(); });
                if (d == Delivered::Stalled)
                    holdOpen(fd, [this] { return expired(); });
                if (d != Delivered::All)
                    return;
                break;
            }
            case ServerStep::Pause: {
                const auto until =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(step.count);
                while (!expired() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                break;
            }
            case ServerStep::Close:
                return;
        }
    }
}

void LoopbackServer::run() {
    std::size_t next = 0;
    while (!expired()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (next < scripts_.size()) {
            std::string got;
            serve(fd, scripts_[next], &got);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(std::move(got));
            }
            ++next;
            ++scriptsDone_;
        }
        ::close(fd);
    }
}

SilentListener::SilentListener() {
    listenFd_ = listenLoopback(0, &port_);
    if (listenFd_ < 0)
        return;
    const sockaddr_in a = loopback(port_);
    // Connect until one is left unanswered: the accept queue is then full.
    for (int i = 0; i < 16 && !ready_; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a);
        if (rc == 0) {
            fillers_.push_back(fd);
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        if (errno == EINPROGRESS && ::poll(&p, 1, 300) == 0) {
            ready_ = true;
            ::close(fd);
            break;
        }
        fillers_.push_back(fd);
    }
}

SilentListener::~SilentListener() {
    for (int fd : fillers_) ::close(fd);
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

sockaddr_in SilentListener::address() const {
    return loopback(port_);
}

}  // namespace fakes
