// Calendar parse and evaluation: *:*:mon and a compound expression over the
// four-year window of a calendar, and the parse alone; time per evaluation
// against a floor of walking the window's days, and peak memory.
#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/cal_eval.h"
#include "batchlib/rsv/cal_expr.h"
#include "bench/bench_timing.h"

int main() {
    const char *const exprs[] = {
        "*:*:mon",
        "!(*:*:sat || *:*:sun) && *:jan-mar,oct-dec:1-15 || *:quarter:fri(-1)",
    };
    constexpr int rounds = 200;
    calEntry entry{};
    int first = 0, last = 0;
    // Floor: one step per day of the window, the least any evaluation does.
    std::vector<double> floorRuns;
    dateList *probe = calEvalWindow(&entry, &first, &last);
    dateListFree(probe);
    for (int r = 0; r < 5; ++r)
        floorRuns.push_back(bench::seconds([&] {
            volatile int days = 0;
            for (int i = 0; i < rounds; ++i)
                for (int d = first; d <= last; d = calAddDays(d, 1)) days = days + 1;
        }));
    const double floorPer = bench::median(floorRuns) / rounds;
    std::printf("window %d-%d, day walk floor %.1f us\n", first, last, floorPer * 1e6);

    for (const char *text : exprs) {
        std::vector<double> parseRuns, evalRuns;
        int count = 0;
        for (int r = 0; r < 5; ++r) {
            parseRuns.push_back(bench::seconds([&] {
                for (int i = 0; i < rounds; ++i) calExprFree(calParse(text, nullptr));
            }));
            entry.tree = calParse(text, nullptr);
            evalRuns.push_back(bench::seconds([&] {
                for (int i = 0; i < rounds; ++i) {
                    dateList *days = calEvalWindow(&entry, &first, &last);
                    count = dateListCount(days);
                    dateListFree(days);
                }
            }));
            calExprFree(entry.tree);
        }
        const double evalPer = bench::median(evalRuns) / rounds;
        std::printf("%s: %d days, parse %.1f us, evaluation %.1f us (%.1fx the floor)\n", text,
                    count, bench::median(parseRuns) / rounds * 1e6, evalPer * 1e6,
                    evalPer / floorPer);
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    std::printf("peak memory %ld KB\n", use.ru_maxrss);
    return 0;
}
