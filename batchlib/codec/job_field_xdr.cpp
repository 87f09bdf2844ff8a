// The job-field codec table of the field-selected job query and the
// routines behind it.  Each routine codes one member (or a small fixed
// group) of a jobInfoReply, or of the submission its submit member points
// to, by the stream's operation.  The lookup from key to table position is
// an array built at compile time from the table itself.
#include "batchlib/codec/job_field_xdr.h"

#include <array>
#include <cinttypes>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_long_string.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

// The selected-record pass inlines its steps into the record loop.  Under
// clang's address and undefined-behaviour checks (the fuzz build) the loop
// so inlined takes minutes to compile, so there the compiler chooses.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOB_FIELD_STEP inline
#endif
#endif
#ifndef JOB_FIELD_STEP
#define JOB_FIELD_STEP [[gnu::always_inline]] inline
#endif

namespace {

// Host names of the slot lists: at most 64 characters in 65-byte buffers.
constexpr int NAME_SLOT_MAX = JOBREC_HOST_SLOT - 1;

// Index of the process limit among the twelve resource limits.
constexpr int PROCESS_LIMIT = 10;

// Long-string kind of the planned allocation start time.
constexpr int PLAN_START_KIND = 1099;

// Extension-list ids that keys 88 and 89 keep when decoding.
constexpr unsigned EXT_ELIGIBLE_PEND_LIMIT = 1031;
constexpr unsigned EXT_PEND_LIMIT = 1030;

bool jobFieldDecoding(XDR *xdrs) {
    return xdrs->x_op == XDR_DECODE;
}

bool freeing(XDR *xdrs) {
    return xdrs->x_op == XDR_FREE;
}

// A key of a submission member without a submission record: a failure,
// except in free mode, where there is nothing to release.
bool noSubmission(const jobInfoReply *r) {
    return r == nullptr || r->submit == nullptr;
}

// ---- Forms ----

// A text: encoding a null text fails; decode allocates (a record text, see
// poolRecordText); free releases.
bool_t codeText(XDR *xdrs, char **text) {
    if (freeing(xdrs)) {
        poolFree(*text);
        *text = nullptr;
        return TRUE;
    }
    if (char *t = codecRecordTextInPlace_(xdrs, UINT32_MAX - 4)) {
        *text = t;
        return TRUE;
    }
    return xdrRecordStr_(xdrs, text, UINT32_MAX - 4);
}

// A job ID whose two words always travel but which is stored only when
// store is true (a decode otherwise reads and drops them).
bool_t codeJobIdStoredIf(XDR *xdrs, std::int64_t *id, bool store) {
    std::int64_t dropped = 0;
    return xdrJobId_(xdrs, store || !jobFieldDecoding(xdrs) ? id : &dropped);
}

// The 32-bit form of a 64-bit amount: the value when it fits, else 0.
bool_t codeAmount32(XDR *xdrs, std::int64_t *value) {
    if (freeing(xdrs))
        return TRUE;
    int v = *value <= INT_MAX ? static_cast<int>(*value) : 0;
    if (!xdrInt_(xdrs, &v))
        return FALSE;
    if (jobFieldDecoding(xdrs))
        *value = v;
    return TRUE;
}

// A limit as its 32-bit twin sends it: the 64-bit value when it is at most
// 2147483647, else -1.
std::int32_t limit32(std::int64_t value) {
    return value <= INT32_MAX ? static_cast<std::int32_t>(value) : -1;
}

// ---- Generic member routines ----

template <std::int32_t jobInfoReply::*M>
bool_t rInt(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return freeing(xdrs) ? TRUE : xdrInt_(xdrs, &(r->*M));
}

template <float jobInfoReply::*M>
bool_t rFloat(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return freeing(xdrs) ? TRUE : xdr_float(xdrs, &(r->*M));
}

template <time_t jobInfoReply::*M>
bool_t rTime(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return freeing(xdrs) ? TRUE : xdr_time_t(xdrs, &(r->*M));
}

template <char *jobInfoReply::*M>
bool_t rText(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return codeText(xdrs, &(r->*M));
}

template <std::int64_t jobInfoReply::*M>
bool_t rInt64(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return freeing(xdrs) ? TRUE : xdr_int64Pair(xdrs, &(r->*M));
}

template <std::int64_t jobInfoReply::*M>
bool_t rAmount32(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return codeAmount32(xdrs, &(r->*M));
}

template <std::int32_t submitReq::*M>
bool_t sInt(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    return freeing(xdrs) ? TRUE : xdrInt_(xdrs, &(r->submit->*M));
}

// The submission's option word is unsigned; it travels as an int.
bool_t sOptions(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    return freeing(xdrs) ? TRUE : xdrU32_(xdrs, &r->submit->options);
}

template <time_t submitReq::*M>
bool_t sTime(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    return freeing(xdrs) ? TRUE : xdr_time_t(xdrs, &(r->submit->*M));
}

template <char *submitReq::*M>
bool_t sText(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    return codeText(xdrs, &(r->submit->*M));
}

// ---- Keys with rules of their own ----

// Key 2: the owner's name as a text the decoder allocates.
bool_t fUser(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return codeText(xdrs, &r->user);
}

// Keys 0 and 86.
bool_t fJobId(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return xdrJobId_(xdrs, &r->jobId);
}

// Key 3: the short submission from version 24, else the whole one, as one
// length-prefixed element.  An encoder goes by the recipient's version.
bool_t fSubmit(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    const int version =
        jobFieldDecoding(xdrs) || freeing(xdrs) ? codecVersion_(hdr) : r->recipientVersion;
    // Free mode has no element frame to walk.
    if (freeing(xdrs))
        return version >= 24 ? xdr_submitReqShort(xdrs, r->submit, hdr)
                             : xdr_submitReq(xdrs, r->submit, hdr);
    // The short form from a memory stream: the element's frame is read here,
    // as the element routine reads it (its length counts its own word and
    // fits the stream; the submission sees the element's bytes only, and
    // the stream goes on after the element).
    std::uint32_t word = 0;
    if (version >= 24 && jobFieldDecoding(xdrs) && xdrMemPeekWord_(xdrs, &word)) {
        const auto len = static_cast<std::int32_t>(word);
        xdrMemSkip_(xdrs, 4);
        if (len < 4 || static_cast<std::uint32_t>(len - 4) > xdrs->x_handy)
            return FALSE;
        const u_int body = static_cast<u_int>(len - 4);
        const u_int rest = xdrs->x_handy - body;
        xdrs->x_handy = body;
        const bool_t ok = xdr_submitReqShort(xdrs, r->submit, hdr);
        const u_int unread = xdrs->x_handy;
        xdrs->x_handy += rest;
        if (!ok)
            return FALSE;
        xdrMemSkip_(xdrs, unread);
        return TRUE;
    }
    return xdr_arrayElement(xdrs, r->submit, hdr,
                            version >= 24 ? xdr_submitReqShort : xdr_submitReq);
}

// Releases a name list (each name and the array) and empties it.
void dropNames(char ***names, std::int32_t *count) {
    if (*names != nullptr) {
        for (int i = 0; i < *count; i++) poolFree((*names)[i]);
        poolFree(*names);
    }
    *names = nullptr;
    *count = 0;
}

// A name list sized by the count a preceding key carried.  slot: each name
// is read into a zeroed 65-byte buffer (at most 64 characters); otherwise
// each name is a text the decoder allocates.  Decode takes the slots as
// record texts; the array stays a heap block, since the host-group fill may
// put copies of its own in the cells.  A failed decode releases the list and
// leaves it empty.  Free releases the names and the array.
bool_t codeNames(XDR *xdrs, char ***names, std::int32_t *count, bool slot) {
    if (freeing(xdrs)) {
        dropNames(names, count);
        return TRUE;
    }
    if (*count <= 0) {
        if (jobFieldDecoding(xdrs))
            *names = nullptr;
        return TRUE;
    }
    if (jobFieldDecoding(xdrs)) {
        bool noMem = false;
        *names = codecCallocArray_<char *>(xdrs, *count, 4, &noMem);
        if (*names == nullptr) {
            if (noMem)
                zjqerrno = ZJQE_NO_MEM;
            *count = 0;
            return FALSE;
        }
        for (int i = 0; i < *count; i++) {
            char *&cell = (*names)[i];
            bool ok;
            if (slot) {
                cell = poolRecordText(JOBREC_HOST_SLOT);
                if (cell == nullptr)
                    zjqerrno = ZJQE_NO_MEM;
                else
                    std::memset(cell, 0, JOBREC_HOST_SLOT);
                ok = cell != nullptr &&
                     xdrDecodeFixedStr_(xdrs, cell, JOBREC_HOST_SLOT, NAME_SLOT_MAX);
            } else {
                ok = xdr_dynString(xdrs, &cell);
            }
            if (!ok) {
                dropNames(names, count);  // unread cells are still null
                return FALSE;
            }
        }
        return TRUE;
    }
    if (*names == nullptr)
        return FALSE;
    for (int i = 0; i < *count; i++) {
        char **cell = &(*names)[i];
        const bool ok = slot ? *cell != nullptr && xdr_string(xdrs, cell, NAME_SLOT_MAX)
                             : xdr_dynString(xdrs, cell);
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

// Key 5.
bool_t fExHosts(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return codeNames(xdrs, &r->exHosts, &r->numExHosts, true);
}

// Key 71.
bool_t fAllocSlots(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return codeNames(xdrs, &r->allocSlots, &r->numAllocSlots, false);
}

// Key 101.
bool_t fNumAskedHosts(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    return sInt<&submitReq::numAskedHosts>(xdrs, r, hdr);
}

// Key 102.
bool_t fAskedHosts(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    return codeNames(xdrs, &r->submit->askedHosts, &r->submit->numAskedHosts, true);
}

// Key 7: from version 26 in both directions.
bool_t fSrcJobIdGated(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (codecVersion_(hdr) < 26)
        return TRUE;
    return xdrJobId_(xdrs, &r->srcJobId);
}

// Key 8: always encoded, decoded from version 26.
bool_t fSrcCluster(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (jobFieldDecoding(xdrs) && codecVersion_(hdr) < 26)
        return TRUE;
    return codeText(xdrs, &r->srcCluster);
}

// Keys 84 and 85: both words always travel; stored from version 26.
bool_t fSrcJobId(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    return codeJobIdStoredIf(xdrs, &r->srcJobId, codecVersion_(hdr) >= 26);
}

bool_t fDstJobId(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    return codeJobIdStoredIf(xdrs, &r->dstJobId, codecVersion_(hdr) >= 26);
}

// Key 11: a presence int, then the virtual-machine record.
bool_t fVmInfo(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (freeing(xdrs)) {
        freeTimedStrLists(r->vmInfo);
        r->vmInfo = nullptr;
        return TRUE;
    }
    int has = jobFieldDecoding(xdrs) ? 0 : (r->vmInfo != nullptr ? 1 : 0);
    if (!xdrInt_(xdrs, &has))
        return FALSE;
    if (!jobFieldDecoding(xdrs))
        return has == 1 ? xdr_timedStrLists(xdrs, r->vmInfo, hdr) : TRUE;
    r->vmInfo = nullptr;
    if (has != 1)
        return TRUE;
    auto *vm = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
    if (vm == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return FALSE;
    }
    // A failed decode has released the record itself.
    if (!xdr_timedStrLists(xdrs, vm, hdr))
        return FALSE;
    r->vmInfo = vm;
    return TRUE;
}

// n ints in a row: from a memory decode stream that holds them all in one
// step, else one by one (the same values, the same failure).
bool_t jobFieldInts(XDR *xdrs, std::int32_t *values, int n) {
    const auto bytes = static_cast<std::uint32_t>(n) * 4u;
    if (xdrIsMemDecode_(xdrs) && xdrs->x_handy >= bytes) {
        const char *at = static_cast<const char *>(xdrs->x_private);
        for (int i = 0; i < n; i++) {
            std::uint32_t w;
            std::memcpy(&w, at + 4 * i, 4);
            values[i] = static_cast<std::int32_t>(__builtin_bswap32(w));
        }
        xdrMemSkip_(xdrs, bytes);
        return TRUE;
    }
    for (int i = 0; i < n; i++)
        if (!xdrInt_(xdrs, &values[i]))
            return FALSE;
    return TRUE;
}

// Key 16: the fourteen counters.
bool_t fCounters(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (freeing(xdrs))
        return TRUE;
    return jobFieldInts(xdrs, r->counters, NUM_JOB_COUNTERS);
}

// An item the encoder passes over: no name, the name "NULL", or a negative
// memory amount.
bool skippedItem(const jRusageItem &item) {
    return item.hostName == nullptr || std::strcmp(item.hostName, "NULL") == 0 || item.mem < 0;
}

void dropItems(jobInfoReply *r, int upto) {
    if (r->hostRusage != nullptr) {
        for (int i = 0; i < upto; i++) xdr_freeWith_(xdr_jRusageItem, &r->hostRusage[i], nullptr);
        free(r->hostRusage);
    }
    r->hostRusage = nullptr;
    r->numHostRusage = 0;
}

// Key 33: the usage items that carry a host, each as a length-prefixed
// element.  The encoder counts and sends the kept items without changing
// the caller's record.
bool_t fHostRusage(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (freeing(xdrs)) {
        dropItems(r, r->numHostRusage);
        return TRUE;
    }
    if (!jobFieldDecoding(xdrs)) {
        int kept = 0;
        for (int i = 0; r->hostRusage != nullptr && i < r->numHostRusage; i++)
            kept += skippedItem(r->hostRusage[i]) ? 0 : 1;
        if (!xdrInt_(xdrs, &kept))
            return FALSE;
        for (int i = 0; r->hostRusage != nullptr && i < r->numHostRusage; i++) {
            if (!skippedItem(r->hostRusage[i]) &&
                !xdr_arrayElement(xdrs, &r->hostRusage[i], hdr, xdr_jRusageItem))
                return FALSE;
        }
        return TRUE;
    }
    int count = 0;
    r->hostRusage = nullptr;
    r->numHostRusage = 0;
    if (!xdrInt_(xdrs, &count))
        return FALSE;
    if (count <= 0)
        return TRUE;
    if (!codecArrayFor_(xdrs, count, 8, &r->hostRusage, &r->numHostRusage))
        return FALSE;
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &r->hostRusage[i], hdr, xdr_jRusageItem)) {
            dropItems(r, i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

// Key 43: the network requirement.
bool_t fNetwork(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    submitNetworkAlloc &n = r->submit->network;
    if (freeing(xdrs))
        return codeText(xdrs, &n.protocols);
    return xdrInt_(xdrs, &n.options) && xdrInt_(xdrs, &n.nInstance) &&
           xdrInt_(xdrs, &n.nProtocol) && codeText(xdrs, &n.protocols);
}

// Key 52: the process limit as one int, refreshed from its 64-bit twin
// when encoding.
bool_t fProcessLimit(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    if (freeing(xdrs))
        return TRUE;
    submitReq *s = r->submit;
    if (!jobFieldDecoding(xdrs))
        s->rLimits[PROCESS_LIMIT] = limit32(s->rLimits64[PROCESS_LIMIT]);
    return xdrInt_(xdrs, &s->rLimits[PROCESS_LIMIT]);
}

// Reads n limit values of which the first twelve are kept; the limits the
// peer did not send become -1.
template <class T, class Proc>
bool_t decodeLimits(XDR *xdrs, T *limits, unsigned wireBytes, Proc proc) {
    int n = 0;
    if (!xdrInt_(xdrs, &n))
        return FALSE;
    if (n < 0)
        n = 0;
    if (!codecCountOk_(xdrs, n, wireBytes))
        return FALSE;
    for (int i = 0; i < n; i++) {
        T value = 0;
        if (!proc(xdrs, &value))
            return FALSE;
        if (i < ZQV_RLIM_NLIMITS)
            limits[i] = value;
    }
    for (int i = n; i < ZQV_RLIM_NLIMITS; i++) limits[i] = -1;
    return TRUE;
}

// Key 55: the twelve 32-bit limits, refreshed from the 64-bit ones.
bool_t fLimits(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    if (freeing(xdrs))
        return TRUE;
    submitReq *s = r->submit;
    if (jobFieldDecoding(xdrs))
        return decodeLimits(xdrs, s->rLimits, 4,
                            [](XDR *x, std::int32_t *v) { return xdrInt_(x, v); });
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) s->rLimits[i] = limit32(s->rLimits64[i]);
    int n = ZQV_RLIM_NLIMITS;
    if (!xdrInt_(xdrs, &n))
        return FALSE;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
        if (!xdrInt_(xdrs, &s->rLimits[i]))
            return FALSE;
    return TRUE;
}

// Key 98: the twelve 64-bit limits.
bool_t fLimits64(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    if (freeing(xdrs))
        return TRUE;
    submitReq *s = r->submit;
    if (jobFieldDecoding(xdrs))
        return decodeLimits(xdrs, s->rLimits64, 8,
                            [](XDR *x, std::int64_t *v) { return xdr_int64Pair(x, v); });
    int n = ZQV_RLIM_NLIMITS;
    if (!xdrInt_(xdrs, &n))
        return FALSE;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
        if (!xdr_int64Pair(xdrs, &s->rLimits64[i]))
            return FALSE;
    return TRUE;
}

// Key 58: the running usage and, from version 34, its key/value list (the
// list is released whatever the version).
bool_t fRunRusage(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (!xdr_jRusage(xdrs, &r->runRusage, hdr))
        return FALSE;
    if (codecVersion_(hdr) < 34 && !freeing(xdrs))
        return TRUE;
    return xdr_jruKVP(xdrs, &r->runRusage, hdr);
}

// Key 66: the three absolute-priority values, the resize minimum and the
// resize request time.
bool_t fApsResize(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (freeing(xdrs))
        return TRUE;
    return xdr_float(xdrs, &r->apsPriority) && xdr_float(xdrs, &r->apsAdminFactor) &&
           xdr_float(xdrs, &r->apsFactor3) && xdrInt_(xdrs, &r->resizeMin) &&
           xdr_time_t(xdrs, &r->resizeReqTime);
}

// Key 72: the estimate; free mode releases the record each decode attaches.
bool_t fEstResults(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (freeing(xdrs)) {
        freeEstResults(r->estResults);
        r->estResults = nullptr;
        return TRUE;
    }
    if (jobFieldDecoding(xdrs))
        r->estResults = nullptr;
    return xdr_jobInfoReply_estResults(xdrs, r, hdr);
}

// Key 78.
bool_t fPendReasons(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    return xdr_jobInfoReply_pendingReasonInfo(xdrs, r, hdr);
}

// Key 87: the thread count, from version 13 (0 for an older peer).
bool_t fNumThreads(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (freeing(xdrs))
        return TRUE;
    if (jobFieldDecoding(xdrs) && codecVersion_(hdr) < 13) {
        r->runRusage.nthreads = 0;
        return TRUE;
    }
    return xdrInt_(xdrs, &r->runRusage.nthreads);
}

// ---- Extension-list values in a long-string list ----

// Codes the list; a decoder then hands each entry to keep.  The list's texts
// are released in every case.
template <class Keep>
bool_t codeLongStrs(XDR *xdrs, longStrList *list, Keep keep) {
    bool_t ok = xdr_longStrList(xdrs, list);
    if (ok && jobFieldDecoding(xdrs)) {
        for (int i = 0; i < list->count; i++) keep(list->entries[i]);
    }
    freeLongStrList(list);
    return ok;
}

// ext(id): the submission's value of one extension id.  clears: a decoder
// first cuts an existing value to "", so a value the peer did not send
// reads as empty.
// Free mode drops the id's value, so that a value of one job neither leaks
// nor shows up in the next job decoded into the same record.
template <unsigned Id, bool Clears>
bool_t fExtValue(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    idValueList **ext = &r->submit->submitExt;
    if (freeing(xdrs)) {
        removeIdValuePair(ext, Id);
        return TRUE;
    }
    longStrList list{};
    if (!jobFieldDecoding(xdrs)) {
        const char *value = findIdValue(*ext, Id);
        if (value != nullptr && !addLongStr_(&list, static_cast<int>(Id), value)) {
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    } else if (Clears && findIdValue(*ext, Id) != nullptr) {
        addIdValuePair(ext, Id, "");
    }
    return codeLongStrs(xdrs, &list, [&](const longStrEntry &e) {
        if (e.kind == static_cast<int>(Id))
            addIdValuePair(ext, Id, e.text);
    });
}

// Keys 88 and 89: the whole extension list goes out (at most 40 values); a
// decoder keeps only the one id, which free mode drops again.
template <unsigned KeepId>
bool_t fExtList(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (noSubmission(r))
        return freeing(xdrs) ? TRUE : FALSE;
    idValueList **ext = &r->submit->submitExt;
    if (freeing(xdrs)) {
        removeIdValuePair(ext, KeepId);
        return TRUE;
    }
    longStrList list{};
    if (!jobFieldDecoding(xdrs) && *ext != nullptr) {
        if ((*ext)->count > MAX_LONG_STRS)
            return FALSE;
        for (int i = 0; i < (*ext)->count; i++) {
            if (!addLongStr_(&list, static_cast<int>((*ext)->ids[i]), (*ext)->values[i])) {
                freeLongStrList(&list);
                return FALSE;
            }
        }
    }
    return codeLongStrs(xdrs, &list, [&](const longStrEntry &e) {
        if (e.kind == static_cast<int>(KeepId))
            addIdValuePair(ext, KeepId, e.text);
    });
}

// Key 104: the planned allocation start as decimal text of kind 1099.
bool_t fPlanStart(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (freeing(xdrs))
        return TRUE;
    jobInfoReplyExt &ext = r->ext;
    longStrList list{};
    if (!jobFieldDecoding(xdrs) && (ext.flag & 0x1) != 0 && ext.futureAlloc.allocStartTime > 0) {
        char text[JOBID_STR_LEN];
        std::snprintf(text, sizeof text, "%" PRId64, ext.futureAlloc.allocStartTime);
        if (!addLongStr_(&list, PLAN_START_KIND, text)) {
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    }
    return codeLongStrs(xdrs, &list, [&](const longStrEntry &e) {
        if (e.kind != PLAN_START_KIND)
            return;
        ext.flag |= 0x1;
        ext.futureAlloc.allocStartTime = e.text != nullptr ? std::strtoll(e.text, nullptr, 10) : 0;
    });
}

// ---- External messages ----

void dropExtMsgs(jobInfoReply *r) {
    if (r->extMsgs != nullptr) {
        for (int i = 0; i < r->numExtMsgs; i++) {
            if (r->extMsgs[i] == nullptr)
                continue;
            free(r->extMsgs[i]->desc);
            free(r->extMsgs[i]->userName);
            free(r->extMsgs[i]);
        }
        free(r->extMsgs);
    }
    r->extMsgs = nullptr;
    r->numExtMsgs = 0;
}

// The job's GPU usage report: message number 0 with ":gpus=" in its text.
extMsgEnt *gpuReport(const jobInfoReply *r) {
    for (int i = 0; r->extMsgs != nullptr && i < r->numExtMsgs; i++) {
        extMsgEnt *m = r->extMsgs[i];
        if (m != nullptr && m->msgId == 0 && m->desc != nullptr && std::strstr(m->desc, ":gpus="))
            return m;
    }
    return nullptr;
}

// Key 91: at most the GPU usage report goes out; a decoder reads every
// (description, message number) pair sent.  A failed decode releases the
// messages and leaves none.
bool_t fExtMsgs(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    if (freeing(xdrs)) {
        dropExtMsgs(r);
        return TRUE;
    }
    if (!jobFieldDecoding(xdrs)) {
        extMsgEnt *m = gpuReport(r);
        int count = m != nullptr ? 1 : 0;
        if (!xdrInt_(xdrs, &count))
            return FALSE;
        return m == nullptr || (xdr_dynString(xdrs, &m->desc) && xdrInt_(xdrs, &m->msgId));
    }
    int count = 0;
    r->extMsgs = nullptr;
    r->numExtMsgs = 0;
    if (!xdrInt_(xdrs, &count))
        return FALSE;
    if (count <= 0)
        return TRUE;
    if (!codecArrayFor_(xdrs, count, 8, &r->extMsgs, &r->numExtMsgs))
        return FALSE;
    for (int i = 0; i < count; i++) {
        r->extMsgs[i] = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
        if (r->extMsgs[i] == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            dropExtMsgs(r);
            return FALSE;
        }
    }
    for (int i = 0; i < count; i++) {
        extMsgEnt *m = r->extMsgs[i];
        if (!xdr_dynString(xdrs, &m->desc) || !xdrInt_(xdrs, &m->msgId)) {
            dropExtMsgs(r);
            return FALSE;
        }
    }
    return TRUE;
}

// ---- Extension record members ----

// Key 94 in its field-by-field form.
bool_t fGpuAlloc(XDR *xdrs, jobInfoReply *r, ZQVHeader *hdr) {
    if (jobFieldDecoding(xdrs))
        r->ext.gpuAlloc = nullptr;
    return xdr_jobInfoReply_gpuAlloc(xdrs, r, hdr);
}

void dropSigPairs(sigExtInfo *sig, int upto) {
    if (sig->kvs != nullptr) {
        for (int i = 0; i < upto; i++) {
            free(sig->kvs[i].key);
            free(sig->kvs[i].value);
        }
        free(sig->kvs);
    }
    sig->kvs = nullptr;
    sig->numkvs = 0;
}

// Key 95: the signal extension pairs, each as two texts.  A failed decode
// releases the pairs and leaves none; free releases them.
bool_t fSigExt(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    sigExtInfo &sig = r->ext.sigExt;
    if (freeing(xdrs)) {
        dropSigPairs(&sig, sig.numkvs);
        return TRUE;
    }
    int count = jobFieldDecoding(xdrs) ? 0 : sig.numkvs;
    if (!xdrInt_(xdrs, &count))
        return FALSE;
    if (jobFieldDecoding(xdrs)) {
        sig.kvs = nullptr;
        sig.numkvs = 0;
        if (count <= 0)
            return TRUE;
        if (!codecArrayFor_(xdrs, count, 8, &sig.kvs, &sig.numkvs))
            return FALSE;
    } else if (count <= 0) {
        return TRUE;
    } else if (sig.kvs == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_dynString(xdrs, &sig.kvs[i].key) || !xdr_dynString(xdrs, &sig.kvs[i].value)) {
            if (jobFieldDecoding(xdrs))
                dropSigPairs(&sig, i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

// Key 96.
bool_t fNumReqSlot(XDR *xdrs, jobInfoReply *r, ZQVHeader *) {
    return freeing(xdrs) ? TRUE : xdrInt_(xdrs, &r->ext.numReqSlot);
}

using R = jobInfoReply;
using S = submitReq;

}  // namespace

// Key order, with key 65 left out and a second entry for key 97 at the end.
extern const jobInfoFieldCodec jobInfoFieldCodecs[JOBINFO_NUM_FIELDS];
constexpr jobInfoFieldCodec jobInfoFieldCodecs[JOBINFO_NUM_FIELDS] = {
    {0, fJobId},
    {1, rInt<&R::status>},
    {2, fUser},
    {3, fSubmit},
    {4, rInt<&R::numExHosts>},
    {5, fExHosts},
    {6, rInt<&R::suspReasons>},
    {7, fSrcJobIdGated},
    {8, fSrcCluster},
    {9, rInt<&R::suspReasons>},
    {10, rInt<&R::provisioning>},
    {11, fVmInfo},
    {12, sInt<&S::warningTimePeriod>},
    {13, sText<&S::app>},
    {14, rAmount32<&R::avgMem>},
    {15, sText<&S::command>},
    {16, fCounters},
    {17, rFloat<&R::cpuTime>},
    {18, sText<&S::cwd>},
    {19, sText<&S::dependCond>},
    {20, rText<&R::dstCluster>},
    {21, rText<&R::effectiveResReq>},
    {22, rTime<&R::endTime>},
    {23, sText<&S::errFile>},
    {24, rTime<&R::predictedStartTime>},
    {25, rInt<&R::exceptMask>},
    {26, rText<&R::execCwd>},
    {27, rText<&R::execHome>},
    {28, rInt<&R::exitInfo>},
    {29, rInt<&R::exitStatus>},
    {30, rText<&R::dstCluster>},
    {31, rTime<&R::forwardTime>},
    {32, sText<&S::hostSpec>},
    {33, fHostRusage},
    {34, rFloat<&R::idleFactor>},
    {35, sText<&S::inFile>},
    {36, sText<&S::jobGroup>},
    {37, rInt<&R::jobPriority>},
    {38, sText<&S::jobDescription>},
    {39, rInt<&R::jobType>},
    {40, rAmount32<&R::maxMem>},
    {41, sInt<&S::maxNumProcessors>},
    {42, sInt<&S::numProcessors>},
    {43, fNetwork},
    {44, sOptions},
    {45, sInt<&S::options2>},
    {46, sInt<&S::options3>},
    {47, sInt<&S::options4>},
    {48, rText<&R::outDir>},
    {49, sText<&S::outFile>},
    {50, sText<&S::postExecCmd>},
    {51, sText<&S::preExecCmd>},
    {52, fProcessLimit},
    {53, sText<&S::projectName>},
    {54, sText<&S::notifyCmd>},
    {55, fLimits},
    {56, sInt<&S::runtimeEstimation>},
    {57, rInt<&R::runTime>},
    {58, fRunRusage},
    {59, sText<&S::sla>},
    {60, sTime<&S::beginTime>},
    {61, sTime<&S::termTime>},
    {62, rTime<&R::startTime>},
    {63, sText<&S::subcwd>},
    {64, sText<&S::warningAction>},
    {66, fApsResize},
    {67, rInt<&R::flags2>},
    {68, sText<&S::userGroup>},
    {69, sText<&S::allocHostfilePath>},
    {70, rInt<&R::numAllocSlots>},
    {71, fAllocSlots},
    {72, fEstResults},
    {73, fExtValue<1025, false>},
    {74, rText<&R::combinedResReq>},
    {75, rInt<&R::pendState>},
    {76, rInt<&R::ineligiblePendTime>},
    {77, rInt<&R::pendTime>},
    {78, fPendReasons},
    {79, fExtValue<1032, false>},
    {80, fExtValue<1033, false>},
    {81, rText<&R::apsText>},
    {82, rText<&R::chargedGroupPath>},
    {83, sText<&S::licenseProject>},
    {84, fSrcJobId},
    {85, fDstJobId},
    {86, fJobId},
    {87, fNumThreads},
    {88, fExtList<EXT_ELIGIBLE_PEND_LIMIT>},
    {89, fExtList<EXT_PEND_LIMIT>},
    {90, fExtValue<1021, false>},
    {91, fExtMsgs},
    {92, sText<&S::rsvId>},
    {93, fExtValue<1060, true>},
    {94, fGpuAlloc},
    {95, fSigExt},
    {96, fNumReqSlot},
    {97, fExtValue<1042, true>},
    {98, fLimits64},
    {99, rInt64<&R::avgMem>},
    {100, rInt64<&R::maxMem>},
    {101, fNumAskedHosts},
    {102, fAskedHosts},
    {103, fExtValue<1098, true>},
    {104, fPlanStart},
    {105, rText<&R::containerImage>},
    {106, rText<&R::containerUser>},
    {107, rText<&R::containerName>},
    {97, fExtValue<1042, true>},
};

namespace {

// Table position by key: the first entry holding the key, -1 for none.
constexpr std::array<int, JOBINFO_NUM_FIELDS> kFieldIndex = [] {
    std::array<int, JOBINFO_NUM_FIELDS> index{};
    for (int &slot : index) slot = -1;
    for (int i = 0; i < JOBINFO_NUM_FIELDS; i++) {
        const int key = jobInfoFieldCodecs[i].key;
        if (key >= 0 && key < JOBINFO_NUM_FIELDS && index[key] < 0)
            index[key] = i;
    }
    return index;
}();

// Every key but 65 has an entry, and the second entry of 97 codes the same
// member as the first.
constexpr bool tableComplete() {
    for (int key = 0; key < JOBINFO_NUM_FIELDS; key++)
        if ((kFieldIndex[key] < 0) != (key == 65))
            return false;
    return jobInfoFieldCodecs[JOBINFO_NUM_FIELDS - 1].key == 97;
}
static_assert(tableComplete(), "every job-field key but 65 needs a routine");

// The keys whose routines code a member of the submission.
constexpr int kSubmissionKeys[] = {12, 13, 15, 18, 19, 23, 32, 35, 36, 38, 41, 42,  43,  44, 45, 46,
                                   47, 49, 50, 51, 52, 53, 54, 55, 56, 59, 60, 61,  63,  64, 68, 69,
                                   73, 79, 80, 83, 88, 89, 90, 92, 93, 97, 98, 101, 102, 103};

// The keys whose routines code numbers only: their free mode does nothing.
constexpr int kNumberKeys[] = {0,  1,  4,  6,  7,  9,  10, 12, 14, 16, 17, 22, 24, 25,  28,  29, 31,
                               34, 37, 39, 40, 41, 42, 44, 45, 46, 47, 52, 55, 56, 57,  60,  61, 62,
                               66, 67, 70, 75, 76, 77, 84, 85, 86, 87, 96, 98, 99, 100, 101, 104};

constexpr std::array<bool, JOBINFO_NUM_FIELDS> kFreesNothing = [] {
    std::array<bool, JOBINFO_NUM_FIELDS> flags{};
    for (int key : kNumberKeys) flags[static_cast<std::size_t>(key)] = true;
    return flags;
}();

}  // namespace

int getJobInfoFieldIndex(int key) {
    if (key < 0 || key >= JOBINFO_NUM_FIELDS)
        return -1;
    return kFieldIndex[static_cast<std::size_t>(key)];
}

jobInfoFieldProc jobInfoFieldProcOf(int key) {
    const int i = getJobInfoFieldIndex(key);
    return i < 0 ? nullptr : jobInfoFieldCodecs[i].proc;
}

bool jobInfoFieldInSubmission_(int key) {
    for (int k : kSubmissionKeys)
        if (k == key)
            return true;
    return false;
}

bool jobInfoFieldFreesNothing_(int key) {
    return key >= 0 && key < JOBINFO_NUM_FIELDS && kFreesNothing[static_cast<std::size_t>(key)];
}

// ---- One pass over a memory stream ----

namespace {

// What a step does.  Every kind but STEP_ROUTINE decodes exactly what the
// key's routine decodes, into the same member, or leaves the step to the
// routine.
enum StepKind : std::uint8_t {
    STEP_ROUTINE,       // the key's routine
    STEP_NONE,          // a key without a routine: nothing travels
    STEP_WORD,          // a 32-bit member of the reply (int or float)
    STEP_TIME,          // a time member of the reply
    STEP_AMOUNT32,      // a 64-bit amount of the reply sent as an int
    STEP_TEXT,          // a text of the reply
    STEP_SUB_WORD,      // a 32-bit member of the submission
    STEP_SUB_TIME,      // a time member of the submission
    STEP_SUB_TEXT,      // a text of the submission
    STEP_JOBID,         // a job ID of the reply
    STEP_JOBID_FROM26,  // a job ID travelling from version 26 (key 7)
    STEP_TEXT_FROM26,   // a text decoded from version 26 (key 8)
    STEP_JOBID_KEPT26,  // a job ID that always travels, kept from version 26
    STEP_EXHOSTS,       // the execution host slots (key 5)
    STEP_COUNTERS,      // the job counters (key 16)
    STEP_VMINFO,        // the virtual-machine record, when absent (key 11)
    STEP_HOSTRUSAGE,    // the per-host usage, when empty (key 33)
    STEP_RUNRUSAGE,     // the running usage without processes (key 58)
    STEP_NTHREADS,      // the thread count (key 87)
    STEP_SUBMISSION,    // the short submission from version 24 (key 3)
};

struct FastKey {
    int key;
    StepKind kind;
    std::size_t at;
};

#define R_AT(m) offsetof(jobInfoReply, m)
#define S_AT(m) offsetof(submitReq, m)
// The keys the pass decodes itself; every other key runs its routine.
constexpr FastKey kFastKeys[] = {
    {0, STEP_JOBID, R_AT(jobId)},
    {1, STEP_WORD, R_AT(status)},
    {2, STEP_TEXT, R_AT(user)},
    {3, STEP_SUBMISSION, 0},
    {4, STEP_WORD, R_AT(numExHosts)},
    {5, STEP_EXHOSTS, 0},
    {6, STEP_WORD, R_AT(suspReasons)},
    {7, STEP_JOBID_FROM26, R_AT(srcJobId)},
    {8, STEP_TEXT_FROM26, R_AT(srcCluster)},
    {9, STEP_WORD, R_AT(suspReasons)},
    {10, STEP_WORD, R_AT(provisioning)},
    {11, STEP_VMINFO, 0},
    {12, STEP_SUB_WORD, S_AT(warningTimePeriod)},
    {13, STEP_SUB_TEXT, S_AT(app)},
    {14, STEP_AMOUNT32, R_AT(avgMem)},
    {15, STEP_SUB_TEXT, S_AT(command)},
    {16, STEP_COUNTERS, R_AT(counters)},
    {17, STEP_WORD, R_AT(cpuTime)},
    {18, STEP_SUB_TEXT, S_AT(cwd)},
    {19, STEP_SUB_TEXT, S_AT(dependCond)},
    {20, STEP_TEXT, R_AT(dstCluster)},
    {21, STEP_TEXT, R_AT(effectiveResReq)},
    {22, STEP_TIME, R_AT(endTime)},
    {23, STEP_SUB_TEXT, S_AT(errFile)},
    {24, STEP_TIME, R_AT(predictedStartTime)},
    {25, STEP_WORD, R_AT(exceptMask)},
    {26, STEP_TEXT, R_AT(execCwd)},
    {27, STEP_TEXT, R_AT(execHome)},
    {28, STEP_WORD, R_AT(exitInfo)},
    {29, STEP_WORD, R_AT(exitStatus)},
    {30, STEP_TEXT, R_AT(dstCluster)},
    {31, STEP_TIME, R_AT(forwardTime)},
    {32, STEP_SUB_TEXT, S_AT(hostSpec)},
    {33, STEP_HOSTRUSAGE, 0},
    {34, STEP_WORD, R_AT(idleFactor)},
    {35, STEP_SUB_TEXT, S_AT(inFile)},
    {36, STEP_SUB_TEXT, S_AT(jobGroup)},
    {37, STEP_WORD, R_AT(jobPriority)},
    {38, STEP_SUB_TEXT, S_AT(jobDescription)},
    {39, STEP_WORD, R_AT(jobType)},
    {40, STEP_AMOUNT32, R_AT(maxMem)},
    {41, STEP_SUB_WORD, S_AT(maxNumProcessors)},
    {42, STEP_SUB_WORD, S_AT(numProcessors)},
    {44, STEP_SUB_WORD, S_AT(options)},
    {45, STEP_SUB_WORD, S_AT(options2)},
    {46, STEP_SUB_WORD, S_AT(options3)},
    {47, STEP_SUB_WORD, S_AT(options4)},
    {48, STEP_TEXT, R_AT(outDir)},
    {49, STEP_SUB_TEXT, S_AT(outFile)},
    {50, STEP_SUB_TEXT, S_AT(postExecCmd)},
    {51, STEP_SUB_TEXT, S_AT(preExecCmd)},
    {53, STEP_SUB_TEXT, S_AT(projectName)},
    {54, STEP_SUB_TEXT, S_AT(notifyCmd)},
    {56, STEP_SUB_WORD, S_AT(runtimeEstimation)},
    {57, STEP_WORD, R_AT(runTime)},
    {58, STEP_RUNRUSAGE, 0},
    {59, STEP_SUB_TEXT, S_AT(sla)},
    {60, STEP_SUB_TIME, S_AT(beginTime)},
    {61, STEP_SUB_TIME, S_AT(termTime)},
    {62, STEP_TIME, R_AT(startTime)},
    {63, STEP_SUB_TEXT, S_AT(subcwd)},
    {64, STEP_SUB_TEXT, S_AT(warningAction)},
    {65, STEP_NONE, 0},
    {67, STEP_WORD, R_AT(flags2)},
    {68, STEP_SUB_TEXT, S_AT(userGroup)},
    {69, STEP_SUB_TEXT, S_AT(allocHostfilePath)},
    {70, STEP_WORD, R_AT(numAllocSlots)},
    {74, STEP_TEXT, R_AT(combinedResReq)},
    {75, STEP_WORD, R_AT(pendState)},
    {76, STEP_WORD, R_AT(ineligiblePendTime)},
    {77, STEP_WORD, R_AT(pendTime)},
    {81, STEP_TEXT, R_AT(apsText)},
    {82, STEP_TEXT, R_AT(chargedGroupPath)},
    {83, STEP_SUB_TEXT, S_AT(licenseProject)},
    {84, STEP_JOBID_KEPT26, R_AT(srcJobId)},
    {85, STEP_JOBID_KEPT26, R_AT(dstJobId)},
    {86, STEP_JOBID, R_AT(jobId)},
    {87, STEP_NTHREADS, 0},
    {92, STEP_SUB_TEXT, S_AT(rsvId)},
    {96, STEP_WORD, R_AT(ext.numReqSlot)},
    {101, STEP_SUB_WORD, S_AT(numAskedHosts)},
    {105, STEP_TEXT, R_AT(containerImage)},
    {106, STEP_TEXT, R_AT(containerUser)},
    {107, STEP_TEXT, R_AT(containerName)},
};
#undef R_AT
#undef S_AT

constexpr std::array<FastKey, JOBINFO_NUM_FIELDS> kFastByKey = [] {
    std::array<FastKey, JOBINFO_NUM_FIELDS> byKey{};
    for (int k = 0; k < JOBINFO_NUM_FIELDS; k++)
        byKey[static_cast<std::size_t>(k)] = {k, STEP_ROUTINE, 0};
    for (const FastKey &f : kFastKeys) byKey[static_cast<std::size_t>(f.key)] = f;
    return byKey;
}();

template <class T>
T *memberAt(void *record, std::uint32_t at) {
    return reinterpret_cast<T *>(static_cast<char *>(record) + at);
}

// Two words, number then index, joined into the ID; the cursor unmoved
// when the two are not there.
JOB_FIELD_STEP bool takeJobId(codecWireCursor_ &c, std::int64_t *id) {
    const char *run = c.fixed(8);
    if (run == nullptr)
        return false;
    packJobId64(id, codecInt_(run, 0), codecInt_(run, 1));
    return true;
}

// A host-slot array the clear of a record gave back is kept in the bound
// reader for the next record's slots instead of a trip through the pool;
// the reader gives the last one back when it goes.

// The slots of the array the pass makes for count hosts: a few more than
// most jobs use, so that one array serves record after record.
constexpr std::int32_t kFewSlots = 8;
inline std::int32_t slotsFor(std::int32_t count) {
    return count < kFewSlots ? kFewSlots : count;
}

// Keeps the array of size slots that a record's clear gives back in the
// bound reader, or gives it (or the smaller one kept before) back to the
// pool.
void keepSpareNames(char **names, std::int32_t size) {
    jobDecodeReader *rd = codecReader_();
    if (rd == nullptr || (rd->spareNames != nullptr && rd->spareSize >= size)) {
        poolFree(names);
        return;
    }
    poolFree(rd->spareNames);
    rd->spareNames = names;
    rd->spareSize = size;
}

// The host slots as codeNames decodes them: a heap array (it keeps the
// copies the host-group fill may put in its cells reachable until the
// record goes, a record left at exit included), each name in a zeroed
// 65-byte record text.  All or nothing: on a count or a name the pass does
// not take, what it took goes again, the list and the cursor stay as they
// were.
template <bool Roomy>
JOB_FIELD_STEP bool takeExHosts(codecRunCursor_ &c, jobInfoReply *r) {
    const std::int32_t count = r->numExHosts;
    if (count <= 0) {
        r->exHosts = nullptr;
        return true;
    }
    if (!c.fits(count, 4))
        return false;
    // Each cell is set below before anything reads it.
    jobDecodeReader *rd = codecReader_();
    char **names = rd != nullptr ? rd->spareNames : nullptr;
    if (names != nullptr && rd->spareSize >= count) {
        rd->spareNames = nullptr;
    } else {
        names = static_cast<char **>(
            poolMalloc(static_cast<std::size_t>(slotsFor(count)) * sizeof(char *)));
    }
    if (names == nullptr)
        return false;
    const codecWireCursor_::Mark start = c.mark();
    for (int i = 0; i < count; i++) {
        char *cell = Roomy ? c.takeRoomy(JOBREC_HOST_SLOT) : c.take(JOBREC_HOST_SLOT);
        if (cell != nullptr)
            std::memset(cell, 0, JOBREC_HOST_SLOT);
        names[i] = cell;
        if (cell == nullptr || !c.store(cell, JOBREC_HOST_SLOT, NAME_SLOT_MAX)) {
            for (int j = 0; j <= i; j++) poolFree(names[j]);
            poolFree(names);
            c.rewind(start);
            return false;
        }
    }
    r->exHosts = names;
    return true;
}

// Key 58 at version 34 and later as xdr_jRusage and xdr_jruKVP decode it,
// when the usage lists no processes and its key/value list is the empty
// one the last decode kept.  The stream and the cursor move only on
// success.
JOB_FIELD_STEP bool takeRunRusage(XDR *xdrs, codecRunCursor_ &c, jobInfoReply *r) {
    if (logClassOn(LC_EXEC | LC_TRACE))
        return false;  // the usage routines log the times they read
    const codecWireCursor_::Mark start = c.mark();
    const char *run = c.fixed(32);
    if (run == nullptr)
        return false;
    // mem, swap, utime, stime, npids, npgids, and the two high halves.
    std::int32_t w[8];
    codecInts_<8>(w, run);
    if (w[4] != 0 || w[5] != 0) {
        c.rewind(start);
        return false;
    }
    // The kept list takes nothing from the arena: a roomy cursor stays so.
    c.suspend(xdrs);
    jRusage &ru = r->runRusage;
    const bool taken = jruKVPTakeKeptEmpty_(xdrs, &ru);
    c.resume(xdrs);
    if (!taken) {
        c.rewind(start);
        return false;
    }
    ru.mem = w[0];
    ru.swap = w[1];
    ru.utime = w[2];
    ru.stime = w[3];
    ru.npids = 0;
    ru.pidInfo = nullptr;
    ru.npgids = 0;
    ru.pgid = nullptr;
    return true;
}

// Key 3 at version 24 and later as fSubmit decodes it: the element's
// length word, the short submission in the element's bytes (as
// submitReqShortOnePass_ reads them), and the rest of the element passed
// over.  The cursor moves only on success.
template <bool Roomy>
JOB_FIELD_STEP bool takeSubmission(codecRunCursor_ &c, jobInfoReply *r) {
    submitReq *req = r->submit;
    const codecWireCursor_::Mark start = c.mark();
    std::uint32_t word;
    if (req == nullptr || !submitReqShortTakes_(req) || !c.word(&word))
        return false;
    const auto len = static_cast<std::int32_t>(word);
    if (len < 4 || static_cast<std::uint32_t>(len - 4) > c.left()) {
        c.rewind(start);
        return false;
    }
    // The cursor over the element's bytes alone.
    const std::uint32_t rest = c.narrow(static_cast<std::uint32_t>(len - 4));
    char *name = nullptr;
    char *queue = nullptr;
    char *from = nullptr;
    time_t when = 0;
    if (!c.anyText<Roomy>(&name) || !c.anyText<Roomy>(&queue) || !c.anyText<Roomy>(&from) ||
        !c.time(&when)) {
        // What the pass took goes again.
        poolFree(name);
        poolFree(queue);
        poolFree(from);
        c.rewind(start);
        return false;
    }
    submitReqShortPut_(req, name, queue, from, when);
    c.skipAll();
    c.widen(rest);
    return true;
}

// The arena bytes each 4 bytes of a record can make the pass take at most:
// a host name (at least 4 wire bytes) takes its slot; a text takes less.
constexpr std::size_t kPassTakesPerWord = codecRunCursor_::takes(JOBREC_HOST_SLOT);

// One step through the cursor; false leaves the cursor at the step's start
// and the record as it was.
// Roomy: the cursor is roomy for kPassTakesPerWord (see codecRunCursor_).
template <bool Roomy>
JOB_FIELD_STEP bool takeStep(XDR *xdrs, codecRunCursor_ &c, const jobInfoFieldStep &s,
                             jobInfoReply *r, int version) {
    switch (s.kind) {
        case STEP_ROUTINE:
            return false;
        case STEP_NONE:
            return true;
        case STEP_WORD: {
            std::uint32_t w;
            if (!c.word(&w))
                return false;
            std::memcpy(memberAt<char>(r, s.at), &w, 4);
            return true;
        }
        case STEP_TIME:
            return c.time(memberAt<time_t>(r, s.at));
        case STEP_AMOUNT32: {
            std::int32_t v;
            if (!c.i32(&v))
                return false;
            *memberAt<std::int64_t>(r, s.at) = v;
            return true;
        }
        case STEP_TEXT:
            return c.anyText<Roomy>(memberAt<char *>(r, s.at));
        case STEP_SUB_WORD: {
            std::uint32_t w;
            if (r->submit == nullptr || !c.word(&w))
                return false;
            std::memcpy(memberAt<char>(r->submit, s.at), &w, 4);
            return true;
        }
        case STEP_SUB_TIME:
            return r->submit != nullptr && c.time(memberAt<time_t>(r->submit, s.at));
        case STEP_SUB_TEXT:
            return r->submit != nullptr && c.anyText<Roomy>(memberAt<char *>(r->submit, s.at));
        case STEP_JOBID:
            return takeJobId(c, memberAt<std::int64_t>(r, s.at));
        case STEP_JOBID_FROM26:
            return version < 26 || takeJobId(c, memberAt<std::int64_t>(r, s.at));
        case STEP_TEXT_FROM26:
            return version < 26 || c.anyText<Roomy>(memberAt<char *>(r, s.at));
        case STEP_JOBID_KEPT26: {
            std::int64_t id;
            if (!takeJobId(c, &id))
                return false;
            if (version >= 26)
                *memberAt<std::int64_t>(r, s.at) = id;
            return true;
        }
        case STEP_EXHOSTS:
            return takeExHosts<Roomy>(c, r);
        case STEP_COUNTERS: {
            if (c.left() < 4u * NUM_JOB_COUNTERS)
                return false;
            for (std::int32_t &v : r->counters) (void)c.i32(&v);
            return true;
        }
        case STEP_VMINFO: {
            const codecWireCursor_::Mark start = c.mark();
            std::int32_t has;
            if (!c.i32(&has))
                return false;
            if (has == 1) {
                c.rewind(start);
                return false;
            }
            r->vmInfo = nullptr;
            return true;
        }
        case STEP_HOSTRUSAGE: {
            const codecWireCursor_::Mark start = c.mark();
            std::int32_t count;
            if (!c.i32(&count))
                return false;
            if (count > 0) {
                c.rewind(start);
                return false;
            }
            r->hostRusage = nullptr;
            r->numHostRusage = 0;
            return true;
        }
        case STEP_RUNRUSAGE:
            return version >= 34 && takeRunRusage(xdrs, c, r);
        case STEP_SUBMISSION:
            return version >= 24 && takeSubmission<Roomy>(c, r);
        case STEP_NTHREADS:
            if (version < 13) {
                r->runRusage.nthreads = 0;
                return true;
            }
            return c.i32(&r->runRusage.nthreads);
    }
    return false;
}

// The steps from s on through the cursor, up to the first one the pass
// does not take: that step, the cursor at its start; end when the pass took
// them all.
template <bool Roomy>
JOB_FIELD_STEP const jobInfoFieldStep *takeSteps(XDR *xdrs, codecRunCursor_ &c,
                                                 const jobInfoFieldStep *s,
                                                 const jobInfoFieldStep *end, jobInfoReply *r,
                                                 int version) {
    for (; s != end; ++s)
        if (!takeStep<Roomy>(xdrs, c, *s, r, version))
            return s;
    return end;
}

// The default listing's keys, which the pass decodes as one run of steps
// known when compiled (no look at each step's kind, the members at fixed
// offsets).
constexpr int kListingKeys[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
constexpr int kListingSize = static_cast<int>(std::size(kListingKeys));

constexpr jobInfoFieldStep listingStep(int i) {
    const FastKey &f = kFastByKey[static_cast<std::size_t>(kListingKeys[i])];
    return {f.kind, 0, static_cast<std::uint32_t>(f.at), f.key, nullptr};
}

// The listing's steps from the first: as takeSteps takes them.
template <bool Roomy, std::size_t... I>
JOB_FIELD_STEP const jobInfoFieldStep *takeListing(XDR *xdrs, codecRunCursor_ &c,
                                                   const jobInfoFieldStep *steps, jobInfoReply *r,
                                                   int version, std::index_sequence<I...>) {
    const jobInfoFieldStep *s = steps;
    (void)((takeStep<Roomy>(xdrs, c, listingStep(static_cast<int>(I)), r, version) &&
            (++s, true)) &&
           ...);
    return s;
}

// A key's routine in free mode.
[[gnu::noinline]] void freeByRoutine(jobInfoFieldProc proc, jobInfoReply *r, ZQVHeader *hdr) {
    XDR freeing{};
    freeing.x_op = XDR_FREE;
    (void)proc(&freeing, r, hdr);
}

}  // namespace

jobInfoFieldStep jobInfoFieldStepOf_(int key, jobInfoFieldProc proc) {
    jobInfoFieldStep step{STEP_ROUTINE, 0, 0, key, proc};
    // Only the table's own routine is known to the pass (key 94 has a
    // second form).
    if (key < 0 || key >= JOBINFO_NUM_FIELDS || proc != jobInfoFieldProcOf(key))
        return step;
    const FastKey &f = kFastByKey[static_cast<std::size_t>(key)];
    step.kind = f.kind;
    step.at = static_cast<std::uint32_t>(f.at);
    return step;
}

void jobInfoFieldsMarkListing_(jobInfoFieldStep *steps, int n) {
    if (n <= 0)
        return;
    bool same = n == kListingSize;
    for (int i = 0; same && i < n; i++) {
        const jobInfoFieldStep known = listingStep(i);
        same = steps[i].kind == known.kind && steps[i].at == known.at && steps[i].key == known.key;
    }
    steps[0].listing = same ? 1 : 0;
}

[[gnu::noinline]] bool_t jobInfoFieldsDecodeNoted_(XDR *xdrs, const jobInfoFieldStep *steps, int n,
                                                   jobInfoReply *reply, ZQVHeader *hdr,
                                                   bool *passOnly) {
    if (!xdrIsMemDecode_(xdrs)) {
        *passOnly = false;
        for (int i = 0; i < n; i++)
            if (steps[i].proc != nullptr && !steps[i].proc(xdrs, reply, hdr))
                return FALSE;
        return TRUE;
    }
    const int version = hdr != nullptr ? hdr->version : ZQV_HDR_VERSION;
    codecRunCursor_ c(xdrs);
    const jobInfoFieldStep *s = steps;
    const jobInfoFieldStep *const end = steps + (n > 0 ? n : 0);
    for (;;) {
        // Most records fit the arena's free bytes many times over: their
        // texts then take them without a check.
        const bool roomy = c.roomy<kPassTakesPerWord>();
        if (roomy && s == steps && n == kListingSize && steps[0].listing != 0) {
            s = takeListing<true>(xdrs, c, steps, reply, version,
                                  std::make_index_sequence<kListingSize>{});
            if (s == end)
                break;
        }
        s = roomy ? takeSteps<true>(xdrs, c, s, end, reply, version)
                  : takeSteps<false>(xdrs, c, s, end, reply, version);
        if (s == end)
            break;
        // The key's routine from the step's start: the same record, the
        // same failure.
        *passOnly = false;
        c.suspend(xdrs);
        const bool ok = s->proc == nullptr || s->proc(xdrs, reply, hdr);
        c.resume(xdrs);
        if (!ok)
            return FALSE;
        ++s;
    }
    c.commit(xdrs);
    return TRUE;
}

bool_t jobInfoFieldsDecode_(XDR *xdrs, const jobInfoFieldStep *steps, int n, jobInfoReply *reply,
                            ZQVHeader *hdr) {
    bool passOnly = true;
    return jobInfoFieldsDecodeNoted_(xdrs, steps, n, reply, hdr, &passOnly);
}

namespace {

// Groups of members a step writes as a whole.
enum ClearGroup : unsigned {
    CLEAR_EXHOSTS = 1u << 0,
    CLEAR_COUNTERS = 1u << 1,
    CLEAR_VMINFO = 1u << 2,
    CLEAR_HOSTRUSAGE = 1u << 3,
    CLEAR_RUNRUSAGE = 1u << 4,
    CLEAR_NTHREADS = 1u << 5,
    CLEAR_SUBMISSION = 1u << 6,
};

// The run of at a step's member goes to (see jobInfoFieldClear::ends), or
// -1 for none.
constexpr int clearRun(StepKind kind) {
    switch (kind) {
        case STEP_WORD:
            return 0;
        case STEP_TIME:
        case STEP_AMOUNT32:
        case STEP_JOBID:
        case STEP_JOBID_FROM26:
        case STEP_JOBID_KEPT26:
            return 1;
        case STEP_TEXT:
        case STEP_TEXT_FROM26:
            return 2;
        case STEP_SUB_WORD:
            return 3;
        case STEP_SUB_TIME:
            return 4;
        case STEP_SUB_TEXT:
            return 5;
        default:
            return -1;
    }
}

static_assert(sizeof(time_t) == 8, "times are cleared as 8-byte members");

// The listing's steps write members of the reply, the host slots and the
// short submission only, the last two once each (what its clear releases).
constexpr bool listingClearsReplyOnly() {
    int groups = 0;
    for (int i = 0; i < kListingSize; i++) {
        const auto kind = static_cast<StepKind>(listingStep(i).kind);
        if (kind == STEP_EXHOSTS || kind == STEP_SUBMISSION)
            groups++;
        else if (clearRun(kind) < 0 || clearRun(kind) > 2)
            return false;
    }
    return groups == 2;
}
static_assert(listingClearsReplyOnly());

// What the clear of the listing's step i does to the reply's own members.
template <int i>
JOB_FIELD_STEP void clearListed(jobInfoReply *r, const codecTextRelease_ &release) {
    constexpr jobInfoFieldStep s = listingStep(i);
    constexpr int run = clearRun(static_cast<StepKind>(s.kind));
    char *reply = reinterpret_cast<char *>(r);
    if constexpr (run == 0)
        std::memset(reply + s.at, 0, 4);
    else if constexpr (run == 1)
        std::memset(reply + s.at, 0, 8);
    else if constexpr (run == 2)
        release(*memberAt<char *>(r, s.at));
}

template <std::size_t... I>
JOB_FIELD_STEP void clearListing(jobInfoReply *r, const codecTextRelease_ &release,
                                 std::index_sequence<I...>) {
    (clearListed<static_cast<int>(I)>(r, release), ...);
}

}  // namespace

bool jobInfoFieldsClearOf_(const jobInfoFieldStep *steps, int n, jobInfoFieldClear *clear) {
    if (n < 0 || n > JOBINFO_CLEAR_MAX)
        return false;
    *clear = jobInfoFieldClear{};
    int at = 0;
    for (int run = 0; run < 6; run++) {
        for (int i = 0; i < n; i++)
            if (clearRun(static_cast<StepKind>(steps[i].kind)) == run)
                clear->at[at++] = steps[i].at;
        clear->ends[run] = at;
    }
    for (int i = 0; i < n; i++) {
        switch (steps[i].kind) {
            case STEP_ROUTINE:
                return false;
            case STEP_EXHOSTS:
                clear->groups |= CLEAR_EXHOSTS;
                break;
            case STEP_COUNTERS:
                clear->groups |= CLEAR_COUNTERS;
                break;
            case STEP_VMINFO:
                clear->groups |= CLEAR_VMINFO;
                break;
            case STEP_HOSTRUSAGE:
                clear->groups |= CLEAR_HOSTRUSAGE;
                break;
            case STEP_RUNRUSAGE:
                clear->groups |= CLEAR_RUNRUSAGE;
                break;
            case STEP_NTHREADS:
                clear->groups |= CLEAR_NTHREADS;
                break;
            case STEP_SUBMISSION:
                clear->groups |= CLEAR_SUBMISSION;
                break;
            default:
                break;
        }
    }
    clear->listing = n > 0 && steps[0].listing != 0;
    return true;
}

namespace {

// The host slots of a record the pass decoded, released; first of a clear,
// since their count may be a member it clears.
JOB_FIELD_STEP void clearExHosts(jobInfoReply *r, const codecTextRelease_ &release) {
    if (char **names = r->exHosts) {
        // The host-group fill may have put copies of its own here; the
        // next record sets each cell it uses before reading it.
        const std::int32_t count = r->numExHosts;
        for (int j = 0; j < count; j++) release.give(names[j]);
        // The pass made the array for this many hosts.
        if (!release.holds(names))
            keepSpareNames(names, slotsFor(count));
    }
    r->exHosts = nullptr;
    r->numExHosts = 0;
}

// jobInfoFieldsClear_ of any steps.
JOB_FIELD_STEP void clearSteps(const jobInfoFieldClear *clear, jobInfoReply *r) {
    const codecTextRelease_ release;
    // Local copies: the stores below could otherwise be taken to change
    // the clear itself.
    const std::uint32_t *const at = clear->at;
    int ends[6];
    std::memcpy(ends, clear->ends, sizeof ends);
    const unsigned groups = clear->groups;
    // The host slots first: their count may be a member of the words.
    if ((groups & CLEAR_EXHOSTS) != 0)
        clearExHosts(r, release);
    char *reply = reinterpret_cast<char *>(r);
    int i = 0;
    for (; i < ends[0]; i++) std::memset(reply + at[i], 0, 4);
    for (; i < ends[1]; i++) std::memset(reply + at[i], 0, 8);
    for (; i < ends[2]; i++) release(*memberAt<char *>(r, at[i]));
    submitReq *const submit = r->submit;
    if (submit != nullptr) {
        char *sub = reinterpret_cast<char *>(submit);
        for (; i < ends[3]; i++) std::memset(sub + at[i], 0, 4);
        for (; i < ends[4]; i++) std::memset(sub + at[i], 0, 8);
        for (; i < ends[5]; i++) release(*memberAt<char *>(submit, at[i]));
    }
    if ((groups & CLEAR_SUBMISSION) != 0 && submit != nullptr)
        submitReqShortClearTaken_(submit, release);
    // The groups of the usage keys, which most lists leave out.
    if ((groups & ~(CLEAR_EXHOSTS | CLEAR_SUBMISSION)) == 0)
        return;
    if ((groups & CLEAR_COUNTERS) != 0)
        std::memset(r->counters, 0, sizeof r->counters);
    if ((groups & CLEAR_VMINFO) != 0)
        r->vmInfo = nullptr;
    if ((groups & CLEAR_HOSTRUSAGE) != 0) {
        r->hostRusage = nullptr;
        r->numHostRusage = 0;
    }
    if ((groups & CLEAR_RUNRUSAGE) != 0) {
        jRusage &ru = r->runRusage;
        ru.mem = 0;
        ru.swap = 0;
        ru.utime = 0;
        ru.stime = 0;
        ru.npids = 0;
        ru.pidInfo = nullptr;
        ru.npgids = 0;
        ru.pgid = nullptr;
        ru.numKVP = 0;
        ru.kvps = nullptr;
    }
    if ((groups & CLEAR_NTHREADS) != 0)
        r->runRusage.nthreads = 0;
}

}  // namespace

void jobInfoFieldsClear_(const jobInfoFieldClear *clear, jobInfoReply *r) {
    if (!clear->listing) {
        clearSteps(clear, r);
        return;
    }
    // The listing's stores and releases, the members known when compiled.
    const codecTextRelease_ release;
    clearExHosts(r, release);
    clearListing(r, release, std::make_index_sequence<kListingSize>{});
    if (r->submit != nullptr)
        submitReqShortClearTaken_(r->submit, release);
}

void jobInfoFieldsRelease_(const jobInfoFieldStep *steps, int n, jobInfoReply *r, ZQVHeader *hdr) {
    const codecTextRelease_ release;
    const int version = hdr != nullptr ? hdr->version : ZQV_HDR_VERSION;
    for (int i = 0; i < n; i++) {
        const jobInfoFieldStep &s = steps[i];
        switch (s.kind) {
            case STEP_TEXT:
            case STEP_TEXT_FROM26:
                release(*memberAt<char *>(r, s.at));
                continue;
            case STEP_SUB_TEXT:
                if (r->submit != nullptr)
                    release(*memberAt<char *>(r->submit, s.at));
                continue;
            case STEP_EXHOSTS:
                if (r->exHosts != nullptr) {
                    for (int j = 0; j < r->numExHosts; j++) release(r->exHosts[j]);
                    poolFree(r->exHosts);
                }
                r->exHosts = nullptr;
                r->numExHosts = 0;
                continue;
            case STEP_SUBMISSION:
                if (r->submit == nullptr || (version >= 24 && submitReqShortRelease_(r->submit)))
                    continue;
                break;
            case STEP_VMINFO:
                if (r->vmInfo == nullptr)
                    continue;
                break;
            case STEP_HOSTRUSAGE:
                if (r->hostRusage == nullptr) {
                    r->numHostRusage = 0;
                    continue;
                }
                break;
            case STEP_RUNRUSAGE:
                if (r->runRusage.pidInfo == nullptr && r->runRusage.pgid == nullptr &&
                    r->runRusage.kvps == nullptr) {
                    r->runRusage.numKVP = 0;
                    continue;
                }
                break;
            case STEP_ROUTINE:
                break;
            default:
                continue;  // numbers only
        }
        if (s.proc != nullptr)
            freeByRoutine(s.proc, r, hdr);
    }
}
