// Descriptor tables of the batch records that travel through the descriptor
// engine, their thin routines, and the field-by-field performance-metric codec.
#include "batchlib/codec/descriptor_records_xdr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/records/zjq_errno.h"

// Takes nested members as well, so a path such as val.numeric.min gives the offset from the start
// of the outer record.
#define OFF(type, member) static_cast<int>(offsetof(type, member))
// The row names its field twice: #member gives the text, offsetof gives the place. Nothing
// compares the member's C type with the fti entry, so a row with the wrong macro still compiles
// and makes the engine read the field as another type. Change a member's type and its row
// together.
#define PRIM_ROW(id, type, member, fti) \
    { id, #member, OFF(type, member), FIELDTYPE_ELEM, &fieldTypeTable[fti], nullptr }
#define INT_ROW(id, type, member) PRIM_ROW(id, type, member, FTI_INT)
#define LONG_ROW(id, type, member) PRIM_ROW(id, type, member, FTI_LONG)
#define STR_ROW(id, type, member) PRIM_ROW(id, type, member, FTI_STRING)
// A time_t has its own type entry instead of sharing the int or long one, so time members must use
// this row and not INT_ROW or LONG_ROW.
#define TIME_ROW(id, type, member) PRIM_ROW(id, type, member, FTI_TIME_T)
#define FLOAT_ROW(id, type, member) PRIM_ROW(id, type, member, FTI_FLOAT)
// An array of strings whose count is the int field countId.
#define STRARR_ROW(id, type, member, countId) \
    { id, #member, OFF(type, member), countId, &fieldTypeTable[FTI_STRING], nullptr }
// An array of records whose count is the int field countId.
#define RECARR_ROW(id, type, member, countId, nestedInfo) \
    { id, #member, OFF(type, member), countId, nullptr, nestedInfo }
// The row that stops a walk of the table, so it must come last: loops such as the one in
// complexOwnsNothing_ test only for FIELDTYPE_END. Its offset column holds the size of the whole
// record, which repeatStructSize reads back and which is the stride between elements when the
// table describes an array.
#define END_ROW(type) \
    { -1, nullptr, static_cast<int>(sizeof(type)), FIELDTYPE_END, nullptr, nullptr }

// ---- Key/value lists ----

const STRUCTINFO queueKVPInfo[] = {
    INT_ROW(0, queueKVP, numkvs),
    RECARR_ROW(1, queueKVP, kvs, 0, keyValInfo),
    END_ROW(queueKVP),
};

// The doubled Info is needed: the routine macros further down paste Info onto the type's name, and
// this type already ends in it.
const STRUCTINFO Limit_ExtraInfoInfo[] = {
    INT_ROW(0, Limit_ExtraInfo, numkvs),
    RECARR_ROW(1, Limit_ExtraInfo, kvs, 0, keyValInfo),
    END_ROW(Limit_ExtraInfo),
};

// ---- Forwarded request ----

const STRUCTINFO fwdReqInfo[] = {
    INT_ROW(0, fwdReq, options),
    STR_ROW(1, fwdReq, fromHost),
    STR_ROW(2, fwdReq, fromIPaddrs),
    INT_ROW(3, fwdReq, fromPort),
    {4, "data", OFF(fwdReq, data), FIELDTYPE_PTR, &fieldTypeTable[FTI_OPAQUE], nullptr},
    END_ROW(fwdReq),
};

// ---- Host attributes ----

const STRUCTINFO attrInfoReqInfo[] = {
    INT_ROW(0, attrInfoReq, action),      INT_ROW(1, attrInfoReq, attrNum),
    STRARR_ROW(2, attrInfoReq, attrs, 1), INT_ROW(3, attrInfoReq, hostNum),
    STRARR_ROW(4, attrInfoReq, hosts, 3), STR_ROW(5, attrInfoReq, user),
    STR_ROW(6, attrInfoReq, desc),        END_ROW(attrInfoReq),
};

// Used only as the element table of uHostInfos, hence static and placed before the table that
// points to it. The hosts row takes its count from id 2, hostNum.
static const STRUCTINFO attrUserHostInfoInfo[] = {
    STR_ROW(0, attrUserHostInfo, creator),
    STR_ROW(1, attrUserHostInfo, desc),
    INT_ROW(2, attrUserHostInfo, hostNum),
    STRARR_ROW(3, attrUserHostInfo, hosts, 2),
    END_ROW(attrUserHostInfo),
};

// An array inside an array: each attrInfo carries uNum user entries, and each of those carries its
// own hosts array with its own count. Count ids are looked up within the same table, so the 2 here
// means uNum and the 2 in the nested table means hostNum.
static const STRUCTINFO attrInfoInfo[] = {
    STR_ROW(0, attrInfo, attrName),
    TIME_ROW(1, attrInfo, ttl),
    INT_ROW(2, attrInfo, uNum),
    RECARR_ROW(3, attrInfo, uHostInfos, 2, attrUserHostInfoInfo),
    END_ROW(attrInfo),
};

// The top of a three-level tree: the reply holds attributes, these hold user entries, and these
// hold host names. Releasing a reply through this table therefore has to follow both nested
// tables.
const STRUCTINFO attrInfoReplyInfo[] = {
    INT_ROW(0, attrInfoReply, attrNum),
    RECARR_ROW(1, attrInfoReply, attrInfos, 0, attrInfoInfo),
    END_ROW(attrInfoReply),
};

// Two plain strings with no count and no nested table; both texts are memory owned by the record.
const STRUCTINFO attrErrReplyInfo[] = {
    STR_ROW(0, attrErrReply, attrName),
    STR_ROW(1, attrErrReply, hostName),
    END_ROW(attrErrReply),
};

static const STRUCTINFO hostAttrEntInfo[] = {
    STR_ROW(0, hostAttrEnt, attr), TIME_ROW(1, hostAttrEnt, ttl), STR_ROW(2, hostAttrEnt, creator),
    STR_ROW(3, hostAttrEnt, desc), END_ROW(hostAttrEnt),
};

// Has no xdr_ routine below: this table serves only xdrsize_hostAttrInfo and freeHostAttrInfo
// here. Inserting a row before attrNum would shift the ids, and the count id 1 in the attrs row
// would have to follow.
const STRUCTINFO hostAttrInfoInfo[] = {
    STR_ROW(0, hostAttrInfo, instanceID),
    INT_ROW(1, hostAttrInfo, attrNum),
    RECARR_ROW(2, hostAttrInfo, attrs, 1, hostAttrEntInfo),
    END_ROW(hostAttrInfo),
};

// ---- Container images ----

const STRUCTINFO cnrImageReqInfo[] = {
    INT_ROW(0, cnrImageReq, options),
    STR_ROW(1, cnrImageReq, imageName),
    INT_ROW(2, cnrImageReq, nHosts),
    STRARR_ROW(3, cnrImageReq, hosts, 2),
    END_ROW(cnrImageReq),
};

// lastUsedTime is an int member despite its name, so it has an INT_ROW and not a TIME_ROW.
const STRUCTINFO hostCnrInfoInfo[] = {
    STR_ROW(0, hostCnrInfo, hostName),
    INT_ROW(1, hostCnrInfo, lastUsedTime),
    INT_ROW(2, hostCnrInfo, nUsed),
    END_ROW(hostCnrInfo),
};

// The member hostCnrInfo has the same name as its element type. The macro uses the word only as a
// member, and the element layout comes from hostCnrInfoInfo. The count is id 2, nHosts; nDemand in
// the row before sizes nothing.
const STRUCTINFO cnrImageInfoInfo[] = {
    STR_ROW(0, cnrImageInfo, imageName),
    INT_ROW(1, cnrImageInfo, nDemand),
    INT_ROW(2, cnrImageInfo, nHosts),
    RECARR_ROW(3, cnrImageInfo, hostCnrInfo, 2, hostCnrInfoInfo),
    END_ROW(cnrImageInfo),
};

// Nests cnrImageInfoInfo, which also has routines of its own below, so a change to that table
// alters both the single record and this reply.
const STRUCTINFO cnrImageReplyInfo[] = {
    INT_ROW(0, cnrImageReply, nImageInfo),
    RECARR_ROW(1, cnrImageReply, imageInfo, 0, cnrImageInfoInfo),
    END_ROW(cnrImageReply),
};

// ---- Resource providers ----

const STRUCTINFO rcProviderReqInfo[] = {
    INT_ROW(0, rcProviderReq, providerCount),
    STRARR_ROW(1, rcProviderReq, providers, 0),
    INT_ROW(2, rcProviderReq, options),
    END_ROW(rcProviderReq),
};

// The element table of a provider's demand array. The two strings make each element own memory,
// while the four ints need no release.
static const STRUCTINFO rcDemandInfo[] = {
    STR_ROW(0, rcDemand, templName),
    STR_ROW(1, rcDemand, account),
    INT_ROW(2, rcDemand, demand),
    INT_ROW(3, rcDemand, processing),
    INT_ROW(4, rcDemand, waiting),
    INT_ROW(5, rcDemand, joined),
    END_ROW(rcDemand),
};

static const STRUCTINFO rcKVPInfo[] = {
    STR_ROW(0, rcKVP, key),
    STR_ROW(1, rcKVP, value),
    END_ROW(rcKVP),
};

// A counted list in a record of its own, so that rcTemplate can reach it through a single pointer
// instead of holding the count and array itself.
static const STRUCTINFO rcKVPListInfo[] = {
    INT_ROW(0, rcKVPList, numKVP),
    RECARR_ROW(1, rcKVPList, array, 0, rcKVPInfo),
    END_ROW(rcKVPList),
};

// Every val member has a row whatever type says: the table cannot choose rows by a field's value,
// so the boolean, the string and both numeric bounds are all described for each attribute.
static const STRUCTINFO rcAttributeInfo[] = {
    STR_ROW(0, rcAttribute, name),
    INT_ROW(1, rcAttribute, type),
    INT_ROW(2, rcAttribute, val.boolean),
    STR_ROW(3, rcAttribute, val.string),
    FLOAT_ROW(4, rcAttribute, val.numeric.min),
    FLOAT_ROW(5, rcAttribute, val.numeric.max),
    END_ROW(rcAttribute),
};

// KVP is a FIELDTYPE_PTR row with a nested table: it points to one rcKVPList, not to an array, so
// it has no count id. The attributes array takes its count from id 2, numAttributes.
static const STRUCTINFO rcTemplateInfo[] = {
    STR_ROW(0, rcTemplate, name),
    {1, "KVP", OFF(rcTemplate, KVP), FIELDTYPE_PTR, nullptr, rcKVPListInfo},
    INT_ROW(2, rcTemplate, numAttributes),
    RECARR_ROW(3, rcTemplate, attributes, 2, rcAttributeInfo),
    INT_ROW(4, rcTemplate, availNumber),
    END_ROW(rcTemplate),
};

// Two independent count and array pairs: demand is sized by id 1 and tmpl by id 3. Swapping the
// ids would still compile but size each array by the other's count.
static const STRUCTINFO rcProviderInfo[] = {
    STR_ROW(0, rcProvider, name),
    INT_ROW(1, rcProvider, numDemands),
    RECARR_ROW(2, rcProvider, demand, 1, rcDemandInfo),
    INT_ROW(3, rcProvider, numTemplates),
    RECARR_ROW(4, rcProvider, tmpl, 3, rcTemplateInfo),
    END_ROW(rcProvider),
};

// Three string arrays, each with its count in the row just before it: ids 1, 3 and 5 size rows 2,
// 4 and 6. A row added above them shifts all three count ids.
static const STRUCTINFO rcPolicyInfo[] = {
    STR_ROW(0, rcPolicy, name),
    INT_ROW(1, rcPolicy, nProviders),
    STRARR_ROW(2, rcPolicy, providers, 1),
    INT_ROW(3, rcPolicy, nTemplates),
    STRARR_ROW(4, rcPolicy, templates, 3),
    INT_ROW(5, rcPolicy, nRcAccounts),
    STRARR_ROW(6, rcPolicy, rcAccounts, 5),
    INT_ROW(7, rcPolicy, flags),
    INT_ROW(8, rcPolicy, max),
    STR_ROW(9, rcPolicy, step),
    END_ROW(rcPolicy),
};

// A record of a single pointer. An array row describes its elements in place, so an array of
// policy pointers is described as an array of these one-pointer records, each leading to an
// rcPolicy.
static const STRUCTINFO rcPolicyRefInfo[] = {
    {0, "policy", OFF(rcPolicyRef, policy), FIELDTYPE_PTR, nullptr, rcPolicyInfo},
    END_ROW(rcPolicyRef),
};

// Both arrays hang from this reply: providers counted by id 0, policies by id 3. The policies go
// through rcPolicyRefInfo, so an element is a pointer wide and not the size of an rcPolicy.
const STRUCTINFO rcProviderReplyInfo[] = {
    INT_ROW(0, rcProviderReply, numProviders),
    RECARR_ROW(1, rcProviderReply, providers, 0, rcProviderInfo),
    STR_ROW(2, rcProviderReply, status),
    INT_ROW(3, rcProviderReply, numPolicies),
    RECARR_ROW(4, rcProviderReply, policies, 3, rcPolicyRefInfo),
    TIME_ROW(5, rcProviderReply, schDemandTime),
    TIME_ROW(6, rcProviderReply, ebdDemandTime),
    END_ROW(rcProviderReply),
};

// ---- Job files ----

const STRUCTINFO jobFileReqInfo[] = {
    INT_ROW(0, jobFileReq, jobId),    STR_ROW(1, jobFileReq, fileName),
    INT_ROW(2, jobFileReq, options),  INT_ROW(3, jobFileReq, count),
    INT_ROW(4, jobFileReq, arrayIdx), END_ROW(jobFileReq),
};

// Reuses the table of the single request as its element table, so a change to jobFileReqInfo
// changes the list as well.
const STRUCTINFO jobFileReqListInfo[] = {
    INT_ROW(0, jobFileReqList, nReqs),
    RECARR_ROW(1, jobFileReqList, req, 0, jobFileReqInfo),
    END_ROW(jobFileReqList),
};

// ---- Guaranteed resource pools ----

const STRUCTINFO guarConsumerUsageInfo[] = {
    INT_ROW(0, guarConsumerUsage, slotUse),
    INT_ROW(1, guarConsumerUsage, memUse),
    INT_ROW(2, guarConsumerUsage, usedInOwnerPool),
    INT_ROW(3, guarConsumerUsage, slotUseInOwnerPool),
    INT_ROW(4, guarConsumerUsage, memUseInOwnerPool),
    INT_ROW(5, guarConsumerUsage, memLoanUse),
    INT_ROW(6, guarConsumerUsage, slotsLoanUse),
    END_ROW(guarConsumerUsage),
};

// Twelve ints and then one string: owner is the only field here that holds memory to release.
const STRUCTINFO guarPoolRsrcInfoInfo[] = {
    INT_ROW(0, guarPoolRsrcInfo, totalSlot),    INT_ROW(1, guarPoolRsrcInfo, totalMem),
    INT_ROW(2, guarPoolRsrcInfo, totalPkg),     INT_ROW(3, guarPoolRsrcInfo, availSlot),
    INT_ROW(4, guarPoolRsrcInfo, availMem),     INT_ROW(5, guarPoolRsrcInfo, availPkg),
    INT_ROW(6, guarPoolRsrcInfo, ownerSlotUse), INT_ROW(7, guarPoolRsrcInfo, ownerMemUse),
    INT_ROW(8, guarPoolRsrcInfo, otherSlotUse), INT_ROW(9, guarPoolRsrcInfo, otherMemUse),
    INT_ROW(10, guarPoolRsrcInfo, loanSlotUse), INT_ROW(11, guarPoolRsrcInfo, loanMemUse),
    STR_ROW(12, guarPoolRsrcInfo, owner),       END_ROW(guarPoolRsrcInfo),
};

// admins is the one string in the record; everything after it is a plain int, so only that first
// row gives a release anything to free.
const STRUCTINFO guarPoolSummaryInfo[] = {
    STR_ROW(0, guarPoolSummary, admins),
    INT_ROW(1, guarPoolSummary, memPerPackage),
    INT_ROW(2, guarPoolSummary, slotsPerPackage),
    INT_ROW(3, guarPoolSummary, availSlots),
    INT_ROW(4, guarPoolSummary, availMem),
    INT_ROW(5, guarPoolSummary, totalSlots),
    INT_ROW(6, guarPoolSummary, totalMem),
    INT_ROW(7, guarPoolSummary, totalUsedSlots),
    INT_ROW(8, guarPoolSummary, totalUsedMem),
    INT_ROW(9, guarPoolSummary, slotsUsedByOwner),
    INT_ROW(10, guarPoolSummary, memUsedByOwner),
    INT_ROW(11, guarPoolSummary, loanUse),
    INT_ROW(12, guarPoolSummary, slotsUsedByLoaning),
    INT_ROW(13, guarPoolSummary, memUsedByLoaning),
    END_ROW(guarPoolSummary),
};

// ---- Host closure locks ----

const STRUCTINFO hostClosureLockReqInfo[] = {
    INT_ROW(0, hostClosureLockReq, opCode),   STR_ROW(1, hostClosureLockReq, lockIDs),
    INT_ROW(2, hostClosureLockReq, numHosts), STRARR_ROW(3, hostClosureLockReq, hostList, 2),
    STR_ROW(4, hostClosureLockReq, message),  END_ROW(hostClosureLockReq),
};

// Id 2, numfail, sizes two arrays, failHosts and failReasons. With numfail at 3 both must hold 3
// entries, so code that fills the record has to grow them together.
const STRUCTINFO hostOpResultInfo[] = {
    INT_ROW(0, hostOpResult, numsucc),
    STRARR_ROW(1, hostOpResult, succHosts, 0),
    INT_ROW(2, hostOpResult, numfail),
    STRARR_ROW(3, hostOpResult, failHosts, 2),
    {4, "failReasons", OFF(hostOpResult, failReasons), 2, &fieldTypeTable[FTI_INT], nullptr},
    END_ROW(hostOpResult),
};

// ---- Performance metrics ----

const STRUCTINFO perfMetricExtInfo[] = {
    FLOAT_ROW(0, perfMetricExt, curUtil),
    FLOAT_ROW(1, perfMetricExt, totalUtil),
    END_ROW(perfMetricExt),
};

// The record as rendered: ext is a record in place, which the engine cannot
// describe, so the rendering leaves it out (the size row keeps the stride).
static const STRUCTINFO perfMetricRecJsonInfo[] = {
    STR_ROW(0, perfMetricRec, name), LONG_ROW(1, perfMetricRec, current),
    LONG_ROW(2, perfMetricRec, max), LONG_ROW(3, perfMetricRec, min),
    LONG_ROW(4, perfMetricRec, avg), STR_ROW(5, perfMetricRec, total),
    END_ROW(perfMetricRec),
};

// The row order is not the order of xdr_perfMetricReply, which codes period, start and end before
// the records. This table gets no thin routine below, because its element table leaves ext out.
const STRUCTINFO perfMetricReplyInfo[] = {
    INT_ROW(0, perfMetricReply, num),
    RECARR_ROW(1, perfMetricReply, record, 0, perfMetricRecJsonInfo),
    INT_ROW(2, perfMetricReply, period),
    TIME_ROW(3, perfMetricReply, start),
    TIME_ROW(4, perfMetricReply, end),
    END_ROW(perfMetricReply),
};

// The row macros are this file's own.
#undef OFF
#undef PRIM_ROW
#undef INT_ROW
#undef LONG_ROW
#undef STR_ROW
#undef TIME_ROW
#undef FLOAT_ROW
#undef STRARR_ROW
#undef RECARR_ROW
#undef END_ROW

// ---- Thin routines ----

namespace {

// The shared cast for the size routines below. It makes no null test, so callers that accept a
// null record check it first.
unsigned int sizeOf(void *rec, const STRUCTINFO *info) {
    return static_cast<unsigned int>(xdrsize_complex(rec, info));
}

// The host-attribute codecs: refuse missing arguments and log engine failures.
bool_t attrCodec(const char *name, XDR *xdrs, void *rec, const STRUCTINFO *info) {
    // Must come before the engine call and the log text, since the failure path reads xdrs->x_op.
    if (xdrs == nullptr || rec == nullptr || info == nullptr)
        return FALSE;
    if (!xdr_complex(xdrs, rec, info)) {
        // The direction text only tells encode from the rest, so a failure in free mode would also
        // be printed as XDR_DECODE.
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", name, "xdr_complex",
                   xdrs->x_op == XDR_ENCODE ? "XDR_ENCODE" : "XDR_DECODE");
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Expects a table named after the type with Info added, which fixes the names of the tables above.
// These routines hand their arguments straight to the engine without a null test or a log line,
// unlike the ATTR_ROUTINES ones.
#define THIN_ROUTINES(type)                        \
    bool_t xdr_##type(XDR *xdrs, type *rec) {      \
        return xdr_complex(xdrs, rec, type##Info); \
    }                                              \
    unsigned int xdrsize_##type(type *rec) {       \
        return sizeOf(rec, type##Info);            \
    }

THIN_ROUTINES(queueKVP)
THIN_ROUTINES(Limit_ExtraInfo)
THIN_ROUTINES(fwdReq)
THIN_ROUTINES(cnrImageReq)
THIN_ROUTINES(cnrImageReply)
THIN_ROUTINES(cnrImageInfo)
THIN_ROUTINES(hostCnrInfo)
THIN_ROUTINES(rcProviderReq)
THIN_ROUTINES(rcProviderReply)
THIN_ROUTINES(jobFileReq)
THIN_ROUTINES(jobFileReqList)
THIN_ROUTINES(guarConsumerUsage)
THIN_ROUTINES(guarPoolRsrcInfo)
THIN_ROUTINES(guarPoolSummary)
THIN_ROUTINES(hostClosureLockReq)
THIN_ROUTINES(hostOpResult)
THIN_ROUTINES(perfMetricExt)

#define ATTR_ROUTINES(type)                                    \
    bool_t xdr_##type(XDR *xdrs, type *rec) {                  \
        return attrCodec("xdr_" #type, xdrs, rec, type##Info); \
    }                                                          \
    unsigned int xdrsize_##type(type *rec) {                   \
        return rec == nullptr ? 0 : sizeOf(rec, type##Info);   \
    }

ATTR_ROUTINES(attrInfoReq)
ATTR_ROUTINES(attrInfoReply)
ATTR_ROUTINES(attrErrReply)

unsigned int xdrsize_hostAttrInfo(hostAttrInfo *rec) {
    return rec == nullptr ? 0 : sizeOf(rec, hostAttrInfoInfo);
}

// Releases what the record points to and not the record's own block, which stays with the caller:
// releasePerfExt likewise needs its own free after freeComplex. Unlike the size routine, it does
// not test rec for null.
void freeHostAttrInfo(hostAttrInfo *rec) {
    freeComplex(rec, hostAttrInfoInfo);
}

// ---- Performance-metric record and reply, field by field ----

namespace {

constexpr unsigned kPerfExtFlag = 0x2;  // reserved0 bit announcing ext

// Clearing the pointers allows a second release. When an element fails to decode,
// xdr_perfMetricRec calls this, and xdr_perfMetricReply then frees the whole array, including that
// element; the second pass finds nulls, on which free does nothing.
void releasePerfRecTexts(perfMetricRec *rec) {
    free(rec->name);
    free(rec->total);
    rec->name = nullptr;
    rec->total = nullptr;
}

// What ext owns goes first, then its block, then the pointer is cleared so that a repeated call
// does nothing.
void releasePerfExt(perfMetricRec *rec) {
    if (rec->ext != nullptr) {
        freeComplex(rec->ext, perfMetricExtInfo);
        free(rec->ext);
        rec->ext = nullptr;
    }
}

}  // namespace

// Codes the four numbers, then the two texts, then ext if the header bit announces it. A failed
// decode leaves no memory owned by the record; a failed encode leaves the caller's record as it
// was.
bool_t xdr_perfMetricRec(XDR *xdrs, perfMetricRec *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // Handled before anything else touches the stream or hdr: releasePerfRecords passes an XDR
    // with only x_op set and a null hdr.
    if (xdrs->x_op == XDR_FREE) {
        releasePerfRecTexts(rec);
        releasePerfExt(rec);
        return TRUE;
    }
    // The failure paths free name, total and ext, so these must be null before the first field is
    // read. Pointers already in rec are overwritten, not released, so a record in use has to be
    // freed before it is decoded into again.
    if (xdrs->x_op == XDR_DECODE)
        memset(rec, 0, sizeof *rec);
    // A failure here needs no cleanup, since no text has been allocated yet.
    if (!xdrInt_(xdrs, &rec->current) || !xdrInt_(xdrs, &rec->max) || !xdrInt_(xdrs, &rec->min) ||
        !xdrInt_(xdrs, &rec->avg))
        return FALSE;
    if (!xdr_var_string2(xdrs, &rec->name) || !xdr_var_string2(xdrs, &rec->total)) {
        // If name was decoded and total then failed, name is already allocated and is released
        // here. On encode the texts belong to the caller and must stay.
        if (xdrs->x_op == XDR_DECODE)
            releasePerfRecTexts(rec);
        return FALSE;
    }
    // Marked whether or not this record has an ext, since one bit in the header speaks for all
    // records coded with it.
    if (xdrs->x_op == XDR_ENCODE)
        codecMarkFlagField_(hdr, kPerfExtFlag);
    // The same test rules both directions, so the writer adds ext under the condition the reader
    // uses to expect it. On a decode without the bit, ext stays null from the memset.
    if (!codecHasFlagField_(hdr, kPerfExtFlag))
        return TRUE;
    if (xdrs->x_op == XDR_ENCODE) {
        // The peer expects the extension: a record without one sends zeros.
        perfMetricExt zero{};
        // The zero value lives only for this call and is not stored in rec->ext, so encoding does
        // not change the record.
        return xdr_perfMetricExt(xdrs, rec->ext != nullptr ? rec->ext : &zero);
    }
    // Only decode gets this far, because free and encode have returned. The zeroed block also lets
    // releasePerfExt run on an ext that was only partly decoded.
    rec->ext = static_cast<perfMetricExt *>(calloc(1, sizeof(perfMetricExt)));
    if (rec->ext == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        releasePerfRecTexts(rec);
        return FALSE;
    }
    // By now the texts and the ext block are both allocated, so both must be released on failure.
    if (!xdr_perfMetricExt(xdrs, rec->ext)) {
        releasePerfRecTexts(rec);
        releasePerfExt(rec);
        return FALSE;
    }
    return TRUE;
}

int xdrsize_perfMetricRec(perfMetricRec *rec) {
    if (rec == nullptr)
        return 0;
    // A record without ext may still send a zero one, so count that.
    perfMetricExt zero{};
    int ext = static_cast<int>(xdrsize_perfMetricExt(rec->ext != nullptr ? rec->ext : &zero));
    // The 16 is the four numbers at 4 bytes each on the wire.
    return codecStrCost_(rec->name) + codecStrCost_(rec->total) + ext + 16;
}

namespace {

// Walks all num entries, even after a decode that stopped part way. With num at 5 and a failure at
// index 2, entries 3 and 4 were never reached, so the array has to start out zeroed for their
// release to do nothing. num keeps its value, so readers must test record as well.
void releasePerfRecords(perfMetricReply *reply) {
    if (reply->record != nullptr) {
        XDR fx;
        fx.x_op = XDR_FREE;
        for (int i = 0; i < reply->num; i++) xdr_perfMetricRec(&fx, &reply->record[i], nullptr);
        free(reply->record);
        reply->record = nullptr;
    }
}

}  // namespace

bool_t xdr_perfMetricReply(XDR *xdrs, perfMetricReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releasePerfRecords(reply);
        return TRUE;
    }
    // Cleared first so that an early return, or a reply with no records, does not leave a stale
    // pointer behind. An array already there is not freed.
    if (xdrs->x_op == XDR_DECODE)
        reply->record = nullptr;
    if (!xdrInt_(xdrs, &reply->num) || !xdrInt_(xdrs, &reply->period) ||
        !xdr_time_t(xdrs, &reply->start) || !xdr_time_t(xdrs, &reply->end))
        return FALSE;
    // Refused in both directions, before num can size an allocation or a loop.
    if (reply->num < 0)
        return FALSE;
    // An empty reply is complete here: encode needs no array, and decode leaves record null.
    if (reply->num == 0)
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        // Tells the two null results apart: only a failed allocation sets zjqerrno, while a
        // refused count just fails. The least element size passed below is 4 + 4 * 4 = 20 bytes.
        bool noMem = false;
        // An element is at least its length word and four values.
        reply->record = codecCallocArray_<perfMetricRec>(xdrs, reply->num, 20, &noMem);
        if (reply->record == nullptr) {
            if (noMem)
                zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    } else if (reply->record == nullptr) {
        // An encode with a positive count but no array. The count and times are already in the
        // stream by then, so the caller cannot use what was written.
        return FALSE;
    }
    // Each record goes out as a length-prefixed element, and hdr is passed along because
    // xdr_perfMetricRec reads or marks the ext bit there.
    for (int i = 0; i < reply->num; i++) {
        if (!xdr_arrayElement(xdrs, &reply->record[i], hdr, xdr_perfMetricRec)) {
            // Drops the records decoded so far together with the array; on encode they belong to
            // the caller and are left alone.
            if (xdrs->x_op == XDR_DECODE)
                releasePerfRecords(reply);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_perfMetricReply(perfMetricReply *reply) {
    if (reply == nullptr)
        return 0;
    // Starts from a fixed 24 for the reply's own fields and adds 4 per record for its length word.
    // Two records of 60 bytes give 24 + 2 * 64 = 152; a null array counts as none, whatever num
    // says.
    int total = 24;
    for (int i = 0; reply->record != nullptr && i < reply->num; i++)
        total += xdrsize_perfMetricRec(&reply->record[i]) + 4;
    return total;
}
