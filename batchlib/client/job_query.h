// Classic job-information query: open a query at the master batch daemon,
// read its job records one by one on the same connection, close it.  Only
// one query is open at a time; its state is process-wide.
#pragma once

#include <cstdint>

#include "batchlib/codec/job_query_xdr.h"

struct jobInfoRec;
struct PKVPs;
struct jobHostListReq;

// The query connection of the open query (classic, selected-field or
// key/value exchange: one at a time), -1 for none.  zjq_closejobinfo closes
// it.
extern int jobQueryConn;

// Process-wide flags the open sets from the reply header (never cleared):
// the master sends load thresholds, and it reports eligible and ineligible
// pending times.
extern int jobQueryLoadThresholds;
extern int jobQueryPendTimes;

// Sends the caller's job query (opcode 2) and decodes the reply head into
// the library's reply head cell, valid until the next open; null with
// zjqerrno set.  The request itself is only read.
jobInfoHeadGrpReply *openJobInfoCell(jobQueryReq *req);

// openJobInfoCell returning the cell's head (job count and job IDs).
jobInfoHead *zjq_openjobinfo_req(jobQueryReq *req);

// The next job record of the open query: the library's one record, refilled
// by every read (never free it).  *more (when given) receives the number of
// records still to come.  groups is the cell of an open made with the
// host-group option, or null.  Null with zjqerrno set (47 at the end).
jobInfoRec *zjq_readjobinfo_cond(int *more, jobInfoHeadGrpReply *groups);

// zjq_readjobinfo_cond without host groups.
jobInfoRec *zjq_readjobinfo(int *more);

// Releases the host-group table when active and closes the query connection.
void zjq_closejobinfo();

// Builds a request from the values (other members empty; option bit
// 0x40000000 adds the "noninteract" extension) and opens it.
jobInfoHeadGrpReply *openJobInfoBuild(std::int64_t jobId, const char *jobName, const char *user,
                                      const char *queue, const char *hosts, int options,
                                      int reasonLevel);

// openJobInfoBuild without the host-group option; the head, or null.
jobInfoHead *openJobInfoHead(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *hosts, int options, int reasonLevel);

// openJobInfoHead with reason level 0.
jobInfoHead *zjq_openjobinfo(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *hosts, int options);

// The job count of zjq_openjobinfo, or -1.
int openJobInfoCount(std::int64_t jobId, const char *jobName, const char *user, const char *queue,
                     const char *hosts, int options);

// openJobInfoBuild with reason level 0, returning the cell.
jobInfoHeadGrpReply *openJobInfoHeadRef(std::int64_t jobId, const char *jobName, const char *user,
                                        const char *queue, const char *hosts, int options);

// One request/reply exchange of key/value pairs with the master under the
// opcode, to the cluster (null: the local one).  The request pairs are
// released; for reply code 0 or 463 the reply pairs take their place in
// *list (the caller frees them with freePKVPs).  The connection stays open
// as the query connection for the caller to close (zjq_closejobinfo).  1
// when the master answered (zjqerrno holds its code), -1 on failure.
int zjq_queryjobinfo2(PKVPs *list, const char *clusterName, int opcode);

// Sends the job's host list to the master (opcode 37); an option word of 0
// is sent as 0x1.  The request is only read.  0 when the master answers
// with code 0; -1 otherwise with zjqerrno set (35 for a bad request: null,
// no hosts, a negative job ID or count, options without 0x1 or 0x2).
int sendJobHostList(const jobHostListReq *req);
