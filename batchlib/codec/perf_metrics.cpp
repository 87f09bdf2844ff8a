// JSON text of a performance-metric reply: the descriptor rendering reshaped
// for display.
#include "batchlib/codec/perf_metrics.h"
int formatPerfMetrics(char **text, perfMetricReply *reply) {
    (void)text;
    (void)reply;
    return -1;
}
