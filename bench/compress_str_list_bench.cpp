// Benchmark of condensing the execution-host slots of a job into names with
// counts: 10,000 and 100,000 slots spread over hosts of 4 slots each, the
// slots of a host interleaved with the others as a large parallel job has them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batchlib/client/name_lists.h"

namespace {

void BM_CompressStrList(benchmark::State &state) {
    const int slots = static_cast<int>(state.range(0));
    const int hosts = slots / 4;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(slots));
    for (int i = 0; i < slots; i++) {
        names.push_back("node" + std::to_string(i % hosts));
    }
    std::vector<char *> slotNames;
    for (auto &n : names) {
        slotNames.push_back(n.data());
    }
    for (auto _ : state) {
        // The call is in another unit and keeps its result in static storage,
        // so it cannot be optimised away.
        nameCountList *list = zjq_compressStrList(slotNames.data(), slots);
        if (list == nullptr || list->count != hosts) {
            state.SkipWithError("wrong result");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(slots);
}

BENCHMARK(BM_CompressStrList)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
