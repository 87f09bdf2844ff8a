// The 19-value resource-usage record of jobs and processes: conversion from
// and to the platform's usage record, initialisation, addition, text form.
#pragma once

#include <cstdint>
#include <cstdio>

// Each value is -1 when not available.  Times in seconds; sizes in the
// configured limit unit.
struct zqvRusage {
    double utime;
    double stime;
    double maxrss;
    double ixrss;
    double ismrss;
    double idrss;
    double isrss;
    double minflt;
    double majflt;
    double nswap;
    double inblock;
    double oublock;
    double ioch;
    double msgsnd;
    double msgrcv;
    double nsignals;
    double nvcsw;
    double nivcsw;
    double exutime;
};

namespace nt {

// The platform's time value of a usage record (32-bit halves).
struct rusageTime {
    std::int32_t tv_sec;
    std::int32_t tv_usec;
};

// The platform's usage record: the getrusage layout with 32-bit integers.
struct rusage {
    rusageTime ru_utime;
    rusageTime ru_stime;
    std::int32_t ru_maxrss;
    std::int32_t ru_ixrss;
    std::int32_t ru_idrss;
    std::int32_t ru_isrss;
    std::int32_t ru_minflt;
    std::int32_t ru_majflt;
    std::int32_t ru_nswap;
    std::int32_t ru_inblock;
    std::int32_t ru_oublock;
    std::int32_t ru_msgsnd;
    std::int32_t ru_msgrcv;
    std::int32_t ru_nsignals;
    std::int32_t ru_nvcsw;
    std::int32_t ru_nivcsw;
};

}  // namespace nt

// Sets all 19 values to -1.
void initZqvRusage(zqvRusage *ru);

// Sets every field of a platform usage record to -1.
void initOsRusage(nt::rusage *ru);

// Converts a platform usage record; ismrss, ioch and exutime become -1.
// A negative time stays -1.
void rusage2ZqvRusage(const nt::rusage *src, zqvRusage *dst);

// Converts to a platform usage record: values are capped at 2147483647 and
// truncated; negative values give -1 (both halves for a time).
void zqvRusage2Rusage(const zqvRusage *src, nt::rusage *dst);

// Adds addend into acc field by field: the sum when both are 0 or more,
// otherwise the larger of the two.
void addZqvRusage(zqvRusage *acc, const zqvRusage *addend);

// Writes the 19 values, each after a blank (times with six decimals, the
// others without); returns the fprintf result.
int printZqvRusage(FILE *fp, const zqvRusage *ru);

// Reads up to 19 blank-separated numbers from text into ru; returns how many
// were read.  When all 19 were read, *consumed (if set) holds the number of
// characters taken, else 0.
int scanZqvRusage(const char *text, zqvRusage *ru, int *consumed);
