// Log classes, level names and the level mask of a mask setting.
#include "baselib/runtime/log_class.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/settings.h"

std::uint32_t logClassMask = 0;
char logClassFlags[LOG_CLASS_FLAGS_SIZE];
int timeLevel = 0;

namespace {

struct LogClassRow {
    const char *name;
    int flag;
    std::uint32_t bit;  // 0: no bit in logClassMask
};

#define BOTH(name, flag, bit)   \
    {"LC_" #name, flag, bit}, { \
        "LC2_" #name, flag, bit \
    }

const LogClassRow logClassRows[] = {
    BOTH(SCHED, 1, 0x1),
    BOTH(EXEC, 2, 0x2),
    BOTH(TRACE, 3, 0x4),
    BOTH(COMM, 4, 0x8),
    BOTH(XDR, 5, 0x10),
    BOTH(CHKPNT, 6, 0x20),
    BOTH(FILE, 9, 0x80),
    BOTH(AFS, 10, 0x100),
    BOTH(AUTH, 11, 0x200),
    BOTH(HANG, 12, 0x400),
    BOTH(MULTI, 13, 0x800),
    BOTH(SIGNAL, 14, 0x1000),
    BOTH(DCE, 15, 0x2000),
    BOTH(TPQ, 16, 0x4000),
    BOTH(MEMORY, 17, 0x4000),
    BOTH(SYS, 18, 0x8000),
    BOTH(JLIMIT, 19, 0x10000),
    BOTH(FAIR, 20, 0x20000),
    BOTH(PREEMPT, 21, 0x40000),
    BOTH(PEND, 22, 0x80000),
    BOTH(QCRIERD, 23, 0x100000),
    BOTH(LOADINDX, 24, 0x200000),
    BOTH(RESOURCE, 25, 0x200000),
    BOTH(JGRP, 26, 0x400000),
    BOTH(JARRAY, 27, 0x800000),
    BOTH(MPI, 28, 0x1000000),
    BOTH(XHXD, 29, 0x2000000),
    BOTH(M_LOG, 30, 0x4000000),
    BOTH(PERFM, 31, 0x8000000),
    BOTH(DLOG, 32, 0x10000000),
    BOTH(HPC, 33, 0x20000000),
    BOTH(SEATKEEP, 34, 0x40000000),
    BOTH(XDRVERSION, 35, 0x80000000),
    BOTH(ADVRSV, 37, 0x10000000),
    BOTH(RESREQ, 38, 0x4000000),
    {"LC2_USER1", 39, 0},
    {"LC2_USER2", 40, 0},
    {"LC2_SCHMOD_DEFAULT", 41, 0},
    {"LC2_SCHMOD_FCFS", 42, 0},
    {"LC2_SCHMOD_FAIRSHARE", 43, 0},
    {"LC2_SCHMOD_LIMIT", 44, 0},
    {"LC2_SCHMOD_PARALLEL", 45, 0},
    {"LC2_SCHMOD_RESERVE", 46, 0},
    {"LC2_SCHMOD_QLK", 47, 0},
    {"LC2_SCHMOD_PREEMPTION", 48, 0},
    {"LC2_SCHMOD_ADVRSV", 49, 0},
    {"LC2_SCHMOD_PS", 50, 0},
    {"LC2_SCHMOD_APS", 51, 0},
    {"LC2_SCHMOD_CPUSET", 52, 0},
    {"LC2_GUARANTEE", 53, 0},
    {"LC2_INTERNAL_TEST", 54, 0},
    {"LC2_LIVECONF", 55, 0},
    {"LC2_PERFTIME", 56, 0},
    {"LC2_QLK_RESOURCE", 57, 0},
    {"LC2_KRB", 59, 0},
    {"LC2_VYQ", 60, 0},
    {"LC2_CGROUP", 61, 0},
    {"LC2_TOPOLOGY", 62, 0},
    {"LC2_AFFINITY", 63, 0},
    {"LC2_ZQV_VLX", 64, 0},
    {"LC2_G_FAIR", 65, 0},
    {"LC2_HOST_POWER", 66, 0},
    {"LC2_FANOUT", 67, 0},
    {"LC2_VQSPAWN", 68, 0},
    {"LC2_EAS", 69, 0},
    {"LC2_DAS", 70, 0},
    {"LC2_EST", 71, 0},
    {"LC2_JOBINFO_CACHE", 72, 0},
    {"LC2_RC", 73, 0},
    {"LC2_DOCKER", 74, 0},
    {"LC2_CONTAINER", 74, 0},
    {"LC2_QHX", 75, 0},
    {"LC2_JDL", 76, 0},
    {"LC2_GPU", 77, 0},
    {"LC2_PLAN", 78, 0},
    {"LC2_K8S", 79, 0},
    {"LC2_DOCKER_JOB_EXEC_TRACE", 80, 0},
    {"LC2_HATTR", 81, 0},
    {"LC2_GL", 82, 0},
    {"LC2_ASKEDPTR_CACHE", 83, 0},
};

#undef BOTH

// Level names, searched from the first row.
struct LogLevelRow {
    const char *name;
    int level;
};

const LogLevelRow logLevelNames[] = {
    {"LOG_ALERT", LOG_ALERT},   {"LOG_ALERT", LOG_ALERT},   {"LOG_EMERG", LOG_EMERG},
    {"LOG_ERR", LOG_ERR},       {"LOG_CRIT", LOG_CRIT},     {"LOG_WARNING", LOG_WARNING},
    {"LOG_NOTICE", LOG_NOTICE}, {"LOG_INFO", LOG_INFO},     {"LOG_DEBUG", LOG_DEBUG},
    {"LOG_DEBUG1", LOG_DEBUG1}, {"LOG_DEBUG2", LOG_DEBUG2}, {"LOG_DEBUG3", LOG_DEBUG3},
};

bool allDigits(const char *text) {
    if (*text == '\0')
        return false;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

char maskMessage[1024];

std::atomic<LogMaskListener> maskListener{nullptr};

}  // namespace

LogMaskListener setLogMaskListener(LogMaskListener listener) {
    return maskListener.exchange(listener);
}

int setLogClassMask(const char *classList, const char *timeLevelText) {
    timeLevel = 0;
    logClassMask = 0;
    memset(logClassFlags, 0, sizeof logClassFlags);
    if (timeLevelText != nullptr && allDigits(timeLevelText))
        timeLevel = atoi(timeLevelText);
    if (classList != nullptr) {
        std::string_view rest(classList);
        while (!rest.empty()) {
            size_t start = rest.find_first_not_of(" \t\n");
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            size_t end = rest.find_first_of(" \t\n");
            std::string_view word = rest.substr(0, end);
            rest.remove_prefix(word.size());
            for (const auto &row : logClassRows) {
                if (word == row.name) {
                    logClassFlags[row.flag] = '1';
                    logClassMask |= row.bit;
                }
            }
        }
    }
    if (LogMaskListener listener = maskListener.load())
        listener(static_cast<int>(logClassMask));
    return 0;
}

std::uint32_t parseLogMask(const char **message, const char *setting) {
    *message = nullptr;
    if (setting == nullptr)
        return 31;
    int level;
    if (logLevelByName(setting, &level) == 0)
        return (2u << level) - 1;
    if (strcmp(setting, "LOG_TRACE") == 0) {
        snprintf(maskMessage, sizeof maskMessage,
                 "Hxd not supported the log mask setting of LOG_TRACE. The log mask has now been "
                 "automatically set to LOG_DEBUG.");
        *message = maskMessage;
        return 255;
    }
    bool zan = zanSwitchOn() != 0;
    const char *file = zan ? "zan.conf" : "zqv.conf";
    const char *name = zan ? "ZAN_LOG_MASK" : "ZQV_LOG_MASK";
    snprintf(maskMessage, sizeof maskMessage,
             "Invalid log mask %s defined in the %s file, system will default to %s. To change "
             "the log mask, modify the %s setting in the %s file.",
             setting, file, "LOG_WARNING", name, file);
    *message = maskMessage;
    return 31;
}

int logLevelByName(const char *name, int *level) {
    if (name == nullptr)
        return -1;
    for (const auto &row : logLevelNames) {
        if (strcmp(row.name, name) == 0) {
            *level = row.level;
            return 0;
        }
    }
    return -1;
}

const char *logLevelName(int level) {
    for (const auto &row : logLevelNames)
        if (row.level == level)
            return row.name;
    return nullptr;
}

int isLogLevelName(const char *text) {
    int level;
    return logLevelByName(text, &level) == 0 ? 1 : 0;
}

std::uint32_t getLogMask() {
    return logMask;
}

void setLogMask(std::uint32_t mask) {
    logMask = mask;
    setSysLogMask(mask);
}

int isLogLevelOn(int level) {
    if (level < 0 || level > 30)
        return 0;
    return static_cast<std::int32_t>(logMask) >= (std::int32_t{1} << (level + 1)) - 1 ? 1 : 0;
}

std::uint32_t getLogClassMask() {
    return logClassMask;
}
