// Benchmark of the host-name cache with a large hosts-file range: loading
// node[1-100000] and looking names up from the loaded cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/host_cache_files.h"
#include "baselib/hostnames/host_cache_report.h"

namespace {

// A hosts file in a private directory, removed at exit.
struct HostsDir {
    std::string path;
    explicit HostsDir(int hosts) {
        char tmpl[] = "/tmp/hostcache-bench.XXXXXX";
        path = mkdtemp(tmpl);
        FILE *fp = std::fopen((path + "/hosts").c_str(), "w");
        std::fprintf(fp, "10.0.0.1 head\n10.1.0.1 node[1-%d]\n", hosts);
        std::fclose(fp);
    }
    ~HostsDir() { std::filesystem::remove_all(path); }
};

void dropCache() {
    hostLayerState &L = hostLayer_();
    if (!L.cacheInit)
        return;
    h_releaseTabWith_(&L.nameCache, [](void *d) { freeCacheEnt_(static_cast<cacheEnt *>(d)); });
    h_releaseTabWith_(&L.addrCache, [](void *d) {
        auto *ae = static_cast<addrEnt *>(d);
        std::free(ae->name);
        std::free(ae);
    });
    h_releaseTab_(&L.oldNameCache);
    L.cacheInit = 0;
    L.hostsFileLoaded = 0;
}

void BM_LoadRange(benchmark::State &state) {
    HostsDir dir(static_cast<int>(state.range(0)));
    hostCacheSettings s{};
    s.hostsDir = dir.path.c_str();
    for (auto _ : state) {
        dropCache();
        ns_configure_(&s);
        benchmark::DoNotOptimize(hostLayer_().nameCache.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    dropCache();
}
BENCHMARK(BM_LoadRange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Lookups stay flat as the range grows: each is one hash probe and a copy.
void BM_LookupInRange(benchmark::State &state) {
    const int hosts = static_cast<int>(state.range(0));
    HostsDir dir(hosts);
    hostCacheSettings s{};
    s.hostsDir = dir.path.c_str();
    dropCache();
    ns_configure_(&s);
    char name[32];
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % hosts;
        std::snprintf(name, sizeof name, "node%d", 1 + i);
        addrinfo *ai = ns_getAddrinfoByName_(name);
        if (ai == nullptr) {
            state.SkipWithError("lookup missed the hosts file");
            break;
        }
        ns_freeAddrinfo_(ai);
    }
    dropCache();
}
BENCHMARK(BM_LookupInRange)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
