// HTTP and HTTPS test service on 127.0.0.1.
#include "tests/fakes/http_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/fakes/test_paths.h"

namespace fakes {

namespace {

// Runs one thread that accepts loopback connections and serves them one after the other. For each
// connection, serve cuts the byte stream into requests, answer finds the handler for the path, and
// the reply goes out whole, in pieces or with a head that never ends, as the response asks. Routes
// and the request log are shared with the test's threads under mutex_, while stop_ ends the waits
// for input, which poll in steps of 50 ms. The multipart helpers need no connection and work on a
// recorded request.
constexpr int kReadTimeoutMs = 15000;
// Bounds both the bytes buffered while looking for the end of a head and the body length accepted
// from Content-Length.
constexpr std::size_t kRequestMax = 16 * 1024 * 1024;

std::string lower(std::string s) {
    // The cast to unsigned char matters, since tolower is undefined for negative values other than
    // EOF.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char *reasonText(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// One connection: plain socket or TLS over it.
struct Conn {
    int fd;
    SSL *ssl = nullptr;

    int read(char *buf, int n) { return ssl ? SSL_read(ssl, buf, n) : ::recv(fd, buf, n, 0); }
    bool write(const std::string &data) {
        std::size_t off = 0;
        // A send may take only part of the data, so the loop goes on from off until all is written
        // or the connection fails.
        while (off < data.size()) {
            int n = ssl ? SSL_write(ssl, data.data() + off, static_cast<int>(data.size() - off))
                        : static_cast<int>(
                              ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }
};

// The multipart boundary of a Content-Type value, or "".
std::string boundaryOf(const std::string &contentType) {
    // Only the search uses the lowered copy. The value is cut from the original text, because
    // boundaries are case-sensitive: "Boundary=AbC; x" gives "AbC".
    auto pos = lower(contentType).find("boundary=");
    if (pos == std::string::npos)
        return "";
    std::string b = contentType.substr(pos + 9);
    if (!b.empty() && b[0] == '"') {
        auto end = b.find('"', 1);
        return b.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    auto end = b.find_first_of("; \t");
    return b.substr(0, end);
}

// Walks the parts of a multipart body: headers and content of each.
template <class Fn>
void forEachPart(const HttpRequest &req, Fn fn) {
    std::string boundary = boundaryOf(req.header("Content-Type"));
    if (boundary.empty())
        return;
    std::string delim = "--" + boundary;
    std::size_t pos = req.body.find(delim);
    while (pos != std::string::npos) {
        pos += delim.size();
        // Two dashes right after the delimiter mark the closing one, so no part follows.
        if (req.body.compare(pos, 2, "--") == 0)
            return;
        if (req.body.compare(pos, 2, "\r\n") == 0)
            pos += 2;
        std::size_t headEnd = req.body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos)
            return;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the content. A last part with no delimiter after it is
        // not passed to fn.
        std::size_t next = req.body.find("\r\n" + delim, headEnd + 4);
        if (next == std::string::npos)
            return;
        fn(req.body.substr(pos, headEnd - pos), req.body.substr(headEnd + 4, next - headEnd - 4));
        // Skips the line break only, leaving pos on the delimiter that the top of the loop steps
        // over.
        pos = next + 2;
    }
}

// A parameter ("name" or "filename") of a part's Content-Disposition line.
std::string dispositionParam(const std::string &headers, const std::string &param) {
    std::string key = param + "=\"";
    std::size_t pos = 0;
    while ((pos = headers.find(key, pos)) != std::string::npos) {
        // "name=" must not match the tail of "filename=".
        if (pos > 0 && std::isalpha(static_cast<unsigned char>(headers[pos - 1]))) {
            pos++;
            continue;
        }
        auto end = headers.find('"', pos + key.size());
        return headers.substr(pos + key.size(), end - pos - key.size());
    }
    return "";
}

}  // namespace

// Names match without regard to case and the first match wins. A missing header and an empty one
// both give "".
std::string HttpRequest::header(const std::string &name) const {
    for (const auto &[k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0)
            return v;
    return "";
}

std::string HttpRequest::formField(const std::string &name) const {
    std::string found;
    // The walk cannot be stopped from the callback, so this flag makes the first part of that name
    // win, even when its content is empty.
    bool done = false;
    forEachPart(*this, [&](const std::string &h, const std::string &content) {
        if (!done && dispositionParam(h, "name") == name) {
            found = content;
            done = true;
        }
    });
    return found;
}

std::string HttpRequest::formFileName(const std::string &name) const {
    std::string found;
    bool done = false;
    forEachPart(*this, [&](const std::string &h, const std::string &) {
        if (!done && dispositionParam(h, "name") == name) {
            found = dispositionParam(h, "filename");
            done = true;
        }
    });
    return found;
}

HttpService::HttpService(Scheme scheme, int lifetimeMs) : scheme_(scheme), lifetimeMs_(lifetimeMs) {
    // TLS writes to a client that went away must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (scheme_ == Scheme::Https) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (ctx_ == nullptr ||
            SSL_CTX_use_certificate_chain_file(ctx_, fixturePath("tls/server.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, fixturePath("tls/server.key").c_str(),
                                        SSL_FILETYPE_PEM) != 1) {
            if (ctx_)
                SSL_CTX_free(ctx_);
            ctx_ = nullptr;
            return;
        }
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The port stays 0, so the system picks a free one; getsockname below reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    // The members are set only once the socket listens, and before the thread starts, because run
    // reads listenFd_ without a lock. After an earlier return there is no thread and listenFd_ has
    // not been set here.
    listenFd_ = fd;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

HttpService::~HttpService() {
    // The order matters: the flag lets the thread leave its loops, the join waits for that, and
    // only then may the socket and the TLS context it uses be released.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (ctx_)
        SSL_CTX_free(ctx_);
}

void HttpService::setRoute(const std::string &path, HttpResponse response) {
    setHandler(path, [response](const HttpRequest &) { return response; });
}

void HttpService::setHandler(const std::string &path, HttpHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting a path again replaces its handler, also while the service is running.
    routes_[path] = std::move(handler);
}

std::string HttpService::baseUrl() const {
    return std::string(scheme_ == Scheme::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

std::vector<HttpRequest> HttpService::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk it while new requests arrive.
    return requests_;
}

bool HttpService::waitForRequests(std::size_t n, int ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (requests().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the deadline, so that a wait of 0 ms still checks once.
    return requests().size() >= n;
}

std::string HttpService::caBundlePath() {
    return fixturePath("tls/ca.pem");
}

void HttpService::run() {
    // The lifetime is checked between connections; one already being served is not cut off by it.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    while (!stop_ && std::chrono::steady_clock::now() < until) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short wait lets the loop notice stop_ and the deadline even when no client comes.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        timeval tv{kReadTimeoutMs / 1000, (kReadTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Small writes go out one by one, so that a reply sent in pieces
        // arrives in pieces.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Served on this same thread, so a second client waits in the listen queue until the first
        // connection ends. Numbers follow the order of acceptance.
        serve(fd, conns_++);
        ::close(fd);
    }
}

HttpResponse HttpService::answer(const HttpRequest &req) {
    HttpHandler handler;
    {
        // The handler is copied out under the lock and called after it is released. A handler may
        // therefore call setRoute or requests itself, which would deadlock if mutex_ were still
        // held.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = routes_.find(req.path);
        if (it != routes_.end())
            handler = it->second;
    }
    if (!handler)
        return HttpResponse{404, {}, "not found"};
    return handler(req);
}

namespace {

// Reads what the connection has, waiting at most kReadTimeoutMs and giving up
// early when the service stops; <= 0 at the end of the connection.
int readSome(Conn &conn, char *buf, int n, const std::atomic<bool> &stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    // TLS bytes already decrypted sit in the SSL object, where poll on the socket cannot see them.
    // Without this test a request that has fully arrived could wait for the whole timeout.
    while (!(conn.ssl != nullptr && SSL_pending(conn.ssl) > 0)) {
        if (stop || std::chrono::steady_clock::now() >= until)
            return 0;
        pollfd p{conn.fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            break;
    }
    return conn.read(buf, n);
}

// Parses the request line and headers of one request head.
void parseHead(const std::string &head, HttpRequest *req) {
    std::size_t lineEnd = head.find("\r\n");
    req->line = head.substr(0, lineEnd);
    const std::string &first = req->line;
    auto sp1 = first.find(' ');
    // "GET /a?x=1 HTTP/1.1" gives method "GET", target "/a?x=1" and path "/a". With no second
    // space the target runs to the end of the line; with no space at all only line is set.
    auto sp2 = first.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 != std::string::npos) {
        req->method = first.substr(0, sp1);
        req->target =
            first.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1);
        req->path = req->target.substr(0, req->target.find('?'));
    }
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        std::string line = head.substr(pos, e - pos);
        auto colon = line.find(':');
        // Lines without a colon are skipped. Only blanks before the value are removed, and a value
        // of nothing but blanks becomes empty.
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            req->headers.emplace_back(line.substr(0, colon), value);
        }
        pos = e + 2;
    }
}

// Writes text in parts of step bytes with a pause before each but the first.
bool sendSpaced(Conn &conn, const std::string &text, std::size_t step, int pauseMs) {
    // step must be at least 1, or the loop would not advance; the callers make sure of it. Empty
    // text sends nothing and counts as success.
    for (std::size_t off = 0; off < text.size(); off += step) {
        if (off > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (!conn.write(text.substr(off, step)))
            return false;
    }
    return true;
}

// Sends the head as the response asks, then the body in pieces - 1 parts
// with a pause before each; head and body at once when neither is split.
bool sendInPieces(Conn &conn, const std::string &head, const HttpResponse &resp) {
    const std::string &body = resp.body;
    const bool splitHead = resp.headBytewise || resp.headPieces > 1;
    if (!splitHead && resp.pieces <= 1)
        return conn.write(head + body);
    if (resp.headBytewise) {
        if (!sendSpaced(conn, head, 1, 2))
            return false;
    } else {
        const std::size_t n = static_cast<std::size_t>(std::max(1, resp.headPieces));
        // Rounding up keeps the number of parts within headPieces: a head of 100 bytes in 3 pieces
        // gives a step of 34 and parts of 34, 34 and 32 bytes.
        if (!sendSpaced(conn, head, std::max<std::size_t>(1, (head.size() + n - 1) / n), 30))
            return false;
    }
    if (resp.pieces <= 1)
        return body.empty() || conn.write(body);
    // The head counts as one of the pieces. With pieces 3 and a body of 10 bytes, n is 2 and step
    // is (10 + 1) / 2 = 5, so two parts of 5 follow the head.
    const std::size_t n = static_cast<std::size_t>(resp.pieces - 1);
    const std::size_t step = std::max<std::size_t>(1, (body.size() + n - 1) / n);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return sendSpaced(conn, body, step, 30);
}

// Sends a head that never ends: without its blank line and then nothing, or
// followed by header lines without end; returns when the client closes the
// connection or the service stops.
void sendEndlessHead(Conn &conn, const std::string &head, HeadEnd how,
                     const std::atomic<bool> &stop) {
    // Without the "\r\n" that makes the blank line.
    if (!conn.write(head.substr(0, head.size() - 2)))
        return;
    // A flood has no pause and reads nothing, so it ends when a write fails or stop_ is set. The
    // silent form instead polls for the client's close.
    for (unsigned line = 0; !stop; ++line) {
        if (how == HeadEnd::Flood) {
            if (!conn.write("X-Filler-" + std::to_string(line) + ": " + std::string(64, 'f') +
                            "\r\n"))
                return;
            continue;
        }
        // Whatever the client sends is dropped; its close ends the wait.
        pollfd p{conn.fd, POLLIN, 0};
        char buf[256];
        if (::poll(&p, 1, 50) > 0 && conn.read(buf, sizeof buf) <= 0)
            return;
    }
}

}  // namespace

void HttpService::serve(int fd, int connNumber) {
    Conn conn{fd};
    if (ctx_ != nullptr) {
        conn.ssl = SSL_new(ctx_);
        SSL_set_fd(conn.ssl, fd);
        if (SSL_accept(conn.ssl) != 1) {
            SSL_free(conn.ssl);
            // OpenSSL keeps errors in a queue per thread, and this thread goes on to serve other
            // connections, so a failed handshake must not leave its errors there.
            ERR_clear_error();
            return;
        }
    }
    // Bytes received and not yet used: a client may send its next request
    // before it has read the reply to the last one.
    std::string data;
    char buf[16384];
    bool open = true;
    while (open && !stop_) {
        std::size_t headEnd = std::string::npos;
        // Looks in the leftover bytes before reading, so a request that came along with the
        // previous one is served without waiting for more input.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos &&
               data.size() < kRequestMax) {
            int n = readSome(conn, buf, sizeof buf, stop_);
            if (n <= 0)
                break;
            data.append(buf, static_cast<std::size_t>(n));
        }
        if (headEnd == std::string::npos)
            break;
        HttpRequest req;
        req.conn = connNumber;
        parseHead(data.substr(0, headEnd), &req);
        data.erase(0, headEnd + 4);
        std::size_t length = 0;
        std::string cl = req.header("Content-Length");
        // Text that is not a number converts to 0 and so means no body.
        if (!cl.empty())
            length = std::min<std::size_t>(std::strtoul(cl.c_str(), nullptr, 10), kRequestMax);
        // Has to go out before the body is read, since such a client may hold the body back until
        // it sees this reply.
        if (lower(req.header("Expect")) == "100-continue")
            conn.write("HTTP/1.1 100 Continue\r\n\r\n");
        while (data.size() < length) {
            int n = readSome(conn, buf, sizeof buf, stop_);
            if (n <= 0)
                break;
            data.append(buf, static_cast<std::size_t>(n));
        }
        // Takes only this request's bytes: with a length of 5 and 12 bytes received, 7 stay for
        // the next request. If the client stopped early, the body is what arrived.
        req.body = data.substr(0, std::min(length, data.size()));
        data.erase(0, req.body.size());

        HttpResponse resp = answer(req);
        // The connection stays for the next request only when asked to and
        // neither side wants it closed.
        const bool keep =
            keepAlive_ && !resp.close && !resp.drop && lower(req.header("Connection")) != "close";
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded after the handler has run but before any byte of the reply is sent. A
            // client that has its reply can thus count on the request being in the log, while a
            // handler that calls requests does not yet find its own.
            requests_.push_back(req);
        }
        // A dropped request is in the log too, but its connection ends without a reply.
        if (resp.drop)
            break;
        std::string out =
            "HTTP/1.1 " + std::to_string(resp.status) + " " + reasonText(resp.status) + "\r\n";
        for (const auto &[k, v] : resp.headers) out += k + ": " + v + "\r\n";
        out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
        out += keep ? "\r\n" : "Connection: close\r\n\r\n";
        if (resp.headEnd != HeadEnd::Normal) {
            sendEndlessHead(conn, out, resp.headEnd, stop_);
            break;
        }
        // A failed write ends the connection as well, whatever keep says.
        open = sendInPieces(conn, out, resp) && keep;
    }
    if (conn.ssl) {
        // Sends the TLS close notice while the socket is still open; run closes the descriptor
        // after serve returns.
        SSL_shutdown(conn.ssl);
        SSL_free(conn.ssl);
    }
}

HttpHandler eventPagesHandler(std::vector<std::string> lines, std::size_t pageSize) {
    // A page size of 0 puts all lines on one page. The fallback of 1 for an empty list keeps the
    // size above zero.
    if (pageSize == 0)
        pageSize = lines.size() > 0 ? lines.size() : 1;
    return [lines, pageSize](const HttpRequest &req) {
        // The page an id stands for: "page<N>".
        std::size_t page = 0;
        // The key is matched exactly, tab included. A body without it counts as the first request
        // and gets page 0.
        const std::string key = "\"scroll_id\":\t\"";
        const std::size_t at = req.body.find(key);
        if (at != std::string::npos) {
            const std::size_t from = at + key.size();
            const std::string id = req.body.substr(from, req.body.find('"', from) - from);
            // The length test rejects a bare "page", whose empty number would make stoul throw.
            if (id.rfind("page", 0) != 0 || id.size() == 4 ||
                id.find_first_not_of("0123456789", 4) != std::string::npos)
                return HttpResponse{404, {}, "unknown scroll id"};
            page = std::stoul(id.substr(4));
        }
        HttpResponse r;
        // With 5 lines and a page size of 2, pages 0, 1 and 2 hold 2, 2 and 1 lines, and page 3 (6
        // >= 5) gets the empty reply. An empty list still gets a first page with a scroll id.
        if (page * pageSize >= lines.size() && !(page == 0 && lines.empty())) {
            r.body = "record_number=0\n";
            return r;
        }
        r.body = "scroll_id=page" + std::to_string(page + 1) + "\n";
        // This is the total number of lines, not the number on this page.
        r.body += "record_number=" + std::to_string(lines.size()) + "\n";
        for (std::size_t i = page * pageSize; i < lines.size() && i < (page + 1) * pageSize; ++i)
            r.body += lines[i] + "\n";
        return r;
    };
}

}  // namespace fakes
