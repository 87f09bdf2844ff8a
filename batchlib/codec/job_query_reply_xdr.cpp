// The field-selected job record frame: the routines of the requested
// job-field keys in list order, the signal extension once more for a
// current peer, or only the extension record for an empty key list.
#include "batchlib/codec/job_query_reply_xdr.h"

#include <atomic>
#include <bitset>
#include <cstring>
#include <memory>
#include <new>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_decode_reader.h"
#include "winlib/nt_log.h"

namespace {

const char *const QUERY_REPLY_FN = "xdr_jobInfoQueryReply";

// Pairs of keys that code the same member; a decoder that meets the second
// releases what the first decoded, so the later copy is kept without a leak.
constexpr int kSameMember[][2] = {{9, 6}, {30, 20}, {84, 7}, {86, 0}};

int memberKey(int key) {
    for (const auto &pair : kSameMember)
        if (pair[0] == key)
            return pair[1];
    return key;
}

// The routine that codes a key under this header: key 94 switches to the
// descriptor form with GPU_HDR_COMPLEX.  Null when the key has none.
jobInfoFieldProc routineFor(int key, const ZQVHeader *hdr) {
    if (key == JOBINFO_FIELD_GPU_ALLOC && (hdr->reserved0 & GPU_HDR_COMPLEX) != 0)
        return xdr_jobInfoReply_gpuAllocComplex;
    return jobInfoFieldProcOf(key);
}

// True when the signal extension travels once more after the last key.
bool sigExtAgain(const ZQVHeader *hdr) {
    return codecHasFlagField_(hdr, JQR_HDR_SIG_AGAIN);
}

using SeenKeys = std::bitset<JOBINFO_NUM_FIELDS>;

// The name lists whose length another key carries.
struct CountedNames {
    int countKey;
    int listKey;
    std::int32_t *(*count)(jobInfoReply *);
};
const CountedNames kCountedNames[] = {
    {4, 5, [](jobInfoReply *r) { return &r->numExHosts; }},
    {70, 71, [](jobInfoReply *r) { return &r->numAllocSlots; }},
    {101, 102,
     [](jobInfoReply *r) { return r->submit != nullptr ? &r->submit->numAskedHosts : nullptr; }},
};

// Below version 24 key 3 carries the whole submission, so it writes the
// members that the submission's own keys write.
bool wholeSubmission(const ZQVHeader *hdr) {
    return codecVersion_(hdr) < 24;
}

// True when a decode of this record has filled the key's member: by the
// key itself, or by the whole submission.
bool filled(int key, const ZQVHeader *hdr, const SeenKeys &seen) {
    if (seen.test(static_cast<std::size_t>(memberKey(key))))
        return true;
    return wholeSubmission(hdr) && seen.test(JOBINFO_FIELD_SUBMIT) &&
           jobInfoFieldInSubmission_(key);
}

// Releases what a decode left in the key's member.  A name list keeps its
// length, which belongs to the key that carried it.
void release(int key, jobInfoReply *reply, ZQVHeader *hdr) {
    std::int32_t *count = nullptr;
    for (const CountedNames &c : kCountedNames)
        if (c.listKey == key)
            count = c.count(reply);
    const std::int32_t kept = count != nullptr ? *count : 0;
    xdr_freeWith_(routineFor(key, hdr), reply, hdr);
    if (count != nullptr)
        *count = kept;
}

// Decode only: releases what earlier keys of this record left in the
// members this key writes, so the later key wins and nothing is lost: the
// key's own member; for a list length, the list it was read by (its array
// is as long as the old length); for the whole submission, every member
// its own keys filled.
void releaseBefore(int key, jobInfoReply *reply, ZQVHeader *hdr, SeenKeys *seen) {
    for (const CountedNames &c : kCountedNames)
        if (c.countKey == key && filled(c.listKey, hdr, *seen)) {
            xdr_freeWith_(routineFor(c.listKey, hdr), reply, hdr);
            seen->reset(static_cast<std::size_t>(c.listKey));
        }
    if (key == JOBINFO_FIELD_SUBMIT && wholeSubmission(hdr)) {
        for (int k = 0; k < JOBINFO_NUM_FIELDS; k++)
            if (seen->test(static_cast<std::size_t>(k)) && jobInfoFieldInSubmission_(k)) {
                xdr_freeWith_(routineFor(k, hdr), reply, hdr);
                seen->reset(static_cast<std::size_t>(k));
            }
    }
    if (filled(key, hdr, *seen))
        release(key, reply, hdr);
}

bool_t runKey(XDR *xdrs, jobInfoReply *reply, ZQVHeader *hdr, int key, jobInfoFieldProc proc,
              SeenKeys *seen) {
    if (xdrs->x_op == XDR_DECODE) {
        releaseBefore(key, reply, hdr, seen);
        seen->set(static_cast<std::size_t>(memberKey(key)));
    }
    return proc(xdrs, reply, hdr);
}

// Free mode: every listed key's routine, whatever an earlier one returned,
// so one odd entry cannot keep the members after it from being released.
void freeKeys(const jobInfoFieldList *list, jobInfoReply *reply, ZQVHeader *hdr) {
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    for (int i = 0; list->fields != nullptr && i < list->numFields; i++) {
        const int key = list->fields[i];
        jobInfoFieldProc proc =
            key >= 0 && key <= JOBINFO_FIELD_MAX_KEY ? routineFor(key, hdr) : nullptr;
        if (proc != nullptr)
            (void)proc(&xdrs, reply, hdr);
    }
    if (sigExtAgain(hdr))
        (void)jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT)(&xdrs, reply, hdr);
}

// ---- The plan of a key list ----
//
// A listing decodes record after record with the same key list under the
// same header, so what the list asks of the frame is worked out once per
// listing and kept in its reader (jobDecodeReader): each key's routine, the routines whose free
// mode releases something, and whether the list is plain.  In a plain list no key writes a member
// that an earlier key of the record wrote (no member listed twice, no count after its list, no
// whole submission beside its own keys), so a decode runs the routines one after the other with
// nothing to release in between; other lists take the general decode.

using KeyListPlan = jobInfoKeyPlan;
constexpr int kPlanMaxKeys = JOBINFO_PLAN_MAX_KEYS;

// Ids of the plans made; 0 is none.
std::atomic<std::uint64_t> nextPlanId{1};

// True when the routines of a key list may run back to back.
bool plainList(const int *keys, int n, const ZQVHeader *hdr) {
    SeenKeys seen;
    bool submitKey = false;
    for (int i = 0; i < n; i++) {
        const int key = keys[i];
        const auto member = static_cast<std::size_t>(memberKey(key));
        if (seen.test(member))
            return false;
        for (const CountedNames &c : kCountedNames)
            if (c.countKey == key && seen.test(static_cast<std::size_t>(c.listKey)))
                return false;
        seen.set(member);
        submitKey = submitKey || jobInfoFieldInSubmission_(key);
    }
    return !(wholeSubmission(hdr) && seen.test(JOBINFO_FIELD_SUBMIT) && submitKey);
}

// The bound reader's plan when it is the one of a non-empty list under hdr.
[[gnu::always_inline]] inline const KeyListPlan *currentPlan(const jobInfoFieldList *list,
                                                             const ZQVHeader *hdr) {
    const jobDecodeReader *rd = codecReader_();
    if (rd == nullptr)
        return nullptr;
    const KeyListPlan &p = rd->plan;
    if (list->numFields == p.numKeys && hdr->version == p.version &&
        hdr->reserved0 == p.reserved0 && list->fields != nullptr &&
        std::memcmp(list->fields, p.keys, sizeof(int) * static_cast<std::size_t>(p.numKeys)) == 0)
        return &p;
    return nullptr;
}

// The plan made in into for the list under hdr; null for a list the plan
// does not cover (empty, too long, or a key outside 0..107).
[[gnu::noinline]] const KeyListPlan *makePlan(const jobInfoFieldList *list, const ZQVHeader *hdr,
                                              KeyListPlan *into) {
    if (into == nullptr)
        return nullptr;
    KeyListPlan &p = *into;
    const int n = list->numFields;
    if (list->fields == nullptr || n <= 0 || n > kPlanMaxKeys)
        return nullptr;
    for (int i = 0; i < n; i++)
        if (list->fields[i] < 0 || list->fields[i] > JOBINFO_FIELD_MAX_KEY)
            return nullptr;
    p.numKeys = -1;
    p.numFrees = 0;
    p.sigExt = false;
    for (int i = 0; i < n; i++) {
        const int key = list->fields[i];
        p.keys[i] = key;
        p.steps[i] = jobInfoFieldStepOf_(key, routineFor(key, hdr));
        if (p.steps[i].proc != nullptr && !jobInfoFieldFreesNothing_(key))
            p.frees[p.numFrees++] = p.steps[i];
        p.sigExt = p.sigExt || key == JOBINFO_FIELD_SIG_EXT;
    }
    jobInfoFieldsMarkListing_(p.steps, n);
    p.version = hdr->version;
    p.reserved0 = hdr->reserved0;
    p.plain = plainList(list->fields, n, hdr);
    p.again = sigExtAgain(hdr);
    p.onePass = p.plain && !(p.again && p.sigExt);
    p.clearable = p.onePass && jobInfoFieldsClearOf_(p.steps, n, &p.clear);
    p.id = nextPlanId.fetch_add(1, std::memory_order_relaxed);
    p.numKeys = n;
    return &p;
}

// The plan of the list under hdr: the bound reader's, made there when it
// is another list's; with no reader bound, one made in spare for the call
// (none without spare).
const KeyListPlan *planFor(const jobInfoFieldList *list, const ZQVHeader *hdr, KeyListPlan *spare) {
    if (const KeyListPlan *p = currentPlan(list, hdr))
        return p;
    jobDecodeReader *rd = codecReader_();
    return makePlan(list, hdr, rd != nullptr ? &rd->plan : spare);
}

// Free mode of a planned list: the routines that release something, as
// freeKeys runs them, and the trailing signal extension (whose routine
// only empties pairs that are not there).
[[gnu::always_inline]] inline void releasePlanned(const KeyListPlan *plan, jobInfoReply *reply,
                                                  ZQVHeader *hdr) {
    jobInfoFieldsRelease_(plan->frees, plan->numFrees, reply, hdr);
    if (!plan->again)
        return;
    sigExtInfo &sig = reply->ext.sigExt;
    if (sig.kvs == nullptr) {
        sig.numkvs = 0;
        return;
    }
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    (void)jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT)(&xdrs, reply, hdr);
}

// Every list the plan does not take in one pass, by the stream's operation.
[[gnu::noinline]] bool_t codeKeysByRoutine(XDR *xdrs, const jobInfoFieldList *list,
                                           jobInfoReply *reply, ZQVHeader *hdr) {
    std::unique_ptr<KeyListPlan> spare;  // null when memory runs out: no plan
    if (codecReader_() == nullptr && list->fields != nullptr)
        spare.reset(new (std::nothrow) KeyListPlan);
    const KeyListPlan *plan = list->fields != nullptr ? planFor(list, hdr, spare.get()) : nullptr;
    if (xdrs->x_op == XDR_FREE) {
        if (plan == nullptr)
            freeKeys(list, reply, hdr);
        else
            releasePlanned(plan, reply, hdr);
        return TRUE;
    }
    if (list->fields == nullptr)
        return FALSE;
    const bool again = sigExtAgain(hdr);
    if (plan != nullptr && plan->onePass && xdrs->x_op == XDR_DECODE) {
        if (!jobInfoFieldsDecode_(xdrs, plan->steps, plan->numKeys, reply, hdr))
            return FALSE;
        return !again || jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT)(xdrs, reply, hdr);
    }
    SeenKeys seen;
    for (int i = 0; i < list->numFields; i++) {
        const int key = list->fields[i];
        if (key < 0 || key > JOBINFO_FIELD_MAX_KEY)
            return FALSE;
        // A key without a routine (65) puts nothing on the wire on either side.
        jobInfoFieldProc proc = routineFor(key, hdr);
        if (proc == nullptr)
            continue;
        if (!runKey(xdrs, reply, hdr, key, proc, &seen))
            return FALSE;
    }
    // A record cut inside the trailing signal extension is as short as any
    // other cut record: it fails (the failed decode has left the extension
    // empty).
    if (again && !runKey(xdrs, reply, hdr, JOBINFO_FIELD_SIG_EXT,
                         jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT), &seen))
        return FALSE;
    return TRUE;
}

// A non-empty key list.  A listing's record, decoded or released with the
// plan made for the record before, goes straight to the steps.
bool_t codeKeys(XDR *xdrs, const jobInfoFieldList *list, jobInfoReply *reply, ZQVHeader *hdr) {
    if (const KeyListPlan *plan = currentPlan(list, hdr)) {
        if (xdrs->x_op == XDR_FREE) {
            releasePlanned(plan, reply, hdr);
            return TRUE;
        }
        if (xdrs->x_op == XDR_DECODE && plan->onePass) {
            if (!jobInfoFieldsDecode_(xdrs, plan->steps, plan->numKeys, reply, hdr))
                return FALSE;
            return !plan->again || jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT)(xdrs, reply, hdr);
        }
    }
    return codeKeysByRoutine(xdrs, list, reply, hdr);
}

// An empty key list: only the extension record travels.
bool_t codeExtOnly(XDR *xdrs, jobInfoReply *reply, ZQVHeader *hdr) {
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (!xdr_complex(xdrs, &reply->ext, jobInfoReplyExtInfo)) {
                logMessage(LOG_ERR, "%s: %s() failed.", QUERY_REPLY_FN, "xdr_complex(XDR_ENCODE)");
                freeJobInfoReplyExt(&reply->ext);
                return FALSE;
            }
            codecMarkFlagField_(hdr, JQR_HDR_EXT);
            return TRUE;
        case XDR_DECODE:
            if (!codecHasFlagField_(hdr, JQR_HDR_EXT))
                return TRUE;
            std::memset(&reply->ext, 0, sizeof reply->ext);
            if (!xdr_complex(xdrs, &reply->ext, jobInfoReplyExtInfo)) {
                freeJobInfoReplyExt(&reply->ext);
                return FALSE;
            }
            return TRUE;
        case XDR_FREE:
            freeJobInfoReplyExt(&reply->ext);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

bool_t xdr_jobInfoQueryReply(XDR *xdrs, jobInfoQueryReply *frame, ZQVHeader *hdr) {
    if (xdrs == nullptr || frame == nullptr || frame->fieldList == nullptr ||
        frame->reply == nullptr)
        return FALSE;
    if (hdr == nullptr) {
        ZQVHeader current{};
        current.version = ZQV_CURRENT_XDR_VERSION;
        return xdr_jobInfoQueryReply(xdrs, frame, &current);
    }
    if (frame->fieldList->numFields > 0)
        return codeKeys(xdrs, frame->fieldList, frame->reply, hdr);
    return codeExtOnly(xdrs, frame->reply, hdr);
}

void freeJobInfoQueryReply(jobInfoQueryReply *frame, ZQVHeader *hdr) {
    if (frame == nullptr)
        return;
    // The record of a listing, with the plan its decode used: no free stream.
    if (hdr != nullptr && frame->fieldList != nullptr && frame->fieldList->numFields > 0 &&
        frame->reply != nullptr)
        if (const KeyListPlan *plan = currentPlan(frame->fieldList, hdr)) {
            releasePlanned(plan, frame->reply, hdr);
            return;
        }
    xdr_freeWith_(xdr_jobInfoQueryReply, frame, hdr);
}

bool_t decodeJobInfoQueryReplyNoted_(XDR *xdrs, jobInfoQueryReply *frame, ZQVHeader *hdr,
                                     jobInfoQueryDecodeNote *note) {
    note->plan = 0;
    // The one pass of a listing's record, as codeKeys runs it.
    if (xdrs != nullptr && xdrs->x_op == XDR_DECODE && xdrIsMemDecode_(xdrs) && hdr != nullptr &&
        frame != nullptr && frame->fieldList != nullptr && frame->reply != nullptr &&
        frame->fieldList->numFields > 0 && frame->fieldList->fields != nullptr) {
        std::unique_ptr<KeyListPlan> spare;  // null when memory runs out: no plan
        if (codecReader_() == nullptr)
            spare.reset(new (std::nothrow) KeyListPlan);
        const KeyListPlan *plan = planFor(frame->fieldList, hdr, spare.get());
        if (plan != nullptr && plan->onePass) {
            jobInfoReply *reply = frame->reply;
            bool passOnly = true;
            if (!jobInfoFieldsDecodeNoted_(xdrs, plan->steps, plan->numKeys, reply, hdr, &passOnly))
                return FALSE;
            if (plan->again && !jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT)(xdrs, reply, hdr))
                return FALSE;
            if (passOnly && plan->clearable && reply->ext.sigExt.kvs == nullptr)
                note->plan = plan->id;
            return TRUE;
        }
    }
    return xdr_jobInfoQueryReply(xdrs, frame, hdr);
}

bool releaseNotedJobInfoQueryReply_(jobInfoQueryReply *frame, ZQVHeader *hdr,
                                    const jobInfoQueryDecodeNote *note) {
    if (note == nullptr || note->plan == 0 || hdr == nullptr || frame == nullptr ||
        frame->fieldList == nullptr || frame->reply == nullptr || frame->fieldList->numFields <= 0)
        return false;
    // The plan the record was decoded with, still the bound reader's: its
    // steps are those of the decode's key list.
    const jobDecodeReader *rd = codecReader_();
    if (rd == nullptr)
        return false;
    const KeyListPlan &plan = rd->plan;
    if (plan.id != note->plan || plan.numKeys != frame->fieldList->numFields ||
        plan.version != hdr->version || plan.reserved0 != hdr->reserved0)
        return false;
    // The pass wrote the steps' members and nothing else; the signal
    // extension it left empty.
    jobInfoFieldsClear_(&plan.clear, frame->reply);
    frame->reply->ext.sigExt.numkvs = 0;
    return true;
}
