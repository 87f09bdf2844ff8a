// The classic query of vqshow: whole job records for the long display, the lists, the key:value
// record and the group headers.
#include "cmd/vqshow/classic_path.h"

#include <cstdio>
#include <cstdlib>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/signals.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/analytics_service.h"
#include "cmd/vqshow/closing_stretch.h"
#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/job_filter.h"
#include "cmd/vqshow/not_found_reports.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/group_headers.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/key_value.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "cmd/vqshow/query_requests.h"
#include "cmd/vqshow/query_timeout.h"
#include "cmd/vqshow/run_counters.h"
#include "cmd/vqshow/run_options.h"
#include "cmd/vqshow/track_eligible_pend.h"
#include "winlib/posix.h"

namespace qpath {

namespace {

// 1 when the job or its array is one of the job-ID arguments.
bool isArgumentJob(const RunOptions &o, std::int64_t jobId) {
    // A plain argument covers its whole array: record 12[3] matches the arguments 12[3] and 12,
    // but not 12[4].
    const std::int64_t number = jobIdNumber(jobId);
    for (int i = 0; i < o.numJobArgs; ++i) {
        if (o.jobArgIds[i] == jobId || o.jobArgIds[i] == number)
            return true;
    }
    return false;
}

// The -sprun and -mr checks: false when the record is not to be printed.
bool passesTaskChecks(const RunOptions &o, RunCounters &run, const jobInfoRec *job) {
    // A record without task figures is dropped. If the user named the job, its ID is kept in
    // noSprunJobs so that closingStretch can report it after the listing. This check comes first,
    // so a record it drops is not tested for MapReduce.
    if (o.queryOptions & QO_SPROW) {
        int pend = 0, running = 0, done = 0, exited = 0;
        if (sumTaskStatus(job, &pend, &running, &done, &exited) == 0) {
            if (isArgumentJob(o, job->jobId)) {
                appendMissing(run.noSprunJobs, job->jobId);
                run.sprunSeen = true;
            }
            return false;
        }
        run.sprunSeen = true;
    }
    // Works like the check above, with noMrJobs and mrSeen. When both options are set a record
    // must pass both.
    if (o.queryOptions2 & QO2_MAPREDUCE) {
        if (isMapReduceJob(job) == 0) {
            if (isArgumentJob(o, job->jobId)) {
                appendMissing(run.noMrJobs, job->jobId);
                run.mrSeen = true;
            }
            return false;
        }
        run.mrSeen = true;
    }
    return true;
}

// Reports, under a header of the split, that it has no jobs. The extra flag tells reportJob which
// half is meant, and the job number is passed without its array index.
void reportEligibleSplit(const RunOptions &o, int extraFlag) {
    zjqerrno = ZJQE_NO_JOB;
    reportJob(o, jobIdNumber(o.singleJobId), nullptr, o.queryOptions, o.queryOptions2 | extraFlag);
}

// The eligibility headers of -pei before a printed record.
void printEligibilityHeaders(const RunOptions &o, RunCounters &run, const jobInfoRec *job) {
    // pendState selects the section: 0 is eligible, above 0 ineligible, below 0 not pending. Each
    // header is printed once per run, so the sections come out whole only if the records arrive in
    // the order not pending, eligible, ineligible.
    if (job->pendState == 0) {
        if (!run.eligibleHeader) {
            outPuts(run.printed == 0 ? "Jobs eligible for scheduling:\n"
                                     : "\nJobs eligible for scheduling:\n");
            run.eligibleHeader = true;
            jobListRearmHeader(0);
        }
    } else if (job->pendState > 0) {
        // The first ineligible record can arrive before any eligible one. The eligible header is
        // then printed anyway with its "none" report, so that both sections appear and in the same
        // order. With pendState -1 followed by 2, the output is the not-pending header and record,
        // the eligible header and report, then the ineligible header and record.
        if (!run.eligibleHeader) {
            outPuts(run.notPendingHeader ? "\nJobs eligible for scheduling:\n"
                                         : "Jobs eligible for scheduling:\n");
            run.eligibleHeader = true;
            jobListRearmHeader(0);
            reportEligibleSplit(o, QO2_ELIGIBLE);
        }
        if (!run.ineligibleHeader) {
            outPuts("\nJobs ineligible for scheduling:\n");
            run.ineligibleHeader = true;
            jobListRearmHeader(1);
        }
    } else if (!run.notPendingHeader) {
        outPuts("Jobs not pending:\n");
        run.notPendingHeader = true;
    }
}

// Chooses one of three forms: key:value, which wins over the display mode, the long record, or a
// list line. It reads run.printed as the number of records before this one, so the caller must
// raise the count afterwards.
void printClassicRecord(const RunOptions &o, RunCounters &run, jobInfoRec *job,
                        jobInfoHead *printHead, jobInfoHeadGrpReply *cell, std::int64_t planTime) {
    if (o.display.portalMode == MODE_PORTAL) {
        prtJobKeyValue(job, printHead, o.display.cpuFactorArg);
    } else if (o.display.displayMode == DISP_LONG) {
        // The dashed line separates records, so the first one goes without it.
        if (run.printed > 0)
            prtLine(
                "------------------------------------------------------------------------------"
                "\n");
        // Pending queries skip the analytics figures and pass the reply head to the long printer.
        // Other queries fetch the figures for this one record, pass no head, and release the
        // figures once the record is printed.
        if (o.queryOptions & QO_PEND_JOBS) {
            prtJobLongFormat(job, printHead, o.display.cpuFactorArg, trackEligiblePendInfo,
                             o.display.pendReasonLevel, planTime);
        } else {
            fetchFigures(job, (o.vtgFunctions & VTG_ENERGY) != 0,
                         (o.vtgFunctions & VTG_HVFSIO) != 0);
            prtJobLongFormat(job, nullptr, o.display.cpuFactorArg, trackEligiblePendInfo,
                             o.display.pendReasonLevel, planTime);
            releaseFigures();
        }
    } else {
        // The headers need the tracking data that classicPath fetched, and without it the list is
        // printed unsplit.
        if (o.display.eligibilitySplit != 0 && trackEligiblePendInfo)
            printEligibilityHeaders(o, run, job);
        displayJobs(job, printHead, cell, o.queryOptions, o.display.displayMode, o.queryOptions2);
    }
}

}  // namespace

// Opens the query, reads the records one at a time, filters and prints them, then leaves reports
// and status to closingStretch. The reply head stays in use by the printers during the loop, so
// the query is closed only after the last output that may need it.
int classicPath(const RunOptions &o, RunCounters &run, ClassicRequest &classic,
                PrinterState &printers) {
    if (o.queryOptions2 & QO2_PRIO) {
        addIdValuePair(&classic.req.extValues, EXT_PRIO, "prio");
    } else {
        addIdValuePair(&classic.req.extValues, EXT_PRIO, "");
    }
    static std::uint32_t openSite;
    jobInfoHeadGrpReply *cell = timedCall(0, &openSite, "zjq_openjobinfo_req",
                                          [&] { return openJobInfoCell(&classic.req); });
    // The pair was added for the open call alone, so it is released before the result is looked at
    // and no exit below has to do it.
    freeIdValueList(&classic.req.extValues);

    jobInfoHead *replyHead = cell != nullptr ? cell->head : nullptr;
    // With condensed host groups the printers get no head, although the reply has one. That is why
    // replyHead is kept apart and tested as well.
    jobInfoHead *printHead = o.condensedHostGroups == 0 ? replyHead : nullptr;
    const bool failed = o.condensedHostGroups != 0 ? cell == nullptr : printHead == nullptr;
    if (failed || replyHead == nullptr) {
        reportEveryPlain(o);
        writeDocument(o, run, o.numJobArgs);
        // finish ends the process, and the code below relies on that when it dereferences
        // replyHead.
        finish(noJobStatus(o));
    }
    const std::int64_t planTime =
        replyHead->plan != nullptr ? static_cast<std::int64_t>(replyHead->plan->planTime) : 0;
    // This is a borrowed pointer into the reply. It is cleared again after the query is closed, so
    // that no printer follows it later.
    printers.jobQueryReplyHead = replyHead;
    printers.jobQueryClusterName = qwz_getclustername();

    const int numJobs = replyHead->numJobs;
    if (o.jobInfoTimeout > 0) {
        // The handler goes in before the alarm is armed, because the default action of the alarm
        // signal would kill the process. The time limit starts after the open call, covers reading
        // and printing, and is cancelled in closingStretch.
        setSigHandlerStub(SIG_ALARM_LOCAL, jobInfoTimeoutHandler);
        nt::alarm(static_cast<unsigned>(o.jobInfoTimeout));
    }
    if (o.display.eligibilitySplit != 0) {
        fetchTrackEligiblePendInfo();
        publishDisplayOptions(o, printers);
    }

    // Without a list of users who see every job, each caller sees them all.
    const bool allShown = o.secureJobInfoUsers == nullptr || o.secureJobInfoUsers[0] == '\0';
    for (int i = 0; i < numJobs; ++i) {
        static std::uint32_t readSite;
        jobInfoRec *job = timedCall(0, &readSite, "zjq_readjobinfo_cond",
                                    [&] { return zjq_readjobinfo_cond(nullptr, cell); });
        // A null record inside the announced count is a failed read, not the end of the data.
        // Records already printed stay, and the process ends with EXIT_FAIL.
        if (job == nullptr) {
            reportEvery(o, o.queryOptions, o.queryOptions2);
            writeDocument(o, run, o.numJobArgs);
            finish(EXIT_FAIL);
        }
        // Emptying the name in the record itself is enough to keep it from everything that handles
        // the record from here on.
        if (isLargeClusterMode() && !o.display.clusterNameFlag && job->clusterName != nullptr)
            job->clusterName[0] = '\0';
        if (o.hvMaskedOptions >= 0) {
            // The state tests must stay behind this call, since they have to see the status as it
            // is after masking. A pending query then drops a record that now counts as running,
            // and a running query drops one that counts as pending.
            maskProvisioningStatus(job);
            if (((o.queryOptions & QO_PEND_JOBS) && (job->status & JOB_STAT_RUN)) ||
                ((o.queryOptions & QO_RUN_JOBS) && (job->status & JOB_STAT_PEND)))
                continue;
        }
        if ((o.queryOptions & QO_FORWARDED) && (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT)))
            continue;
        // The matches noted in run.argMatches are what closingStretch uses to find arguments
        // without a job. Matching runs before the permission and task checks, so a job dropped by
        // those is not reported there as unmatched.
        if (o.numJobArgs > 0 && matchJobArgs(job, o.jobArgClusters, o, run.argMatches.data()) != 0)
            continue;
        if (!allShown && !isShownToCaller(o, job))
            continue;
        if (!passesTaskChecks(o, run, job))
            continue;
        // Headers are printed before group records are skipped, because such a record contributes
        // its header and nothing else. It does not count as printed.
        if (o.printGroupHeaders) {
            if (o.display.displayMode == DISP_LONG)
                prtGroupHeaderLong(job);
            else
                prtGroupHeaderShort(job, o.display.displayMode);
        }
        if (job->recordType == JOB_RECORD_GROUP)
            continue;
        printClassicRecord(o, run, job, printHead, cell, planTime);
        run.printed++;
        run.printedAny = true;
    }

    // Supplies the sections that no record opened, each with its own "none" report, so a split
    // list shows both headers even when nothing matched. Key:value and long output have no such
    // sections.
    if (o.display.eligibilitySplit != 0 && trackEligiblePendInfo &&
        o.display.portalMode != MODE_PORTAL && o.display.displayMode != DISP_LONG) {
        if (!run.eligibleHeader) {
            outPuts("\nJobs eligible for scheduling:\n");
            run.eligibleHeader = true;
            reportEligibleSplit(o, QO2_ELIGIBLE);
        }
        if (!run.ineligibleHeader) {
            outPuts("\nJobs ineligible for scheduling:\n");
            run.ineligibleHeader = true;
            reportEligibleSplit(o, QO2_INELIGIBLE);
        }
    }
    if (o.display.displayMode == DISP_LONG)
        prtLine("\n");
    static std::uint32_t closeSite;
    timedCall(0, &closeSite, "zjq_closejobinfo", [] { zjq_closejobinfo(); });
    printers.jobQueryReplyHead = nullptr;
    closeAnalyticsChannel();
    return closingStretch(o, run);
}

}  // namespace qpath
