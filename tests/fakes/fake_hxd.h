// A test load-information daemon on 127.0.0.1: one datagram socket and one
// stream listener on the same port (given or picked free).  It answers the
// cluster-name, master-identity and vendor-mode requests from its table,
// replies with configured codes per request code (wrong master, silence, any
// failing code, a decoy from another port first), records what it received,
// and stops by itself after a bounded lifetime.  Replies use the library's
// own header codec, so they carry the header form of the local checking mode.
// A stream connection stays open and is answered request after request until
// the client closes it; a stream reply can be delivered in pieces, or stall
// or close part-way.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/loopback_server.h"

namespace fakes {

// One request as the daemon received it.
struct HxdSeen {
    int opcode;
    unsigned refcode;
    unsigned reserved0;
    unsigned reserved1;
    int version;
    bool stream;       // arrived over the stream listener
    std::string raw;   // header and body bytes
    std::string body;  // the bytes after the header
};

// Answers one request: returns the reply code (1 for success) and fills the
// encoded reply body (may stay empty).
using HxdHandler = std::function<int(const HxdSeen &req, std::string &body)>;

// How the daemon answers one request code.
struct HxdRule {
    int replyCode = 1;    // 1: answer from the table
    bool silent = false;  // never answer
    // Reply code 2 naming this master (the host names alternate when two are
    // given, one per reply).
    std::vector<std::string> wrongMasters;
    int wrongMasterPort = 0;  // the identity's port (host order)
    // Before the real reply, send a reply with the same reference code and
    // code 1 carrying decoyName from another port.
    bool decoyFirst = false;
    std::string decoyName = "decoy";
    // Flip one bit of the reply header's checksum word (24 and 72-byte
    // headers only), so that a checking client must refuse the reply.
    bool badCheckSum = false;
    // reserved0 of the reply header (bit 1 selects the descriptor-driven
    // form of the GPU records).
    unsigned replyReserved0 = 0;
    // How a stream reply is written: pieces, a stall or a close part-way.
    Delivery delivery;
    int times = -1;  // uses left; the rule is dropped when it reaches 0
};

class FakeHxd {
  public:
    // port 0 picks a free one; the daemon stops after lifetimeMs.
    explicit FakeHxd(int port = 0, int lifetimeMs = 30000);
    ~FakeHxd();
    FakeHxd(const FakeHxd &) = delete;
    FakeHxd &operator=(const FakeHxd &) = delete;

    int port() const { return port_; }
    bool ok() const { return udp_ >= 0 && tcp_ >= 0; }

    void setClusterName(const std::string &name);
    // The identity answered to request 5 (port in host order).
    void setMaster(const std::string &host, int port);
    void setIsvMode(const std::string &text);
    void setRule(int reqCode, const HxdRule &rule);
    // Answers reqCode through handler (after the rules, before the table).
    void setHandler(int reqCode, HxdHandler handler);
    // Knows name as a cluster (request 12 lists it) whose master is master,
    // usable (request 9 answers its record with status bit 0 set).
    void serveRemoteCluster(const std::string &name, const std::string &master);

    std::vector<HxdSeen> requests() const;
    int count(int opcode) const;
    // Stream connections accepted so far.
    int connections() const;
    void stop();

  private:
    void run();
    void serveDgram();
    void serveStream();
    // Reads and answers one request on an open connection; false when the
    // connection is to be closed.
    bool serveConn(int c);
    // The encoded reply (header and body) for a request, or empty for none;
    // decoy receives a decoy reply when one goes first, how the rule's
    // delivery.
    std::string answer(const HxdSeen &req, std::string *decoy, Delivery *how = nullptr);
    // The reply of a handler or of the table, under mu_.
    std::string tableAnswer(const HxdSeen &req, const HxdRule &rule);

    int port_ = 0;
    int udp_ = -1;
    int tcp_ = -1;
    int decoySock_ = -1;
    std::vector<int> conns_;  // open stream connections (daemon thread only)
    std::atomic<int> accepted_{0};
    int lifetimeMs_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mu_;
    std::string clusterName_ = "fakeclus";
    std::string masterHost_ = "localhost";
    int masterPort_ = 0;
    std::string isvMode_;
    std::map<int, HxdRule> rules_;
    std::map<int, HxdHandler> handlers_;
    std::map<int, int> wrongMasterTurn_;
    std::vector<HxdSeen> seen_;
    std::thread thread_;
};

}  // namespace fakes
