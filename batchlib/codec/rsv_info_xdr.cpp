// The advance-reservation information messages on the wire, and the size
// estimates of the reservation records.
#include "batchlib/codec/rsv_info_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/linked_list.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/batch_structs_xdr.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

// The least wire bytes of the elements: a host allocation (length word,
// name, four ints), a job (three ints), a reservation (length word, options,
// two strings, a count, a string), a policy entry (length word, four
// strings), a pair (length word, int, time) and a timeline (length word,
// name, eight ints, a count).
constexpr unsigned RSV_ALLOC_ELEM_MIN = 24;
constexpr unsigned RSV_JOB_MIN = 12;
constexpr unsigned RSV_ENT_ELEM_MIN = 24;
constexpr unsigned RSV_POLICY_ELEM_MIN = 20;
constexpr unsigned RSV_PAIR_ELEM_MIN = 12;
constexpr unsigned RSV_TIMELINE_ELEM_MIN = 44;

const char *const RSV_ENT_FN = "xdr_rsvInfoEnt";

void freeInfoEnt(rsvInfoEnt *ent) {
    codecFreeText_(&ent->rsvId);
    codecFreeText_(&ent->name);
    codecFreeElems_(&ent->numRsvHosts, &ent->rsvHosts, xdr_rsvAllocEnt, nullptr);
    codecFreeText_(&ent->timeWindow);
    codecFreeArray_(&ent->jobIds);
    codecFreeArray_(&ent->jobStatus);
    ent->numRsvJobs = 0;
    if (ent->disabledDurations != nullptr) {
        for (char **p = ent->disabledDurations; *p != nullptr; p++) std::free(*p);
        codecFreeArray_(&ent->disabledDurations);
    }
    codecFreeText_(&ent->desc);
    codecFreeText_(&ent->nextInstance);
    codecFreeText_(&ent->rsvName);
    codecFreeText_(&ent->rsvUnit);
    if (ent->kvs != nullptr) {
        freePKVPs(ent->kvs);
        codecFreeArray_(&ent->kvs);
    }
}

int disabledCount(char *const *periods) {
    int n = 0;
    while (periods != nullptr && periods[n] != nullptr) n++;
    return n;
}

// The jobs of an entry: the count, then number, array index and bit word of
// each job.
bool infoEntJobs(XDR *xdrs, rsvInfoEnt *ent) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    int n = ent->numRsvJobs;
    if (!xdr_int(xdrs, &n))
        return false;
    if (decode) {
        if (!codecCountOk_(xdrs, n, RSV_JOB_MIN))
            return false;
        if (n > 0) {
            bool noMem = false;
            ent->jobIds = codecCallocArray_<std::int64_t>(xdrs, n, RSV_JOB_MIN, &noMem);
            ent->jobStatus = codecCallocArray_<int>(xdrs, n, RSV_JOB_MIN, &noMem);
            if (ent->jobIds == nullptr || ent->jobStatus == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
        }
        ent->numRsvJobs = n;
    } else if (n > 0 && (ent->jobIds == nullptr || ent->jobStatus == nullptr)) {
        return false;
    }
    for (int i = 0; i < n; i++) {
        int number = 0;
        int index = 0;
        if (!decode)
            unpackJobId64(ent->jobIds[i], &number, &index);
        if (!xdr_int(xdrs, &number) || !xdr_int(xdrs, &index) || !xdr_int(xdrs, &ent->jobStatus[i]))
            return false;
        if (decode)
            packJobId64(&ent->jobIds[i], number, index);
    }
    return true;
}

// The disabled periods: the count of texts before the terminating null,
// then each text; decode ends the array with a null.
bool infoEntDisabled(XDR *xdrs, rsvInfoEnt *ent) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    int n = decode ? 0 : disabledCount(ent->disabledDurations);
    if (!xdr_int(xdrs, &n))
        return false;
    if (decode) {
        // The bound keeps n far below INT_MAX, so n + 1 cannot overflow.
        if (!codecCountOk_(xdrs, n, CODEC_STR_MIN))
            return false;
        ent->disabledDurations =
            static_cast<char **>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char *)));
        if (ent->disabledDurations == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    }
    return codecStrings_(xdrs, n, ent->disabledDurations);
}

template <class T>
bool releaseOnDecode(XDR *xdrs, bool ok, T release) {
    if (!ok && xdrs->x_op == XDR_DECODE)
        release();
    return ok;
}

}  // namespace

bool_t xdr_rsvAllocEnt(XDR *xdrs, rsvAllocEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&ent->hostName);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *ent = rsvAllocEnt{};
    bool ok = xdr_dynString(xdrs, &ent->hostName) && xdr_int(xdrs, &ent->numRsvSlots) &&
              xdr_int(xdrs, &ent->numRsvJobs) && xdr_int(xdrs, &ent->numCPUs) &&
              xdr_int(xdrs, &ent->maxJobs) &&
              (codecVersion_(hdr) < 20 || xdr_int(xdrs, &ent->numUsedSlots));
    return releaseOnDecode(xdrs, ok, [ent] { codecFreeText_(&ent->hostName); }) ? TRUE : FALSE;
}

bool_t xdr_rsvInfoEnt(XDR *xdrs, rsvInfoEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeInfoEnt(ent);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        *ent = rsvInfoEnt{};
    const int version = codecVersion_(hdr);
    int numHosts = ent->numRsvHosts;
    bool ok =
        xdr_int(xdrs, &ent->options) && xdr_dynString(xdrs, &ent->rsvId) &&
        xdr_dynString(xdrs, &ent->name) && xdr_int(xdrs, &numHosts) &&
        codecArrayFor_(xdrs, numHosts, RSV_ALLOC_ELEM_MIN, &ent->rsvHosts, &ent->numRsvHosts) &&
        codecElems_(xdrs, hdr, numHosts, ent->rsvHosts, xdr_rsvAllocEnt) &&
        xdr_dynString(xdrs, &ent->timeWindow) && (version < 15 || infoEntJobs(xdrs, ent));
    if (ok && version >= 20)
        ok = infoEntDisabled(xdrs, ent) && xdr_var_string2(xdrs, &ent->desc) &&
             xdr_int(xdrs, &ent->state) && xdr_var_string2(xdrs, &ent->nextInstance) &&
             xdr_var_string2(xdrs, &ent->rsvName);
    if (ok && version >= 30) {
        ok = xdr_var_string2(xdrs, &ent->rsvUnit);
        if (!ok)
            logMessage(LOG_ERR, "%s: %s() failed.", RSV_ENT_FN, "xdr_var_string2/rsvUnit");
    } else if (ok && decode && (ent->rsvUnit = strdup("")) == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        ok = false;
    }
    if (ok) {
        ok = rsvParamsXdr_(xdrs, &ent->kvs, hdr);
        if (!ok && decode && ent->kvs == nullptr)
            logMessage(LOG_ERR, "%s: %s() failed.", RSV_ENT_FN, "calloc/PKVPs");
    }
    return releaseOnDecode(xdrs, ok, [ent] { freeInfoEnt(ent); }) ? TRUE : FALSE;
}

bool_t xdr_rsvInfoReply(XDR *xdrs, rsvInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    auto release = [reply, hdr] {
        codecFreeElems_(&reply->numRsvs, &reply->rsvInfo, xdr_rsvInfoEnt, hdr);
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *reply = rsvInfoReply{};
    bool ok = codecCountedArray_(xdrs, &reply->numRsvs, &reply->rsvInfo, RSV_ENT_ELEM_MIN) &&
              codecElems_(xdrs, hdr, reply->numRsvs, reply->rsvInfo, xdr_rsvInfoEnt);
    return releaseOnDecode(xdrs, ok, release) ? TRUE : FALSE;
}

bool_t xdr_rsvPolicyInfoEnt(XDR *xdrs, rsvPolicyInfoEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeRsvPolicyInfoEnt(ent);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *ent = rsvPolicyInfoEnt{};
    bool ok = codecStrings_(xdrs, 4, ent->text);
    return releaseOnDecode(xdrs, ok, [ent] { freeRsvPolicyInfoEnt(ent); }) ? TRUE : FALSE;
}

bool_t xdr_rsvNameInfoReply(XDR *xdrs, rsvNameInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    auto release = [reply, hdr] {
        codecFreeElems_(&reply->numPolicies, &reply->policies, xdr_rsvPolicyInfoEnt, hdr);
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *reply = rsvNameInfoReply{};
    int n = reply->numPolicies;
    bool ok = xdr_int(xdrs, &n) && xdr_int(xdrs, &reply->position) &&
              codecArrayFor_(xdrs, n, RSV_POLICY_ELEM_MIN, &reply->policies, &reply->numPolicies) &&
              codecElems_(xdrs, hdr, n, reply->policies, xdr_rsvPolicyInfoEnt);
    return releaseOnDecode(xdrs, ok, release) ? TRUE : FALSE;
}

bool_t xdr_intTimePair(XDR *xdrs, intTimePair *pair, ZQVHeader *) {
    if (xdrs == nullptr || pair == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdr_int(xdrs, &pair->value) && xdr_time_t(xdrs, &pair->time);
}

bool_t xdr_namedTimelineEnt(XDR *xdrs, namedTimelineEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    auto release = [ent] {
        codecFreeText_(&ent->name);
        codecFreeArray_(&ent->pairs);
        ent->numPairs = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *ent = namedTimelineEnt{};
    bool ok = xdr_dynString(xdrs, &ent->name) && codecInts_(xdrs, 8, ent->values) &&
              codecCountedArray_(xdrs, &ent->numPairs, &ent->pairs, RSV_PAIR_ELEM_MIN) &&
              codecElems_(xdrs, hdr, ent->numPairs, ent->pairs, xdr_intTimePair) &&
              (codecVersion_(hdr) < 24 || xdr_int(xdrs, &ent->extraValue));
    return releaseOnDecode(xdrs, ok, release) ? TRUE : FALSE;
}

bool_t xdr_timelineRsvReply(XDR *xdrs, timelineRsvReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    auto release = [reply, hdr] {
        codecFreeElems_(&reply->numRsvs, &reply->rsvs, xdr_rsvInfoEnt, hdr);
        codecFreeElems_(&reply->numTimelines, &reply->timelines, xdr_namedTimelineEnt, hdr);
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *reply = timelineRsvReply{};
    bool ok =
        xdr_time_t(xdrs, &reply->timeStamp) &&
        codecCountedArray_(xdrs, &reply->numTimelines, &reply->timelines, RSV_TIMELINE_ELEM_MIN) &&
        codecElems_(xdrs, hdr, reply->numTimelines, reply->timelines, xdr_namedTimelineEnt) &&
        codecCountedArray_(xdrs, &reply->numRsvs, &reply->rsvs, RSV_ENT_ELEM_MIN) &&
        codecElems_(xdrs, hdr, reply->numRsvs, reply->rsvs, xdr_rsvInfoEnt);
    return releaseOnDecode(xdrs, ok, release) ? TRUE : FALSE;
}

// ---- Sizes ----

int xdrsize_rsvAllocEnt(const rsvAllocEnt *ent) {
    return ent != nullptr ? codecStrCost_(ent->hostName) + 20 : 0;
}

int xdrsize_rsvInfoEnt(const rsvInfoEnt *ent) {
    if (ent == nullptr)
        return 0;
    int size = 12 + codecStrCost_(ent->rsvId) + codecStrCost_(ent->name);
    for (int i = 0; ent->rsvHosts != nullptr && i < ent->numRsvHosts; i++)
        size += xdrsize_rsvAllocEnt(&ent->rsvHosts[i]) + 4;
    size += codecStrCost_(ent->timeWindow) + 20 * ent->numRsvJobs + 4;
    size += codecStrCosts_(disabledCount(ent->disabledDurations), ent->disabledDurations, 8);
    size += ent->desc != nullptr ? codecStrCost_(ent->desc) : 12;
    size += ent->nextInstance != nullptr ? codecStrCost_(ent->nextInstance) + 4 : 16;
    return size + codecStrCost_(ent->rsvName) + codecStrCost_(ent->rsvUnit) +
           xdrsize_PKVPs(ent->kvs);
}

int xdrsize_rsvInfoReply(const rsvInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    int size = 4;
    for (int i = 0; reply->rsvInfo != nullptr && i < reply->numRsvs; i++)
        size += xdrsize_rsvInfoEnt(&reply->rsvInfo[i]) + 4;
    return size;
}

int xdrsize_rsvNameInfoReply(const rsvNameInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    int size = 8;
    for (int i = 0; reply->policies != nullptr && i < reply->numPolicies; i++)
        size += xdrsize_rsvPolicyInfoEnt(&reply->policies[i]) + 4;
    return size;
}

int xdrsize_intTimePair(const intTimePair *pair) {
    return pair != nullptr ? 12 : 0;
}

int xdrsize_namedTimelineEnt(const namedTimelineEnt *ent) {
    if (ent == nullptr)
        return 0;
    return codecStrCost_(ent->name) + 36 + 16 * ent->numPairs + 4;
}

int xdrsize_timelineRsvReply(const timelineRsvReply *reply) {
    if (reply == nullptr)
        return 0;
    int size = 16;
    for (int i = 0; reply->timelines != nullptr && i < reply->numTimelines; i++)
        size += xdrsize_namedTimelineEnt(&reply->timelines[i]) + 4;
    for (int i = 0; reply->rsvs != nullptr && i < reply->numRsvs; i++)
        size += xdrsize_rsvInfoEnt(&reply->rsvs[i]) + 4;
    return size;
}

int xdrsize_ResAlloc(const ResAlloc *res) {
    return res != nullptr ? codecStrCost_(res->resName) + 12 : 0;
}

int xdrsize_RsvEnt(const RsvEnt *ent) {
    if (ent == nullptr)
        return 0;
    int size = 48 + 12 * (ent->numRsvJobs + 1);
    for (const char *text :
         {static_cast<const char *>(ent->rsvId), static_cast<const char *>(ent->name),
          static_cast<const char *>(ent->timeWindow), ent->creator,
          static_cast<const char *>(ent->version), static_cast<const char *>(ent->desc),
          static_cast<const char *>(ent->nextInstance), static_cast<const char *>(ent->rsvUnit)})
        size += codecStrCost_(text);
    for (int i = 0; ent->rsvHosts != nullptr && i < ent->numRsvHosts; i++)
        size += xdrsize_ResAlloc(&ent->rsvHosts[i]) + 4;
    size += xdrsize_rsvExecCmd(ent->execCmd);
    if (ent->disabledDurations != nullptr)
        size += 32 * ent->disabledDurations->numEnts;
    for (int i = 0; ent->users != nullptr && i < ent->numUsers; i++)
        size += ent->users[i] != nullptr ? codecStrCost_(ent->users[i]) + 4 : 12;
    return size + xdrsize_PKVPs(&ent->kvs);
}

int xdrsize_RsvEntList(int count, const RsvEnt *const *ents) {
    int size = 4;
    for (int i = 0; ents != nullptr && i < count; i++) size += xdrsize_RsvEnt(ents[i]) + 4;
    return size;
}
