// Restart of a checkpointed job from its checkpoint log.
#pragma once

#include <cstdint>

#include "batchlib/records/submit_job_req.h"

struct submitReq;
struct zqvAuth;

// Fills the wire request (and the request's job name, queue and project)
// from the checkpoint log "chklog" of the job's checkpoint directory, which
// the request's command names.  mode 0 prepares and returns -1; mode 1
// sends and returns the job ID.  Bit 0x1 of flags is the copy mode of
// zjq_submit.  -1 with zjqerrno 32 for a missing or damaged log, 55, 704 for
// a data transfer job, or what the exchange set.  The texts the wire
// points at stay valid until the next call.
std::int64_t subRestart(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth,
                        int mode, int flags);

// The job's checkpoint directory into dir (4096 bytes): the path itself
// when its last component is a job ID, else the path and the last of its
// entries in byte order, which must be a job ID.  0 or -1.
int findChkpntJobDir(const char *path, char *dir);
