// Job spool files in the simplest case.
#include "batchlib/submit/spool_files.h"

#include "batchlib/records/zjq_errno.h"

char **copyFileToSpool(const char *, int) {
    zjqerrno = ZJQE_QWZ_LIB;
    return nullptr;
}

const char *getSpoolHostBySpoolFile(const char *) {
    return nullptr;
}

int removeSpoolFile(const char *, const char *) {
    return -1;
}
