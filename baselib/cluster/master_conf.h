// Configuration from the master load daemon: the rows the local files, the
// registry and the environment leave empty are filled from the master's copy
// of zqv.conf (or zan.conf).
#pragma once

#include "baselib/conf/params.h"

// The rows that are never filled from the master's reply: they name a
// program or command to run, or a folder programs are run from, and the
// reply is not authenticated.  Ends with a null.
extern const char *const hxdRefusedParams[];
// 1 when the name is one of hxdRefusedParams.
int isHxdRefusedParam(const char *name);

// The last step of loadEnvFiles: prepares the log and the host-name layer
// and calls readhxdconfenv.  Its result.
int loadConfFromHxd(confParamEnt *listA, confParamEnt *listB);

// Asks the master load daemon for the configuration text and fills the empty
// rows of both lists (either may be null) from it.  0, or -1 with qwzerrno
// 109, 116, 83, 23, 68 or 25 (or unchanged after the ZAN mismatch message).
int readhxdconfenv(confParamEnt *listA, confParamEnt *listB);

// The request transport and the wait between attempts; tests replace them.
// Null restores the defaults.  Each returns the previous one.
struct confEnvFetch;
using hxdConfCallFn = int (*)(confEnvFetch *request, confEnvFetch *reply, int options);
using hxdConfSleepFn = void (*)(unsigned seconds);
hxdConfCallFn setHxdConfCall(hxdConfCallFn call);
hxdConfSleepFn setHxdConfSleep(hxdConfSleepFn wait);
