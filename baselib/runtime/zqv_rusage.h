// The 19-value resource-usage record of jobs and processes.
#pragma once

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

// Sets all 19 values to -1.
void initZqvRusage(zqvRusage *ru);
