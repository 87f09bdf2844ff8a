// The choice of vqshow's query path and the check of the fields the master
// supports.
#include "cmd/vqshow/query_paths.h"

#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/classic_path.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/pend_summary_path.h"
#include "cmd/vqshow/query_common.h"
#include "cmd/vqshow/script_env_path.h"
#include "cmd/vqshow/selective_path.h"
#include "cmd/vqshow/summary_path.h"
#include "cmd/vqshow/vqshow.h"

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
