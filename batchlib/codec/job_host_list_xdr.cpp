// The job host-list request codec: per-host counts travel folded into the
// host names as "name#count".
#include "batchlib/codec/job_host_list_xdr.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

// Each name travels as at least its length word.
constexpr unsigned kMinNameBytes = 4;

// The decimal value of the leading digits of text (0 when there are none),
// saturated to the int range.
int countFromText(const char *text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool encodeNames(XDR *xdrs, jobHostListReq *req) {
    if (req->numHosts > 0 && req->hostNames == nullptr)
        return false;
    char *scratch = nullptr;
    std::size_t scratchSize = 0;
    bool ok = true;
    for (int i = 0; ok && i < req->numHosts; i++) {
        char *name = req->hostNames[i];
        if (name == nullptr) {
            ok = false;
            break;
        }
        if (req->hostCounts == nullptr || req->hostCounts[i] <= 0) {
            ok = xdr_dynString(xdrs, &name);
            continue;
        }
        // Room for the name, "#", any int and the terminator.
        std::size_t need = std::strlen(name) + 102;
        if (need > scratchSize) {
            char *grown = static_cast<char *>(std::realloc(scratch, need));
            if (grown == nullptr) {
                ok = false;
                break;
            }
            scratch = grown;
            scratchSize = need;
        }
        std::snprintf(scratch, scratchSize, "%s#%d", name, req->hostCounts[i]);
        char *text = scratch;
        ok = xdr_dynString(xdrs, &text);
    }
    std::free(scratch);
    return ok;
}

bool decodeNames(XDR *xdrs, jobHostListReq *req, int count) {
    req->numHosts = 0;
    req->hostNames = nullptr;
    req->hostCounts = nullptr;
    if (count < 0 || !codecCountOk_(xdrs, count, kMinNameBytes))
        return false;
    if (count == 0)
        return true;
    char **names =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (names == nullptr)
        return false;
    int *counts = static_cast<int *>(std::calloc(static_cast<std::size_t>(count), sizeof(int)));
    if (counts == nullptr) {
        std::free(names);
        return false;
    }
    req->hostNames = names;
    req->hostCounts = counts;
    req->numHosts = count;
    for (int i = 0; i < count; i++) {
        if (!xdr_dynString(xdrs, &names[i]))
            return false;
        char *mark = std::strrchr(names[i], '#');
        if (mark != nullptr) {
            *mark = '\0';
            counts[i] = countFromText(mark + 1);
        }
    }
    return true;
}

void freeRequest(jobHostListReq *req) {
    XDR freeStream{};
    freeStream.x_op = XDR_FREE;
    for (int i = 0; req->hostNames != nullptr && i < req->numHosts; i++)
        xdr_dynString(&freeStream, &req->hostNames[i]);
    std::free(req->hostNames);
    std::free(req->hostCounts);
    req->hostNames = nullptr;
    req->hostCounts = nullptr;
    req->numHosts = 0;
}

}  // namespace

bool_t xdr_jobHostListReq(XDR *xdrs, jobHostListReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeRequest(req);
        return TRUE;
    }
    int count = req->numHosts;
    int number = 0;
    if (!xdr_int(xdrs, &count) || !xdrJobIdNumber_(xdrs, &req->jobId, &number) ||
        !xdr_int(xdrs, &req->options))
        return FALSE;
    const bool names =
        xdrs->x_op == XDR_ENCODE ? encodeNames(xdrs, req) : decodeNames(xdrs, req, count);
    return names && xdrJobIdIndex_(xdrs, &req->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8) ? TRUE
                                                                                            : FALSE;
}
