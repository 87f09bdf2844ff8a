#include "batchlib/conf/relax_dispatch.h"

// Completed later: no value is split yet.
int parseRelaxDispatchOrder(const char *, char *, char *) {
    return -1;
}

// Completed later: no share word is accepted yet.
int checkReuseShareWords(const char *) {
    return -1;
}
