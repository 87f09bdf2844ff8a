// The display options the printers read (the flags and modes the command
// line gives) and the option bits they test.  The command fills them; the
// printers never reach into the core.  They live in the printer record
// (printer_state.h).
#pragma once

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

// The flags and values of the options that change what the printers show.
struct DisplayOptions {
    int displayMode = DISP_SHORT;
    int portalMode = 0;
    int jsonMode = 0;
    int pendReasonLevel = 0;  // 0 to 3
    int noHeaderFlag = 0;
    int hmsFlag = 0;
    int unformattedFlag = 0;
    int clusterNameFlag = 0;     // -cname
    int debugVtgFlag = 0;        // -debugvtg
    int wGivenFlag = 0;          // -W
    float eligibilitySplit = 0;  // -pei: 1, else 0
    int affinityFlag = 0;
    int hostFileFlag = 0;
    int dataFlag = 0;
    int gpuFlag = 0;
    int estimatedTimeFlag = 0;
    int oConflictFlag = 0;          // an option that conflicts with -o was given
    int noFormatFlag = 0;           // a built-in display was forced over the format
    int limits64Flag = 0;           // 64-bit limits in the custom columns
    float cpuFactorArg = -1;        // the -N factor, -1 without -N
    int trackEligiblePendInfo = 0;  // TRACK_ELIGIBLE_PENDINFO of the master
};

// printerState().display, bound where the printer record is defined (this
// header cannot see the record's type), so that the printers read the
// options without a call.
extern const DisplayOptions &printerDisplayOptions;

// The options the printers read (printerState().display); all defaults until
// the command sets them.
inline const DisplayOptions &displayOptions() {
    return printerDisplayOptions;
}

// Replaces the options the printers read.
void setDisplayOptions(const DisplayOptions &options);
