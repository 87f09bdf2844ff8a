// Reader of the MapReduce progress texts that tools post to a job.
#pragma once

#include "cmd/vqshow/output/job_progress.h"

// Reads the blank-separated KEY=VALUE tokens of text into rec: "ID" stores
// a heap copy of the value (freed by the caller, replacing an earlier one),
// the counter keys their decimal values, MAPPROGRESS and REDUCEPROGRESS
// "%d%"; other keys, tokens without "=" and keys or values longer than 111
// characters are ignored.  text is cut in place.  Returns 0, or -1 when a
// token has the key MSGDONE (reading stops there).
int parseMrProgressText(char *text, mrProgressRec *rec);
