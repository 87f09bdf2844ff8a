// Restart of a checkpointed job from its checkpoint log.
#pragma once

#include <cstdint>

#include "batchlib/records/submit_job_req.h"

struct submitReq;
struct zqvAuth;

// Completed later: a restart from a checkpoint log; -1 with zjqerrno 32 (no log read here).
std::int64_t subRestart(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth,
                        int mode, int flags);
