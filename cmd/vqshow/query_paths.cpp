// The choice of vqshow's query path and the check of the fields the master
// supports.
#include "cmd/vqshow/query_paths.h"

#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/batch_param_values.h"
#include "cmd/vqshow/classic_path.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/pend_summary_path.h"
#include "cmd/vqshow/query_requests.h"
#include "cmd/vqshow/run_counters.h"
#include "cmd/vqshow/run_options.h"
#include "cmd/vqshow/script_env_path.h"
#include "cmd/vqshow/selective_path.h"
#include "cmd/vqshow/summary_path.h"

int hasUnsupportedField(int count, const int *fields, int supported) {
    if (count <= 0 || supported <= 0 || fields == nullptr)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (fields[i] >= supported)
            return 1;
    }
    return 0;
}

using namespace qpath;

namespace {

// true for the selective path; false when the output needs whole records.
// Some of these conditions also change the options: -N without a format
// turns on the long display, and the hypervisor-name switch takes the
// masked option word.
bool chooseQueryKind(RunOptions &o) {
    bool selective = true;
    const int classicBits = QO_SPROW | QO_ARRAY_SUMMARY | QO_APS | QO_ARRAY_OR_R | QO_TIME_LEFT |
                            QO_FINISH_TIME | QO_PERCENT;
    if (o.queryOptions & classicBits)
        selective = false;
    if (o.queryOptions2 & (QO2_MAPREDUCE | QO2_PRIO | QO2_PLAN))
        selective = false;
    if (o.outputFormat == nullptr &&
        (o.queryOptions & (QO_PEND_JOBS | QO_SUSP_JOBS | QO_EXCEPTION | QO_FORWARDED)))
        selective = false;
    if (o.outputFormat == nullptr && (o.nGivenFlag || o.display.cpuFactorArg != -1)) {
        selective = false;
        o.display.displayMode = DISP_LONG;
        o.queryOptions |= QO_LONG_RECORD;
    }
    if (o.display.displayMode == DISP_LONG || o.display.wGivenFlag)
        selective = false;
    if (o.display.dataFlag || o.display.portalMode == MODE_PORTAL)
        selective = false;
    if (isYAnyCase(param(BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME))) {
        selective = false;
        o.hvMaskedOptions = o.queryOptions | ((o.queryOptions & QO_PEND_JOBS) ? QO_RUN_JOBS : 0);
    }
    return selective;
}

}  // namespace

int runJobQueries(int argc, char **argv, RunOptions &opts) {
    (void)argc;
    const char *cmd = argv != nullptr && argv[0] != nullptr ? argv[0] : "vqshow";
    RunCounters run;
    startCounters(opts, run);
    // The printers' record of the run, handed on beside its options.
    PrinterState &printers = printerState();
    publishDisplayOptions(opts, printers);
    if (opts.queryOptions2 & (QO2_ENV | QO2_SCRIPT))
        return scriptEnvPath(opts, cmd);
    if (opts.display.displayMode == DISP_SUMMARY)
        return summaryPath(opts);

    makeJsonDocument();
    const bool selective = chooseQueryKind(opts);
    publishDisplayOptions(opts, printers);
    if (selective)
        return selectivePath(opts, run, printers);

    ClassicRequest classic;
    buildClassicRequest(opts, classic.req);
    // The key:value records always carry the data requirements.
    if (opts.display.portalMode == MODE_PORTAL) {
        opts.display.dataFlag = 1;
        publishDisplayOptions(opts, printers);
    }
    if (opts.display.displayMode == DISP_PEND_SUMMARY)
        return pendSummaryPath(opts, run, classic);
    // The request keeps the short-display bit it was built with; the
    // records are printed, and the closing stretch judged, without it.
    opts.queryOptions &= ~QO_SHORT_DISP;
    if (opts.queryOptions2 & QO2_PRIO)
        opts.priorityFlag = 1;
    return classicPath(opts, run, classic, printers);
}
