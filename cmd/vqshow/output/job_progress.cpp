// Progress texts of running jobs: time left and percent complete against
// the estimated run time and the run limit, CPU times, and task counters
// posted to a job.
#include "cmd/vqshow/output/job_progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/profiler.h"
#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/transport/daemon_ports.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/hms_format.h"
#include "cmd/vqshow/output/mr_progress.h"

namespace {

// Turns a job's times, limits and posted messages into short display texts and counters. The
// progress formatters take the estimate and the run limit as arguments, in the same seconds as
// runTime, with a negative value meaning none; getNormalizedRunLimits yields such a pair. Most of
// them compare both with runTime and append a mark, E, L or X, for the figure that decided.
// formatCpuTime and formatShortTime return static buffers that their next call overwrites, while
// the progress formatters fill a buffer of the caller. Task counters and progress records are
// parsed from message texts instead.
const char kNone[] = "   -   ";
// The end of the file spells the same bit as a literal 0x200, so a change here has to be made
// there too.
constexpr int STAT_WAIT_BIT = 0x200;

// A false result also guarantees runTime >= 0, which judgeBy relies on: its test l >= r then rules
// out a negative limit by itself.
bool noProgress(const jobInfoRec *job) {
    return (job->status & (JOB_STAT_PEND | JOB_STAT_PSUSP | STAT_WAIT_BIT)) || job->runTime < 0;
}

// Which figure the job is judged by: 'E' estimate, 'L' limit, 'X' the
// estimate is passed but the limit is not; 0 for none.
char judgeBy(int e, int l, int r) {
    // With e=3600 and l=7200, r=1800 gives E, r=5400 gives X and r=8000 gives 0. When e equals l
    // the limit wins, because E needs e strictly below l.
    if (e >= 0 && e >= r && (l < 0 || e < l))
        return 'E';
    if (l >= r && (e < 0 || e >= l))
        return 'L';
    if (e >= 0 && e < r && l >= r)
        return 'X';
    return 0;
}

// The submission extension that makes the limits refer to no CPU factor.
constexpr unsigned int EXT_NO_CPU_FACTOR = 1021;
// Records allocated for each external message, the terminator among them.
constexpr int MR_RECORDS_PER_MSG = 60;

bool extensionIsY(const idValueList *list, unsigned int id) {
    if (list == nullptr || list->ids == nullptr || list->values == nullptr)
        return false;
    // The first entry with the id decides; a later duplicate is not looked at.
    for (int i = 0; i < list->count; ++i)
        if (list->ids[i] == id)
            return list->values[i] != nullptr && std::strcmp(list->values[i], "Y") == 0;
    return false;
}

// Keeps "none" as exactly -1 whatever the factor; other values are divided and truncated, so 3600
// at factor 2.0 becomes 1800. The factor must not be 0.
int normalise(int value, float factor) {
    return value < 0 ? -1 : static_cast<int>(static_cast<float>(value) / factor);
}

}  // namespace

// Divides both figures by the CPU factor of the first execution host. The factor stays 1.0 for
// pending jobs, for a missing or "lost_and_found" host, and when the lookup finds nothing.
int getNormalizedRunLimits(const jobInfoRec *job, int *estimate, int *limit) {
    float factor = 1.0f;
    if (job->numExHosts > 0 && job->exHosts != nullptr && job->exHosts[0] != nullptr &&
        std::strcmp(job->exHosts[0], "lost_and_found") != 0 &&
        !(job->status & (JOB_STAT_PEND | JOB_STAT_PSUSP))) {
        std::string host(job->exHosts[0]);
        const size_t at = host.find('@');
        // The "@" suffix is cut off for the lookup only when the job's hostSpec is the very same
        // full name; otherwise the name is looked up with its suffix.
        if (at != std::string::npos && job->submit.hostSpec != nullptr &&
            host == job->submit.hostSpec)
            host.resize(at);
        const float *known = getCpuFactorWait(host.c_str(), 1);
        if (known != nullptr)
            factor = *known;
    }
    // Has to follow the host lookup, since it overrides whatever factor was found there.
    if (extensionIsY(job->submit.submitExt, EXT_NO_CPU_FACTOR))
        factor = 1.0f;
    // Avoids a division by zero. Both outputs keep their old values while the result is still 0,
    // so a caller has to set them beforehand.
    if (factor == 0.0f)
        return 0;
    *estimate = normalise(job->submit.runtimeEstimation, factor);
    *limit = normalise(job->submit.rLimits[ZQV_RLIMIT_RUN], factor);
    return 0;
}

const char *formatCpuTime(float seconds) {
    static char text[64];
    // In double: a float product loses hundredths past about 46 hours.
    long hundredths = static_cast<long>(static_cast<double>(seconds) * 100.0 + 0.5);
    long whole = hundredths / 100;
    std::snprintf(text, sizeof text, "%03ld:%02ld:%02ld.%02ld", whole / 3600, (whole / 60) % 60,
                  whole % 60, hundredths % 100);
    return text;
}

// text must hold PROGRESS_TEXT_SIZE bytes. It starts as the dash text, which remains when judgeBy
// finds no figure, for instance once the limit is passed.
int formatTimeLeft(char *text, int e, int l, const jobInfoRec *job) {
    std::snprintf(text, PROGRESS_TEXT_SIZE, "%s", kNone);
    if (noProgress(job))
        return 0;
    const int r = job->runTime;
    const char mark = judgeBy(e, l, r);
    if (mark == 0)
        return 0;
    // X counts towards the limit, as L does: e=3600, l=7200, r=5400 leaves 1800 seconds, printed
    // as "0:30 X". Minutes are not zero-padded and seconds are dropped.
    const int left = (mark == 'E' ? e : l) - r;
    std::snprintf(text, PROGRESS_TEXT_SIZE, "%d:%d %c", left / 3600, (left / 60) % 60, mark);
    if (displayOptions().hmsFlag) {
        // formatHMS replaces the text written above, mark included, so the mark is appended again.
        formatHMS(text, left, 1);
        const size_t len = std::strlen(text);
        std::snprintf(text + len, PROGRESS_TEXT_SIZE - len, " %c", mark);
    }
    return 0;
}

int formatPercentComplete(char *text, int e, int l, const jobInfoRec *job) {
    std::snprintf(text, PROGRESS_TEXT_SIZE, "%s", kNone);
    if (noProgress(job))
        return 0;
    const int r = job->runTime;
    const char mark = judgeBy(e, l, r);
    if (mark == 0) {
        // An estimate that is passed with no limit set has no mark from judgeBy but still counts
        // as complete here. A job beyond its limit keeps the dash text.
        if (e >= 0 && e < r && l < 0)
            std::snprintf(text, PROGRESS_TEXT_SIZE, "100.00%% X");
        return 0;
    }
    const float whole = static_cast<float>(mark == 'E' ? e : l);
    // A figure of 0 can get here only with r also 0; it reads as 100 percent instead of dividing
    // by zero.
    const float percent = whole > 0 ? 100.0f * static_cast<float>(r) / whole : 100.0f;
    std::snprintf(text, PROGRESS_TEXT_SIZE, "%.2f%% %c", percent, mark);
    return 0;
}

int formatFinishTime(char *text, int e, int l, const jobInfoRec *job) {
    std::snprintf(text, PROGRESS_TEXT_SIZE, "%s", kNone);
    time_t when = 0;
    if (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT)) {
        when = static_cast<time_t>(job->endTime);
    } else if ((job->status & JOB_STAT_RUN) && !(job->status & STAT_WAIT_BIT)) {
        // The estimate gives the finish time even after it has passed: e=100, l=200, r=150 shows
        // start+100 with X, whereas formatTimeLeft counts towards the limit in that case.
        if (e > 0 && (l < 0 || l >= e))
            when = static_cast<time_t>(job->startTime) + e;
        else if (l > 0)
            when = static_cast<time_t>(job->startTime) + l;
        else
            return 0;
    } else {
        return 0;
    }
    const int r = job->runTime;
    const char *format;
    if ((e <= 0 && l <= 0) || r < 0)
        format = "%s";
    else if (r <= e && (l < 0 || e < l))
        format = "%s E";
    else if (0 < e && e < r && (l < r || e < l))
        format = "%s X";
    else if (l < r || (0 <= e && e < l))
        format = "%s";
    else
        format = "%s L";
    std::snprintf(text, PROGRESS_TEXT_SIZE, format, getTimeText(0, 4, &when));
    return 0;
}

// Each key is searched for from "Tasks:" onwards, so their order is free. All four must be found
// before anything is stored, so -1 leaves the outputs untouched. A key without digits after it
// reads as 0.
int parseTaskStatus(const char *text, int *pend, int *run, int *done, int *exited) {
    if (text == nullptr)
        return -1;
    const std::string copy(text);
    const size_t tasks = copy.find("Tasks:");
    if (tasks == std::string::npos)
        return -1;
    const struct {
        const char *key;
        int *out;
    } keys[] = {{"PEND=", pend}, {"RUN=", run}, {"DONE=", done}, {"EXIT=", exited}};
    size_t at[4];
    for (int i = 0; i < 4; ++i) {
        at[i] = copy.find(keys[i].key, tasks);
        if (at[i] == std::string::npos)
            return -1;
    }
    for (int i = 0; i < 4; ++i)
        *keys[i].out = std::atoi(copy.c_str() + at[i] + std::strlen(keys[i].key));
    return 0;
}

// Each message with msgId 0 overwrites the counters, so the last one counts. The first that does
// not parse ends the scan with 0, even if counters are already filled. All-zero counters also
// return 0.
int sumTaskStatus(const jobInfoRec *job, int *pend, int *run, int *done, int *exited) {
    *pend = *run = *done = *exited = 0;
    for (int i = 0; i < job->numExternalMsg; ++i) {
        const extMsgEnt *msg = job->externalMsg != nullptr ? job->externalMsg[i] : nullptr;
        if (msg == nullptr || msg->msgId != 0)
            continue;
        static std::uint32_t site;
        int r = timedCall(0, &site, "parseTaskStatus",
                          [&] { return parseTaskStatus(msg->desc, pend, run, done, exited); });
        if (r != 0)
            return 0;
    }
    return (*pend || *run || *done || *exited) ? 1 : 0;
}

int isMapReduceJob(const jobInfoRec *job) {
    if (job->numExternalMsg <= 0 || job->externalMsg == nullptr || job->externalMsg[0] == nullptr ||
        job->externalMsg[0]->desc == nullptr)
        return 0;
    return std::strncmp(job->externalMsg[0]->desc, "MRJobs:", 7) == 0 ? 1 : 0;
}

// Pending jobs return 1 and finished ones 0; any other job needs both a positive resizeMinSlots
// and a resizeReqTime.
int hasApsValue(const jobInfoRec *job) {
    if (job->status & (JOB_STAT_PEND | JOB_STAT_PSUSP))
        return 1;
    if (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT))
        return 0;
    return job->resizeMinSlots > 0 && job->resizeReqTime != 0 ? 1 : 0;
}

const char *formatShortTime(int t) {
    static char text[64];  // room for any int in each field
    time_t when = t;
    struct tm local {};
    localtime_r(&when, &local);
    std::snprintf(text, sizeof text, "%02d/%02d-%02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

int mapTaskTotal(const mrProgressRec *r) {
    return r ? r->MAPPEND + r->MAPRUN + r->MAPDONE + r->MAPERROR + r->MAPCANCEL : 0;
}
int reduceTaskTotal(const mrProgressRec *r) {
    return r ? r->REDUCEPEND + r->REDUCERUN + r->REDUCEDONE + r->REDUCEERROR + r->REDUCECANCEL : 0;
}
int mapTasksFinished(const mrProgressRec *r) {
    return r ? r->MAPDONE + r->MAPERROR + r->MAPCANCEL : 0;
}
int reduceTasksFinished(const mrProgressRec *r) {
    return r ? r->REDUCEDONE + r->REDUCEERROR + r->REDUCECANCEL : 0;
}

// Returns a calloc array that the caller owns, ended by a record whose ID is null. It is never
// null itself: without messages it holds only empty records, and failed memory ends the process.
mrProgressRec *processExternalMessage(int count, extMsgEnt **msgs) {
    const int n = count > 0 && msgs != nullptr ? count : 0;
    const size_t room = static_cast<size_t>(n > 0 ? n : 1) * MR_RECORDS_PER_MSG;
    auto *recs = static_cast<mrProgressRec *>(std::calloc(room, sizeof(mrProgressRec)));
    if (recs == nullptr) {
        std::fprintf(stderr, "%s: %s() failed.\n", "processExternalMessage", "calloc");
        std::exit(-1);
    }
    struct numbered {
        int number;
        const char *text;
    };
    std::vector<numbered> pairs;
    for (int i = 0; i < n; ++i) {
        const extMsgEnt *msg = msgs[i];
        pairs.push_back(msg != nullptr ? numbered{msg->msgId, msg->desc} : numbered{-1, nullptr});
    }
    // Messages are read in ascending msgId; the stable sort keeps the given order among equal ids.
    // Null messages carry -1 and are skipped below.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const numbered &a, const numbered &b) { return a.number < b.number; });
    size_t cur = 0;  // the record being filled; the last slot stays the terminator
    for (const numbered &pair : pairs) {
        if (pair.number < 0 || pair.text == nullptr)
            continue;
        const char *first = std::strstr(pair.text, "ID");
        if (first == nullptr)
            continue;
        std::string copy(first);
        bool done = false;
        size_t start = 0;
        // Cuts the text before each further "ID": "ID=1 a ID=2 b" gives "ID=1 a " and "ID=2 b".
        // The bound cur + 1 < room keeps the last record zeroed as terminator.
        while (!done && start < copy.size() && cur + 1 < room) {
            const size_t next = copy.find("ID", start + 2);
            std::string piece = copy.substr(start, next == std::string::npos ? next : next - start);
            if (parseMrProgressText(piece.data(), &recs[cur]) != 0)
                done = true;
            // Without an ID cur stays put, so the next piece goes into the same record. A record
            // that got its ID is kept even when the parser asked to stop.
            if (recs[cur].ID != nullptr)
                ++cur;
            if (next == std::string::npos)
                break;
            start = next;
        }
    }
    // A record left half-filled by pieces without an ID is no entry.
    if (recs[cur].ID == nullptr)
        recs[cur] = mrProgressRec{};
    return recs;
}

namespace {
// Pending, suspended while pending, or waiting: no remaining time.
constexpr int PEND_OR_WAIT = JOB_STAT_PEND | JOB_STAT_PSUSP | 0x200;
}  // namespace

// Follows the rules of judgeBy but gives plain seconds: estimate 3600, limit 7200, run 5400 yields
// "1800sX". buf needs 32 bytes and stays empty when no case applies.
int formatPredictedRemainTime(char *buf, int estimate, int limit, const jobInfoRec *job) {
    buf[0] = '\0';
    if (job == nullptr || (job->status & PEND_OR_WAIT) || job->runTime < 0)
        return 0;
    const int run = job->runTime;
    if (estimate >= 0 && estimate >= run && (limit < 0 || limit > estimate))
        std::snprintf(buf, 32, "%dsE", estimate - run);
    else if (limit >= run && (estimate < 0 || estimate >= limit))
        std::snprintf(buf, 32, "%dsL", limit - run);
    else if (estimate >= 0 && estimate < run && limit >= run)
        std::snprintf(buf, 32, "%dsX", limit - run);
    return 0;
}

int formatPredictedEndTime(char *buf, int estimate, int limit, const jobInfoRec *job) {
    buf[0] = '\0';
    if (job == nullptr)
        return 0;
    long end = 0;
    if (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT)) {
        end = static_cast<long>(job->endTime);
    } else if ((job->status & JOB_STAT_RUN) && !(job->status & 0x200)) {
        if (estimate > 0 && (limit < 0 || estimate <= limit))
            end = static_cast<long>(job->startTime) + estimate;
        else if (limit > 0)
            end = static_cast<long>(job->startTime) + limit;
    }
    // Covers jobs that are neither finished nor running, running ones without a positive estimate
    // or limit, and unset times; buf stays empty.
    if (end <= 0)
        return 0;
    const int run = job->runTime;
    const char *mark = "";
    if ((estimate > 0 || limit > 0) && run >= 0) {
        // The mark is chosen apart from the time. With start 1000, estimate 100, limit 200 and run
        // 150 the text is "1100sX"; with estimate equal to limit and run within both, the mark is
        // L.
        if (estimate >= run && (limit < 0 || estimate < limit))
            mark = "E";
        else if (limit >= run && (estimate < 0 || estimate >= limit))
            mark = "L";
        else if (estimate > 0 && estimate < run)
            mark = "X";
    }
    std::snprintf(buf, 32, "%lds%s", end, mark);
    return 0;
}
