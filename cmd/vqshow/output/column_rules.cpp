// Formatting rules shared by the custom columns of vqshow.
#include "cmd/vqshow/output/column_rules.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/cluster/host_info.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/short_copy.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/name_lists.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/kept_stamps.h"

int columnUnit(const flexOutputColumn *column) {
    if (column != nullptr && column->unit > 0)
        return column->unit;
    int unit = 0;
    if (getUnitIndex(batchParams[BT_ZJQ_UNIT_FOR_JOBS_DISPLAY].value, &unit) < 0)
        return 0;
    return unit;
}

char unitLetter(int unit) {
    static const char letters[] = " KMGTPEZ";
    return unit >= 0 && unit <= 7 ? letters[unit] : ' ';
}

namespace {

bool limitUnitSet() {
    return limitUnit > 0;
}

// A status word of a job that has finished (with or without its
// post-execution marks).
bool isFinished(int status) {
    switch (status) {
        case 32:
        case 64:
        case 160:
        case 192:
        case 288:
        case 320:
            return true;
        default:
            return false;
    }
}

bool isActive(int status) {
    return status == 4 || status == 8 || status == 16;
}

bool isPending(int status) {
    return (status & 0x3) != 0;
}

const char *param(int row) {
    return batchParams[row].value;
}

bool columnRulesShortHostList() {
    const char *v = param(BT_ZJQ_SHORT_HOSTLIST);
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// The hh:mm:ss text of seconds (room for any long).
std::string hmsText(long seconds) {
    char text[32] = "";
    formatHMS(text, seconds, 1);
    return text;
}

[[noreturn]] void hostListFailed(const char *step) {
    logMessage(LOG_ERR, "%s: the execution host list of the job could not be built (%s).", "vqshow",
               step);
    std::exit(99);
}

// The execution host list of the job, with the cluster suffixes cut when
// the extra-large cluster mode hides them.
void jobExecHosts(jobInfoRec *job, char ***hosts, int *count, bool cutSuffix) {
    if (job == nullptr || hosts == nullptr || count == nullptr)
        hostListFailed("getExHosts");
    jobExHosts(job, hosts, count);
    if (cutSuffix && isLargeClusterMode() && !displayOptions().clusterNameFlag && *hosts != nullptr)
        stripClusterFromHostNames(*hosts, *count);
}

nameCountList *compressOrExit(char **names, int count) {
    nameCountList *list = zjq_compressStrList(names, count);
    if (list == nullptr)
        hostListFailed("zjq_compressStrList");
    return list;
}

// The CPU factor of a host's name up to its first '@', 1.0 when unknown.
float hostFactorOf(const char *host) {
    std::string name(host);
    const size_t at = name.find('@');
    if (at != std::string::npos)
        name.resize(at);
    const float *factor = getCpuFactorWait(name.c_str(), 1);
    return factor != nullptr ? *factor : 1.0f;
}

bool normalisationHolds(const jobInfoRec *job) {
    return !isLargeClusterMode() && displayOptions().cpuFactorArg > 0 && job->numExHosts > 0 &&
           job->exHosts != nullptr && job->exHosts[0] != nullptr &&
           std::strcmp(job->exHosts[0], "lost_and_found") != 0 && !isPending(job->status);
}

std::int32_t memMember(const jobInfoRec *job, memColumnKind kind) {
    switch (kind) {
        case MEM_CURRENT:
            return job->runRusage.mem;
        case MEM_SWAP:
            return job->runRusage.swap;
        case MEM_MAX:
            return job->maxMem;
        case MEM_AVG:
            return job->avgMem;
    }
    return -1;
}

// "!" when the job's key/value list marks its memory limit as hard.
const char *hardLimitMark(const jobInfoRec *job) {
    char *value = nullptr;
    if (job->ext.sigExt.kvs != nullptr && job->ext.sigExt.numkvs > 0 &&
        findKeyValue(job->ext.sigExt.kvs, job->ext.sigExt.numkvs, "HARD_RLIMITS_RSS", &value) ==
            0 &&
        value != nullptr && std::strcmp(value, "Y") == 0)
        return "!";
    return "";
}

}  // namespace

namespace {

// The stamp with its year ("Mar  4 09:05:00 2026") and its terminator.
constexpr std::size_t COLUMN_STAMP_SIZE = 21;
// Room for the general time text, which writes years of any length.
constexpr std::size_t COLUMN_TIME_TEXT_SIZE = 81;

// Two digits of a value 0..99.
char *stampTwoDigits(char *at, int value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
}

// The time stamp of a broken-down time in a four-digit year, laid out as
// asctime lays it out from the month on ("Mar  4 09:05[:00 2026]"), with no
// formatted printing: one is written for each time column of every row.
// False for a time outside those ranges.
bool columnStampText(const tm &when, bool withYear, char *out) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const int year = when.tm_year + 1900;
    if (when.tm_mon < 0 || when.tm_mon > 11 || when.tm_mday < 1 || when.tm_mday > 31 ||
        when.tm_hour < 0 || when.tm_hour > 23 || when.tm_min < 0 || when.tm_min > 59 ||
        when.tm_sec < 0 || when.tm_sec > 60 || year < 1000 || year > 9999)
        return false;
    std::memcpy(out, months + 3 * when.tm_mon, 3);
    out[3] = ' ';
    if (when.tm_mday < 10) {
        out[4] = ' ';
        out[5] = static_cast<char>('0' + when.tm_mday);
    } else {
        stampTwoDigits(out + 4, when.tm_mday);
    }
    out[6] = ' ';
    char *at = stampTwoDigits(out + 7, when.tm_hour);
    *at++ = ':';
    at = stampTwoDigits(at, when.tm_min);
    if (withYear) {
        *at++ = ':';
        at = stampTwoDigits(at, when.tm_sec);
        *at++ = ' ';
        at = stampTwoDigits(at, year / 100);
        at = stampTwoDigits(at, year % 100);
    }
    *at = '\0';
    return true;
}

}  // namespace

// ---- The kept local hour of the time stamps ----

namespace {

// One local hour: it starts at start (hh:00:00 local) and lasts 3600
// seconds, all at one offset; base is its start broken down.
struct keptLocalHour {
    bool valid = false;
    time_t start = 0;
    tm base{};
    std::string zone;  // the TZ variable it was found under
    bool zoneSet = false;
    // The stamp of the hour's start ("Mar  4 09:00:00 2026"), when the hour
    // has one: a time within it differs only in its minutes and seconds.
    bool stamped = false;
    char stamp[COLUMN_STAMP_SIZE] = "";
};

keptLocalHour keptHour;

// getenv("TZ"): the value of the first entry of the environment that
// starts with "TZ=", found without getenv's general search (every time
// stamp looks it up, so that a change of TZ is noticed at once).
const char *zoneVariable() {
    char **env = environ;
    if (env == nullptr)
        return nullptr;
    for (; *env != nullptr; ++env) {
        const char *e = *env;
        if (e[0] == 'T' && e[1] == 'Z' && e[2] == '=')
            return e + 3;
    }
    return nullptr;
}

bool sameZoneVariable(const keptLocalHour &h, const char *tz) {
    if (tz == nullptr || !h.zoneSet)
        return tz == nullptr && !h.zoneSet;
    // The kept value holds no '\0' of its own: it was copied from an entry.
    const char *kept = h.zone.c_str();
    while (*kept != '\0' && *kept == *tz) {
        ++kept;
        ++tz;
    }
    return *kept == *tz;
}

// True when every second of [start, start + 3600) is base plus its seconds
// from start: the hour's ends lie in the same local hour at the same offset.
bool wholeLocalHour(time_t start, const tm &base) {
    if (base.tm_min != 0 || base.tm_sec != 0)
        return false;
    const time_t last = start + 3599;
    tm end{};
    if (localtime_r(&last, &end) == nullptr)
        return false;
    return end.tm_min == 59 && end.tm_sec == 59 && end.tm_hour == base.tm_hour &&
           end.tm_mday == base.tm_mday && end.tm_mon == base.tm_mon &&
           end.tm_year == base.tm_year && end.tm_gmtoff == base.tm_gmtoff &&
           end.tm_isdst == base.tm_isdst;
}

}  // namespace

bool listLocalTime(std::int64_t t, tm *out) {
    const time_t when = static_cast<time_t>(t);
    const char *tz = zoneVariable();
    keptLocalHour &h = keptHour;
    if (h.valid && when >= h.start && when - h.start < 3600 && sameZoneVariable(h, tz)) {
        const int into = static_cast<int>(when - h.start);
        *out = h.base;
        out->tm_min = into / 60;
        out->tm_sec = into % 60;
        return true;
    }
    if (localtime_r(&when, out) == nullptr)
        return false;
    // Keep the hour of this time when it is a plain one.
    h.valid = false;
    if (out->tm_sec < 0 || out->tm_sec > 59 || out->tm_min < 0 || out->tm_min > 59)
        return true;
    const time_t start = when - out->tm_min * 60 - out->tm_sec;
    tm base{};
    if (localtime_r(&start, &base) == nullptr || base.tm_hour != out->tm_hour ||
        base.tm_gmtoff != out->tm_gmtoff || base.tm_isdst != out->tm_isdst ||
        !wholeLocalHour(start, base))
        return true;
    h.start = start;
    h.base = base;
    h.zoneSet = tz != nullptr;
    h.zone = tz != nullptr ? tz : "";
    h.valid = true;
    h.stamped = columnStampText(base, true, h.stamp);
    return true;
}

namespace {

// Writes the stamp of t into out (COLUMN_TIME_TEXT_SIZE bytes) and returns its
// length; the general time text where the stamp's ranges do not hold it.
// A time within the kept hour costs the copy of the hour's stamp and its
// minutes and seconds.
std::size_t jobTimeStamp(std::int64_t t, bool withYear, char *out) {
    const time_t when = static_cast<time_t>(t);
    const keptLocalHour &h = keptHour;
    if (h.valid && h.stamped && when >= h.start && when - h.start < 3600 &&
        sameZoneVariable(h, zoneVariable())) {
        // "Mon dd hh:" then mm, and ":ss yyyy" with the year.
        const int into = static_cast<int>(when - h.start);
        constexpr std::size_t HOUR_PART = 10;
        const std::size_t n = withYear ? COLUMN_STAMP_SIZE - 1 : HOUR_PART + 2;
        std::memcpy(out, h.stamp, n);
        stampTwoDigits(out + HOUR_PART, into / 60);
        if (withYear)
            stampTwoDigits(out + HOUR_PART + 3, into % 60);
        out[n] = '\0';
        return n;
    }
    tm local{};
    if (listLocalTime(t, &local) && columnStampText(local, withYear, out))
        return std::strlen(out);
    const int n =
        std::snprintf(out, COLUMN_TIME_TEXT_SIZE, "%s", getTimeText(0, withYear ? 2 : 4, &when));
    return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), COLUMN_TIME_TEXT_SIZE - 1);
}

}  // namespace

const char *formatJobTime(std::int64_t t) {
    static char text[COLUMN_TIME_TEXT_SIZE];
    jobTimeStamp(t, displayYear != 0, text);
    return text;
}

int putJobTime(char *buf, int size, std::int64_t t) {
    // Written in place when the buffer holds any stamp (a row's cell room
    // does): the same text and result as putCellText of a copy.
    if (buf != nullptr && size >= static_cast<int>(COLUMN_TIME_TEXT_SIZE))
        return static_cast<int>(jobTimeStamp(t, displayYear != 0, buf));
    char text[COLUMN_TIME_TEXT_SIZE];
    const std::size_t n = jobTimeStamp(t, displayYear != 0, text);
    return putCellText(buf, size, text, n);
}

namespace {

using keptStamps::keptMinuteStamp;
using keptStamps::keptZoneEntry;
using keptStamps::sameZoneEntry;

// Records the environment's TZ entry in kept; false when it cannot be kept.
bool keepZoneEntry(keptZoneEntry &kept) {
    char **env = environ;
    kept.env = env;
    kept.found = false;
    if (env == nullptr)
        return true;
    char **at = env;
    for (; *at != nullptr; ++at) {
        const char *e = *at;
        if (e[0] == 'T' && e[1] == 'Z' && e[2] == '=') {
            const std::size_t n = std::strlen(e) + 1;
            if (n > sizeof kept.bytes)
                return false;
            std::memcpy(kept.bytes, e, n);
            kept.slot = at;
            kept.entry = e;
            kept.found = true;
            kept.size = n;
            return true;
        }
    }
    kept.slot = at;
    kept.entry = at == env ? nullptr : at[-1];
    return true;
}

// The stamp of t in m.text, kept for its minute when it can be.
[[gnu::noinline]] std::size_t newMinuteStamp(keptMinuteStamp &m, std::int64_t t, bool withYear) {
    m.valid = false;
    const bool zoneKept = keepZoneEntry(m.zone);
    const std::size_t n = jobTimeStamp(t, withYear, m.text);
    // Kept only when the kept hour made it (the stamp's text then differs
    // only between minutes): the minute is one of that hour's.
    const time_t when = static_cast<time_t>(t);
    const keptLocalHour &h = keptHour;
    if (zoneKept && h.valid && h.stamped && when >= h.start && when - h.start < 3600 &&
        sameZoneVariable(h, zoneVariable())) {
        m.start = h.start + (when - h.start) / 60 * 60;
        m.length = n;
        m.withYear = withYear;
        m.valid = true;
    }
    return n;
}

// The rows of a list come mostly in the order of their submission: a time
// within the minute of the last stamp has its text, which m still holds.
inline std::size_t minuteStamp(keptMinuteStamp &m, std::int64_t t, bool withYear) {
    const time_t when = static_cast<time_t>(t);
    if (!m.valid || withYear != m.withYear || when < m.start || when - m.start >= 60 ||
        !sameZoneEntry(m.zone))
        return newMinuteStamp(m, t, withYear);
    if (withYear)
        stampTwoDigits(m.text + 13, static_cast<int>(when - m.start));
    return m.length;
}

keptMinuteStamp keptTimeText;

}  // namespace

keptMinuteStamp keptStamps::keptShortStamp;

using keptStamps::keptShortStamp;

const char *jobTimeText(std::int64_t t, std::size_t *length) {
    *length = minuteStamp(keptTimeText, t, displayYear != 0);
    return keptTimeText.text;
}

const char *newShortTimeStamp(std::int64_t t, std::size_t *length) {
    static_assert(SHORT_STAMP_BUFFER_SIZE == COLUMN_TIME_TEXT_SIZE &&
                  keptStamps::KEPT_STAMP_TEXT_SIZE == COLUMN_TIME_TEXT_SIZE);
    const std::size_t n = minuteStamp(keptShortStamp, t, false);
    if (length != nullptr)
        *length = n;
    return keptShortStamp.text;
}

int putDuration(char *buf, int size, const char *fmt, long seconds) {
    char first[64];
    std::snprintf(first, sizeof first, fmt, seconds);
    const int rc = putCell(buf, size, first);
    if (displayOptions().hmsFlag && rc < size)
        putCell(buf, size, hmsText(seconds).c_str());
    return rc;
}

int putRemainTime(char *buf, int size, const char *limitText, long used) {
    const long limit = limitText != nullptr ? std::strtol(limitText, nullptr, 10) : 0;
    if (limit == 0)
        return putCell(buf, size, "");
    const long remain = limit - used;
    std::string text;
    if (displayOptions().hmsFlag)
        text = remain >= 0 ? hmsText(remain) : "-" + hmsText(-remain);
    else
        text = remain >= 0 ? textPrintf("%ld", remain) : textPrintf("-%ld", -remain);
    return putCell(buf, size, text.c_str());
}

int putMemValue(const jobInfoRec *job, memColumnKind kind, int unit, char *buf, int size) {
    const std::int64_t v = memMember(job, kind);
    const bool current = kind == MEM_CURRENT || kind == MEM_SWAP;
    bool shown;
    if (current)
        shown = isActive(job->status) && v >= 0;
    else
        shown = v > 0 && ((job->status & 0x1c) || ((job->status & 0xe0) && job->cpuTime > 0.0001f));
    if (!shown)
        return putCell(buf, size, "");
    std::string text;
    if (unit >= 1 && unit <= 7) {
        text = textPrintf("%g %c", convUnitValue(v, limitUnit, unit), unitLetter(unit));
    } else {
        const char *suffix = unit == 8 ? "" : "bytes";
        if (!limitUnitSet()) {
            if (v <= 1024)
                text = textPrintf("%ld K%s", static_cast<long>(v), suffix);
            else
                text = textPrintf("%ld M%s",
                                  static_cast<long>(current ? v / 1024 : (v + 512) / 1024), suffix);
        } else {
            float scaled = 0;
            int to = limitUnit;
            normUnitInt64ToFloat(v, limitUnit, &scaled, &to);
            text = textPrintf("%g %c%s", scaled, unitLetter(to), suffix);
        }
    }
    return putCell(buf, size, text.c_str());
}

int putLimitValue(const jobInfoRec *job, limitColumnKind kind, int unit, char *buf, int size) {
    static const int kIndex[] = {ZQV_RLIMIT_CORE, ZQV_RLIMIT_RSS, ZQV_RLIMIT_SWAP,
                                 ZQV_RLIMIT_STACK};
    const int index = kIndex[kind];
    const std::int64_t a = job->submit.rLimits[index];
    const std::int64_t b = job->submit.rLimits64[index];
    // Core and memory limits count 0 as a limit; swap and stack do not.
    const std::int64_t least = kind == LIMIT_CORE || kind == LIMIT_MEM ? 0 : 1;
    const char *mark = kind == LIMIT_MEM ? hardLimitMark(job) : "";
    std::string text;
    if (unit >= 1 && unit <= 7) {
        const std::int64_t v = a >= least ? a : b >= least ? b : 0;
        text = textPrintf("%g %c%s", convUnitValue(v, limitUnit, unit), unitLetter(unit), mark);
        return putCell(buf, size, text.c_str());
    }
    if (kind == LIMIT_SWAP && limitUnitSet()) {
        float scaled = 0;
        int to = limitUnit;
        if (a >= least)
            normUnitIntToFloat(static_cast<int>(a), limitUnit, &scaled, &to);
        else if (b >= least)
            normUnitInt64ToFloat(b, limitUnit, &scaled, &to);
        else
            return putCell(buf, size, "");
        text = textPrintf("%g %c", scaled, unitLetter(to));
    } else if (a >= least) {
        int scaled = static_cast<int>(a);
        int to = 1;
        if (limitUnitSet())
            normUnitInt(static_cast<int>(a), limitUnit, &scaled, &to);
        text = textPrintf("%d %c%s", scaled, unitLetter(to), mark);
    } else if (b >= least) {
        std::int64_t scaled = b;
        int to = 1;
        if (limitUnitSet())
            normUnitInt64(b, limitUnit, &scaled, &to);
        text = textPrintf("%lld %c%s", static_cast<long long>(scaled), unitLetter(to), mark);
    }
    return putCell(buf, size, text.c_str());
}

int putFinishTime(const jobInfoRec *job, char *buf, int size) {
    int e = -1;
    int l = -1;
    getNormalizedRunLimits(job, &e, &l);
    const int r = job->runTime;
    std::int64_t t = 0;
    if (job->status & 0x60) {
        t = job->endTime;
    } else if ((job->status & 0x4) && !(job->status & 0x200)) {
        if (e > 0 && (l < 0 || e <= l))
            t = job->startTime + e;
        else if (l > 0)
            t = job->startTime + l;
    }
    if (t <= 0)
        return putCell(buf, size, "");
    std::string text = formatJobTime(t);
    if ((e > 0 || l > 0) && r >= 0) {
        if (e >= r && (l < 0 || e < l))
            text += " E";
        else if (l >= r && (e < 0 || e >= l))
            text += " L";
        else if (e < r && e > 0)
            text += " X";
    }
    return putCell(buf, size, text.c_str());
}

float jobHostFactor(const jobInfoRec *job, int sameAsHostSpec) {
    if (!normalisationHolds(job))
        return 1.0f;
    if (sameAsHostSpec && (job->submit.hostSpec == nullptr ||
                           std::strcmp(job->exHosts[0], job->submit.hostSpec) != 0))
        return 1.0f;
    return hostFactorOf(job->exHosts[0]);
}

int putEstimatedRunTime(const jobInfoRec *job, char *buf, int size) {
    const float factor = jobHostFactor(job, 0);
    const int estimate = job->submit.runtimeEstimation;
    if (estimate < 0 || factor == 0)
        return putCell(buf, size, "");
    return putDuration(buf, size, "%ld", static_cast<int>(estimate / factor));
}

int putRunLimit(const jobInfoRec *job, char *buf, int size) {
    const float factor = jobHostFactor(job, 1);
    const int limit = job->submit.rLimits[ZQV_RLIMIT_RUN];
    if (limit <= 0)
        return putCell(buf, size, "");
    const char *spec = job->submit.hostSpec;
    const char *noNorm = findIdValue(job->submit.submitExt, 1021);
    const bool withSpec =
        spec != nullptr && spec[0] != '\0' && noNorm != nullptr && std::strcmp(noNorm, "N") == 0;
    std::string text;
    if (displayOptions().hmsFlag) {
        text = hmsText(static_cast<int>(limit / factor));
        if (withSpec)
            text += std::string("/") + spec;
        putCell(buf, size, text.c_str());
        return 0;
    }
    text = textPrintf("%1.1f", limit / (factor * 60.0));
    if (withSpec)
        text += std::string("/") + spec;
    return putCell(buf, size, text.c_str());
}

int putCpuUsed(const jobInfoRec *job, char *buf, int size) {
    double cpu = job->cpuTime;
    const double n = displayOptions().cpuFactorArg;
    // Without -N the factor is 1.0 and unused: no host is looked up.
    const float factor = n > 0 ? jobHostFactor(job, 1) : 1.0f;
    if (n > 0 && cpu > 0) {
        if (job->numHostRusage <= 0 || job->hostRusage == nullptr) {
            cpu = cpu * factor / n;
        } else {
            cpu = 0;
            for (int i = 0; i < job->numHostRusage; ++i) {
                const jRusageItem &item = job->hostRusage[i];
                const float *own =
                    item.hostName != nullptr ? qwz_gethostcpufactor(item.hostName) : nullptr;
                const double f = own != nullptr ? *own : factor;
                cpu += std::trunc(item.utime * f / n) + std::trunc(item.stime * f / n);
            }
        }
    }
    const int status = job->status;
    if (isFinished(status) && job->numExHosts > 0 && cpu >= 0.0001) {
        const int rc = putCell(buf, size, textPrintf("%1.1f second(s)", cpu).c_str());
        if (displayOptions().hmsFlag && rc < size) {
            char text[32] = "";
            formatHMSFloat(text, cpu, 1);
            putCell(buf, size, text);
        }
        return rc;
    }
    const long utime = job->runRusage.utime;
    const long stime = job->runRusage.stime;
    if ((isActive(status) || isFinished(status)) && (utime != 0 || stime != 0))
        return putDuration(buf, size, "%ld second(s)", utime + stime);
    return putCell(buf, size, "");
}

bool cpuUsedIsEmpty(const jobInfoRec *job) {
    // The conditions under which putCpuUsed writes a figure, with the
    // normalisation by -N counted as one of them.
    if (displayOptions().cpuFactorArg > 0)
        return false;
    const int status = job->status;
    if (isFinished(status) && job->numExHosts > 0 && job->cpuTime >= 0.0001)
        return false;
    return !((isActive(status) || isFinished(status)) &&
             (job->runRusage.utime != 0 || job->runRusage.stime != 0));
}

void replaceString(char *text, const char *pattern, const char *replacement, int size) {
    if (text == nullptr || pattern == nullptr || pattern[0] == '\0' || replacement == nullptr ||
        size <= 0)
        return;
    char *out = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    if (out == nullptr) {
        std::fprintf(stderr, "%s: %s() failed.\n", "replaceString", "malloc");
        std::exit(-1);
    }
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t patternLen = std::strlen(pattern);
    const size_t replacementLen = std::strlen(replacement);
    size_t len = 0;
    const char *p = text;
    for (const char *q = std::strstr(p, pattern); q != nullptr; q = std::strstr(p, pattern)) {
        const size_t before = static_cast<size_t>(q - p);
        if (len + before + replacementLen > room)
            break;
        std::memcpy(out + len, p, before);
        std::memcpy(out + len + before, replacement, replacementLen);
        len += before + replacementLen;
        p = q + patternLen;
    }
    const size_t rest = std::strlen(p);
    if (len + rest <= room) {
        std::memcpy(out + len, p, rest);
        len += rest;
    }
    out[len] = '\0';
    std::memcpy(text, out, len + 1);
    std::free(out);
}

int getExpandFileInfo(const jobInfoRec *job, char *buf, const char *name, int size) {
    if (name == nullptr)
        name = "";
    const char *expand = param(BT_ZJQ_VQSHOW_EXPAND_JOBID);
    if (expand == nullptr || (std::strcmp(expand, "y") != 0 && std::strcmp(expand, "Y") != 0))
        return putCell(buf, size, name);
    // Room for the whole expansion (each two-character pattern becomes at
    // most eleven characters), so that a long name is reported by its size
    // instead of being cut.
    const size_t nameLen = std::strlen(name);
    const size_t need = nameLen * 6 + 1;
    const int room = need > static_cast<size_t>(size) ? static_cast<int>(need) : size;
    char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(room)));
    if (copy == nullptr) {
        std::fprintf(stderr, "%s: %s() failed.\n", "getExpandFileInfo", "malloc");
        std::exit(-1);
    }
    std::snprintf(copy, static_cast<size_t>(room), "%s", name);
    int number = 0;
    int index = 0;
    unpackJobId64(job->jobId, &number, &index);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    replaceString(copy, "%J", digits, room);
    std::snprintf(digits, sizeof digits, "%d", index);
    replaceString(copy, "%I", digits, room);
    const int rc = putCell(buf, size, copy);
    std::free(copy);
    return rc;
}

int putSubmitCwd(const jobInfoRec *job, char *buf, int size) {
    if (job->infoFlags & 0x2)
        return putCell(buf, size, "");
    const char *dir =
        job->subCwdPath != nullptr && job->subCwdPath[0] != '\0' ? job->subCwdPath : job->cwd;
    if (dir == nullptr || dir[0] == '\0')
        return putCell(buf, size, "$HOME");
    if (dir[0] == '/' || dir[0] == '\\' || dir[1] == ':')
        return putCell(buf, size, dir);
    return putCell(buf, size, (std::string("$HOME/") + dir).c_str());
}

const char *fromHostText(jobInfoRec *job, std::size_t *length) {
    if (job->fromHost == nullptr) {
        *length = 0;
        return "";
    }
    if (isLargeClusterMode() && !displayOptions().clusterNameFlag) {
        char *at = std::strchr(job->fromHost, '@');
        if (at != nullptr)
            *at = '\0';
    }
    *length = std::strlen(job->fromHost);
    return job->fromHost;
}
int putFromHost(jobInfoRec *job, char *buf, int size) {
    std::size_t len = 0;
    const char *text = fromHostText(job, &len);
    return putCellText(buf, size, text, len);
}

int putFirstHost(jobInfoRec *job, char *buf, int size) {
    char **hosts = nullptr;
    int count = 0;
    jobExecHosts(job, &hosts, &count, true);
    if (isPending(job->status) || count <= 0 || hosts == nullptr || hosts[0] == nullptr)
        return putCell(buf, size, "");
    return putCell(buf, size, hosts[0]);
}

namespace {

// The hosts joined by ':' as putCell writes a text, without a copy of the
// list: the execution host list of the wide format when it is not empty.
int putHostNames(char *buf, int size, char **hosts, int count) {
    const std::size_t room = buf != nullptr && size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    const std::size_t len = joinHostNames(buf, room, hosts[0], hosts, count);
    if (buf != nullptr && size > 0)
        buf[std::min(len, room)] = '\0';
    const int l = static_cast<int>(len);
    return l < size ? l : l + 1;
}

}  // namespace

int putExecHost(jobInfoRec *job, char *buf, int size) {
    char **hosts = nullptr;
    int count = 0;
    jobExecHosts(job, &hosts, &count, true);
    if (isPending(job->status) || count <= 0 || hosts == nullptr)
        return putCell(buf, size, "");
    // The first host as it is, or its count and name in a short list.
    const char *first = hosts[0] != nullptr ? hosts[0] : "";
    const bool shortList = columnRulesShortHostList();
    if (first[0] != '\0' && !(shortList && count >= 2))
        return putHostNames(buf, size, hosts, count);
    std::string counted;
    const nameCountList *compressed = nullptr;
    if (shortList && count >= 2) {
        compressed = compressOrExit(hosts, count);
        if (compressed->count > 0) {
            counted = textPrintf("%d*%s", compressed->counts[0], compressed->names[0]);
            first = counted.c_str();
        }
    }
    return putCell(buf, size, getExecHostWideFormat(job, first, compressed));
}

bool execHostText(jobInfoRec *job, char *out, std::size_t room, std::size_t *length) {
    char **hosts = nullptr;
    int count = 0;
    jobExecHosts(job, &hosts, &count, true);
    if (isPending(job->status) || count <= 0 || hosts == nullptr) {
        *length = 0;
        return true;
    }
    const char *first = hosts[0];
    if (first == nullptr || first[0] == '\0' || (count >= 2 && columnRulesShortHostList()))
        return false;
    // The names joined as putHostNames joins them, while they fit.
    std::size_t len = 0;
    for (int i = 0;;) {
        const char *name = i == 0 ? first : hosts[i] != nullptr ? hosts[i] : "";
        const std::size_t n = std::strlen(name);
        if (n > room - len)
            return false;
        copyShortBytes(out + len, name, n);
        len += n;
        if (++i == count)
            break;
        if (len == room)
            return false;
        out[len++] = ':';
    }
    *length = len;
    return true;
}

int putNumExecHosts(jobInfoRec *job, char *buf, int size) {
    char **hosts = nullptr;
    int count = 0;
    jobExecHosts(job, &hosts, &count, false);
    if (isPending(job->status))
        return putCell(buf, size, "");
    const nameCountList *compressed = compressOrExit(hosts, count);
    return putCell(buf, size, textPrintf("%d", compressed->count).c_str());
}

int putSlots(jobInfoRec *job, char *buf, int size) {
    char **hosts = nullptr;
    int count = 0;
    jobExecHosts(job, &hosts, &count, false);
    if (isPending(job->status))
        return putCell(buf, size, "");
    return putCell(buf, size, textPrintf("%d", count).c_str());
}

int putAllocSlot(jobInfoRec *job, char *buf, int size) {
    const int count = job->numAllocSlots;
    if (count <= 0 || job->allocSlots == nullptr)
        return putCell(buf, size, "");
    if (isLargeClusterMode() && !displayOptions().clusterNameFlag)
        stripClusterFromHostNames(job->allocSlots, count);
    std::string first = job->allocSlots[0] != nullptr ? job->allocSlots[0] : "";
    const nameCountList *compressed = nullptr;
    if (columnRulesShortHostList() && count > 1) {
        compressed = compressOrExit(job->allocSlots, count);
        if (compressed->count > 0)
            first = textPrintf("%d*%s", compressed->counts[0], compressed->names[0]);
    }
    return putCell(buf, size, getToHost4SlotsWideFormat(job, first.c_str(), compressed));
}
