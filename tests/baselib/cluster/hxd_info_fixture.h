// Test set-up of the cluster- and host-information calls: the load daemon
// fixture with canned host names (myhost is the local host; h1, h2, h3 and
// localhost resolve), and a test daemon that answers the cluster-list,
// cluster, host-information, definitions and model requests from a small
// text fixture, encoding its replies with the library's own record codecs.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/zan_header.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/test_paths.h"

namespace infofix {

struct ClusterRow {
    std::string name;
    std::string master;
    int status = 0;
    int resMask = 0;
    int typeMask = 0;
    int modelMask = 0;
    std::vector<std::pair<std::string, int>> admins;
};

struct HostRow {
    std::string name;
    int type = 0;
    int model = 0;
    int resMask = 0;
    int flags = 0;
    std::string window;  // "-" for none
    std::string addr;
};

// What the fixture file describes.
struct Info {
    std::vector<std::string> res;
    std::vector<std::string> types;
    std::vector<std::string> models;
    std::vector<float> factors;
    std::vector<ClusterRow> clusters;
    std::vector<HostRow> hosts;
};

inline int number(const std::string &s) {
    return static_cast<int>(std::stol(s, nullptr, 0));
}

// Reads tests/fixtures/hxd/info/<name>.
inline Info load(const std::string &name) {
    Info info;
    std::ifstream in(fixturePath("hxd/info/" + name));
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string kind;
        if (!(w >> kind) || kind[0] == '#')
            continue;
        if (kind == "resource") {
            info.res.emplace_back();
            w >> info.res.back();
        } else if (kind == "type") {
            info.types.emplace_back();
            w >> info.types.back();
        } else if (kind == "model") {
            std::string m;
            float f = 1;
            w >> m >> f;
            info.models.push_back(m);
            info.factors.push_back(f);
        } else if (kind == "cluster") {
            ClusterRow c;
            std::string st, rm, tm, mm, admins;
            w >> c.name >> c.master >> st >> rm >> tm >> mm >> admins;
            c.status = number(st);
            c.resMask = number(rm);
            c.typeMask = number(tm);
            c.modelMask = number(mm);
            std::istringstream a(admins == "-" ? "" : admins);
            std::string one;
            while (std::getline(a, one, ',')) {
                auto colon = one.find(':');
                c.admins.emplace_back(one.substr(0, colon), number(one.substr(colon + 1)));
            }
            info.clusters.push_back(c);
        } else if (kind == "host") {
            HostRow h;
            std::string t, m, r, f;
            w >> h.name >> t >> m >> r >> f >> h.window >> h.addr;
            h.type = number(t);
            h.model = number(m);
            h.resMask = number(r);
            h.flags = number(f);
            info.hosts.push_back(h);
        }
    }
    return info;
}

// A name table over the fixture's names (valid while both live).
struct WireTable {
    infoNameTable table{};
    std::vector<char *> res;

    explicit WireTable(Info &info) {
        for (std::string &r : info.res) res.push_back(r.data());
        table.resCount = static_cast<int>(res.size());
        table.resNameList = res.data();
        table.typeCount = static_cast<int>(info.types.size());
        for (int i = 0; i < table.typeCount; ++i) table.typeNameList[i] = info.types[i].data();
        table.modelCount = static_cast<int>(info.models.size());
        for (int i = 0; i < table.modelCount; ++i) {
            table.modelNameList[i] = info.models[i].data();
            table.modelCpuFactors[i] = info.factors[i];
        }
    }
};

// Encodes a record with its codec, as a peer of the current version sends it.
template <typename T>
std::string encode(T *rec, bool_t (*fn)(XDR *, T *, ZQVHeader *)) {
    std::string buf(1 << 20, '\0');
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ZQVHeader hdr{};
    hdr.version = 34;
    bool ok = fn(&x, rec, &hdr);
    EXPECT_TRUE(ok);
    buf.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return buf;
}

// Decodes a request body received by the daemon; false when it fails.
template <typename T>
bool decode(const std::string &body, T *rec, bool_t (*fn)(XDR *, T *, ZQVHeader *)) {
    std::string copy = body;
    XDR x;
    xdrmem_create(&x, copy.data(), static_cast<u_int>(copy.size()), XDR_DECODE);
    ZQVHeader hdr{};
    hdr.version = 34;
    bool ok = fn(&x, rec, &hdr);
    xdr_destroy(&x);
    return ok;
}

template <typename T>
void release(T *rec, bool_t (*fn)(XDR *, T *, ZQVHeader *)) {
    XDR x{};
    x.x_op = XDR_FREE;
    fn(&x, rec, nullptr);
}

// A stream responder on 127.0.0.1 that answers every request with one reply
// code and body (raw bytes) and then closes the connection itself.  The test daemon
// keeps stream connections open and reads the client's close with the
// library's header reader from its own thread, which may overwrite the
// process-wide error number after a failed call has set it; this responder
// runs no library reader after replying, so the number a failed stream call
// leaves is the call's own.
class CodeResponder {
  public:
    explicit CodeResponder(int code, std::string body = "") : code_(code), body_(std::move(body)) {
        sock_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (sock_ < 0 || bind(sock_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(sock_, 8) != 0 || getsockname(sock_, reinterpret_cast<sockaddr *>(&a), &len))
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CodeResponder() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (sock_ >= 0)
            close(sock_);
    }
    CodeResponder(const CodeResponder &) = delete;
    CodeResponder &operator=(const CodeResponder &) = delete;

    int port() const { return port_; }
    int served() const { return served_; }

  private:
    static bool readAll(int c, char *buf, size_t n) {
        while (n > 0) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                return false;
            ssize_t got = recv(c, buf, n, 0);
            if (got <= 0)
                return false;
            buf += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    void serve(int c) {
        std::string hbuf(static_cast<size_t>(getHdrSize_()), '\0');
        if (!readAll(c, hbuf.data(), hbuf.size()))
            return;
        XDR x;
        xdrmem_create(&x, hbuf.data(), static_cast<u_int>(hbuf.size()), XDR_DECODE);
        ZQVHeader req{};
        bool ok = xdr_ZANHeader(&x, &req);
        xdr_destroy(&x);
        std::string body(ok && req.length < 0x100000 ? req.length : 0, '\0');
        if (!ok || !readAll(c, body.data(), body.size()))
            return;
        std::string out(body_.size() + 1024, '\0');
        xdrmem_create(&x, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        ZQVHeader h;
        initZANHeader(&h);
        h.opcode = static_cast<std::int16_t>(code_);
        h.refcode = req.refcode;
        auto raw = [](XDR *xdrs, void *b, ZQVHeader *) -> bool_t {
            auto *text = static_cast<std::string *>(b);
            return text->empty() ||
                   XDR_PUTBYTES(xdrs, text->data(), static_cast<u_int>(text->size()));
        };
        ok = xdr_encodeMsg_ZAN(&x, &body_, &h, raw, 0, nullptr);
        out.resize(ok ? xdr_getpos(&x) : 0);
        xdr_destroy(&x);
        ++served_;
        send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }

    void run() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p{sock_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            int c = accept(sock_, nullptr, nullptr);
            if (c < 0)
                continue;
            serve(c);
            close(c);
        }
    }

    int code_;
    std::string body_;
    int sock_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// The number of load indices of the host-information replies.
constexpr int LOAD_INDICES = 2;

class InfoTest : public HxdTest {
  protected:
    void SetUp() override {
        HxdTest::SetUp();
        fake::install();
        fake::forward()["localhost"] = {"localhost", {"127.0.0.1"}};
        fake::forward()["myhost"] = {"myhost", {"127.0.0.1"}};
        fake::forward()["h1"] = {"h1", {"127.0.0.11"}};
        fake::forward()["h2"] = {"h2", {"127.0.0.12"}};
        fake::forward()["h3"] = {"h3", {"127.0.0.13"}};
        info = load("cluster.txt");
        hxd->setMaster("localhost", hxd->port());
        hxd->setHandler(HXD_CLUSTER_NAMES, [this](const fakes::HxdSeen &, std::string &body) {
            std::vector<char *> names;
            for (std::string &n : knownClusters) names.push_back(n.data());
            clusterNameList list{static_cast<int>(names.size()), names.data()};
            body = encode(&list, xdr_clusterNameList);
            return 1;
        });
        hxd->setHandler(HXD_CLUSTER_INFO, [this](const fakes::HxdSeen &, std::string &body) {
            body = clusterReply();
            return 1;
        });
        hxd->setHandler(HXD_GET_HOSTINFO, [this](const fakes::HxdSeen &req, std::string &body) {
            body = hostReply(req);
            return 1;
        });
    }

    void TearDown() override {
        responder.reset();
        hxd.reset();
        HxdTest::TearDown();
        setResolverOps(nullptr);
    }

    // The cluster reply of the fixture's clusters, each passed through
    // clusterTweak when it is set.
    std::string clusterReply() {
        WireTable t(info);
        std::vector<clusterWireRec> recs(info.clusters.size());
        std::vector<std::vector<char *>> adminNames(recs.size());
        std::vector<std::vector<int>> adminIds(recs.size());
        for (size_t i = 0; i < recs.size(); ++i) {
            const ClusterRow &c = info.clusters[i];
            clusterWireRec &r = recs[i];
            std::snprintf(r.clusterName, sizeof r.clusterName, "%s", c.name.c_str());
            std::snprintf(r.masterName, sizeof r.masterName, "%s", c.master.c_str());
            std::snprintf(r.extName, sizeof r.extName, "ext%zu", i);
            r.status = c.status;
            r.int2 = 2;
            r.int3 = 3;
            r.int4 = 4;
            r.int11 = 11;
            r.resClass = c.resMask;
            r.typeClass = c.typeMask;
            r.modelClass = c.modelMask;
            for (const auto &a : c.admins) {
                adminNames[i].push_back(const_cast<char *>(a.first.c_str()));
                adminIds[i].push_back(a.second);
            }
            r.nAdmins = static_cast<int>(c.admins.size());
            r.admins = adminNames[i].data();
            r.adminIds = adminIds[i].data();
            r.extText = const_cast<char *>("text");
            std::snprintf(r.extName2, sizeof r.extName2, "second");
            std::snprintf(r.extName3, sizeof r.extName3, "third");
            if (clusterTweak)
                clusterTweak(r);
        }
        clusterInfoReply reply{static_cast<int>(recs.size()), &t.table, recs.data()};
        return encode(&reply, xdr_clusterInfoReply);
    }

    // The host reply: the listed hosts of the request (every host when it
    // lists none), each passed through hostTweak when it is set.
    std::string hostReply(const fakes::HxdSeen &req) {
        decisionReq dr{};
        std::vector<const HostRow *> rows;
        if (decode(req.body, &dr, xdr_decisionReq) && dr.ofWhat == DECISION_LISTED_HOSTS) {
            for (int i = 1; i < dr.numPrefs; ++i)
                for (const HostRow &h : info.hosts)
                    if (h.name == dr.preferredHosts[i])
                        rows.push_back(&h);
        } else {
            for (const HostRow &h : info.hosts) rows.push_back(&h);
        }
        release(&dr, xdr_decisionReq);
        WireTable t(info);
        std::vector<shortHInfo> recs(rows.size());
        std::vector<float> thresholds = {1.5f, 2.5f};
        std::vector<std::string> windows(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const HostRow &h = *rows[i];
            shortHInfo &r = recs[i];
            std::snprintf(r.hostName, sizeof r.hostName, "%s", h.name.c_str());
            r.hostType = h.type;
            r.hostModel = h.model;
            r.limit1 = 1;
            r.limit2 = 2;
            r.limit3 = 3;
            r.limit4 = 4;
            r.limit5 = 5;
            r.resClass = h.resMask;
            windows[i] = h.window;
            r.windows = windows[i].data();
            r.busyThreshold = thresholds.data();
            r.flags = h.flags;
            r.extInt1 = 101;
            r.extInt2 = 102;
            r.extInt3 = 103;
            r.extInt4 = 104;
            r.extInt5 = 105;
            r.extInt6 = 106;
            r.extInt7 = 107;
            r.timeValue = 1700000000 + static_cast<time_t>(i);
            sockaddr_pton(&r.hostAddr, h.addr.c_str());
            if (hostTweak)
                hostTweak(r);
        }
        hostInfoReply reply{static_cast<int>(recs.size()), LOAD_INDICES, &t.table, recs.data()};
        std::string body = encode(&reply, xdr_hostInfoReply);
        if (hostCleanup)
            for (shortHInfo &r : recs) hostCleanup(r);
        return body;
    }

    // Sends the following stream calls to a responder that answers with the
    // reply code and body: the call layer forgets its stream target and
    // finds the responder as the master's stream port.
    void streamAnswersWith(int code, const std::string &body = "") {
        responder.reset();
        resetHxdCallState_();
        resetHxdExchangeState_();
        responder = std::make_unique<CodeResponder>(code, body);
        ASSERT_GT(responder->port(), 0);
        hxd->setMaster("localhost", responder->port());
    }

    // Sends the following stream calls to the test daemon again.
    void streamToDaemon() {
        responder.reset();
        resetHxdCallState_();
        resetHxdExchangeState_();
        hxd->setMaster("localhost", hxd->port());
    }

    // The bodies of the requests of one code that the daemon received.
    std::vector<std::string> bodies(int opcode) const {
        std::vector<std::string> out;
        for (const fakes::HxdSeen &s : hxd->requests())
            if (s.opcode == opcode)
                out.push_back(s.body);
        return out;
    }

    Info info;
    std::unique_ptr<CodeResponder> responder;
    std::vector<std::string> knownClusters = {"clusterA"};
    std::function<void(clusterWireRec &)> clusterTweak;
    std::function<void(shortHInfo &)> hostTweak;
    std::function<void(shortHInfo &)> hostCleanup;
};

}  // namespace infofix
