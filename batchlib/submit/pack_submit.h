// Pack submission: many jobs prepared as single submissions would be, sent
// to the master batch daemon in one request, and each answered in the order
// of the pack file, by a printed line or an entry of a result list.
#pragma once

#include <cstdint>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// The opcode of a pack submission.
constexpr int QHB_PACK_SUBMIT = 134;

// The jobs of a pack, in file order; a null entry ends the list early.
struct packSubmitList {
    std::uint32_t count;
    submitJobReq **requests;
};

// The outcome of each job of a pack.  codes: 0 when the master accepted the
// job, else its batch error number.  replies: for an accepted or answered
// job a reply holding its queue (a copy), job ID, text (a copy) and item;
// for a job refused before sending with error 23 a reply holding only the
// host index as errorItem; else null.  The caller frees each reply's two
// texts, each reply and both arrays.
struct packSubmitResult {
    int count;  // requests that received an entry
    int *codes;
    submitJobReply **replies;
};

// Submits the jobs of the list in one request.  result (may be null)
// receives the outcome of each job instead of the printed lines; accepted
// and refused (may be null) the counts, -1 until an exchange completed.
// 1 when every job was accepted; -1 when a job or a line was refused, the
// exchange failed, the master answered fewer jobs than were sent (zjqerrno
// 60, the unanswered jobs' spooled files kept), or the environment could not
// be saved; 0 when the call was abandoned before anything was sent
// (zjqerrno 55, or 35 when a working-directory buffer was missing).
int zjq_submitPack(packSubmitList *list, packSubmitResult *result, int *accepted, int *refused);
// The worker of zjq_submitPack, with the same arguments and results.
int zjq_submit_pack(packSubmitList *list, packSubmitResult *result, int *accepted, int *refused);
// Sends the prepared wire requests of the first count jobs (a job with no
// wire request or with an error recorded by the preparation is reported
// only) and reports every job and every unparsed line of the pack line
// table.  submitted[j] becomes 1 for a job that received a job ID (2 for a
// sent job the master did not answer).  postList receives the outcome of
// each reported job for the after-submission programs (codes, and for an
// accepted job a reply with the job ID and a copy of the queue).  1 or -1.
int send_pack_batch(submitJobReq **reqs, submitReq **wires, int count, packSubmitResult *result,
                    zqvAuth *auth, int *submitted, int *accepted, int *refused,
                    packSubmitResult *postList);
// Writes the name part and the text of the current zjqerrno for the job to
// standard error, without a newline.  reply: the job's answer, or an empty
// one (its retryDelay carrying the host index of error 23).
void printPackJobError(submitJobReq *req, submitReplyRec *reply);
// Writes the acceptance line of the job, then the begin and termination
// times.
void printPackJobAccepted(submitJobReq *req, std::int64_t jobId, submitReplyRec *reply);

// The batch error numbers that preparation recorded for each job of the
// current pack call (0: the job is fine), and the host index of a job
// stopped with error 23; null outside a call.
extern int *packJobErrors;
extern int *packJobHostIndex;
