#include "batchlib/submit/xfer_notify.h"

int parseXF(submitJobReq *, const char *, char **) {
    return -1;
}
char *checkNotificationStatus(const char *) {
    return nullptr;
}
