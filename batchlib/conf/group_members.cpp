// Group member lists.
#include "batchlib/conf/group_members.h"

#include <cstdlib>
#include <cstring>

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

// Completed later: the operating-system group database is not consulted yet.
group *confGetgrnam(const char *) {
    return nullptr;
}

// Completed later: the group is not made.
groupInfoRec *addUnixGrp(group *, const char *, const char *, int, const char *, int) {
    zjqerrno = ZJQE_ERROR_98;
    return nullptr;
}
