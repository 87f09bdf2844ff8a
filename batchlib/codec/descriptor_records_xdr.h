// Batch records that travel through the descriptor engine: their descriptor
// tables and thin codec, size and free routines, and the field-by-field codec
// of the performance-metric reply.
#pragma once

#include <rpc/xdr.h>

#include <ctime>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"

// ---- Key/value lists ----

struct queueKVP {
    int numkvs;
    keyVal *kvs;
};

struct Limit_ExtraInfo {
    int numkvs;
    keyVal *kvs;
};

// ---- Forwarded request ----

struct fwdReq {
    int options;
    char *fromHost;
    char *fromIPaddrs;
    int fromPort;
    opaqueData *data;  // the forwarded message body
};

// ---- Host attributes ----

struct attrInfoReq {
    int action;
    int attrNum;
    char **attrs;
    int hostNum;
    char **hosts;
    char *user;
    char *desc;
};

// The hosts one user gave an attribute to.
struct attrUserHostInfo {
    char *creator;
    char *desc;
    int hostNum;
    char **hosts;
};

struct attrInfo {
    char *attrName;
    time_t ttl;
    int uNum;
    attrUserHostInfo *uHostInfos;
};

struct attrInfoReply {
    int attrNum;
    attrInfo *attrInfos;
};

struct attrErrReply {
    char *attrName;
    char *hostName;
};

// One attribute of a host.
struct hostAttrEnt {
    char *attr;
    time_t ttl;
    char *creator;
    char *desc;
};

struct hostAttrInfo {
    char *instanceID;
    int attrNum;
    hostAttrEnt *attrs;
};

// ---- Container images ----

struct cnrImageReq {
    int options;
    char *imageName;
    int nHosts;
    char **hosts;
};

struct hostCnrInfo {
    char *hostName;
    int lastUsedTime;
    int nUsed;
};

struct cnrImageInfo {
    char *imageName;
    int nDemand;
    int nHosts;
    ::hostCnrInfo *hostCnrInfo;  // named as its type, so qualified
};

struct cnrImageReply {
    int nImageInfo;
    cnrImageInfo *imageInfo;
};

// ---- Resource providers ----

struct rcProviderReq {
    int providerCount;
    char **providers;
    int options;
};

struct rcDemand {
    char *templName;
    char *account;
    int demand;
    int processing;
    int waiting;
    int joined;
};

struct rcKVP {
    char *key;
    char *value;
};

struct rcKVPList {
    int numKVP;
    rcKVP *array;
};

struct rcAttribute {
    char *name;
    int type;
    struct {
        int boolean;
        char *string;
        struct {
            float min;
            float max;
        } numeric;
    } val;
};

struct rcTemplate {
    char *name;
    rcKVPList *KVP;
    int numAttributes;
    rcAttribute *attributes;
    int availNumber;
};

struct rcProvider {
    char *name;
    int numDemands;
    rcDemand *demand;
    int numTemplates;
    rcTemplate *tmpl;
};

struct rcPolicy {
    char *name;
    int nProviders;
    char **providers;
    int nTemplates;
    char **templates;
    int nRcAccounts;
    char **rcAccounts;
    int flags;
    int max;
    char *step;
};

struct rcPolicyRef {
    rcPolicy *policy;
};

struct rcProviderReply {
    int numProviders;
    rcProvider *providers;
    char *status;
    int numPolicies;
    rcPolicyRef *policies;
    time_t schDemandTime;
    time_t ebdDemandTime;
};

// ---- Job files ----

struct jobFileReq {
    int jobId;  // the job number; the array index travels apart
    char *fileName;
    int options;
    int count;
    int arrayIdx;
};

struct jobFileReqList {
    int nReqs;
    jobFileReq *req;
};

// ---- Guaranteed resource pools ----

struct guarConsumerUsage {
    int slotUse;
    int memUse;
    int usedInOwnerPool;
    int slotUseInOwnerPool;
    int memUseInOwnerPool;
    int memLoanUse;
    int slotsLoanUse;
};

struct guarPoolRsrcInfo {
    int totalSlot;
    int totalMem;
    int totalPkg;
    int availSlot;
    int availMem;
    int availPkg;
    int ownerSlotUse;
    int ownerMemUse;
    int otherSlotUse;
    int otherMemUse;
    int loanSlotUse;
    int loanMemUse;
    char *owner;
};

struct guarPoolSummary {
    char *admins;
    int memPerPackage;
    int slotsPerPackage;
    int availSlots;
    int availMem;
    int totalSlots;
    int totalMem;
    int totalUsedSlots;
    int totalUsedMem;
    int slotsUsedByOwner;
    int memUsedByOwner;
    int loanUse;
    int slotsUsedByLoaning;
    int memUsedByLoaning;
};

// ---- Host closure locks ----

struct hostClosureLockReq {
    int opCode;
    char *lockIDs;
    int numHosts;
    char **hostList;
    char *message;
};

// The outcome of an operation on several hosts; failReasons[i] is the reason
// of failHosts[i].
struct hostOpResult {
    int numsucc;
    char **succHosts;
    int numfail;
    char **failHosts;
    int *failReasons;
};

// ---- Performance metrics ----

// Current and total utilisation as fractions.
struct perfMetricExt {
    float curUtil;
    float totalUtil;
};

struct perfMetricRec {
    char *name;
    int current;  // 32-bit values, as the engine's long type holds them
    int max;
    int min;
    int avg;
    char *total;
    perfMetricExt *ext;
};

struct perfMetricReply {
    int num;
    perfMetricRec *record;
    int period;
    time_t start;
    time_t end;
};

// ---- Descriptors ----

extern const STRUCTINFO queueKVPInfo[];
extern const STRUCTINFO Limit_ExtraInfoInfo[];
extern const STRUCTINFO fwdReqInfo[];
extern const STRUCTINFO attrInfoReqInfo[];
extern const STRUCTINFO attrInfoReplyInfo[];
extern const STRUCTINFO attrErrReplyInfo[];
extern const STRUCTINFO hostAttrInfoInfo[];
extern const STRUCTINFO cnrImageReqInfo[];
extern const STRUCTINFO cnrImageReplyInfo[];
extern const STRUCTINFO cnrImageInfoInfo[];
extern const STRUCTINFO hostCnrInfoInfo[];
extern const STRUCTINFO rcProviderReqInfo[];
extern const STRUCTINFO rcProviderReplyInfo[];
extern const STRUCTINFO jobFileReqInfo[];
extern const STRUCTINFO jobFileReqListInfo[];
extern const STRUCTINFO guarConsumerUsageInfo[];
extern const STRUCTINFO guarPoolRsrcInfoInfo[];
extern const STRUCTINFO guarPoolSummaryInfo[];
extern const STRUCTINFO hostClosureLockReqInfo[];
extern const STRUCTINFO hostOpResultInfo[];
extern const STRUCTINFO perfMetricExtInfo[];
// Serves only the JSON rendering of a reply: ext is not rendered.
extern const STRUCTINFO perfMetricReplyInfo[];

// ---- Routines ----
//
// Each codec is the engine's call with the record's descriptor (encode,
// decode or free by the stream's mode) and returns 1 or 0; a decode fills the
// caller's record and allocates what it points to, which the free mode (or
// the free routine) releases.  Each size routine gives the encoded size, or
// (unsigned)-1 when the engine fails.

bool_t xdr_queueKVP(XDR *xdrs, queueKVP *rec);
unsigned int xdrsize_queueKVP(queueKVP *rec);
bool_t xdr_Limit_ExtraInfo(XDR *xdrs, Limit_ExtraInfo *rec);
unsigned int xdrsize_Limit_ExtraInfo(Limit_ExtraInfo *rec);
bool_t xdr_fwdReq(XDR *xdrs, fwdReq *rec);
unsigned int xdrsize_fwdReq(fwdReq *rec);

// The host-attribute codecs return 0 for a missing stream or record and log
// an engine failure; their size routines give 0 for a null record.
bool_t xdr_attrInfoReq(XDR *xdrs, attrInfoReq *rec);
unsigned int xdrsize_attrInfoReq(attrInfoReq *rec);
bool_t xdr_attrInfoReply(XDR *xdrs, attrInfoReply *rec);
unsigned int xdrsize_attrInfoReply(attrInfoReply *rec);
bool_t xdr_attrErrReply(XDR *xdrs, attrErrReply *rec);
unsigned int xdrsize_attrErrReply(attrErrReply *rec);
// Coded inside the host entry; the size is 0 for a null record.
unsigned int xdrsize_hostAttrInfo(hostAttrInfo *rec);
// Releases what the record owns and clears it (not the record itself).
void freeHostAttrInfo(hostAttrInfo *rec);

bool_t xdr_cnrImageReq(XDR *xdrs, cnrImageReq *rec);
unsigned int xdrsize_cnrImageReq(cnrImageReq *rec);
bool_t xdr_cnrImageReply(XDR *xdrs, cnrImageReply *rec);
unsigned int xdrsize_cnrImageReply(cnrImageReply *rec);
bool_t xdr_cnrImageInfo(XDR *xdrs, cnrImageInfo *rec);
unsigned int xdrsize_cnrImageInfo(cnrImageInfo *rec);
bool_t xdr_hostCnrInfo(XDR *xdrs, hostCnrInfo *rec);
unsigned int xdrsize_hostCnrInfo(hostCnrInfo *rec);
bool_t xdr_rcProviderReq(XDR *xdrs, rcProviderReq *rec);
unsigned int xdrsize_rcProviderReq(rcProviderReq *rec);
bool_t xdr_rcProviderReply(XDR *xdrs, rcProviderReply *rec);
unsigned int xdrsize_rcProviderReply(rcProviderReply *rec);
bool_t xdr_jobFileReq(XDR *xdrs, jobFileReq *rec);
unsigned int xdrsize_jobFileReq(jobFileReq *rec);
bool_t xdr_jobFileReqList(XDR *xdrs, jobFileReqList *rec);
unsigned int xdrsize_jobFileReqList(jobFileReqList *rec);
bool_t xdr_guarConsumerUsage(XDR *xdrs, guarConsumerUsage *rec);
unsigned int xdrsize_guarConsumerUsage(guarConsumerUsage *rec);
bool_t xdr_guarPoolRsrcInfo(XDR *xdrs, guarPoolRsrcInfo *rec);
unsigned int xdrsize_guarPoolRsrcInfo(guarPoolRsrcInfo *rec);
bool_t xdr_guarPoolSummary(XDR *xdrs, guarPoolSummary *rec);
unsigned int xdrsize_guarPoolSummary(guarPoolSummary *rec);
bool_t xdr_hostClosureLockReq(XDR *xdrs, hostClosureLockReq *rec);
unsigned int xdrsize_hostClosureLockReq(hostClosureLockReq *rec);
bool_t xdr_hostOpResult(XDR *xdrs, hostOpResult *rec);
unsigned int xdrsize_hostOpResult(hostOpResult *rec);
bool_t xdr_perfMetricExt(XDR *xdrs, perfMetricExt *rec);
// 0 for a null record (no extension travels).
unsigned int xdrsize_perfMetricExt(perfMetricExt *rec);

// One performance-metric record field by field: the four values, name and
// total, then ext from version 35 (or 34 with reserved0 bit 0x2, which an
// encoder for a version-34 peer sets).  A decoder clears the record first
// and allocates ext; free releases the texts and ext.
bool_t xdr_perfMetricRec(XDR *xdrs, perfMetricRec *rec, ZQVHeader *hdr);
int xdrsize_perfMetricRec(perfMetricRec *rec);
// The whole reply: num, period, start, end, then num length-prefixed records.
// A decoder allocates the record array (zjqerrno 55 without memory); a failed
// decode and the free mode release every record and the array.
bool_t xdr_perfMetricReply(XDR *xdrs, perfMetricReply *reply, ZQVHeader *hdr);
int xdrsize_perfMetricReply(perfMetricReply *reply);
