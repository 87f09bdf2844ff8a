// Pending-reason records, the job record's pending-reason members and the
// pending-reason summary on the wire.
#include "batchlib/codec/pend_reason_xdr.h"

#include <cstddef>
#include <cstdlib>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

void freeEntries(pendingReasonInfo *info) {
    if (info->entries != nullptr) {
        for (int i = 0; i < info->count; i++) {
            poolFree(info->entries[i].ids);
        }
        poolFree(info->entries);
        info->entries = nullptr;
    }
    info->count = 0;
}

}  // namespace

void freePendingReasonInfo(pendingReasonInfo *info) {
    if (info == nullptr)
        return;
    freeEntries(info);
    poolFree(info->text);
    poolFree(info);
}

bool_t xdr_reasonRefEntry(XDR *xdrs, reasonRefEntry *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        poolFree(ent->ids);
        ent->ids = nullptr;
        ent->count = 0;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    auto fail = [&] {
        if (decoding) {
            poolFree(ent->ids);
            ent->ids = nullptr;
            ent->count = 0;
        }
        return FALSE;
    };
    if (decoding)
        ent->ids = nullptr;
    if (!xdr_int(xdrs, &ent->count))
        return fail();
    if (ent->count > 0) {
        if (decoding) {
            bool noMem = false;
            ent->ids = codecCallocArray_<int>(xdrs, ent->count, 4, &noMem);
            if (ent->ids == nullptr) {
                if (noMem)
                    logMessage(LOG_ERR, "%s: %s() failed.", "xdr_reasonRefEntry", "calloc");
                return fail();
            }
        } else if (ent->ids == nullptr) {
            return FALSE;
        }
        if (!xdr_vector(xdrs, reinterpret_cast<char *>(ent->ids), static_cast<u_int>(ent->count),
                        sizeof(int), reinterpret_cast<xdrproc_t>(xdr_int)))
            return fail();
    }
    if (!xdr_int(xdrs, &ent->rsrcStrId) || !xdr_int(xdrs, &ent->hostStrId) ||
        !xdr_int(xdrs, &ent->reasonId))
        return fail();
    return TRUE;
}

bool_t xdr_pendingReasonInfo(XDR *xdrs, pendingReasonInfo *info, ZQVHeader *hdr) {
    if (xdrs == nullptr || info == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freePendingReasonInfo(info);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    auto fail = [&] {
        if (decoding)
            freeEntries(info);
        return FALSE;
    };
    int count = info->count;
    if (decoding) {
        info->entries = nullptr;
        info->count = 0;
    }
    if (!xdr_int(xdrs, &count))
        return FALSE;
    if (decoding) {
        if (count < 0)
            count = 0;
        if (count > 0) {
            bool noMem = false;
            // An entry takes at least its length word, its count and three ints.
            info->entries = codecCallocArray_<reasonRefEntry>(xdrs, count, 20, &noMem);
            if (info->entries == nullptr) {
                if (noMem)
                    logMessage(LOG_ERR, "%s: %s() failed.", "xdr_pendingReasonInfo", "calloc");
                return FALSE;
            }
        }
        info->count = count;
    } else if (count > 0 && info->entries == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &info->entries[i], hdr, xdr_reasonRefEntry))
            return fail();
    }
    if (!xdr_int(xdrs, &info->numCandidates) || !xdr_int(xdrs, &info->mainReason) ||
        !xdr_int(xdrs, &info->strTableId) || !xdr_int(xdrs, &info->reserved))
        return fail();
    return TRUE;
}

bool_t xdrJobPendingReasons_(XDR *xdrs, std::int64_t *firstJobId, int *numPendingReasonInfo,
                             pendingReasonInfo **info, ZQVHeader *hdr) {
    static const char *const fn = "xdr_jobInfoReply_pendingReasonInfo";
    if (xdrs == nullptr || firstJobId == nullptr || numPendingReasonInfo == nullptr ||
        info == nullptr || hdr == nullptr)
        return FALSE;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (xdrs->x_op == XDR_FREE) {
        if (*info != nullptr)
            freePendingReasonInfo(*info);
        *info = nullptr;
        *numPendingReasonInfo = 0;
        return TRUE;
    }
    if (codecVersion_(hdr) < 34) {
        if (decoding) {
            *firstJobId = 0;
            *numPendingReasonInfo = 0;
            *info = nullptr;
        }
        return TRUE;
    }
    if (!decoding && *firstJobId == -1)
        return FALSE;
    if (!xdrJobId_(xdrs, firstJobId)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int");
        return FALSE;
    }
    if (decoding) {
        *info = nullptr;
        *numPendingReasonInfo = 0;
    }
    if (*firstJobId != 0) {
        // The reasons of an earlier job of the same reply apply.
        if (decoding) {
            *numPendingReasonInfo = 0;
            *info = nullptr;
        }
        return TRUE;
    }
    int count = decoding ? 0 : (*info != nullptr ? 1 : 0);
    if (!xdr_int(xdrs, &count)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int");
        return FALSE;
    }
    if (decoding && count > 0) {
        // Only the first record travels, so one record is all a decoder needs.
        *info = static_cast<pendingReasonInfo *>(poolCalloc(1, sizeof(pendingReasonInfo)));
        if (*info == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return FALSE;
        }
        *numPendingReasonInfo = 1;
    }
    if (*info != nullptr && !xdr_pendingReasonInfo(xdrs, *info, hdr)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_pendingReasonInfo");
        if (decoding) {
            freePendingReasonInfo(*info);
            *info = nullptr;
            *numPendingReasonInfo = 0;
        }
        return FALSE;
    }
    return TRUE;
}

int xdrsize_reasonRefEntry(const reasonRefEntry *ent) {
    if (ent == nullptr)
        return 0;
    return 8 * ent->count + 16;
}

int xdrsize_pendingReasonInfo(const pendingReasonInfo *info) {
    if (info == nullptr)
        return 0;
    int size = 4;
    for (int i = 0; i < info->count && info->entries != nullptr; i++) {
        size += xdrsize_reasonRefEntry(&info->entries[i]) + 4;
    }
    return size + 16;
}

// ---- Pending-reason summary ----

#define PRS_ENT_OFF(m) static_cast<int>(offsetof(pendReasonSummaryEnt, m))
#define PRS_OFF(m) static_cast<int>(offsetof(pendReasonSummary, m))

const STRUCTINFO pendReasonSummaryEntInfo[] = {
    {0, "reasonmsg", PRS_ENT_OFF(reasonmsg), FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING], nullptr},
    {1, "reasoncategory", PRS_ENT_OFF(reasoncategory), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT],
     nullptr},
    {2, "pendjobsnum", PRS_ENT_OFF(pendjobsnum), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {3, "occurrence", PRS_ENT_OFF(occurrence), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {4, "candidateflag", PRS_ENT_OFF(candidateflag), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT],
     nullptr},
    {-1, nullptr, static_cast<int>(sizeof(pendReasonSummaryEnt)), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO pendReasonSummaryInfo[] = {
    {0, "nMainreasons", PRS_OFF(nMainreasons), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {1, "mainreasons", PRS_OFF(mainreasons), 0, nullptr, pendReasonSummaryEntInfo},
    {2, "nHostreasons", PRS_OFF(nHostreasons), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {3, "hostreasons", PRS_OFF(hostreasons), 2, nullptr, pendReasonSummaryEntInfo},
    {4, "nCandidaterns", PRS_OFF(nCandidaterns), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {5, "candidaterns", PRS_OFF(candidaterns), 4, nullptr, pendReasonSummaryEntInfo},
    {6, "nNoncandidaterns", PRS_OFF(nNoncandidaterns), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT],
     nullptr},
    {7, "noncandidaterns", PRS_OFF(noncandidaterns), 6, nullptr, pendReasonSummaryEntInfo},
    {-1, nullptr, static_cast<int>(sizeof(pendReasonSummary)), FIELDTYPE_END, nullptr, nullptr},
};

#undef PRS_ENT_OFF
#undef PRS_OFF

bool_t xdr_pendReasonSummary(XDR *xdrs, pendReasonSummary *summary, ZQVHeader *) {
    if (xdrs == nullptr || summary == nullptr)
        return FALSE;
    return xdr_complex(xdrs, summary, pendReasonSummaryInfo);
}

unsigned xdrsize_pendReasonSummary(pendReasonSummary *summary) {
    int size = xdrsize_complex(summary, pendReasonSummaryInfo);
    return size < 0 ? ~0u : static_cast<unsigned>(size);
}
