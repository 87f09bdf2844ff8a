// Classic job-information query: open a query at the master batch daemon,
// read its job records, close it.
#pragma once

#include <cstdint>

#include "batchlib/codec/job_query_xdr.h"

// Opens a query for the job ID (0 for all) with optional name, user, queue
// and host filters and the query options.  The library-owned reply head
// (job count and job IDs), valid until the query is closed; null with
// zjqerrno set.
jobInfoHead *zjq_openjobinfo(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *host, int options);

// Sends the caller's job query and decodes the reply head.  The library's
// reply head (job count and job IDs), valid until the query is closed; null
// with zjqerrno set.
jobInfoHead *zjq_openjobinfo_req(jobQueryReq *req);

// The next job record of the open query (library-owned, overwritten by the
// next read); *more (when given) receives the number of records still to
// come.  Null with zjqerrno set.
struct jobInfoRec *zjq_readjobinfo(int *more);

// Closes the open query and its connection.
void zjq_closejobinfo();
