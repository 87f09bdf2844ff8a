// Queue limit values: CPU, run and task limits, default and maximum pairs.
#include "batchlib/conf/queue_limits.h"

#include "batchlib/conf/queue_section.h"

// Completed later: takes no keyword yet.
bool queueCpuAndRunLimits(QueueSection &) {
    return true;
}

// Completed later: leaves both limits as they are.
int parseDefaultMaxLimit(sectKey *, std::int64_t *, std::int64_t *, const char *, int,
                         const char *) {
    return 0;
}
