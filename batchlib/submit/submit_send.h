// The exchange of one submission with the master batch daemon: the size of
// the request buffer, the request digest, the encoding, the reply and its
// copy into the caller's reply, and the printed confirmation lines.
#pragma once

#include <cstdint>

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// The plain texts of the wire request, each a member that is sent as a
// string of its own.
constexpr int SUBMIT_PLAIN_TEXTS = 35;
extern char *submitReq::*const kSendPlainTexts[SUBMIT_PLAIN_TEXTS];

// The opcode of a job submission.
constexpr int QHB_SUBMIT_JOB = 1;

// Sends the finished wire request and fills the reply.  The job ID (above
// 0), 0 with zjqerrno 60 when the master accepted the request with job ID
// 0, or -1 with zjqerrno set: the master's reply code, 60 for an accepting
// reply without a body, 55, 61, or what the master call set.  The request
// keeps its own extsched on every way out.  The second argument is not read.
std::int64_t send_batch(submitReq *wire, void *unused, submitJobReply *reply, zqvAuth *auth);
// The size of the wire request's encoding beyond the codec's extra bytes and
// the authentication record; each text as its encoding needs it.
int xdrsize_submitReq(const submitReq *wire);
// Keeps the request's extsched in *savedExtsched and puts the framed digest
// text in its place.  0 or -1 (zjqerrno 55; extsched unchanged).
int attachRequestDigest(submitReq *wire, zqvAuth *auth, char **savedExtsched);
// Frees the framed text and puts the kept extsched back.
void restoreRequestDigest(submitReq *wire, char *savedExtsched);
// The confirmation lines of an accepted job.
void printSubmitted(submitJobReq *req, std::int64_t jobId, submitJobReply *reply);
// The begin and termination time lines on standard error.
void prtBETime_(submitJobReq *req);
