// The merge of k -R values that each hold one "||" in their rusage section,
// for k from 1 to 12 (default): every value doubles the rusage alternatives,
// so their number is 2^k and the merged text grows with it.  Prints per k
// the alternatives, the merged text's length, the median time of five
// merges and that time per alternative (flat when the cost follows the
// alternatives' number).
//
// Usage: bench_res_req_merge [KMAX]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/submit/res_req_merge.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"

namespace {

struct mergeFigures {
    int alternatives;
    std::size_t length;
    double seconds;
};

mergeFigures mergeOnce(const std::vector<std::string> &values) {
    mergeFigures f{0, 0, 0.0};
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        rusageAltList alts{nullptr, 0};
        resetRusageAltList(&alts);
        resReqMergeState st;
        initResReqMergeState(&st);
        char *merged = nullptr;
        runs.push_back(bench::seconds([&] {
            for (const std::string &v : values)
                if (sortBySections(v.c_str(), st.merged, st.firstMerge, st.counts, &alts.alts,
                                   &alts.count) != 0)
                    return;
            merged = mergeSections(st.merged, st.counts);
        }));
        f.alternatives = values.size() > 1 ? alts.count : 2;
        f.length = merged != nullptr ? std::strlen(merged) : 0;
        std::free(merged);
        freeResReqMergeState(&st);
        freeRusageAltList(&alts);
    }
    f.seconds = bench::median(runs);
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    const int kmax = argc > 1 ? std::atoi(argv[1]) : 12;
    std::printf("%3s %13s %14s %12s %16s\n", "k", "alternatives", "merged chars", "time",
                "per alternative");
    std::vector<std::string> values;
    for (int k = 1; k <= kmax; ++k) {
        values.push_back("select[mem>" + std::to_string(k) + "] rusage[mem=" +
                         std::to_string(100 * k) + "||swp=" + std::to_string(k) + "]");
        const mergeFigures f = mergeOnce(values);
        std::printf("%3d %13d %14zu %10.3f ms %13.3f us\n", k, f.alternatives, f.length,
                    f.seconds * 1e3, f.seconds * 1e6 / f.alternatives);
    }
    std::printf("resident size %ld KB\n", selfRssKb());
    return 0;
}
