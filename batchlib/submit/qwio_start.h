// The start of the interactive-job I/O program after an accepted job.
#pragma once

#include <cstdint>

#include "batchlib/records/submit_job_req.h"

struct submitReq;

// Completed later: runs the after-submission check and the interactive I/O
// program for an accepted interactive or waiting job; -1 (no program here).
int runXpostvetAndStartQwio(submitJobReq *req, submitJobReply *reply, submitReq *wire, int sock,
                            std::int64_t jobId);
