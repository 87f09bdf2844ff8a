// Start-up helpers: the invoked command's name and the version option, the
// CPU-binding environment of daemon threads, virtual-cluster daemons listed
// in a hostmap file, the lookup of the cluster file holding this host, the
// DISPLAY value and the product banner.
#pragma once

#include <cstdint>

// One daemon thread with bound CPUs.
struct cpuBindEntry {
    std::int32_t kind;     // 1 master batch daemon, 2 scheduler, 3 load daemon
    std::int32_t tag;      // the thread's tag
    std::int32_t numCpus;  // number of CPU ids
    std::uint32_t *cpuIds;
};

struct cpuBindInfo {
    std::int32_t count;
    cpuBindEntry *entries;
};

// Sets ZQV_INVOKE_CMD to the base name of argv[0]; with "-V" as the second
// argument writes the banner on standard error and exits with 0.
void initInvokeCmd(int argc, char **argv, const char *banner);

// Publishes each entry's CPU ids (blank separated) in the variable of its
// kind and tag, then sets ZQV_INTELLIGENT_CPU_BIND_ENABLED to Y.
void cpuBindInfo2Env(const cpuBindInfo *info);
// Frees the id arrays, the entry array and the record (all malloc'd).
void freeCpuBindInfo(cpuBindInfo *info);

// Starts the virtual daemons the hostmap file lists for this host, or opens
// the log of a virtual daemon.  Mode below 2 logs to the daemon's log, 2 or
// more to the console.
void startVirtualClusterDaemons(const char *daemon, char **argv, int argc, int mode);

// 1 once this process found itself in the hostmap file.
int isVirtualClusterDaemon();
// "<host>:<port>" of this virtual host, empty until found.
const char *getVirtualHostName();

// The exec function that execThrough applies.
using execFn = int (*)(const char *path, char *const argv[]);
// Calls fn(path, argv) and returns its result.
int execThrough(const char *path, char *const argv[], execFn fn);

// How a virtual daemon is started (path and the null-ended argument vector);
// tests replace it.  Null restores the default (a child process running the
// program).  Returns the previous one.
using virtualSpawnFn = void (*)(const char *path, char **argv);
virtualSpawnFn setVirtualDaemonSpawner(virtualSpawnFn spawn);

struct clusterConf;
struct qwzInfo;
// Reads the cluster file (administrator sections not required, host
// resources against info) and returns the reader's record when this host is
// one of its hosts, else null (qwzerrno set when the file cannot be read).
clusterConf *getMyClusterConf(const char *clusterName, qwzInfo *info);

// For DISPLAY=unix:0, DISPLAY=localhost:0 or DISPLAY=:0, "DISPLAY=<host>:0"
// with the local host name (static text); otherwise the text itself.
const char *fixDisplayEnv(const char *text);

// The product banner (the older text when legacy naming is configured).
const char *versionBannerText();

// Records the base name of argv[0] in ZQV_INVOKE_CMD; with "-V" as the second
// word prints the product banner on standard error and exits with 0.
void initInvokeCmdV(int argc, char **argv);
