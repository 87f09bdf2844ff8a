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
#include "baselib/comm/channel.h"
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
#include "cmd/vqshow/cmd_services.h"
#include "cmd/vqshow/options.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "cmd/vqshow/portal.h"
#include "cmd/vqshow/vqshow.h"
#include "winlib/identity.h"

namespace {

[[noreturn]] void allocFailed(const char *call) {
    std::fprintf(stderr, "%s: %s() failed.", "main", call);
    std::exit(255);
}

bool isYes(const char *text) {
    return text != nullptr && strcasecmp(text, "y") == 0;
}

const char *startupParam(int row) {
    return batchParams[row].value;
}

void setUpAnalytics() {
    if (hasQueryVtgFunction("all")) {
        vtgFunctions = ~0;
    } else {
        if (hasQueryVtgFunction("energy"))
            vtgFunctions |= VTG_ENERGY;
        if (hasQueryVtgFunction("hvfsio"))
            vtgFunctions |= VTG_HVFSIO;
    }
    if (vtgFunctions == 0)
        return;
    vtgUrl = static_cast<char *>(std::calloc(4096, 1));
    if (vtgUrl == nullptr)
        allocFailed("calloc");
    vtgChannel = connectVantageServer(vtgHost, &vtgPort, vtgUrl);
    if (vtgChannel < 0)
        return;
    if (std::strstr(vtgUrl, "https://") != nullptr) {
        chanClose_(vtgChannel);
        vtgChannel = -2;
    } else {
        vtgUrl[0] = '\0';
    }
}

// Custom columns unless an option asks for a built-in display.
void chooseOutputFormat() {
    const bool builtIn = (queryOptions & (QO_PEND_JOBS | QO_FORWARDED | QO_SUSP_JOBS)) ||
                         (queryOptions2 & QO2_PLAN) || cpuFactorArg != -1 ||
                         displayMode == DISP_WIDE;
    const char *format = startupParam(BT_ZJQ_VQSHOW_FORMAT);
    if (outputFormat == nullptr && format != nullptr && !builtIn)
        outputFormat = const_cast<char *>(format);
    if (outputFormat == nullptr &&
        ((queryOptions & (QO_PEND_JOBS | QO_FORWARDED | QO_SUSP_JOBS)) || cpuFactorArg != -1))
        noFormatFlag = 1;
}

void checkFormatOptions(const char *cmd) {
    if (outputFormat != nullptr || oConflictFlag || noFormatFlag)
        return;
    if (jsonMode == MODE_JSON) {
        std::fprintf(stderr,
                     "%s: You cannot use the -json option when the -o option is not specified or "
                     "the ZJQ_VQSHOW_FORMAT parameter is not defined.\n",
                     cmd);
        usageExit(cmd);
    }
    if (hmsFlag) {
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

void sortJobArgs() {
    jobArgMatches = static_cast<int *>(std::calloc(numJobArgs, sizeof(int)));
    if (jobArgMatches == nullptr)
        allocFailed("calloc");
    noSprunJobs = static_cast<int64_t *>(std::calloc(numJobArgs, sizeof(int64_t)));
    noMrJobs = static_cast<int64_t *>(std::calloc(numJobArgs, sizeof(int64_t)));
    if (noSprunJobs == nullptr || noMrJobs == nullptr)
        allocFailed("calloc");
    sizeNoSprunJobs = sizeNoMrJobs = numJobArgs;
    localJobArgs = static_cast<localJobArg *>(std::malloc(numJobArgs * sizeof(localJobArg)));
    remoteJobArgs = static_cast<remoteJobArg *>(std::malloc(numJobArgs * sizeof(remoteJobArg)));
    if (localJobArgs == nullptr || remoteJobArgs == nullptr)
        allocFailed("malloc");
    singleJobId = numJobArgs == 1 ? jobArgIds[0] : 0;

    const char *local = qwz_getclustername();
    for (int i = 0; i < numJobArgs; ++i) {
        const char *c = jobArgClusters[i] != nullptr ? jobArgClusters[i] : "";
        if (c[0] == '\0' || (local != nullptr && std::strcmp(c, local) == 0) ||
            (largeClusterName != nullptr && std::strcmp(c, largeClusterName) == 0) ||
            clusterNamedInHostList) {
            localJobArgs[numLocalJobArgs++] = {jobArgIds[i], i};
        } else {
            char *copy = putstr_(c);
            if (copy == nullptr)
                allocFailed("malloc");
            remoteJobArgs[numRemoteJobArgs++] = {copy, jobArgIds[i], i};
        }
    }
}

void checkLengths() {
    static const struct {
        char **value;
        size_t limit;  // longest accepted
        const char *fmt;
    } limits[] = {
        {&projectName, 511, "%s: The length of the project name cannot exceed 511 characters.\n"},
        {&serviceClass, 59, "%s: service_class_name is too long.\n"},
        {&licenseProject, 2047, "%s: licenseProject is too long.\n"},
        {&jobGroup, 511, "%s: jobGroup is too long.\n"},
    };
    for (const auto &l : limits) {
        if (*l.value != nullptr && std::strlen(*l.value) > l.limit) {
            std::fprintf(stderr, l.fmt, *l.value);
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

void startUp(int *argc, char **argv) {
    if (std::getenv("ZQV_INTERNAL_VQSHOW_O_FIELD_NORLIMITS64") != nullptr)
        limits64Flag = 1;
    initInvokeCmd(*argc, argv, productBanner());
    convert8BitArgs(*argc, argv);

    char *dcDir = nullptr;
    if (isDesktopClient(&dcDir)) {
        int rc = call_RUV(*argc, argv, dcDir);
        std::free(dcDir);
        std::exit(rc);
    }

    jobQueryCmdFlag = 1;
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
        largeClusterName = getLargeClusterName();

    setUpAnalytics();
    pendReasonLevel = pendReasonLevelOf(startupParam(BT_ZJQ_VQSHOW_PENDREASON_LEVEL));

    static std::uint32_t optionsSite;
    timedCall(0, &optionsSite, "do_options", [&] { do_options(argc, argv); });

    if (isInsideBatchJob())
        queryOptions |= QO_IN_BATCH_JOB;
    applyClusterHostOption(&jobArgClusters, numJobArgs, hostList);

    chooseOutputFormat();
    checkFormatOptions(argv[0]);
    if (isYes(startupParam(BT_ZJQ_HMS_TIME_FORMAT)))
        hmsFlag = 1;
    setJobIdWidth();
    condensedHostGroups = queryOptions & QO_CONDENSED_HG;
    if (displayMode == DISP_LONG && (queryOptions & QO_PEND_JOBS))
        queryOptions |= QO_LONG_PEND;

    if ((queryOptions & (QO_JGRP_INFO | QO_ARRAY_SUMMARY)) && numJobArgs == 0) {
        printGroupHeaders = (zjqMode & 2) != 0;
        if (jobName == nullptr)
            jobName = const_cast<char *>("/");
    } else {
        printGroupHeaders = jobName != nullptr;
    }

    if (numJobArgs > 0)
        sortJobArgs();
    if (displayMode != DISP_LONG && !(queryOptions & (QO_PEND_JOBS | QO_LONG_PEND)))
        queryOptions |= QO_SHORT_DISP;
    if (displayMode == DISP_LONG && hostFileFlag)
        queryOptions |= QO_HOSTFILE;

    checkLengths();

    if (qwz_readconfenv(jobQueryCmdParams, nullptr) < 0) {
        printLibError("qwz_readconfenv");
        std::exit(255);
    }
    jobInfoTimeout = jobInfoTimeoutOf(jobQueryCmdParams[JQP_BLOCK_JOBINFO_TIMEOUT].value);
    if (isYes(startupParam(BT_ZJQ_SUPPRESS_CUSTOM_REASONS)))
        queryOptions2 |= QO2_NO_CUSTOM_REASONS;

    static std::uint32_t userSite;
    int rc = timedCall(0, &userSite, "getZQVUser_",
                       [] { return getZQVUser_(callerUserName, sizeof callerUserName); });
    if (rc != 0)
        std::exit(255);
    publishDisplayOptions();
}
