// Start-up of vqshow: from the argument vector to the choice of a query
// path.
#include "cmd/vqshow/startup.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/invoke_cmd.h"
#include "baselib/conf/params.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "batchlib/client/vantage_conn.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/analytics_service.h"
#include "cmd/vqshow/cluster_host_option.h"
#include "cmd/vqshow/cmd_help.h"
#include "cmd/vqshow/inside_batch_job.h"
#include "cmd/vqshow/job_visibility.h"
#include "cmd/vqshow/options.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/portal.h"
#include "winlib/identity.h"

namespace {

[[noreturn]] void allocFailed(const char *call) {
    std::fprintf(stderr, "%s: %s() failed.", "main", call);
    std::exit(255);
}

// The command's own parameters: ZJQ_SECURE_JOBINFO_USERS,
// ZJQ_BLOCK_JOBINFO_TIMEOUT, then the end entry.  The values belong to the
// configuration reader and stay valid until the process ends.
enum { JQP_SECURE_JOBINFO_USERS, JQP_BLOCK_JOBINFO_TIMEOUT, JQP_COUNT };
confParamEnt jobQueryCmdParams[JQP_COUNT + 1] = {
    {"ZJQ_SECURE_JOBINFO_USERS", nullptr},
    {"ZJQ_BLOCK_JOBINFO_TIMEOUT", nullptr},
    {nullptr, nullptr},
};

const char *startupParam(int row) {
    return batchParams[row].value;
}

void setUpAnalytics(RunOptions &o) {
    if (hasQueryVtgFunction("all")) {
        o.vtgFunctions = ~0;
    } else {
        if (hasQueryVtgFunction("energy"))
            o.vtgFunctions |= VTG_ENERGY;
        if (hasQueryVtgFunction("hvfsio"))
            o.vtgFunctions |= VTG_HVFSIO;
    }
    if (!qpath::openAnalyticsService(o))
        allocFailed("calloc");
}

// Custom columns unless an option asks for a built-in display.
void chooseOutputFormat(RunOptions &o) {
    const bool builtIn = (o.queryOptions & (QO_PEND_JOBS | QO_FORWARDED | QO_SUSP_JOBS)) ||
                         (o.queryOptions2 & QO2_PLAN) || o.display.cpuFactorArg != -1 ||
                         o.display.displayMode == DISP_WIDE;
    const char *format = startupParam(BT_ZJQ_VQSHOW_FORMAT);
    if (o.outputFormat == nullptr && format != nullptr && !builtIn)
        o.outputFormat = const_cast<char *>(format);
    if (o.outputFormat == nullptr &&
        ((o.queryOptions & (QO_PEND_JOBS | QO_FORWARDED | QO_SUSP_JOBS)) ||
         o.display.cpuFactorArg != -1))
        o.display.noFormatFlag = 1;
}

void checkFormatOptions(const RunOptions &o, const char *cmd) {
    if (o.outputFormat != nullptr || o.display.oConflictFlag || o.display.noFormatFlag)
        return;
    if (o.display.jsonMode == MODE_JSON) {
        std::fprintf(stderr,
                     "%s: You cannot use the -json option when the -o option is not specified or "
                     "the ZJQ_VQSHOW_FORMAT parameter is not defined.\n",
                     cmd);
        usageExit(cmd);
    }
    if (o.display.hmsFlag) {
        std::fprintf(stderr,
                     "%s: You cannot use the -hms option when the -o option is not specified or "
                     "the ZJQ_VQSHOW_FORMAT parameter is not defined.\n",
                     cmd);
        usageExit(cmd);
    }
}

// The registered custom columns: a copy of the constant table, since
// ZJQ_JOBID_DISP_LENGTH sets the jobid column's recommended width after
// registration.
std::vector<flexOutputField> registeredFields;

void setJobIdWidth() {
    const char *len = startupParam(BT_ZJQ_JOBID_DISP_LENGTH);
    if (len == nullptr)
        return;
    for (flexOutputField &f : registeredFields) {
        if (f.fieldId == 0) {
            f.width = std::atoi(len);
            break;
        }
    }
}

void sortJobArgs(RunOptions &o) {
    o.localJobArgs = static_cast<localJobArg *>(std::malloc(o.numJobArgs * sizeof(localJobArg)));
    o.remoteJobArgs = static_cast<remoteJobArg *>(std::malloc(o.numJobArgs * sizeof(remoteJobArg)));
    if (o.localJobArgs == nullptr || o.remoteJobArgs == nullptr)
        allocFailed("malloc");
    o.singleJobId = o.numJobArgs == 1 ? o.jobArgIds[0] : 0;

    const char *local = qwz_getclustername();
    for (int i = 0; i < o.numJobArgs; ++i) {
        const char *c = o.jobArgClusters[i] != nullptr ? o.jobArgClusters[i] : "";
        if (c[0] == '\0' || (local != nullptr && std::strcmp(c, local) == 0) ||
            (o.largeClusterName != nullptr && std::strcmp(c, o.largeClusterName) == 0) ||
            clusterNamedInHostList) {
            o.localJobArgs[o.numLocalJobArgs++] = {o.jobArgIds[i], i};
        } else {
            char *copy = putstr_(c);
            if (copy == nullptr)
                allocFailed("malloc");
            o.remoteJobArgs[o.numRemoteJobArgs++] = {copy, o.jobArgIds[i], i};
        }
    }
}

void checkLengths(const RunOptions &o) {
    static const struct {
        char *RunOptions::*value;
        size_t limit;  // longest accepted
        const char *fmt;
    } limits[] = {
        {&RunOptions::projectName, 511,
         "%s: The length of the project name cannot exceed 511 characters.\n"},
        {&RunOptions::serviceClass, 59, "%s: service_class_name is too long.\n"},
        {&RunOptions::licenseProject, 2047, "%s: licenseProject is too long.\n"},
        {&RunOptions::jobGroup, 511, "%s: jobGroup is too long.\n"},
    };
    for (const auto &l : limits) {
        const char *value = o.*l.value;
        if (value != nullptr && std::strlen(value) > l.limit) {
            std::fprintf(stderr, l.fmt, value);
            std::exit(255);
        }
    }
}

}  // namespace

int pendReasonLevelOf(const char *text) {
    if (text == nullptr)
        return 0;
    int level = 0;
    const char *end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, level);
    if (ec != std::errc() || p != end || p == text || level < 0 || level > 3)
        return 0;
    return level;
}

int jobInfoTimeoutOf(const char *text) {
    if (text == nullptr)
        return 0;
    long minutes = std::strtol(text, nullptr, 10);
    if (minutes < 1)
        return 0;
    if (minutes > 2147483647L / 60)
        return 2147483647 / 60 * 60;
    return static_cast<int>(minutes * 60);
}

void startUp(int *argc, char **argv, RunOptions &o) {
    if (std::getenv("ZQV_INTERNAL_VQSHOW_O_FIELD_NORLIMITS64") != nullptr)
        o.display.limits64Flag = 1;
    // The banner costs a read of the configuration files: only -V, which
    // prints it, looks it up.
    const bool printsBanner = *argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "-V") == 0;
    initInvokeCmd(*argc, argv, printsBanner ? productBanner() : nullptr);
    convert8BitArgs(*argc, argv);

    char *dcDir = nullptr;
    if (isDesktopClient(&dcDir)) {
        int rc = call_RUV(*argc, argv, dcDir);
        std::free(dcDir);
        std::exit(rc);
    }

    if (zjq_init(argv[0]) < 0) {
        zjq_printerr("zjq_init");
        std::exit(255);
    }
    registeredFields.assign(std::begin(flexOutputFields), std::end(flexOutputFields));
    if (initFlexibleOutput(registeredFields.data(), FLEX_FIELD_COUNT) < 0)
        std::exit(255);

    switch (isLargeClusterHere()) {
        case -1:
            printLibError(nullptr);
            std::exit(255);
        case 1:
            setLargeClusterMode(1);
            break;
        default:
            break;
    }
    if (hasLargeClusterEnv())
        o.largeClusterName = getLargeClusterName();

    setUpAnalytics(o);
    o.display.pendReasonLevel = pendReasonLevelOf(startupParam(BT_ZJQ_VQSHOW_PENDREASON_LEVEL));

    static std::uint32_t optionsSite;
    timedCall(0, &optionsSite, "do_options", [&] { do_options(argc, argv, o); });

    if (isInsideBatchJob())
        o.queryOptions |= QO_IN_BATCH_JOB;
    applyClusterHostOption(&o.jobArgClusters, o.numJobArgs, o.hostList);

    chooseOutputFormat(o);
    checkFormatOptions(o, argv[0]);
    if (isYes(startupParam(BT_ZJQ_HMS_TIME_FORMAT)))
        o.display.hmsFlag = 1;
    setJobIdWidth();
    o.condensedHostGroups = o.queryOptions & QO_CONDENSED_HG;
    if (o.display.displayMode == DISP_LONG && (o.queryOptions & QO_PEND_JOBS))
        o.queryOptions |= QO_LONG_PEND;

    if ((o.queryOptions & (QO_JGRP_INFO | QO_ARRAY_SUMMARY)) && o.numJobArgs == 0) {
        o.printGroupHeaders = (zjqMode & 2) != 0;
        if (o.jobName == nullptr)
            o.jobName = const_cast<char *>("/");
    } else {
        o.printGroupHeaders = o.jobName != nullptr;
    }

    if (o.numJobArgs > 0)
        sortJobArgs(o);
    if (o.display.displayMode != DISP_LONG && !(o.queryOptions & (QO_PEND_JOBS | QO_LONG_PEND)))
        o.queryOptions |= QO_SHORT_DISP;
    if (o.display.displayMode == DISP_LONG && o.display.hostFileFlag)
        o.queryOptions |= QO_HOSTFILE;

    checkLengths(o);

    if (qwz_readconfenv(jobQueryCmdParams, nullptr) < 0) {
        printLibError("qwz_readconfenv");
        std::exit(255);
    }
    o.secureJobInfoUsers = jobQueryCmdParams[JQP_SECURE_JOBINFO_USERS].value;
    o.jobInfoTimeout = jobInfoTimeoutOf(jobQueryCmdParams[JQP_BLOCK_JOBINFO_TIMEOUT].value);
    if (isYes(startupParam(BT_ZJQ_SUPPRESS_CUSTOM_REASONS)))
        o.queryOptions2 |= QO2_NO_CUSTOM_REASONS;

    static std::uint32_t userSite;
    int rc = timedCall(0, &userSite, "getZQVUser_",
                       [&] { return getZQVUser_(o.callerUserName, sizeof o.callerUserName); });
    if (rc != 0)
        std::exit(255);
    publishDisplayOptions(o, printerState());
}
