// Job objects and process facts: process groups read through /proc.
#include "winlib/job_object.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/win_error.h"

namespace {

std::string procRoot() {
    return "/proc";
}

bool jobTraceOn() {
    return ntLogClassOn(NT_LC_TRACE);
}

// Reads a small /proc file whole; false when it cannot be opened.
bool readSmallFile(const std::string &path, std::string *out) {
    FILE *f = fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    char buf[4096];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    fclose(f);
    return true;
}

// The value of a "Name:   123 kB" line of /proc/PID/status, in bytes.
std::uint64_t statusKb(const std::string &text, const char *key) {
    std::size_t at = text.find(key);
    if (at == std::string::npos)
        return 0;
    return std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10) * 1024;
}

// Process ids of the group pgid, in the order /proc lists them.
bool groupMembers(int pgid, std::vector<int> *out) {
    std::string root = procRoot();
    DIR *d = opendir(root.c_str());
    if (d == nullptr)
        return false;
    out->clear();
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        int pid = std::atoi(e->d_name);
        procFacts f{};
        // An ended process that is not yet collected is no member.
        if (readProcFacts(pid, &f) && f.pgid == pgid && f.state != 'Z')
            out->push_back(pid);
    }
    closedir(d);
    return true;
}

// The start time of a process in clock ticks since boot (field 22 of
// /proc/PID/stat); 0 when it cannot be read.
unsigned long long processStart(int pid) {
    std::string stat;
    if (!readSmallFile(procRoot() + "/" + std::to_string(pid) + "/stat", &stat))
        return 0;
    std::size_t close = stat.rfind(')');
    unsigned long long start = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d "
                    "%llu",
                    &start) != 1)
        return 0;
    return start;
}

// How often each process was suspended through its job and not yet resumed:
// a stop does not count up by itself, but a job suspended twice must run
// again only after the second resume.  Keyed by process id with the
// process's start time, so that a reused id starts afresh.
struct SuspendCount {
    unsigned long long start;
    int count;
};
// Never destroyed: a job control thread may still suspend or resume a job
// while the process exits.
std::mutex &suspendLock() {
    static auto *lock = new std::mutex;
    return *lock;
}
std::map<int, SuspendCount> &suspendTable() {
    static auto *table = new std::map<int, SuspendCount>;
    return *table;
}

// Counts one suspension or resumption of the process.  True when it is to be
// signalled: at every suspension, and at the resumption that brings its
// count back to zero (or when it was not suspended through its job).
bool countSuspension(int pid, bool suspend) {
    const unsigned long long start = processStart(pid);
    std::lock_guard<std::mutex> hold(suspendLock());
    std::map<int, SuspendCount> &suspendCounts = suspendTable();
    for (auto it = suspendCounts.begin(); it != suspendCounts.end();) {
        if (it->first != pid && processStart(it->first) != it->second.start)
            it = suspendCounts.erase(it);
        else
            ++it;
    }
    auto it = suspendCounts.find(pid);
    if (it != suspendCounts.end() && it->second.start != start) {
        suspendCounts.erase(it);
        it = suspendCounts.end();
    }
    if (suspend) {
        if (it == suspendCounts.end())
            suspendCounts[pid] = {start, 1};
        else
            ++it->second.count;
        return true;
    }
    if (it == suspendCounts.end())
        return true;
    if (--it->second.count > 0)
        return false;
    suspendCounts.erase(it);
    return true;
}

}  // namespace

int readProcFacts(int pid, procFacts *facts) {
    if (pid <= 0 || facts == nullptr)
        return 0;
    std::string base = procRoot() + "/" + std::to_string(pid);
    std::string stat;
    if (!readSmallFile(base + "/stat", &stat))
        return 0;
    // The command name may hold blanks and parentheses: the fields follow
    // the last ')'.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state = 0;
    int ppid = 0, pgrp = 0;
    unsigned long long ut = 0, st = 0;
    long threads = 0;
    // Fields 3 on: state ppid pgrp session tty tpgid flags minflt cminflt
    // majflt cmajflt utime stime cutime cstime priority nice num_threads.
    if (std::sscanf(stat.c_str() + close + 1,
                    " %c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %*d %ld",
                    &state, &ppid, &pgrp, &ut, &st, &threads) != 6)
        return 0;
    static const long ticks = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
    *facts = procFacts{};
    facts->pid = pid;
    facts->ppid = ppid;
    facts->pgid = pgrp;
    facts->utime = static_cast<double>(ut) / ticks;
    facts->stime = static_cast<double>(st) / ticks;
    facts->threads = static_cast<int>(threads);
    facts->state = state;
    std::string status;
    if (readSmallFile(base + "/status", &status)) {
        facts->rssBytes = statusKb(status, "VmRSS:");
        facts->peakBytes = statusKb(status, "VmHWM:");
        facts->swapBytes = statusKb(status, "VmSwap:");
    }
    return 1;
}

int makeJobObjectName(std::uint32_t pid, char *out, std::size_t size) {
    if (out == nullptr || size == 0)
        return std::snprintf(nullptr, 0, "Global\\ZQVJob%u", pid);
    return std::snprintf(out, size, "Global\\ZQVJob%u", pid);
}

win::HANDLE openJobObjectByPid(std::uint32_t pid) {
    int pgid = static_cast<int>(pid);
    if (pgid <= 0) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The job lives while any process of the group runs (an ended one that
    // is not yet collected does not count).
    std::vector<int> members;
    if (!groupMembers(pgid, &members) || members.empty()) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return win::jobHandleForGroup(pgid);
}

int getJobObjectRusage(win::HANDLE job, jobObjectRusage *rused) {
    assert(rused != NULL && "rused != NULL");
    int pgid = win::jobGroupId(job);
    std::vector<int> pids;
    if (pgid <= 0 || !groupMembers(pgid, &pids))
        return 0;
    double ut = 0, st = 0;
    std::uint64_t peak = 0;
    for (int pid : pids) {
        procFacts f{};
        if (!readProcFacts(pid, &f) || f.pgid != pgid)
            continue;
        ut += f.utime;
        st += f.stime;
        peak += f.peakBytes;
    }
    *rused = jobObjectRusage{};
    auto split = [](double secs, std::int32_t *tv) {
        long long us = static_cast<long long>(secs * 1e6 + 0.5);
        tv[0] = static_cast<std::int32_t>(us / 1000000);
        tv[1] = static_cast<std::int32_t>(us % 1000000);
    };
    split(ut, rused->ru_utime);
    split(st, rused->ru_stime);
    rused->ru_maxrss = static_cast<std::int32_t>(peak);
    return 1;
}

int isPidInJob_(std::uint32_t pid, win::HANDLE job) {
    int pgid = win::jobGroupId(job);
    procFacts f{};
    if (pgid <= 0 || !readProcFacts(static_cast<int>(pid), &f))
        return 0;
    return f.pgid == pgid ? 1 : 0;
}

int isProcessInJob_(win::HANDLE process, win::HANDLE job) {
    assert(process != NULL && "hProcess != NULL");
    assert(job != NULL && "hJob != NULL");
    int pid = win::processId(process);
    if (pid <= 0 || win::jobGroupId(job) <= 0) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        ntLog(LOG_ERR, "%s: %s() failed, %N.", "isProcessInJob_", "IsProcessInJob");
        return 0;
    }
    return isPidInJob_(static_cast<std::uint32_t>(pid), job);
}

int getNumThreads_(std::uint32_t pid) {
    if (jobTraceOn())
        ntLog(LOG_DEBUG, "%s: Entering, pid <%u>", "getNumThreads_", pid);
    procFacts f{};
    if (!readProcFacts(static_cast<int>(pid), &f))
        return 0;
    if (jobTraceOn())
        ntLog(LOG_DEBUG, "%s: Done, thread count <%d>", "getNumThreads_", f.threads);
    return f.threads;
}

jobPidList *getJobObejctPidList_(win::HANDLE job) {
    if (jobTraceOn())
        ntLog(LOG_DEBUG, "%s: Entering", "getJobObejctPidList_");
    assert(job != NULL && "hJob != NULL");
    int pgid = win::jobGroupId(job);
    std::vector<int> pids;
    if (pgid <= 0 || !groupMembers(pgid, &pids)) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        ntLog(LOG_ERR, "%s: %s() failed, %N.", "getJobObejctPidList_", "QueryInformationJobObject");
        return nullptr;
    }
    std::size_t size = 8 + 8 * (pids.empty() ? 1 : pids.size());
    auto *list = static_cast<jobPidList *>(std::malloc(size));
    if (list == nullptr) {
        ntLog(LOG_ERR, "%s: %s(%d) failed, %m.", "getJobObejctPidList_", "malloc",
              static_cast<int>(size));
        return nullptr;
    }
    list->numAssigned = list->numInList = static_cast<std::uint32_t>(pids.size());
    for (std::size_t i = 0; i < pids.size(); ++i)
        list->ids[i] = static_cast<std::uint64_t>(pids[i]);
    return list;
}

int controlJobObject_(win::HANDLE job, int suspend) {
    const char *fn = "controlJobObject_";
    if (job == nullptr)
        return -1;
    jobPidList *list = getJobObejctPidList_(job);
    if (list == nullptr) {
        ntLog(LOG_DEBUG, "%s: Failed to get process list of job object", fn);
        return -1;
    }
    if (list->numInList == 0) {
        ntLog(LOG_DEBUG, "%s: There are no processes in job object", fn);
        std::free(list);
        return 0;
    }
    // Stopping a process stops every thread of it at once, so the suspend
    // count is kept per process: it continues at the resume that matches its
    // first suspension.
    for (std::uint32_t i = 0; i < list->numInList; ++i) {
        int pid = static_cast<int>(list->ids[i]);
        ntLog(LOG_DEBUG1, "%s: %s thread <%u> in process <%u>", fn, suspend ? "suspend" : "resume",
              static_cast<unsigned>(pid), static_cast<unsigned>(pid));
        if (!countSuspension(pid, suspend != 0))
            continue;
        if (kill(pid, suspend ? SIGSTOP : SIGCONT) != 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %N.", fn, suspend ? "SuspendThread" : "ResumeThread");
        }
    }
    std::free(list);
    return 0;
}

int killJobObject_(std::uint32_t pid, int sig) {
    const char *fn = "killJobObject_";
    ntLog(LOG_DEBUG1, "%s: Entering, pid <%u> sig <%d>", fn, pid, sig);
    win::HANDLE job = openJobObjectByPid(pid);
    if (job == nullptr) {
        ntLog(LOG_DEBUG, "%s: Failed to open job object for pid <%u>: %N", fn, pid);
        return -1;
    }
    int rc = 0;
    switch (sig) {
        case 0:
            break;
        case 7:
        case 11:
            // Every process of the group ends; a process killed by a signal
            // reads as the process layer's kill code (0x1000007).
            if (kill(-static_cast<int>(pid), SIGKILL) != 0 && errno != ESRCH) {
                win::setLastErrorFromErrno(errno);
                ntLog(LOG_ERR, "%s: Failed to terminate job object for pid <%u>: %N", fn, pid);
                rc = -1;
            }
            break;
        case 15:
            rc = controlJobObject_(job, 0);
            break;
        case 16:
        case 17:
            rc = controlJobObject_(job, 1);
            break;
        default:
            ntLog(LOG_DEBUG1, "%s: Doesn't support passing signal <%d> to job object", fn, sig);
            break;
    }
    win::CloseHandle(job);
    return rc;
}

int getBinaryPathByProcHandle(win::HANDLE process, char *path) {
    int pid = win::processId(process);
    if (pid <= 0 || path == nullptr) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        ntLog(LOG_ERR, "%s: EnumProcessModules failed: %N", "getBinaryPathByProcHandle");
        return 0;
    }
    return getBinaryPathByPid(static_cast<std::uint32_t>(pid), path);
}

int getBinaryPathByPid(std::uint32_t pid, char *path) {
    if (path == nullptr)
        return 0;
    std::string link = procRoot() + "/" + std::to_string(pid) + "/exe";
    char buf[1024];
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    if (n < 0 || n >= static_cast<ssize_t>(sizeof buf)) {
        win::setLastErrorFromErrno(n < 0 ? errno : ENAMETOOLONG);
        ntLog(LOG_ERR, "%s: OpenProcess failed: %N", "getBinaryPathByPid");
        return 0;
    }
    std::memcpy(path, buf, static_cast<std::size_t>(n));
    path[n] = '\0';
    return 1;
}
