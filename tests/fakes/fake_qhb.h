// A test master batch daemon on 127.0.0.1 (port given or picked free).  It
// answers the handshake (1024 with 1023, or a scripted code), reads each
// request (header, authentication record, body and an optional extra
// block), answers it from a per-opcode script (reply codes such as busy 230
// or 628, dropped connections, silence, delays), else from a handler, else
// with reply code 0 and no body.  Every request is recorded.  Headers are
// written with the library's own codec, so they take the local checking
// mode.  Each connection is served by a thread of its own; everything stops
// after a bounded lifetime.  Answers can be delivered in small pieces, or
// stall or close part-way (Delivery of loopback_server.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rpc/xdr.h>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "tests/fakes/loopback_server.h"

namespace fakes {

// One change as the daemon decoded it.
struct QhbLiveConf {
    int actions = 0;
    int objectType = 0;
    std::string identity;
    std::string keyValue;
    std::string comments;
    int seq = 0;
};

// One request as the daemon received it.
struct QhbSeen {
    int conn = 0;            // number of the connection (1 = first accepted)
    bool handshake = false;  // a handshake preceded it on its connection
    ZQVHeader hdr{};         // the decoded request header
    bool authOk = false;     // the body began with a decodable authentication record
    int authUid = 0;
    int authGid = 0;
    std::string authUser;
    int authKind = 0;
    int authLen = 0;
    std::string authData;  // the data bytes (authLen of them)
    std::string body;      // every byte after the header
    std::string extra;     // the extra block, when the opcode expects one
    // Live change requests (136 one, 137 a list): the changes decoded after
    // the authentication record, and the bytes they were decoded from.
    std::vector<QhbLiveConf> liveConf;
    std::string liveConfBody;
    std::string head;  // the header's bytes as received (16, 24 or 72)
};

// One reply packet.
struct QhbPacket {
    int code = 0;             // reply code (the header's opcode)
    std::string body;         // encoded reply body
    std::uint32_t flags = 0;  // flag word bits below the two top ones
    // The header's reserved0 bits: at version 34 they tell which later
    // fields a job record carries (as encodeJobRecord reports them).
    std::uint16_t reserved0 = 0;
};

// What the daemon does with one request.
struct QhbAction {
    enum Kind {
        Reply,   // send packets (default: one packet with code and body)
        Drop,    // close the connection without answering
        Silent,  // never answer; keep the connection until the peer closes
    };
    Kind kind = Reply;
    int code = 0;
    std::string body;
    int delayMs = 0;                 // pause before answering
    std::vector<QhbPacket> packets;  // when not empty, sent instead of {code, body}
};

// Action builders.
QhbAction replyWith(int code, std::string body = {}, int delayMs = 0);
QhbAction replyPackets(std::vector<QhbPacket> packets, int delayMs = 0);
QhbAction dropConnection();
QhbAction neverAnswer();

// Where the answer to a request is cut: inside one of its packets (0 = the
// first), right after that packet's header, half-way through its body or
// one byte before its end, or right before the packet (before packet 0: no
// byte of the answer, after the handshake; before packet K + 1: between
// packets K and K + 1).  At the cut the connection closes, or with `stall`
// nothing more is sent and the connection stays open until the client
// closes it or the daemon stops.  The first `afterAnswers` answers to the
// opcode go whole.
struct QhbCut {
    enum Kind { AfterHeader, InsideBody, OneByteShort, BeforePacket };
    Kind kind = AfterHeader;
    int packet = 0;
    bool stall = false;
    int afterAnswers = 0;
};

constexpr int QHB_ANY_OPCODE = -1;

// The bytes of the answer sent before the cut (-1: the answer has no such
// packet, so it goes whole).
long long qhbCutOffset(const std::vector<QhbPacket> &packets, const QhbCut &cut);

// Answers one request: fills the packets to send (none: close the connection).
using QhbHandler = std::function<std::vector<QhbPacket>(const QhbSeen &req)>;

class FakeQhb {
  public:
    // port 0 picks a free one; the daemon stops when destroyed, or after
    // lifetimeMs if a test never ends it (by default the longest time-out a
    // test has).
    explicit FakeQhb(int port = 0, int lifetimeMs = 120000);
    ~FakeQhb();
    FakeQhb(const FakeQhb &) = delete;
    FakeQhb &operator=(const FakeQhb &) = delete;

    int port() const { return port_; }  // host order
    bool ok() const { return listen_ >= 0; }

    // The reply codes of the next handshakes, in order; after them 1023.
    // A code of -1 drops the connection instead, -2 never answers.
    void scriptHandshake(std::vector<int> codes);
    // The actions for the next requests of an opcode, in order; after them
    // the handler, else reply code 0 with no body.
    void script(int opcode, std::vector<QhbAction> actions);
    // The same action for the next n requests of the opcode (n < 0: all).
    void scriptRepeat(int opcode, const QhbAction &action, int n);
    // Answers an opcode through a handler once its script is used up.
    void setHandler(int opcode, QhbHandler handler);
    // Requests of the opcode are followed by an extra block (4-byte
    // big-endian length and bytes).
    void expectExtra(int opcode);

    // How the answers to requests are written from now on; offsets count
    // the bytes of all packets of one answer.  The handshake's answer is
    // only cut into pieces, never stalled or closed.
    void setDelivery(const Delivery &how);
    // Every answer to requests of the opcode is cut as given from now on
    // (the other delivery settings still apply to the bytes before the cut);
    // QHB_ANY_OPCODE cuts the answers to every opcode without a cut of its
    // own, its afterAnswers counting the answers to all of them.
    void cutAnswers(int opcode, const QhbCut &cut);

    std::vector<QhbSeen> requests() const;
    int count(int opcode) const;
    int handshakes() const;
    int connections() const;
    void stop();

  private:
    void run();
    void serve(int fd, int conn);
    bool nextAction(int opcode, QhbAction *action);
    bool readExactly(int fd, char *buf, int n);
    bool waitUntil(std::chrono::steady_clock::time_point until);
    Delivery answerDelivery(int opcode, const std::vector<QhbPacket> &packets);

    int port_ = 0;
    int listen_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mu_;
    std::deque<int> handshakeCodes_;
    std::map<int, std::deque<QhbAction>> scripts_;
    std::map<int, std::pair<QhbAction, int>> repeats_;
    std::map<int, QhbHandler> handlers_;
    std::map<int, bool> extra_;
    Delivery delivery_;
    std::map<int, QhbCut> cuts_;
    std::map<int, int> answered_;  // answers given so far, by opcode and in all
    std::vector<QhbSeen> seen_;
    int handshakes_ = 0;
    int connections_ = 0;
    std::vector<std::thread> workers_;
    std::thread thread_;
};

// An encoded reply: a header in the local checking mode and the body.
std::string qhbReplyBytes(const QhbPacket &packet);

// The reply to the host query (opcode 5) of numHosts synthetic hosts
// ("host0000000" ...) with nIdx load indices each, as a version-34 master
// writes it (reply code 0, the header bits its encoder sets); an empty body
// when it cannot be encoded.
QhbPacket syntheticHostsReply(int numHosts, int nIdx);
// A handler that answers every host query with that reply, made once.
QhbHandler syntheticHostsHandler(int numHosts, int nIdx);

// The external-scheduler information request and the job file request.
constexpr int QHB_EXTSCH_INFO = 80;
constexpr int QHB_JOB_FILE = 138;

// The body of an external-scheduler information reply at the version,
// holding the jobs of a fixture file (the format is described in
// tests/fixtures/extsched/info_reply.txt); "" when the file cannot be read,
// a line does not parse, or the reply does not encode.
std::string extschInfoReplyBody(const std::string &path, int version = ZQV_HDR_VERSION);

// The host-attribute requests: create or delete (233) and show (234).
constexpr int QHB_HOST_ATTR = 233;
constexpr int QHB_HOST_ATTR_INFO = 234;

// The body of a host-attribute refusal naming an attribute and a host (null:
// not named); "" when it does not encode.
std::string attrErrReplyBody(const char *attrName, const char *hostName);
// The body of a host-attribute show reply holding the attributes of a
// fixture file (the format is described in tests/fixtures/hostattr/
// info_reply.txt); "" when the file cannot be read, a line does not parse,
// or the reply does not encode.
std::string attrInfoReplyBody(const std::string &path);

// ---- Job submission (opcode 1) ----

constexpr int QHB_SUBMIT = 1;

// A recorded submission request decoded with the library's codecs: the
// header, the authentication record and the wire request (released with the
// object).  When its extsched holds a framed digest, the digest is checked
// again with the key setting of this process (the same one the library
// reads), and extsched is given back its own text.
class SubmitSeen {
  public:
    explicit SubmitSeen(const QhbSeen &seen);
    ~SubmitSeen();
    SubmitSeen(const SubmitSeen &) = delete;
    SubmitSeen &operator=(const SubmitSeen &) = delete;

    bool ok = false;  // header, authentication and request all decoded
    ZQVHeader hdr{};
    zqvAuth auth{};
    submitReq req{};
    std::string extschedSent;   // the extsched text as it travelled
    bool digestFramed = false;  // it held a framed digest
    bool digestMatch = false;   // and the digest recomputed here agreed
    std::string ownExtsched;    // the request's own text inside the frame

    // The job file text up to its terminating zero, and the bytes after it.
    std::string jobFileText() const;
    std::string jobFileEData() const;
};

// The body of a submission reply: job ID, queue, item and text, encoded at
// the version; "" when it does not encode.
std::string submitReplyBody(std::int64_t jobId, const std::string &queue, const std::string &text,
                            int item, int version = ZQV_HDR_VERSION);
// ---- Pack submission (opcode 134) ----

constexpr int QHB_SUBMIT_PACK = 134;

// A recorded pack submission decoded with the library's codecs: the header,
// the authentication record and every wire request (released with the
// object).
class PackSubmitSeen {
  public:
    explicit PackSubmitSeen(const QhbSeen &seen);
    ~PackSubmitSeen();
    PackSubmitSeen(const PackSubmitSeen &) = delete;
    PackSubmitSeen &operator=(const PackSubmitSeen &) = delete;

    bool ok = false;  // header, authentication and every request decoded
    ZQVHeader hdr{};
    zqvAuth auth{};
    packSubmitReq pack{};
};

// The master's answer to one job of a pack: its reply code and the reply
// record (job ID, queue, item, text).
struct PackJobAnswer {
    int code = 0;
    std::int64_t jobId = 0;
    std::string queue;
    std::string text;
    int item = 0;
};

// The body of a pack submission reply holding one entry per answer, in
// order, encoded at the version; "" when it does not encode.
std::string packSubmitReplyBody(const std::vector<PackJobAnswer> &answers,
                                int version = ZQV_HDR_VERSION);
// A handler that accepts every job of each pack into the queue, the job IDs
// counting up from firstJobId over all packs it answers.  It reads only the
// number of jobs, so that large packs cost the daemon little.
QhbHandler packAcceptAllHandler(std::int64_t firstJobId, const std::string &queue);

// Live change requests: one change (136) and a list (137).
constexpr int QHB_LIVE_CONF = 136;
constexpr int QHB_LIVE_CONF_LIST = 137;

// An answer with the reply code and a reply text as its body (the codes
// whose body is a text: 0 for a list, 430, 431, 432, 453, 220, 815 to 828).
QhbAction liveConfReply(int code, const std::string &text);

// ---- Reservations ----

// Decodes a recorded request's authentication record and then its body
// into rec with the codec; false when either does not decode (rec then
// holds nothing).
template <typename Rec>
bool decodeQhbBody(const QhbSeen &seen, bool_t (*codec)(XDR *, Rec *, ZQVHeader *), Rec *rec) {
    std::string body = seen.body;
    ZQVHeader hdr = seen.hdr;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    bool ok = xdr_zqvAuth(&xdrs, &auth, &hdr);
    xdr_freeWith_(xdr_zqvAuth, &auth, &hdr);
    ok = ok && codec(&xdrs, rec, &hdr);
    xdr_destroy(&xdrs);
    if (!ok)
        xdr_freeWith_(codec, rec, &hdr);
    return ok;
}

// The reservations, policies and pools the daemon answers from.  The add
// request creates "<first user>#<n>" (or "system#<n>") with n counting
// from nextId; removing or modifying an id it does not hold is answered
// with 191; a policy name it does not hold with 208 and that name's
// position.
struct QhbRsvFixture {
    std::vector<std::string> rsvIds{"alice#1", "bob#2"};
    std::vector<std::string> policies{"policyA", "policyB"};
    std::vector<std::string> pools{"pool1", "pool2"};
    int nextId = 3;
};

// Serves the reservation requests 45, 46, 47, 48, 125 and 135 from the
// fixture, which they change; the returned state stays shared with the
// daemon's handlers (lock its mutex to read it while the daemon runs).
struct QhbRsvState {
    std::mutex mu;
    QhbRsvFixture fixture;
};
std::shared_ptr<QhbRsvState> serveReservations(FakeQhb &qhb, QhbRsvFixture fixture = {});

}  // namespace fakes
