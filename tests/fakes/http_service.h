// An HTTP or HTTPS test service on 127.0.0.1 (port picked free) that answers
// from a table of path -> status, headers and body (or a handler) and records
// every request it got.  HTTPS presents tests/fixtures/tls/server.pem, which
// tests/fixtures/tls/ca.pem verifies.  Connections are served one at a time,
// each read is bounded, and the service stops by itself after its lifetime.
// By default every reply says "Connection: close" and the connection is
// closed after it; with keep-alive on, a connection serves request after
// request until the client closes it or asks to.  A reply can be sent in
// pieces (its head too, down to single bytes), close the connection after
// it, have a head that never ends, or the request can be dropped
// unanswered.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakes {

struct HttpRequest {
    int conn = 0;      // the connection it came on: 0 for the first accepted
    std::string line;  // the request line as sent ("POST /x HTTP/1.1")
    std::string method;
    std::string target;  // as sent, query included
    std::string path;    // target without its query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (any case), or "".
    std::string header(const std::string &name) const;
    // The content of the multipart/form-data part of that name, or "" (also
    // when the body is not multipart).
    std::string formField(const std::string &name) const;
    // The file name a multipart part announces, or "".
    std::string formFileName(const std::string &name) const;
};

// How the status line and headers of a reply end.
enum class HeadEnd {
    Normal,
    Stall,  // no blank line after the headers, then silence
    Flood,  // header lines without end, as fast as the client takes them
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The reply goes out in this many parts, 30 ms apart: the status line
    // and headers first, then the body in equal parts.
    int pieces = 1;
    // The status line and headers go out in this many parts, 30 ms apart,
    // or one byte at a time, 2 ms apart; the body follows as pieces says.
    int headPieces = 1;
    bool headBytewise = false;
    // A head that never ends holds the connection until the client closes
    // it or the service stops.
    HeadEnd headEnd = HeadEnd::Normal;
    bool close = false;  // the connection is closed after this reply
    bool drop = false;   // the connection is closed without any reply
};

using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;

class HttpService {
  public:
    enum class Scheme { Http, Https };

    explicit HttpService(Scheme scheme = Scheme::Http, int lifetimeMs = 15000);
    ~HttpService();
    HttpService(const HttpService &) = delete;
    HttpService &operator=(const HttpService &) = delete;

    // Answers for a path (without query); unknown paths get 404.
    void setRoute(const std::string &path, HttpResponse response);
    void setHandler(const std::string &path, HttpHandler handler);
    // Keeps each connection for further requests (off: one request each).
    void setKeepAlive(bool on) { keepAlive_ = on; }

    bool listening() const { return listenFd_ >= 0; }
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string baseUrl() const;
    // The requests received so far, in arrival order (dropped ones too).
    std::vector<HttpRequest> requests() const;
    // Waits at most ms until n requests were received; true when they were.
    bool waitForRequests(std::size_t n, int ms) const;
    // The connections accepted so far.
    int connections() const { return conns_; }

    // The certificate bundle that verifies the HTTPS service.
    static std::string caBundlePath();

  private:
    void run();
    void serve(int fd, int conn);
    HttpResponse answer(const HttpRequest &req);

    Scheme scheme_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    SSL_CTX *ctx_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> keepAlive_{false};
    std::atomic<int> conns_{0};
    int lifetimeMs_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpHandler> routes_;
    std::vector<HttpRequest> requests_;
    std::thread thread_;
};

// A handler that serves event lines a page at a time, as the event search
// service does.  A request whose body carries no "scroll_id" member gets the
// first page, one that carries the id a page handed out gets the page after
// it; each page is "scroll_id=<id>\n", "record_number=<lines in all>\n" and
// up to pageSize lines (pageSize 0: all of them), and the request past the
// last page gets "record_number=0\n".  An unknown id gets 404.
HttpHandler eventPagesHandler(std::vector<std::string> lines, std::size_t pageSize);

}  // namespace fakes
