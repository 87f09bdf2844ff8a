// The not-found reports of vqshow's query paths: the job-ID arguments and
// the filters of the options that matched nothing, and the records the
// caller may not see.
#pragma once

#include <cstdint>

#include "cmd/vqshow/run_options.h"

struct jobInfoRec;

namespace qpath {

// The not-found report of one job ID with the filters of opts.
void reportJob(const RunOptions &opts, std::int64_t jobId, const char *cluster, int options,
               int options2);
// One report per job-ID argument, or one for the single job ID.
void reportEvery(const RunOptions &opts, int options, int options2);
// The same with the option words without the Spoolrun and MapReduce bits.
void reportEveryPlain(const RunOptions &opts);

// 1 when the caller may see the record; a hidden record of a job-ID
// argument is reported as not found.
bool isShownToCaller(const RunOptions &opts, const jobInfoRec *job);

}  // namespace qpath
