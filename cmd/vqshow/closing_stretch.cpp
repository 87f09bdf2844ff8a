// The end of the record paths of vqshow: the reports of what matched nothing, the JSON document and
// the exit status.
#include "cmd/vqshow/closing_stretch.h"

#include <cstdio>
#include <string>

#include "baselib/runtime/profiler.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/not_found_reports.h"
#include "cmd/vqshow/run_counters.h"
#include "cmd/vqshow/run_options.h"
#include "winlib/posix.h"

namespace qpath {

namespace {

// The "No ... found" lines of a run without job-ID arguments that printed
// nothing, by project, job group, service class and license project.
void reportEmptyFilters(const RunOptions &o, const RunCounters &run) {
    // Builds one sentence from the filters in use. Project p1 with job group /g gives "No job
    // found in project p1 and in job group /g": the first filter supplies the opening, later ones
    // add " and" plus their own part.
    const char *q = (o.queryOptions & QO_FORWARDED) ? " forwarded" : "";
    const bool wl = (o.queryOptions & QO_TIME_LEFT) != 0;
    const bool sprun = (o.queryOptions & QO_SPROW) != 0;
    const bool mr = (o.queryOptions2 & QO2_MAPREDUCE) != 0;
    std::string msg;
    char buf[8192];
    // Opens the sentence. When several options are set, time left wins over Spoolrun and Spoolrun
    // over MapReduce.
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
    // Shares buf with lead, so it must return a copy: lead receives this text as an argument while
    // it overwrites buf. Values too long for the buffer are cut off by snprintf.
    auto inWhat = [&](const char *what, const char *value) {
        std::snprintf(buf, sizeof buf, " in %s %s", what, value);
        return std::string(buf);
    };
    if (o.projectName != nullptr)
        msg = lead(inWhat("project", o.projectName).c_str());
    if (o.jobGroup != nullptr) {
        // Without a project the opening has to be made here, with no place in it, and the job
        // group follows.
        msg += msg.empty() ? lead("") : std::string(" and");
        msg += inWhat("job group", o.jobGroup);
    }
    if (o.serviceClass != nullptr) {
        if (!msg.empty()) {
            msg += " and";
        } else if (sprun || mr) {
            msg = lead("");
        } else {
            msg = "No job found";
        }
        msg += inWhat("service class", o.serviceClass);
    }
    if (o.licenseProject != nullptr) {
        if (!msg.empty()) {
            msg += " and" + inWhat("license project", o.licenseProject);
        } else {
            const bool plain = !sprun && !mr;
            if (plain)
                std::snprintf(buf, sizeof buf, "No%s job found in license project %s", q,
                              o.licenseProject);
            msg = plain ? std::string(buf)
                        : lead(inWhat("license project", o.licenseProject).c_str());
        }
    }
    // With no filter text, the Spoolrun and MapReduce lines appear only if no record of that kind
    // was noted during the run.
    if (!msg.empty())
        std::fprintf(stderr, "%s\n", msg.c_str());
    else if (sprun && !run.sprunSeen)
        std::fputs("No Spoolrun job found or no Spoolrun job information for jobs\n", stderr);
    else if (mr && !run.mrSeen)
        std::fputs("No MapReduce job found or there is no MapReduce information for jobs\n",
                   stderr);
    const char *secure = o.secureJobInfoUsers;
    if (secure != nullptr && secure[0] != '\0')
        std::fprintf(stderr, "No%s job found \n", q);
}

}  // namespace

// Runs after the last record. The steps go from specific reports to general ones, and several of
// them end the process through finish, so their order decides which messages appear and which
// status is returned.
int closingStretch(const RunOptions &o, const RunCounters &run) {
    // Applies when the masked options differ from those of the query and nothing was printed. JSON
    // mode does not stop here, because the document still has to be written further down.
    if (o.hvMaskedOptions >= 0 && !run.printedAny && o.queryOptions != o.hvMaskedOptions) {
        zjqerrno = ZJQE_NO_JOB;
        reportJob(o, o.singleJobId, nullptr, o.queryOptions, o.queryOptions2);
        if (o.display.jsonMode != MODE_JSON)
            finish(0);
    }
    // Disarms the limit set by classicPath, so that the timeout handler cannot interrupt the
    // reports below.
    if (o.jobInfoTimeout > 0)
        nt::alarm(0);
    // These are named jobs that exist but have no Spoolrun data, collected by passesTaskChecks.
    // The MapReduce block below does the same with its own list.
    if (o.numJobArgs > 0 && (o.queryOptions & QO_SPROW)) {
        zjqerrno = ZJQE_NO_JOB;
        for (std::int64_t jobId : run.noSprunJobs)
            reportJob(o, jobId, nullptr, o.queryOptions, o.queryOptions2);
    }
    if (o.numJobArgs > 0 && (o.queryOptions2 & QO2_MAPREDUCE)) {
        zjqerrno = ZJQE_NO_JOB;
        for (std::int64_t jobId : run.noMrJobs)
            reportJob(o, jobId, nullptr, o.queryOptions, o.queryOptions2);
    }
    if ((o.queryOptions & QO_ALL_JOBS) && (o.queryOptions & QO_FORWARDED) && !run.printedAny &&
        o.numJobArgs == 0) {
        zjqerrno = ZJQE_NO_JOB;
        reportJob(o, o.singleJobId, nullptr, o.queryOptions, o.queryOptions2);
    }
    if (o.numJobArgs > 0) {
        zjqerrno = ZJQE_NO_JOB;
        bool anyMissing = false;
        for (int i = 0; i < o.numJobArgs; ++i) {
            // The Spoolrun and MapReduce bits are removed so that the report speaks of a missing
            // job, not of missing task data, which the blocks above have covered.
            if (run.argMatches[i] < 1) {
                reportJob(o, o.jobArgIds[i], o.jobArgClusters[i], o.queryOptions & ~QO_SPROW,
                          o.queryOptions2 & ~QO2_MAPREDUCE);
                anyMissing = true;
            }
        }
        // One unmatched argument fails the whole run even if others were printed. With arguments
        // 12 and 99 and only job 12 found, its record is shown, 99 is reported, and the status is
        // EXIT_FAIL.
        if (anyMissing) {
            writeDocument(o, run, o.numJobArgs);
            finish(EXIT_FAIL);
        }
    }
    if (o.numJobArgs == 0 && !run.printedAny) {
        // Without job arguments the classic path sets sprunSeen only for a record that passed the
        // Spoolrun check. Reaching this point means it was dropped later, so the "No ... found"
        // text would be untrue and is left out.
        if (run.sprunSeen)
            finish(EXIT_FAIL);
        reportEmptyFilters(o, run);
    }
    if (run.printedAny) {
        writeDocument(o, run, run.printed);
        return 0;
    }
    writeDocument(o, run, run.printed);
    finish(0);
}

}  // namespace qpath
