// JSON text of a performance-metric reply of the master batch daemon.
#pragma once

#include "batchlib/codec/descriptor_records_xdr.h"

// Renders reply as formatted JSON text, dropping records whose name starts
// with a digit, turning totals into numbers, showing utilisation records as
// percentages and adding the descriptor-usage object "fd".  0 with *text set
// to a new text (the caller frees it with free); -1 on failure, *text then
// holding the plain rendering (or unchanged when rendering itself failed).
// Any text *text held before is not freed.
int formatPerfMetrics(char **text, perfMetricReply *reply);
