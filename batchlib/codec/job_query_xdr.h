// Job query requests (the classic request and the field-selected request)
// and the reply head that answers them: job IDs, host names, named string
// lists, the shared-string, reason and resource tables and the plan record.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_query_head.h"

// Kinds of the long-string list that carries the texts of jobQueryReq.
constexpr int JQ_LSTR_JOB_DESCRIPTION = 24;
constexpr int JQ_LSTR_PROJECT_NAME = 25;
constexpr int JQ_LSTR_JOB_GROUP = 26;
constexpr int JQ_LSTR_SERVICE_CLASS = 27;
constexpr int JQ_LSTR_LICENSE_PROJECT = 28;
constexpr int JQ_LSTR_RSV_ID = 36;

// Option bit asking for the host groups in the reply head.
constexpr int JQ_OPT_HOST_GROUPS = 0x200000;
// Bit the request builder always sets in options2.
constexpr int JQ_OPT2_ALWAYS = 0x4000;

// The classic job query request (opcodes 2 and 226).
struct jobQueryReq {
    int options;
    char *userName;
    std::int64_t jobId;
    char *jobName;
    char *queue;
    char *hosts;
    char *application;
    char *jobDescription;
    char *projectName;
    char *jobGroup;
    char *serviceClass;
    char *licenseProject;
    idValueList *extValues;
    char *clusterName;
    int options2;
    int reasonLevel;
    char *rsvId;
};

// The field-selected job query request (opcode 91).
struct jobInfoQueryReq {
    int numFields;
    int *fields;  // owned array of numFields job-field keys
    char *queryText;
    idValueList *extValues;
};

// Every text member must be set on encode ("" when empty).  Decode allocates
// the texts and extValues; free releases them.  Nothing is logged.
bool_t xdr_jobQueryReq(XDR *xdrs, jobQueryReq *req, ZQVHeader *hdr);
bool_t xdr_jobInfoQueryReq(XDR *xdrs, jobInfoQueryReq *req, ZQVHeader *hdr);
// Encoded-size bound of the field-selected request.
int xdrsize_jobInfoQueryReq(const jobInfoQueryReq *req);

// ---- Reply head ----

// Room of one host-name slot of the head: 64 bytes and the terminator.
constexpr int JQ_HOSTNAME_MAX = 64;

// Bit of planFlags: send the plan to a version-34 peer.
constexpr int JQ_PLAN_SEND = 0x1;
// Flag bit of reserved0 announcing the plan record at version 34.
constexpr unsigned JQ_HDR_PLAN = 0x1;

// The plan record through the descriptor engine.
extern const STRUCTINFO jobInfoPlanInfo[];

// The head.  Decode points jobIds and hostNames into process-wide buffers
// that stay valid until the next decode of a head or the head's free mode;
// the named lists and tables are allocated per decode and released by the
// next decode or by free mode.  The plan record is not released by free mode.
bool_t xdr_jobInfoHead(XDR *xdrs, jobInfoHead *head, ZQVHeader *hdr);

// The head and numJobFields (0 when the reply ends after the head).  Decode
// allocates head (and groups); the caller frees them after running the
// codecs in free mode.
bool_t xdr_jobInfoHeadReply(XDR *xdrs, jobInfoHeadReply *reply, ZQVHeader *hdr);
bool_t xdr_jobInfoHeadGrpReply(XDR *xdrs, jobInfoHeadGrpReply *reply, ZQVHeader *hdr);

// Decodes a reply body that opens with a head: code (one of the three
// codecs above, through a body function) runs over the len bytes of *body,
// and the head's job IDs are then built in the body's own storage, which
// becomes the head's job-ID buffer; so the received body and a second array
// of its job IDs are never held at once.  *body (malloc'd) is taken either
// way and set to null.  What code returns; after a failure the head holds
// no job IDs.
bool_t decodeJobInfoHeadInBody_(char **body, unsigned len, ZQVHeader *hdr, ZQVBodyFunc code,
                                void *reply);

// List-element routines of the three tables; 0 for a null stream or entry.
bool_t xdr_StrRefTable(XDR *xdrs, StrRefTable *table, ZQVHeader *hdr);
bool_t xdr_ReasonMsgConf(XDR *xdrs, ReasonMsgConf *conf, ZQVHeader *hdr);
bool_t xdr_ResourceMsgConf(XDR *xdrs, ResourceMsgConf *conf, ZQVHeader *hdr);

// Size bounds: -1 for a null head, 0 for a null entry.
int xdrsize_jobInfoHead(const jobInfoHead *head);
int xdrsize_StrRefTable(const StrRefTable *table);
int xdrsize_ReasonMsgConf(const ReasonMsgConf *conf);
int xdrsize_ResourceMsgConf(const ResourceMsgConf *conf);
