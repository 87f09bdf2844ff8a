// The submission option parser over the argument vectors of a pack file:
// 10,000 vectors (by default) of a typical submission, each parsed into a
// fresh request, beside the floor of the option scanner alone walking the
// same vectors.  Medians of five runs; the time per vector should stay flat
// as the count grows.
//
// Usage: bench_submit_options [N ...]   (default: 1000 10000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/scan_option.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/submit_options.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"
#include "winlib/getopt.h"

namespace {

// The options of a typical submission, in the command's specification
// form (longer names first).
const char kSpec[] =
    "We+:Wep:Wen|Jd:Lp:We:Bn|Cn|Mn|Rn|B|C:D:E:G:J:K|L:M:N|O:P:R:S:T:U:W:X:Z:a:b:c:q:n:o:";

// One vector's words: an owned copy, since the parser cuts arguments in
// place.
std::vector<std::string> typicalWords(int i) {
    const std::string n = std::to_string(i);
    return {"vqpost",
            "-J",
            "job_" + n,
            "-P",
            "project" + std::to_string(i % 17),
            "-R",
            "select[mem>" + std::to_string(100 + i % 50) + "] rusage[mem=100]",
            "-R",
            "order[!ut]",
            "-M",
            "2G!",
            "-W",
            "1:30/hostA",
            "-c",
            "60",
            "-G",
            "group" + std::to_string(i % 5),
            "-E",
            "/usr/local/bin/pre.sh " + n,
            "-X",
            "overrun(10)",
            "-B",
            "-N",
            "-q",
            "normal",
            "-n",
            "4",
            "-o",
            "out." + n};
}

struct Vectors {
    std::vector<std::vector<std::string>> words;
    std::vector<std::vector<char *>> argv;
};

void buildVectors(int count, Vectors *v) {
    v->words.clear();
    v->argv.clear();
    for (int i = 0; i < count; i++) v->words.push_back(typicalWords(i));
    for (auto &w : v->words) {
        std::vector<char *> argv;
        for (auto &s : w) argv.push_back(s.data());
        argv.push_back(nullptr);
        v->argv.push_back(argv);
    }
}

double parseSeconds(int count, int *failures) {
    std::vector<double> runs;
    for (int r = 0; r < 5; r++) {
        Vectors v;
        buildVectors(count, &v);
        std::vector<submitJobReq> reqs(count);
        *failures = 0;
        std::vector<char> buf(SUB_OPT_MSG_SIZE);
        char *bufPtr = buf.data();
        runs.push_back(bench::seconds([&] {
            for (int i = 0; i < count; i++) {
                initSubmitJobReq(&reqs[i]);
                nt::optind = 1;
                auto &argv = v.argv[i];
                if (scanSubmitOptions(static_cast<int>(argv.size()) - 1, argv.data(), kSpec,
                                      &reqs[i], 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                                      0xffffffffu, 0xffffffffu, &bufPtr) != 0)
                    ++*failures;
            }
        }));
        for (auto &req : reqs) {
            std::free(req.resReq);
            std::free(req.exceptList);
            freeIdValueList(&req.submitExt);
        }
    }
    return bench::median(runs);
}

// The floor: the scanner alone over the same vectors.
double scanSeconds(int count) {
    std::vector<double> runs;
    for (int r = 0; r < 5; r++) {
        Vectors v;
        buildVectors(count, &v);
        runs.push_back(bench::seconds([&] {
            for (int i = 0; i < count; i++) {
                nt::optind = 1;
                auto &argv = v.argv[i];
                while (scanOption(static_cast<int>(argv.size()) - 1, argv.data(), kSpec, nullptr) !=
                       nullptr) {
                }
            }
        }));
    }
    return bench::median(runs);
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};
    std::printf("%10s %16s %16s %8s %9s\n", "vectors", "parse us/vector", "scan us/vector", "ratio",
                "refused");
    for (int n : sizes) {
        int failures = 0;
        const double parse = parseSeconds(n, &failures);
        const double scan = scanSeconds(n);
        std::printf("%10d %16.2f %16.2f %8.1f %9d\n", n, parse * 1e6 / n, scan * 1e6 / n,
                    parse / scan, failures);
    }
    std::printf("resident size %ld KB\n", selfRssKb());
    return 0;
}
