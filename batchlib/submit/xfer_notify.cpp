#include "batchlib/submit/xfer_notify.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/client/job_text.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/option_frame.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/res_req_merge.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/transport/errors.h"

namespace {

// The entry array that requests point at, and its capacity.
xfRequest *xfArray = nullptr;
int xfCapacity = 0;

// The operators, tried in this order anywhere in the -f text; the
// first one found wins.  Bits 0 refuse the operator.
struct xfOperatorRow {
    const char *text;
    std::uint32_t bits;
};
const xfOperatorRow kXfOperators[] = {
    {"<<", XF_OP_EXEC2SUB_APPEND | XF_OP_EXEC2SUB},
    {"><", XF_OP_SUB2EXEC | XF_OP_EXEC2SUB},
    {"<>", XF_OP_SUB2EXEC | XF_OP_EXEC2SUB},
    {">>", 0},
    {"<", XF_OP_EXEC2SUB},
    {">", XF_OP_SUB2EXEC},
};

const char *const kNotifyEvents[] = {"start", "exit", "done", "suspend"};

bool xfIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void xfMemFail(char **msgBuf, const char *call) {
    zjqerrno = ZJQE_NO_MEM;
    if (msgBuf != nullptr && *msgBuf != nullptr)
        subOptReportTo(msgBuf, "%s: %s() failed, %s.", "parseXF", call, zjq_errmsg());
    else
        zjq_printerrNoNewline("Unable to allocate memory for -f option");
}

void xfBadOperator(char **msgBuf, const char *op, const char *spec) {
    subOptReportTo(msgBuf, "Invalid file operation \"%s\" specification in -f \"%s\"", op, spec);
}

void xfBadLocal(char **msgBuf, const char *spec) {
    subOptReportTo(msgBuf, "Invalid local file specification in -f \"%s\"", spec);
}

}  // namespace

int parseXF(submitJobReq *req, const char *spec, char **msgBuf) {
    if (req == nullptr || spec == nullptr)
        return -1;
    if (xfArray == nullptr || (packMode == 1 && req->nxf == 0)) {
        // In a pack file each request gets an array of its own; the one
        // before stays with the request that holds it.
        auto *fresh = static_cast<xfRequest *>(std::calloc(XF_ARRAY_STEP, sizeof(xfRequest)));
        if (fresh == nullptr) {
            xfMemFail(msgBuf, "malloc");
            return -1;
        }
        xfArray = fresh;
        xfCapacity = XF_ARRAY_STEP;
    }
    req->xf = xfArray;

    const std::string text(spec);
    const xfOperatorRow *op = nullptr;
    std::size_t at = std::string::npos;
    for (const xfOperatorRow &row : kXfOperators) {
        at = text.find(row.text);
        if (at != std::string::npos) {
            op = &row;
            break;
        }
    }
    if (op == nullptr) {
        xfBadOperator(msgBuf, "", spec);
        return -1;
    }
    if (op->bits == 0) {
        xfBadOperator(msgBuf, op->text, spec);
        return -1;
    }
    std::string local = text.substr(0, at);
    const std::size_t remoteAt = at + std::strlen(op->text);
    const bool hasRemote = remoteAt < text.size();
    std::string remote = hasRemote ? text.substr(remoteAt) : std::string();
    if (local.find('>') != std::string::npos || remote.find_first_of("<>") != std::string::npos) {
        xfBadOperator(msgBuf, op->text, spec);
        return -1;
    }
    if (local.empty()) {
        xfBadLocal(msgBuf, spec);
        return -1;
    }
    std::uint32_t bits = op->bits;
    if (local.back() == '@') {
        bits |= XF_OP_URL;
        local.back() = ' ';
    }
    if (!xfIsWhite(local.back())) {
        xfBadOperator(msgBuf, op->text, spec);
        return -1;
    }
    trimWhiteSpace(local.data());
    local.resize(std::strlen(local.c_str()));
    if (local.empty()) {
        xfBadLocal(msgBuf, spec);
        return -1;
    }
    if (hasRemote) {
        if (!xfIsWhite(remote.front())) {
            xfBadOperator(msgBuf, op->text, spec);
            return -1;
        }
        trimWhiteSpace(remote.data());
        remote.resize(std::strlen(remote.c_str()));
    }
    if (remote.empty())
        remote = local;

    if (xfCapacity < req->nxf + 1) {
        const int grown = xfCapacity + XF_ARRAY_STEP;
        auto *next = static_cast<xfRequest *>(myrealloc(xfArray, grown * sizeof(xfRequest)));
        if (next == nullptr) {
            xfMemFail(msgBuf, "myrealloc");
            return -1;
        }
        std::memset(next + xfCapacity, 0, XF_ARRAY_STEP * sizeof(xfRequest));
        xfArray = next;
        xfCapacity = grown;
        req->xf = xfArray;
    }
    xfRequest &entry = xfArray[req->nxf];
    entry.subFn = reallocStrCopy(entry.subFn, local.c_str());
    entry.execFn = reallocStrCopy(entry.execFn, remote.c_str());
    if (entry.subFn == nullptr || entry.execFn == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        zjq_printerrNoNewline("Unable to allocate memory");
        return -1;
    }
    entry.options = bits;
    req->nxf++;
    return 0;
}

char *checkNotificationStatus(const char *text) {
    if (text == nullptr)
        return nullptr;
    char *copy = putstr_(text);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "checkNotificationStatus()");
        return nullptr;
    }
    std::string list;
    bool seen[std::size(kNotifyEvents)] = {};
    char *cursor = copy;
    for (char *word = getNextWordBracket(&cursor); word != nullptr;
         word = getNextWordBracket(&cursor)) {
        std::size_t k = 0;
        while (k < std::size(kNotifyEvents) && strcasecmp(word, kNotifyEvents[k]) != 0) k++;
        if (k == std::size(kNotifyEvents)) {
            std::free(copy);
            return nullptr;
        }
        if (!seen[k]) {
            seen[k] = true;
            list += kNotifyEvents[k];
            list += ' ';
        }
    }
    std::free(copy);
    if (list.empty())
        return nullptr;
    list.pop_back();
    char *result = static_cast<char *>(std::malloc(list.size() + 1));
    if (result == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "checkNotificationStatus()");
        return nullptr;
    }
    std::memcpy(result, list.c_str(), list.size() + 1);
    return result;
}
