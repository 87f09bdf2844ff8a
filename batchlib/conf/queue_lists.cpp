// Queue user, host, administrator and remote-queue lists.
#include "batchlib/conf/queue_lists.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/records/zjq_errno.h"

// Completed later: name@cluster words are not looked at yet.
int isRemoteMember(const char *word) {
    return word != nullptr && std::strcmp(word, "allremote") == 0 ? 1 : 0;
}

namespace {

// 1 when name is one of the blank-separated words of list, compared exactly.
bool listHoldsWord(const char *list, const char *name) {
    const std::size_t len = std::strlen(name);
    for (const char *p = list; *p;) {
        while (*p == ' ' || *p == '\t') ++p;
        const char *end = p;
        while (*end && *end != ' ' && *end != '\t') ++end;
        if (end > p && static_cast<std::size_t>(end - p) == len && std::memcmp(p, name, len) == 0)
            return true;
        p = end;
    }
    return false;
}

}  // namespace

char *putIntoList(char *list, int *capacity, const char *name, const char *what) {
    if (list == nullptr)
        return nullptr;
    if (name == nullptr)
        return list;
    if (listHoldsWord(list, name)) {
        logMessage(3, "%s: %s is repeatedly specified %s; ignoring", "putIntoList", name, what);
        return list;
    }
    std::size_t used = std::strlen(list);
    std::size_t need = used + std::strlen(name) + 2;
    if (need > static_cast<std::size_t>(*capacity)) {
        std::size_t cap = *capacity > 0 ? static_cast<std::size_t>(*capacity) : 1;
        while (cap < need) cap *= 2;
        char *grown = cap <= 2147483647 ? static_cast<char *>(std::realloc(list, cap)) : nullptr;
        if (grown == nullptr) {
            logMessage(3, "%s: %s(%d) failed, %m.", "putIntoList", "myrealloc",
                       static_cast<int>(cap > 2147483647 ? 2147483647 : cap));
            std::free(list);
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        list = grown;
        *capacity = static_cast<int>(cap);
    }
    std::memcpy(list + used, name, need - used - 2);
    list[need - 2] = ' ';
    list[need - 1] = '\0';
    return list;
}

// Completed later: no factor is known yet.
float *getModelFactor(const char *, qwzInfo *) {
    return nullptr;
}

// Completed later: no factor is known yet.
float *getHostFactor(const char *) {
    return nullptr;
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
