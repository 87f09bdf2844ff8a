// The full job record of a classic job query on the wire: the record in wire
// order with its version gates, the compact form, the extension record's
// descriptor, the size bound and the release of a decoded record.
#include "batchlib/codec/job_record_xdr.h"

#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/complex_repeat.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"

namespace {

// Whether the bound reader (or, with none, the default) takes the record's
// one passes.
bool recordOnePass() {
    const jobDecodeReader *rd = codecReader_();
    return rd == nullptr || rd->recordOnePass;
}

// The bound reader's kept extension record (see complex_repeat.h), or null.
complexRepeat *extRepeat() {
    jobDecodeReader *rd = codecReader_();
    return rd != nullptr ? &rd->extRepeat : nullptr;
}

// Forgets the bound reader's note of a record taken whole when it is rec.
void forgetWhole(const jobInfoReply *rec) {
    jobDecodeReader *rd = codecReader_();
    if (rd != nullptr && rd->wholeRecord == rec) {
        rd->wholeRecord = nullptr;
        rd->wholeSubmit = nullptr;
    }
}

const char *const FN = "xdr_jobInfoReply";

// Process-wide decode buffers: the two load-threshold arrays share one
// capacity, the reason codes have their own.
float *gLoadSched = nullptr;
float *gLoadStop = nullptr;
int gLoadCap = 0;
std::int32_t *gReasons = nullptr;
int gReasonCap = 0;

bool_t failed(const char *what) {
    logMessage(LOG_ERR, "%s: %s() failed.", FN, what);
    return FALSE;
}

bool decoding(XDR *xdrs) {
    return xdrs->x_op == XDR_DECODE;
}

// A required string; a decode starts from null (the old pointer is not the
// codec's) and a failure leaves null.
bool reqStr(XDR *xdrs, char **text) {
    if (decoding(xdrs)) {
        if ((*text = codecRecordTextInPlace_(xdrs, UINT32_MAX - 4)) != nullptr)
            return true;
    }
    if (xdrRecordStr_(xdrs, text, UINT32_MAX - 4))
        return true;
    if (decoding(xdrs)) {
        poolFree(*text);
        *text = nullptr;
    }
    return false;
}

// A fresh "" for a default; false when memory runs out.
bool freshEmpty(char **text) {
    *text = strdup("");
    if (*text != nullptr)
        return true;
    zjqerrno = ZJQE_NO_MEM;
    return false;
}

// Decode: a zero-filled array of count elements, or null for a count of 0
// or less.  False (logging "calloc") when the count cannot fit in the bytes
// left or memory runs out.
template <class T>
bool allocArray(XDR *xdrs, int count, unsigned minWire, T **out) {
    *out = nullptr;
    if (count <= 0)
        return true;
    bool noMem = false;
    *out = codecCallocArray_<T>(xdrs, count, minWire, &noMem);
    if (*out != nullptr)
        return true;
    if (noMem)
        zjqerrno = ZJQE_NO_MEM;
    return false;
}

void freeSlots(char ***slots, std::int32_t *count) {
    if (*slots != nullptr) {
        const codecTextRelease_ release;
        for (int i = 0; i < *count; i++) release((*slots)[i]);
        poolFree(*slots);
    }
    *slots = nullptr;
    *count = 0;
}

// The decode of hostSlots from a memory stream in one pass: the slots as
// record texts, zero-filled.  False (the stream, the
// list and the error as they were) when it does not take the list whole.
bool hostSlotsInPlace(XDR *xdrs, char ***slots, std::int32_t count) {
    if (!xdrIsMemDecode_(xdrs))
        return false;
    codecRunCursor_ c(xdrs);
    if (!c.fits(count, 4))
        return false;
    // The array on the heap: the fill may put heap texts of its own in it.
    // Each element is set before anything reads it: no clearing.
    auto **arr = static_cast<char **>(poolMalloc(static_cast<std::size_t>(count) * sizeof(char *)));
    if (arr == nullptr)
        return false;
    for (int i = 0; i < count; i++) {
        char *slot = c.take(JOBREC_HOST_SLOT);
        if (slot != nullptr)
            std::memset(slot, 0, JOBREC_HOST_SLOT);
        arr[i] = slot;
        if (slot == nullptr || !c.store(slot, JOBREC_HOST_SLOT, UINT32_MAX)) {
            for (int j = 0; j <= i; j++) poolFree(arr[j]);
            poolFree(arr);
            return false;
        }
    }
    c.commit(xdrs);
    *slots = arr;
    return true;
}

// hostSlots for a list that is not empty, or any list on encode.
[[gnu::noinline]] bool hostSlotList(XDR *xdrs, char ***slots, std::int32_t *count) {
    if (decoding(xdrs) && *count > 0 && recordOnePass() && hostSlotsInPlace(xdrs, slots, *count))
        return true;
    if (decoding(xdrs)) {
        char **arr = nullptr;
        if (!allocArray(xdrs, *count, 4, &arr)) {
            *count = 0;
            *slots = nullptr;
            failed("calloc");
            return false;
        }
        *slots = arr;
        if (*count < 0)
            *count = 0;
    }
    for (int i = 0; i < *count; i++) {
        if (decoding(xdrs)) {
            // A record text: inside a reader's decode scope it goes with the
            // arena's reset, and its release is a range check.
            (*slots)[i] = poolRecordText(JOBREC_HOST_SLOT);
            if ((*slots)[i] != nullptr)
                std::memset((*slots)[i], 0, JOBREC_HOST_SLOT);
            if ((*slots)[i] == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                freeSlots(slots, count);
                failed("calloc");
                return false;
            }
        }
        bool ok = *slots != nullptr && (*slots)[i] != nullptr &&
                  (decoding(xdrs) ? xdrDecodeFixedStr_(xdrs, (*slots)[i], JOBREC_HOST_SLOT)
                                  : xdr_string(xdrs, &(*slots)[i], JOBREC_HOST_SLOT - 1));
        if (!ok) {
            if (decoding(xdrs))
                freeSlots(slots, count);
            failed("xdr_string");
            return false;
        }
    }
    return true;
}

// A count already coded, then that many host names of at most 64 bytes in
// slots of 65.  A failed decode releases the list and leaves it empty.
// Most lists of a listing's record are empty: their decode is inline.
[[gnu::always_inline]] inline bool hostSlots(XDR *xdrs, char ***slots, std::int32_t *count) {
    if (*count <= 0 && decoding(xdrs)) {
        *slots = nullptr;
        *count = 0;
        return true;
    }
    return hostSlotList(xdrs, slots, count);
}

// Both forwarding IDs: the two job numbers, then the two indices.
bool forwardIds(XDR *xdrs, jobInfoReply *rec) {
    int src = 0;
    int dst = 0;
    return xdrJobIdNumber_(xdrs, &rec->srcJobId, &src) &&
           xdrJobIdNumber_(xdrs, &rec->dstJobId, &dst) &&
           xdrJobIdIndex_(xdrs, &rec->srcJobId, src) && xdrJobIdIndex_(xdrs, &rec->dstJobId, dst);
}

void freeExtMsgTexts(jobInfoReply *rec, int upto, bool names) {
    for (int i = 0; rec->extMsgs != nullptr && i < upto && i < rec->numExtMsgs; i++) {
        extMsgEnt *m = rec->extMsgs[i];
        if (m == nullptr)
            continue;
        poolFree(m->desc);
        m->desc = nullptr;
        if (names) {
            poolFree(m->userName);
            m->userName = nullptr;
        }
    }
}

void freeExtMsgs(jobInfoReply *rec) {
    if (rec->extMsgs != nullptr) {
        for (int i = 0; i < rec->numExtMsgs; i++) {
            if (rec->extMsgs[i] == nullptr)
                continue;
            poolFree(rec->extMsgs[i]->desc);
            poolFree(rec->extMsgs[i]->userName);
            free(rec->extMsgs[i]);
        }
        free(rec->extMsgs);
    }
    rec->extMsgs = nullptr;
    rec->numExtMsgs = 0;
}

// Steps 1 and 2: kind, group names and the first eight counters.
bool headPart(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    if (codecVersion_(hdr) < 5) {
        if (!decoding(xdrs))
            return true;
        rec->jobType = JOBINFO_TYPE_JOB;
        rec->parentGroup = nullptr;
        rec->groupName = nullptr;
        std::memset(rec->counters, 0, sizeof rec->counters);
        return true;
    }
    auto freeGroups = [&] {
        if (decoding(xdrs)) {
            poolFree(rec->parentGroup);
            poolFree(rec->groupName);
            rec->parentGroup = rec->groupName = nullptr;
        }
    };
    if (decoding(xdrs))
        rec->groupName = nullptr;
    if (!xdrInt_(xdrs, &rec->jobType) || !reqStr(xdrs, &rec->parentGroup) ||
        !reqStr(xdrs, &rec->groupName)) {
        freeGroups();
        return failed("xdr_int | xdr_var_string");
    }
    for (int i = 0; i < 8; i++) {
        if (!xdrInt_(xdrs, &rec->counters[i])) {
            freeGroups();
            return failed("xdr_int");
        }
    }
    return true;
}

// The process-wide buffers for rec->numLoadIndices thresholds (a count
// already checked) and rec->numReasonCodes codes; false when memory runs
// out (the codes' pointer then null: going on would read them as the
// following fields).
bool readyLoadBuffers(jobInfoReply *rec) {
    if (rec->numLoadIndices > gLoadCap &&
        allocLoadIdx(&gLoadSched, &gLoadStop, &gLoadCap, rec->numLoadIndices) != 0) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    rec->loadSched = gLoadSched;
    rec->loadStop = gLoadStop;
    return true;
}

bool readyReasonBuffer(jobInfoReply *rec) {
    if (rec->numReasonCodes > gReasonCap) {
        free(gReasons);
        gReasonCap = 0;
        gReasons = static_cast<std::int32_t *>(
            calloc(static_cast<size_t>(rec->numReasonCodes), sizeof(std::int32_t)));
        if (gReasons == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            rec->reasonCodes = nullptr;
            return false;
        }
        gReasonCap = rec->numReasonCodes;
    }
    rec->reasonCodes = gReasons;
    return true;
}

// Steps 3 to 7: identification, thresholds and reason codes.
bool firstIds(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    if (rec->user == nullptr)
        return failed("xdr_string");
    if (decoding(xdrs))
        rec->user[0] = '\0';
    stringBuf user{rec->user, JOBREC_USER_LEN};
    // The job number here, its index after the posted messages (version 8
    // on).  Until then the record holds the number as its ID; a decode that
    // fails before the index puts back the ID the record held.
    int number = 0;
    if (!xdrJobIdNumber_(xdrs, &rec->jobId, &number))
        return failed("xdr_int | xdr_time_t | xdr_float | xdr_string");
    if (decoding(xdrs))
        packJobId64(&rec->jobId, number, 0);
    if (!xdrInt_(xdrs, &rec->status) || !xdrInt_(xdrs, &rec->suspReasons) ||
        !xdrInt_(xdrs, &rec->suspSubreasons) || !xdr_time_t(xdrs, &rec->startTime) ||
        !xdr_time_t(xdrs, &rec->endTime) || !xdrFloat_(xdrs, &rec->cpuTime) ||
        !xdrInt_(xdrs, &rec->numExHosts) || !xdrInt_(xdrs, &rec->numLoadIndices) ||
        !xdrInt_(xdrs, &rec->numReasonCodes) || !xdrInt_(xdrs, &rec->userId) ||
        !xdr_stringBuf(xdrs, &user))
        return failed("xdr_int | xdr_time_t | xdr_float | xdr_string");

    // Step 4.
    if (version >= 34) {
        if (!decoding(xdrs) && rec->firstJobId == NOT_ENCODE_FIRST_JOB_ID) {
            logMessage(LOG_ERR,
                       "%s: internal error, the firstJobId of jobInfoReply should not be "
                       "NOT_ENCODE_FIRST_JOB_ID",
                       FN);
            return false;
        }
        if (!xdrJobId_(xdrs, &rec->firstJobId))
            return failed("xdr_int");
    } else if (decoding(xdrs)) {
        rec->firstJobId = 0;
    }

    // Reason codes travel only for a job that does not share an earlier
    // job's reasons; both directions test the same condition.
    const bool codesTravel = rec->firstJobId <= 0;
    if (decoding(xdrs)) {
        // Step 5.
        if (rec->numLoadIndices < 0 || !codecCountOk_(xdrs, rec->numLoadIndices, 8))
            return failed("allocLoadIdx");
        if (!readyLoadBuffers(rec))
            return failed("allocLoadIdx");
        if (!codesTravel) {
            rec->reasonCodes = nullptr;
        } else {
            if (rec->numReasonCodes < 0 || !codecCountOk_(xdrs, rec->numReasonCodes, 4))
                return failed("xdr_int");
            if (!readyReasonBuffer(rec))
                return failed("calloc");
        }
    }

    // Step 6.
    for (int i = 0; i < rec->numLoadIndices; i++) {
        if (rec->loadSched == nullptr || rec->loadStop == nullptr ||
            !xdrFloat_(xdrs, &rec->loadSched[i]) || !xdrFloat_(xdrs, &rec->loadStop[i]))
            return failed("xdr_float");
    }

    // Step 7.
    if (codesTravel) {
        for (int i = 0; i < rec->numReasonCodes; i++) {
            if (rec->reasonCodes == nullptr || !xdrInt_(xdrs, &rec->reasonCodes[i]))
                return failed("xdr_int");
        }
    }

    return true;
}

// The submission as a length-prefixed element, as xdr_arrayElement reads
// it; a memory decode is framed here, without the element routine's calls:
// the submission sees the element's bytes only, and the stream goes to the
// element's end wherever it stopped.
// *onePass tells whether the submission's one pass took it.
bool submitElement(XDR *xdrs, submitReq *sub, ZQVHeader *hdr, bool *onePass) {
    *onePass = false;
    std::uint32_t len;
    if (!recordOnePass() || !xdrMemPeekWord_(xdrs, &len))
        return xdr_arrayElement(xdrs, sub, hdr, xdr_submitReq);
    char *const start = static_cast<char *>(xdrs->x_private);
    char *const last = start + xdrs->x_handy;
    xdrMemSkip_(xdrs, 4);
    // The length counts its own word and cannot reach past the buffer.
    if (static_cast<std::int32_t>(len) < 4 || len - 4 > xdrs->x_handy)
        return false;
    const u_int body = len - 4;
    const u_int rest = xdrs->x_handy - body;
    xdrs->x_handy = body;
    const bool ok = xdrSubmitReqDecode_(xdrs, sub, hdr, onePass);
    xdrs->x_handy += rest;
    if (!ok)
        return false;
    xdrs->x_private = start + len;
    xdrs->x_handy = static_cast<u_int>(last - (start + len));
    return true;
}

// Steps 8 to 10: execution hosts and the submission; *subOnePass tells
// whether the submission's one pass took it.
bool firstHosts(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr, bool *subOnePass) {
    *subOnePass = false;
    if (!hostSlots(xdrs, &rec->exHosts, &rec->numExHosts))
        return false;

    // Step 9: limits that do not fit in 32 bits travel as -1.
    if (xdrs->x_op == XDR_ENCODE && rec->submit != nullptr) {
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
            rec->submit->rLimits[i] = -1;
            if (rec->submit->rLimits64[i] <= INT32_MAX)
                rec->submit->rLimits[i] = static_cast<std::int32_t>(rec->submit->rLimits64[i]);
        }
    }

    // Step 10.
    if (rec->submit == nullptr || !submitElement(xdrs, rec->submit, hdr, subOnePass)) {
        if (decoding(xdrs))
            freeSlots(&rec->exHosts, &rec->numExHosts);
        return failed("xdr_arrayElement");
    }
    return true;
}

// Steps 11 to 16.
bool middleFront(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    const bool dec = decoding(xdrs);

    if (version >= 3) {
        if (dec)
            rec->execCwd = rec->execUser = nullptr;
        if (!xdrInt_(xdrs, &rec->exitStatus) || !xdrInt_(xdrs, &rec->execUserId) ||
            !reqStr(xdrs, &rec->execHome) || !reqStr(xdrs, &rec->execCwd) ||
            !reqStr(xdrs, &rec->execUser)) {
            if (dec) {
                poolFree(rec->execHome);
                poolFree(rec->execCwd);
                poolFree(rec->execUser);
                rec->execHome = rec->execCwd = rec->execUser = nullptr;
            }
            return failed("xdr_int | xdr_var_string");
        }
    } else if (dec) {
        rec->exitStatus = 0;
        rec->execUserId = rec->userId;
        rec->execHome = rec->execCwd = rec->execUser = nullptr;
        if (!freshEmpty(&rec->execHome) || !freshEmpty(&rec->execCwd) ||
            !freshEmpty(&rec->execUser))
            return failed("calloc");
    }

    if (version >= 4) {
        if (!xdr_time_t(xdrs, &rec->reserveTime) || !xdrInt_(xdrs, &rec->jobPid))
            return failed("xdr_int | xdr_time_t");
    } else if (dec) {
        rec->reserveTime = 0;
        rec->jobPid = 0;
    }
    if (!xdr_time_t(xdrs, &rec->rusageTime))
        return failed("xdr_time_t");
    return true;
}

// Step 17: the running usage.
bool middleUsage(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    return xdr_jRusage(xdrs, &rec->runRusage, hdr) || failed("xdr_jRusage");
}

// Steps 18 to 30.
bool middleBack(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    const bool dec = decoding(xdrs);

    if (version >= 5) {
        if (!xdr_time_t(xdrs, &rec->lastTimedEvent) || !xdr_time_t(xdrs, &rec->nextTimedEvent) ||
            !xdrInt_(xdrs, &rec->timedEventRemain))
            return failed("xdr_int | xdr_time_t");
        if (!xdr_time_t(xdrs, &rec->predictedStartTime))
            return failed("xdr_time_t");
    } else if (dec) {
        rec->lastTimedEvent = rec->nextTimedEvent = 0;
        rec->timedEventRemain = 0;
        rec->predictedStartTime = 0;
    }
    if (version >= 6) {
        if (!xdrUShort_(xdrs, &rec->value16))
            return false;
    } else if (dec) {
        rec->value16 = 0;
    }

    if (version < 8) {
        if (dec) {
            rec->jobPriority = -1;
            rec->numExtMsgs = 0;
            rec->extMsgs = nullptr;
        }
    } else {
        if (!xdrInt_(xdrs, &rec->jobPriority) || !xdrInt_(xdrs, &rec->numExtMsgs))
            return failed("xdr_int");
        if (dec) {
            rec->extMsgs = nullptr;
            if (!allocArray(xdrs, rec->numExtMsgs, 24, &rec->extMsgs)) {
                rec->numExtMsgs = 0;
                return failed("calloc");
            }
            for (int i = 0; i < rec->numExtMsgs; i++) {
                rec->extMsgs[i] = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
                if (rec->extMsgs[i] == nullptr) {
                    zjqerrno = ZJQE_NO_MEM;
                    freeExtMsgs(rec);
                    return failed("calloc");
                }
            }
        }
        for (int i = 0; i < rec->numExtMsgs; i++) {
            extMsgEnt *m = rec->extMsgs != nullptr ? rec->extMsgs[i] : nullptr;
            long dataSize = m != nullptr ? m->dataSize : 0;
            if (m == nullptr || !reqStr(xdrs, &m->desc) || !xdrInt_(xdrs, &m->msgId) ||
                !xdrInt_(xdrs, &m->userId) || !xdr_long(xdrs, &dataSize) ||
                !xdr_time_t(xdrs, reinterpret_cast<time_t *>(&m->postTime)) ||
                !xdrInt_(xdrs, &m->dataStatus)) {
                if (dec)
                    freeExtMsgTexts(rec, i + 1, false);
                return failed("xdr_int | xdr_var_string | xdr_long | xdr_time_t");
            }
            m->dataSize = static_cast<std::int32_t>(dataSize);
        }
        if (!xdrJobIdIndex_(xdrs, &rec->jobId, jobIdNumber(rec->jobId)))
            return failed("xdr_int");

        for (int i = 0; i < rec->numExtMsgs; i++) {
            extMsgEnt *m = rec->extMsgs[i];
            if (!dec || version > 8) {
                if (!reqStr(xdrs, &m->userName)) {
                    if (dec)
                        freeExtMsgTexts(rec, i + 1, true);
                    return false;
                }
            } else {
                char name[60] = "";
                m->userName = nullptr;
                if (getZQVUserByUid_(m->userId, name, sizeof name) != 0 ||
                    (m->userName = strdup(name)) == nullptr) {
                    freeExtMsgTexts(rec, rec->numExtMsgs, true);
                    return false;
                }
            }
        }
    }

    if (version >= 11 && !xdrInt_(xdrs, &rec->clusterId))
        return failed("xdr_int");
    if (version >= 12 && !reqStr(xdrs, &rec->detailReason))
        return false;
    if (version >= 13) {
        if (!xdrInt_(xdrs, &rec->runRusage.nthreads))
            return failed("xdr_int");
        if (!xdrFloat_(xdrs, &rec->idleFactor))
            return failed("xdr_float");
        if (!xdrInt_(xdrs, &rec->exceptMask))
            return failed("xdr_int");
        if (!reqStr(xdrs, &rec->additionalInfo))
            return false;
    } else if (dec) {
        rec->runRusage.nthreads = 0;
        rec->idleFactor = -1.0f;
        rec->exceptMask = -1;
    }
    if (version >= 14 && !reqStr(xdrs, &rec->execRusage))
        return false;
    if (version >= 15) {
        if (!xdr_time_t(xdrs, &rec->auxTime))
            return failed("xdr_time_t");
        if (!xdrInt_(xdrs, &rec->numExtLoadIndices))
            return failed("xdr_int");
        if (dec && !allocArray(xdrs, rec->numExtLoadIndices, 4, &rec->extLoadIndexNames)) {
            rec->numExtLoadIndices = 0;
            return failed("calloc");
        }
        for (int i = 0; i < rec->numExtLoadIndices; i++) {
            if (rec->extLoadIndexNames == nullptr || !reqStr(xdrs, &rec->extLoadIndexNames[i]))
                return false;
        }
    } else if (dec) {
        rec->numExtLoadIndices = 0;
        rec->extLoadIndexNames = nullptr;
    }
    return true;
}

// A counted list of length-prefixed elements.  A failed decode releases the
// elements (by the element routine's free mode) and the array and leaves
// the list empty.
template <class T>
bool elementList(XDR *xdrs, T **array, std::int32_t *count, ZQVHeader *hdr,
                 bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    const bool dec = decoding(xdrs);
    auto release = [&](int upto) {
        if (*array != nullptr)
            for (int i = 0; i < upto; i++) xdr_freeWith_(proc, &(*array)[i], hdr);
        free(*array);
        *array = nullptr;
        *count = 0;
    };
    if (dec && !allocArray(xdrs, *count, 4, array)) {
        *count = 0;
        failed("calloc");
        return false;
    }
    for (int i = 0; i < *count; i++) {
        if (*array == nullptr || !xdr_arrayElement(xdrs, &(*array)[i], hdr, proc)) {
            if (dec)
                release(i + 1);
            failed("xdr_arrayElement");
            return false;
        }
    }
    return true;
}

bool eligibleUsage(const jRusageItem &item) {
    return item.hostName != nullptr && std::strcmp(item.hostName, "NULL") != 0 && item.mem >= 0;
}

// Folds a reserved memory key of the decoded usage pairs into *value and
// removes it.
void takeMemKey(jRusage *usage, const char *key, std::int64_t *value) {
    for (int i = 0; i < usage->numKVP; i++) {
        const keyVal &kv = usage->kvps[i];
        if (kv.key == nullptr || std::strcmp(kv.key, key) != 0)
            continue;
        if (kv.value != nullptr) {
            std::int64_t v = 0;
            const char *end = kv.value + std::strlen(kv.value);
            if (std::from_chars(kv.value, end, v).ec == std::errc())
                *value = v;
        }
        kvsList view{usage->numKVP, usage->kvps};
        kvsRemove(&view, key);
        usage->numKVP = view.numkvs;
        usage->kvps = view.kvs;
        return;
    }
}

// Step 54: the usage key/value list carrying memory amounts above 32 bits.
[[gnu::always_inline]] inline bool usagePairs(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    if (xdrs->x_op != XDR_ENCODE) {
        // Mostly the empty list of the job before, which holds no memory key.
        if (recordOnePass() && decoding(xdrs) && jruKVPTakeKeptEmpty_(xdrs, &rec->runRusage))
            return true;
        if (!xdr_jruKVP(xdrs, &rec->runRusage, hdr))
            return failed("xdr_jruKVP");
        if (decoding(xdrs)) {
            takeMemKey(&rec->runRusage, JOBINFO_MAXMEM_KEY, &rec->maxMem);
            takeMemKey(&rec->runRusage, JOBINFO_AVGMEM_KEY, &rec->avgMem);
        }
        return true;
    }
    // The memory pairs travel in a copy of the usage whose list borrows the
    // caller's pairs, so the caller's list is never touched.
    const jRusage &ru = rec->runRusage;
    char maxText[32], avgText[32];
    try {
        std::vector<keyVal> pairs;
        if (ru.numKVP > 0 && ru.kvps != nullptr)
            pairs.assign(ru.kvps, ru.kvps + ru.numKVP);
        auto addMem = [&pairs](char(&text)[32], const char *key, std::int64_t amount) {
            if (amount <= INT32_MAX)
                return;
            *std::to_chars(text, text + sizeof text - 1, amount).ptr = '\0';
            pairs.push_back({const_cast<char *>(key), text});
        };
        addMem(maxText, JOBINFO_MAXMEM_KEY, rec->maxMem);
        addMem(avgText, JOBINFO_AVGMEM_KEY, rec->avgMem);
        jRusage sent = ru;
        sent.numKVP = static_cast<std::int32_t>(pairs.size());
        sent.kvps = pairs.empty() ? nullptr : pairs.data();
        return xdr_jruKVP(xdrs, &sent, hdr) || failed("xdr_jruKVP");
    } catch (const std::bad_alloc &) {
        return failed("xdr_jruKVP");
    }
}

// Steps 31 to 53: up to the count of the first execution hosts.
bool laterHead(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    const bool dec = decoding(xdrs);

    if (version >= 18 &&
        (!xdrFloat_(xdrs, &rec->apsPriority) || !xdrFloat_(xdrs, &rec->apsAdminFactor) ||
         !xdrFloat_(xdrs, &rec->apsFactor3)))
        return failed("xdr_float");
    if (version >= 19) {
        for (int i = 8; i < NUM_JOB_COUNTERS; i++)
            if (!xdrInt_(xdrs, &rec->counters[i]))
                return failed("xdr_int");
    }
    if (version >= 21) {
        if (!xdrInt_(xdrs, &rec->runTime) || !xdrInt_(xdrs, &rec->numRsvRes))
            return failed("xdr_int");
        if (!elementList(xdrs, &rec->rsvRes, &rec->numRsvRes, hdr, xdr_rsvResEnt))
            return false;
        if (!xdrInt_(xdrs, &rec->resizeMin) || !xdrInt_(xdrs, &rec->resizeMax) ||
            !xdr_time_t(xdrs, &rec->resizeReqTime) || !xdr_time_t(xdrs, &rec->lastResizeTime) ||
            !xdrInt_(xdrs, &rec->numStartExHosts))
            return failed("xdr_int | xdr_time_t");
    } else if (dec) {
        rec->resizeMin = rec->resizeMax = 0;
        rec->resizeReqTime = rec->lastResizeTime = 0;
        rec->numStartExHosts = 0;
        rec->startExHosts = nullptr;
    }
    return true;
}

// The first execution hosts (version 21 on).
bool laterStartHosts(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    return codecVersion_(hdr) < 21 || hostSlots(xdrs, &rec->startExHosts, &rec->numStartExHosts);
}

// From the charged group to the count of the first slots.
bool laterMiddle(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    const bool dec = decoding(xdrs);
    if (version >= 22) {
        if (!reqStr(xdrs, &rec->chargedGroupPath))
            return false;
    } else if (dec && !freshEmpty(&rec->chargedGroupPath)) {
        return failed("calloc");
    }
    if (version >= 23) {
        if (!xdrInt_(xdrs, &rec->exitInfo))
            return failed("xdr_int");
    } else if (dec) {
        rec->exitInfo = -1;
    }

    if (version >= 24) {
        // Items without a usable host or with negative memory are passed
        // over; the count sent is that of the items that follow, and the
        // caller's record is left as it is.
        int count = 0;
        if (!dec) {
            for (int i = 0; rec->hostRusage != nullptr && i < rec->numHostRusage; i++)
                count += eligibleUsage(rec->hostRusage[i]) ? 1 : 0;
        }
        if (!xdrInt_(xdrs, &count))
            return failed("xdr_int");
        if (dec) {
            rec->numHostRusage = count;
            if (!elementList(xdrs, &rec->hostRusage, &rec->numHostRusage, hdr, xdr_jRusageItem))
                return false;
        } else {
            for (int i = 0; rec->hostRusage != nullptr && i < rec->numHostRusage; i++) {
                if (eligibleUsage(rec->hostRusage[i]) &&
                    !xdr_arrayElement(xdrs, &rec->hostRusage[i], hdr, xdr_jRusageItem))
                    return failed("xdr_arrayElement");
            }
        }
    }

    if (version >= 26) {
        int avg = rec->avgMem <= INT32_MAX ? static_cast<int>(rec->avgMem) : 0;
        int max = rec->maxMem <= INT32_MAX ? static_cast<int>(rec->maxMem) : 0;
        if (!xdrInt_(xdrs, &avg) || !xdrInt_(xdrs, &max))
            return failed("xdr_int");
        if (dec) {
            rec->avgMem = avg;
            rec->maxMem = max;
        }
        if (!xdr_time_t(xdrs, &rec->forwardTime))
            return failed("xdr_time_t");
        if (!reqStr(xdrs, &rec->dstCluster))
            return false;
        if (dec)
            rec->appResReq = rec->queueResReq = rec->combinedResReq = rec->effectiveResReq =
                nullptr;
        if (!xdrRecordText_(xdrs, &rec->appResReq) || !xdrRecordText_(xdrs, &rec->queueResReq) ||
            !xdrRecordText_(xdrs, &rec->combinedResReq) ||
            !xdrRecordText_(xdrs, &rec->effectiveResReq))
            return false;
        if (!forwardIds(xdrs, rec))
            return failed("xdr_int");
        if (!reqStr(xdrs, &rec->srcCluster))
            return false;
    } else if (dec) {
        rec->avgMem = rec->maxMem = 0;
        rec->appResReq = rec->queueResReq = rec->combinedResReq = rec->effectiveResReq = nullptr;
        if (!freshEmpty(&rec->appResReq) || !freshEmpty(&rec->queueResReq) ||
            !freshEmpty(&rec->combinedResReq) || !freshEmpty(&rec->effectiveResReq))
            return failed("calloc");
    }

    if (version >= 25) {
        int present = rec->vmInfo != nullptr ? 1 : 0;
        if (!xdrInt_(xdrs, &present))
            return failed("xdr_int");
        if (dec) {
            rec->vmInfo = nullptr;
            if (present == 1) {
                rec->vmInfo = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
                if (rec->vmInfo == nullptr) {
                    zjqerrno = ZJQE_NO_MEM;
                    return failed("calloc");
                }
            }
        }
        if (present == 1 && rec->vmInfo != nullptr && !xdr_timedStrLists(xdrs, rec->vmInfo, hdr)) {
            if (dec)
                rec->vmInfo = nullptr;  // a failed decode releases the record itself
            return false;
        }
    } else if (dec) {
        rec->vmInfo = nullptr;
    }

    if (version >= 26) {
        if (!reqStr(xdrs, &rec->outDir))
            return false;
        if (!xdrInt_(xdrs, &rec->provisioning) || !xdrInt_(xdrs, &rec->provisionExtra))
            return failed("xdr_int");
    } else if (dec) {
        if (!freshEmpty(&rec->outDir))
            return failed("calloc");
        rec->provisioning = rec->provisionExtra = 0;
    }

    if (version >= 27) {
        if (!xdrInt_(xdrs, &rec->numNetworks))
            return failed("xdr_int");
        if (!elementList(xdrs, &rec->networks, &rec->numNetworks, hdr, xdr_intStrEnt))
            return false;
        if (!xdrInt_(xdrs, &rec->numAffinityHosts))
            return failed("xdr_int");
        if (!elementList(xdrs, &rec->affinityHosts, &rec->numAffinityHosts, hdr,
                         xdr_namedFloatList))
            return false;
    } else if (dec) {
        rec->numNetworks = rec->numAffinityHosts = 0;
        rec->networks = nullptr;
        rec->affinityHosts = nullptr;
    }
    if (version >= 29 && !reqStr(xdrs, &rec->clusterName))
        return false;
    if (version >= 30 && !xdrInt_(xdrs, &rec->numStartSlots))
        return failed("xdr_int");
    return true;
}

// From the first slots to the end of step 53.
bool laterTail(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    const bool dec = decoding(xdrs);
    if (version >= 30) {
        if (!hostSlots(xdrs, &rec->startSlots, &rec->numStartSlots))
            return false;
        if (!xdrInt_(xdrs, &rec->numAllocSlots))
            return failed("xdr_int");
        if (!hostSlots(xdrs, &rec->allocSlots, &rec->numAllocSlots))
            return false;
    } else if (dec) {
        rec->numStartSlots = rec->numAllocSlots = 0;
        rec->startSlots = rec->allocSlots = nullptr;
    }

    if (version < 34) {
        if (!dec)
            return true;
        rec->numPendingReasonInfo = 0;
        rec->pendingReasonInfo = nullptr;
        rec->estResults = nullptr;
        rec->pendState = rec->ineligiblePendTime = rec->pendTime = 0;
        return true;
    }
    if (rec->firstJobId == 0) {
        int count = rec->pendingReasonInfo != nullptr ? 1 : 0;
        if (dec)
            count = 0;
        if (!xdrInt_(xdrs, &count))
            return failed("xdr_int");
        if (dec) {
            // At most one record follows whatever the count says, and the
            // count kept describes what the array holds.
            rec->numPendingReasonInfo = 0;
            rec->pendingReasonInfo = nullptr;
            if (count > 0 && !allocArray(xdrs, 1, 4, &rec->pendingReasonInfo))
                return failed("calloc");
            rec->numPendingReasonInfo = rec->pendingReasonInfo != nullptr ? 1 : 0;
        }
        if (rec->pendingReasonInfo != nullptr &&
            !xdr_pendingReasonInfo(xdrs, rec->pendingReasonInfo, hdr)) {
            if (dec) {
                freePendingReasonInfo(rec->pendingReasonInfo);
                rec->pendingReasonInfo = nullptr;
                rec->numPendingReasonInfo = 0;
            }
            return failed("xdr_pendingReasonInfo");
        }
    }
    if (!xdr_jobInfoReply_estResults(xdrs, rec, hdr))
        return failed("xdr_jobInfoReply_estResults");
    if (!xdrInt_(xdrs, &rec->pendState) || !xdrInt_(xdrs, &rec->ineligiblePendTime) ||
        !xdrInt_(xdrs, &rec->pendTime))
        return failed("xdr_int");
    return true;
}

// complexTakeKeptBytes_ on a stream known to be a memory decode.
[[gnu::always_inline]] inline bool takeKeptBytes(XDR *xdrs, const complexRepeat &keep) {
    const std::size_t n = keep.bytes.size();
    if (n == 0 || n > xdrs->x_handy || std::memcmp(xdrs->x_private, keep.bytes.data(), n) != 0)
        return false;
    xdrMemSkip_(xdrs, static_cast<std::uint32_t>(n));
    return true;
}

// Step 55: the absolute-priority text and the extension record.  A decode
// clears *whole when the extension may own something (it came through the
// engine).
[[gnu::always_inline]] inline bool tailPart(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr,
                                            bool *whole) {
    if (!decoding(xdrs)) {
        if (!reqStr(xdrs, &rec->apsText))
            return false;
        if (!xdr_complex(xdrs, &rec->ext, jobInfoReplyExtInfo)) {
            logMessage(LOG_ERR, "%s: %s() failed.", FN, "xdr_complex(XDR_ENCODE)");
            freeJobInfoReplyExt(&rec->ext);
            return false;
        }
        codecMarkFlagField_(hdr, 0x1);
        codecMarkFlagField_(hdr, 0x2);
        codecMarkFlagField_(hdr, 0x4);
        return true;
    }
    // The stream's kind, asked once for the text and the kept bytes.
    const bool memDecode = xdrIsMemDecode_(xdrs);
    if (codecHasFlagField_(hdr, 0x1)) {
        bool taken = false;
        if (recordOnePass() && memDecode) {
            codecRunCursor_ c(xdrs);
            if ((taken = c.text(&rec->apsText, UINT32_MAX - 4)))
                c.commit(xdrs);
        }
        if (!taken && !reqStr(xdrs, &rec->apsText))
            return false;
    } else if (!freshEmpty(&rec->apsText)) {
        return failed("calloc");
    }
    if (codecHasFlagField_(hdr, 0x2)) {
        // Mostly the same bytes job after job: see complex_repeat.h.
        complexRepeat *const keep = extRepeat();
        if (memDecode && keep != nullptr && keep->value.size() == sizeof rec->ext &&
            takeKeptBytes(xdrs, *keep)) {
            // A kept value owns nothing: no GPU allocation to count.
            std::memcpy(&rec->ext, keep->value.data(), sizeof rec->ext);
            return true;
        }
        *whole = false;
        std::memset(&rec->ext, 0, sizeof rec->ext);
        if (!(keep != nullptr ? xdr_complexRepeat_(xdrs, &rec->ext, jobInfoReplyExtInfo, keep)
                              : xdr_complex(xdrs, &rec->ext, jobInfoReplyExtInfo))) {
            freeJobInfoReplyExt(&rec->ext);
            return false;
        }
        setGpuAllocHostNgpus(rec->ext.gpuAlloc);
    } else {
        std::memset(&rec->ext, 0, sizeof rec->ext);
    }
    return true;
}

// ---- One pass over a memory stream ----
//
// The record's own fields of a master of version 34 or later read from a
// memory stream in one pass: the fields of the steps above in their order,
// with the same values and the same kinds of storage, but without a call
// and a check of the stream per field.  The record is read in runs between
// the parts the general routines read (the execution hosts, the submission,
// the usage); a run that meets anything it does not take (a compact
// record, posted messages, external load names, a text not whole in the
// stream, a count the stream cannot hold, a failure of any kind) releases
// what it made and gives the stream back at the run's first byte to the
// steps, which then read the same fields and give the same result.
using JobRecWireCursor = codecRunCursor_;

// Steps 1 to 7 (headPart, firstIds) in one pass.
[[gnu::always_inline]] inline bool jobRecFrontOnePass(JobRecWireCursor &c, jobInfoReply *rec) {
    const char *f;
    if ((f = c.fixed(4)) == nullptr)
        return false;
    rec->jobType = codecInt_(f, 0);
    if (rec->jobType == JOBINFO_TYPE_COMPACT || !c.texts(&rec->parentGroup, &rec->groupName) ||
        rec->user == nullptr || (f = c.fixed(19 * 4)) == nullptr)
        return false;
    // The first eight counters, the job number and the fixed fields up to
    // the owner's name.
    codecInts_<8>(rec->counters, f);
    packJobId64(&rec->jobId, codecInt_(f, 8), 0);
    rec->status = codecInt_(f, 9);
    rec->suspReasons = codecInt_(f, 10);
    rec->suspSubreasons = codecInt_(f, 11);
    rec->startTime = codecTime_(f, 12);
    rec->endTime = codecTime_(f, 13);
    rec->cpuTime = codecFloat_(f, 14);
    rec->numExHosts = codecInt_(f, 15);
    rec->numLoadIndices = codecInt_(f, 16);
    rec->numReasonCodes = codecInt_(f, 17);
    rec->userId = codecInt_(f, 18);
    if (!c.store(rec->user, JOBREC_USER_LEN + 1, JOBREC_USER_LEN) || (f = c.fixed(8)) == nullptr)
        return false;
    packJobId64(&rec->firstJobId, codecInt_(f, 0), codecInt_(f, 1));
    const bool codesTravel = rec->firstJobId <= 0;
    // The buffers mostly hold the counts already: no call to ready them.
    if (!c.fits(rec->numLoadIndices, 8))
        return false;
    if (rec->numLoadIndices <= gLoadCap) {
        rec->loadSched = gLoadSched;
        rec->loadStop = gLoadStop;
    } else if (!readyLoadBuffers(rec)) {
        return false;
    }
    if (!codesTravel) {
        rec->reasonCodes = nullptr;
    } else if (!c.fits(rec->numReasonCodes, 4)) {
        return false;
    } else if (rec->numReasonCodes <= gReasonCap) {
        rec->reasonCodes = gReasons;
    } else if (!readyReasonBuffer(rec)) {
        return false;
    }
    f = c.fixed(static_cast<std::uint32_t>(rec->numLoadIndices) * 8);  // counted above
    for (int i = 0; i < rec->numLoadIndices; i++) {
        rec->loadSched[i] = codecFloat_(f, 2 * i);
        rec->loadStop[i] = codecFloat_(f, 2 * i + 1);
    }
    if (codesTravel && rec->numReasonCodes > 0) {
        if ((f = c.fixed(static_cast<std::uint32_t>(rec->numReasonCodes) * 4)) == nullptr)
            return false;
        for (int i = 0; i < rec->numReasonCodes; i++) rec->reasonCodes[i] = codecInt_(f, i);
    }
    return true;
}

// Steps 11 to 16 (middleFront) in one pass.
[[gnu::always_inline]] inline bool jobRecMiddleFrontOnePass(JobRecWireCursor &c,
                                                            jobInfoReply *rec) {
    const char *f;
    if ((f = c.fixed(8)) == nullptr)
        return false;
    rec->exitStatus = codecInt_(f, 0);
    rec->execUserId = codecInt_(f, 1);
    if (!c.texts(&rec->execHome, &rec->execCwd, &rec->execUser) || (f = c.fixed(12)) == nullptr)
        return false;
    rec->reserveTime = codecTime_(f, 0);
    rec->jobPid = codecInt_(f, 1);
    rec->rusageTime = codecTime_(f, 2);
    return true;
}

// Steps 18 to 30 (middleBack) in one pass, without posted messages or
// external load names.
[[gnu::always_inline]] inline bool jobRecMiddleBackOnePass(JobRecWireCursor &c, jobInfoReply *rec) {
    const char *f;
    if ((f = c.fixed(9 * 4)) == nullptr || codecInt_(f, 6) > 0)
        return false;
    rec->lastTimedEvent = codecTime_(f, 0);
    rec->nextTimedEvent = codecTime_(f, 1);
    rec->timedEventRemain = codecInt_(f, 2);
    rec->predictedStartTime = codecTime_(f, 3);
    rec->value16 = static_cast<std::uint16_t>(codecWord_(f, 4));
    rec->jobPriority = codecInt_(f, 5);
    rec->numExtMsgs = codecInt_(f, 6);
    rec->extMsgs = nullptr;
    packJobId64(&rec->jobId, jobIdNumber(rec->jobId), codecInt_(f, 7));
    rec->clusterId = codecInt_(f, 8);
    if (!c.text(&rec->detailReason) || (f = c.fixed(12)) == nullptr)
        return false;
    rec->runRusage.nthreads = codecInt_(f, 0);
    rec->idleFactor = codecFloat_(f, 1);
    rec->exceptMask = codecInt_(f, 2);
    if (!c.texts(&rec->additionalInfo, &rec->execRusage) || (f = c.fixed(8)) == nullptr ||
        codecInt_(f, 1) > 0)
        return false;
    rec->auxTime = codecTime_(f, 0);
    rec->numExtLoadIndices = codecInt_(f, 1);
    rec->extLoadIndexNames = nullptr;
    return true;
}

// Releases the process records and groups of a usage read in one pass.
void jobRecUsageRelease(jRusage *ru) {
    free(ru->pidInfo);
    free(ru->pgid);
    ru->pidInfo = nullptr;
    ru->pgid = nullptr;
    ru->npids = ru->npgids = 0;
}

// The body of the next length-prefixed element (see xdr_arrayElement) of
// at least need bytes, passed over whole; null when the element is not.
[[gnu::always_inline]] inline const char *jobRecElement(JobRecWireCursor &c, std::uint32_t need) {
    const char *f = c.fixed(4);
    if (f == nullptr)
        return nullptr;
    const std::int32_t len = codecInt_(f, 0);
    if (len < 4 || static_cast<std::uint32_t>(len - 4) < need)
        return nullptr;
    return c.fixed(static_cast<std::uint32_t>(len - 4));
}

// Step 17 (xdr_jRusage of a version-34 peer) in one pass: the amounts and
// the low halves of the times, the process records and the process groups
// as elements in arrays of calloc, then the high halves, read and ignored.
// False with the arrays released.
[[gnu::always_inline]] inline bool jobRecUsageOnePass(JobRecWireCursor &c, jRusage *ru) {
    ru->pidInfo = nullptr;
    ru->pgid = nullptr;
    ru->npids = ru->npgids = 0;
    const char *f = c.fixed(5 * 4);
    if (f == nullptr)
        return false;
    ru->mem = codecInt_(f, 0);
    ru->swap = codecInt_(f, 1);
    ru->utime = codecInt_(f, 2);
    ru->stime = codecInt_(f, 3);
    const std::int32_t npids = codecInt_(f, 4);
    if (npids < 0 || !c.fits(npids, 20))
        return false;
    if (npids > 0) {
        ru->pidInfo =
            static_cast<pidInfoEnt *>(calloc(static_cast<std::size_t>(npids), sizeof(pidInfoEnt)));
        if (ru->pidInfo == nullptr)
            return false;
        ru->npids = npids;
        for (int i = 0; i < npids; i++) {
            if ((f = jobRecElement(c, 16)) == nullptr) {
                jobRecUsageRelease(ru);
                return false;
            }
            ru->pidInfo[i] = {codecInt_(f, 0), codecInt_(f, 1), codecInt_(f, 2), codecInt_(f, 3)};
        }
    }
    std::int32_t npgids;
    if ((f = c.fixed(4)) == nullptr || (npgids = codecInt_(f, 0)) < 0 || !c.fits(npgids, 8)) {
        jobRecUsageRelease(ru);
        return false;
    }
    if (npgids > 0) {
        ru->pgid = static_cast<std::int32_t *>(
            calloc(static_cast<std::size_t>(npgids), sizeof(std::int32_t)));
        if (ru->pgid == nullptr) {
            jobRecUsageRelease(ru);
            return false;
        }
        ru->npgids = npgids;
        for (int i = 0; i < npgids; i++) {
            if ((f = jobRecElement(c, 4)) == nullptr) {
                jobRecUsageRelease(ru);
                return false;
            }
            ru->pgid[i] = codecInt_(f, 0);
        }
    }
    if (c.fixed(2 * 4) == nullptr) {
        jobRecUsageRelease(ru);
        return false;
    }
    return true;
}

// Steps 11 to 30 (middleFront, the usage, middleBack) as one run.
[[gnu::always_inline]] inline bool jobRecMiddleOnePass(JobRecWireCursor &c, jobInfoReply *rec) {
    if (!jobRecMiddleFrontOnePass(c, rec) || !jobRecUsageOnePass(c, &rec->runRusage))
        return false;
    if (jobRecMiddleBackOnePass(c, rec))
        return true;
    jobRecUsageRelease(&rec->runRusage);
    return false;
}

// Runs one of the runs above on a memory decode stream, its text members
// Texts starting null; false (the stream as it was, the run's texts
// released, the error as it was) when it does not take what follows.
template <bool (*Run)(JobRecWireCursor &, jobInfoReply *), char *jobInfoReply::*...Texts>
[[gnu::always_inline]] inline bool jobRecOnePass(XDR *xdrs, jobInfoReply *rec) {
    ((rec->*Texts = nullptr), ...);
    const int errBefore = zjqerrno;
    JobRecWireCursor c(xdrs);
    if (Run(c, rec)) {
        c.commit(xdrs);
        return true;
    }
    ((poolFree(rec->*Texts), rec->*Texts = nullptr), ...);
    zjqerrno = errBefore;
    return false;
}

// Steps 1 to 30 of a decode, the runs in one pass where they take the
// record and the steps where they do not.  Returns 1 or 0 as the steps,
// 2 for a compact record (read by the steps up to its kind); *whole tells
// whether the runs and the submission's one pass took all of it.
int jobRecFrontDecode(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr, bool *whole) {
    *whole = false;
    const bool fast = recordOnePass() && codecVersion_(hdr) >= 34 && xdrIsMemDecode_(xdrs);
    using R = jobInfoReply;
    bool frontTaken = true;
    if (!fast || !jobRecOnePass<jobRecFrontOnePass, &R::parentGroup, &R::groupName>(xdrs, rec)) {
        frontTaken = false;
        if (!headPart(xdrs, rec, hdr))
            return 0;
        if (rec->jobType == JOBINFO_TYPE_COMPACT)
            return 2;
        if (!firstIds(xdrs, rec, hdr))
            return 0;
    }
    bool subOnePass = false;
    if (!firstHosts(xdrs, rec, hdr, &subOnePass))
        return 0;
    // The usage's time halves are logged when their trace is on: the steps
    // read it then.
    if (fast && !xdrRusageTimesTraced_() &&
        jobRecOnePass<jobRecMiddleOnePass, &R::execHome, &R::execCwd, &R::execUser,
                      &R::detailReason, &R::additionalInfo, &R::execRusage>(xdrs, rec)) {
        *whole = frontTaken && subOnePass;
        return 1;
    }
    if (!(fast && jobRecOnePass<jobRecMiddleFrontOnePass, &R::execHome, &R::execCwd, &R::execUser>(
                      xdrs, rec)) &&
        !middleFront(xdrs, rec, hdr))
        return 0;
    if (!middleUsage(xdrs, rec, hdr))
        return 0;
    if (!(fast && jobRecOnePass<jobRecMiddleBackOnePass, &R::detailReason, &R::additionalInfo,
                                &R::execRusage>(xdrs, rec)) &&
        !middleBack(xdrs, rec, hdr))
        return 0;
    return 1;
}

// Steps 31 to 35 (laterHead) in one pass, without reserved resources.
[[gnu::always_inline]] inline bool jobRecLaterHeadOnePass(JobRecWireCursor &c, jobInfoReply *rec) {
    constexpr int kCounters = NUM_JOB_COUNTERS - 8;
    const char *f = c.fixed((3 + kCounters + 7) * 4);
    if (f == nullptr || codecInt_(f, 3 + kCounters + 1) > 0)
        return false;
    rec->apsPriority = codecFloat_(f, 0);
    rec->apsAdminFactor = codecFloat_(f, 1);
    rec->apsFactor3 = codecFloat_(f, 2);
    codecInts_<kCounters>(rec->counters + 8, f + 4 * 3);
    f += 4 * (3 + kCounters);
    rec->runTime = codecInt_(f, 0);
    rec->numRsvRes = codecInt_(f, 1);
    rec->rsvRes = nullptr;
    rec->resizeMin = codecInt_(f, 2);
    rec->resizeMax = codecInt_(f, 3);
    rec->resizeReqTime = codecTime_(f, 4);
    rec->lastResizeTime = codecTime_(f, 5);
    rec->numStartExHosts = codecInt_(f, 6);
    return true;
}

// laterMiddle in one pass, without usage items, a virtual-machine record,
// networks or affinity entries.
[[gnu::always_inline]] inline bool jobRecLaterMiddleOnePass(JobRecWireCursor &c,
                                                            jobInfoReply *rec) {
    const char *f;
    if (!c.text(&rec->chargedGroupPath) || (f = c.fixed(5 * 4)) == nullptr || codecInt_(f, 1) > 0)
        return false;
    rec->exitInfo = codecInt_(f, 0);
    rec->numHostRusage = codecInt_(f, 1);
    rec->hostRusage = nullptr;
    rec->avgMem = codecInt_(f, 2);
    rec->maxMem = codecInt_(f, 3);
    rec->forwardTime = codecTime_(f, 4);
    if (!c.texts(&rec->dstCluster, &rec->appResReq, &rec->queueResReq, &rec->combinedResReq,
                 &rec->effectiveResReq) ||
        (f = c.fixed(4 * 4)) == nullptr)
        return false;
    packJobId64(&rec->srcJobId, codecInt_(f, 0), codecInt_(f, 2));
    packJobId64(&rec->dstJobId, codecInt_(f, 1), codecInt_(f, 3));
    // A virtual-machine record follows a count of 1.
    if (!c.text(&rec->srcCluster) || (f = c.fixed(4)) == nullptr || codecInt_(f, 0) == 1)
        return false;
    rec->vmInfo = nullptr;
    if (!c.text(&rec->outDir) || (f = c.fixed(4 * 4)) == nullptr || codecInt_(f, 2) > 0 ||
        codecInt_(f, 3) > 0)
        return false;
    rec->provisioning = codecInt_(f, 0);
    rec->provisionExtra = codecInt_(f, 1);
    rec->numNetworks = codecInt_(f, 2);
    rec->networks = nullptr;
    rec->numAffinityHosts = codecInt_(f, 3);
    rec->affinityHosts = nullptr;
    if (!c.text(&rec->clusterName) || (f = c.fixed(4)) == nullptr)
        return false;
    rec->numStartSlots = codecInt_(f, 0);
    return true;
}

// laterTail of a version-34 peer in one pass, without first or allocated
// slots, pending-reason information or an estimate: the estimate's record,
// empty, attached as its routine attaches it (but taken as a record text).
[[gnu::always_inline]] inline bool jobRecLaterTailOnePass(JobRecWireCursor &c, jobInfoReply *rec) {
    const char *f;
    if (rec->numStartSlots > 0 || (f = c.fixed(4)) == nullptr || codecInt_(f, 0) > 0)
        return false;
    const bool pendingTravels = rec->firstJobId == 0;
    if (pendingTravels && ((f = c.fixed(4)) == nullptr || codecInt_(f, 0) > 0))
        return false;
    // No estimate, then the pending state and times.
    if ((f = c.fixed(4 * 4)) == nullptr || codecInt_(f, 0) == 1)
        return false;
    // The empty estimate as a record text: in a reader's scope its release
    // is the arena's.
    auto *est = reinterpret_cast<estResults *>(c.take(sizeof(estResults)));
    if (est == nullptr)
        return false;
    std::memset(static_cast<void *>(est), 0, sizeof *est);
    rec->numStartSlots = 0;
    rec->startSlots = nullptr;
    rec->numAllocSlots = 0;  // as hostSlots leaves a count of 0 or less
    rec->allocSlots = nullptr;
    if (pendingTravels) {
        rec->numPendingReasonInfo = 0;
        rec->pendingReasonInfo = nullptr;
    }
    rec->estResults = est;
    rec->pendState = codecInt_(f, 1);
    rec->ineligiblePendTime = codecInt_(f, 2);
    rec->pendTime = codecInt_(f, 3);
    return true;
}

// Steps 31 to 53 of a decode, the runs in one pass where they take the
// record and the steps where they do not; *whole is cleared when a step
// read any of it.
bool jobRecLaterDecode(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr, bool *whole) {
    const bool fast = recordOnePass() && codecVersion_(hdr) >= 34 && xdrIsMemDecode_(xdrs);
    using R = jobInfoReply;
    if (!(fast && jobRecOnePass<jobRecLaterHeadOnePass>(xdrs, rec))) {
        *whole = false;
        if (!laterHead(xdrs, rec, hdr))
            return false;
    }
    if (!laterStartHosts(xdrs, rec, hdr))
        return false;
    if (!(fast &&
          jobRecOnePass<jobRecLaterMiddleOnePass, &R::chargedGroupPath, &R::dstCluster,
                        &R::appResReq, &R::queueResReq, &R::combinedResReq, &R::effectiveResReq,
                        &R::srcCluster, &R::outDir, &R::clusterName>(xdrs, rec))) {
        *whole = false;
        if (!laterMiddle(xdrs, rec, hdr))
            return false;
    }
    if (fast && jobRecOnePass<jobRecLaterTailOnePass>(xdrs, rec))
        return true;
    *whole = false;
    return laterTail(xdrs, rec, hdr);
}

}  // namespace

// ---- Extension descriptor ----

#define EXT_OFF(member) static_cast<int>(offsetof(jobInfoReplyExt, member))
#define INT_ROW(id, name, off) \
    { id, name, off, FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr }
#define STR_ROW(id, name, off) \
    { id, name, off, FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING], nullptr }
#define END_ROW(type) \
    { -1, nullptr, static_cast<int>(sizeof(type)), FIELDTYPE_END, nullptr, nullptr }

static const STRUCTINFO futureAllocRsrcInfo[] = {
    STR_ROW(0, "host", static_cast<int>(offsetof(futureAllocRsrc, host))),
    STR_ROW(1, "rsrc", static_cast<int>(offsetof(futureAllocRsrc, rsrc))),
    INT_ROW(2, "amount", static_cast<int>(offsetof(futureAllocRsrc, amount))),
    INT_ROW(3, "numAff", static_cast<int>(offsetof(futureAllocRsrc, numAff))),
    {4, "aff", static_cast<int>(offsetof(futureAllocRsrc, aff)), 3, &fieldTypeTable[FTI_STRING],
     nullptr},
    END_ROW(futureAllocRsrc),
};

static const STRUCTINFO podRusageInfo[] = {
    INT_ROW(0, "cputime", static_cast<int>(offsetof(podRusage, cputime))),
    INT_ROW(1, "memory", static_cast<int>(offsetof(podRusage, memory))),
    END_ROW(podRusage),
};

// The pod's phase is described once: a second row for the same member (id
// 6) would make the engine decode into and free the same text twice.  A
// peer that sends id 6 has it skipped, as any unknown id.
static const STRUCTINFO podInfoInfo[] = {
    STR_ROW(0, "ns", static_cast<int>(offsetof(podInfo, ns))),
    STR_ROW(1, "name", static_cast<int>(offsetof(podInfo, name))),
    INT_ROW(2, "state", static_cast<int>(offsetof(podInfo, state))),
    {3, "rusage", static_cast<int>(offsetof(podInfo, rusage)), FIELDTYPE_PTR, nullptr,
     podRusageInfo},
    STR_ROW(4, "phase", static_cast<int>(offsetof(podInfo, phase))),
    INT_ROW(5, "exitCode", static_cast<int>(offsetof(podInfo, exitCode))),
    STR_ROW(7, "reason", static_cast<int>(offsetof(podInfo, reason))),
    STR_ROW(8, "node", static_cast<int>(offsetof(podInfo, node))),
    STR_ROW(9, "gpu", static_cast<int>(offsetof(podInfo, gpu))),
    END_ROW(podInfo),
};

static const STRUCTINFO guarPoolAllocInfo[] = {
    STR_ROW(0, "name", static_cast<int>(offsetof(guarPoolAlloc, name))),
    INT_ROW(1, "numRsrc", static_cast<int>(offsetof(guarPoolAlloc, numRsrc))),
    INT_ROW(2, "type", static_cast<int>(offsetof(guarPoolAlloc, type))),
    INT_ROW(3, "mem", static_cast<int>(offsetof(guarPoolAlloc, mem))),
    INT_ROW(4, "slots", static_cast<int>(offsetof(guarPoolAlloc, slots))),
    END_ROW(guarPoolAlloc),
};

const STRUCTINFO jobInfoReplyExtInfo[] = {
    INT_ROW(0, "flag", EXT_OFF(flag)),
    INT_ROW(1, "estRunTimeHow", EXT_OFF(estRunTimeHow)),
    INT_ROW(2, "futureAlloc.allocPriority", EXT_OFF(futureAlloc.allocPriority)),
    {3, "futureAlloc.allocStartTime", EXT_OFF(futureAlloc.allocStartTime), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_TIME_T], nullptr},
    {4, "futureAlloc.allocFinishTime", EXT_OFF(futureAlloc.allocFinishTime), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_TIME_T], nullptr},
    INT_ROW(5, "futureAlloc.allocNumRsrc", EXT_OFF(futureAlloc.allocNumRsrc)),
    {6, "futureAlloc.allocRsrc", EXT_OFF(futureAlloc.allocRsrc), 5, nullptr, futureAllocRsrcInfo},
    {7, "gpuAlloc", EXT_OFF(gpuAlloc), FIELDTYPE_PTR, nullptr, gpuAllocInfo},
    INT_ROW(8, "sigExt.numkvs", EXT_OFF(sigExt.numkvs)),
    {9, "sigExt.kvs", EXT_OFF(sigExt.kvs), 8, nullptr, keyValInfo},
    INT_ROW(10, "numReqSlot", EXT_OFF(numReqSlot)),
    INT_ROW(11, "nPod", EXT_OFF(nPod)),
    {12, "pod", EXT_OFF(pod), 11, nullptr, podInfoInfo},
    INT_ROW(13, "isLoaningGSLA", EXT_OFF(isLoaningGSLA)),
    INT_ROW(14, "nPool", EXT_OFF(nPool)),
    {15, "guarPool", EXT_OFF(guarPool), 14, nullptr, guarPoolAllocInfo},
    END_ROW(jobInfoReplyExt),
};

void freeJobInfoReplyExt(jobInfoReplyExt *ext) {
    if (ext == nullptr)
        return;
    // Most records leave the extension as the decode found it, all zero:
    // one comparison instead of a walk of its members.
    static const jobInfoReplyExt emptyExt{};
    if (std::memcmp(ext, &emptyExt, sizeof emptyExt) == 0)
        return;
    // Else mostly the value its decode took from the kept bytes.
    if (complexIsKeptValue_(extRepeat(), ext, sizeof *ext) ||
        complexOwnsNothing_(ext, jobInfoReplyExtInfo)) {
        std::memset(ext, 0, sizeof *ext);
        return;
    }
    freeComplex(ext, jobInfoReplyExtInfo);
    std::memset(ext, 0, sizeof *ext);
}

// ---- The record ----

bool_t xdr_jobInfoReplyCompact(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr || rec->user == nullptr || rec->submit == nullptr)
        return FALSE;
    const int version = codecVersion_(hdr);
    const bool dec = decoding(xdrs);
    submitReq *sub = rec->submit;
    if (dec) {
        rec->user[0] = '\0';
        poolFree(sub->dependCond);
        poolFree(sub->timeEvent);
        poolFree(sub->jobName);
        sub->dependCond = sub->timeEvent = sub->jobName = nullptr;
    }
    stringBuf user{rec->user, JOBREC_USER_LEN};
    int number = 0;
    if (!xdrJobIdNumber_(xdrs, &rec->jobId, &number) || !xdrInt_(xdrs, &rec->status) ||
        !xdrInt_(xdrs, &rec->suspReasons) || !xdrInt_(xdrs, &rec->suspSubreasons) ||
        !xdr_time_t(xdrs, &rec->startTime) || !xdr_time_t(xdrs, &rec->predictedStartTime) ||
        !xdr_time_t(xdrs, &rec->endTime) || !xdr_time_t(xdrs, &rec->lastTimedEvent) ||
        !xdr_time_t(xdrs, &rec->nextTimedEvent) || !xdrInt_(xdrs, &rec->timedEventRemain) ||
        !xdrFloat_(xdrs, &rec->cpuTime) || !xdrInt_(xdrs, &rec->numExHosts) ||
        !xdrInt_(xdrs, &rec->userId) || !xdr_stringBuf(xdrs, &user))
        return FALSE;
    if (version >= 5) {
        if (!reqStr(xdrs, &sub->dependCond) || !reqStr(xdrs, &sub->timeEvent) ||
            !xdr_time_t(xdrs, &sub->submitTime) || !reqStr(xdrs, &sub->jobName)) {
            if (dec) {
                poolFree(sub->dependCond);
                poolFree(sub->timeEvent);
                poolFree(sub->jobName);
                sub->dependCond = sub->timeEvent = sub->jobName = nullptr;
            }
            return FALSE;
        }
    }
    if (!xdrJobIdIndex_(xdrs, &rec->jobId, number, hdr, JOBID_INDEX_FROM_8))
        return FALSE;
    if (version >= 26 && (!forwardIds(xdrs, rec) || !reqStr(xdrs, &rec->srcCluster)))
        return FALSE;
    return TRUE;
}

bool_t xdr_jobInfoReply(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        forgetWhole(rec);
        free(gLoadSched);
        free(gLoadStop);
        gLoadSched = gLoadStop = nullptr;
        gLoadCap = 0;
        rec->loadSched = rec->loadStop = nullptr;
        free(gReasons);
        gReasons = nullptr;
        gReasonCap = 0;
        rec->reasonCodes = nullptr;
        // Each decode attaches a new estimate and may attach GPU data in the
        // extension; released here so a reader of many jobs does not leak.
        freeEstResults(rec->estResults);
        rec->estResults = nullptr;
        freeJobInfoReplyExt(&rec->ext);
        return TRUE;
    }
    if (decoding(xdrs)) {
        // Noted again below when the one passes take the whole record.
        jobDecodeReader *const rd = codecReader_();
        if (rd != nullptr) {
            rd->wholeRecord = nullptr;
            rd->wholeSubmit = nullptr;
        }
        bool whole = false;
        // The front holds the job number as the ID until its index comes.
        const std::int64_t idBefore = rec->jobId;
        const int front = jobRecFrontDecode(xdrs, rec, hdr, &whole);
        if (front == 2)
            return xdr_jobInfoReplyCompact(xdrs, rec, hdr);
        if (front == 0) {
            rec->jobId = idBefore;
            return FALSE;
        }
        if (!jobRecLaterDecode(xdrs, rec, hdr, &whole))
            return FALSE;
        // (A decode below version 34 reads no part in one pass.)
        if (codecVersion_(hdr) < 34) {
            if (!freshEmpty(&rec->apsText))
                return failed("calloc");
            std::memset(&rec->ext, 0, sizeof rec->ext);
            return TRUE;
        }
        if (!usagePairs(xdrs, rec, hdr) || !tailPart(xdrs, rec, hdr, &whole))
            return FALSE;
        if (whole && rd != nullptr) {
            rd->wholeRecord = rec;
            rd->wholeSubmit = rec->submit;
        }
        return TRUE;
    }
    bool subOnePass = false;
    if (!headPart(xdrs, rec, hdr))
        return FALSE;
    if (rec->jobType == JOBINFO_TYPE_COMPACT)
        return xdr_jobInfoReplyCompact(xdrs, rec, hdr);
    if (!firstIds(xdrs, rec, hdr) || !firstHosts(xdrs, rec, hdr, &subOnePass) ||
        !middleFront(xdrs, rec, hdr) || !middleUsage(xdrs, rec, hdr) || !middleBack(xdrs, rec, hdr))
        return FALSE;
    if (!laterHead(xdrs, rec, hdr) || !laterStartHosts(xdrs, rec, hdr) ||
        !laterMiddle(xdrs, rec, hdr) || !laterTail(xdrs, rec, hdr))
        return FALSE;
    if (codecVersion_(hdr) >= 34 && !usagePairs(xdrs, rec, hdr))
        return FALSE;
    if (codecVersion_(hdr) < 34)
        return TRUE;
    bool whole = false;
    return tailPart(xdrs, rec, hdr, &whole) ? TRUE : FALSE;
}

// ---- Size ----

int xdrsize_jobInfoReply(jobInfoReply *rec) {
    if (rec == nullptr)
        return 0;
    std::int64_t n = 1008;
    n += 4LL * rec->numReasonCodes + 68LL * rec->numExHosts + 8LL * rec->numLoadIndices + 44;
    for (const char *s :
         {rec->execUser, rec->execHome, rec->execCwd, rec->parentGroup, rec->groupName})
        n += codecStrCost_(s);
    n += xdrsize_jRusage(&rec->runRusage);
    if (rec->submit != nullptr) {
        // Fixed part and storage texts of the submission, then what it
        // carries beyond them.
        n += 8192 + xdrsize_submitReqExtra(rec->submit) + xdrsize_afstokens(&rec->submit->tokens);
    }
    n += 64LL * rec->numExtMsgs;
    for (int i = 0; rec->extMsgs != nullptr && i < rec->numExtMsgs; i++) {
        if (rec->extMsgs[i] != nullptr)
            n += codecStrCost_(rec->extMsgs[i]->userName) + codecStrCost_(rec->extMsgs[i]->desc);
    }
    n += 4;
    n += codecStrCost_(rec->detailReason) + codecStrCost_(rec->additionalInfo) +
         codecStrCost_(rec->execRusage);
    for (int i = 0; rec->extLoadIndexNames != nullptr && i < rec->numExtLoadIndices; i++)
        n += codecStrCost_(rec->extLoadIndexNames[i]);
    for (int i = 0; rec->rsvRes != nullptr && i < rec->numRsvRes; i++)
        n += codecStrCost_(rec->rsvRes[i].resName) + 4LL * rec->rsvRes[i].numHosts + 8;
    n += 68LL * rec->numStartExHosts + codecStrCost_(rec->chargedGroupPath) + 4;
    for (int i = 0; rec->hostRusage != nullptr && i < rec->numHostRusage; i++)
        n += 56 + codecStrCost_(rec->hostRusage[i].hostName) +
             xdrsize_PKVPs(&rec->hostRusage[i].params);
    n += xdrsize_timedStrLists(rec->vmInfo);
    for (const char *s : {rec->dstCluster, rec->appResReq, rec->queueResReq, rec->combinedResReq,
                          rec->effectiveResReq, rec->srcCluster, rec->outDir})
        n += codecStrCost_(s);
    n += 4;
    for (int i = 0; rec->networks != nullptr && i < rec->numNetworks; i++)
        n += codecStrCost_(rec->networks[i].networkId) + 8;
    n += 4;
    for (int i = 0; rec->affinityHosts != nullptr && i < rec->numAffinityHosts; i++) {
        const namedFloatList &a = rec->affinityHosts[i];
        n += codecStrCost_(a.name) + 4 + 4LL * a.count;
        for (int j = 0; a.array != nullptr && j < a.count; j++)
            n += codecStrCost_(a.array[j].text) + 32;
    }
    n += 4LL * rec->numAffinityHosts;
    n +=
        codecStrCost_(rec->clusterName) + 4 + 68LL * rec->numStartSlots + 68LL * rec->numAllocSlots;
    if (rec->firstJobId == 0) {
        n += 4;
        if (rec->pendingReasonInfo != nullptr)
            n += xdrsize_pendingReasonInfo(rec->pendingReasonInfo);
    }
    jruKVPList usagePairList{rec->runRusage.numKVP, rec->runRusage.kvps};
    n += xdrsize_jruKVP(&usagePairList);
    n += codecStrCost_(rec->apsText);
    int ext = xdrsize_complex(&rec->ext, jobInfoReplyExtInfo);
    if (ext < 0)
        return -1;
    n += ext;
    return n > INT_MAX ? -1 : static_cast<int>(n);
}

// ---- Release ----

namespace {

// The record's own texts, released one by one without a table walk.
template <char *jobInfoReply::*...Texts>
struct RecordTexts {
    [[gnu::always_inline]] static void release(jobInfoReply *rec, const codecTextRelease_ &rel) {
        (rel(rec->*Texts), ...);
    }
};
using RecordTextMembers = RecordTexts<
    &jobInfoReply::user, &jobInfoReply::execHome, &jobInfoReply::execCwd, &jobInfoReply::execUser,
    &jobInfoReply::parentGroup, &jobInfoReply::groupName, &jobInfoReply::detailReason,
    &jobInfoReply::additionalInfo, &jobInfoReply::execRusage, &jobInfoReply::chargedGroupPath,
    &jobInfoReply::appResReq, &jobInfoReply::queueResReq, &jobInfoReply::combinedResReq,
    &jobInfoReply::effectiveResReq, &jobInfoReply::srcCluster, &jobInfoReply::dstCluster,
    &jobInfoReply::outDir, &jobInfoReply::clusterName, &jobInfoReply::apsText,
    &jobInfoReply::containerImage, &jobInfoReply::containerUser, &jobInfoReply::containerName>;

// freeSlots with the release already made; an absent list costs a test.
[[gnu::always_inline]] inline void releaseSlots(const codecTextRelease_ &release, char ***slots,
                                                std::int32_t *count) {
    if (*slots != nullptr) {
        for (int i = 0; i < *count; i++) release((*slots)[i]);
        poolFree(*slots);
        *slots = nullptr;
    }
    *count = 0;
}

// The running usage's process lists and pairs; mostly a listing's usage
// carries neither.
[[gnu::always_inline]] inline void releaseRunUsage(jRusage &usage) {
    if (usage.pidInfo != nullptr || usage.pgid != nullptr)
        freeJRusageArrays(&usage);
    usage.npids = usage.npgids = 0;
    if (usage.kvps != nullptr)
        freeJRusagePairs(&usage);
    usage.numKVP = 0;
}

}  // namespace

bool releaseWholeJobInfoReply_(jobInfoReply *rec) {
    jobDecodeReader *const rd = codecReader_();
    if (rec == nullptr || rd == nullptr || rec != rd->wholeRecord || rec->submit != rd->wholeSubmit)
        return false;
    rd->wholeRecord = nullptr;
    rd->wholeSubmit = nullptr;
    submitReq *sub = rec->submit;
    // The owner's name and the submission are the caller's storage.
    rec->user = nullptr;
    rec->submit = nullptr;
    const codecTextRelease_ release;
    RecordTextMembers::release(rec, release);
    releaseSlots(release, &rec->exHosts, &rec->numExHosts);
    releaseSlots(release, &rec->startExHosts, &rec->numStartExHosts);
    // The runs took no external load names, first or allocated slots,
    // posted messages, reserved resources, networks, usage items, affinity
    // entries, virtual-machine record or pending-reason information: their
    // cells are null, their counts go to 0 as the full release leaves them.
    rec->numExtLoadIndices = 0;
    rec->numAllocSlots = 0;
    rec->numStartSlots = 0;
    rec->numExtMsgs = 0;
    rec->numRsvRes = 0;
    rec->numNetworks = 0;
    rec->numHostRusage = 0;
    rec->numAffinityHosts = 0;
    rec->numPendingReasonInfo = 0;
    releaseRunUsage(rec->runRusage);
    estResults *est = rec->estResults;
    if (est != nullptr && !(release.holds(est) && est->estJobAlloc == nullptr))
        freeEstResults(est);
    rec->estResults = nullptr;
    // The extension is the kept value or empty: it owns nothing.
    std::memset(&rec->ext, 0, sizeof rec->ext);
    if (sub != nullptr)
        submitReqReleaseOnePass_(sub);
    return true;
}

jobInfoReply *freeJobInfoReply(jobInfoReply *rec) {
    if (rec == nullptr)
        return rec;
    forgetWhole(rec);
    const codecTextRelease_ release;
    RecordTextMembers::release(rec, release);
    releaseSlots(release, &rec->exHosts, &rec->numExHosts);
    releaseSlots(release, &rec->extLoadIndexNames, &rec->numExtLoadIndices);
    releaseSlots(release, &rec->allocSlots, &rec->numAllocSlots);
    releaseSlots(release, &rec->startExHosts, &rec->numStartExHosts);
    releaseSlots(release, &rec->startSlots, &rec->numStartSlots);
    if (rec->submit != nullptr) {
        clearSubmitReq(rec->submit);
        free(rec->submit);
        rec->submit = nullptr;
    }
    releaseRunUsage(rec->runRusage);
    if (rec->extMsgs != nullptr)
        freeExtMsgs(rec);
    rec->numExtMsgs = 0;
    // Mostly a listing's record holds none of the lists, the records and
    // the pending reasons: each costs a test.
    auto freeList = [](auto **array, std::int32_t *count, auto proc) {
        if (*array != nullptr) {
            ZQVHeader current{};
            current.version = ZQV_CURRENT_XDR_VERSION;
            for (int i = 0; i < *count; i++) xdr_freeWith_(proc, &(*array)[i], &current);
            poolFree(*array);
            *array = nullptr;
        }
        *count = 0;
    };
    freeList(&rec->rsvRes, &rec->numRsvRes, xdr_rsvResEnt);
    freeList(&rec->networks, &rec->numNetworks, xdr_intStrEnt);
    freeList(&rec->hostRusage, &rec->numHostRusage, xdr_jRusageItem);
    freeList(&rec->affinityHosts, &rec->numAffinityHosts, xdr_namedFloatList);
    if (rec->vmInfo != nullptr) {
        freeTimedStrLists(rec->vmInfo);
        rec->vmInfo = nullptr;
    }
    if (rec->pendingReasonInfo != nullptr) {
        freePendingReasonInfo(rec->pendingReasonInfo);
        rec->pendingReasonInfo = nullptr;
    }
    rec->numPendingReasonInfo = 0;
    // The one pass's empty estimate lies in the text arena, where
    // freeEstResults would leave it.
    estResults *est = rec->estResults;
    if (est != nullptr && !(release.holds(est) && est->estJobAlloc == nullptr))
        freeEstResults(est);
    rec->estResults = nullptr;
    freeJobInfoReplyExt(&rec->ext);
    return rec;
}
