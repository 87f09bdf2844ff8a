// Benchmark of the job finish reader: readJobFinish on lines of about 10 and
// 100 KB (many execution hosts, host usage entries with pairs, closing
// pairs), in lines per second.  A line ten times as long must cost about
// ten times the time, not a hundred.
//
//   bench_finish_records [--runs K]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "bench/bench_timing.h"

namespace {

// A 10.108 line with n execution hosts, n host usage entries of two pairs
// each and n closing pairs.
std::string finishLine(int n) {
    std::string line =
        "\"JOB_FINISH\" \"10.108\" 900 1 2 3 4 100 101 102 103 \"alice\" \"normal\" \"rr\" "
        "\"dep\" \"pre\" \"hostS\" \"/cwd\" \"in\" \"out\" \"err\" \"jf\" 0 " +
        std::to_string(n);
    for (int i = 0; i < n; ++i) line += " \"host" + std::to_string(i) + "\"";
    line +=
        " 64 1.0 \"name\" \"cmd\" 2.5 1.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \"mail\" \"proj\" "
        "7 8 \"/bin/sh\" \"te\" 9 11 12 \"ifs\" \"cmds\" \"rsv1\" \"sla1\" 13 \"addi\" 14 "
        "\"warn\" 15 \"saap\" \"lic\" \"app1\" \"post\" 16 \"/jg\" \"1 2\" 17 \"notify\" 18 "
        "\"\" \"desc\" 0 " +
        std::to_string(n);
    for (int i = 0; i < n; ++i)
        line += " host" + std::to_string(i) + " 10 20 30 40 2 \"k1\" \"v1\" \"k2\" \"v2\"";
    line +=
        " 19 20 21 \"eff\" \"src\" 22 \"dst\" 23 24 \"flow\" 25 26 \"out\" 27 \"sub\" 0 \"\" "
        "1.5 0.13 2.5 3.5 4.5 0 28 0 29 0 0 " +
        std::to_string(n);
    for (int i = 0; i < n; ++i) line += " \"key" + std::to_string(i) + "\" \"value\"";
    return line;
}

// The line of at least bytes characters.
std::string lineOfSize(std::size_t bytes, int *n) {
    *n = 1;
    while (finishLine(*n).size() < bytes) *n += 1 + *n / 8;
    return finishLine(*n);
}

double perLine(const std::function<void()> &fn, int reps, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r)
        times.push_back(bench::seconds([&] {
                            for (int i = 0; i < reps; ++i) fn();
                        }) /
                        reps);
    return bench::median(times);
}

}  // namespace

int main(int argc, char **argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    double base = 0;
    for (std::size_t kb : {10, 100}) {
        int n = 0;
        const std::string line = lineOfSize(kb * 1024, &n);
        const double t = perLine(
            [&] {
                std::string copy = line;
                logRec rec;
                if (zjq_readeventrecord(copy.data(), &rec) != 0 ||
                    rec.body.jobFinish.numExHosts != n || rec.body.jobFinish.numhRusage != n ||
                    rec.body.jobFinish.kvs.numkvs != n)
                    std::fprintf(stderr, "read failed\n");
                freeLogRec(&rec);
            },
            kb == 10 ? 200 : 20, runs);
        std::printf(
            "readJobFinish %4zu KB line (%5d hosts, usage entries, pairs): %9.0f lines/s "
            "%8.1f MB/s%s\n",
            kb, n, 1 / t, static_cast<double>(line.size()) / t / 1e6,
            base > 0 ? ("  (x" + std::to_string(t / base) + " the time)").c_str() : "");
        base = t;
    }
    return 0;
}
