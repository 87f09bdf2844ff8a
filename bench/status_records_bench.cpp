// Benchmark of the job status reader: readJobStatus on a finished job's
// line with 1,000 and 10,000 host entries and a GPU entry for each host, in
// lines per second.  The GPU entries are merged into the hosts by name, so
// 10x the hosts must cost about 10x the time per line, not 100x.
//
//   bench_status_records [--runs K]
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

std::string statusLine(int hosts) {
    std::string line = "\"JOB_STATUS\" \"10.108\" 1000 42 64 0 0 1.5 100 0 0 2 0 ";
    line += std::to_string(hosts);
    for (int i = 0; i < hosts; ++i) line += " host" + std::to_string(i) + " 10 20 30 40 0";
    line += " 7 6 \"\" 0 \"\" 0 0 5 3 0 " + std::to_string(hosts);
    // The GPU entries in the reverse order of the hosts: a search from the
    // front would walk most of the hosts for each.
    for (int i = hosts - 1; i >= 0; --i)
        line += " \"host" + std::to_string(i) + "\" 2 \"gpu_ut\" \"55\" \"gpu_mem\" \"9\"";
    return line;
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
    for (int hosts : {1000, 10000}) {
        const std::string line = statusLine(hosts);
        const double t = perLine(
            [&] {
                std::string copy = line;
                logRec rec;
                if (zjq_readeventrecord(copy.data(), &rec) != 0 ||
                    rec.body.jobStatus.numhRusage != hosts ||
                    rec.body.jobStatus.hRusage[0].params.count != 1)
                    std::fprintf(stderr, "read failed\n");
                freeLogRec(&rec);
            },
            hosts == 1000 ? 100 : 10, runs);
        std::printf("readJobStatus %6d hosts with GPU usage: %10.0f lines/s%s\n", hosts, 1 / t,
                    base > 0 ? ("  (x" + std::to_string(t / base) + " the time)").c_str() : "");
        base = t;
    }
    return 0;
}
