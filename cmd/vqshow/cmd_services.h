// Small services of vqshow: the administrator test, a cluster named in the
// -m host list, the eligible-pending tracking query, the inside-a-batch-job
// test, the query time-out handler and the usage exit.
#pragma once

// 1 when the calling user is an administrator of the local cluster (the
// administrators of the first cluster record), else 0.
int isZQVAdmin();

// When a word of the host list expands to a known cluster, each of the
// count entries of *clusters (one heap name per job ID) is replaced by a copy of that cluster's
// name and clusterNamedInHostList is raised.  Nothing happens without clusters or a host list; an
// expansion failure leaves everything as it was, with zjqerrno set.
void applyClusterHostOption(char ***clusters, int count, const char *hostList);

// 1 once applyClusterHostOption found a cluster in the host list.
extern int clusterNamedInHostList;

// Asks the master once per process whether TRACK_ELIGIBLE_PENDINFO is on;
// later calls do nothing.  trackEligiblePendInfo holds the answer (a missing
// reply counts as off).
void fetchTrackEligiblePendInfo();
extern int trackEligiblePendInfo;

// 1 when ZJQ_JOBID is set and ZJQ_INTERACTIVE is not y (any case), else 0.
int isInsideBatchJob();

// The handler of the job-query time-out: reports it on standard error with
// write(), closes the query and ends the process with -1.  Safe in a signal
// handler.
[[noreturn]] void jobInfoTimeoutHandler(int sig);

// Prints the synopsis of vqshow's help table (or the help hint) on standard
// error and ends the process with -1.
[[noreturn]] void usageExit(const char *cmd);
