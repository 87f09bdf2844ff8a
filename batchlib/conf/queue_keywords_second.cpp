// Queue keywords of the second group and the end of a Queue section.
#include "batchlib/conf/queue_section.h"

// Completed later: takes no keyword yet.
bool queueSecondGroup(QueueSection &) {
    return true;
}
