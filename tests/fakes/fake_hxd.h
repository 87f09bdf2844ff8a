// A test load-information daemon on 127.0.0.1: one datagram socket and one
// stream listener on the same port (given or picked free).  It answers the
// cluster-name, master-identity and vendor-mode requests from its table,
// replies with configured codes per request code (wrong master, silence, any
// failing code, a decoy from another port first), records what it received,
// and stops by itself after a bounded lifetime.  Replies use the library's
// own header codec, so they carry the header form of the local checking mode.
// A stream connection stays open and is answered request after request until
// the client closes it; a stream reply can be delivered in pieces, or stall
// or close part-way.  It keeps a table of users' password texts for the
// password requests 27 (fetch), 28 (check), 29 (remove) and 31 (update), and
// can listen on another loopback address than 127.0.0.1, so that several
// daemons stand for several hosts on one port.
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

// A password request (27, 28, 29 or 31) as the daemon decoded it: the user
// name, the two password blocks up to their first NUL, and for request 29
// the user name of the authentication data.
struct HxdPasswdSeen {
    int opcode;
    std::string user;
    std::string block1;
    std::string block2;
    std::string authUser;
};

// Reply codes of the password requests for a refused password and for a
// user who is not in the password table.
constexpr int HXD_REPLY_BAD_PASSWD = 29;
constexpr int HXD_REPLY_NO_USER_PASSWD = 30;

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
    // Before the real reply, send from the daemon's own socket a reply with
    // the previous reference code (a late answer to an earlier request)
    // carrying decoyName.
    bool staleFirst = false;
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
    // port 0 picks a free one; the daemon stops when destroyed, or after
    // lifetimeMs if a test never ends it (by default the longest time-out a
    // test has, so that a slow test on a loaded machine keeps its daemon to
    // the end).  addr is the loopback address both sockets listen on.
    explicit FakeHxd(int port = 0, int lifetimeMs = 120000, const char *addr = "127.0.0.1");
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

    // Password table: the stored text of a user (by the name the requests
    // carry).  Request 27 answers the text as counted bytes (reply code 30
    // for an unknown user); 28 accepts when the first block equals the text
    // (29 when it differs, 30 for an unknown user); 29 removes the entry (30
    // when there is none); 31 stores the first block.
    void setPassword(const std::string &user, const std::string &text);
    // The stored text, or empty.
    std::string password(const std::string &user) const;
    std::vector<HxdPasswdSeen> passwdRequests() const;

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
    // delivery; decoyOwn is set when the decoy goes from the daemon's own
    // socket.
    std::string answer(const HxdSeen &req, std::string *decoy, Delivery *how = nullptr,
                       bool *decoyOwn = nullptr);
    // The reply of a handler or of the table, under mu_.
    std::string tableAnswer(const HxdSeen &req, const HxdRule &rule);
    // The reply of a password request, under mu_.
    std::string passwdAnswer(const HxdSeen &req);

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
    std::map<std::string, std::string> passwords_;
    std::vector<HxdPasswdSeen> passwdSeen_;
    std::thread thread_;
};

}  // namespace fakes
