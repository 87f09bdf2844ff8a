// The selected-field job query (opcode 91): the request built from the
// command's selection and the job-field flags, the query that reads the reply
// head, and the fetch that turns each following packet into a job record
// holding only the requested fields.
//
// The query shares the connection, the reply caches and the host-group table
// of the classic job query: only one query is open at a time, and
// zjq_closejobinfo ends either.  Single-threaded.
#pragma once

#include <cstdint>

#include "batchlib/client/job_query_req.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/job_info.h"

// The command's selection record (job IDs, option words, user and filters).
using jobQuerySelection = jobQueryCond;

// Number of job-field keys a master may support (0-107).
constexpr int JOB_FIELD_COUNT = 108;

// Opcode of the selected-field job query.
constexpr int QHB_JOB_INFO_QUERY = 91;

// Fills req (left initialised on entry or not) from the selection: the
// condition text (user, job IDs with their clusters, option words, reason
// level), the filters as extension pairs, and the keys whose flag is set in
// ascending order (0, 2, 1, 3, 4, 5, 6, 7, 8, 10 when none is).  A host
// filter naming a known cluster stores a new copy of its name in
// *clusterName (the caller frees it).  user null means the caller, "all"
// means everybody.  0, or -1 (no error number of its own); free the request
// with freeJobQueryReq.
int BuildQueryReq(jobInfoQueryReq *req, const char *user, int options, jobQueryCond *cond,
                  char **clusterName, const int *fieldFlags, int numFlags, int options2);

// Sends the query to the cluster's master (null: the local one) and reads the
// reply head.  Returns the library's result cell (head, host groups with the
// host-group option, supported-field count; 0 from a master that knows no
// field selection), valid until the next query; null with zjqerrno set.  A
// master answering 1 ("No matching job found") gives the cell with an empty
// head and zjqerrno 1.  The connection stays open until zjq_closejobinfo or
// the fetch that meets the end.
jobInfoHeadGrpReply *zjq_queryjobinfo_ext(jobInfoQueryReq *req, const char *clusterName);

// The next job of the open query, holding only the requested fields (the
// caller passes the request's key count, keys and condition text again).
// The record and everything it points to are library-owned and valid until
// the next fetch, which zeroes it first.  *more (when given) is 0 first and,
// on success, the number of records still to come.  cell (may be null) is
// the result cell, for the host-group names.  Null with zjqerrno 47 at the
// end, 55, 61 or the transport's code; the connection is then closed.
jobInfoRec *zjq_fetchjobinfo_ext(int *more, int numFields, int *fieldIds, char *queryText,
                                 jobInfoHeadGrpReply *cell);
// zjq_fetchjobinfo_ext without a result cell.
jobInfoRec *fetchJobInfoExt(int *more, int numFields, int *fieldIds, char *queryText);

// zjq_queryjobinfo_ext of a request of these keys and condition text (no
// extension pairs) to the local cluster.
jobInfoHeadGrpReply *queryJobInfoFields(int numFields, int *fieldIds, char *queryText);
// The job count of queryJobInfoFields, or -1 when it failed or no job
// matched; the reply head is released.
int queryJobInfoCount(int numFields, int *fieldIds, char *queryText);
// The job count of zjq_queryjobinfo_ext, or -1 when it failed or no job
// matched.
int queryJobInfoExtCount(jobInfoQueryReq *req, const char *clusterName);
