// What the command says when a query matched nothing.
#include "cmd/vqshow/output/not_found.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/hxd_exchange.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "cmd/vqshow/output/display_options.h"

namespace {

// Longest filter text and longest job or general line.
constexpr size_t kFilterMax = 255;
constexpr size_t kLineMax = 4607;

// Query option bits these messages read.
constexpr int OPT_ALL = 0x1;
constexpr int OPT_DONE = 0x2;
constexpr int OPT_PEND = 0x4;
constexpr int OPT_SUSP = 0x8;
constexpr int OPT_UNFINISHED = 0x10 | 0x20;
constexpr int OPT_RUN = 0x40;
constexpr int OPT_JGRP = 0x400;
constexpr int OPT_ARRAY = 0x1000;
constexpr int OPT_FORWARDED = 0x40000;
constexpr int OPT_RUN_OR_SUSP = 0x1C000000;
constexpr int OPT_SPOOLRUN = 0x20000000;

json_object *notFoundRecords = nullptr;

bool given(const char *s) {
    return s != nullptr && s[0] != '\0';
}

// printf into a std::string, cut to limit characters.
template <typename... Args>
std::string format(size_t limit, const char *fmt, Args... args) {
    int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n < 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(static_cast<size_t>(n) < limit ? static_cast<size_t>(n) : limit);
    return out;
}

// Appends one " <intro> <value" part; later parts start with ">," instead of
// the blank.
void addFilterPart(std::string &filter, const char *intro, const char *value) {
    filter += filter.empty() ? " " : ">, ";
    filter += intro;
    filter += " <";
    filter += value;
}

// The host value names a cluster when its first word is a known cluster.
bool namesCluster(const char *host, bool firstWordOnly) {
    std::string word(host);
    if (firstWordOnly) {
        size_t start = word.find_first_not_of(" \t");
        if (start == std::string::npos)
            return false;
        size_t end = word.find_first_of(" \t", start);
        word = word.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return qwz_isknowncluster(word.c_str()) == 1;
}

std::string filterText(const char *queue, const char *host, bool firstWordOnly,
                       const char *appProfile, const char *rsvName) {
    std::string filter;
    if (given(queue))
        addFilterPart(filter, "in queue", queue);
    if (given(host))
        addFilterPart(filter, namesCluster(host, firstWordOnly) ? "in cluster" : "on host/group",
                      host);
    if (given(appProfile))
        addFilterPart(filter, "for application profile", appProfile);
    if (given(rsvName))
        addFilterPart(filter, "or does not use the specified resevation", rsvName);
    if (!filter.empty())
        filter += ">";
    if (filter.size() > kFilterMax)
        filter.resize(kFilterMax);
    return filter;
}

struct Words {
    const char *job;    // "Job" or "Forwarded job"
    const char *state;  // "" or " forwarded"
};

Words wordsOf(int options) {
    if (options & OPT_FORWARDED)
        return {"Forwarded job", " forwarded"};
    return {"Job", ""};
}

// The line for a job name (no job ID) outside job-array mode.
std::string jobNameLine(const char *name, int options, int flags, const Words &w,
                        const std::string &filter, const char *mrText) {
    if (options & OPT_SPOOLRUN)
        return format(kLineMax,
                      "%s <%s> is not a Spoolrun job or no Spoolrun job information for job", w.job,
                      name);
    if (!(flags & NF_MAPREDUCE))
        return format(kLineMax, "%s <%s> is not found%s", w.job, name, filter.c_str());
    return format(kLineMax, mrText, w.job, name);
}

std::string arrayNameLine(const char *name, const Words &w, const std::string &filter) {
    if (std::strchr(name, '[') != nullptr)
        return format(kLineMax, "%s <%s> is not a job array", w.job, name);
    return format(kLineMax, "%s array <%s> is not found%s", w.job, name, filter.c_str());
}

const char *kMrJobText =
    "%s <%s> is not a MapReduce job or there is no MapReduce information for the job";

// One row of the "No ... job found" lines chosen by the query options.
struct OptionLine {
    int bits;
    const char *fmt;
};

// The general line of the option cases; empty when none applies.
std::string optionLine(int options, int flags, bool nameForm, const Words &w,
                       const std::string &filter) {
    const char *pending = "No pending%s job found%s";
    if (!nameForm && (flags & NF_ELIGIBLE))
        pending = "No eligible pending%s job found%s";
    else if (!nameForm && (flags & NF_INELIGIBLE))
        pending = "No ineligible pending%s job found%s";
    const OptionLine rows[] = {
        {OPT_ALL, "No%s job found%s"},
        {OPT_UNFINISHED, "No unfinished%s job found%s"},
        {OPT_DONE, "No DONE/EXIT%s job found%s"},
        {OPT_PEND, pending},
        {OPT_SUSP, "No suspended%s job found%s"},
        {OPT_RUN, "No running%s job found%s"},
        {OPT_RUN_OR_SUSP, "No running or suspended%s job found%s"},
    };
    for (const OptionLine &row : rows) {
        if (options & row.bits)
            return format(kLineMax, row.fmt, w.state, filter.c_str());
    }
    return std::string();
}

void printLines(const std::string &jobLine, const std::string &generalLine, int flags) {
    if (!jobLine.empty() && !(flags & NF_NO_JOB_MESSAGE))
        std::fprintf(stderr, "%s\n", jobLine.c_str());
    if (!generalLine.empty())
        std::fprintf(stderr, "%s\n", generalLine.c_str());
}

// A batch error that names one of the filters is reported with that value.
bool reportFilterError(const char *user, const char *queue, const char *host,
                       const char *appProfile, const char *desc) {
    const char *value = nullptr;
    if (zjqerrno == 16)  // unknown user
        value = user;
    else if (zjqerrno == ZJQE_BAD_QUEUE)
        value = queue;
    else if (zjqerrno == ZJQE_BAD_HOST || (zjqerrno >= 341 && zjqerrno <= 349))
        value = host;
    else if (zjqerrno == 255)  // application profile name is too long
        value = appProfile;
    else if (zjqerrno == ZJQE_DESC_TOO_LONG)
        value = desc;
    if (value == nullptr)
        return false;
    zjq_printerr(value);
    return true;
}

}  // namespace

void setNotFoundRecords(json_object *records) {
    notFoundRecords = records;
}

void prtJobNotFound(std::int64_t jobId, const char *jobName, const char *user, const char *queue,
                    const char *host, int options, const char *appProfile, const char *desc,
                    const char *cluster, int displayFlags, const char *resText, char **rsvName) {
    if (zjqerrno != ZJQE_NO_JOB) {
        if (!reportFilterError(user, queue, host, appProfile, desc))
            zjq_printerr(nullptr);
        return;
    }

    std::string filter =
        filterText(queue, host, true, appProfile, rsvName != nullptr ? *rsvName : nullptr);
    if (displayFlags & NF_RUSAGE) {
        filter += " that requires the resource (";
        filter += resText != nullptr ? resText : "";
        filter += ").";
    }
    const Words w = wordsOf(options);
    const bool arrayMode = (options & OPT_ARRAY) != 0;
    const bool planMode = (displayFlags & NF_PLAN) != 0;
    const bool jsonWanted = (displayFlags & NF_JSON) && !(displayFlags & NF_NO_JOB_MESSAGE);
    // The cluster name is asked for only when a cluster is given.
    const char *local = given(cluster) ? qwz_getclustername() : nullptr;
    const bool remote = given(cluster) && (local == nullptr || std::strcmp(cluster, local) != 0);

    std::string jobLine;
    std::string generalLine;
    if (jobId != 0) {
        char idText[JOBID_STR_LEN];
        jobIdToStrBuf(jobId, idText);
        int index = 0;
        unpackJobId64(jobId, nullptr, &index);
        if (arrayMode) {
            if (index != 0)
                jobLine = format(kLineMax, "%s <%s> is not a job array", w.job, idText);
            else
                jobLine =
                    format(kLineMax, "%s array <%s> is not found%s", w.job, idText, filter.c_str());
        } else if (options & OPT_SPOOLRUN) {
            jobLine = format(kLineMax,
                             "%s <%s> is not a Spoolrun job or no Spoolrun job information for job",
                             w.job, idText);
        } else if (displayFlags & NF_MAPREDUCE) {
            jobLine = format(kLineMax, kMrJobText, w.job, idText);
        } else if ((options & OPT_FORWARDED) && filter.empty()) {
            if (remote)
                jobLine =
                    format(kLineMax, "Job <%s@%s> is not in forwarded state or does not exist.",
                           idText, cluster);
            else
                jobLine = format(kLineMax, "Job <%s> is not in forwarded state or does not exist.",
                                 idText);
        } else if (remote) {
            jobLine = planMode ? format(kLineMax, "No plan found for %s <%s@%s> %s", w.job, idText,
                                        cluster, filter.c_str())
                               : format(kLineMax, "%s <%s@%s> is not found%s", w.job, idText,
                                        cluster, filter.c_str());
        } else {
            jobLine = planMode ? format(kLineMax, "No plan found for %s <%s> %s", w.job, idText,
                                        filter.c_str())
                               : format(kLineMax, "%s <%s> is not found%s", w.job, idText,
                                        filter.c_str());
        }
    } else if (given(jobName) && std::strcmp(jobName, "/") == 0 && (options & OPT_JGRP)) {
        generalLine = format(kLineMax, "%s group is not found%s", w.job, filter.c_str());
    } else if (given(jobName) && std::strcmp(jobName, "/") == 0 && arrayMode) {
        generalLine = format(kLineMax, "%s array is not found%s", w.job, filter.c_str());
    } else if (given(jobName)) {
        generalLine = arrayMode
                          ? arrayNameLine(jobName, w, filter)
                          : jobNameLine(jobName, options, displayFlags, w, filter, kMrJobText);
    } else if (given(desc)) {
        generalLine = format(kLineMax, "%s with description <%s> is not found%s", w.job, desc,
                             filter.c_str());
    } else if (options & OPT_SPOOLRUN) {
        generalLine =
            format(kLineMax, "No Spoolrun job found or no Spoolrun job information for jobs%s",
                   filter.c_str());
    } else if (displayFlags & NF_MAPREDUCE) {
        generalLine = format(
            kLineMax, "No MapReduce job found or there is no MapReduce information for jobs%s",
            filter.c_str());
    } else {
        generalLine = optionLine(options, displayFlags, false, w, filter);
        if (generalLine.empty())
            generalLine = planMode ? "No planned jobs found" : "No job found";
    }

    if (!(displayFlags & NF_JSON) || displayOptions().oConflictFlag ||
        displayOptions().noFormatFlag) {
        printLines(jobLine, generalLine, displayFlags);
        return;
    }
    // JSON output: only a job's report becomes a record; the rest is dropped.
    if (!jsonWanted || jobId == 0 || notFoundRecords == nullptr)
        return;
    json_object *obj = json_object_new_object();
    if (obj == nullptr)
        return;
    char number[16];
    int index = 0;
    std::snprintf(number, sizeof number, "%d", jobIdNumber(jobId));
    json_object_object_add(obj, "JOBID", json_object_new_string(number));
    unpackJobId64(jobId, nullptr, &index);
    if (index != 0) {
        std::snprintf(number, sizeof number, "%d", index);
        json_object_object_add(obj, "JOBINDEX", json_object_new_string(number));
    }
    json_object_object_add(obj, "ERROR", json_object_new_string(jobLine.c_str()));
    json_object_array_add(notFoundRecords, obj);
}

void prtNameNotFound(const char *jobIdText, const char *jobName, const char *user,
                     const char *queue, const char *host, int options, const char *appProfile,
                     const char *desc, int displayFlags) {
    (void)user;
    const std::string filter = filterText(queue, host, false, appProfile, nullptr);
    const Words w = wordsOf(options);
    const bool arrayMode = (options & OPT_ARRAY) != 0;

    std::string jobLine;
    std::string generalLine;
    if (given(jobIdText)) {
        jobLine = arrayMode ? arrayNameLine(jobIdText, w, filter)
                            : jobNameLine(jobIdText, options, displayFlags, w, filter, kMrJobText);
    } else if (given(jobName) && std::strcmp(jobName, "/") == 0 && (options & OPT_JGRP)) {
        generalLine = format(kLineMax, "%s group is not found%s", w.job, filter.c_str());
    } else if (given(jobName) && std::strcmp(jobName, "/") == 0 && arrayMode) {
        generalLine = format(kLineMax, "%s array is not found%s", w.job, filter.c_str());
    } else if (given(jobName)) {
        generalLine = arrayMode
                          ? arrayNameLine(jobName, w, filter)
                          : jobNameLine(jobName, options, displayFlags, w, filter,
                                        "%s <%s> is not a MapReduce job or ther is no MapReduce "
                                        "information for the job");
    } else if (given(desc)) {
        generalLine = format(kLineMax, "%s with description <%s> is not found%s", w.job, desc,
                             filter.c_str());
    } else if (options & OPT_SPOOLRUN) {
        generalLine =
            format(kLineMax, "No Spoolrun job found or no Spoolrun job information for jobs%s",
                   filter.c_str());
    } else if (displayFlags & NF_MAPREDUCE) {
        generalLine = format(
            kLineMax, "No MapReduce job found or there is no MapReduce information for jobs%s",
            filter.c_str());
    } else {
        generalLine = optionLine(options, displayFlags, true, w, filter);
        if (generalLine.empty() && (displayFlags & NF_PLAN))
            generalLine = format(kLineMax, "No planned%s jobs found%s", w.state, filter.c_str());
        if (generalLine.empty())
            generalLine = "No job found";
    }
    printLines(jobLine, generalLine, displayFlags);
}
