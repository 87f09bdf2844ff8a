// The full job record of a classic job query as it travels, its compact
// form, its extension record, its encoded size and its release.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "baselib/xdr/rusage_xdr.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/job_info.h"

// Slot size of a host name in the host lists of a job record (64 characters
// and the terminator).
constexpr int JOBREC_HOST_SLOT = 65;
// Storage of the owner's name (40 characters and the terminator).
constexpr int JOBREC_USER_LEN = 40;
// A firstJobId that must never be encoded.
constexpr std::int64_t NOT_ENCODE_FIRST_JOB_ID = -1;

// Kinds of jobInfoReply::jobType.
constexpr int JOBINFO_TYPE_JOB = 1;
constexpr int JOBINFO_TYPE_COMPACT = 2;
constexpr int JOBINFO_TYPE_SUMMARY = 3;

// Keys under which memory amounts above 2147483647 travel in the usage
// key/value list.
inline constexpr const char *JOBINFO_MAXMEM_KEY = "JOBINFORPLY_MAXMEM_KEY";
inline constexpr const char *JOBINFO_AVGMEM_KEY = "JOBINFORPLY_AVGMEM_KEY";

// One job of a classic job query reply.  Times are seconds since the epoch;
// job IDs carry the array index in their high half; a count of 0 or less
// goes with a null array.  reasonCodes, loadSched and loadStop point into
// the codec's process-wide buffers (valid until the next decode); user and
// the storage members of *submit are the caller's buffers; everything else
// a decode allocates belongs to the record.
struct jobInfoReply {
    std::int64_t jobId;
    std::int32_t status;
    std::int32_t *reasonCodes;
    std::int32_t numReasonCodes;
    std::int32_t suspReasons;
    std::int32_t suspSubreasons;
    time_t startTime;
    time_t predictedStartTime;
    time_t endTime;
    time_t lastTimedEvent;
    time_t nextTimedEvent;
    std::int32_t timedEventRemain;
    float cpuTime;
    std::int32_t numExHosts;
    char **exHosts;  // JOBREC_HOST_SLOT-byte slots
    std::int32_t numLoadIndices;
    float *loadSched;
    float *loadStop;
    std::int32_t userId;
    char *user;  // storage JOBREC_USER_LEN + 1
    std::int32_t execUserId;
    std::int32_t exitStatus;
    char *execHome;
    char *execCwd;
    char *execUser;
    submitReq *submit;
    time_t reserveTime;
    std::int32_t jobPid;
    time_t rusageTime;
    jRusage runRusage;  // nthreads is the job's thread count; owns its key/value pairs
    std::int32_t jobType;
    char *parentGroup;
    char *groupName;
    std::int32_t counters[NUM_JOB_COUNTERS];
    std::uint16_t value16;
    std::int32_t jobPriority;
    std::int32_t numExtMsgs;
    extMsgEnt **extMsgs;
    std::int32_t clusterId;
    char *detailReason;
    float idleFactor;
    std::int32_t exceptMask;
    char *additionalInfo;
    char *execRusage;
    time_t auxTime;
    std::int32_t numExtLoadIndices;
    char **extLoadIndexNames;
    float apsPriority;
    float apsAdminFactor;
    float apsFactor3;
    std::int32_t runTime;
    std::int32_t numRsvRes;
    rsvResEnt *rsvRes;
    std::int32_t resizeMin;
    std::int32_t resizeMax;
    time_t resizeReqTime;
    time_t lastResizeTime;
    std::int32_t numStartExHosts;
    char **startExHosts;  // JOBREC_HOST_SLOT-byte slots
    std::int32_t numStartSlots;
    char **startSlots;  // JOBREC_HOST_SLOT-byte slots
    char *chargedGroupPath;
    std::int32_t exitInfo;
    std::int32_t recipientVersion;
    std::int32_t numHostRusage;
    jRusageItem *hostRusage;
    std::int64_t maxMem;
    std::int64_t avgMem;
    time_t forwardTime;
    char *appResReq;
    char *queueResReq;
    char *combinedResReq;
    char *effectiveResReq;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    timedStrLists *vmInfo;
    char *outDir;
    std::int32_t provisioning;
    std::int32_t provisionExtra;
    std::int32_t numNetworks;
    intStrEnt *networks;
    std::int32_t numAffinityHosts;
    namedFloatList *affinityHosts;
    char *clusterName;
    std::int32_t flags2;
    std::int32_t numAllocSlots;
    char **allocSlots;  // JOBREC_HOST_SLOT-byte slots
    std::int64_t firstJobId;
    std::int32_t numPendingReasonInfo;
    struct pendingReasonInfo *pendingReasonInfo;
    struct estResults *estResults;
    std::int32_t pendState;
    std::int32_t ineligiblePendTime;
    std::int32_t pendTime;
    char *apsText;
    jobInfoReplyExt ext;
    char *containerImage;
    char *containerUser;
    char *containerName;
};

// Descriptor of the extension record (its gpuAlloc travels in the GPU
// records' descriptor form).
extern const STRUCTINFO jobInfoReplyExtInfo[];

// The record by the stream's operation; 1 or 0.  A decoding caller supplies
// user (JOBREC_USER_LEN + 1 bytes) and submit; every other pointer released
// or null (a decode overwrites pointers without freeing them).  A record of
// kind 2 travels in the compact form.  Encoding sets bits 0x1, 0x2 and 0x4
// of hdr->reserved0 for a version-34 message.  Free mode releases the
// process-wide buffers and the record's estimate and extension record.
// A decode takes the record's own fields (version 34 on, memory stream) and
// its host lists (any version, memory stream) in one pass, with the same
// record, stop and failure as the step-by-step decode, unless the bound
// reader (job_decode_reader.h) was made without the one passes; it keeps
// its memos in that reader.
bool_t xdr_jobInfoReply(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr);

// The compact form after the kind and counters: identification, times, the
// owner, the submission's dependency, time event, submit time and job name,
// and the forwarding IDs.  Called from xdr_jobInfoReply only.
bool_t xdr_jobInfoReplyCompact(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr);

// Upper bound of the encoded size of one record.
int xdrsize_jobInfoReply(jobInfoReply *rec);

// The release of a record the last decode of the bound reader
// (jobDecodeReader, job_decode_reader.h) read whole in its one passes (and
// whose submission is the one it decoded into), changed since in its texts,
// its host slots' texts and its usage arrays at most: as freeJobInfoReply
// with rec->user and rec->submit set to null first, then the free mode of
// xdr_submitReq on that submission, without the looks at what such a decode
// cannot have left.  True; false, nothing done, for any other record or
// with no reader bound (the caller then takes the full release).
bool releaseWholeJobInfoReply_(jobInfoReply *rec);

// Releases what the extension record owns and zero-fills it; null is ignored.
void freeJobInfoReplyExt(jobInfoReplyExt *ext);

// Releases every member the record owns (texts, host and name lists, the
// submission with its record, usage arrays and pairs, external messages,
// reserved resources, networks, usage items, affinity entries, the
// virtual-machine record, pending-reason information, estimate and
// extension), setting pointers to null and counts to 0; the record itself
// stays with the caller.  Only for a record whose texts (user and the
// submission's storage included) are all heap allocations.  Returns rec.
jobInfoReply *freeJobInfoReply(jobInfoReply *rec);
