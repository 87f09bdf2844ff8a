// The Parameters keywords with a handling of their own: the dispatch table
// of the group, and the keywords of paths, dependent keywords and library
// variables.  Word sets, times and the virtual-machine memory keywords have
// files of their own.
#include "batchlib/conf/param_own_values.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_parsers.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/param_time_values.h"
#include "batchlib/conf/param_vm_memory.h"
#include "batchlib/conf/param_word_sets.h"
#include "batchlib/conf/path_checks.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

// Turns the text of the Parameters keywords that need more than a plain conversion into members of
// the batch parameter record. doParamOwnHandling finds the row of kOwnHandlers for a key index and
// calls its handler with the value, the section state and the key, so one handler can serve
// several keywords. Handlers store through s.rec, and a few also set the process-wide variables
// defined here. A refusal is normally logged, marked in zjqerrno through ownRefused and followed
// by PARAM_STEP_NEXT. Some handlers consult another keyword, either its raw text through
// paramValue or its stored member, and the second way needs that keyword handled first.
int syncHostStatDefined = 0;
int cleanPdoneTimeout = 0;
float paramFairshareAdjustFactor = 0.0f;
float paramFwdJobFactor = 0.0f;

namespace {

// Just the single letter y, in either case, counts as yes. The word "yes" gives false here, so a
// handler that accepts it has to test for it as well, as ownUseZanMxj does.
bool ownIsYes(const char *value) {
    return strcasecmp(value, "y") == 0;
}

// Marks the refusal in zjqerrno and does nothing else: the message, the fallback value and the
// returned step stay with the handler. It overwrites whatever error number stood there before.
void ownRefused() {
    zjqerrno = 98;
}

ParamStep ownDefaultProject(char *value, ParamSection &s, ParamKeyIndex) {
    // A name of 511 characters is stored, one of 512 is refused. The refusal leaves the member as
    // it was, unlike the directory keywords below, which clear theirs.
    if (std::strlen(value) < 512)
        return paramText(&s.rec->DEFAULT_PROJECT, value);
    paramLog(s, LOG_ERR,
             "The length of the project name <%s> in DEFAULT_PROJECT cannot exceed 511 "
             "characters; ignored",
             value);
    ownRefused();
    return PARAM_STEP_NEXT;
}

ParamStep ownJobSpoolDir(char *value, ParamSection &s, ParamKeyIndex) {
    if (checkSpoolDir(value) == 0)
        return paramText(&s.rec->JOB_SPOOL_DIR, value);
    // A refused directory also drops the path the record held, so no earlier value stays in force.
    // The pointer has to become null after the free, or the record would keep an address that no
    // longer belongs to it.
    std::free(s.rec->JOB_SPOOL_DIR);
    s.rec->JOB_SPOOL_DIR = nullptr;
    logMessage(LOG_ERR, "%s: Invalid JOB_SPOOL_DIR!", "do_Param");
    ownRefused();
    return PARAM_STEP_NEXT;
}

ParamStep ownJobAttaDir(char *value, ParamSection &s, ParamKeyIndex) {
    // The two path checks report in opposite senses: checkDirExists accepts with a nonzero result,
    // checkSpoolDir accepts with 0.
    if (checkDirExists(value))
        return paramText(&s.rec->JOB_ATTA_DIR, value);
    std::free(s.rec->JOB_ATTA_DIR);
    s.rec->JOB_ATTA_DIR = nullptr;
    logMessage(LOG_ERR, "%s: Invalid JOB_ATTA_DIR!.", "do_Param");
    ownRefused();
    return PARAM_STEP_NEXT;
}

// SLOT_RESOURCE_RESERVE, RESOURCE_RESERVE_PER_SLOT and
// RESOURCE_RESERVE_PER_TASK share one member; a 1 from either older keyword
// survives a later "n".
ParamStep ownSlotReserve(char *value, ParamSection &s, ParamKeyIndex key) {
    // Bound by reference, so each assignment below writes straight into the record. The last case
    // also reads it to see what an earlier keyword left there.
    int &member = s.rec->SLOT_RESOURCE_RESERVE;
    switch (key) {
        case PK_SLOT_RESOURCE_RESERVE:
            // Tests the raw text of the other keyword, not the member, so
            // RESOURCE_RESERVE_PER_SLOT wins whichever of the two is handled first.
            if (paramValue(s, PK_RESOURCE_RESERVE_PER_SLOT) == nullptr)
                member = ownIsYes(value) ? 1 : 0;
            break;
        case PK_RESOURCE_RESERVE_PER_SLOT:
            if (paramValue(s, PK_SLOT_RESOURCE_RESERVE) != nullptr) {
                logMessage(LOG_WARNING,
                           "%s: SLOT_RESOURCE_RESERVE and RESOURCE_RESERVE_PER_SLOT are both set "
                           "in zjq.params. SLOT_RESOURCE_RESERVE is obsolete; parameter ignored. "
                           "Using RESOURCE_RESERVE_PER_SLOT.",
                           "do_Param");
                // The error number is set although the value of this keyword is still applied: the
                // case goes on to the assignment below.
                ownRefused();
            }
            logMessage(LOG_INFO,
                       "%s: RESOURCE_RESERVE_PER_SLOT is obsolete, please use "
                       "RESOURCE_RESERVE_PER_TASK instead.",
                       "do_Param");
            member = ownIsYes(value) ? 1 : 0;
            break;
        default:
            // With RESOURCE_RESERVE_PER_SLOT=y handled before and RESOURCE_RESERVE_PER_TASK=n now,
            // the member is already 1 and stays 1. From 0, a y raises it to 1 and an n leaves it
            // 0.
            if (member != 1)
                member = ownIsYes(value) ? 1 : 0;
            break;
    }
    return PARAM_STEP_NEXT;
}

ParamStep ownMaxJobId(char *value, ParamSection &s, ParamKeyIndex) {
    const int maxJobId = paramInt(value, 0);
    // The cluster mode is tested before the range, so in this mode even a number within the range
    // is reported as ignored and INT_MAX is stored in its place.
    if (isLargeClusterMode2() == 1) {
        if (maxJobId != INT_MAX) {
            s.rec->MAX_JOBID = INT_MAX;
            paramLog(s, LOG_ERR,
                     "MAX_JOBID is ignored in ZQV/QKW execution cluster, use default value %d.",
                     INT_MAX);
            ownRefused();
        }
        return PARAM_STEP_NEXT;
    }
    // INT_MAX is what paramInt gives for a text it refuses, so it can't also be a job id limit and
    // the largest accepted value is 2147483646. For example, 500000 is refused and replaced by
    // 999999, while 999999 itself is stored.
    if (maxJobId == INT_MAX || maxJobId < 999999) {
        logMessage(LOG_ERR,
                   "%s: File%s in section Parameters ending at line %d: maxJobId value %s not in "
                   "[%d, %d], use default value %d;",
                   "do_Param", s.fileName, s.lineNum, value, 999999, 2147483646, 999999);
        ownRefused();
        s.rec->MAX_JOBID = 999999;
        return PARAM_STEP_NEXT;
    }
    s.rec->MAX_JOBID = maxJobId;
    return PARAM_STEP_NEXT;
}

ParamStep ownJobPriorityMapping(char *value, ParamSection &s, ParamKeyIndex) {
    // The check accepts every mapping; it is kept as written.
    checkJobPriorityMapping(value);
    return paramText(&s.rec->JOB_PRIORITY_MAPPING, value);
}

ParamStep ownEventStreamFile(char *value, ParamSection &s, ParamKeyIndex) {
    // The path is stored before it is checked, so processes that skip the check keep it too. The
    // checks below therefore have to undo the store when they refuse.
    ParamStep step = paramText(&s.rec->EVENT_STREAM_FILE, value);
    if (step != PARAM_STEP_NEXT)
        return step;
    // Only the cluster's primary administrator checks the path.
    if (paramUidList == nullptr || nt::getuid() != paramUidList[0])
        return PARAM_STEP_NEXT;
    const std::string path(value);
    // A backslash is looked for first, and a slash counts as the separator just when the path
    // holds no backslash.
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind('/');
    // The separator stays part of the directory: "/a/b/stream" gives "/a/b/", and "/stream" gives
    // "/" and not an empty text.
    const std::string dir = cut == std::string::npos ? path : path.substr(0, cut + 1);
    struct stat st {};
    if (access(dir.c_str(), W_OK) != 0) {
        paramLog(s, LOG_ERR,
                 "the path <%s> to EVENT_STREAM_FILE does not exist or has no write "
                 "permission;ignored. Default stream file location used",
                 dir.c_str());
    } else if (stat(value, &st) == 0 && S_ISDIR(st.st_mode)) {
        paramLog(s, LOG_ERR,
                 "EVENT_STREAM_FILE <%s> is a directory; ignored. Default stream file location "
                 "used",
                 value);
    } else {
        return PARAM_STEP_NEXT;
    }
    // Both refusals arrive here, while an accepted path has returned above. The text stored at the
    // start is released so that the record shows no file.
    ownRefused();
    std::free(s.rec->EVENT_STREAM_FILE);
    s.rec->EVENT_STREAM_FILE = nullptr;
    return PARAM_STEP_NEXT;
}

ParamStep ownMaxEventStreamSize(char *value, ParamSection &s, ParamKeyIndex) {
    // The upper bound keeps the product below within an int: 2047 * 1048576 is 2146435072, while
    // 2048 * 1048576 would be one more than INT_MAX.
    const int megabytes = paramInt(value, 0, 2048);
    if (megabytes != INT_MAX) {
        s.rec->MAX_EVENT_STREAM_SIZE = megabytes * 1048576;
        return PARAM_STEP_NEXT;
    }
    paramLog(s, LOG_ERR,
             "MAX_EVENT_STREAM_SIZE value must be an integer greater than 0 and less than 2048. "
             "Ignored. Using 2047 MB for MAX_EVENT_STREAM_SIZE.");
    ownRefused();
    s.rec->MAX_EVENT_STREAM_SIZE = INT_MAX;
    return PARAM_STEP_NEXT;
}

ParamStep ownSyncHostStat(char *value, ParamSection &s, ParamKeyIndex) {
    if (ownIsYes(value) || strcasecmp(value, "n") == 0) {
        // The flag is raised for a clear y or n alone. A refused value below also stores 1 in the
        // member but leaves the flag as it was, which tells a configured 1 from an assumed one.
        s.rec->ZJQ_SYNC_HOST_STAT_HXD = ownIsYes(value) ? 1 : 0;
        syncHostStatDefined = 1;
        return PARAM_STEP_NEXT;
    }
    s.rec->ZJQ_SYNC_HOST_STAT_HXD = 1;
    paramLog(s, LOG_ERR, "ZJQ_SYNC_HOST_STAT_HXD value <%s> unrecognizable; ignored.", value);
    ownRefused();
    return PARAM_STEP_NEXT;
}

ParamStep ownDefaultZanSla(char *value, ParamSection &s, ParamKeyIndex) {
    // A slash makes this handler return PARAM_STEP_FAIL, where the other refusals written out in
    // this group return PARAM_STEP_NEXT. The member is not touched.
    if (std::strchr(value, '/') == nullptr)
        return paramText(&s.rec->ENABLE_DEFAULT_ZAN_SLA, value);
    paramLog(s, LOG_WARNING,
             "ENABLE_DEFAULT_ZAN_SLA contains illegal character '/', default SLA is not set.");
    ownRefused();
    return PARAM_STEP_FAIL;
}

ParamStep ownUseZanMxj(char *value, ParamSection &s, ParamKeyIndex) {
    // Cleared first, so the member ends as 0 on each path but one: a default SLA is stored and the
    // value is y or yes.
    s.rec->QHB_USE_ZAN_MXJ = 0;
    // Reads the stored member and not the keyword's text, so ENABLE_DEFAULT_ZAN_SLA must have been
    // handled before this keyword. An SLA name refused for its slash counts as not defined if
    // nothing was stored earlier.
    if (s.rec->ENABLE_DEFAULT_ZAN_SLA != nullptr) {
        if (ownIsYes(value) || strcasecmp(value, "yes") == 0)
            s.rec->QHB_USE_ZAN_MXJ = 1;
        return PARAM_STEP_NEXT;
    }
    paramLog(s, LOG_WARNING,
             "ENABLE_DEFAULT_ZAN_SLA is not defined, QHB_USE_ZAN_MXJ setting %s ignored", value);
    ownRefused();
    return PARAM_STEP_NEXT;
}

ParamStep ownGlobalExitRate(char *value, ParamSection &s, ParamKeyIndex key) {
    const float rate = strToFloatInRange(value, 2147483648.0f, 0.0f);
    // 2147483648 is a power of two and so exact in a float, which lets the not-configured value be
    // compared with != without rounding trouble. A refused rate leaves the member unchanged.
    if (rate != 2147483648.0f) {
        s.rec->GLOBAL_EXIT_RATE = rate;
        return PARAM_STEP_NEXT;
    }
    logMessage(LOG_ERR,
               "%s: File %s at line %d: Invalid value <%s> for key <%s>; no global job exit rate "
               "threshold is assumed",
               "do_Param", s.fileName, s.lineNum, value, kParamKeyNames[key]);
    ownRefused();
    return PARAM_STEP_NEXT;
}

ParamStep ownDefaultJobGroup(char *value, ParamSection &s, ParamKeyIndex) {
    // The first test that fails picks the message, and all three refusals then share the code
    // after the chain. An accepted group returns from the last branch, so it never reaches
    // ownRefused.
    if (std::strlen(value) >= 512) {
        paramLog(s, LOG_ERR, "DEFAULT_JOBGROUP value <%s> is too long; ignored", value);
    } else if (!isValidJobGroupPath(value)) {
        paramLog(s, LOG_ERR, "DEFAULT_JOBGROUP value <%s> is bad Job Group name; ignored", value);
    } else if (isLargeClusterMode2() == 1) {
        paramLog(s, LOG_WARNING,
                 "Cannot define the job group in the ZQV/QKW execution cluster. DEFAULT_JOBGROUP "
                 "setting %s is ignored",
                 value);
    } else {
        return paramText(&s.rec->DEFAULT_JOBGROUP, value);
    }
    ownRefused();
    return PARAM_STEP_NEXT;
}

ParamStep ownSprunAcctDir(char *value, ParamSection &s, ParamKeyIndex) {
    if (checkDirExists(value))
        return paramText(&s.rec->SPRUN_ACCT_DIR, value);
    // Reached when the directory doesn't exist, which sets the error number in both cases that
    // follow. A value that checkSpoolDir also refuses clears the member, while one it accepts is
    // logged but still stored, so that the directory can be created before sprun runs.
    ownRefused();
    if (checkSpoolDir(value) != 0) {
        std::free(s.rec->SPRUN_ACCT_DIR);
        s.rec->SPRUN_ACCT_DIR = nullptr;
        paramLog(s, LOG_ERR, "Value <%s> of SPRUN_ACCT_DIR not valid; ignored", value);
        return PARAM_STEP_NEXT;
    }
    paramLog(s, LOG_ERR,
             "Value <%s> of SPRUN_ACCT_DIR must be an absolute directory path to an existing "
             "directory. Make sure the sprun accounting directory exists before running sprun.",
             value);
    return paramText(&s.rec->SPRUN_ACCT_DIR, value);
}

ParamStep ownHostIntersection(char *value, ParamSection &s, ParamKeyIndex key) {
    // Tested before the value is read, so in these clusters even an "n" is logged as ignored. Each
    // path through the handler stores 0 or 1.
    if (isLargeClusterMode() == 1 || isLargeClusterMode2() == 1) {
        s.rec->ENABLE_HOST_INTERSECTION = 0;
        paramLog(s, LOG_ERR,
                 "ENABLE_HOST_INTERSECTION is ignored in ZQV/QKW cluster. The feature is "
                 "disabled.");
        ownRefused();
        return PARAM_STEP_NEXT;
    }
    if (ownIsYes(value) || strcasecmp(value, "n") == 0) {
        s.rec->ENABLE_HOST_INTERSECTION = ownIsYes(value) ? 1 : 0;
        return PARAM_STEP_NEXT;
    }
    s.rec->ENABLE_HOST_INTERSECTION = 0;
    paramLog(s, LOG_ERR, "incorrect value <%s> for the keyword %s; ignored", value,
             kParamKeyNames[key]);
    ownRefused();
    return PARAM_STEP_NEXT;
}

// The number of FAIRSHARE_ADJUSTMENT_FACTOR or FWD_JOB_FACTOR, or the
// not-configured value after the number-keyword message.
float ownFactor(const char *value, ParamSection &s, ParamKeyIndex key) {
    // The not-configured value doubles as the failure signal. Both callers compare with it and
    // return without storing, and the message and error number have been dealt with here.
    const float factor = paramFloat(value);
    if (factor == 2147483648.0f) {
        paramLog(s, LOG_ERR, "Value <%s> of %s is not a positive number; ignored", value,
                 kParamKeyNames[key]);
        ownRefused();
    }
    return factor;
}

ParamStep ownFairshareAdjustment(char *value, ParamSection &s, ParamKeyIndex key) {
    const float factor = ownFactor(value, s, key);
    if (factor == 2147483648.0f)
        return PARAM_STEP_NEXT;
    const char *forward = paramValue(s, PK_FWD_JOB_FACTOR);
    // FWD_JOB_FACTOR blocks this keyword just when its own text is a usable number. With 0.5 here,
    // a forward factor of 2 refuses the 0.5, while a forward factor of "abc" lets it be stored.
    // Reading the raw text makes the outcome independent of which keyword is handled first.
    if (forward != nullptr && paramFloat(forward) != 2147483648.0f) {
        paramLog(s, LOG_ERR, "Value <%s> of %s is not compatible with FWD_JOB_FACTOR; ignored",
                 value, kParamKeyNames[key]);
        ownRefused();
        return PARAM_STEP_NEXT;
    }
    s.rec->FAIRSHARE_ADJUSTMENT_FACTOR = factor;
    paramFairshareAdjustFactor = factor;
    return PARAM_STEP_NEXT;
}

ParamStep ownFwdJobFactor(char *value, ParamSection &s, ParamKeyIndex key) {
    const float factor = ownFactor(value, s, key);
    if (factor == 2147483648.0f)
        return PARAM_STEP_NEXT;
    s.rec->FWD_JOB_FACTOR = factor;
    // The forward factor also fills the fairshare member of the record. The process-wide
    // paramFairshareAdjustFactor is left alone, so the two can differ.
    s.rec->FAIRSHARE_ADJUSTMENT_FACTOR = factor;
    paramFwdJobFactor = factor;
    return PARAM_STEP_NEXT;
}

ParamStep ownSecureJobInfoLevel(char *value, ParamSection &s, ParamKeyIndex key) {
    // The bounds are exclusive, as the message below shows: -1 and 6 stand for 0 to 5. Since 0 is
    // a valid level, a stored 0 doesn't tell whether it was configured or put there after a
    // refusal.
    const int level = paramInt(value, -1, 6);
    if (level != INT_MAX) {
        s.rec->SECURE_JOB_INFO_LEVEL = level;
        return PARAM_STEP_NEXT;
    }
    // ENABLE_JOB_INFO_BY_ADMIN_ROLE reads the value again and finds it refused.
    paramLog(s, LOG_WARNING, "Value <%s> of %s must be 0-5; setting to the default value (%d).",
             value, kParamKeyNames[key], 0);
    ownRefused();
    s.rec->SECURE_JOB_INFO_LEVEL = 0;
    return PARAM_STEP_NEXT;
}

using ownHandler = ParamStep (*)(char *value, ParamSection &s, ParamKeyIndex key);

// Ties a keyword to its handler. Handlers from other files fit in the same table because they
// share this signature, so changing it means changing those as well.
struct ownHandlerRow {
    ParamKeyIndex key;
    ownHandler handler;
};

// The keywords of the group in index order.
const ownHandlerRow kOwnHandlers[] = {
    {PK_DEFAULT_PROJECT, ownDefaultProject},
    {PK_JOB_ACCEPT_INTERVAL, paramJobAcceptInterval},
    {PK_HIST_HOURS, paramHistHours},
    {PK_PREEMPT_FOR, paramPreemptFor},
    {PK_DB_SELECT_LOAD, paramDbSelectLoad},
    {PK_JOB_SPOOL_DIR, ownJobSpoolDir},
    {PK_JOB_PRIORITY_OVER_TIME, paramJobPriorityOverTime},
    {PK_JOB_ATTA_DIR, ownJobAttaDir},
    {PK_SLOT_RESOURCE_RESERVE, ownSlotReserve},
    {PK_MAX_JOBID, ownMaxJobId},
    {PK_RESOURCE_RESERVE_PER_SLOT, ownSlotReserve},
    {PK_JOB_SCHEDULING_INTERVAL, paramJobSchedulingInterval},
    {PK_NO_PREEMPT_RUN_TIME, paramNoPreemptTime},
    {PK_NO_PREEMPT_FINISH_TIME, paramNoPreemptTime},
    {PK_ACCT_ARCHIVE_TIME, paramAcctArchiveTime},
    {PK_JOB_PRIORITY_MAPPING, ownJobPriorityMapping},
    {PK_QHB_QUERY_CPUS, paramCpuList},
    {PK_EVENT_STREAM_FILE, ownEventStreamFile},
    {PK_MAX_EVENT_STREAM_SIZE, ownMaxEventStreamSize},
    {PK_ZJQ_SYNC_HOST_STAT_HXD, ownSyncHostStat},
    {PK_ENABLE_DEFAULT_ZAN_SLA, ownDefaultZanSla},
    {PK_ZJQ_CLEAN_PDONE_TIMEOUT, paramCleanPdoneTimeout},
    {PK_QHB_USE_ZAN_MXJ, ownUseZanMxj},
    {PK_GLOBAL_EXIT_RATE, ownGlobalExitRate},
    {PK_EXIT_RATE_TYPE, paramExitRateType},
    {PK_DEFAULT_JOBGROUP, ownDefaultJobGroup},
    {PK_SPRUN_MAX_RUNTIME, paramSprunMaxRuntime},
    {PK_SPRUN_ACCT_DIR, ownSprunAcctDir},
    {PK_EXPIRED_TIME, paramExpiredTime},
    {PK_ENABLE_HOST_INTERSECTION, ownHostIntersection},
    {PK_FAIRSHARE_ADJUSTMENT_FACTOR, ownFairshareAdjustment},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, paramQlkScheduleEnhance},
    {PK_VQSHOW_RES_REQ_DISPLAY, paramResReqDisplay},
    {PK_VYQ_VM_MEMSIZE_STEP, paramVmMemsizeStep},
    {PK_VYQ_VMJOB_MEM_REQ, paramVmJobMemReq},
    {PK_SECURE_JOB_INFO_LEVEL, ownSecureJobInfoLevel},
    {PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE, paramJobInfoByAdminRole},
    {PK_RESOURCE_RESERVE_PER_TASK, ownSlotReserve},
    {PK_ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL, paramEligiblePendinfoInterval},
    {PK_ESTIMATOR_CPUS, paramCpuList},
    {PK_FWD_JOB_FACTOR, ownFwdJobFactor},
    {PK_AR_AVAILABLE_STATUS, paramArAvailableStatus},
    {PK_QHX_VALID_SMT, paramQhxValidSmt},
};
// Stops the build when a row is added or lost without changing the number here. It can't notice a
// row that names the wrong key or handler.
static_assert(sizeof kOwnHandlers / sizeof kOwnHandlers[0] == 43,
              "forty keywords of their own and three of the virtual-machine memory topic");

}  // namespace

ParamStep doParamOwnHandling(int index, char *value, ParamSection &s) {
    // The key is passed on from the row and not from index, which gives the handler a
    // ParamKeyIndex without a cast. An index that no row holds changes nothing and returns
    // PARAM_STEP_NOT_MINE, so the caller can tell it from a handled keyword.
    for (const ownHandlerRow &row : kOwnHandlers) {
        if (row.key == index)
            return row.handler(value, s, row.key);
    }
    return PARAM_STEP_NOT_MINE;
}
