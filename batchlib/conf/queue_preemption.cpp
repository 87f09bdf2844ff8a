// Queue preemption lists.
#include "batchlib/conf/queue_section.h"

// Completed later: takes no keyword yet.
bool queuePreemption(QueueSection &) {
    return true;
}
