// The check-mode message collector.
#include "batchlib/conf/live_messages.h"

// Completed later: the reply text is left as it is.
int LiC_appendMsg(int, const char *, char **, const char *, ...) {
    return 0;
}
