// Sections of the long job display about what a job asked for and what was
// posted to it: data requirements, external messages, exception words,
// resize request and resource requirement details; and two small text
// services of the file-name lines.
#pragma once

#include "batchlib/records/job_info.h"

// Bytes of the text replaceAllInPlace works on.
constexpr int REPLACE_BUF_SIZE = 4096;

// The data requirements: style 1 is the long display's form (title 1 adds
// the " DATA REQUIREMENTS:" title), 0 the short list's and 2 the wide
// list's.  Whether tags or files are shown follows the first entry.
void prtDataRequirements(const stinFile *entries, int count, int title, int style);

// The printer of the data-requirement extension value; prints nothing.
void prtDataReqExtension(const char *value, int flag1, int flag2);

// The EXTERNAL MESSAGES table (straight to standard output; the caller
// prints the title).  Messages are not changed.
void prtExternalMsgs(const jobInfoRec *job);

// The exception words (overrun, underrun, idle) and " \n" on standard
// output.
void prtExceptionStatus(const jobInfoRec *job);

// The RESIZE REQUEST section through prtLine.
void prtResizeRequest(const jobInfoRec *job);

// The RESOURCE REQUIREMENT DETAILS section through prtLine; nothing when the
// combined requirement is empty.
void prtResReq(const jobInfoRec *job);

// "@", ">", ">", "<", "<" for the transfer bits 0x20, 0x1, 0x4, 0x2, 0x8 in
// that order.  A static text that the next call overwrites.
const char *copyOperatorText(int bits);

// Replaces every pattern in text (a buffer of REPLACE_BUF_SIZE bytes) by
// replacement while the result stays below REPLACE_BUF_SIZE characters; the
// rest is kept when it still fits, else dropped.  Returns text.
char *replaceAllInPlace(char *text, const char *pattern, const char *replacement);
