// Queue keywords of the first group: numbers, size limits, switches, shares and texts.
#include "batchlib/conf/queue_section.h"

// Completed later: takes no keyword yet.
bool queueFirstNumbers(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueSizeLimits(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueSwitchesAndShares(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueRemoteTimesAndTexts(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueCommandsAndConds(QueueSection &) {
    return true;
}
