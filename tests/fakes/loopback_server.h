// A loopback test server on 127.0.0.1 (port picked free) that plays a script
// of framed-message steps per accepted connection: read a request, send a
// reply header and body, send a reply cut short, pause before or between
// pieces, close.  It stops by itself after a bounded lifetime.
//
// The delivery modes the test daemons share: small pieces, a stall or a
// close part-way through an answer.
//
// Also a listener whose backlog is full, so that connects to it are never
// answered.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

// A socket listening on 127.0.0.1 at a free port, its port in *port; -1 on
// failure.
int listenLoopback(int backlog, std::uint16_t *port);

// How a test daemon writes an answer: whole, in small pieces (as a slow or
// segmenting network delivers it), stalled part-way with the connection
// kept open, or closed part-way.  Offsets count the bytes of one answer.
struct Delivery {
    int pieceBytes = 0;  // above 0: each send carries at most this many bytes
    int pieceGapUs = 0;  // pause after each piece of the first pacedBytes bytes (-1: of all);
    long long pacedBytes = -1;  // the rest follows without pause, so long answers stay quick
    long long stallAfter =
        -1;  // 0 or more: nothing after this many bytes; the connection stays open
    long long closeAfter = -1;  // 0 or more: the connection closes after this many bytes
};

Delivery inPieces(int bytes, int gapUs = 0, long long pacedBytes = -1);
Delivery stallAfter(long long bytes);
Delivery closeAfter(long long bytes);

struct ServerStep {
    enum Kind { ReadMessage, ReadBytes, Send, Pause, Close };
    Kind kind;
    std::string bytes;  // Send: what goes out
    int count = 0;      // ReadMessage: header size (0: 16, or 72 when announced);
                        // ReadBytes: bytes; Pause: milliseconds
    Delivery how{};     // Send: how the bytes go (a stall holds, a close ends the script)
};

// Step builders.
ServerStep readMessage(int headerSize = 0);
ServerStep readBytes(int n);
ServerStep sendBytes(std::string bytes, Delivery how = {});
ServerStep pauseMs(int ms);
ServerStep closeNow();

// A header of 16 or 24 bytes built by hand, big-endian, as the wire has it:
// opcode and refcode, version 34 with pktnum 0, length, flag word; the
// 24-byte form adds reserved2 and the strict checksum.
std::string wireHeader(int size, int opcode, std::uint32_t length, std::uint32_t flags = 0,
                       std::int32_t reserved2 = 0, int refcode = 0);
// wireHeader followed by the body, the length taken from the body.
std::string framedMessage(int headerSize, int opcode, const std::string &body);

// The handshake: one request read, answered by a header-only reply.
std::vector<ServerStep> handshake(int headerSize, int replyOpcode);

// What became of the bytes handed to deliverBytes.
enum class Delivered {
    All,      // every byte went
    Stalled,  // the stall point came: hold the connection (holdOpen), send no more
    Closed,   // the close point came, or a send failed: close the connection
};

// Sends data on fd as the delivery says; *offset is the number of bytes of
// the answer sent before data and moves on with them.  stopping() ends a
// long delivery early (Closed).
Delivered deliverBytes(int fd, const char *data, std::size_t len, const Delivery &how,
                       long long *offset, const std::function<bool()> &stopping);

// Keeps fd open, sending nothing, until the peer closes it or stopping()
// says so.
void holdOpen(int fd, const std::function<bool()> &stopping);

// Marks a daemon's connection as held without sending while it lives (all
// it will send is sent), so that a test clock can let a client's wait on it
// end as its time-out at once.
class HeldSilent {
  public:
    explicit HeldSilent(int fd);
    ~HeldSilent();
    HeldSilent(const HeldSilent &) = delete;
    HeldSilent &operator=(const HeldSilent &) = delete;

  private:
    int port_;  // the client's port, -1 when unknown
};
// Whether the daemon holds the other end of this client socket silent.
bool heldSilentPeer(int clientSock);

class LoopbackServer {
  public:
    // Serves scripts[i] on the i-th accepted connection; later connections
    // are closed at once.  Everything stops after lifetimeMs.
    explicit LoopbackServer(std::vector<std::vector<ServerStep>> scripts, int lifetimeMs = 10000);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool listening() const { return listenFd_ >= 0; }
    std::uint16_t port() const { return port_; }  // host order
    sockaddr_in address() const;
    // Waits (at most ms) until every script has run; true when they did.
    bool waitScripts(int ms);
    // What each connection read, in order of acceptance.
    std::vector<std::string> received();

  private:
    void run();
    void serve(int fd, const std::vector<ServerStep> &script, std::string *got);
    bool readExactly(int fd, char *buf, int n);
    bool expired() const;

    std::vector<std::vector<ServerStep>> scripts_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    std::atomic<int> scriptsDone_{0};
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

// A listening socket on 127.0.0.1 whose accept queue is full: a further
// connect gets no answer until the listener goes away.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    bool ready() const { return ready_; }
    sockaddr_in address() const;

  private:
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
    bool ready_ = false;
};

}  // namespace fakes
