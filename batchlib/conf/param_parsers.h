// Parsers of the Parameters keywords whose values have a grammar of their
// own.  The keyword handlers call them with the value as read and decide
// from the result what to store and report.  Messages name the reporting
// function, the file and the line of the section's End line.  No parser
// keeps state except checkEventTypes (its kept name) and
// parseRemoveHungJobsFor (the four values below, in apply mode); none is
// reentrant.
#pragma once

struct batchParamRec;

// The hung-job removals that parseRemoveHungJobsFor sets in apply mode: on
// (1) or off (0), and the wait in minutes.  0 at process start.
extern int hungJobsRunlimitOn;
extern int hungJobsRunlimitWait;
extern int hungJobsHostUnavailOn;
extern int hungJobsHostUnavailWait;

// PLAN: y/yes, n/no, or name[value] pairs of delay (0-525600 minutes),
// max_jobs (above 0) and rsched_time (0 or more).  The outputs start at -1,
// -1 and 2147483647; a pair read before a refused one stays set.  1 planning
// on, 0 off, -1 invalid (also for empty brackets and for a value cut at 511
// characters inside its last brackets).
int parsePlanValue(const char *value, int *delay, int *maxJobs, int *rschedTime);

// ESTIMATED_RUNTIME: [hours:]minutes[/hostspec].  0 with *seconds set and,
// when a host spec is written, *hostSpec (a heap text the caller owns)
// replaced by a copy of it; -1 after a message (*seconds -1).  A host spec
// that differs from the one already held, words after it, a "/" with
// nothing after it, a part outside 0-35791394 and a total above 2147483647
// seconds are refused.
int parseTimeLimit(const char *value, const char *keyName, const char *caller, const char *fileName,
                   int lineNum, int *seconds, char **hostSpec);

// KILL_JOBS_OVER_RUNLIMIT: interval[:wait_time] in minutes, the interval 30
// or more, the wait 1 or more (10 when absent or refused).  0 with the
// record's interval and wait set; -1 after a message (members untouched).
int parseKillJobsOverRunlimit(const char *value, batchParamRec *rec, const char *fileName,
                              int lineNum);

// REMOVE_HUNG_JOBS_FOR: runlimit, all, all,wait_time=N, or a ":" list of
// runlimit and host_unavail, each with an optional ,wait_time=N.  0 valid,
// 98 invalid, 35 empty or too long.  With apply set a valid value also sets
// the four values above.
int parseRemoveHungJobsFor(const char *value, int apply);

// RELAX_JOB_DISPATCH_ORDER of the Parameters section: sets the record's
// RELAX_JOB_DISPATCH_ORDER, MIN_ALLOC_REUSE_TIME, MAX_ALLOC_REUSE_TIME and
// RELAX_JOB_DISPATCH_ORDER_SHARE and reports refused values itself
// (zjqerrno 98).  A null or empty value or a null record does nothing.
void setRelaxJobDispatchOrder(const char *value, batchParamRec *rec, const char *caller,
                              const char *fileName, int lineNum);

// QKW_RES_RATIO: "default [factor/cluster ...]", every factor 1.0 or more.
// A repeated cluster is dropped with a warning (zjqerrno 98) and the value
// rewritten in place.  0; -1 a factor below 1.0; -2 or -3 a format error
// (-3 also with zjqerrno 55 when the work buffer cannot be had).
int checkPerClusSlotFactor(char *value);

// ALLOW_EVENT_TYPE: the first name that is not an event type (a copy the
// library keeps until the next call), or null when every name is one, for
// a null value, or with zjqerrno 55.  Repeated names are reported
// (zjqerrno 98).
char *checkEventTypes(const char *value, const char *fileName, int lineNum);

// Kinds of cutUnitSuffix.
constexpr int UNIT_SUFFIX_MS = 1;
constexpr int UNIT_SUFFIX_M = 3;

// Cuts the value in place at the first "ms" (kind 1) or "m" (kind 3), or at
// the white space run before it (a run that begins the value keeps its first
// character).  0 when found, -1 when not found or no value.
int cutUnitSuffix(char *value, int kind);

// Cuts an "ms" unit as cutUnitSuffix kind 1: 1 when it was there, 2 when
// absent, -1 for no value.
int stripMsUnit(char *value);

// JOB_PRIORITY_MAPPING: walks the words; always 0.
int checkJobPriorityMapping(const char *value);

// PREEXEC_EXCLUDE_EXIT_VALUES and PREEXEC_EXCLUDE_HOST_EXIT_VALUES: the
// exit-value check in its parameters mode; what it returns (or null)
// becomes the record's PREEXEC_EXCLUDE_HOST_EXIT_VALUES.  1 accepted, 0
// refused (the check has reported it).
int parsePreCmdExclExitValues(batchParamRec *rec, const char *value, const char *fileName,
                              int lineNum);

// RESCHED_UPON_QHX_SETUP_ERROR: exit values and ranges, "~" excluding.
// 0 valid, with *text (when text is not null) the folded ranges or null;
// 1 nothing remains once the exclusions are applied; -1 invalid.  *text,
// when set, is a heap text the caller frees (the reason on failure).
int checkRequeueSetupQhxApiError(const char *value, char **text);
