// Queue and partition member lists.
#include "batchlib/conf/group_lists.h"

#include "batchlib/records/zjq_errno.h"

// Completed later: no word survives yet.
char *parseGroups(const char *, const char *, int, const char *, int, int, char **) {
    zjqerrno = ZJQE_ERROR_98;
    return nullptr;
}
