// The replaying test master.
#include "tests/fakes/replay_master.h"
#include "tests/fakes/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"

namespace fakes {

namespace {

// Poll slice of every wait, so that the lifetime is noticed.
constexpr int SLICE_MS = 50;
// Largest request body read; the client's queries are far smaller.
constexpr std::uint32_t MAX_REQUEST_BODY = 16u * 1024 * 1024;
// Opcode of the handshake, answered like a query but not counted as one.
constexpr int HANDSHAKE = 1024;

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The part of a request that decides its reply: the opcode and the body
// after the authentication record, which carries the caller's credentials
// and may differ from one run of the same query to the next.
std::string replyKey(const std::string &raw, std::size_t headerBytes, ZQVHeader hdr) {
    std::string key = std::to_string(hdr.opcode) + ':';
    std::string body = raw.substr(headerBytes);
    std::size_t skip = 0;
    if (!body.empty()) {
        XDR ax;
        xdrmem_create(&ax, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
        zqvAuth auth{};
        if (xdr_zqvAuth(&ax, &auth, &hdr))
            skip = xdr_getpos(&ax);
        xdr_destroy(&ax);
        xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
    }
    return key + body.substr(std::min(skip, body.size()));
}

}  // namespace

// One reply as the streaming master sent it: in memory, or mapped from its
// file.
struct Recording {
    std::string bytes;
    void *map = nullptr;
    std::size_t size = 0;

    const char *data() const {
        return map != nullptr ? static_cast<const char *>(map) : bytes.data();
    }
    ~Recording() {
        if (map != nullptr)
            ::munmap(map, size);
    }
};

struct ReplayMaster::Impl {
    std::unique_ptr<StreamingJobMaster> maker;
    std::string spillDir;
    int listenFd = -1;
    int port = 0;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> replies{0};
    std::atomic<std::int64_t> bytes{0};
    std::atomic<int> recordings{0};
    mutable std::mutex mu;
    std::string lastRequest;
    std::int64_t lastReplyBytes = 0;
    std::map<std::string, std::unique_ptr<Recording>> cache;  // served thread only
    std::thread thread;

    bool expired() const { return stop || std::chrono::steady_clock::now() >= deadline; }

    // Waits until fd is ready for the events; false past the lifetime or
    // on an error of the connection.
    bool waitFor(int fd, short events) {
        for (;;) {
            if (expired())
                return false;
            pollfd p{fd, events, 0};
            const int rc = ::poll(&p, 1, SLICE_MS);
            if (rc < 0 && errno != EINTR)
                return false;
            if (rc > 0)
                return (p.revents & (POLLERR | POLLNVAL)) == 0;
        }
    }

    // Reads n bytes, appending them to *raw.
    bool readExactly(int fd, std::size_t n, std::string *raw) {
        const std::size_t start = raw->size();
        raw->resize(start + n);
        for (std::size_t got = 0; got < n;) {
            if (!waitFor(fd, POLLIN))
                return false;
            const ssize_t r = ::recv(fd, raw->data() + start + got, n - got, 0);
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }

    // Reads one message as it came on the wire; false when the peer closed.
    bool readMessage(int fd, std::string *raw, std::size_t *headerBytes, ZQVHeader *hdr) {
        struct Reader {
            Impl *self;
            int fd;
            std::string *raw;
        } reader{this, fd, raw};
        auto readFn = [](std::intptr_t handle, char *buf, int len) {
            auto *r = reinterpret_cast<Reader *>(handle);
            const std::size_t at = r->raw->size();
            if (!r->self->readExactly(r->fd, static_cast<std::size_t>(len), r->raw))
                return 0;
            std::copy(r->raw->begin() + static_cast<std::ptrdiff_t>(at), r->raw->end(), buf);
            return len;
        };
        raw->clear();
        char hbuf[ZQV_HDR_SIZE_ENHANCED] = {};
        XDR xdrs;
        xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
        const int rc = readDecodeHdrPtr_(&reader, hbuf, readFn, &xdrs, hdr);
        xdr_destroy(&xdrs);
        if (rc < 0 || hdr->length > MAX_REQUEST_BODY)
            return false;
        *headerBytes = raw->size();
        return readExactly(fd, hdr->length, raw);
    }

    // Asks the streaming master for the reply to the request and keeps all
    // of it: the master answers, then closes once this side has shut down
    // its writing half.
    std::unique_ptr<Recording> record(const std::string &request) {
        auto rec = std::make_unique<Recording>();
        const int fd = connectLoopback(maker->port());
        if (fd < 0)
            return nullptr;
        int file = -1;
        if (!spillDir.empty()) {
            std::string path = spillDir + "/replyXXXXXX";
            file = ::mkostemp(path.data(), O_CLOEXEC);
            if (file >= 0)
                ::unlink(path.c_str());  // the mapping keeps the bytes
        }
        bool ok = (spillDir.empty() || file >= 0) &&
                  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(request.size()) &&
                  ::shutdown(fd, SHUT_WR) == 0;
        std::vector<char> buf(1 << 16);
        while (ok) {
            if (!waitFor(fd, POLLIN)) {
                ok = false;
                break;
            }
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            if (file < 0)
                rec->bytes.append(buf.data(), static_cast<std::size_t>(n));
            else
                ok = ::write(file, buf.data(), static_cast<std::size_t>(n)) == n;
            rec->size += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (ok && file >= 0 && rec->size > 0) {
            rec->map = ::mmap(nullptr, rec->size, PROT_READ, MAP_SHARED, file, 0);
            if (rec->map == MAP_FAILED) {
                rec->map = nullptr;
                ok = false;
            }
        }
        if (file >= 0)
            ::close(file);
        if (!ok)
            return nullptr;
        return rec;
    }

    // Sends the bytes as fast as the peer takes them.
    bool sendAll(int fd, const char *data, std::size_t len) {
        for (std::size_t done = 0; done < len;) {
            const ssize_t w = ::send(fd, data + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
                bytes += w;
                continue;
            }
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!waitFor(fd, POLLOUT))
                    return false;
                continue;
            }
            return false;
        }
        return true;
    }

    void serve(int fd) {
        std::string raw;
        std::size_t headerBytes = 0;
        ZQVHeader hdr{};
        while (readMessage(fd, &raw, &headerBytes, &hdr)) {
            const std::string key = replyKey(raw, headerBytes, hdr);
            auto it = cache.find(key);
            if (it == cache.end()) {
                std::unique_ptr<Recording> rec = record(raw);
                if (rec == nullptr)
                    return;
                recordings += hdr.opcode != HANDSHAKE ? 1 : 0;
                it = cache.emplace(key, std::move(rec)).first;
            }
            const Recording &rec = *it->second;
            // The streaming master closes without a word on a request it
            // does not serve.
            if (rec.size == 0)
                return;
            const bool query = hdr.opcode != HANDSHAKE;
            if (query) {
                std::lock_guard<std::mutex> lock(mu);
                lastRequest = raw;
                lastReplyBytes = static_cast<std::int64_t>(rec.size);
            }
            if (!sendAll(fd, rec.data(), rec.size))
                return;
            if (query)
                ++replies;
        }
    }

    void run() {
        while (!expired()) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, SLICE_MS) <= 0)
                continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serve(fd);
            ::close(fd);
        }
    }
};

ReplayMaster::ReplayMaster(std::int64_t count, std::function<SampleJob(std::int64_t)> make,
                           StreamOptions opts, std::string spillDir, int lifetimeMs)
    : impl_(new Impl) {
    impl_->maker = std::make_unique<StreamingJobMaster>(count, std::move(make), opts, lifetimeMs);
    impl_->spillDir = std::move(spillDir);
    impl_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
    if (!impl_->maker->ok())
        return;
    std::uint16_t port = 0;
    impl_->listenFd = listenLoopback(8, &port);
    if (impl_->listenFd < 0)
        return;
    impl_->port = port;
    impl_->thread = std::thread([this] { impl_->run(); });
}

ReplayMaster::~ReplayMaster() {
    impl_->stop = true;
    if (impl_->thread.joinable())
        impl_->thread.join();
    if (impl_->listenFd >= 0)
        ::close(impl_->listenFd);
    delete impl_;
}

int ReplayMaster::port() const {
    return impl_->port;
}
bool ReplayMaster::ok() const {
    return impl_->listenFd >= 0;
}
std::int64_t ReplayMaster::replies() const {
    return impl_->replies;
}
std::int64_t ReplayMaster::bytesSent() const {
    return impl_->bytes;
}
int ReplayMaster::recordings() const {
    return impl_->recordings;
}
std::string ReplayMaster::lastRequest() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->lastRequest;
}
std::int64_t ReplayMaster::lastReplyBytes() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->lastReplyBytes;
}

}  // namespace fakes
