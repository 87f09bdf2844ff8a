// The pieces the query paths of vqshow share: exit statuses, request
// extension keys, what a run printed, the not-found reports of the
// options' filters, the selection and the classic request, and the
// analytics service and figures of a printed record.
#pragma once

#include <cstdint>
#include <vector>

#include "batchlib/client/job_query_req.h"
#include "batchlib/codec/job_query_xdr.h"
#include "cmd/vqshow/run_options.h"

struct jobInfoRec;

namespace qpath {

// The command's exit status for -1.
constexpr int EXIT_FAIL = 255;

// Extension keys of the classic and pending-summary requests.
constexpr unsigned EXT_JOB_IDS = 1003;
constexpr unsigned EXT_CLUSTERS = 1005;
constexpr unsigned EXT_AFFINITY = 1009;
constexpr unsigned EXT_DATA = 1022;
constexpr unsigned EXT_EST_TIME = 1024;
constexpr unsigned EXT_RUSAGE = 1029;
constexpr unsigned EXT_NONINTERACT = 1035;
constexpr unsigned EXT_PRIO = 1059;

// Job-field keys the selective path always asks for, and the fields of the
// analytics columns and of the extended fields.
constexpr int FIELD_EXTENDED = 78;
constexpr int COLUMN_ENERGY = 96;
constexpr int COLUMN_HVFSIO = 97;

// Local signal number of the alarm.
constexpr int SIG_ALARM_LOCAL = 2;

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

bool isY(const char *value);
bool isYAnyCase(const char *value);
// The value of a batch parameter row, or null.
const char *param(int row);
const char *orEmpty(const char *s);

// The status of a run in which the library found no matching job: a job-ID
// argument that matched nothing always fails the run.
int noJobStatus(const RunOptions &opts);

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

// Prints the JSON document with the count of jobs (the selective path's
// count with -ignorebadjobid) and releases it.
void writeDocument(const RunOptions &opts, const RunCounters &run, int jobs);

[[noreturn]] void finish(int status);

// The selection of the -script/-env, -sum and selective paths.
jobQueryCond makeSelection(const RunOptions &opts);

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

// The classic request; frees its extension list.
struct ClassicRequest {
    jobQueryReq req{};
    ~ClassicRequest() { freeIdValueList(&req.extValues); }
};

// The classic request, with the extension keys of the classic and -psum
// paths.
void buildClassicRequest(const RunOptions &opts, jobQueryReq &req);

}  // namespace qpath
