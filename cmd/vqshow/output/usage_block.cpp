// The resource usage block of an unfinished job, the MAX MEM and AVG MEM
// line and the byte counts of the storage I/O lines.
#include "cmd/vqshow/output/usage_block.h"

#include "baselib/runtime/str_util.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/conf/pkvps.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/line_printer.h"

namespace {

constexpr const char USAGE_BLOCK_UNIT_LETTERS[] = " KMGTPEZ";

void usageBlockPut(const std::string &text) {
    prtLine(text.c_str());
}

bool paramIsY(int row) {
    const char *v = batchParams[row].value;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

char unitLetter(int unit) {
    return unit >= 0 && unit <= 7 ? USAGE_BLOCK_UNIT_LETTERS[unit] : ' ';
}

// "<label>: <value> <unit>bytes": scaled from the limit unit when one is
// configured; otherwise KB, shown in MB above 1024 (truncated, or rounded
// with round set).
std::string memoryText(const char *lead, const char *label, std::int64_t value, bool round) {
    if (limitUnit > 0) {
        float shown = 0;
        int unit = limitUnit;
        normUnitInt64ToFloat(value, limitUnit, &shown, &unit);
        return textPrintf("%s%s: %g %cbytes", lead, label, static_cast<double>(shown),
                          unitLetter(unit));
    }
    if (value > 1024)
        return textPrintf("%s%s: %ld Mbytes", lead, label,
                          static_cast<long>(round ? (value + 512) / 1024 : value / 1024));
    return textPrintf("%s%s: %ld Kbytes", lead, label, static_cast<long>(value));
}

// Per-host keys that other sections of the display show.
const char *const hiddenHostKeys[] = {
    "HOST_ENERGY_CONSUMPTION",
    "HOST_UNHALTED_CORE_CYCLES",
    "HOST_INSTRUCTIONS_RETIRED",
    "HOST_UNC_LLC_MISS_READ",
    "HOST_UNC_QMC_WRITES_FULL_ANY",
    "HOST_GFLOPS",
    "HOST_GPU_USAGE",
    "DCGM_STATUS",
};

bool isHiddenHostKey(const char *key) {
    for (const char *k : hiddenHostKeys) {
        if (std::strcmp(k, key) == 0)
            return true;
    }
    return false;
}

// Whether all execution hosts of the job are one host.
bool singleExecHost(const jobInfoRec *job) {
    if (job->exHosts == nullptr)
        return true;
    for (int i = 1; i < job->numExHosts; ++i) {
        if (job->exHosts[i] == nullptr || job->exHosts[0] == nullptr ||
            !equalHostName_(job->exHosts[0], job->exHosts[i]))
            return false;
    }
    return true;
}

int pidsInGroup(const jRusage &ru, int pgid) {
    int n = 0;
    for (int i = 0; ru.pidInfo != nullptr && i < ru.npids; ++i) n += ru.pidInfo[i].pgid == pgid;
    return n;
}

// The texts that depend on the year and unformatted settings.
struct blockStyle {
    bool uf;
    std::string indent;
    const char *lineEnd;
    const char *sep;
};

void printShortGroups(const jRusage &ru, const blockStyle &st) {
    usageBlockPut(st.indent + "PGID(s): ");
    const int base = static_cast<int>(st.indent.size()) + 9;
    int column = base;
    for (int g = 0; g < ru.npgids; ++g) {
        const int n = pidsInGroup(ru, ru.pgid[g]);
        const bool last = g == ru.npgids - 1;
        const char *form = n >= 2 ? (last ? " %d:%d PIDs" : " %d:%d PIDs,")
                                  : (last ? " %d:%d PID" : " %d:%d PID,");
        const std::string item = textPrintf(form, ru.pgid[g], n);
        const int length = static_cast<int>(item.size());
        if (!st.uf && column + length >= 80) {
            usageBlockPut("\n         " + st.indent + item);
            column = length + base;
        } else {
            usageBlockPut(item);
            column += length;
        }
    }
}

void printLongGroups(const jRusage &ru, const blockStyle &st) {
    const int indent = static_cast<int>(st.indent.size());
    for (int g = 0; g < ru.npgids; ++g) {
        usageBlockPut(st.indent);
        const std::string head =
            textPrintf(st.uf ? (g == 0 ? "PGID: %d; " : " PGID: %d; ") : "PGID: %d;  ", ru.pgid[g]);
        usageBlockPut(head);
        usageBlockPut(st.uf ? "PIDs:" : "PIDs: ");
        int column = indent + static_cast<int>(head.size()) + 6;
        for (int i = 0; ru.pidInfo != nullptr && i < ru.npids; ++i) {
            if (ru.pidInfo[i].pgid != ru.pgid[g])
                continue;
            const std::string item = textPrintf(st.uf ? " %d" : "%d ", ru.pidInfo[i].pid);
            const int length = static_cast<int>(item.size());
            column += length;
            if (!st.uf && column >= 80) {
                usageBlockPut("\n" + st.indent + item);
                column = length + indent;
            } else {
                usageBlockPut(item);
            }
        }
        usageBlockPut(st.uf ? ";" : "\n");
    }
}

void printHostUsage(const jobInfoRec *job, const blockStyle &st, bool shortForm) {
    for (int h = 0; job->hostRusage != nullptr && h < job->numHostRusage; ++h) {
        const jRusageItem &item = job->hostRusage[h];
        const char *name = item.hostName != nullptr ? item.hostName : "";
        if (st.uf)
            usageBlockPut(
                textPrintf("%sHOST: %s%s%s", st.indent.c_str(), name, st.sep, st.lineEnd));
        else
            prtLinef("%sHOST: %s\n", st.indent.c_str(), name);
        usageBlockPut(st.indent);
        usageBlockPut(memoryText("", "MEM", item.mem, false));
        usageBlockPut(memoryText(st.uf ? "; " : ";  ", "SWAP", item.swap, false) + ";");
        prtLinef(" CPU_TIME: %ld seconds%s%s",
                 static_cast<long>(item.utime) + static_cast<long>(item.stime), st.sep, st.lineEnd);
        for (int k = 0; item.params.entries != nullptr && k < item.params.count; ++k) {
            const PKVP &pair = item.params.entries[k];
            if (pair.key == nullptr || pair.key[0] == '\0')
                continue;
            if ((shortForm && std::strcmp(pair.key, "PIDs") == 0) || isHiddenHostKey(pair.key))
                continue;
            const char *value =
                pair.value != nullptr && pair.value[0] != '\0' ? pair.value : "NULL";
            usageBlockPut(st.indent);
            if (st.uf)
                prtLinef(" %s: %s%s%s", pair.key, value, st.sep, st.lineEnd);
            else
                prtLinef("%s: %s\n", pair.key, value);
        }
        if (!st.uf)
            usageBlockPut("\n");
    }
}

}  // namespace

void prtJobRusage(const jobInfoRec *job) {
    if (job == nullptr || (job->status & (JOB_STAT_EXIT | JOB_STAT_DONE)))
        return;
    const jRusage &ru = job->runRusage;
    // Kept from one job to the next, so that the indent is not allocated
    // for every job.
    static blockStyle st;
    st.uf = displayOptions().unformattedFlag != 0;
    st.indent.assign(st.uf ? 0 : displayYear ? 26 : 21, ' ');
    st.lineEnd = st.uf ? " " : "\n";
    st.sep = st.uf ? ";" : "";
    const time_t collected = static_cast<time_t>(job->rusageUpdateTime);
    const ShortText stamp(getTimeText(0, displayYear ? 1 : 3, &collected));
    const long cpu = static_cast<long>(ru.utime) + static_cast<long>(ru.stime);

    if (job->status & (JOB_STAT_PEND | JOB_STAT_PSUSP)) {
        if (ru.utime == 0 && ru.stime == 0)
            return;
        usageBlockPut(
            textPrintf("%s: %s.%s", stamp.c_str(), "Resource usage collected", st.lineEnd));
        usageBlockPut(st.indent);
        prtLinef("The CPU time used is %ld seconds.%s", cpu, st.lineEnd);
        return;
    }
    if (ru.utime <= 0 && ru.stime <= 0 && ru.mem <= 0 && ru.swap <= 0 && ru.npgids <= 0 &&
        ru.npids <= 0 && ru.nthreads <= 0)
        return;

    prtLinef("%s: %s.%s", stamp.c_str(), "Resource usage collected", st.lineEnd);
    if (ru.utime > 0 || ru.stime > 0) {
        usageBlockPut(st.indent);
        prtLinef("The CPU time used is %ld seconds.%s", cpu, st.lineEnd);
    }
    if (job->idleFactor >= 0)
        prtLinef("%sIDLE_FACTOR(cputime/runtime): %6.2f%s%s", st.indent.c_str(),
                 static_cast<double>(job->idleFactor), st.sep, st.lineEnd);
    if (ru.mem >= 0) {
        usageBlockPut(st.indent);
        usageBlockPut(memoryText("", "MEM", ru.mem, false));
    }
    if (ru.swap >= 0) {
        const std::string lead = st.uf ? "; " : (ru.mem >= 0 ? ";  " : st.indent);
        usageBlockPut(memoryText(lead.c_str(), "SWAP", ru.swap, false));
    }
    if (ru.nthreads > 0) {
        const std::string lead = st.uf ? "; " : (ru.mem >= 0 || ru.swap >= 0 ? ";  " : st.indent);
        usageBlockPut(
            textPrintf("%sNTHREAD: %d%s%s", lead.c_str(), ru.nthreads, st.sep, st.lineEnd));
    } else if ((ru.mem > 0 || ru.swap > 0) && !st.uf) {
        usageBlockPut("\n");
    }
    if (ru.npgids <= 0 || ru.pgid == nullptr) {
        if (st.uf)
            usageBlockPut("\n");
        return;
    }

    const bool shortForm =
        paramIsY(BT_ZJQ_SHORT_PROCINFO) || (hpcExtensionMask & HPC_SHORT_PIDLIST) != 0;
    if (paramIsY(BT_ZJQ_VQSHOW_DISPLAY_OLD_PGIDLIST) || singleExecHost(job)) {
        if (shortForm)
            printShortGroups(ru, st);
        else
            printLongGroups(ru, st);
    }
    const bool hosts = job->numHostRusage > 0 && job->hostRusage != nullptr;
    if (!st.uf)
        usageBlockPut("\n");
    else if (!hosts)
        usageBlockPut("\n\n");
    printHostUsage(job, st, shortForm);
    if (st.uf && hosts)
        usageBlockPut("\n\n");
}

void prtMaxAvgMem(const jobInfoRec *job, int leadingBlank) {
    if (job == nullptr)
        return;
    const char *lead = leadingBlank == 1 ? " " : "";
    if (job->maxMem > 0) {
        usageBlockPut(memoryText(lead, "MAX MEM", job->maxMem, true));
        lead = ";  ";
    }
    if (job->avgMem > 0)
        usageBlockPut(memoryText(lead, "AVG MEM", job->avgMem, true));
    usageBlockPut("\n");
}

const char *formatByteCount(std::int64_t count, int unit) {
    static char text[64];
    float value = 0;
    int shownUnit = unit;
    normUnitInt64ToFloat(count, unit, &value, &shownUnit);
    const char letter = unitLetter(shownUnit);
    if (letter == ' ')
        std::snprintf(text, sizeof text, "%-g bytes", static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%-g %cbytes", static_cast<double>(value), letter);
    return text;
}
