// Queue user, host, administrator and remote-queue lists.
#include "batchlib/conf/queue_lists.h"

#include <cstring>

// Completed later: name@cluster words are not looked at yet.
int isRemoteMember(const char *word) {
    return word != nullptr && std::strcmp(word, "allremote") == 0 ? 1 : 0;
}
