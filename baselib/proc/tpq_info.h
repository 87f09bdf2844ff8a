// Process-information files of the process-information daemon: the file's
// path, the layout of one line and the usage of a job's processes.
#pragma once

#include "baselib/runtime/job_rusage.h"

// One row of the unit's parameter table.
struct tpqParamEnt {
    const char *name;
    char *value;  // not owned; null when unset
};

// The unit's parameters, in their fixed order; the table ends with a row
// whose name is null.  No routine of the library fills it.
enum tpqParamIndex {
    TPQ_ZAN_TPQ_INFODIR,
    TPQ_ZAN_TPQ_SLEEPTIME,
    TPQ_ZAN_HXD_DEBUG,
    TPQ_ZAN_LOGDIR,
    TPQ_ZAN_TPQ_SLEEPTIME_UPDATE,
    TPQ_ZAN_TPQ_SWAP_REPORT,
    TPQ_ZQV_TPQ_INFODIR,
    TPQ_ZQV_TPQ_SLEEPTIME,
    TPQ_ZQV_HXD_DEBUG,
    TPQ_ZQV_TPQ_SLEEPTIME_UPDATE,
    TPQ_ZQV_LOGDIR,
    TPQ_ZQV_CALL_TPQ_SELECT_TIMEOUT,
    TPQ_ZQV_DAEMON_NICE_TPQ,
    TPQ_ZQV_DAEMON_NICE_HXD,
    TPQ_ZQV_TPQ_IGNORE_SPECIAL_PROCESS,
    TPQ_PARAM_COUNT
};
extern tpqParamEnt tpqParams[TPQ_PARAM_COUNT + 1];

// The local host name the path is made with; the configuration layer,
// above this one, registers qwz_getmyhostname2 when it hands its settings to
// the platform (until then the system's host name is used).  Returns the
// previous one.
using tpqHostNameFn = const char *(*)();
tpqHostNameFn setTPQHostNameFn(tpqHostNameFn fn);

// A new usage record of the job number *pid, or null (logged).
jRusage *getJInfo_(void *ignored, int *pid);
// Frees a record of getJInfo_ with its two lists.
void freeJInfo(jRusage *usage);

// The information file's path (computed once per process), or null.
const char *getTPQInfoDir();
// The path computed with these three values in place of the table's (only
// the first computation in a process uses them).
const char *getTPQInfoDirFor(const char *infoDir, const char *hxdDebug, const char *logDir);

// Writes the format of one information-file line into buf (at least 64
// bytes); 13, its number of fields.
int tpqLineFormat(char *buf);

// The unit's two stubs.
int tpqStubTrue_();
int tpqStubFalse_();

// For tests: forgets the computed path.
void tpqResetInfoDir_();
