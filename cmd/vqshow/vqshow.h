// The run state of vqshow: option words and their bits, display modes, the
// filters and flags the options give, and the job-ID argument tables.
#pragma once

#include <cstdint>

#include "baselib/conf/params.h"

// Bits of queryOptions.
constexpr int QO_ALL_JOBS = 0x1;
constexpr int QO_DONE_JOBS = 0x2;
constexpr int QO_PEND_JOBS = 0x4;
constexpr int QO_SUSP_JOBS = 0x8;
constexpr int QO_UNFINISHED = 0x10;
constexpr int QO_CUR_JOBS = 0x20;
constexpr int QO_RUN_JOBS = 0x40;
constexpr int QO_JOBID_ONLY = 0x80;
constexpr int QO_LONG_PEND = 0x100;
constexpr int QO_SHORT_DISP = 0x200;
constexpr int QO_JGRP_INFO = 0x400;
constexpr int QO_ARRAY_OR_R = 0x800;
constexpr int QO_ARRAY_SUMMARY = 0x1000;
constexpr int QO_S_OPTION = 0x8000;
constexpr int QO_EXCEPTION = 0x10000;
constexpr int QO_HOSTFILE = 0x20000;
constexpr int QO_FORWARDED = 0x40000;
constexpr int QO_HIDE_RECALLED = 0x80000;
constexpr int QO_CONDENSED_HG = 0x200000;
constexpr int QO_ENTRY_BIT = 0x400000;
constexpr int QO_LONG_RECORD = 0x800000;
constexpr int QO_APS = 0x1000000;
constexpr int QO_USER_GROUP = 0x2000000;
constexpr int QO_TIME_LEFT = 0x4000000;
constexpr int QO_FINISH_TIME = 0x8000000;
constexpr int QO_PERCENT = 0x10000000;
constexpr int QO_SPROW_MASK = 0x1C000000;  // -WL, -WF or -WP
constexpr int QO_SPROW = 0x20000000;       // -sprun
constexpr int QO_IN_BATCH_JOB = 0x40000000;
constexpr int QO_INITIAL = 0x600000;

// Bits of queryOptions2.
constexpr int QO2_MAPREDUCE = 0x1;
constexpr int QO2_ELIGIBLE = 0x2;
constexpr int QO2_INELIGIBLE = 0x4;
constexpr int QO2_ELIG_SPLIT = 0x8;
constexpr int QO2_TRACK_PEND = 0x10;
constexpr int QO2_NO_CUSTOM_REASONS = 0x20;
constexpr int QO2_PEND_SUMMARY = 0x40;
constexpr int QO2_RUSAGE = 0x80;
constexpr int QO2_JSON = 0x100;
constexpr int QO2_IGNORE_BAD_ID = 0x200;
constexpr int QO2_HMS = 0x400;
constexpr int QO2_PRIO = 0x800;
constexpr int QO2_PLAN = 0x1000;
constexpr int QO2_K8S = 0x10000;
constexpr int QO2_ENV = 0x20000;
constexpr int QO2_SCRIPT = 0x40000;

// Values of displayMode and of the three single-purpose mode words.
constexpr int DISP_SHORT = 0;
constexpr int DISP_LONG = 1;
constexpr int DISP_WIDE = 2;
constexpr int DISP_SUMMARY = 3;
constexpr int MODE_PORTAL = 4;
constexpr int DISP_PEND_SUMMARY = 5;
constexpr int MODE_JSON = 6;
constexpr int MODE_IGNORE_BAD_ID = 7;

// Bits of vtgFunctions (analytics figures).
constexpr int VTG_ENERGY = 4;
constexpr int VTG_HVFSIO = 8;

// Option words and modes.
extern int queryOptions;   // starts as QO_INITIAL
extern int queryOptions2;  // starts as 0
extern int displayMode;
extern int portalMode;
extern int jsonMode;
extern int ignoreBadIdMode;

// Filters from the options; null when absent.  They point into argv.
extern char *userName;  // -u or -G (becomes "all" in some cases)
extern char *queueName;
extern char *hostList;  // -m
extern char *jobName;
extern char *projectName;
extern char *jobGroup;
extern char *serviceClass;
extern char *licenseProject;
extern char *appProfile;
extern char *jobDescription;
extern char *rusageFilter;
extern char *advRsvName;     // -U
extern char *cpuFactorText;  // the text given to -N

extern float cpuFactorArg;   // -1 without -N
extern char *outputFormat;   // custom columns, or null for built-in displays
extern int pendReasonLevel;  // 0 to 3

// Flags the printers read.
extern int noHeaderFlag;
extern int hmsFlag;
extern int unformattedFlag;
extern int clusterNameFlag;  // -cname
extern int debugVtgFlag;     // -debugvtg
extern int wGivenFlag;       // -W
extern int userGivenFlag;    // -u or -G
extern int lGivenFlag;
extern int nGivenFlag;
extern float eligibilitySplit;  // -pei: 1, else 0
extern int affinityFlag;
extern int hostFileFlag;
extern int dataFlag;
extern int gpuFlag;
extern int priorityFlag;
extern int estimatedTimeFlag;
extern int oConflictFlag;    // an option that conflicts with -o was given
extern int noFormatFlag;     // a built-in display was forced over the format
extern int limits64Flag;     // 64-bit limits in the custom columns
extern int jobQueryCmdFlag;  // always 1 in vqshow

// Job-ID arguments.
struct localJobArg {
    int64_t jobId;
    int argIndex;
};
struct remoteJobArg {
    char *cluster;  // owned copy
    int64_t jobId;
    int argIndex;
};
extern int numJobArgs;
extern int64_t *jobArgIds;     // numJobArgs entries, argument order
extern char **jobArgClusters;  // numJobArgs names, never null
extern int *jobArgMatches;     // one counter per argument
extern int64_t singleJobId;    // the only job ID when there is one, else 0
extern localJobArg *localJobArgs;
extern int numLocalJobArgs;
extern remoteJobArg *remoteJobArgs;
extern int numRemoteJobArgs;
// Jobs that lack Spoolrun (-sprun) or MapReduce (-mr) information.
extern int64_t *noSprunJobs;
extern int numNoSprunJobs;
extern int sizeNoSprunJobs;
extern int64_t *noMrJobs;
extern int numNoMrJobs;
extern int sizeNoMrJobs;

// Analytics service.
extern int vtgFunctions;
extern int vtgChannel;  // -1 none, -2 HTTPS to vtgUrl, else a channel
extern char *vtgUrl;    // 4096 bytes when vtgFunctions is not 0
extern char vtgHost[1025];
extern int vtgPort;

extern char callerUserName[512];
extern const char *largeClusterName;  // from ZQV_QKW_CLUSTER, or null

// The command's own parameters: ZJQ_SECURE_JOBINFO_USERS,
// ZJQ_BLOCK_JOBINFO_TIMEOUT, then the end entry.
enum { JQP_SECURE_JOBINFO_USERS, JQP_BLOCK_JOBINFO_TIMEOUT, JQP_COUNT };
extern confParamEnt jobQueryCmdParams[JQP_COUNT + 1];
extern int jobInfoTimeout;  // seconds; 0 for none

// Taken once the options are final; the query paths read them.
extern int hvMaskedOptions;  // -1, or a copy of queryOptions
extern int useSelectiveQuery;
extern int printGroupHeaders;
extern int condensedHostGroups;  // copy of QO_CONDENSED_HG

// The visibility rule: 1 when a record owned by jobUser may be shown to the
// caller (ZJQ_SECURE_JOBINFO_USERS unset, the caller owns the job, or the
// caller is one of the users the parameter lists, separated by blanks or
// commas), else 0.  This filters the display only; it controls no access.
int isJobVisible(const char *jobUser);
