// Log classes, level names and the level mask of a mask setting.
#pragma once

#include <cstdint>

// Class mask bits (several classes share a bit).
constexpr std::uint32_t LC_SCHED = 0x1;
constexpr std::uint32_t LC_EXEC = 0x2;
constexpr std::uint32_t LC_TRACE = 0x4;
constexpr std::uint32_t LC_COMM = 0x8;
constexpr std::uint32_t LC_XDR = 0x10;
constexpr std::uint32_t LC_CHKPNT = 0x20;
constexpr std::uint32_t LC_FILE = 0x80;
constexpr std::uint32_t LC_AFS = 0x100;
constexpr std::uint32_t LC_AUTH = 0x200;
constexpr std::uint32_t LC_HANG = 0x400;
constexpr std::uint32_t LC_MULTI = 0x800;
constexpr std::uint32_t LC_SIGNAL = 0x1000;
constexpr std::uint32_t LC_DCE = 0x2000;
constexpr std::uint32_t LC_TPQ = 0x4000;
constexpr std::uint32_t LC_MEMORY = 0x4000;
constexpr std::uint32_t LC_SYS = 0x8000;
constexpr std::uint32_t LC_JLIMIT = 0x10000;
constexpr std::uint32_t LC_FAIR = 0x20000;
constexpr std::uint32_t LC_PREEMPT = 0x40000;
constexpr std::uint32_t LC_PEND = 0x80000;
constexpr std::uint32_t LC_QCRIERD = 0x100000;
constexpr std::uint32_t LC_LOADINDX = 0x200000;
constexpr std::uint32_t LC_RESOURCE = 0x200000;
constexpr std::uint32_t LC_JGRP = 0x400000;
constexpr std::uint32_t LC_JARRAY = 0x800000;
constexpr std::uint32_t LC_MPI = 0x1000000;
constexpr std::uint32_t LC_XHXD = 0x2000000;
constexpr std::uint32_t LC_M_LOG = 0x4000000;
constexpr std::uint32_t LC_PERFM = 0x8000000;
constexpr std::uint32_t LC_DLOG = 0x10000000;
constexpr std::uint32_t LC_HPC = 0x20000000;
constexpr std::uint32_t LC_SEATKEEP = 0x40000000;
constexpr std::uint32_t LC_XDRVERSION = 0x80000000;
constexpr std::uint32_t LC_ADVRSV = 0x10000000;
constexpr std::uint32_t LC_RESREQ = 0x4000000;

// Flag positions of the classes in logClassFlags.
enum LogClassFlag {
    LC2_SCHED = 1,
    LC2_EXEC = 2,
    LC2_TRACE = 3,
    LC2_COMM = 4,
    LC2_XDR = 5,
    LC2_CHKPNT = 6,
    LC2_FILE = 9,
    LC2_AFS = 10,
    LC2_AUTH = 11,
    LC2_HANG = 12,
    LC2_MULTI = 13,
    LC2_SIGNAL = 14,
    LC2_DCE = 15,
    LC2_TPQ = 16,
    LC2_MEMORY = 17,
    LC2_SYS = 18,
    LC2_JLIMIT = 19,
    LC2_FAIR = 20,
    LC2_PREEMPT = 21,
    LC2_PEND = 22,
    LC2_QCRIERD = 23,
    LC2_LOADINDX = 24,
    LC2_RESOURCE = 25,
    LC2_JGRP = 26,
    LC2_JARRAY = 27,
    LC2_MPI = 28,
    LC2_XHXD = 29,
    LC2_M_LOG = 30,
    LC2_PERFM = 31,
    LC2_DLOG = 32,
    LC2_HPC = 33,
    LC2_SEATKEEP = 34,
    LC2_XDRVERSION = 35,
    LC2_ADVRSV = 37,
    LC2_RESREQ = 38,
    LC2_USER1 = 39,
    LC2_USER2 = 40,
    LC2_SCHMOD_DEFAULT = 41,
    LC2_SCHMOD_FCFS = 42,
    LC2_SCHMOD_FAIRSHARE = 43,
    LC2_SCHMOD_LIMIT = 44,
    LC2_SCHMOD_PARALLEL = 45,
    LC2_SCHMOD_RESERVE = 46,
    LC2_SCHMOD_QLK = 47,
    LC2_SCHMOD_PREEMPTION = 48,
    LC2_SCHMOD_ADVRSV = 49,
    LC2_SCHMOD_PS = 50,
    LC2_SCHMOD_APS = 51,
    LC2_SCHMOD_CPUSET = 52,
    LC2_GUARANTEE = 53,
    LC2_INTERNAL_TEST = 54,
    LC2_LIVECONF = 55,
    LC2_PERFTIME = 56,
    LC2_QLK_RESOURCE = 57,
    LC2_KRB = 59,
    LC2_VYQ = 60,
    LC2_CGROUP = 61,
    LC2_TOPOLOGY = 62,
    LC2_AFFINITY = 63,
    LC2_ZQV_VLX = 64,
    LC2_G_FAIR = 65,
    LC2_HOST_POWER = 66,
    LC2_FANOUT = 67,
    LC2_VQSPAWN = 68,
    LC2_EAS = 69,
    LC2_DAS = 70,
    LC2_EST = 71,
    LC2_JOBINFO_CACHE = 72,
    LC2_RC = 73,
    LC2_DOCKER = 74,
    LC2_CONTAINER = 74,
    LC2_QHX = 75,
    LC2_JDL = 76,
    LC2_GPU = 77,
    LC2_PLAN = 78,
    LC2_K8S = 79,
    LC2_DOCKER_JOB_EXEC_TRACE = 80,
    LC2_HATTR = 81,
    LC2_GL = 82,
    LC2_ASKEDPTR_CACHE = 83,
};

constexpr int LOG_CLASS_FLAGS_SIZE = 1024;

// Mask of the classes that have a bit; code tests a class's bit.
extern std::uint32_t logClassMask;
// Whether any of the class bits is on in logClassMask.
inline bool logClassOn(std::uint32_t bits) {
    return (logClassMask & bits) != 0;
}
// One byte per class position; non-zero means the class is on.
extern char logClassFlags[LOG_CLASS_FLAGS_SIZE];
// Timing level (0 when unset).
extern int timeLevel;

// Replaces timeLevel, logClassMask and logClassFlags from a blank-separated
// class list and a timing-level text (either may be null); 0.
int setLogClassMask(const char *classList, const char *timeLevelText);

// Called by setLogClassMask with the new mask; the host-name layer, which
// keeps its own copy, registers it when the program starts.  Returns the
// previous listener.
using LogMaskListener = void (*)(int mask);
LogMaskListener setLogMaskListener(LogMaskListener listener);

// The level mask of a mask setting (31 for null or a bad value).  *message
// gets null or a static text for the caller to log once the log is open.
std::uint32_t parseLogMask(const char **message, const char *setting);

// 0 with *level set to the level of that name, or -1.
int logLevelByName(const char *name, int *level);
// The name of a level number, or null.
const char *logLevelName(int level);
// 1 when the text is a level name, else 0.
int isLogLevelName(const char *text);

std::uint32_t getLogMask();
// Stores logMask and hands it to the system log's mask.
void setLogMask(std::uint32_t mask);
// 1 when logMask covers every level up to n.
int isLogLevelOn(int level);
std::uint32_t getLogClassMask();
