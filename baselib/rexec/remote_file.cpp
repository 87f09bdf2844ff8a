// The remote file service client.
#include "baselib/rexec/remote_file.h"

#include "winlib/qwz_errno.h"

// Completed later: the service is not reached yet, so no status comes back.
int qwz_rstat(const char *, const char *, ntStat *) {
    qwzerrno = QWZE_FILE_SYS;
    return -1;
}

// Completed later: the service is not reached yet, so nothing is removed.
int rfRemovePath(const char *, const char *) {
    qwzerrno = QWZE_FILE_SYS;
    return -1;
}
