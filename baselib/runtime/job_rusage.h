// The resource usage of a running job: memory, times, its processes and
// process groups.
#pragma once

#include <cstdint>

struct keyVal;

constexpr int JRUSAGE_HW_COUNTERS = 5;

// One process of a job.
struct pidInfoEnt {
    std::int32_t pid;
    std::int32_t ppid;
    std::int32_t pgid;
    std::int32_t jobid;
};

struct jRusage {
    std::int32_t mem;
    std::int32_t swap;
    std::int32_t utime;
    std::int32_t stime;
    std::int32_t npids;
    pidInfoEnt *pidInfo;  // owned array of npids
    std::int32_t npgids;
    std::int32_t *pgid;  // owned array of npgids
    std::int32_t nthreads;
    double power;  // also the job's energy figure
    double hwCounters[JRUSAGE_HW_COUNTERS];
    std::int32_t nHwCounters;  // at most 5
    std::int32_t numKVP;       // count of kvps
    keyVal *kvps;              // further usage items as key/value pairs (owned)
};
