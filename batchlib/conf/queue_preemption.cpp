// Queue preemption lists.
#include "batchlib/conf/queue_preemption.h"

#include "batchlib/conf/queue_section.h"

// Completed later: takes no keyword yet.
bool queuePreemption(QueueSection &) {
    return true;
}

// Completed later: the lists are left as written.
int checkPreemptQueues(queueInfoEnt *) {
    return 0;
}
