// The public call that submits one job (or one restart) to the master batch
// daemon, and its workers: defaults from the environment, the two conversion
// passes around the external check, authentication and an optional Kerberos
// ticket, the tries with their threshold retries, the after-submission check
// and the clean-up of what the call changed.
#pragma once

#include <cstdint>

#include "baselib/runtime/linked_list.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// Bit of zjq_submit's flags: copy mode (every string the library puts into
// the request is a heap copy the request owns).
constexpr int ZJQ_SUBMIT_COPY = 0x1;

// Submits the request.  The job ID (above 0); 0 with zjqerrno 60 when the
// master accepted it with job ID 0; -1 with zjqerrno set (35 when nothing
// more precise was).  An accepted interactive or waiting job does not return:
// the process ends after the interactive I/O program.
std::int64_t zjq_submit(submitJobReq *req, submitJobReply *reply, int flags);
// One try of a new job: the host part, the job file and the exchange.
std::int64_t subJob(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth);
// The submitting user and working directory, the external check and the
// account map.  0 or -1.
int getUserInfo(submitReq *wire, submitJobReq *req);
// The listening socket of an interactive job, its port in wire->qwioPort;
// the socket or -1.
int createQwioSock(submitReq *wire);
// A TCP socket listening on a port of ZQV_QWIO_PORT_RANGE (any port when it
// is not set), its port in *port (host order); -1 with zjqerrno 53.
int createQwioListenSock(int *port);
// Removes the directory of a spooled file on its host; 0 or -1.
int removeSpooledFile(char *host, char *spoolFile);
// Frees the saved external-check environment; with a list, clears each named
// variable in the process environment and destroys the list.
void freeXvetEnvContent(linkedList **vars);
// A forwardable Kerberos ticket into the request's ticket block; a failure
// leaves it zeroed and the submission goes on.  Always 0.
int getUserTGT(subReqBytes *tgt);
// Checks a ZJQ_SUCCESS_EXIT_VALUES text: words 0-255, none repeated, at
// least one.  0, or -1 with zjqerrno 296, 297 or 298 after a line on
// standard error.
int checkSuccessExitValues(char *text);
