// Submission options embedded in a job script: lines "#VQPOST -option ..."
// are collected, split into an argument vector and given to the option
// parser, which takes only what the command line did not set.
#pragma once

#include "batchlib/records/submit_job_req.h"

// Room the collected marker lines start with; it grows to what they hold.
constexpr int OPT_FILE_TEXT_SIZE = 2048;

// The option specification the embedded lines are parsed with.
extern const char *const optFileOptionSpec;

// Applies the script's embedded options to req: req, or null on failure
// (messages go into *msgBuf when given, else to standard error).  The
// fourth argument is not used.
submitJobReq *parseOptFile_(const char *path, submitJobReq *req, char **msgBuf, int unused);
// Collects the marker lines of the script into *text (a heap buffer of
// *size bytes, empty on entry), which is grown with realloc when the lines
// need more room.  0, or -1 when the file cannot be opened or memory runs
// out (the buffer then holds what was collected).
int readOptFile(const char *path, char **text, int *size);
// The argument vector of the collected text (entry 0 "vqpost", a null entry
// after the last word; process-wide, valid until the next call) and its
// count.  0, or -1 when the text is no marker line or memory runs out.
int parseLine_(const char *text, int *argc, char ***argv, char **msgBuf);
