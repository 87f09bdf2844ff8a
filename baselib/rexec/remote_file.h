// The remote file service client: file status and removal on another host.
#pragma once

#include "baselib/xdr/xdr_blocks.h"

// The status of a file on the host through its remote file service (request
// 4); 0 with *st filled, -1 when the file cannot be examined there or the
// service cannot be reached.
int qwz_rstat(const char *host, const char *path, ntStat *st);

// Removes the path on the host through its remote file service (request 8);
// 0, or -1 with qwzerrno set.
int rfRemovePath(const char *host, const char *path);
