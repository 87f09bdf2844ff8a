// Benchmark of the job start records: readJobStart on lines of 1,000 and
// 10,000 execution hosts (plain and in the counted form), and
// parseAffinityAllocField on allocations of 1,000 and 10,000 tasks, in
// records per second.  Each must grow linearly: 10x the text, about 10x the
// time per record.
//
//   bench_start_records [--runs K]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "bench/bench_timing.h"

namespace {

std::string startLine(int hosts, bool counted) {
    std::string line = "\"JOB_START\" \"10.108\" 1000 1 4 2 3 1.0 ";
    std::string list;
    int entries = 0;
    if (counted) {
        for (int i = 0; i < hosts / 4; ++i, ++entries)
            list += " \"4*host" + std::to_string(i) + "\"";
    } else {
        for (int i = 0; i < hosts; ++i, ++entries) list += " \"host" + std::to_string(i) + "\"";
    }
    line += std::to_string(entries) + list;
    line += " \"\" \"\" 0 \"\" 0 \"\" 0 0 \"\" \"\" 0 \"\" 0 0 \"\" -1 0 0 0 0 0 0 0 0 0 0 0";
    return line;
}

std::string allocText(int tasks) {
    std::string text = "{c;1;[1.00;hostA";
    for (int i = 0; i < tasks; ++i)
        text += "(0;/0/" + std::to_string(i % 64) + "/" + std::to_string(i) + ":c:o:0;)";
    return text + "]}";
}

double perRecord(const std::function<void()> &fn, int reps, int runs) {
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
    for (bool counted : {false, true}) {
        double base = 0;
        for (int hosts : {1000, 10000}) {
            const std::string line = startLine(hosts, counted);
            const double t = perRecord(
                [&] {
                    std::string copy = line;
                    logRec rec;
                    if (zjq_readeventrecord(copy.data(), &rec) != 0 ||
                        rec.body.jobStart.numExHosts != hosts)
                        std::fprintf(stderr, "read failed\n");
                    freeLogRec(&rec);
                },
                hosts == 1000 ? 200 : 20, runs);
            std::printf("readJobStart %s %6d hosts: %10.0f records/s%s\n",
                        counted ? "counted" : "plain  ", hosts, 1 / t,
                        base > 0 ? ("  (x" + std::to_string(t / base) + " the time)").c_str() : "");
            base = t;
        }
    }
    double base = 0;
    for (int tasks : {1000, 10000, 100000}) {
        const std::string text = allocText(tasks);
        const double t = perRecord(
            [&] {
                std::string copy = text;
                affinityJobData *a = parseAffinityAllocField(copy.data());
                if (!a)
                    std::fprintf(stderr, "parse failed\n");
                freeAffinityJobData(a);
                std::free(a);
            },
            tasks == 1000    ? 200
            : tasks == 10000 ? 20
                             : 2,
            runs);
        std::printf("parseAffinityAllocField %6d tasks: %10.0f records/s%s\n", tasks, 1 / t,
                    base > 0 ? ("  (x" + std::to_string(t / base) + " the time)").c_str() : "");
        base = t;
    }
    return 0;
}
