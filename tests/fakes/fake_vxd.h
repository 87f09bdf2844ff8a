// A test remote-execution daemon on 127.0.0.1 (a thread of the test process,
// port picked free).  It decodes every request header with the library's own
// header codec and records the request; it acknowledges the connect request
// and every request that takes an acknowledgement with a scriptable reply code
// and header version, answers request 9 with two ints and request 10 with a
// scripted usage body, and sends task data messages (opcode 11) and
// end-of-data on demand.  Other opcodes get no reply unless a handler is
// added with onRequest.  It stops by itself after a bounded lifetime.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

// One request as the daemon received it.
struct VxdSeen {
    int conn;  // connection number, 0 first
    int opcode;
    unsigned refcode;
    unsigned reserved0;
    unsigned reserved1;
    int version;
    std::string raw;   // header and body bytes
    std::string body;  // the bytes after the header
};

class FakeVxd;

// What a handler may do on the connection of the request it was given.
class VxdSession {
  public:
    // A reply header (opcode = code, refcode = the request's unless given)
    // followed by body; version -1 is the scripted acknowledgement version.
    bool reply(int code, const std::string &body = {}, int version = -1, int refcode = -1);
    // An acknowledgement with the daemon's scripted code and version.
    bool ack();
    // Raw bytes on the connection.
    bool send(const std::string &bytes);
    // The connection's socket and number.
    int sock() const { return sock_; }
    int conn() const { return conn_; }
    FakeVxd &daemon() { return *vxd_; }

  private:
    friend class FakeVxd;
    VxdSession(FakeVxd *vxd, int sock, int conn, unsigned reqRef, int reqOpcode)
        : vxd_(vxd), sock_(sock), conn_(conn), reqRef_(reqRef), reqOpcode_(reqOpcode) {}
    FakeVxd *vxd_;
    int sock_;
    int conn_;
    unsigned reqRef_;  // the refcode of the request being answered
    int reqOpcode_;    // and its opcode
};

// A request handler; it replaces the default answer of its opcode.
using VxdHandler = std::function<void(VxdSession &session, const VxdSeen &req)>;

class FakeVxd {
  public:
    explicit FakeVxd(int lifetimeMs = 20000);
    ~FakeVxd();
    FakeVxd(const FakeVxd &) = delete;
    FakeVxd &operator=(const FakeVxd &) = delete;

    // Listens and starts serving; false when no socket could be made.
    bool start();
    void stop();
    std::uint16_t port() const { return port_; }

    // Adds or replaces the handler of an opcode (before or while serving).
    void onRequest(int opcode, VxdHandler handler);

    // The reply code and header version of acknowledgements (0 and 34 at
    // start); per opcode when given.
    void setAck(int code, int version = 34);
    void setAckFor(int opcode, int code, int version = 34);
    // Request 9's reply ints (0 and 0 at start) and reply code.
    void setReq9Reply(int first, int second, int code = 0);
    // Request 10's reply body (raw encoded usage), reply code and version.
    void setUsageReply(const std::string &body, int code = 0, int version = 34);
    // Holds back the replies of an opcode until releaseHeld (the acks of other
    // requests still go out), so that replies can arrive out of order.
    void holdReplies(int opcode);
    void releaseHeld();

    // Task data to a task on a connection (-1: the newest): header opcode 11,
    // refcode = task ID, reserved1 = flag (0: the data flag), then the data.
    bool sendTaskData(int taskId, const std::string &data, int conn = -1, std::uint32_t flag = 0);
    // End of data: length 0 and flag -1 in reserved0 with reserved1 0 (a
    // 16-byte header whose reserved1 has bits 31 and 30 set announces the
    // 72-byte form).
    bool sendEndOfData(int taskId, int conn = -1);
    // Every later send goes out in pieces of at most this many bytes with a
    // short pause after each (0: whole), as a segmenting network delivers.
    void setPieces(int bytes, int gapUs = 200);

    // Raw bytes on a connection (-1: the newest).
    bool sendRaw(const std::string &bytes, int conn = -1);
    // Closes a connection (-1: the newest).
    void closeConn(int conn = -1);

    // What was received so far, in order.
    std::vector<VxdSeen> seen();
    // Waits (at most ms) until n requests are in; the number in.
    std::size_t waitSeen(std::size_t n, int ms = 5000);
    // Connections accepted so far.
    int connections();
    // Waits until n connections are accepted; the number accepted.
    int waitConnections(int n, int ms = 5000);

    // Encodes a reply header the way the daemon sends it.
    static std::string encodeHeader(int opcode, unsigned refcode, std::uint32_t length,
                                    int version = 34, std::uint16_t reserved0 = 0,
                                    std::uint32_t reserved1 = 0);

  private:
    friend class VxdSession;
    void acceptLoop();
    void serveConn(int sock, int conn);
    void answer(VxdSession &session, const VxdSeen &req);
    // Sends, or keeps back when the replies of forOpcode are held.
    bool sendOn(int sock, const std::string &bytes, int forOpcode = -1);
    int sockOf(int conn);

    int lifetimeMs_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::vector<std::thread> connThreads_;

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<VxdSeen> seen_;
    std::vector<int> connSocks_;
    std::map<int, VxdHandler> handlers_;
    int ackCode_ = 0;
    int ackVersion_ = 34;
    std::map<int, std::pair<int, int>> ackFor_;
    int req9First_ = 0, req9Second_ = 0, req9Code_ = 0;
    std::string usageBody_;
    int usageCode_ = 0, usageVersion_ = 34;
    std::map<int, bool> held_;
    std::vector<std::pair<int, std::string>> heldOut_;  // {sock, bytes}
    std::mutex sendMu_;
    std::atomic<int> pieceBytes_{0};
    std::atomic<int> pieceGapUs_{0};
};

}  // namespace fakes
