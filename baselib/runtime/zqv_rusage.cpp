// The 19-value resource-usage record of jobs and processes.
#include "baselib/runtime/zqv_rusage.h"

#include <climits>
#include <cmath>

namespace {

// The 19 fields in record order, for the field-wise operations.
constexpr int kFieldCount = 19;
static_assert(sizeof(zqvRusage) == kFieldCount * sizeof(double));

double *fieldsOf(zqvRusage *ru) {
    return &ru->utime;
}
const double *fieldsOf(const zqvRusage *ru) {
    return &ru->utime;
}

// Caps at INT_MAX and truncates; negative values give -1.
std::int32_t toInt(double value) {
    if (value < 0 || std::isnan(value))
        return -1;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<std::int32_t>(value);
}

double fromTime(const nt::rusageTime &t) {
    if (t.tv_sec < 0)
        return -1;
    return t.tv_sec + t.tv_usec / 1000000.0;
}

nt::rusageTime toTime(double value) {
    if (value < 0 || std::isnan(value))
        return {-1, -1};
    std::int32_t sec = toInt(value);
    return {sec, toInt((value - sec) * 1000000.0)};
}

}  // namespace

void initZqvRusage(zqvRusage *ru) {
    if (ru == nullptr)
        return;
    for (int i = 0; i < kFieldCount; i++) fieldsOf(ru)[i] = -1;
}

void initOsRusage(nt::rusage *ru) {
    if (ru == nullptr)
        return;
    ru->ru_utime = {-1, -1};
    ru->ru_stime = {-1, -1};
    for (std::int32_t *p = &ru->ru_maxrss; p <= &ru->ru_nivcsw; p++) *p = -1;
}

void rusage2ZqvRusage(const nt::rusage *src, zqvRusage *dst) {
    if (src == nullptr || dst == nullptr)
        return;
    dst->utime = fromTime(src->ru_utime);
    dst->stime = fromTime(src->ru_stime);
    dst->maxrss = src->ru_maxrss;
    dst->ixrss = src->ru_ixrss;
    dst->ismrss = -1;
    dst->idrss = src->ru_idrss;
    dst->isrss = src->ru_isrss;
    dst->minflt = src->ru_minflt;
    dst->majflt = src->ru_majflt;
    dst->nswap = src->ru_nswap;
    dst->inblock = src->ru_inblock;
    dst->oublock = src->ru_oublock;
    dst->ioch = -1;
    dst->msgsnd = src->ru_msgsnd;
    dst->msgrcv = src->ru_msgrcv;
    dst->nsignals = src->ru_nsignals;
    dst->nvcsw = src->ru_nvcsw;
    dst->nivcsw = src->ru_nivcsw;
    dst->exutime = -1;
}

void zqvRusage2Rusage(const zqvRusage *src, nt::rusage *dst) {
    if (src == nullptr || dst == nullptr)
        return;
    dst->ru_utime = toTime(src->utime);
    dst->ru_stime = toTime(src->stime);
    dst->ru_maxrss = toInt(src->maxrss);
    dst->ru_ixrss = toInt(src->ixrss);
    dst->ru_idrss = toInt(src->idrss);
    dst->ru_isrss = toInt(src->isrss);
    dst->ru_minflt = toInt(src->minflt);
    dst->ru_majflt = toInt(src->majflt);
    dst->ru_nswap = toInt(src->nswap);
    dst->ru_inblock = toInt(src->inblock);
    dst->ru_oublock = toInt(src->oublock);
    dst->ru_msgsnd = toInt(src->msgsnd);
    dst->ru_msgrcv = toInt(src->msgrcv);
    dst->ru_nsignals = toInt(src->nsignals);
    dst->ru_nvcsw = toInt(src->nvcsw);
    dst->ru_nivcsw = toInt(src->nivcsw);
}

void addZqvRusage(zqvRusage *acc, const zqvRusage *addend) {
    if (acc == nullptr || addend == nullptr)
        return;
    double *a = fieldsOf(acc);
    const double *b = fieldsOf(addend);
    for (int i = 0; i < kFieldCount; i++) {
        if (a[i] >= 0 && b[i] >= 0)
            a[i] += b[i];
        else if (b[i] > a[i])
            a[i] = b[i];
    }
}

int printZqvRusage(FILE *fp, const zqvRusage *ru) {
    if (fp == nullptr || ru == nullptr)
        return -1;
    return fprintf(fp,
                   " %1.6f %1.6f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f "
                   "%1.0f %1.0f %1.0f %1.0f %1.0f %1.0f",
                   ru->utime, ru->stime, ru->maxrss, ru->ixrss, ru->ismrss, ru->idrss, ru->isrss,
                   ru->minflt, ru->majflt, ru->nswap, ru->inblock, ru->oublock, ru->ioch,
                   ru->msgsnd, ru->msgrcv, ru->nsignals, ru->nvcsw, ru->nivcsw, ru->exutime);
}

int scanZqvRusage(const char *text, zqvRusage *ru, int *consumed) {
    int n = 0;
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr || ru == nullptr)
        return 0;
    int got =
        sscanf(text,
               "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf "
               "%lf%n",
               &ru->utime, &ru->stime, &ru->maxrss, &ru->ixrss, &ru->ismrss, &ru->idrss, &ru->isrss,
               &ru->minflt, &ru->majflt, &ru->nswap, &ru->inblock, &ru->oublock, &ru->ioch,
               &ru->msgsnd, &ru->msgrcv, &ru->nsignals, &ru->nvcsw, &ru->nivcsw, &ru->exutime, &n);
    if (got == EOF)
        return 0;
    if (got == kFieldCount && consumed != nullptr)
        *consumed = n;
    return got;
}
