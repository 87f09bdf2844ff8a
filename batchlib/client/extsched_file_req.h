// Two requests to the master batch daemon that the job-query command does
// not use: the external-scheduler information of jobs (opcode 80) and a job
// file request (opcode 138).
#pragma once

#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/extsched_info_xdr.h"

constexpr int ZJQ_EXTSCH_INFO_REQ = 80;
constexpr int ZJQ_JOB_FILE_REQ = 138;

// Sends the selection strings and decodes the master's records into reply,
// which is cleared (count 0, no array) before anything is sent; the caller
// releases it with freeJobExtschInfoReply.  0; -1 for a null argument
// (zjqerrno 35); -2 no memory (55); -3 the request does not encode (61);
// -4 the call failed (zjqerrno as the call set it); -5 the master's reply
// code was not 0 (zjqerrno that code) or the reply does not decode (61).
int zjq_jobextschinfo(jobExtschInfoReq *req, jobExtschInfoReply *reply);

// Sends the job file request with the master's authentication data; any
// reply body is ignored.  0 when the master answers with code 0, else -1
// with zjqerrno the reply code, 35 for a null request, 55, 61, or what the
// authentication or the call set.
int zjq_jobfilereq(jobFileReq *req);
