// The options of one vqshow run: what the option parser and start-up settle
// (option words, modes, filters, flags, the job-ID argument tables, the
// analytics figures and the command's own parameters), filled once by
// startUp and handed down to the query paths.
#pragma once

#include <cstdint>

#include "cmd/vqshow/output/display_options.h"

struct PrinterState;

// Bits of vtgFunctions (analytics figures).
constexpr int VTG_ENERGY = 4;
constexpr int VTG_HVFSIO = 8;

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

struct RunOptions {
    // Option words and modes; the modes that change what the printers show
    // are in display.
    int queryOptions = QO_INITIAL;
    int queryOptions2 = 0;
    // The modes, flags and values the printers read (display mode, JSON and
    // portal modes, -N factor, pending-reason level, the display flags).
    DisplayOptions display;
    int ignoreBadIdMode = 0;

    // Filters from the options; null when absent.  They point into argv.
    char *userName = nullptr;  // -u or -G (becomes "all" in some cases)
    char *queueName = nullptr;
    char *hostList = nullptr;  // -m
    char *jobName = nullptr;
    char *projectName = nullptr;
    char *jobGroup = nullptr;
    char *serviceClass = nullptr;
    char *licenseProject = nullptr;
    char *appProfile = nullptr;
    char *jobDescription = nullptr;
    char *rusageFilter = nullptr;
    char *advRsvName = nullptr;     // -U
    char *cpuFactorText = nullptr;  // the text given to -N

    char *outputFormat = nullptr;  // custom columns, or null for built-in displays

    // Flags of the options; those the printers read are in display.
    int userGivenFlag = 0;  // -u or -G
    int lGivenFlag = 0;
    int nGivenFlag = 0;
    int priorityFlag = 0;

    // Job-ID arguments, in argument order.
    int numJobArgs = 0;
    int64_t *jobArgIds = nullptr;
    char **jobArgClusters = nullptr;  // numJobArgs names, never null
    int64_t singleJobId = 0;          // the only job ID when there is one, else 0
    localJobArg *localJobArgs = nullptr;
    int numLocalJobArgs = 0;
    remoteJobArg *remoteJobArgs = nullptr;
    int numRemoteJobArgs = 0;

    int vtgFunctions = 0;  // the analytics figures asked for, VTG_ bits

    char callerUserName[512] = {};
    const char *largeClusterName = nullptr;  // from ZQV_QKW_CLUSTER, or null
    // ZJQ_SECURE_JOBINFO_USERS, or null; owned by the configuration reader.
    const char *secureJobInfoUsers = nullptr;
    int jobInfoTimeout = 0;  // seconds; 0 for none

    // Taken once the options are final; the query paths read them.
    int hvMaskedOptions = -1;  // -1, or a copy of queryOptions
    int printGroupHeaders = 0;
    int condensedHostGroups = 0;  // copy of QO_CONDENSED_HG
};

// The display part of the options with the master's TRACK_ELIGIBLE_PENDINFO
// answer, for the printers (cmd/vqshow/output/display_options.h).
DisplayOptions displayOptionsFrom(const RunOptions &opts);

// Hands displayOptionsFrom(opts) to the printers' record; called whenever
// the options change.
void publishDisplayOptions(const RunOptions &opts, PrinterState &printers);
