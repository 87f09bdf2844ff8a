// The connection settings of the analytics service.
#include "batchlib/client/vantage_conn.h"

// No analytics function is configured yet; completed later.
bool hasQueryVtgFunction(const char *) {
    return false;
}

// No analytics server is known yet; completed later.
int connectVantageServer(char *, int *, char *) {
    return -1;
}
