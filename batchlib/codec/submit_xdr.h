// The job-submission request as it travels (also inside every full job
// record and in pack and bulk submissions), its transfer, network and
// staged-file sub-records, its short form and its alternative codec.
//
// Text members marked "storage" decode into space the caller may supply: a
// member pointing at a buffer of at least the stated capacity + 1 bytes (so
// a string of the full wire maximum fits with its terminator) is written in
// place; a null member gets a buffer the codec allocates.  A long text that
// replaces a storage member is a codec allocation too.  The codec frees only
// what it allocated: its free mode (and the next decode into the same
// record) releases those buffers and puts the caller's storage back.
//
// Every other text, the name arrays, xf, stinFile, the byte blocks, the
// requeue values, submitExt, allocHosts and the token block belong to the
// record after a decode; the free mode releases them.  The texts and byte
// blocks a decode makes are record texts (poolRecordText): inside a
// record-text scope they come from its arena and go back with poolFree or
// the free mode only, never with free().  A record to decode into starts
// zero-filled (storage members may point at caller buffers), holds an
// earlier decode, or was released by the free mode and left so (the decode
// then does not release it again).  Which storage buffers are the codec's
// is kept in the record itself (storageOwned), so it goes wherever the
// record is copied or moved and a new zero-filled record owns nothing.  One
// thread at a time codes a given record.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_long_string.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/codec/queue_elem_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/submit_job_req.h"

// Capacities of the storage members (characters; buffers hold one more).
constexpr int SUBREQ_HOST_LEN = 64;      // hostSpec, fromHost
constexpr int SUBREQ_PATH_LEN = 256;     // subHomeDir, inFile, outFile, errFile, inFileSpool,
                                         // commandSpool, jobFile, cwd
constexpr int SUBREQ_CHKDIR_LEN = 4095;  // chkpntDir (4096-byte buffer)
// Number of storage members.
constexpr int SUBREQ_NUM_STORAGE = 11;
// Capacity of the alternative codec's command members.
constexpr int SUBREQ_CMD512_LEN = 512;  // preExecCmd, postExecCmd

// Long-string kinds of the submission request.
enum {
    SUBREQ_LS_IN_FILE = 1,
    SUBREQ_LS_OUT_FILE = 2,
    SUBREQ_LS_ERR_FILE = 3,
    SUBREQ_LS_CWD = 4,
    SUBREQ_LS_XF_SUBFN = 8,
    SUBREQ_LS_XF_EXECFN = 9,
    SUBREQ_LS_COMMAND = 10,
    SUBREQ_LS_JOB_NAME = 11,
    SUBREQ_LS_IN_FILE_SPOOL = 12,
    SUBREQ_LS_COMMAND_SPOOL = 13,
    SUBREQ_LS_POST_EXEC = 15,
    SUBREQ_LS_PRE_EXEC = 16,
    SUBREQ_LS_CHKPNT_DIR = 22,
    SUBREQ_LS_USER_GROUP = 23,
    SUBREQ_LS_JOB_DESC = 24,
    SUBREQ_LS_PROJECT = 1062,
    SUBREQ_LS_RLIMITS64 = 1086,
};

// A counted opaque block.
struct subReqBytes {
    std::int32_t len;
    char *data;  // owned after a decode
};

// The network requirement of a submission.
struct submitNetworkAlloc {
    std::int32_t options;
    std::int32_t nInstance;
    std::int32_t nProtocol;
    char *protocols;  // travels only when nProtocol > 0
};

// The codec's part of the storage members of one record: for each, the
// buffer the codec put there (null: none) and the caller's pointer it stands
// in for.  Zero in a record the caller builds.
struct subReqStorageOwned {
    char *alloc[SUBREQ_NUM_STORAGE];
    char *orig[SUBREQ_NUM_STORAGE];
    bool released;  // the free mode left the record holding nothing
};

struct submitReq {
    std::uint32_t options;
    std::int32_t options2;
    std::int32_t options3;
    char *jobName;
    char *queue;
    std::int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    std::int32_t rLimits[ZQV_RLIM_NLIMITS];
    char *hostSpec;  // storage 64
    std::int32_t numProcessors;
    char *dependCond;
    char *timeEvent;
    time_t beginTime;
    time_t termTime;
    std::int32_t sigValue;
    char *subHomeDir;  // storage 256
    char *inFile;      // storage 256
    char *outFile;     // storage 256
    char *errFile;     // storage 256
    char *command;
    char *inFileSpool;   // storage 256
    char *commandSpool;  // storage 256
    time_t chkpntPeriod;
    char *chkpntDir;  // storage 4096
    std::int32_t restartPid;
    std::int32_t nxf;
    xfRequest *xf;
    char *jobFile;   // storage 256
    char *fromHost;  // storage 64
    time_t submitTime;
    std::int32_t umask;
    char *cwd;  // storage 256
    afstokens tokens;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    std::int32_t qwioPort;
    std::int32_t maxNumProcessors;
    char *loginShell;
    char *schedHostType;
    char *userGroup;
    char *exceptList;
    std::int32_t userPriority;
    char *rsvId;
    char *extsched;
    char *warningAction;
    std::int32_t warningTimePeriod;
    char *jobGroup;
    char *sla;
    char *licenseProject;
    char *app;
    char *apsString;
    subReqBytes extraData;
    char *postExecCmd;
    std::int32_t runtimeEstimation;
    char *requeueEValues;
    ::requeueExitValues requeueExitValues;
    std::int32_t initChkpntPeriod;
    std::int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    idValueList *submitExt;
    std::int32_t options4;
    std::int32_t numAskedClusters;
    char **askedClusters;
    char *flow_id;
    subReqBytes extraData2;
    char *subcwd;
    char *outdir;
    char *vyqTmpls;
    char *vyqVmActions;
    submitNetworkAlloc network;
    char *allocHostfilePath;
    allocHostInfo *allocHosts;
    std::int32_t nStinFile;
    ::stinFile *stinFile;
    char *dataGrp;
    std::int64_t rLimits64[ZQV_RLIM_NLIMITS];
    char **excludeUsrGroups;
    std::int32_t numExcludeUsrGroups;
    subReqStorageOwned storageOwned;  // kept by the codec
};

// The whole request by the stream's operation.  Encode needs every required
// text (queue, resReq, dependCond, jobName, command, preExecCmd, ... may be
// "" but not null where the wire form is a plain string; null optional texts
// travel as "") and may set bit 0x8 of hdr->reserved0.  Decode as the file
// comment says.  Free releases what a decode allocated.  1 or 0.
bool_t xdr_submitReq(XDR *xdrs, submitReq *req, ZQVHeader *hdr);

// xdr_submitReq on a decode stream, which also tells whether its one pass
// took the record (*onePass true): the record then holds no name list,
// transfer or stage-in entry, requeue value, host file or token, only
// texts, byte blocks, long-string pairs and storage.  1 or 0.
bool_t xdrSubmitReqDecode_(XDR *xdrs, submitReq *req, ZQVHeader *hdr, bool *onePass);

// The free mode of xdr_submitReq for a record whose decode the one pass
// took (see xdrSubmitReqDecode_), changed since in its texts at most: the
// same release without the look at what that decode cannot have left.
void submitReqReleaseOnePass_(submitReq *req);

// xdr_submitReq reads the usual record of a memory stream at version 34 or
// later in one pass (the same record as the step-by-step decode, which it
// falls back to for anything else), unless the bound reader
// (job_decode_reader.h) was made without the submission's one pass.

// Context of one transfer element: its index and the submission's list.
struct xfRequestCtx {
    int index;
    longStrList *list;
};
// One transfer entry; decode allocates both names.  ctx may be null on
// decode and free.
bool_t xdr_xfRequest(XDR *xdrs, xfRequest *xf, ZQVHeader *hdr, void *ctx);
bool_t xdr_submitReqTextRec(XDR *xdrs, submitNetworkAlloc *net, ZQVHeader *hdr);
bool_t xdr_stinFileEnt(XDR *xdrs, stinFile *ent, ZQVHeader *hdr);

// jobName, queue, fromHost (all allocated on decode), submitTime.  Decode and
// free release the three texts first (fromHost only when the codec
// allocated it, see the file comment).
bool_t xdr_submitReqShort(XDR *xdrs, submitReq *req, ZQVHeader *hdr);
// The decode of the short form in one pass, from a memory decode stream
// that holds it whole, into a record that holds nothing of an earlier
// decode (no jobName, no queue, no storage the codec owns): true, the
// stream moved past it.  False, the record and the stream unchanged, in
// every other case.
bool submitReqShortOnePass_(XDR *xdrs, submitReq *req);
// The free mode of the short form, when the codec owns no storage member
// but fromHost: true.  False, nothing done, otherwise.
bool submitReqShortRelease_(submitReq *req);
// The storage slot (in subReqStorageOwned) of fromHost, the one storage
// member the short form fills.
constexpr int SUBREQ_STORAGE_FROMHOST = 9;
// Whether submitReqShortOnePass_ may decode into req: it holds nothing of
// an earlier decode (no jobName, no queue, no storage the codec owns).
inline bool submitReqShortTakes_(const submitReq *req) {
    std::uintptr_t any = reinterpret_cast<std::uintptr_t>(req->jobName) |
                         reinterpret_cast<std::uintptr_t>(req->queue);
    for (char *own : req->storageOwned.alloc) any |= reinterpret_cast<std::uintptr_t>(own);
    return any == 0;
}
// The short form's four members, read by a caller of its own from a memory
// stream, put into a record submitReqShortTakes_ accepted, as
// submitReqShortOnePass_ leaves them (fromHost in the codec's storage, the
// caller's buffer kept for the free mode).
inline void submitReqShortPut_(submitReq *req, char *jobName, char *queue, char *fromHost,
                               time_t submitTime) {
    req->jobName = jobName;
    req->queue = queue;
    subReqStorageOwned &owned = req->storageOwned;
    owned.orig[SUBREQ_STORAGE_FROMHOST] = req->fromHost;
    owned.alloc[SUBREQ_STORAGE_FROMHOST] = fromHost;
    req->fromHost = fromHost;
    req->submitTime = submitTime;
}
// The free mode of a short form submitReqShortOnePass_ decoded (the codec
// owns no storage member but fromHost), which also sets submitTime to 0;
// release(char *&) gives a text back and clears the cell.
template <class Release>
inline void submitReqShortClearTaken_(submitReq *req, const Release &release) {
    release(req->jobName);
    release(req->queue);
    req->submitTime = 0;
    subReqStorageOwned &owned = req->storageOwned;
    char *own = owned.alloc[SUBREQ_STORAGE_FROMHOST];
    if (own == nullptr)
        return;
    // As the free mode puts fromHost back.
    if (req->fromHost == own) {
        release(req->fromHost);
        req->fromHost = owned.orig[SUBREQ_STORAGE_FROMHOST];
        if (req->fromHost != nullptr)
            req->fromHost[0] = '\0';
    }
    owned.alloc[SUBREQ_STORAGE_FROMHOST] = nullptr;
    owned.orig[SUBREQ_STORAGE_FROMHOST] = nullptr;
}

// Bytes a submission needs beyond the submission client's base size.
int xdrsize_submitReqExtra(const submitReq *req);
int xdrsize_submitReqTextRec(const submitNetworkAlloc *net);

// Releases every member the record owns the way an owner who allocated all
// of them (storage buffers included) would: every text, the three name
// lists, xf, the byte blocks, requeue values, submitExt, allocHosts, the
// stinFile entries and the token block.  Not for a record whose storage
// points at buffers that were not malloc'd; use the free mode for those.
// A second call does nothing.  Null is ignored.
void clearSubmitReq(submitReq *req);

// ---- Alternative codec ----

// Head and tail sharing one long-string list; 1 or 0; logs nothing.  The
// alternative decoder also treats preExecCmd and postExecCmd as storage of
// 512 characters.
bool_t xdr_submitReqAlt(XDR *xdrs, submitReq *req, ZQVHeader *hdr);
bool_t xdr_submitReqAltHead(XDR *xdrs, submitReq *req, ZQVHeader *hdr, longStrList *list);
bool_t xdr_submitReqAltTail(XDR *xdrs, submitReq *req, ZQVHeader *hdr, longStrList *list);

// The peer version the encoders aim at (peerProtocolVersion, msg_size.h): a
// value from 1 to 20 makes the submission encoder send chkpntDir before
// subHomeDir.
