// What one run of vqshow's record paths has printed and seen, and the JSON
// document's count of it.
#include "cmd/vqshow/run_counters.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/output/json_document.h"

namespace qpath {

namespace {

[[noreturn]] void allocFailed(const char *call) {
    std::fprintf(stderr, "%s: %s() failed.", "main", call);
    std::exit(EXIT_FAIL);
}

}  // namespace

void startCounters(const RunOptions &o, RunCounters &run) {
    try {
        run.argMatches.assign(o.numJobArgs, 0);
        run.noSprunJobs.reserve(o.numJobArgs);
        run.noMrJobs.reserve(o.numJobArgs);
    } catch (const std::bad_alloc &) {
        allocFailed("calloc");
    }
}

void appendMissing(std::vector<std::int64_t> &list, std::int64_t jobId) {
    try {
        list.push_back(jobId);
    } catch (const std::bad_alloc &) {
        allocFailed("realloc");
    }
}

void writeDocument(const RunOptions &o, const RunCounters &run, int jobs) {
    writeJsonDocument(o.ignoreBadIdMode == MODE_IGNORE_BAD_ID ? run.savedPrinted : jobs);
}

}  // namespace qpath
