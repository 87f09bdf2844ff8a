// The short and wide job lists of vqshow: one row per job with its column
// header, continuation host lines and the reasons under it, and the small
// text services of the lists and summaries.
#pragma once

#include <cstddef>
#include <string>

#include "batchlib/client/name_lists.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/job_info.h"

// Prints one job as a row of the short (displayMode 0) or wide (2) list on
// standard output, with the column header before the first row and after
// each re-arm (jobListRearmHeader).  head is the reply head or null; handle
// is the query handle or null (its head gives the pending-reason text).  In the extra-large cluster
// mode without -cname, and for array elements, host names and the job name of job are changed in
// place.  Ends the process with 99 when the execution hosts cannot be read or compressed.
void displayJobs(jobInfoRec *job, jobInfoHead *head, jobInfoHeadGrpReply *handle, int queryOptions,
                 int displayMode, int queryOptions2);

// The operating-system account of a scheduler user (null reads as ""),
// looked up once per user; the scheduler name (at most 511 characters) when
// the mapping fails.  The text stays valid for the process.
const std::string &accountName(const char *user);

// Asks for the column header before the next row.  Each of the two
// eligibility headers ("Jobs eligible for scheduling:" = 0, "Jobs ineligible
// for scheduling:" = 1) re-arms it once; other values re-arm it always.
void jobListRearmHeader(int which);

// The whole execution host text of the wide list, starting with first and
// joined by ":" (":%d*%s" entries of compressed when ZJQ_SHORT_HOSTLIST is
// "1" with at least two hosts).  "   -   " for an empty text.  The text is
// module-owned and valid until the next call.  Ends the process with -1
// when memory runs out.
const char *getExecHostWideFormat(const jobInfoRec *job, const char *first,
                                  const nameCountList *compressed);

// The same over the slot host list (allocSlots) of a job, in a buffer of
// its own.
const char *getToHost4SlotsWideFormat(const jobInfoRec *job, const char *first,
                                      const nameCountList *compressed);

// The host names joined by ":", first in place of hosts[0]: as much of the
// text as room bytes hold goes to out (no terminator); returns the whole
// text's length.  A missing name is an empty one.
std::size_t joinHostNames(char *out, std::size_t room, const char *first, char *const *hosts,
                          int count);

// The decimal text of value in width characters into buf (at least
// width + 1 bytes): cut to width with "*" as its last character when
// longer, else padded with blanks (before it when alignRight).  Null for a
// null buf, a width of 0 or less, a negative value or a padding of 72
// blanks or more.
char *fitNumberToWidth(int value, int width, char *buf, int alignRight);

// Overwrites every occurrence of oldText in text by newText of the same
// length.  1 after replacing (also when the two are equal), 0 when a text is
// missing, oldText is empty or the lengths differ.
int replaceSameLength(char *text, const char *oldText, const char *newText);

// White space (blank, tab, newline, vertical tab, form feed, carriage
// return) removed in place at the end, at the start, or both.
void trimTrailingSpace(char *text);
void trimLeadingSpace(char *text);
void trimSpace(char *text);

// Ascending order of message numbers for a sort: 1, 0 or -1.
int compareMsgNo(int first, int second);

// The number of the first count entries of list equal to host (case-blind,
// a short name matches its dotted long form).  With strip 1 an entry's
// "@cluster" suffix is left out of the comparison; the list is left as it
// was.
int countMatchingNames(const char *host, char **list, int count, int strip);
// The same, under the name the custom-column printers use.
int countNameInList(const char *host, char **list, int count, int strip);
