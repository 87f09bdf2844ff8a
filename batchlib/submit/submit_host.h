// The part of a submission request that depends on the submitting host and
// user: job name and files with their spooling, mail and project, checkpoint
// items, task counts, the command folded into one line, the submission host,
// umask, file transfers, home and working directories, requeue exit values,
// signals and the user's host file.
#pragma once

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// Size of each half of the spool-name area and of the directory buffers.
constexpr int SUBMIT_PATH_BUF = 4096;

// Fills the host part of the wire request.  The wire's cwd and subHomeDir
// point at buffers of SUBMIT_PATH_BUF bytes (cwd holding the submission
// working directory), its resReq at a buffer of the request's resReq length
// + 1 or null; spoolNames is an area of two SUBMIT_PATH_BUF halves.  0, or -1
// with zjqerrno set; the reply's errorItem receives what the host-file
// reader reports.
int getOtherParams(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth,
                   char *spoolNames);
// Makes a path relative to the home directory in place (case ignored); 0,
// also when nothing changed, or -1 for a null path or no memory.
int stripHomeDirPath(char *path, const char *home);
// Checks and builds the requeue exit values of the text into the wire
// request.  0 or -1 (nothing left stored).
int parseRequeueExitValues(submitReq *wire, const char *text);
// 1 for a path that begins with "/" or "\", or with a letter and ":".
int isAbsolutePath(const char *path);
// 1 for A to Z and a to z.
int isAsciiLetter(char c);
// 1 when spooling into the default spool directory is not allowed.
int isDefaultSpoolDisabled();

// The command folded into one line: a newline after ";" or "&" (or at the
// start) becomes a blank, any other a ";", and a trailing ";" is dropped.
// Works in place.
void foldCommandLine(char *text);
// The script between the first "SCRIPT_\n" marker and the newline before a
// second one, or the whole text when there is no marker.  Cuts in place and
// returns the start.
char *commandScriptPart(char *text);
// Length of the command's first word: up to ";", blank, "&", ">", "<", "|",
// tab, newline or the end.
int commandFirstWordLen(const char *text);
