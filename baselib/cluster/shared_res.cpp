// Shared-resource records and the shared-resource query of the
// load-information daemon.
#include "baselib/cluster/shared_res.h"

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "winlib/qwz_errno.h"

// ---- Records ----

namespace {

// hostCount decides how many names are freed, so it must match the slots that are really filled.
// The fields are reset afterwards, which makes a second release of the same instance harmless.
void releaseInstance(sharedRsrcInstance *inst) {
    std::free(inst->valueText);
    inst->valueText = nullptr;
    if (inst->hostNames != nullptr) {
        for (int i = 0; i < inst->hostCount; ++i) std::free(inst->hostNames[i]);
        std::free(inst->hostNames);
    }
    inst->hostNames = nullptr;
    inst->hostCount = 0;
}

void releaseEntry(sharedRsrcEnt *ent) {
    std::free(ent->resName);
    ent->resName = nullptr;
    if (ent->instanceList != nullptr) {
        for (int i = 0; i < ent->instanceCount; ++i) releaseInstance(&ent->instanceList[i]);
        std::free(ent->instanceList);
    }
    ent->instanceList = nullptr;
    ent->instanceCount = 0;
}

// Adapts the instance codec to the callback form xdr_arrayElement takes; the context argument is
// not used.
bool_t instanceElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *) {
    return xdr_sharedRsrcInstance(xdrs, static_cast<sharedRsrcInstance *>(elem), hdr);
}

}  // namespace

bool_t xdr_sharedRsrcInstance(XDR *xdrs, sharedRsrcInstance *inst, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || inst == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            releaseInstance(inst);
            return TRUE;
        case XDR_ENCODE:
            // A count without an array is refused before the first byte is written, so this case
            // leaves nothing partial in the stream.
            if (inst->hostCount < 0 || (inst->hostCount > 0 && inst->hostNames == nullptr))
                return FALSE;
            return xdr_dynString(xdrs, &inst->valueText) && xdr_int(xdrs, &inst->hostCount) &&
                   xdr_strArray(xdrs, inst->hostNames, SHARED_RES_HOST_MAX, inst->hostCount);
        case XDR_DECODE:
            break;
    }
    // Old pointers are overwritten, not freed: a record that still owns memory must go through
    // free mode before it is decoded into again.
    inst->valueText = nullptr;
    inst->hostNames = nullptr;
    inst->hostCount = 0;
    int count = 0;
    // Each name takes at least its 4-byte length word, which is the size the count is checked with
    // before it sizes an allocation.
    if (!xdr_dynString(xdrs, &inst->valueText) || !xdr_int(xdrs, &count) ||
        !xdrCountOk_(xdrs, count, 4))
        return FALSE;
    if (count > 0) {
        inst->hostNames =
            static_cast<char **>(std::calloc(static_cast<size_t>(count), sizeof(char *)));
        if (inst->hostNames == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return FALSE;
        }
        if (!xdr_strArray(xdrs, inst->hostNames, SHARED_RES_HOST_MAX, count)) {
            // hostCount is still 0 here, so a later release of this instance frees valueText and
            // looks for no names.
            std::free(inst->hostNames);
            inst->hostNames = nullptr;
            return FALSE;
        }
    }
    // Stored last, so that a decode that failed earlier never shows a count without its names.
    inst->hostCount = count;
    return TRUE;
}

bool_t xdr_sharedRsrcEnt(XDR *xdrs, sharedRsrcEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            releaseEntry(ent);
            return TRUE;
        case XDR_ENCODE:
            if (ent->instanceCount < 0 || (ent->instanceCount > 0 && ent->instanceList == nullptr))
                return FALSE;
            if (!xdr_dynString(xdrs, &ent->resName) || !xdr_int(xdrs, &ent->instanceCount))
                return FALSE;
            for (int i = 0; i < ent->instanceCount; ++i)
                if (!xdr_arrayElement(xdrs, &ent->instanceList[i], hdr, instanceElem, nullptr))
                    return FALSE;
            return TRUE;
        case XDR_DECODE:
            break;
    }
    ent->resName = nullptr;
    ent->instanceList = nullptr;
    ent->instanceCount = 0;
    int count = 0;
    // An instance element is at least its length word, a string and a count.
    if (!xdr_dynString(xdrs, &ent->resName) || !xdr_int(xdrs, &count) ||
        !xdrCountOk_(xdrs, count, 12))
        return FALSE;
    if (count > 0) {
        // The zeroed block matters: an element that fails before its own decode starts still holds
        // null pointers, and releaseInstance can run on it.
        ent->instanceList = static_cast<sharedRsrcInstance *>(
            std::calloc(static_cast<size_t>(count), sizeof(sharedRsrcInstance)));
        if (ent->instanceList == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return FALSE;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!xdr_arrayElement(xdrs, &ent->instanceList[i], hdr, instanceElem, nullptr)) {
            // The failing instance is not counted: release what it holds.
            releaseInstance(&ent->instanceList[i]);
            return FALSE;
        }
        // Counts finished instances only. With a count of 3 and a failure at index 1, instance 1
        // is released above, instanceCount stays 1, and free mode later releases instance 0 and
        // the array.
        ent->instanceCount = i + 1;
    }
    return TRUE;
}

// ---- The query ----

namespace {

constexpr int SHARED_RES_REQUEST = 14;
// Includes the terminator, so a host name may have up to 63 characters.
constexpr int HOST_NAME_LIMIT = 64;

bool firstCall = true;
// The request's names are borrowed from the caller; only the array and the
// host copy are the library's.
sharedRsrcReq query;
// Owns the entries handed to the caller until the next call releases them. Because this state is
// static, calls must not overlap.
sharedRsrcReply answer;
ZQVHeader answerHdr;

// Frees the pointer array but not the names in it, which belong to the caller or to static
// storage. It may run repeatedly, since the pointers are nulled.
void releaseQuery() {
    std::free(query.resources);
    std::free(query.hostName);
    query.resources = nullptr;
    query.hostName = nullptr;
    query.count = 0;
}

}  // namespace

sharedRsrcEnt *qwz_sharedresourceinfo(char **resources, int *count, const char *host, int options) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG1, "%s: Entering this routine...", "qwz_sharedresourceinfo");

    if (firstCall) {
        answer = {};
        query = {};
        answerHdr = {};
        firstCall = false;
    } else {
        // This comes before the argument checks, so even a call that is then refused invalidates
        // the array returned earlier.
        if (answer.count > 0 || answer.entries != nullptr) {
            XDR xfree{};
            // Only the operation is set: in free mode the entry and instance codecs return without
            // touching a stream.
            xfree.x_op = XDR_FREE;
            xdr_sharedRsrcReply(&xfree, &answer, &answerHdr);
        }
        releaseQuery();
    }

    if (count == nullptr || *count < 0 || (*count > 0 && resources == nullptr)) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }

    // A count of 0 still sends one name, so at least one slot is needed.
    int wanted = *count > 0 ? *count : 1;
    query.resources =
        static_cast<char **>(std::calloc(static_cast<size_t>(wanted), sizeof(char *)));
    if (query.resources == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    static char emptyName[1] = "";
    if (*count == 0) {
        query.resources[0] = emptyName;
        query.count = 1;
    } else {
        for (int i = 0; i < *count; ++i) {
            // Names of up to 38 characters pass. If the third name is null or too long, *count
            // becomes 2 and nothing is sent.
            if (resources[i] == nullptr || std::strlen(resources[i]) >= SHARED_RES_NAME_LIMIT) {
                releaseQuery();
                qwzerrno = QWZE_BAD_RESOURCE;
                *count = i;
                return nullptr;
            }
            query.resources[i] = resources[i];
        }
        query.count = *count;
    }

    const char *target = " ";
    char official[HOST_NAME_LIMIT];
    if (host != nullptr) {
        // The length is tested before the lookup, and the resolved name must fit the same 64
        // bytes.
        if (std::strlen(host) >= HOST_NAME_LIMIT ||
            ns_getHostNameByName_(host, official, sizeof official) == nullptr) {
            releaseQuery();
            qwzerrno = QWZE_BAD_HOST;
            return nullptr;
        }
        target = official;
    }
    // A heap copy is needed because releaseQuery frees hostName, while target points to a literal
    // or to the stack.
    if ((query.hostName = putstr_(target)) == nullptr) {
        releaseQuery();
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    query.options = options;

    int rc = callHxd_(SHARED_RES_REQUEST, &query, reinterpret_cast<ZQVBodyFunc>(xdr_sharedRsrcReq),
                      &answer, reinterpret_cast<ZQVBodyFunc>(xdr_sharedRsrcReply), nullptr,
                      HXD_OPT_TCP, &answerHdr);
    // Dropped before the result is looked at, so success and failure both leave no request behind.
    releaseQuery();
    if (rc != 0)
        return nullptr;
    *count = answer.count;
    // Ownership stays with answer; the caller must not free the array.
    return answer.entries;
}
