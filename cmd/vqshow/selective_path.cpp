// The selective query of vqshow: only the fields the output needs, for the built-in lists and the
// custom columns.
#include "cmd/vqshow/selective_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/comm/channel.h"
#include "baselib/runtime/or_empty.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/server_conn.h"
#include "cmd/vqshow/analytics_service.h"
#include "cmd/vqshow/batch_param_values.h"
#include "cmd/vqshow/closing_stretch.h"
#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/job_filter.h"
#include "cmd/vqshow/not_found_reports.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "cmd/vqshow/query_paths.h"
#include "cmd/vqshow/query_requests.h"
#include "cmd/vqshow/run_counters.h"
#include "cmd/vqshow/run_options.h"

namespace qpath {

namespace {

flexColumnSet flexColumns;

void printSelectiveRecord(const RunOptions &o, const RunCounters &run, jobInfoRec *job) {
    if (o.outputFormat == nullptr) {
        displayJobs(job, nullptr, nullptr, o.queryOptions, o.display.displayMode, o.queryOptions2);
        return;
    }
    fetchFigures(job, run.energyWanted, run.ioWanted);
    if (o.display.jsonMode == MODE_JSON && !o.display.oConflictFlag) {
        holdJsonColumns(job, flexColumns);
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

}  // namespace

int selectivePath(const RunOptions &o, RunCounters &run, PrinterState &printers) {
    jobQueryCond sel = makeSelection(o);
    sel.options = 0;
    sel.user = nullptr;
    int jobInfoFieldFlags[JOB_FIELD_COUNT] = {};
    if (o.outputFormat != nullptr) {
        checkDisplayUnit();
        if (parseFlexibleFormat(o.outputFormat, o.display.noHeaderFlag, &flexColumns) < 0)
            finish(EXIT_FAIL);
        printers.jobQueryClusterName = qwz_getclustername();
        jobInfoFieldFlags[0] = jobInfoFieldFlags[7] = jobInfoFieldFlags[8] = 1;
        for (const flexOutputColumn &column : flexColumns.columns) {
            const flexOutputField *field = column.field;
            if (field == nullptr)
                continue;
            if (field->setRequestField != nullptr)
                field->setRequestField(jobInfoFieldFlags);
            if (field->fieldId == COLUMN_ENERGY)
                run.energyWanted = true;
            if (field->fieldId == COLUMN_HVFSIO)
                run.ioWanted = true;
        }
        if (jobInfoFieldFlags[FIELD_EXTENDED])
            sel.reasonLevel = 1;
    }

    jobInfoQueryReq req{};
    char *extra = nullptr;
    if (BuildQueryReq(&req, o.userName, o.queryOptions, &sel, &extra, jobInfoFieldFlags,
                      JOB_FIELD_COUNT, o.queryOptions2) < 0) {
        std::perror("BuildQueryReq");
        freeJobQueryReq(&req);
        std::free(extra);
        return EXIT_FAIL;
    }
    if (o.queryOptions & QO_IN_BATCH_JOB)
        addIdValuePair(&req.extValues, EXT_NONINTERACT, "noninteract");

    jobInfoHeadGrpReply *handle = nullptr;
    zjqerrno = checkJobQueryReq(&sel);
    if (zjqerrno == 0) {
        static std::uint32_t site;
        handle = timedCall(0, &site, "zjq_queryjobinfo_ext",
                           [&] { return zjq_queryjobinfo_ext(&req, extra); });
    }
    if (o.outputFormat != nullptr && zjqerrno == 0 && handle != nullptr) {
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
        reportEvery(o, o.queryOptions, o.queryOptions2);
        freeJobQueryReq(&req);
        return EXIT_FAIL;
    }
    jobInfoHead *head = handle->head;
    if (head == nullptr || head->numJobs < 1) {
        zjqerrno = ZJQE_NO_JOB;
        reportEvery(o, o.queryOptions, o.queryOptions2);
        zjq_closejobinfo();
        freeJobQueryReq(&req);
        writeDocument(o, run, o.numJobArgs);
        finish(noJobStatus(o));
    }

    // Without a list of users who see every job, each caller sees them all.
    const bool allShown = o.secureJobInfoUsers == nullptr || o.secureJobInfoUsers[0] == '\0';
    int remaining = head->numJobs;
    printers.jobQueryReplyHead = head;
    int more = 1;
    while (more) {
        static std::uint32_t site;
        jobInfoRec *job = timedCall(0, &site, "zjq_fetchjobinfo_ext", [&] {
            return zjq_fetchjobinfo_ext(&more, req.numFields, req.fields, req.queryText, handle);
        });
        if (job == nullptr) {
            reportEvery(o, o.queryOptions, o.queryOptions2);
            writeDocument(o, run, o.numJobArgs);
            finish(EXIT_FAIL);
        }
        if (o.numJobArgs > 0 && matchJobArgs(job, o.jobArgClusters, o, run.argMatches.data()) != 0)
            continue;
        if (handle->numJobFields == 0 && (o.queryOptions & QO_EXCEPTION) &&
            !(job->exceptMask & 0x10000)) {
            if (--remaining == 0) {
                zjqerrno = ZJQE_NO_JOB;
                reportEvery(o, o.queryOptions, o.queryOptions2);
            }
            continue;
        }
        if (!allShown && !isShownToCaller(o, job))
            continue;
        printSelectiveRecord(o, run, job);
        run.printed++;
        run.printedAny = true;
    }
    run.savedPrinted = run.printed;
    zjq_closejobinfo();
    printers.jobQueryReplyHead = nullptr;
    freeJobQueryReq(&req);
    closeAnalyticsChannel();
    return closingStretch(o, run);
}

}  // namespace qpath
