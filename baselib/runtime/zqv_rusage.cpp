// The 19-value resource-usage record of jobs and processes.
#include "baselib/runtime/zqv_rusage.h"

void initZqvRusage(zqvRusage *ru) {
    if (ru == nullptr)
        return;
    *ru = zqvRusage{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}
