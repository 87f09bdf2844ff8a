#include "batchlib/conf/param_time_values.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/param_word_sets.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/time_specs.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The longest interval in seconds whose milliseconds fit the member.
constexpr std::int64_t kMaxSchedIntervalSeconds = 2147483;

bool paramTimeIsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The next ':'-separated field of *cursor (runs of ':' skipped, so a field
// is never empty); false when none is left.
bool nextTimeField(std::string_view *cursor, std::string_view *field) {
    const std::size_t at = cursor->find_first_not_of(':');
    if (at == std::string_view::npos) {
        *cursor = {};
        return false;
    }
    std::size_t end = cursor->find(':', at);
    if (end == std::string_view::npos)
        end = cursor->size();
    *field = cursor->substr(at, end - at);
    cursor->remove_prefix(end);
    return true;
}

}  // namespace

ParamStep paramJobAcceptInterval(char *value, ParamSection &s, ParamKeyIndex) {
    const int plain = paramInt(value, -1);
    if (plain != INT_MAX) {
        s.rec->JOB_ACCEPT_INTERVAL = plain;
        return PARAM_STEP_NEXT;
    }
    const std::size_t len = std::strlen(value);
    char *number = static_cast<char *>(std::malloc(len));
    if (number == nullptr)
        return paramMemFail("malloc", len);
    std::memcpy(number, value, len - 1);
    number[len - 1] = '\0';
    const char unitChar = value[len - 1];
    const int unit = unitChar == 's' || unitChar == 'S'   ? 1
                     : unitChar == 'm' || unitChar == 'M' ? 2
                                                          : 0;
    const int interval = unit ? paramInt(number, -1) : INT_MAX;
    std::free(number);
    if (interval == INT_MAX) {
        paramLog(s, LOG_ERR,
                 "Incorrect JOB_ACCEPT_INTERVAL value <%s>. JOB_ACCEPT_INTERVAL must be an "
                 "integer between 0 and %d. Optional interval units are S|s|M|m. Ignored.",
                 value, 2147483646);
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    s.rec->JOB_ACCEPT_INTERVAL = interval;
    s.rec->jobAcceptIntervalUnit = unit;
    return PARAM_STEP_NEXT;
}

ParamStep paramHistHours(char *value, ParamSection &s, ParamKeyIndex key) {
    const float hours = paramFloat(value);
    if (hours == 2147483648.0f || hours != std::floor(hours)) {
        paramLog(s, LOG_ERR, "Value <%s> of %s is not a positive integer; ignored", value,
                 kParamKeyNames[key]);
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    s.rec->HIST_HOURS = hours;
    return PARAM_STEP_NEXT;
}

ParamStep paramJobPriorityOverTime(char *value, ParamSection &s, ParamKeyIndex key) {
    const std::string text(value);
    const std::size_t slash = text.find('/');
    int priority = INT_MAX;
    int minutes = INT_MAX;
    if (slash != std::string::npos) {
        priority = paramInt(text.substr(0, slash).c_str(), 0);
        minutes = paramInt(text.c_str() + slash + 1, 0);
    }
    if (priority == INT_MAX || minutes == INT_MAX) {
        paramLog(s, LOG_ERR,
                 "Value <%s> of %s is not in format value/time (time in minutes) or value is not "
                 "positive; ignored",
                 value, kParamKeyNames[key]);
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    s.rec->JOB_PRIORITY_OVER_TIME = priority;
    s.rec->JOB_PRIORITY_OVER_TIME2 = minutes;
    return PARAM_STEP_NEXT;
}

ParamStep paramJobSchedulingInterval(char *value, ParamSection &s, ParamKeyIndex) {
    std::string text(value);
    const std::size_t ms = text.find("ms");
    const bool seconds = ms == std::string::npos;
    if (!seconds)
        text.replace(ms, 2, "  ");
    std::string_view cursor(text), word;
    if (!nextParamWord(&cursor, &word))
        return PARAM_STEP_NEXT;
    const int interval = paramInt(std::string(word).c_str(), -1);
    // Seconds become milliseconds; an interval whose milliseconds would not
    // fit the member is refused like a malformed one.
    if (interval == INT_MAX || (seconds && interval > kMaxSchedIntervalSeconds)) {
        paramLog(s, LOG_ERR, "value <%s> of JOB_SCHEDULING_INTERVAL format error; ignored", value);
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    s.rec->JOB_SCHEDULING_INTERVAL =
        static_cast<int>(seconds ? static_cast<std::int64_t>(interval) * 1000 : interval);
    if (!nextParamWord(&cursor, &word))
        return PARAM_STEP_NEXT;
    s.rec->MAX_JOB_SCHEDULING_INTERVAL = 45;
    const std::string second(word);
    const int maxInterval = paramInt(second.c_str(), -1);
    if (maxInterval == INT_MAX) {
        paramLog(s, LOG_ERR, "value <%s> of JOB_SCHEDULING_INTERVAL format error; ignored <%s> ",
                 value, second.c_str());
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    s.rec->MAX_JOB_SCHEDULING_INTERVAL = maxInterval;
    if (nextParamWord(&cursor, &word)) {
        const std::string third(word);
        paramLog(s, LOG_ERR, "value <%s> of JOB_SCHEDULING_INTERVAL format error; ignored <%s> ",
                 value, third.c_str());
        zjqerrno = 98;
    }
    return PARAM_STEP_NEXT;
}

ParamStep paramNoPreemptTime(char *value, ParamSection &s, ParamKeyIndex key) {
    const bool run = key == PK_NO_PREEMPT_RUN_TIME;
    int &minutes = run ? s.rec->NO_PREEMPT_RUN_TIME : s.rec->NO_PREEMPT_FINISH_TIME;
    int &percent = run ? s.rec->NO_PREEMPT_RUN_TIME_PERCENT : s.rec->NO_PREEMPT_FINISH_TIME_PERCENT;
    const int number = paramInt(value, 0);
    if (number != INT_MAX) {
        minutes = number;
        return PARAM_STEP_NEXT;
    }
    const int share = parsePercent(value, 100, 0);
    if (share != INT_MAX) {
        percent = share;
        return PARAM_STEP_NEXT;
    }
    paramLog(s, LOG_ERR,
             "Value <%s> of %s is not a positive integer between 1 and %d or a percentage "
             "between 1%% and 99%%; ignored",
             value, kParamKeyNames[key], 2147483646);
    zjqerrno = 98;
    minutes = -1;
    percent = -1;
    return PARAM_STEP_NEXT;
}

ParamStep paramAcctArchiveTime(char *value, ParamSection &s, ParamKeyIndex key) {
    const char *name = kParamKeyNames[key];
    const std::size_t len = std::strlen(value);
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (copy == nullptr)
        return paramMemFail("malloc", len + 1);
    std::memcpy(copy, value, len + 1);
    char *result = static_cast<char *>(std::malloc(len + 5));
    if (result == nullptr) {
        std::free(copy);
        return paramMemFail("malloc", len + 5);
    }

    bool accepted = false;
    std::string_view cursor(copy), hour, minute, extra;
    while (!cursor.empty() && paramTimeIsBlank(cursor.front())) cursor.remove_prefix(1);
    if (!cursor.empty() && cursor.front() != ':' && nextTimeField(&cursor, &hour)) {
        // hour ':' minute never outgrows the value by more than ":00".
        if (!nextTimeField(&cursor, &minute))
            minute = "00";
        std::snprintf(result, len + 5, "%.*s:%.*s", static_cast<int>(hour.size()), hour.data(),
                      static_cast<int>(minute.size()), minute.data());
        if (nextTimeField(&cursor, &extra)) {
            paramLog(s, LOG_ERR,
                     "Value <%s> of %s is illegal. %s should be changed to hh:mm <hh is between 0 "
                     "and 23 ; mm is between 0 and 59> format. %.*s in %s is ignored.",
                     value, name, name, static_cast<int>(extra.size()), extra.data(), name);
            zjqerrno = 36;
        }
        std::time_t when = 0;
        if (parseTimeSpec(result, &when) >= 0) {
            static std::uint32_t site = 0;
            std::tm local{};
            const bool converted = timedCall(0, &site, "localtime",
                                             [&] { return localtime_r(&when, &local) != nullptr; });
            if (converted) {
                std::snprintf(result, len + 5, "%02d:%02d", local.tm_hour, local.tm_min);
                accepted = true;
            }
        }
    }
    std::free(copy);
    if (!accepted) {
        std::free(result);
        paramLog(s, LOG_ERR,
                 "Value <%s> of %s is illegal and ignored. %s should be changed to hh:mm <hh is "
                 "between 0 and 23 ; mm is between 0 and 59> format.",
                 value, name, name);
        zjqerrno = 36;
        return PARAM_STEP_FAIL;
    }
    std::free(s.rec->ACCT_ARCHIVE_TIME);
    s.rec->ACCT_ARCHIVE_TIME = result;
    return PARAM_STEP_NEXT;
}

ParamStep paramCleanPdoneTimeout(char *value, ParamSection &s, ParamKeyIndex) {
    const int timeout = paramInt(value, 0, 720);
    if (timeout != INT_MAX) {
        cleanPdoneTimeout = timeout;
    } else {
        cleanPdoneTimeout = 0;
        logMessage(LOG_INFO,
                   "%s defined in zjq.params should be larger than 0 and less than 720, invalid "
                   "setting is ignored.",
                   "do_Param");
    }
    logMessage(LOG_DEBUG, "%s: ZJQ_CLEAN_PDONE_TIMEOUT was set to %d multiple CLEAN_PERIOD",
               s.fileName, cleanPdoneTimeout);
    return PARAM_STEP_NEXT;
}

ParamStep paramSprunMaxRuntime(char *value, ParamSection &s, ParamKeyIndex) {
    if (s.rec->SPRUN_MAX_RUNTIME != INT_MAX)
        return PARAM_STEP_NEXT;
    s.rec->SPRUN_MAX_RUNTIME = paramInt(value, -1);
    if (s.rec->SPRUN_MAX_RUNTIME == INT_MAX) {
        logMessage(LOG_WARNING,
                   "\t%s: File %s in section Parameters ending at line %d: Value <%s> of "
                   "SPRUN_MAX_RUNLIMIT must be an integer greater than or equal to 0 and less "
                   "than %d",
                   "do_Param", s.fileName, s.lineNum, value, 2147483647);
        zjqerrno = 98;
    }
    return PARAM_STEP_NEXT;
}

ParamStep paramExpiredTime(char *value, ParamSection &s, ParamKeyIndex) {
    const int expired = paramInt(value, 0);
    if (expired == INT_MAX) {
        paramLog(s, LOG_WARNING,
                 "Value <%s> of EXPIRED_TIME is not a positive integer between 1 and %d. Ignored",
                 value, 2147483646);
        zjqerrno = 98;
        s.rec->EXPIRED_TIME = -1;
    } else {
        s.rec->EXPIRED_TIME = expired;
    }
    if (s.rec->ENABLE_HIST_RUN_TIME == 0 || s.rec->HIST_HOURS > 0.01f) {
        paramLog(s, LOG_ERR,
                 "when ENABLE_HIST_RUN_TIME=n or HIST_HOURS!=0, EXPIRED_TIME is ignored.");
        zjqerrno = 98;
        s.rec->EXPIRED_TIME = -1;
    }
    return PARAM_STEP_NEXT;
}

ParamStep paramEligiblePendinfoInterval(char *value, ParamSection &s, ParamKeyIndex key) {
    if (s.rec->TRACK_ELIGIBLE_PENDINFO == 0) {
        paramLog(s, LOG_ERR,
                 "Value of %s will not take effect until TRACK_ELIGIBLE_PENDINFO is enabled. "
                 "Ignoring line.",
                 kParamKeyNames[key]);
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    const int interval = paramInt(value, 0);
    if (interval == INT_MAX) {
        paramLog(s, LOG_WARNING,
                 "Value <%s> of %s must be a positive integer between 1 and 2147483646; setting "
                 "to the default value (%d).",
                 value, kParamKeyNames[key], 5);
        zjqerrno = 98;
        s.rec->ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = 5;
        return PARAM_STEP_NEXT;
    }
    s.rec->ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = interval;
    return PARAM_STEP_NEXT;
}
