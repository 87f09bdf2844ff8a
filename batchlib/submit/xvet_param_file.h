// The parameter file that describes a submission request to the external
// check programs: one NAME=value line for every member the request sets or
// resets, and the text helpers its rows use.
#pragma once

#include <cstdio>
#include <string>

#include "batchlib/records/submit_job_req.h"

// Creates the parameter file of the request for mode (0: the submission
// check and the after-submission run, 2: the job-switch check) in the
// temporary directory and writes its rows; *path gets its name.  The file
// is created new, readable and writable by its owner only.  0 (also after a
// failed write, which is logged), or -1 with zjqerrno 54 when it cannot be
// created.
int writeXvetParamFile(const submitJobReq *req, int mode, bool singleQuote, std::string *path);

// Creates the file new for writing, readable and writable by its owner
// only, without following a symbolic link; null (errno set) when it exists
// or cannot be made.
FILE *createXvetParamFile(const char *path);

// Writes the rows of the request to fp in their order.  0, or -1 when a
// write failed: writing then stopped at once.
int writeXvetParamRows(FILE *fp, const submitJobReq *req, int mode, bool singleQuote);

// The script part of a command as one line, in storage that the next call
// frees and replaces; null (zjqerrno 55) when memory runs out.
char *flattenJobScript(const char *command);
// Null for null, the text itself when it is empty, else a copy with a
// backslash before every double quote, back quote, backslash and dollar
// sign, in storage that the next call frees and replaces (null when memory
// runs out).
char *addBackSlashs(const char *text);
// The value rounded up to an integer when it is above 0, else 0.
int ceilPositive(float value);

// The additional-method text of the last -a, or null.
const char *xvetAdditionalMethod();
