// Function profiler and the timing bracket of timed call sites.
//
// A timed call site of level L (0, 1 or 2) measures the real, user and system
// time of its call.  It logs "L<L> <name> rtime ..." when the timing level is
// above L, and feeds the profiler when the profiler is on for L.  The profiler
// keeps per thread the stack of bracketed calls and per call path the count
// and the minimum, maximum and total of the three times, and writes PROFILE
// lines every INTERVAL seconds.  Once on it stays on for the owning process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "baselib/runtime/log_class.h"

using profOutputFn = void (*)(int level, const char *fmt, ...);

// Flags of profSettings.
constexpr std::uint32_t PROF_ON = 0x1;
constexpr std::uint32_t PROF_TIME_LEVEL = 0x2;
constexpr std::uint32_t PROF_INTERVAL = 0x4;
constexpr std::uint32_t PROF_THRESHOLD = 0x8;
constexpr std::uint32_t PROF_LOG_LEVEL = 0x10;
constexpr std::uint32_t PROF_OUTPUT = 0x20;

struct profSettings {
    std::uint32_t flags;
    std::int32_t timeLevel;  // brackets of a level below it feed the profiler (5)
    std::int32_t interval;   // seconds between automatic dumps (300)
    float threshold;         // share of the period a path must reach (0.01)
    std::int32_t logLevel;   // level of the output lines (LOG_INFO)
    profOutputFn output;     // printf-like, level first (logMessage)
};

// One call path of a thread: the sites from the outermost to the innermost
// and the times of its calls in microseconds.
struct profPath {
    std::int32_t depth;
    void **sites;
    std::int32_t calls;
    std::int32_t rMin, rMax;
    std::int64_t rTotal;
    std::int32_t uMin, uMax;
    std::int64_t uTotal;
    std::int32_t sMin, sMax;
    std::int64_t sTotal;
};

struct hTab;

// One thread's stack of bracketed sites and its path table.
struct profThread {
    long tid;
    std::int32_t depth;
    std::int32_t capacity;
    void **stack;
    hTab *paths;  // profPath records keyed by "%p#" of each stack site
};

// Reads a setting text ("y", "n", or pairs such as TIME_LEVEL[2] INTERVAL[60])
// into *settings; 0, or -1 with *error set to a static text.  *settings is
// cleared first and written only on success.
int funcProfile_parse(const char *text, profSettings *settings, const char **error);
// Switches the profiler on (flag 1) and applies the given values; 0, or -1
// for a null record or an invalid value.
int funcProfile_init(const profSettings *settings);
// 1 when the profiler is on in this process and level is below TIME_LEVEL.
int funcProfile_isOn(int level);
// 1 when the profiler is on in this process.
int funcProfile_isEnabled();
// Hooks of a bracketed call; site is the call site's word (0 until named).
void funcProfile_enter(std::uint32_t *site);
void funcProfile_leave(std::uint32_t *site, const char *name, int realUs, int userUs, int sysUs);
// Writes the profile of the period now; 0, or -1 when off.
int funcProfile_dump();
// Makes this process the owner and forgets all thread records; 0, or -1 when off.
int funcProfile_reset();
// Free functions of path records and of a thread record's contents.
void freePathRecord(void *path);
void freeThreadRecordData(profThread *thread);

// ---- Timing bracket ----

struct timingBracket {
    int level;
    int timingLevel;  // the timing level in force (timeLevel for the base library)
    std::uint32_t *site;
    const char *name;
    int timed;
    int profiled;
    pid_t pid;
    std::int64_t real0, user0, sys0;  // microseconds
};

// Starts a bracket; 1 when the call is timed, 0 when it runs untimed.
int timingBegin(timingBracket *bracket, int level, int timingLevel, std::uint32_t *site,
                const char *name);
// Ends it: feeds the profiler and logs the timing line as the bracket says.
void timingEnd(timingBracket *bracket);

// The timing level of the base library's call sites (timeLevel).
int baseTimingLevel();

// Not 0 while the profiler is on (a child of the owner clears it at its
// first bracket); read and written atomically.
extern int funcProfileOn_;

// Calls fn() bracketed at level under name, with the base timing level.  A
// bracket that neither logs (the timing level is not above its level) nor
// feeds the profiler (it is off) costs a test: fn() runs alone.
template <class Fn>
decltype(auto) timedCall(int level, std::uint32_t *site, const char *name, Fn &&fn) {
    if (timeLevel <= level && __atomic_load_n(&funcProfileOn_, __ATOMIC_ACQUIRE) == 0)
        return std::forward<Fn>(fn)();
    timingBracket bracket;
    timingBegin(&bracket, level, baseTimingLevel(), site, name);
    if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
        std::forward<Fn>(fn)();
        timingEnd(&bracket);
    } else {
        decltype(auto) result = std::forward<Fn>(fn)();
        timingEnd(&bracket);
        return result;
    }
}
