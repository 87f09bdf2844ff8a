// The run state of vqshow: option words and their bits, display modes, the
// filters and flags the options give, and the job-ID argument tables.
#pragma once

#include <cstdint>

#include "baselib/conf/params.h"
#include "cmd/vqshow/output/display_options.h"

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

// Flags of the options; the printers get theirs through publishDisplayOptions.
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
extern char *vtgUrl;  // 4096 bytes when vtgFunctions is not 0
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

// Hands the display part of the run state to the printers
// (cmd/vqshow/output/display_options.h); called whenever it changes.
void publishDisplayOptions();
