// Queue job-control and warning actions.
#include "batchlib/conf/queue_section.h"

// Completed later: takes no keyword yet.
bool queueWarningAction(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueJobControls(QueueSection &) {
    return true;
}
