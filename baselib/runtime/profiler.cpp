// Function profiler: per-thread call stacks, per-path timing statistics, the
// periodic PROFILE dump, and the timing bracket of timed call sites.
#include "baselib/runtime/profiler.h"

#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/thread.h"

int funcProfileOn_ = 0;

namespace {

// Process-wide profiler state, guarded by profLock.
struct profState {
    pid_t owner;
    critSec lock;
    time_t periodStart;
    long hookCalls;
    double overReal, overUser, overSys;  // milliseconds
    hTab names;                          // "%p" of a site -> its name
    hTab threads;                        // "%ld" of a thread ID -> profThread
    int tablesMade;
    long cachedTid;
    profThread *cachedThread;
    profSettings settings;
};

profState prof = {
    0, {}, 0, 0, 0, 0, 0, {}, {}, 0, -1, nullptr, {0, 5, 300, 0.01f, LOG_INFO, logMessage}};

constexpr int kSiteNameMax = 126;

// ---- clocks ----

std::int64_t realMicros() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The process's user and system time in microseconds.
void cpuMicros(std::int64_t *user, std::int64_t *sys) {
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0) {
        *user = 0;
        *sys = 0;
        return;
    }
    *user = static_cast<std::int64_t>(ru.ru_utime.tv_sec) * 1000000 + ru.ru_utime.tv_usec;
    *sys = static_cast<std::int64_t>(ru.ru_stime.tv_sec) * 1000000 + ru.ru_stime.tv_usec;
}

struct stamp {
    std::int64_t real, user, sys;
};

stamp now() {
    stamp s;
    s.real = realMicros();
    cpuMicros(&s.user, &s.sys);
    return s;
}

// ---- ownership ----

// On in this process; a query from another process (a child) clears the flag.
bool onHere() {
    if (!__atomic_load_n(&funcProfileOn_, __ATOMIC_ACQUIRE)) {
        return false;
    }
    if (prof.owner != getpid()) {
        __atomic_store_n(&funcProfileOn_, 0, __ATOMIC_RELEASE);
        return false;
    }
    return true;
}

void addOverhead(const stamp &start) {
    stamp end = now();
    enterCritSec(&prof.lock);
    prof.hookCalls += 1;
    prof.overReal += static_cast<double>(end.real - start.real) / 1000.0;
    prof.overUser += static_cast<double>(end.user - start.user) / 1000.0;
    prof.overSys += static_cast<double>(end.sys - start.sys) / 1000.0;
    leaveCritSec(&prof.lock);
}

std::string ptrKey(const void *p) {
    char buf[32];
    snprintf(buf, sizeof(buf), "%p", p);
    return buf;
}

std::string pathKey(void *const *sites, int depth) {
    std::string key;
    key.reserve(static_cast<std::size_t>(depth) * 20);
    char buf[32];
    for (int i = 0; i < depth; ++i) {
        int n = snprintf(buf, sizeof(buf), "%p#", sites[i]);
        key.append(buf, static_cast<std::size_t>(n));
    }
    return key;
}

// The calling thread's record; created when create is set.  Lock held.
profThread *threadRecord(long tid, bool create) {
    if (prof.cachedThread != nullptr && prof.cachedTid == tid) {
        return prof.cachedThread;
    }
    char key[32];
    snprintf(key, sizeof(key), "%ld", tid);
    hEnt *ent = create ? h_addEnt_(&prof.threads, key, nullptr) : h_getEnt_(&prof.threads, key);
    if (ent == nullptr) {
        return nullptr;
    }
    if (ent->data == nullptr) {
        if (!create) {
            return nullptr;
        }
        auto *t = static_cast<profThread *>(calloc(1, sizeof(profThread)));
        auto *paths = static_cast<hTab *>(calloc(1, sizeof(hTab)));
        if (t == nullptr || paths == nullptr) {
            free(t);
            free(paths);
            h_removeEnt_(&prof.threads, ent);
            return nullptr;
        }
        h_initTab(paths, 1000);
        t->tid = tid;
        t->paths = paths;
        ent->data = t;
    }
    prof.cachedTid = tid;
    prof.cachedThread = static_cast<profThread *>(ent->data);
    return prof.cachedThread;
}

void freeThreadRecord(void *p) {
    auto *t = static_cast<profThread *>(p);
    freeThreadRecordData(t);
    free(t);
}

// Forgets every thread record.  Lock held.
void dropThreads() {
    h_releaseTabWith_(&prof.threads, freeThreadRecord);
    h_initTab(&prof.threads, 100);
    prof.cachedTid = -1;
    prof.cachedThread = nullptr;
}

void updateStat(std::int32_t value, bool first, std::int32_t *mn, std::int32_t *mx,
                std::int64_t *total) {
    *total += value;
    if (first || value < *mn) {
        *mn = value;
    }
    if (value > *mx) {
        *mx = value;
    }
}

// "<name>", the names of the path joined by "#", each cut to 126 characters.
std::string siteName(void *site) {
    hEnt *ent = h_getEnt_(&prof.names, ptrKey(site).c_str());
    if (ent == nullptr || ent->data == nullptr) {
        return "<?>";
    }
    return std::string(static_cast<const char *>(ent->data)).substr(0, kSiteNameMax);
}

unsigned dumpThread(void *) {
    for (;;) {
        time_t start = time(nullptr);
        int interval = __atomic_load_n(&prof.settings.interval, __ATOMIC_RELAXED);
        if (interval < 1) {
            interval = 1;  // never dump in a busy loop
        }
        while (time(nullptr) < start + interval) {
            sleep(1);
        }
        funcProfile_dump();
    }
    return 0;
}

bool readInt(const char *text, int *out) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

bool readFloat(const char *text, float *out) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    float v = strtof(text, &end);
    if (*end != '\0' || errno != 0) {
        return false;
    }
    *out = v;
    return true;
}

const char *levelNameOr(int level) {
    const char *name = logLevelName(level);
    return name != nullptr ? name : "<unknown>";
}

}  // namespace

int funcProfile_parse(const char *text, profSettings *settings, const char **error) {
    *settings = profSettings{};
    profSettings parsed{};
    if (text != nullptr && strcasecmp(text, "n") == 0) {
        return 0;
    }
    parsed.flags = PROF_ON;
    if (text != nullptr && strcasecmp(text, "y") == 0) {
        *settings = parsed;
        return 0;
    }
    std::vector<std::string> words;
    std::string word;
    for (const char *p = text != nullptr ? text : "";; ++p) {
        if (*p == '\0' || *p == '[' || *p == ']' || *p == ' ') {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
            if (*p == '\0') {
                break;
            }
        } else {
            word.push_back(*p);
        }
    }
    for (std::size_t i = 0; i < words.size(); i += 2) {
        const char *key = words[i].c_str();
        if (i + 1 >= words.size()) {
            *error = "cannot parse this expression";
            return -1;
        }
        const char *value = words[i + 1].c_str();
        if (strcasecmp(key, "TIME_LEVEL") == 0) {
            if (!readInt(value, &parsed.timeLevel) || parsed.timeLevel <= 0) {
                *error = "TIME_LEVEL must be an integer greater than 0";
                return -1;
            }
            parsed.flags |= PROF_TIME_LEVEL;
        } else if (strcasecmp(key, "INTERVAL") == 0) {
            if (!readInt(value, &parsed.interval) || parsed.interval <= 0) {
                *error = "INTERVAL must be an integer (seconds) greater than 0";
                return -1;
            }
            parsed.flags |= PROF_INTERVAL;
        } else if (strcasecmp(key, "THRESHOLD") == 0) {
            if (!readFloat(value, &parsed.threshold) || !(parsed.threshold >= 0.0f) ||
                !(parsed.threshold < 1.0f)) {
                *error = "THRESHOLD must be a number less than 1.0, and no less than 0.0";
                return -1;
            }
            parsed.flags |= PROF_THRESHOLD;
        } else if (strcasecmp(key, "LOG_LEVEL") == 0) {
            if (logLevelByName(value, &parsed.logLevel) != 0) {
                *error = "unknown value for LOG_LEVEL";
                return -1;
            }
            parsed.flags |= PROF_LOG_LEVEL;
        } else {
            *error = "cannot parse this expression";
            return -1;
        }
    }
    *settings = parsed;
    return 0;
}

int funcProfile_init(const profSettings *settings) {
    static const char func[] = "funcProfile_init";
    if (settings == nullptr) {
        logMessage(LOG_DEBUG, "%s: function called with NULL input", func);
        return -1;
    }
    bool wasOn = onHere();
    if (!(settings->flags & PROF_ON) && !wasOn) {
        logMessage(LOG_INFO, "%s: function profiler is not enabled", func);
        return 0;
    }
    if (!wasOn) {
        initCritSec(&prof.lock);
    }
    enterCritSec(&prof.lock);
    prof.owner = getpid();
    profSettings &cur = prof.settings;
    if (settings->flags & PROF_ON) {
        if (((settings->flags & PROF_TIME_LEVEL) && settings->timeLevel < 0) ||
            ((settings->flags & PROF_INTERVAL) && settings->interval < 0) ||
            ((settings->flags & PROF_THRESHOLD) &&
             !(settings->threshold >= 0.0f && settings->threshold < 1.0f))) {
            leaveCritSec(&prof.lock);
            return -1;
        }
        if (settings->flags & PROF_TIME_LEVEL) {
            cur.timeLevel = settings->timeLevel;
        }
        if (settings->flags & PROF_INTERVAL) {
            __atomic_store_n(&cur.interval, settings->interval, __ATOMIC_RELAXED);
        }
        if (settings->flags & PROF_THRESHOLD) {
            cur.threshold = settings->threshold;
        }
        if (settings->flags & PROF_LOG_LEVEL) {
            cur.logLevel = settings->logLevel;
        }
        if ((settings->flags & PROF_OUTPUT) && settings->output != nullptr) {
            cur.output = settings->output;
        }
        cur.flags |= settings->flags;
        if (!wasOn) {
            if (prof.tablesMade) {
                dropThreads();  // records inherited from another process
            } else {
                h_initTab(&prof.names, 100);
                h_initTab(&prof.threads, 100);
                prof.tablesMade = 1;
            }
            prof.cachedTid = -1;
            prof.cachedThread = nullptr;
            prof.periodStart = time(nullptr);
            prof.hookCalls = 0;
            prof.overReal = prof.overUser = prof.overSys = 0;
            __atomic_store_n(&funcProfileOn_, 1, __ATOMIC_RELEASE);
            threadHandle dumper = nullptr;
            if (threadCreate_(&dumper, dumpThread, nullptr) == 0) {
                threadDetach_(dumper);
            }
        }
    } else {
        logMessage(LOG_WARNING, "%s: You must restart the process to disable function profiling",
                   func);
    }
    logMessage(LOG_INFO,
               "%s: function profiler initialized with TIME_LEVEL=<%d>, INTERVAL=<%d>, "
               "THRESHOLD=<%f>, LOG_LEVEL=<%s>",
               func, cur.timeLevel, cur.interval, static_cast<double>(cur.threshold),
               levelNameOr(cur.logLevel));
    leaveCritSec(&prof.lock);
    return 0;
}

int funcProfile_isOn(int level) {
    return onHere() && level < prof.settings.timeLevel ? 1 : 0;
}

int funcProfile_isEnabled() {
    return onHere() ? 1 : 0;
}

void funcProfile_enter(std::uint32_t *site) {
    if (!onHere()) {
        return;
    }
    stamp start = now();
    long tid = static_cast<long>(threadSelf_());
    enterCritSec(&prof.lock);
    profThread *t = threadRecord(tid, true);
    if (t != nullptr) {
        if (t->depth >= t->capacity) {
            int capacity = t->capacity * 2 + 100;
            auto *stack = static_cast<void **>(
                realloc(t->stack, sizeof(void *) * static_cast<std::size_t>(capacity)));
            if (stack != nullptr) {
                t->stack = stack;
                t->capacity = capacity;
            }
        }
        if (t->depth < t->capacity) {
            t->stack[t->depth++] = site;
        }
    }
    leaveCritSec(&prof.lock);
    addOverhead(start);
}

void funcProfile_leave(std::uint32_t *site, const char *name, int realUs, int userUs, int sysUs) {
    if (!onHere()) {
        return;
    }
    stamp start = now();
    long tid = static_cast<long>(threadSelf_());
    enterCritSec(&prof.lock);
    if (site != nullptr && *site == 0) {
        std::string clean = name != nullptr ? name : "";
        for (char &c : clean) {
            if (c == '#') {
                c = '!';
            } else if (c == ' ') {
                c = '_';
            }
        }
        hEnt *ent = h_addEnt_(&prof.names, ptrKey(site).c_str(), nullptr);
        if (ent != nullptr) {
            free(ent->data);
            ent->data = strdup(clean.c_str());
        }
        *site = 1;
    }
    profThread *t = threadRecord(tid, false);
    if (t == nullptr || t->depth == 0) {
        leaveCritSec(&prof.lock);
        return;
    }
    int isNew = 0;
    hEnt *ent = h_addEnt_(t->paths, pathKey(t->stack, t->depth).c_str(), &isNew);
    if (ent != nullptr && ent->data == nullptr) {
        auto *path = static_cast<profPath *>(calloc(1, sizeof(profPath)));
        void **sites =
            static_cast<void **>(malloc(sizeof(void *) * static_cast<std::size_t>(t->depth)));
        if (path == nullptr || sites == nullptr) {
            free(path);
            free(sites);
            h_removeEnt_(t->paths, ent);
            ent = nullptr;
        } else {
            memcpy(sites, t->stack, sizeof(void *) * static_cast<std::size_t>(t->depth));
            path->depth = t->depth;
            path->sites = sites;
            ent->data = path;
        }
    }
    if (ent != nullptr) {
        auto *path = static_cast<profPath *>(ent->data);
        bool first = path->calls == 0;
        path->calls += 1;
        updateStat(realUs, first, &path->rMin, &path->rMax, &path->rTotal);
        updateStat(userUs, first, &path->uMin, &path->uMax, &path->uTotal);
        updateStat(sysUs, first, &path->sMin, &path->sMax, &path->sTotal);
    }
    t->depth -= 1;
    leaveCritSec(&prof.lock);
    addOverhead(start);
}

int funcProfile_dump() {
    static const char func[] = "funcProfile_dump";
    if (!onHere()) {
        return -1;
    }
    std::vector<std::pair<long, hTab *>> taken;
    std::vector<std::string> lines;
    enterCritSec(&prof.lock);
    prof.cachedTid = -1;
    prof.cachedThread = nullptr;
    time_t end = time(nullptr);
    time_t begin = prof.periodStart;
    prof.periodStart = end;
    profSettings cur = prof.settings;
    if (!h_tabEmpty_(&prof.threads)) {
        hWalk walk;
        for (hEnt *ent = h_iterFirst_(&prof.threads, &walk); ent != nullptr;
             ent = h_iterNext_(&walk)) {
            auto *t = static_cast<profThread *>(ent->data);
            auto *fresh = static_cast<hTab *>(calloc(1, sizeof(hTab)));
            if (fresh != nullptr) {
                h_initTab(fresh, 100);
                taken.emplace_back(t->tid, t->paths);
                t->paths = fresh;
            }
            if (t->depth == 0) {
                h_removeEntKeepData_(&prof.threads, ent);
                freeThreadRecord(t);
            }
        }
    }
    double periodSec = static_cast<double>(end - begin);
    bool overhead = prof.overReal > periodSec * 1000.0 * static_cast<double>(cur.threshold);
    long hooks = prof.hookCalls;
    double oReal = prof.overReal, oUser = prof.overUser, oSys = prof.overSys;
    prof.hookCalls = 0;
    prof.overReal = prof.overUser = prof.overSys = 0;

    // Lines are formatted here, where the name table is stable, and written
    // once the lock is released.
    double limitUs = periodSec * 1000000.0 * static_cast<double>(cur.threshold);
    char buf[4096];
    for (auto &[tid, paths] : taken) {
        hWalk walk;
        for (hEnt *ent = h_iterFirst_(paths, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
            auto *p = static_cast<profPath *>(ent->data);
            if (p == nullptr || p->calls == 0 || static_cast<double>(p->rTotal) < limitUs) {
                continue;
            }
            std::string text;
            for (int i = 0; i < p->depth; ++i) {
                if (i > 0) {
                    text += '#';
                }
                text += siteName(p->sites[i]);
            }
            std::string inner = siteName(p->sites[p->depth - 1]);
            auto ms = [](std::int64_t us) { return static_cast<long>(us / 1000); };
            snprintf(buf, sizeof(buf),
                     "PROFILE \"%s\": %d %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld "
                     "%ld %d \"%s\"",
                     inner.c_str(), p->calls, ms(p->rMin), ms(p->rMax), ms(p->rTotal / p->calls),
                     ms(p->rTotal), ms(p->uMin), ms(p->uMax), ms(p->uTotal / p->calls),
                     ms(p->uTotal), ms(p->sMin), ms(p->sMax), ms(p->sTotal / p->calls),
                     ms(p->sTotal), static_cast<long>(begin), static_cast<long>(end), tid, p->depth,
                     text.c_str());
            lines.emplace_back(buf);
        }
    }
    leaveCritSec(&prof.lock);

    if (overhead) {
        cur.output(cur.logLevel, "%s: profiling overhead: count=%d rtime=%f utime=%f stime=%f",
                   func, static_cast<int>(hooks), oReal, oUser, oSys);
    }
    for (const std::string &line : lines) {
        cur.output(cur.logLevel, "%s", line.c_str());
    }
    for (auto &[tid, paths] : taken) {
        h_releaseTabWith_(paths, freePathRecord);
        free(paths);
    }
    return 0;
}

int funcProfile_reset() {
    prof.owner = getpid();
    if (!__atomic_load_n(&funcProfileOn_, __ATOMIC_ACQUIRE)) {
        return -1;
    }
    enterCritSec(&prof.lock);
    dropThreads();
    prof.periodStart = time(nullptr);
    prof.hookCalls = 0;
    prof.overReal = prof.overUser = prof.overSys = 0;
    leaveCritSec(&prof.lock);
    return 0;
}

void freePathRecord(void *p) {
    auto *path = static_cast<profPath *>(p);
    if (path != nullptr) {
        free(path->sites);
        free(path);
    }
}

void freeThreadRecordData(profThread *thread) {
    if (thread == nullptr) {
        return;
    }
    free(thread->stack);
    thread->stack = nullptr;
    thread->depth = thread->capacity = 0;
    if (thread->paths != nullptr) {
        h_releaseTabWith_(thread->paths, freePathRecord);
        free(thread->paths);
        thread->paths = nullptr;
    }
}

int baseTimingLevel() {
    return timeLevel;
}

int timingBegin(timingBracket *b, int level, int timingLevel, std::uint32_t *site,
                const char *name) {
    b->level = level;
    b->timingLevel = timingLevel;
    b->site = site;
    b->name = name;
    b->timed = 0;
    b->profiled = 0;
    if (timingLevel <= level && !funcProfile_isOn(level)) {
        return 0;
    }
    b->timed = 1;
    b->pid = getpid();
    b->profiled = funcProfile_isOn(level);
    if (b->profiled) {
        funcProfile_enter(site);
    }
    stamp s = now();
    b->real0 = s.real;
    b->user0 = s.user;
    b->sys0 = s.sys;
    return 1;
}

void timingEnd(timingBracket *b) {
    if (!b->timed) {
        return;
    }
    stamp s = now();
    if (b->pid != getpid()) {
        // The call made a process: this side's times do not belong to it.
        if (b->profiled) {
            funcProfile_leave(b->site, b->name, 0, 0, 0);
        }
        return;
    }
    auto clamp = [](std::int64_t us) {
        return static_cast<int>(us > 2147483647 ? 2147483647 : (us < 0 ? 0 : us));
    };
    std::int64_t real = s.real - b->real0;
    std::int64_t user = s.user - b->user0;
    std::int64_t sys = s.sys - b->sys0;
    if (b->profiled) {
        funcProfile_leave(b->site, b->name, clamp(real), clamp(user), clamp(sys));
    }
    if (b->timingLevel > b->level) {
        logMessage(LOG_INFO, "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms", b->level,
                   b->name, static_cast<double>(real) / 1000.0, static_cast<double>(user) / 1000.0,
                   static_cast<double>(sys) / 1000.0);
    }
}
