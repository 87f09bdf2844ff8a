// Queue user, host, administrator and remote-queue lists.
#include "batchlib/conf/queue_lists.h"

#include <cstring>

#include "batchlib/conf/queue_section.h"

// Completed later: name@cluster words are not looked at yet.
int isRemoteMember(const char *word) {
    return word != nullptr && std::strcmp(word, "allremote") == 0 ? 1 : 0;
}

// Completed later: takes no keyword yet.
bool queueDefaultHostSpec(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueUserHostLists(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueRemoteQueues(QueueSection &) {
    return true;
}

// Completed later: takes no keyword yet.
bool queueAdministrators(QueueSection &) {
    return true;
}
