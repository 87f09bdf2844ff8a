// Benchmark of the client side of a list of live change requests up to its
// send: every request of the list checked as the list sender checks it
// (identity, object and action, the split of ten keys, every value through
// the value checker, the limit check), then the list encoded as request 137
// with its header.  Prints the time per request (median of the runs) and the
// peak resident size.
//
//   bench_live_requests [REQUESTS] [--runs K]
#include <rpc/xdr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/xdr/header.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_requests.h"
#include "batchlib/liveconf/live_vocab.h"
#include "bench/bench_timing.h"

namespace {

// The peak resident size of this process, in kilobytes (0 when unknown).
long peakRssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Ten keys of a limit update, varied by the request's number.
std::string limitKeys(int i) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "QUEUES=q%d q%d; USERS=u%d u%d u%d; HOSTS=h%d h%d; PER_HOST=all; "
                  "PROJECTS=p%d; SLOTS=%d; MEM=%dG; TMP=%d%%; SWP=%d; JOBS=%d",
                  i, i + 1, i, i + 1, i + 2, i, i + 3, i % 7, 10 + i % 90, 1 + i % 64, 1 + i % 100,
                  512 + i, 100 + i);
    return text;
}

struct Requests {
    std::vector<std::string> identities, keyValues;
    std::vector<liveConfReq> reqs;
    explicit Requests(int n) : identities(n), keyValues(n), reqs(n) {
        for (int i = 0; i < n; ++i) {
            identities[i] = "limit" + std::to_string(i);
            keyValues[i] = limitKeys(i);
        }
    }
    // Fresh texts for a run: the checks strip and change them.
    void reset() {
        for (std::size_t i = 0; i < reqs.size(); ++i) {
            reqs[i] = liveConfReq{};
            reqs[i].actions = LIC_ACT_UPDATE;
            reqs[i].object_type = LIC_OBJ_LIMIT;
            reqs[i].identity = identities[i].data();
            reqs[i].key_value = keyValues[i].data();
            reqs[i].seqNumber = static_cast<int>(i);
        }
    }
};

bool_t listBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_liveConfReqList(xdrs, static_cast<liveConfReqList *>(body), hdr);
}

// Checks every request and encodes the list; the number that failed.
int checkAndEncode(Requests &r, std::vector<char> &buf) {
    int failed = 0;
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    for (liveConfReq &req : r.reqs) {
        LiC_stripLeadingSeparators(req.key_value);
        sectKey *keys = nullptr;
        if (LiC_checkIdentity(&req, &reply) < 0 || !LiC_checkObjectActions(&req, &reply) ||
            LiC_parseCheckKeyValues(&req, &keys, 1, &reply) < 0)
            ++failed;
        LiC_freeKeyTable(keys);
    }
    std::free(reply);
    liveConfReqList list{static_cast<int>(r.reqs.size()), r.reqs.data()};
    const std::size_t size = static_cast<std::size_t>(xdrsize_liveConfReqList(&list)) + 256;
    if (buf.size() < size)
        buf.resize(size);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = LIC_REQ_LIVE_CONF_LIST;
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    if (!xdr_encodeMsg(&xdrs, &list, &hdr, listBody, 0, nullptr))
        ++failed;
    xdr_destroy(&xdrs);
    return failed;
}

}  // namespace

int main(int argc, char **argv) {
    int n = 1000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            n = std::atoi(argv[i]);
    }
    if (n < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_live_requests [REQUESTS] [--runs K]\n");
        return 2;
    }
    Requests r(n);
    std::vector<char> buf;
    std::vector<double> times;
    int failed = 0;
    for (int k = 0; k < runs; ++k) {
        r.reset();
        times.push_back(bench::seconds([&] { failed = checkAndEncode(r, buf); }));
    }
    const double perRequest = bench::median(times) / n;
    std::printf(
        "%d requests of 10 keys, %d runs: %.2f us a request (%.1f ms the list), "
        "%d refused, peak RSS %ld KB\n",
        n, runs, perRequest * 1e6, bench::median(times) * 1e3, failed, peakRssKb());
    return failed == 0 ? 0 : 1;
}
