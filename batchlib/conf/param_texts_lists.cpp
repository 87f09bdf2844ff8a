// The text and list keywords of the Parameters section: texts copied as
// given, lists and values with a grammar of their own (parsed by
// param_parsers), and paths and commands checked before they are kept.
#include "batchlib/conf/param_texts_lists.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/hvalues.h"
#include "batchlib/conf/param_parsers.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/path_checks.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

char *defaultResReqOrder = nullptr;
int estRuntimeHostSpecPending = 0;

namespace {

using TextHandler = ParamStep (*)(ParamKeyIndex index, char *value, ParamSection &s);

const char *textKeyName(ParamKeyIndex index) {
    return kParamKeyNames[index];
}

// What stands between the file name and the line number in the messages
// that do not use the section's usual frame.
constexpr const char *kTextsAtLine = " at line ";
constexpr const char *kTextsEndingLine = " in section Parameters ending line ";
constexpr const char *kTextsParametersSection = " in Parameters section ending at line ";
constexpr const char *kTextsTheParametersSection = " in the Parameters section ending at line ";

ParamStep textRefused() {
    zjqerrno = ZJQE_ERROR_98;
    return PARAM_STEP_NEXT;
}

// Frees a text member and clears it.
void dropTextMember(char **member) {
    std::free(*member);
    *member = nullptr;
}

// The keywords that only the event stream reads: message 8 without it.
bool needsEventStream(ParamKeyIndex index, ParamSection &s) {
    if (s.rec->ENABLE_EVENT_STREAM != 0)
        return false;
    paramLog(
        s, LOG_ERR,
        "Value of %s will not take effect until ENABLE_EVENT_STREAM is enabled. Ignoring line.",
        textKeyName(index));
    zjqerrno = ZJQE_ERROR_98;
    return true;
}

// A copy of a value of at most 1023 characters; message 9 for a longer one.
ParamStep boundedTextCopy(ParamKeyIndex index, char *value, ParamSection &s, char **member) {
    if (std::strlen(value) > 1023) {
        paramLog(s, LOG_ERR, "Value <%s> of <%s> length greater than 1023 characters. Ignored.",
                 value, textKeyName(index));
        return textRefused();
    }
    return paramText(member, value);
}

// The word of a table row that equals the value without case, or -1.
struct TextWordValue {
    const char *word;
    int value;
};
template <std::size_t N>
int textWordValue(const TextWordValue (&rows)[N], const char *value) {
    for (const TextWordValue &row : rows) {
        if (strcasecmp(value, row.word) == 0)
            return row.value;
    }
    return -1;
}

// ---- The keywords, in table order ----

ParamStep preemptJobType(ParamKeyIndex index, char *value, ParamSection &s) {
    static const struct {
        const char *word;
        int bit;
    } kTypes[] = {{"EXCLUSIVE", 1}, {"BACKFILL", 2}, {"AFFINITY", 4}};
    s.rec->PREEMPT_JOBTYPE = 0;
    const char *p = value;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '\0')
            break;
        bool known = false;
        for (const auto &type : kTypes) {
            const std::size_t n = std::strlen(type.word);
            if (strncasecmp(p, type.word, n) == 0 && (p[n] == ' ' || p[n] == '\0')) {
                s.rec->PREEMPT_JOBTYPE |= type.bit;
                p += n;
                known = true;
                break;
            }
        }
        if (known)
            continue;
        const char *end = p;
        while (*end && *end != ' ') ++end;
        const std::size_t length = static_cast<std::size_t>(end - p);
        char *word = static_cast<char *>(std::malloc(length + 1));
        if (word == nullptr)
            return paramMemFail("malloc", length + 1);
        std::memcpy(word, p, length);
        word[length] = '\0';
        paramLog(s, LOG_ERR, "the value <%s> for keyword <%s> is not valid.  Value ignored.", word,
                 textKeyName(index));
        std::free(word);
        zjqerrno = ZJQE_ERROR_98;
        p = end;
    }
    return PARAM_STEP_NEXT;
}

ParamStep jobGroupClean(ParamKeyIndex, char *value, ParamSection &s) {
    static const TextWordValue kWords[] = {{"Y", 1}, {"N", 0}, {"ALL", 2}};
    const int v = textWordValue(kWords, value);
    s.rec->JOB_GROUP_CLEAN = v < 0 ? 0 : v;
    if (v >= 0)
        return PARAM_STEP_NEXT;
    paramLog(s, LOG_ERR,
             "value <%s> for the keyword JOB_GROUP_CLEAN must be Y or N or ALL; parameter ignored",
             value);
    return textRefused();
}

ParamStep computeUnitTypes(ParamKeyIndex index, char *value, ParamSection &s) {
    const char *rest = value;
    while (std::isspace(static_cast<unsigned char>(*rest))) ++rest;
    if (*rest == '\0') {
        paramLog(s, LOG_ERR, "invalid value <%s> of <%s> : ignored;", value, textKeyName(index));
        return textRefused();
    }
    char name[512] = "";
    const int rc = parseCU_types(rest, name);
    if (rc >= 0)
        return paramText(&s.rec->COMPUTE_UNIT_TYPES, rest);
    switch (rc) {
        case CU_TYPES_NO_MEMORY:
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Param", "malloc");
            zjqerrno = ZJQE_NO_MEM;
            return PARAM_STEP_FAIL;
        case CU_TYPES_REPEATED:
            paramLogAt(
                s, LOG_ERR, kTextsAtLine,
                "You specified a compute unit type name <%s> more than once for the parameter "
                "%s. Ignoring line.",
                name, textKeyName(index));
            break;
        case CU_TYPES_BAD_CHAR:
            paramLogAt(
                s, LOG_ERR, kTextsAtLine,
                "The compute unit name <%s> is not valid. No special characters are allowed. "
                "Ignoring line.",
                name);
            break;
        case CU_TYPES_TOO_LONG:
            paramLogAt(
                s, LOG_ERR, kTextsAtLine,
                "compute unit type name <%s> is too long; the number of characters must be less "
                "than or equal to %d. Ignoring line.",
                name, CU_TYPE_NAME_MAX);
            break;
        default:
            paramLogAt(s, LOG_ERR, kTextsAtLine,
                       "The compute unit name <%s> is not valid. Ignoring line.", name);
            break;
    }
    return textRefused();
}

ParamStep preExecExcludeExitValues(ParamKeyIndex, char *value, ParamSection &s) {
    if (parsePreCmdExclExitValues(s.rec, value, s.fileName, s.lineNum) == 0 &&
        zjqerrno == ZJQE_NO_MEM)
        return PARAM_STEP_FAIL;
    return PARAM_STEP_NEXT;
}

ParamStep allowEventType(ParamKeyIndex index, char *value, ParamSection &s) {
    if (needsEventStream(index, s))
        return PARAM_STEP_NEXT;
    const char *unknown = checkEventTypes(value, s.fileName, s.lineNum);
    if (unknown != nullptr) {
        paramLog(s, LOG_ERR, "Value <%s> of <%s> contains unrecognized event <%s>. Ignored.", value,
                 textKeyName(index), unknown);
        return textRefused();
    }
    if (zjqerrno == ZJQE_NO_MEM)
        return PARAM_STEP_FAIL;
    return boundedTextCopy(index, value, s, &s.rec->ALLOW_EVENT_TYPE);
}

char **pendingListMember(ParamKeyIndex index, batchParamRec *rec) {
    switch (index) {
        case PK_GROUP_PEND_JOBS_BY:
            return &rec->GROUP_PEND_JOBS_BY;
        case PK_PENDING_REASONS_EXCLUDE:
            return &rec->PENDING_REASONS_EXCLUDE;
        default:
            return &rec->PENDING_TIME_RANKING;
    }
}

ParamStep pendingList(ParamKeyIndex index, char *value, ParamSection &s) {
    if (needsEventStream(index, s))
        return PARAM_STEP_NEXT;
    return boundedTextCopy(index, value, s, pendingListMember(index, s.rec));
}

ParamStep pendingReasonsTmpDir(ParamKeyIndex index, char *value, ParamSection &s) {
    if (needsEventStream(index, s))
        return PARAM_STEP_NEXT;
    struct stat st {};
    if (stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) {
        paramLog(s, LOG_ERR,
                 "Value <%s> of %s is not a directory; ignoring line. Default location (%%TEMP%%) "
                 "is used",
                 value, textKeyName(index));
        return textRefused();
    }
    if (access(value, W_OK) != 0) {
        paramLog(s, LOG_ERR,
                 "PENDING_REASONS_TMP_DIR <%s> is not accessible; ignoring line. Default location "
                 "(%%TEMP%%) is used",
                 value);
        return textRefused();
    }
    return paramText(&s.rec->PENDING_REASONS_TMP_DIR, value);
}

ParamStep removeHungJobsFor(ParamKeyIndex, char *value, ParamSection &s) {
    if (parseRemoveHungJobsFor(value, 0) == 0)
        return paramText(&s.rec->REMOVE_HUNG_JOBS_FOR_STR, value);
    paramLog(s, LOG_ERR, "Incorrect syntax for REMOVE_HUNG_JOBS_FOR value <%s>. Ignored.", value);
    dropTextMember(&s.rec->REMOVE_HUNG_JOBS_FOR_STR);
    return textRefused();
}

ParamStep qkwResRatio(ParamKeyIndex, char *value, ParamSection &s) {
    const int rc = checkPerClusSlotFactor(value);
    if (rc == 0)
        return paramText(&s.rec->QKW_RES_RATIO, value);
    if (zjqerrno == ZJQE_NO_MEM)
        return PARAM_STEP_FAIL;
    if (rc == -1)
        paramLogAt(s, LOG_ERR, kTextsEndingLine,
                   "value <%s> of QKW_RES_RATIO value error. parameter ignored", value);
    else
        paramLogAt(s, LOG_ERR, kTextsEndingLine,
                   "value <%s> of QKW_RES_RATIO format error. parameter ignored", value);
    return textRefused();
}

ParamStep enableDiagnose(ParamKeyIndex, char *value, ParamSection &s) {
    if (strcasecmp(value, "query") == 0 || strcasecmp(value, "\"query\"") == 0)
        return paramText(&s.rec->ENABLE_DIAGNOSE, "query");
    paramLog(s, LOG_ERR, "ENABLE_DIAGNOSE value <%s> unrecognizable; ignored", value);
    return textRefused();
}

ParamStep diagnoseLogDir(ParamKeyIndex, char *value, ParamSection &s) {
    if (checkDirExists(value))
        return paramText(&s.rec->DIAGNOSE_LOGDIR, value);
    dropTextMember(&s.rec->DIAGNOSE_LOGDIR);
    paramLog(s, LOG_ERR, "Value <%s> of DIAGNOSE_LOGDIR not valid; ignored", value);
    return textRefused();
}

ParamStep matchingCriteria(ParamKeyIndex, char *value, ParamSection &s) {
    return paramText(&s.rec->QLK_RESOURCE_MATCHING_CRITERIA, value);
}

ParamStep xmembersUpdateInterval(ParamKeyIndex index, char *value, ParamSection &s) {
    const std::size_t length = std::strlen(value);
    if (length >= 2 && value[length - 1] == 'm') {
        cutUnitSuffix(value, UNIT_SUFFIX_M);
        s.rec->XMEMBERS_UPDATE_INTERVAL_UNIT = 1;
    } else {
        s.rec->XMEMBERS_UPDATE_INTERVAL_UNIT = 0;
    }
    const int n = paramInt(value, 0);
    if (n != INT_MAX) {
        s.rec->XMEMBERS_UPDATE_INTERVAL = n;
        return PARAM_STEP_NEXT;
    }
    paramLog(s, LOG_ERR,
             "When specifying hours, the value <%s> for <%s> must be a positive integer between 1 "
             "and %d. When specifying minutes, the value <%s> for <%s> must be a positive integer "
             "between 1 and %d and specify the 'm' suffix. Ignored.",
             value, textKeyName(index), 2147483646, value, textKeyName(index), 2147483646);
    return textRefused();
}

ParamStep defaultJobCwd(ParamKeyIndex index, char *value, ParamSection &s) {
    if (checkJobCwdDir(value, textKeyName(index)) == 0)
        return paramText(&s.rec->DEFAULT_JOB_CWD, value);
    dropTextMember(&s.rec->DEFAULT_JOB_CWD);
    logMessage(LOG_ERR, "%s: DEFAULT_JOB_CWD is not valid, ignored", "do_Param");
    return textRefused();
}

ParamStep defaultJobOutDir(ParamKeyIndex index, char *value, ParamSection &s) {
    char *copy = nullptr;
    stripQuotesDup(value, &copy);
    if (copy == nullptr)
        return paramMemFail("malloc", std::strlen(value) + 1);
    std::free(s.rec->DEFAULT_JOB_OUTDIR);
    s.rec->DEFAULT_JOB_OUTDIR = copy;
    if (checkJobCwdDir(copy, textKeyName(index)) == 0)
        return PARAM_STEP_NEXT;
    dropTextMember(&s.rec->DEFAULT_JOB_OUTDIR);
    logMessage(LOG_ERR, "%s: DEFAULT_JOB_OUTDIR is not valid, ignored", "do_Param");
    return textRefused();
}

ParamStep jobDistributeOnHost(ParamKeyIndex, char *value, ParamSection &s) {
    static const TextWordValue kWords[] = {{"any", 1}, {"balance", 2}, {"pack", 3}};
    const int v = textWordValue(kWords, value);
    s.rec->JOB_DISTRIBUTE_ON_HOST = v < 0 ? 1 : v;
    if (v >= 0)
        return PARAM_STEP_NEXT;
    paramLog(s, LOG_WARNING,
             "value <%s> for keyword JOB_DISTRIBUTE_ON_HOST not recognized. Default value \"any\" "
             "is used",
             value);
    return textRefused();
}

ParamStep defaultResreqOrder(ParamKeyIndex, char *value, ParamSection &) {
    dropTextMember(&defaultResReqOrder);
    char *copy = putstr_(value);
    if (copy == nullptr)
        return paramMemFail("malloc", std::strlen(value) + 1);
    trimBlanksInPlace(copy);
    if (*copy == '\0')
        std::free(copy);
    else
        defaultResReqOrder = copy;
    return PARAM_STEP_NEXT;
}

char **powerCommandMember(ParamKeyIndex index, batchParamRec *rec) {
    switch (index) {
        case PK_POWER_SUSPEND_CMD:
            return &rec->POWER_SUSPEND_CMD;
        case PK_POWER_RESUME_CMD:
            return &rec->POWER_RESUME_CMD;
        default:
            return &rec->POWER_RESET_CMD;
    }
}

ParamStep powerCommand(ParamKeyIndex index, char *value, ParamSection &s) {
    if (isLargeClusterMode() == 1 || isLargeClusterMode2() == 1) {
        paramLog(s, LOG_ERR, "Value <%s> of %s Cannot be defined in ZQV/QKW mode; ignored", value,
                 textKeyName(index));
        return textRefused();
    }
    char **member = powerCommandMember(index, s.rec);
    char *command = stripCommandQuotes(value);
    if (command == nullptr)
        return paramMemFail("malloc", std::strlen(value) + 1);
    std::free(*member);
    *member = command;
    if (*command != '\0')
        return PARAM_STEP_NEXT;
    paramLog(s, LOG_ERR, "%s is empty; ignored", textKeyName(index));
    dropTextMember(member);
    return textRefused();
}

ParamStep secureInfodirUserAccess(ParamKeyIndex, char *, ParamSection &s) {
    paramLog(s, LOG_WARNING,
             "SECURE_INFODIR_USER_ACCESS available only to UNIX platforms; ignored");
    s.rec->SECURE_INFODIR_USER_ACCESS = 0;
    return textRefused();
}

ParamStep performanceThresholdFile(ParamKeyIndex, char *value, ParamSection &s) {
    if (paramText(&s.rec->PERFORMANCE_THRESHOLD_FILE, value) != PARAM_STEP_NEXT)
        return PARAM_STEP_FAIL;
    char *path = s.rec->PERFORMANCE_THRESHOLD_FILE;
    struct stat st {};
    if (checkSpoolDir(path) != 0) {
        paramLogAt(s, LOG_ERR, kTextsParametersSection,
                   "PERFORMANCE_THRESHOLD_FILE <%s> must be an absolute file path.", path);
    } else if (stat(path, &st) != 0) {
        paramLog(s, LOG_ERR,
                 "The path <%s> to PERFORMANCE_THRESHOLD_FILE does not exist or has no read "
                 "permission; Ignored. Default performance threshold file location used: "
                 "$ZQV_ENVDIR/zjqwork/cluster_name/configdir/zjq.threshold.",
                 path);
    } else if (S_ISDIR(st.st_mode)) {
        paramLog(s, LOG_ERR,
                 "PERFORMANCE_THRESHOLD_FILE <%s> is not a full file path; Ignored. Default "
                 "performance threshold file location used: "
                 "$ZQV_ENVDIR/zjqwork/cluster_name/configdir/zjq.threshold.",
                 path);
    } else {
        return PARAM_STEP_NEXT;
    }
    dropTextMember(&s.rec->PERFORMANCE_THRESHOLD_FILE);
    return textRefused();
}

ParamStep localMaxPreexecRetryAction(ParamKeyIndex, char *value, ParamSection &s) {
    static const TextWordValue kWords[] = {{"EXIT", 1}, {"SUSPEND", 0}};
    const int v = textWordValue(kWords, value);
    s.rec->LOCAL_MAX_PREEXEC_RETRY_ACTION = v < 0 ? 0 : v;
    if (v >= 0)
        return PARAM_STEP_NEXT;
    paramLogAt(s, LOG_ERR, kTextsTheParametersSection,
               "<%s> action is not supported for LOCAL_MAX_PREEXEC_RETRY_ACTION. Ignoring...",
               value);
    return textRefused();
}

ParamStep relaxJobDispatchOrder(ParamKeyIndex, char *value, ParamSection &s) {
    setRelaxJobDispatchOrder(value, s.rec, "do_Param", s.fileName, s.lineNum);
    return PARAM_STEP_NEXT;
}

ParamStep obsoleteKeyword(ParamKeyIndex index, char *, ParamSection &s) {
    reportObsoleteParam("do_Param", s.fileName, s.lineNum, textKeyName(index));
    return PARAM_STEP_NEXT;
}

ParamStep millisecondTimeout(ParamKeyIndex index, char *value, ParamSection &s) {
    const bool milliseconds = stripMsUnit(value) == 1;
    const int n = paramInt(value, 0, 1000001);
    if (n == INT_MAX) {
        if (index == PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT)
            paramLog(s, LOG_ERR,
                     "EVALUATE_JOB_DEPENDENCY_TIMEOUT value <%s> is not an integer between 1 and "
                     "%d; ignored",
                     value, 1000000);
        else
            paramLog(s, LOG_ERR,
                     "EVALUATE_WAIT_CONDITION_TIMEOUT value <%s> is not an integer between 1 and "
                     "%d; ignored",
                     value, 1000000);
        return textRefused();
    }
    const int stored = milliseconds ? n : n * 1000;
    if (index == PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT)
        s.rec->EVALUATE_JOB_DEPENDENCY_TIMEOUT = stored;
    else
        s.rec->EVALUATE_WAIT_CONDITION_TIMEOUT = stored;
    return PARAM_STEP_NEXT;
}

ParamStep allocationPlanner(ParamKeyIndex, char *value, ParamSection &s) {
    s.rec->ALLOCATION_PLANNER = 0;
    if (strcasecmp(value, "N") == 0)
        return PARAM_STEP_NEXT;
    paramLog(s, LOG_WARNING, "ALLOCATION_PLANNER available only to UNIX platforms; Ignoring.");
    return textRefused();
}

ParamStep planKeyword(ParamKeyIndex index, char *value, ParamSection &s) {
    batchParamRec *rec = s.rec;
    if (rec->ALLOCATION_PLANNER == 0) {
        paramLog(s, LOG_ERR,
                 "You specified <%s> for the keyword %s, but ALLOCATION_PLANNER is not enabled. "
                 "Ignoring.",
                 value, textKeyName(index));
        rec->ENABLE_RESERVE = 0;
        return textRefused();
    }
    const int rc =
        parsePlanValue(value, &rec->PLAN_DELAY, &rec->PLAN_MAX_JOBS, &rec->PLAN_RSCHED_TIME);
    rec->ENABLE_RESERVE = rc > 0 ? 1 : 0;
    if (rc >= 0)
        return PARAM_STEP_NEXT;
    paramLog(s, LOG_ERR,
             "You specified an incorrect value <%s> for the keyword %s. Valid values are "
             "y|yes|n|no, delay[n] (minutes) or max_jobs[m] rsched_time[t] (minutes) where n or t "
             "is a positive integer between 0 and %d, and m is a positive integer between 1 and "
             "%d. Ignoring.",
             value, textKeyName(index), 525600, 2147483647);
    return textRefused();
}

ParamStep estimatedRuntime(ParamKeyIndex index, char *value, ParamSection &s) {
    batchParamRec *rec = s.rec;
    if (parseTimeLimit(value, textKeyName(index), "do_Param", s.fileName, s.lineNum,
                       &rec->ESTIMATED_RUNTIME, &rec->HOSTSPEC_ESTIMATED_RUNTIME) != 0) {
        rec->ESTIMATED_RUNTIME = -1;
        dropTextMember(&rec->HOSTSPEC_ESTIMATED_RUNTIME);
        return textRefused();
    }
    if (std::strchr(value, '/') != nullptr || rec->ABS_RUNLIMIT != 0)
        return PARAM_STEP_NEXT;
    if (rec->DEFAULT_HOST_SPEC != nullptr && rec->DEFAULT_HOST_SPEC[0] != '\0') {
        if (paramText(&rec->HOSTSPEC_ESTIMATED_RUNTIME, rec->DEFAULT_HOST_SPEC) != PARAM_STEP_NEXT)
            return PARAM_STEP_FAIL;
        paramLog(s, LOG_INFO,
                 "The value <%s> for ESTIMATED_RUNTIME does not specify a hostspec. Using the "
                 "value <%s> configured for DEFAULT_HOST_SPEC.",
                 value, rec->DEFAULT_HOST_SPEC);
        return PARAM_STEP_NEXT;
    }
    estRuntimeHostSpecPending = 1;
    return PARAM_STEP_NEXT;
}

ParamStep killJobsOverRunlimit(ParamKeyIndex, char *value, ParamSection &s) {
    if (parseKillJobsOverRunlimit(value, s.rec, s.fileName, s.lineNum) >= 0)
        return PARAM_STEP_NEXT;
    paramLog(s, LOG_ERR, "Failed to parse KILL_JOBS_OVER_RUNLIMIT=%s. Ignoring.", value);
    s.rec->KILL_JOBS_OVER_RUNLIMIT_INTERVAL = -1;
    s.rec->KILL_JOBS_OVER_RUNLIMIT_WAITTIME = -1;
    return textRefused();
}

ParamStep attrTtl(ParamKeyIndex index, char *value, ParamSection &s) {
    char *copy = strdup(value);
    if (copy == nullptr) {
        // Reported and skipped: this keyword's copy failure does not end the
        // section.
        logMessage(LOG_ERR, "%s: Error in %s().", s.fileName ? s.fileName : "", "strdup");
        zjqerrno = ZJQE_NO_MEM;
        return PARAM_STEP_NEXT;
    }
    std::unique_ptr<char, decltype(&std::free)> hold(copy, &std::free);
    const std::size_t length = std::strlen(copy);
    const bool minutes = length > 0 && (copy[length - 1] == 'm' || copy[length - 1] == 'M');
    if (minutes)
        copy[length - 1] = '\0';
    if (!isIntStr(copy) || std::strtol(copy, nullptr, 10) < 0) {
        paramLog(s, LOG_ERR, "Value <%s> of <%s> must be a integer greater than 0. Ignoring.", copy,
                 textKeyName(index));
        return textRefused();
    }
    // In 64 bits, so that a large hour count takes the over-maximum branch.
    std::int64_t ttl = std::strtol(copy, nullptr, 10);
    if (!minutes)
        ttl *= 60;
    if (ttl > 6000) {
        paramLog(s, LOG_ERR,
                 "Value <%s> of <%s> exceeds maximum allowed value, Setting to 100 hours.", copy,
                 textKeyName(index));
        s.rec->ATTR_TTL = 6000;
        return textRefused();
    }
    if (ttl < 10) {
        paramLog(s, LOG_ERR,
                 "Value <%s> of <%s> below minimum allowed value. Setting to 10 minutes.", value,
                 textKeyName(index));
        s.rec->ATTR_TTL = 10;
        return textRefused();
    }
    s.rec->ATTR_TTL = static_cast<int>(ttl);
    return PARAM_STEP_NEXT;
}

ParamStep attrCreateUsers(ParamKeyIndex index, char *value, ParamSection &s) {
    hTab names{};
    h_initTab(&names, 5);
    std::string work(value);
    char *cursor = work.data();
    bool none = false, all = false, anyName = false, anyWord = false;
    std::string repeat;
    for (char *word; (word = getNextWord(&cursor)) != nullptr;) {
        anyWord = true;
        if (std::strcmp(word, "none") == 0 || std::strcmp(word, "all") == 0) {
            bool &seen = word[0] == 'n' ? none : all;
            if (seen) {
                repeat = word;
                break;
            }
            seen = true;
            continue;
        }
        int isNew = 0;
        if (h_addEnt_(&names, word, &isNew) == nullptr) {
            h_releaseTab_(&names);
            return paramMemFail("malloc", std::strlen(word) + 1);
        }
        if (!isNew) {
            repeat = word;
            break;
        }
        anyName = true;
        if (none)
            break;
    }
    h_releaseTab_(&names);
    if (!repeat.empty()) {
        paramLog(s, LOG_ERR, "Value <%s> of <%s> is specified multiple times. Ignoring line.",
                 repeat.c_str(), textKeyName(index));
        return textRefused();
    }
    if (!anyWord || (none && (all || anyName))) {
        paramLog(s, LOG_ERR,
                 "Value <%s> of <%s> is invalid. Valid syntax is \"none |(users user_groups "
                 "...)|(all)\". Ignoring line.",
                 value, textKeyName(index));
        return textRefused();
    }
    return paramText(&s.rec->ATTR_CREATE_USERS, all ? "all" : value);
}

// The rewritten ROUNDUP_DIGITS value ("mem[2] swp[3]" -> "MEM[2] SWP[3] "),
// or false for a value that is not correct.  The first 512 characters are
// read; the output grows with them (a blank follows each "]").
bool rewriteRoundupDigits(const char *value, std::string *out) {
    const std::size_t length = std::min<std::size_t>(std::strlen(value), 512);
    out->clear();
    out->reserve(length * 2);
    bool inside = false;
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = value[i];
        if (c == ' ')
            continue;
        if (c == '[') {
            if (inside)
                return false;
            inside = true;
            digits.clear();
            out->push_back(c);
            continue;
        }
        if (c == ']') {
            if (!inside)
                return false;
            long n = digits.empty() || !isIntStr(digits.c_str())
                         ? 0
                         : std::strtol(digits.c_str(), nullptr, 10);
            if (n < 1 || n > 10)
                return false;
            inside = false;
            out->append("] ");
            continue;
        }
        if (inside) {
            digits.push_back(c);
            if (digits.size() > 2)
                return false;
        }
        out->push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return !inside;
}

ParamStep roundupDigits(ParamKeyIndex index, char *value, ParamSection &s) {
    if (strcasecmp(value, "N") == 0)
        return paramText(&s.rec->ROUNDUP_DIGITS, "N");
    std::string rewritten;
    if (rewriteRoundupDigits(value, &rewritten))
        return paramText(&s.rec->ROUNDUP_DIGITS, rewritten.c_str());
    zjqerrno = ZJQE_ERROR_98;
    paramLog(s, LOG_ERR,
             "You specified an incorrect value <%s> for the keyword %s. Valid values are Y|N, "
             "<attribute>[n] where n is a positive integer between 1 and %d. Ignoring.",
             value, textKeyName(index), 10);
    return paramText(&s.rec->ROUNDUP_DIGITS, "N");
}

ParamStep reschedUponQhxSetupError(ParamKeyIndex, char *value, ParamSection &s) {
    static const char *const kShownKey = "REQUEUE_SETUP_QHX_API_ERROR";
    char *text = nullptr;
    const int rc = checkRequeueSetupQhxApiError(value, &text);
    std::unique_ptr<char, decltype(&std::free)> hold(text, &std::free);
    if (rc == 0)
        return paramText(&s.rec->RESCHED_UPON_QHX_SETUP_ERROR, text ? text : value);
    if (text)
        paramLog(s, LOG_ERR, "Configured value <%s> for the keyword %s; %s feature disabled", value,
                 kShownKey, text);
    else
        paramLog(s, LOG_ERR, "Configured value <%s> for the keyword %s; feature disabled", value,
                 kShownKey);
    dropTextMember(&s.rec->RESCHED_UPON_QHX_SETUP_ERROR);
    return textRefused();
}

// The keywords of this group with their handling.
const struct {
    ParamKeyIndex index;
    TextHandler handle;
} kTextKeywords[] = {
    {PK_PREEMPT_JOBTYPE, preemptJobType},
    {PK_JOB_GROUP_CLEAN, jobGroupClean},
    {PK_COMPUTE_UNIT_TYPES, computeUnitTypes},
    {PK_PREEXEC_EXCLUDE_EXIT_VALUES, preExecExcludeExitValues},
    {PK_PREEXEC_EXCLUDE_HOST_EXIT_VALUES, preExecExcludeExitValues},
    {PK_ALLOW_EVENT_TYPE, allowEventType},
    {PK_GROUP_PEND_JOBS_BY, pendingList},
    {PK_PENDING_REASONS_EXCLUDE, pendingList},
    {PK_PENDING_TIME_RANKING, pendingList},
    {PK_PENDING_REASONS_TMP_DIR, pendingReasonsTmpDir},
    {PK_REMOVE_HUNG_JOBS_FOR, removeHungJobsFor},
    {PK_QKW_RES_RATIO, qkwResRatio},
    {PK_ENABLE_DIAGNOSE, enableDiagnose},
    {PK_DIAGNOSE_LOGDIR, diagnoseLogDir},
    {PK_QLK_RESOURCE_MATCHING_CRITERIA, matchingCriteria},
    {PK_XMEMBERS_UPDATE_INTERVAL, xmembersUpdateInterval},
    {PK_DEFAULT_JOB_CWD, defaultJobCwd},
    {PK_DEFAULT_JOB_OUTDIR, defaultJobOutDir},
    {PK_JOB_DISTRIBUTE_ON_HOST, jobDistributeOnHost},
    {PK_DEFAULT_RESREQ_ORDER, defaultResreqOrder},
    {PK_POWER_SUSPEND_CMD, powerCommand},
    {PK_POWER_RESUME_CMD, powerCommand},
    {PK_POWER_RESET_CMD, powerCommand},
    {PK_SECURE_INFODIR_USER_ACCESS, secureInfodirUserAccess},
    {PK_PERFORMANCE_THRESHOLD_FILE, performanceThresholdFile},
    {PK_LOCAL_MAX_PREEXEC_RETRY_ACTION, localMaxPreexecRetryAction},
    {PK_RELAX_JOB_DISPATCH_ORDER, relaxJobDispatchOrder},
    {PK_RESIZABLE_JOBS_CMPND_RESREQ, obsoleteKeyword},
    {PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT, millisecondTimeout},
    {PK_EVALUATE_WAIT_CONDITION_TIMEOUT, millisecondTimeout},
    {PK_ALLOCATION_PLANNER, allocationPlanner},
    {PK_PLAN, planKeyword},
    {PK_ESTIMATED_RUNTIME, estimatedRuntime},
    {PK_KILL_JOBS_OVER_RUNLIMIT, killJobsOverRunlimit},
    {PK_ATTR_TTL, attrTtl},
    {PK_ATTR_CREATE_USERS, attrCreateUsers},
    {PK_ROUNDUP_DIGITS, roundupDigits},
    {PK_RESCHED_UPON_QHX_SETUP_ERROR, reschedUponQhxSetupError},
};
static_assert(sizeof kTextKeywords / sizeof kTextKeywords[0] == 38);

TextHandler textHandlerOf(int index) {
    for (const auto &row : kTextKeywords) {
        if (row.index == index)
            return row.handle;
    }
    return nullptr;
}

}  // namespace

ParamStep doParamTexts(int index, char *value, ParamSection &s) {
    TextHandler handle = textHandlerOf(index);
    if (handle == nullptr)
        return PARAM_STEP_NOT_MINE;
    if (value == nullptr || s.rec == nullptr)
        return PARAM_STEP_NEXT;
    return handle(static_cast<ParamKeyIndex>(index), value, s);
}
