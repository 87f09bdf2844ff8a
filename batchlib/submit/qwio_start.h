// The start of the interactive-job I/O program after an accepted
// interactive or waiting job: the after-submission check runs once, then
// qwio serves the job's I/O through the listening socket and is started
// again after each requeue; the process leaves with qwio's exit code.
#pragma once

#include <cstdint>

#include "batchlib/records/submit_job_req.h"

struct submitReq;

// Runs the after-submission check (job ID -1 and an empty queue without a
// job ID), then startQwio.  Does not return.
[[noreturn]] void runXpostvetAndStartQwio(submitJobReq *req, submitJobReply *reply, submitReq *wire,
                                          int sock, std::int64_t jobId);
// Sets qwio's variables and starts ZQV_SERVERDIR/qwio -N <sock> <mode>
// (mode 0 without a pseudo-terminal, 1 with one, 2 with one running a
// shell), then waits for the exit handler to end the process.  Does not
// return.
[[noreturn]] void startQwio(submitReq *wire, int sock, std::int64_t jobId);
// The text with every occurrence of the pattern replaced, left to right
// without overlap; the caller frees it.  Null for a missing argument, an
// empty pattern or no memory.
char *replaceAllPattern(const char *text, const char *pattern, const char *replacement);
// The process library's child-exit handler while qwio runs: qwio ending
// with 127 (the job was requeued) is started again with the same command
// line and 0 returned; any other exit code ends the process with it.
int qwioChildExitHandler(int sig);
