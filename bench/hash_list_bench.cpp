// Cost of the hash table and the lists as they grow: every operation here
// should scale linearly with the number of entries (see the BigO lines).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/linked_list.h"
#include "baselib/runtime/ts_list.h"

namespace {

std::vector<std::string> makeKeys(std::int64_t n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        keys.push_back("host" + std::to_string(i) + ".cluster.example");
    }
    return keys;
}

// Adding n keys to a table that starts at the smallest size and grows.
void BM_HashAdd(benchmark::State &state) {
    auto keys = makeKeys(state.range(0));
    for (auto _ : state) {
        hTab tab{};
        h_initTab(&tab, 0);
        for (const auto &k : keys) {
            benchmark::DoNotOptimize(h_addEnt_(&tab, k.c_str(), nullptr));
        }
        state.PauseTiming();
        h_releaseTab_(&tab);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HashAdd)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

// Looking up each of n keys once.
void BM_HashLookup(benchmark::State &state) {
    auto keys = makeKeys(state.range(0));
    hTab tab{};
    h_initTab(&tab, 0);
    for (const auto &k : keys) {
        h_addEnt_(&tab, k.c_str(), nullptr);
    }
    for (auto _ : state) {
        for (const auto &k : keys) {
            benchmark::DoNotOptimize(h_getEnt_(&tab, k.c_str()));
        }
    }
    h_releaseTab_(&tab);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HashLookup)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

struct node {
    listEntry links;
    int value;
};

// Appending n entries, walking them with an iterator, and sorting them.
void BM_ListAppendWalk(benchmark::State &state) {
    std::vector<node> nodes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        linkedList *list = listCreate("bench");
        for (auto &n : nodes) {
            listInsertEntryAtBack(list, &n.links);
        }
        listIterator *it = listIteratorCreate("walk");
        listIteratorAttach(it, list);
        long sum = 0;
        for (listEntry *e = listIteratorGetCurEntry(it); e != nullptr; listIteratorNext(it, &e)) {
            sum += reinterpret_cast<node *>(e)->value;
        }
        benchmark::DoNotOptimize(sum);
        listIteratorDestroy(it);
        listRemoveAllEntries(list);
        listDestroy(list, nullptr);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListAppendWalk)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Complexity(benchmark::oN);

char *nodeText(listEntry *, void *) {
    static char text[] = "host.cluster ";
    return text;
}

// Concatenating the texts of n entries into one buffer.
void BM_ListCat(benchmark::State &state) {
    std::vector<node> nodes(static_cast<std::size_t>(state.range(0)));
    linkedList *list = listCreate("cat");
    for (auto &n : nodes) {
        listInsertEntryAtBack(list, &n.links);
    }
    std::vector<char> buf(nodes.size() * 16 + 1);
    for (auto _ : state) {
        listCat(list, 0, buf.data(), buf.size(), nodeText, nullptr);
        benchmark::DoNotOptimize(buf.data());
    }
    listRemoveAllEntries(list);
    listDestroy(list, nullptr);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListCat)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

// Pushing n entries on a locked list and popping them all.
void BM_TsListPushPop(benchmark::State &state) {
    tsList *list = nullptr;
    tsListCreateRaw(&list, nullptr, nullptr);
    for (auto _ : state) {
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            tsListPushBack(reinterpret_cast<void *>(i + 1), list);
        }
        void *d = nullptr;
        while (tsListPop(list, &d)) {
            benchmark::DoNotOptimize(d);
        }
    }
    tsListDestroy(list);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TsListPushPop)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
