// Job-ID arguments of the command: job numbers, array index lists and
// cluster names after '@', read into 64-bit job IDs.
#pragma once

#include <cstdint>

#include "cmd/vqshow/array_index.h"

struct jobInfoRec;

// The job-zero mark: 0 at start, 1 when an argument was the job number 0, 2
// when getJobIdsForCtrl was given no job at all.
extern int jobZeroMark;

// Reads the words of argv from optind to the end as job arguments, advancing
// optind past each.  Returns the number of IDs in *ids; the array belongs to
// this module and stays valid until the next call.  With clusters not null,
// *clusters receives a parallel array of cluster-name copies (the default
// cluster for an argument without one) that the caller frees with the names.
// No argument: null arrays and 0.  The job number 0 drops every ID, sets
// *options (when given) to 0x10, the job-zero mark to 1 and returns 0.  A bad
// argument prints its message on standard error and ends the process with -1.
int getSpecJobIds(int argc, char **argv, std::int64_t **ids, int *options, char ***clusters);

// The job IDs a job-control command works on: its job arguments, or, with
// none, every job the master reports for the query options and filters
// (those of the given job group or service class, or the latest of them).
// The IDs belong to this module until the next call.  Ends the process with
// -1 after the not-found message when the master reports no job.
int getJobIdsForCtrl(int argc, char **argv, const char *jobName, const char *user,
                     const char *queue, const char *host, std::int64_t **ids, int options,
                     const char *jobGroup, const char *serviceClass, const char *appProfile);

// Reads one argument without its cluster suffix: 0 with the job number and
// the index chain (null for a plain job number; the caller frees it), or -1
// after printing the reason on standard error.
int parseJobIdArg(const char *arg, int *jobNumber, idxRangeNode **chain);

// The distinct indexes of the argument's bracketed list in *idxs (malloc'd,
// the caller frees it); 0 with null when it has none.
int getSpecIdxs(const char *arg, int **idxs);

// One job ID (an index list must name exactly one index): 0, or -1 after a
// message.
int getOneJobId(const char *arg, std::int64_t *jobId);

// Every job ID the argument names, each once, in *ids (malloc'd, caller
// frees); -1 on a bad argument or when memory runs out.
int expandJobArg(const char *arg, std::int64_t **ids);

// Keeps in *bestId and *bestTime the later of the best job so far (none when
// *bestId is 0) and job.
void pickLatestJob(const jobInfoRec *job, std::int64_t *bestId, std::int64_t *bestTime);
