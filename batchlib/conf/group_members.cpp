// Group member lists.
#include "batchlib/conf/group_members.h"

#include <cstdlib>
#include <cstring>

#include "baselib/hostnames/host_cache.h"
#include "batchlib/records/zjq_errno.h"

// Completed later: the group tables are not consulted yet.
char **expandGrp(const char *name, int *count, int) {
    if (name == nullptr)
        return nullptr;
    auto *members = static_cast<char **>(std::calloc(1, sizeof(char *)));
    if (members != nullptr)
        members[0] = strdup(name);
    if (members == nullptr || members[0] == nullptr) {
        std::free(members);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    *count = 1;
    return members;
}

int groupHasHost(const char *host, const char *groupName) {
    int count = 0;
    char **members = expandGrp(groupName, &count, 2);
    int found = 0;
    for (int i = 0; members != nullptr && i < count && found == 0; i++)
        found = isSameHost_(members[i], host);
    for (int i = 0; members != nullptr && i < count; i++) std::free(members[i]);
    std::free(members);
    return found;
}
