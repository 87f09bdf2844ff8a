// The query paths of vqshow: script or environment, summaries, the
// selective and the classic job query, and the closing stretch.
#include "cmd/vqshow/query_paths.h"

#include <json-c/json.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/comm/channel.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/signals.h"
#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/cmd_services.h"
#include "cmd/vqshow/job_filter.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/group_headers.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/key_value.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/summaries.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "cmd/vqshow/vqshow.h"
#include "winlib/posix.h"

int hasUnsupportedField(int count, const int *fields, int supported) {
    if (count <= 0 || supported <= 0 || fields == nullptr)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (fields[i] >= supported)
            return 1;
    }
    return 0;
}

namespace {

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

// What one run has printed and seen.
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
};

RunCounters run;
json_object *jsonRoot = nullptr;
json_object *jsonRecords = nullptr;
const char *cmdName = "vqshow";

bool isY(const char *value) {
    return value != nullptr && std::strcmp(value, "y") == 0;
}

bool isYAnyCase(const char *value) {
    return value != nullptr && strcasecmp(value, "y") == 0;
}

const char *param(int row) {
    return batchParams[row].value;
}

// The status of a run in which the library found no matching job: a job-ID
// argument that matched nothing always fails the run.
int noJobStatus() {
    if (numJobArgs == 0 && zjqerrno == ZJQE_NO_JOB &&
        !isY(param(BT_ZJQ_VQSHOW_CONSISTENT_EXIT_CODE)))
        return 0;
    return EXIT_FAIL;
}

const char *orEmpty(const char *s) {
    return s != nullptr ? s : "";
}

void reportJob(std::int64_t jobId, const char *cluster, int options, int options2) {
    prtJobNotFound(jobId, jobName, userName, queueName, hostList, options, appProfile,
                   jobDescription, cluster, options2, rusageFilter, &advRsvName);
}

// One report per job-ID argument, or one for the single job ID.
void reportEvery(int options, int options2) {
    if (numJobArgs > 0) {
        for (int i = 0; i < numJobArgs; ++i)
            reportJob(jobArgIds[i], jobArgClusters[i], options, options2);
    } else {
        reportJob(singleJobId, nullptr, options, options2);
    }
}

// The option words without the Spoolrun and MapReduce bits.
void reportEveryPlain() {
    reportEvery(queryOptions & ~QO_SPROW, queryOptions2 & ~QO2_MAPREDUCE);
}

// The flags the JSON document is printed with; held records are printed
// with them too.
constexpr int JSON_DOC_FLAGS = JSON_C_TO_STRING_PRETTY;

// The document is printed only once "JOBS" is known, after the last record.
// Each record of the selective path is therefore held as its printed text
// instead of a json-c object (which takes several times the room), in runs
// of consecutive records: one run stands in the records array where its
// records would be, and prints them as the array would.
struct HeldRun {
    // Each record's text at level 0, ended by '\0', in chunks of about
    // HELD_CHUNK bytes so that growing never copies what is held.
    std::vector<std::string> chunks;
};
constexpr std::size_t HELD_CHUNK = 1 << 20;

// The run at the end of the records array, which the next record joins.
json_object *openRun = nullptr;

// While the document is printed, the runs write their records straight to
// standard output, after what the document has put in its buffer so far, so
// that the whole document is never built in memory at once.
bool printingDocument = false;

// Where a run's text goes: the document's buffer, or standard output.
class RunSink {
  public:
    RunSink(printbuf *pb, int flags) : pb_(pb), flags_(flags) {
        if (printingDocument) {
            std::fwrite(pb->buf, 1, static_cast<std::size_t>(pb->bpos), stdout);
            printbuf_reset(pb);
        }
    }
    void put(const char *text, std::size_t len) {
        if (printingDocument)
            std::fwrite(text, 1, len, stdout);
        else if (printbuf_memappend(pb_, text, static_cast<int>(len)) < 0)
            failed_ = true;
    }
    // Whether the buffer could not grow.
    bool failed() const { return failed_; }
    // The indentation json-c writes for a nesting level.
    void indent(int level) {
        if (!(flags_ & JSON_C_TO_STRING_PRETTY))
            return;
        const bool tabs = (flags_ & JSON_C_TO_STRING_PRETTY_TAB) != 0;
        for (int i = 0; i < level; ++i) put(tabs ? "\t" : "  ", tabs ? 1 : 2);
    }

  private:
    printbuf *pb_;
    int flags_;
    bool failed_ = false;
};

// Prints a run's records at the level of the array's elements: each line
// after a record's first moves in by that level, and the records are
// separated as the array separates its elements.
int printHeldRun(json_object *jso, printbuf *pb, int level, int flags) {
    const auto *run = static_cast<const HeldRun *>(json_object_get_userdata(jso));
    RunSink out(pb, flags);
    bool first = true;
    for (const std::string &chunk : run->chunks) {
        for (std::size_t pos = 0; pos < chunk.size();) {
            const std::size_t end = chunk.find('\0', pos);
            if (!first) {
                out.put(",", 1);
                if (flags & JSON_C_TO_STRING_PRETTY)
                    out.put("\n", 1);
                else if (flags & JSON_C_TO_STRING_SPACED)
                    out.put(" ", 1);
                out.indent(level);
            }
            first = false;
            while (pos < end) {
                const std::size_t nl = std::min(chunk.find('\n', pos), end);
                const std::size_t stop = nl < end ? nl + 1 : end;
                out.put(chunk.data() + pos, stop - pos);
                if (nl < end)
                    out.indent(level);
                pos = stop;
            }
            pos = end + 1;
        }
    }
    return out.failed() ? -1 : 0;
}

void deleteHeldRun(json_object *, void *userdata) {
    delete static_cast<HeldRun *>(userdata);
}

// Appends a record to the records array as held text and releases it.
void holdJsonRecord(json_object *record) {
    if (jsonRecords == nullptr) {
        json_object_put(record);
        return;
    }
    size_t len = 0;
    const char *text = json_object_to_json_string_length(record, JSON_DOC_FLAGS, &len);
    if (text == nullptr) {
        json_object_array_add(jsonRecords, record);  // printed whole at the end
        return;
    }
    const std::size_t count = json_object_array_length(jsonRecords);
    // Not-found reports add objects of their own between the records; a
    // record after one starts a new run.
    if (openRun == nullptr || count == 0 ||
        json_object_array_get_idx(jsonRecords, count - 1) != openRun) {
        openRun = nullptr;
        auto *run = new (std::nothrow) HeldRun;
        json_object *slot = run != nullptr ? json_object_new_boolean(0) : nullptr;
        if (slot == nullptr) {
            delete run;
            json_object_array_add(jsonRecords, record);  // kept whole instead
            return;
        }
        json_object_set_serializer(slot, printHeldRun, run, deleteHeldRun);
        json_object_array_add(jsonRecords, slot);
        openRun = slot;
    }
    auto *run = static_cast<HeldRun *>(json_object_get_userdata(openRun));
    try {
        if (run->chunks.empty() || run->chunks.back().size() + len + 1 > HELD_CHUNK) {
            run->chunks.emplace_back();
            run->chunks.back().reserve(std::max(HELD_CHUNK, len + 1));
        }
        run->chunks.back().append(text, len).push_back('\0');
    } catch (const std::bad_alloc &) {
        openRun = nullptr;
        json_object_array_add(jsonRecords, record);  // kept whole instead
        return;
    }
    json_object_put(record);
}

void makeJsonDocument() {
    jsonRoot = json_object_new_object();
    jsonRecords = json_object_new_array();
    setNotFoundRecords(jsonRecords);
}

void releaseJsonDocument() {
    setNotFoundRecords(nullptr);
    // The root holds its own reference to the records once it was written.
    if (jsonRoot != nullptr)
        json_object_put(jsonRoot);
    if (jsonRecords != nullptr)
        json_object_put(jsonRecords);
    jsonRoot = nullptr;
    jsonRecords = nullptr;
    openRun = nullptr;
}

// Prints the JSON document when -json asks for it, then releases it.
// jobs is the count shown under "JOBS" outside -ignorebadjobid.
void writeJsonDocument(int jobs) {
    if (jsonMode == MODE_JSON && !oConflictFlag && !noFormatFlag && jsonRoot != nullptr) {
        const int count = ignoreBadIdMode == MODE_IGNORE_BAD_ID ? run.savedPrinted : jobs;
        json_object_object_add(jsonRoot, "COMMAND", json_object_new_string("vqshow"));
        json_object_object_add(jsonRoot, "JOBS", json_object_new_int(count));
        json_object_object_add(jsonRoot, "RECORDS", json_object_get(jsonRecords));
        printingDocument = true;
        const char *text = json_object_to_json_string_ext(jsonRoot, JSON_DOC_FLAGS);
        printingDocument = false;
        if (text != nullptr)
            std::printf("%s\n", text);
    }
    releaseJsonDocument();
}

[[noreturn]] void finish(int status) {
    std::exit(status);
}

// The selection of the -script/-env, -sum and selective paths.
jobQueryCond makeSelection() {
    jobQueryCond sel{};
    sel.numJobIds = numJobArgs;
    sel.jobIds = jobArgIds;
    sel.options = queryOptions;
    sel.user = userName;
    sel.jobName = jobName;
    sel.queue = queueName;
    sel.hosts = hostList;
    sel.appProfile = appProfile;
    sel.jobGroup = jobGroup;
    sel.project = projectName;
    sel.licenseProject = licenseProject;
    sel.serviceClass = serviceClass;
    sel.jobDescription = jobDescription;
    sel.srcClusterNames = jobArgClusters;
    sel.rusageFilter = rusageFilter;
    sel.options2 = queryOptions2;
    sel.reasonLevel = 0;
    sel.rsvName = advRsvName;
    return sel;
}

// -script or -env of one job.
int scriptEnvPath() {
    const bool script = (queryOptions2 & QO2_SCRIPT) != 0;
    const char *opt = script ? "-script" : "-env";
    if (numJobArgs == 0) {
        std::fprintf(stderr, "%s: You must specify a job ID when the %s option is specified.\n",
                     cmdName, opt);
        usageExit(cmdName);
    }
    if (numJobArgs > 1) {
        std::fprintf(stderr, "%s: You can only specify a single job ID with the %s option.\n",
                     cmdName, opt);
        usageExit(cmdName);
    }
    jobQueryCond sel = makeSelection();
    // The library asks for the script or the environment by its own bits of
    // the second option word, which differ from the command's.
    sel.options2 =
        (sel.options2 & ~(QO2_ENV | QO2_SCRIPT)) | (script ? JOB_SCRIPT_OPT2 : JOB_ENV_OPT2);
    zjqerrno = 0;
    static std::uint32_t site;
    jobScriptEnvReply *reply =
        timedCall(0, &site, "zjq_jobscriptenv", [&] { return zjq_jobscriptenv(&sel); });
    auto release = [&] {
        if (reply != nullptr) {
            freeJobScriptEnvReply(reply);
            std::free(reply);
        }
    };
    if (zjqerrno == ZJQE_NO_JOB || reply == nullptr) {
        if (zjqerrno == 0)
            zjqerrno = ZJQE_NO_MEM;
        reportEvery(queryOptions, queryOptions2);
        release();
        finish(EXIT_FAIL);
    }
    if (zjqerrno != 0) {
        const char *what = script ? "script" : "environment";
        if (zjqerrno == 11)  // output not ready yet
            std::fprintf(stderr, "The job %s is currently not ready to be read.\n", what);
        else if (zjqerrno == ZJQE_PROTOCOL)
            std::fprintf(stderr,
                         "The master host is using an old version of ZQV that does not support "
                         "the requested fields: %s.\n",
                         opt);
        else
            zjq_printerr(nullptr);
        release();
        finish(EXIT_FAIL);
    }
    if (script) {
        if (reply->script != nullptr)
            std::printf("%s\n", reply->script);
    } else {
        for (int i = 0; i < reply->numLines; ++i) {
            if (reply->lines != nullptr && reply->lines[i] != nullptr)
                std::printf("%s\n", reply->lines[i]);
        }
    }
    release();
    return 0;
}

// -sum: the slot summary table and the names that matched nothing.
int summaryPath() {
    jobQueryCond sel = makeSelection();
    zjqerrno = 0;
    static std::uint32_t site;
    jobSlotSummary *sum =
        timedCall(0, &site, "zjq_jobsummary", [&] { return zjq_jobsummary(&sel); });
    std::string unmatched;
    if (zjqerrno == ZJQE_NO_MATCH_JOB && zjqReplyErrMsg != nullptr)
        unmatched = zjqReplyErrMsg;
    if (sum == nullptr) {
        reportEvery(queryOptions, queryOptions2);
        finish(noJobStatus());
    }
    prtJobSumTable(sum);
    std::free(sum);
    // Each name is followed by ","; a name without one ends the list.
    size_t start = 0;
    while (start < unmatched.size()) {
        size_t comma = unmatched.find(',', start);
        if (comma == std::string::npos)
            break;
        std::string name = unmatched.substr(start, comma - start);
        prtNameNotFound(name.c_str(), jobName, userName, queueName, hostList, queryOptions,
                        appProfile, jobDescription, queryOptions2);
        start = comma + 1;
    }
    return 0;
}

// Fetches the analytics figures of a record that is about to be printed.
void fetchFigures(const jobInfoRec *job, bool energy, bool io) {
    if (energy && isExclusiveJob(job) && !(job->status & 0x200))
        currentJobEnergy = getJobEnergy(job, vtgHost, vtgPort, vtgUrl);
    if (io && (job->status & (JOB_STAT_RUN | JOB_STAT_SSUSP | JOB_STAT_USUSP)))
        currentJobIO = getJobStorageIO(job, vtgHost, &vtgPort, vtgUrl);
}

void releaseFigures() {
    std::free(currentJobEnergy);
    currentJobEnergy = nullptr;
    freeJobIOInfo(currentJobIO);
    currentJobIO = nullptr;
}

void closeAnalyticsChannel() {
    if (vtgChannel >= 0) {
        chanClose_(vtgChannel);
        vtgChannel = -1;
    }
}

flexColumnSet flexColumns;

void printSelectiveRecord(jobInfoRec *job) {
    if (outputFormat == nullptr) {
        displayJobs(job, nullptr, nullptr, queryOptions, displayMode, queryOptions2);
        return;
    }
    fetchFigures(job, run.energyWanted, run.ioWanted);
    if (jsonMode == MODE_JSON && !oConflictFlag) {
        json_object *obj = displayJobs_CJSON(job, flexColumns.data(), flexColumns.count());
        if (obj != nullptr)
            holdJsonRecord(obj);
    } else {
        display_flexibleOutput(job, flexColumns.data(), flexColumns.count());
    }
    releaseFigures();
}

void checkDisplayUnit() {
    const char *unit = param(BT_ZJQ_UNIT_FOR_JOBS_DISPLAY);
    int index = 0;
    if (unit != nullptr && getUnitIndex(unit, &index) < 0) {
        std::fputs(
            "The specified unit of the <ZJQ_UNIT_FOR_JOBS_DISPLAY> parameter is incorrect. "
            "You can use the following units: KB (or K), MB (or M), GB (or G), TB (or T), "
            "PB (or P), EB (or E), ZB (or Z), S.\n",
            stderr);
        finish(EXIT_FAIL);
    }
}

int closingStretch();

// The selective path: only the fields the output needs.
int selectivePath() {
    jobQueryCond sel = makeSelection();
    sel.options = 0;
    sel.user = nullptr;
    int fieldFlags[JOB_FIELD_COUNT] = {};
    if (outputFormat != nullptr) {
        checkDisplayUnit();
        if (parseFlexibleFormat(outputFormat, noHeaderFlag, &flexColumns) < 0)
            finish(EXIT_FAIL);
        jobQueryClusterName = qwz_getclustername();
        fieldFlags[0] = fieldFlags[7] = fieldFlags[8] = 1;
        for (const flexOutputColumn &column : flexColumns.columns) {
            const flexOutputField *field = column.field;
            if (field == nullptr)
                continue;
            if (field->setRequestField != nullptr)
                field->setRequestField(fieldFlags);
            if (field->fieldId == COLUMN_ENERGY)
                run.energyWanted = true;
            if (field->fieldId == COLUMN_HVFSIO)
                run.ioWanted = true;
        }
        if (fieldFlags[FIELD_EXTENDED])
            sel.reasonLevel = 1;
    }

    jobInfoQueryReq req{};
    char *extra = nullptr;
    if (BuildQueryReq(&req, userName, queryOptions, &sel, &extra, fieldFlags, JOB_FIELD_COUNT,
                      queryOptions2) < 0) {
        std::perror("BuildQueryReq");
        freeJobQueryReq(&req);
        std::free(extra);
        return EXIT_FAIL;
    }
    if (queryOptions & QO_IN_BATCH_JOB)
        addIdValuePair(&req.extValues, EXT_NONINTERACT, "noninteract");

    jobInfoHeadGrpReply *handle = nullptr;
    zjqerrno = checkJobQueryReq(&sel);
    if (zjqerrno == 0) {
        static std::uint32_t site;
        handle = timedCall(0, &site, "zjq_queryjobinfo_ext",
                           [&] { return zjq_queryjobinfo_ext(&req, extra); });
    }
    if (outputFormat != nullptr && zjqerrno == 0 && handle != nullptr) {
        const int supported = handle->numJobFields;
        if (supported == 0) {
            std::fputs(
                "The master host is using an old version of ZQV that does not support "
                "customized vqshow output.\n",
                stderr);
            finish(EXIT_FAIL);
        }
        if (supported < JOB_FIELD_COUNT &&
            hasUnsupportedField(req.numFields, req.fields, supported) == 1) {
            char *names = getUnsupportKeyword(flexColumns.data(), flexColumns.count(), supported);
            std::fprintf(stderr,
                         "The master host is using an old version of ZQV that does not support "
                         "the requested fields: %s.\n",
                         orEmpty(names));
            std::free(names);
            finish(EXIT_FAIL);
        }
    }
    std::free(extra);

    if (handle == nullptr) {
        reportEvery(queryOptions, queryOptions2);
        freeJobQueryReq(&req);
        return EXIT_FAIL;
    }
    jobInfoHead *head = handle->head;
    if (head == nullptr || head->numJobs < 1) {
        zjqerrno = ZJQE_NO_JOB;
        reportEvery(queryOptions, queryOptions2);
        zjq_closejobinfo();
        freeJobQueryReq(&req);
        writeJsonDocument(numJobArgs);
        finish(noJobStatus());
    }

    int remaining = head->numJobs;
    jobQueryReplyHead = head;
    int more = 1;
    while (more) {
        static std::uint32_t site;
        jobInfoRec *job = timedCall(0, &site, "zjq_fetchjobinfo_ext", [&] {
            return zjq_fetchjobinfo_ext(&more, req.numFields, req.fields, req.queryText, handle);
        });
        if (job == nullptr) {
            reportEvery(queryOptions, queryOptions2);
            writeJsonDocument(numJobArgs);
            finish(EXIT_FAIL);
        }
        if (numJobArgs > 0 && matchJobArgs(job, jobArgClusters) != 0)
            continue;
        if (handle->numJobFields == 0 && (queryOptions & QO_EXCEPTION) &&
            !(job->exceptMask & 0x10000)) {
            if (--remaining == 0) {
                zjqerrno = ZJQE_NO_JOB;
                reportEvery(queryOptions, queryOptions2);
            }
            continue;
        }
        if (!isJobVisible(job->user)) {
            if (numJobArgs > 0) {
                zjqerrno = ZJQE_NO_JOB;
                reportJob(job->jobId, nullptr, queryOptions, queryOptions2);
            }
            continue;
        }
        printSelectiveRecord(job);
        run.printed++;
        run.printedAny = true;
    }
    run.savedPrinted = run.printed;
    zjq_closejobinfo();
    jobQueryReplyHead = nullptr;
    freeJobQueryReq(&req);
    closeAnalyticsChannel();
    return closingStretch();
}

// Frees the classic request's extension list and its empty-text members.
struct ClassicRequest {
    jobQueryReq req{};
    ~ClassicRequest() { freeIdValueList(&req.extValues); }
};

char emptyText[1] = "";

char *textOf(char *s) {
    return s != nullptr ? s : emptyText;
}

// The classic request, with the extension keys of the classic and -psum
// paths.
void buildClassicRequest(jobQueryReq &req) {
    req.options = hvMaskedOptions >= 0 ? hvMaskedOptions : queryOptions;
    req.jobName = textOf(jobName);
    req.userName = textOf(userName);
    req.jobId = singleJobId;
    req.queue = textOf(queueName);
    req.hosts = textOf(hostList);
    req.application = textOf(appProfile);
    req.jobDescription = textOf(jobDescription);
    req.rsvId = textOf(advRsvName);
    req.options2 = queryOptions2;
    req.reasonLevel = pendReasonLevel;
    req.clusterName = numJobArgs > 0 ? textOf(jobArgClusters[0]) : emptyText;
    if (numJobArgs == 0) {
        req.jobGroup = textOf(jobGroup);
        req.projectName = textOf(projectName);
        req.serviceClass = textOf(serviceClass);
        req.licenseProject = textOf(licenseProject);
    } else {
        req.jobGroup = req.projectName = req.serviceClass = req.licenseProject = emptyText;
    }
    if ((queryOptions2 & QO2_RUSAGE) && rusageFilter != nullptr && rusageFilter[0] != '\0')
        addIdValuePairIfSet(&req.extValues, EXT_RUSAGE, rusageFilter);
    if (singleJobId == 0 && numJobArgs >= 2) {
        std::string ids;
        std::string clusters;
        for (int i = 0; i < numJobArgs; ++i) {
            ids += llongToStr(jobArgIds[i]);
            ids += ',';
            clusters += orEmpty(jobArgClusters[i]);
            clusters += ',';
        }
        addIdValuePair(&req.extValues, EXT_JOB_IDS, ids.c_str());
        addIdValuePair(&req.extValues, EXT_CLUSTERS, clusters.c_str());
    }
    addIdValuePair(&req.extValues, EXT_AFFINITY, affinityFlag ? "affinity" : "");
    addIdValuePair(&req.extValues, EXT_DATA, dataFlag || portalMode == MODE_PORTAL ? "data" : "");
    if (portalMode == MODE_PORTAL) {
        dataFlag = 1;
        publishDisplayOptions();
    }
    addIdValuePair(&req.extValues, EXT_EST_TIME, estimatedTimeFlag ? "estTime" : "");
}

// -psum: the pending-reason summary.
int pendSummaryPath(ClassicRequest &classic) {
    if (param(BT_ZJQ_API_RECVTIMEOUT) != nullptr && recvTimeout < 60)
        recvTimeout = 60;
    zjqerrno = 0;
    static std::uint32_t site;
    pendReasonSummary *sum = timedCall(0, &site, "zjq_jobpendingsummary",
                                       [&] { return zjq_jobpendingsummary(&classic.req); });
    freeIdValueList(&classic.req.extValues);
    if (sum != nullptr) {
        prtPendReasonSummary(sum, pendReasonLevel, hostList);
        releaseJsonDocument();
        return 0;
    }
    reportEvery(queryOptions, queryOptions2);
    writeJsonDocument(numJobArgs);
    finish(noJobStatus());
}

// Appends a job ID to one of the -sprun/-mr lists, growing it as needed.
void appendMissing(std::int64_t **list, int *count, int *size, std::int64_t jobId) {
    if (*count >= *size) {
        const int newSize = *size + *size + 1000;
        auto *grown = static_cast<std::int64_t *>(
            std::realloc(*list, static_cast<size_t>(newSize) * sizeof(std::int64_t)));
        if (grown == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.", "main", "realloc");
            finish(EXIT_FAIL);
        }
        *list = grown;
        *size = newSize;
    }
    (*list)[(*count)++] = jobId;
}

// 1 when the job or its array is one of the job-ID arguments.
bool isArgumentJob(std::int64_t jobId) {
    const std::int64_t number = jobIdNumber(jobId);
    for (int i = 0; i < numJobArgs; ++i) {
        if (jobArgIds[i] == jobId || jobArgIds[i] == number)
            return true;
    }
    return false;
}

// The -sprun and -mr checks: false when the record is not to be printed.
bool passesTaskChecks(const jobInfoRec *job) {
    if (queryOptions & QO_SPROW) {
        int pend = 0, running = 0, done = 0, exited = 0;
        if (sumTaskStatus(job, &pend, &running, &done, &exited) == 0) {
            if (isArgumentJob(job->jobId)) {
                appendMissing(&noSprunJobs, &numNoSprunJobs, &sizeNoSprunJobs, job->jobId);
                run.sprunSeen = true;
            }
            return false;
        }
        run.sprunSeen = true;
    }
    if (queryOptions2 & QO2_MAPREDUCE) {
        if (isMapReduceJob(job) == 0) {
            if (isArgumentJob(job->jobId)) {
                appendMissing(&noMrJobs, &numNoMrJobs, &sizeNoMrJobs, job->jobId);
                run.mrSeen = true;
            }
            return false;
        }
        run.mrSeen = true;
    }
    return true;
}

void reportEligibleSplit(int extraFlag) {
    zjqerrno = ZJQE_NO_JOB;
    reportJob(jobIdNumber(singleJobId), nullptr, queryOptions, queryOptions2 | extraFlag);
}

// The eligibility headers of -pei before a printed record.
void printEligibilityHeaders(const jobInfoRec *job) {
    if (job->pendState == 0) {
        if (!run.eligibleHeader) {
            std::fputs(run.printed == 0 ? "Jobs eligible for scheduling:\n"
                                        : "\nJobs eligible for scheduling:\n",
                       stdout);
            run.eligibleHeader = true;
            jobListRearmHeader(0);
        }
    } else if (job->pendState > 0) {
        if (!run.eligibleHeader) {
            std::fputs(run.notPendingHeader ? "\nJobs eligible for scheduling:\n"
                                            : "Jobs eligible for scheduling:\n",
                       stdout);
            run.eligibleHeader = true;
            jobListRearmHeader(0);
            reportEligibleSplit(QO2_ELIGIBLE);
        }
        if (!run.ineligibleHeader) {
            std::fputs("\nJobs ineligible for scheduling:\n", stdout);
            run.ineligibleHeader = true;
            jobListRearmHeader(1);
        }
    } else if (!run.notPendingHeader) {
        std::fputs("Jobs not pending:\n", stdout);
        run.notPendingHeader = true;
    }
}

void printClassicRecord(jobInfoRec *job, jobInfoHead *printHead, jobInfoHeadGrpReply *cell,
                        std::int64_t planTime) {
    if (portalMode == MODE_PORTAL) {
        prtJobKeyValue(job, printHead, cpuFactorArg);
    } else if (displayMode == DISP_LONG) {
        if (run.printed > 0)
            prtLine(
                "------------------------------------------------------------------------------"
                "\n");
        if (queryOptions & QO_PEND_JOBS) {
            prtJobLongFormat(job, printHead, cpuFactorArg, trackEligiblePendInfo, pendReasonLevel,
                             planTime);
        } else {
            fetchFigures(job, (vtgFunctions & VTG_ENERGY) != 0, (vtgFunctions & VTG_HVFSIO) != 0);
            prtJobLongFormat(job, nullptr, cpuFactorArg, trackEligiblePendInfo, pendReasonLevel,
                             planTime);
            releaseFigures();
        }
    } else {
        if (eligibilitySplit != 0 && trackEligiblePendInfo)
            printEligibilityHeaders(job);
        displayJobs(job, printHead, cell, queryOptions, displayMode, queryOptions2);
    }
}

// The classic path: whole job records.
int classicPath(ClassicRequest &classic) {
    if (queryOptions2 & QO2_PRIO) {
        addIdValuePair(&classic.req.extValues, EXT_PRIO, "prio");
        priorityFlag = 1;
    } else {
        addIdValuePair(&classic.req.extValues, EXT_PRIO, "");
    }
    static std::uint32_t openSite;
    jobInfoHeadGrpReply *cell = timedCall(0, &openSite, "zjq_openjobinfo_req",
                                          [&] { return openJobInfoCell(&classic.req); });
    freeIdValueList(&classic.req.extValues);

    jobInfoHead *replyHead = cell != nullptr ? cell->head : nullptr;
    jobInfoHead *printHead = condensedHostGroups == 0 ? replyHead : nullptr;
    const bool failed = condensedHostGroups != 0 ? cell == nullptr : printHead == nullptr;
    if (failed || replyHead == nullptr) {
        reportEveryPlain();
        writeJsonDocument(numJobArgs);
        finish(noJobStatus());
    }
    const std::int64_t planTime =
        replyHead->plan != nullptr ? static_cast<std::int64_t>(replyHead->plan->planTime) : 0;
    jobQueryReplyHead = replyHead;
    jobQueryClusterName = qwz_getclustername();

    const int numJobs = replyHead->numJobs;
    if (jobInfoTimeout > 0) {
        setSigHandlerStub(SIG_ALARM_LOCAL, jobInfoTimeoutHandler);
        nt::alarm(static_cast<unsigned>(jobInfoTimeout));
    }
    queryOptions &= ~QO_SHORT_DISP;
    if (eligibilitySplit != 0) {
        fetchTrackEligiblePendInfo();
        publishDisplayOptions();
    }

    for (int i = 0; i < numJobs; ++i) {
        static std::uint32_t readSite;
        jobInfoRec *job = timedCall(0, &readSite, "zjq_readjobinfo_cond",
                                    [&] { return zjq_readjobinfo_cond(nullptr, cell); });
        if (job == nullptr) {
            reportEvery(queryOptions, queryOptions2);
            writeJsonDocument(numJobArgs);
            finish(EXIT_FAIL);
        }
        if (isLargeClusterMode() && !clusterNameFlag && job->clusterName != nullptr)
            job->clusterName[0] = '\0';
        if (hvMaskedOptions >= 0) {
            maskProvisioningStatus(job);
            if (((queryOptions & QO_PEND_JOBS) && (job->status & JOB_STAT_RUN)) ||
                ((queryOptions & QO_RUN_JOBS) && (job->status & JOB_STAT_PEND)))
                continue;
        }
        if ((queryOptions & QO_FORWARDED) && (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT)))
            continue;
        if (numJobArgs > 0 && matchJobArgs(job, jobArgClusters) != 0)
            continue;
        if (!isJobVisible(job->user)) {
            if (numJobArgs > 0) {
                zjqerrno = ZJQE_NO_JOB;
                reportJob(job->jobId, nullptr, queryOptions, queryOptions2);
            }
            continue;
        }
        if (!passesTaskChecks(job))
            continue;
        if (printGroupHeaders) {
            if (displayMode == DISP_LONG)
                prtGroupHeaderLong(job);
            else
                prtGroupHeaderShort(job, displayMode);
        }
        if (job->recordType == JOB_RECORD_GROUP)
            continue;
        printClassicRecord(job, printHead, cell, planTime);
        run.printed++;
        run.printedAny = true;
    }

    if (eligibilitySplit != 0 && trackEligiblePendInfo && portalMode != MODE_PORTAL &&
        displayMode != DISP_LONG) {
        if (!run.eligibleHeader) {
            std::fputs("\nJobs eligible for scheduling:\n", stdout);
            run.eligibleHeader = true;
            reportEligibleSplit(QO2_ELIGIBLE);
        }
        if (!run.ineligibleHeader) {
            std::fputs("\nJobs ineligible for scheduling:\n", stdout);
            run.ineligibleHeader = true;
            reportEligibleSplit(QO2_INELIGIBLE);
        }
    }
    if (displayMode == DISP_LONG)
        prtLine("\n");
    static std::uint32_t closeSite;
    timedCall(0, &closeSite, "zjq_closejobinfo", [] { zjq_closejobinfo(); });
    jobQueryReplyHead = nullptr;
    closeAnalyticsChannel();
    return closingStretch();
}

// The "No ... found" lines of a run without job-ID arguments that printed
// nothing, by project, job group, service class and license project.
void reportEmptyFilters() {
    const char *q = (queryOptions & QO_FORWARDED) ? " forwarded" : "";
    const bool wl = (queryOptions & QO_TIME_LEFT) != 0;
    const bool sprun = (queryOptions & QO_SPROW) != 0;
    const bool mr = (queryOptions2 & QO2_MAPREDUCE) != 0;
    std::string msg;
    char buf[8192];
    auto lead = [&](const char *where) {
        if (wl)
            std::snprintf(buf, sizeof buf, "No%s running or suspended job found%s", q, where);
        else if (sprun)
            std::snprintf(buf, sizeof buf,
                          "No Spoolrun job found or no Spoolrun job information for jobs%s", where);
        else if (mr)
            std::snprintf(buf, sizeof buf,
                          "No MapReduce job found or there is no MapReduce information for jobs%s",
                          where);
        else
            std::snprintf(buf, sizeof buf, "No%s job found%s", q, where);
        return std::string(buf);
    };
    auto inWhat = [&](const char *what, const char *value) {
        std::snprintf(buf, sizeof buf, " in %s %s", what, value);
        return std::string(buf);
    };
    if (projectName != nullptr)
        msg = lead(inWhat("project", projectName).c_str());
    if (jobGroup != nullptr) {
        msg += msg.empty() ? lead("") : std::string(" and");
        msg += inWhat("job group", jobGroup);
    }
    if (serviceClass != nullptr) {
        if (!msg.empty()) {
            msg += " and";
        } else if (sprun || mr) {
            msg = lead("");
        } else {
            msg = "No job found";
        }
        msg += inWhat("service class", serviceClass);
    }
    if (licenseProject != nullptr) {
        if (!msg.empty()) {
            msg += " and" + inWhat("license project", licenseProject);
        } else {
            const bool plain = !sprun && !mr;
            if (plain)
                std::snprintf(buf, sizeof buf, "No%s job found in license project %s", q,
                              licenseProject);
            msg =
                plain ? std::string(buf) : lead(inWhat("license project", licenseProject).c_str());
        }
    }
    if (!msg.empty())
        std::fprintf(stderr, "%s\n", msg.c_str());
    else if (sprun && !run.sprunSeen)
        std::fputs("No Spoolrun job found or no Spoolrun job information for jobs\n", stderr);
    else if (mr && !run.mrSeen)
        std::fputs("No MapReduce job found or there is no MapReduce information for jobs\n",
                   stderr);
    const char *secure = jobQueryCmdParams[JQP_SECURE_JOBINFO_USERS].value;
    if (secure != nullptr && secure[0] != '\0')
        std::fprintf(stderr, "No%s job found \n", q);
}

// The end of the record paths.
int closingStretch() {
    if (hvMaskedOptions >= 0 && !run.printedAny && queryOptions != hvMaskedOptions) {
        zjqerrno = ZJQE_NO_JOB;
        reportJob(singleJobId, nullptr, queryOptions, queryOptions2);
        if (jsonMode != MODE_JSON)
            finish(0);
    }
    if (jobInfoTimeout > 0)
        nt::alarm(0);
    if (numJobArgs > 0 && (queryOptions & QO_SPROW)) {
        zjqerrno = ZJQE_NO_JOB;
        for (int i = 0; i < numNoSprunJobs; ++i)
            reportJob(noSprunJobs[i], nullptr, queryOptions, queryOptions2);
    }
    if (numJobArgs > 0 && (queryOptions2 & QO2_MAPREDUCE)) {
        zjqerrno = ZJQE_NO_JOB;
        for (int i = 0; i < numNoMrJobs; ++i)
            reportJob(noMrJobs[i], nullptr, queryOptions, queryOptions2);
    }
    if ((queryOptions & QO_ALL_JOBS) && (queryOptions & QO_FORWARDED) && !run.printedAny &&
        numJobArgs == 0) {
        zjqerrno = ZJQE_NO_JOB;
        reportJob(singleJobId, nullptr, queryOptions, queryOptions2);
    }
    if (numJobArgs > 0) {
        zjqerrno = ZJQE_NO_JOB;
        bool anyMissing = false;
        for (int i = 0; i < numJobArgs; ++i) {
            if (jobArgMatches[i] < 1) {
                reportJob(jobArgIds[i], jobArgClusters[i], queryOptions & ~QO_SPROW,
                          queryOptions2 & ~QO2_MAPREDUCE);
                anyMissing = true;
            }
        }
        if (anyMissing) {
            writeJsonDocument(numJobArgs);
            finish(EXIT_FAIL);
        }
    }
    if (numJobArgs == 0 && !run.printedAny) {
        if (run.sprunSeen)
            finish(EXIT_FAIL);
        reportEmptyFilters();
    }
    if (run.printedAny) {
        writeJsonDocument(run.printed);
        return 0;
    }
    writeJsonDocument(run.printed);
    finish(0);
}

// Clears the selective path when the output needs whole records; some
// conditions also change the run state.
void chooseQueryKind() {
    useSelectiveQuery = 1;
    const int classicBits = QO_SPROW | QO_ARRAY_SUMMARY | QO_APS | QO_ARRAY_OR_R | QO_TIME_LEFT |
                            QO_FINISH_TIME | QO_PERCENT;
    if (queryOptions & classicBits)
        useSelectiveQuery = 0;
    if (queryOptions2 & (QO2_MAPREDUCE | QO2_PRIO | QO2_PLAN))
        useSelectiveQuery = 0;
    if (outputFormat == nullptr &&
        (queryOptions & (QO_PEND_JOBS | QO_SUSP_JOBS | QO_EXCEPTION | QO_FORWARDED)))
        useSelectiveQuery = 0;
    if (outputFormat == nullptr && (nGivenFlag || cpuFactorArg != -1)) {
        useSelectiveQuery = 0;
        displayMode = DISP_LONG;
        queryOptions |= QO_LONG_RECORD;
    }
    if (displayMode == DISP_LONG || wGivenFlag)
        useSelectiveQuery = 0;
    if (dataFlag || portalMode == MODE_PORTAL)
        useSelectiveQuery = 0;
    if (isYAnyCase(param(BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME))) {
        useSelectiveQuery = 0;
        hvMaskedOptions = queryOptions | ((queryOptions & QO_PEND_JOBS) ? QO_RUN_JOBS : 0);
    }
}

}  // namespace

int runJobQueries(int argc, char **argv) {
    (void)argc;
    if (argv != nullptr && argv[0] != nullptr)
        cmdName = argv[0];
    publishDisplayOptions();
    if (queryOptions2 & (QO2_ENV | QO2_SCRIPT))
        return scriptEnvPath();
    if (displayMode == DISP_SUMMARY)
        return summaryPath();

    makeJsonDocument();
    chooseQueryKind();
    publishDisplayOptions();
    if (useSelectiveQuery)
        return selectivePath();

    ClassicRequest classic;
    buildClassicRequest(classic.req);
    if (displayMode == DISP_PEND_SUMMARY)
        return pendSummaryPath(classic);
    return classicPath(classic);
}
