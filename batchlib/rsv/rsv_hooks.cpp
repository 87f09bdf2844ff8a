// The reservation hook table and the helpers that go through it.
#include "batchlib/rsv/rsv_hooks.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log_class.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/records/rsv_entry.h"

namespace {
// Keeps the one table of daemon callbacks and wraps their use so that an unset slot has a
// fallback: calloc and strdup for memory, null for the lookups, 100 for the limit. The table
// starts empty, so the helpers work before Rsv_setHooks is called. Rsv_getHooks hands out the live
// table, so a change made through it takes effect at the next helper call.
RsvHooks rsvHookTable{};
}  // namespace

void Rsv_setHooks(const RsvHooks *hooks) {
    // Null puts the table back to its empty state, and with it all the fallbacks.
    rsvHookTable = hooks != nullptr ? *hooks : RsvHooks{};
}

RsvHooks *Rsv_getHooks() {
    return &rsvHookTable;
}

void *rsvAlloc(std::size_t count, std::size_t size, const char *tag) {
    // calloc may return null for a zero count, which callers would take for a lack of memory, so
    // at least one element is requested.
    if (count == 0)
        count = 1;
    if (rsvHookTable.alloc != nullptr)
        return rsvHookTable.alloc(count, size, tag);
    return std::calloc(count, size);
}

char *rsvStrDup(const char *text) {
    if (text == nullptr)
        return nullptr;
    if (rsvHookTable.strDup != nullptr)
        return rsvHookTable.strDup(text);
    return strdup(text);
}

RsvHostData *rsvHostData(const char *host) {
    if (host == nullptr || rsvHookTable.getHostData == nullptr)
        return nullptr;
    return rsvHookTable.getHostData(host);
}

RsvJobData *rsvJobData(std::int64_t jobKey) {
    if (rsvHookTable.getJob == nullptr)
        return nullptr;
    return rsvHookTable.getJob(jobKey);
}

char *rsvOfficialName(const char *host) {
    if (host == nullptr || rsvHookTable.officialName == nullptr)
        return nullptr;
    return rsvHookTable.officialName(host);
}

int rsvHostSlots(const RsvHostData *hd) {
    if (hd == nullptr)
        return 0;
    // With maxJobs at 2147483647 and numCPUs at 8 the host has 8 slots; with maxJobs at 4 it has
    // 4.
    return hd->maxJobs == 2147483647 ? hd->numCPUs : hd->maxJobs;
}

int rsvLimit() {
    const int limit = rsvHookTable.rsvLimit != nullptr ? rsvHookTable.rsvLimit() : 0;
    // The ends of the range count as valid: 1 and 10000 are kept, while 0 and 10001 both become
    // 100.
    return limit < 1 || limit > 10000 ? 100 : limit;
}

bool rsvIsHostRsv(const RsvEnt *ent) {
    return ent != nullptr && (ent->options & 0x4) == 0 && ent->rsvUnit != nullptr &&
           strcasecmp(ent->rsvUnit, "host") == 0;
}

bool rsvReqIsHostRsv(const rsvAddReq *req) {
    return req != nullptr && (req->options & 0x4) == 0 && req->rsvUnit != nullptr &&
           strcasecmp(req->rsvUnit, "host") == 0;
}

bool rsvIdIsRemote(const char *rsvId) {
    return rsvId != nullptr && std::strchr(rsvId, '@') != nullptr;
}

bool rsvSetText(char **text, const char *value) {
    char *copy = nullptr;
    if (value != nullptr) {
        // The copy is made before the old text is freed, so a failure leaves the old text in place
        // and value may even point into it.
        copy = rsvStrDup(value);
        if (copy == nullptr)
            return false;
    }
    std::free(*text);
    *text = copy;
    return true;
}

bool rsvDebugOn(bool trace) {
    return logClassOn(LC_ADVRSV) || (trace && logClassOn(LC_TRACE));
}
