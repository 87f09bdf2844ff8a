// The external check's modified-parameter file: xvetModifyJobOption over
// files of 1,000 and 10,000 lines.  Three files per size: every line a flag
// of an early row of the parameter table (row 5), every line a flag of the
// same work near its end (row 91), and lines that cycle through names of
// several kinds.  The time per line
// should stay flat as the lines grow (linear) and be the same for early and
// late rows (the names are looked up through an index, not a scan of the
// rows).  Medians of five runs.
//
// Usage: bench_xvet_modify [N ...]   (default: 1000 10000)
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_modify.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"

namespace {

const char *const kMixed[] = {
    "ZJQ_SUB_EXCLUSIVE=Y",           "ZJQ_SUB_RLIMIT_CPU=3600",
    "ZJQ_SUB_NUM_PROCESSORS=4",      "ZJQ_SUB3_RUNTIME_ESTIMATION=10",
    "ZJQ_SUB_MEM_SWAP_HOST_LIMIT=Y", "ZJQ_SUB5_SMT=2",
    "ZJQ_SUB6_NOTIFY_EXIT=Y",        "ZJQ_SUB_HOLD=SUB_RESET",
};

double perLine(const std::string &text, int lines) {
    const std::string path = xvetDeltaFilePath(0);
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        {
            std::ofstream out(path);
            out << text;
        }
        submitJobReq req;
        initSubmitJobReq(&req);
        runs.push_back(bench::seconds([&] { xvetModifyJobOption(&req, 1); }));
        freeIdValueList(&req.submitExt);
    }
    return bench::median(runs) / lines * 1e9;
}

std::string repeated(const char *line, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) (text += line) += '\n';
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    char tmpl[] = "/tmp/benchxvetXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return 1;
    setenv("TMPDIR", tmpl, 1);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};
    std::printf("%8s %16s %16s %16s\n", "lines", "early row ns", "late row ns", "mixed ns");
    for (int n : sizes) {
        std::string mixed;
        for (int i = 0; i < n; ++i) (mixed += kMixed[i % 8]) += '\n';
        const double early = perLine(repeated("ZJQ_SUB_EXCLUSIVE=Y", n), n);
        const double late = perLine(repeated("ZJQ_SUB_MEM_SWAP_HOST_LIMIT=Y", n), n);
        const double all = perLine(mixed, n);
        std::printf("%8d %16.1f %16.1f %16.1f\n", n, early, late, all);
    }
    std::printf("resident size %ld KB\n", selfRssKb());
    std::filesystem::remove_all(tmpl);
    return 0;
}
