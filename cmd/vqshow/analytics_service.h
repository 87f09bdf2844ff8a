// The analytics service of vqshow's query paths: its connection, and the
// figures of a record that is about to be printed.
#pragma once

#include "cmd/vqshow/run_options.h"

struct jobInfoRec;

namespace qpath {

// Connects to the analytics service for the figures of opts.vtgFunctions
// (none: nothing happens).  A plain connection keeps its channel; an HTTPS
// service closes it and sends each request to its URL.  false when memory
// runs out.
bool openAnalyticsService(const RunOptions &opts);
// Fetches the analytics figures of a record that is about to be printed,
// and releases them after it.
void fetchFigures(const jobInfoRec *job, bool energy, bool io);
void releaseFigures();
void closeAnalyticsChannel();

}  // namespace qpath
