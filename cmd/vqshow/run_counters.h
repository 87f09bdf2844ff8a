// What one run of vqshow's record paths has printed and seen, and the JSON
// document's count of it.
#pragma once

#include <cstdint>
#include <vector>

#include "cmd/vqshow/run_options.h"

namespace qpath {

// What one run has printed and seen; runJobQueries owns it and hands it to
// the path it takes.
struct RunCounters {
    int printed = 0;
    bool printedAny = false;
    int savedPrinted = 0;  // the selective path's count, for the JSON document
    bool sprunSeen = false;
    bool mrSeen = false;
    bool eligibleHeader = false;
    bool ineligibleHeader = false;
    bool notPendingHeader = false;
    bool energyWanted = false;
    bool ioWanted = false;
    std::vector<int> argMatches;  // one counter per job-ID argument
    // Job-ID arguments whose jobs lack Spoolrun (-sprun) or MapReduce (-mr)
    // information.
    std::vector<std::int64_t> noSprunJobs;
    std::vector<std::int64_t> noMrJobs;
};

// Counters for the job-ID arguments of opts; ends the process with -1
// after a message when memory runs out.
void startCounters(const RunOptions &opts, RunCounters &run);
// Appends a job ID to one of the -sprun/-mr lists; ends the process with -1
// after a message when memory runs out.
void appendMissing(std::vector<std::int64_t> &list, std::int64_t jobId);

// Prints the JSON document with the count of jobs (the selective path's
// count with -ignorebadjobid) and releases it.
void writeDocument(const RunOptions &opts, const RunCounters &run, int jobs);

}  // namespace qpath
