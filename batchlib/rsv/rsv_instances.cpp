// Recurring reservation instances and time helpers.
#include "batchlib/rsv/rsv_instances.h"

#include "batchlib/records/zjq_errno.h"

// Completed later: the recurring and one-time window checks; until then
// only a missing window is refused.
int Rsv_checkTimeWindow(const char *timeWindow, int) {
    return timeWindow == nullptr ? ZJQE_BAD_TIME : 0;
}
