// Tests of the GPU usage merge, the GPU error test, usage-record dumps and
// the small helpers beside them.
#include "batchlib/gpu/gpu_usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/host_gpu.h"
#include "baselib/cluster/host_info.h"
#include "tests/fakes/log_capture.h"

namespace {

struct Figures {
    int id;
    long long exec, energy;
    int smAvg, smMax, smMin, memAvg, memMax, memMin;
    long long maxMem;
    const char *freeText;
};

std::string item(const Figures &f) {
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "GPU ID: %d#Total Execution Time: %lld seconds!Energy Consumed: %lld "
                  "Joules!SM Utilization(%%): Avg %d, Max %d, Min %d!Memory Utilization(%%): "
                  "Avg %d, Max %d, Min %d!Max GPU Memory Used: %lld bytes",
                  f.id, f.exec, f.energy, f.smAvg, f.smMax, f.smMin, f.memAvg, f.memMax, f.memMin,
                  f.maxMem);
    std::string s = buf;
    if (f.freeText != nullptr) {
        s += std::string("!") + f.freeText;
    }
    return s;
}

// Merges next into a heap copy of cur; returns the text left at the address.
std::string merge(const std::string &cur, const std::string &next, int accumulate) {
    char *text = strdup(cur.c_str());
    char *result = mergeGPUUsage(&text, next.c_str(), accumulate);
    EXPECT_EQ(result, text);
    std::string out = text;
    std::free(text);
    return out;
}

TEST(MergeGpuUsage, SumsOrMaximaOfMatchingItems) {
    Figures a{0, 10, 100, 30, 60, 5, 20, 40, 2, 100, nullptr};
    Figures b{0, 4, 300, 50, 55, 1, 10, 90, 3, 50, nullptr};
    Figures summed{0, 14, 400, 50, 60, 1, 20, 90, 2, 150, nullptr};
    Figures larger{0, 10, 300, 50, 60, 1, 20, 90, 2, 100, nullptr};
    EXPECT_EQ(merge(item(a), item(b), 1), item(summed));
    EXPECT_EQ(merge(item(a), item(b), 0), item(larger));
}

TEST(MergeGpuUsage, ItemsPairByIdAndKeepTheirOrder) {
    Figures c0{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, nullptr};
    Figures c1{1, 2, 2, 2, 2, 2, 2, 2, 2, 2, "own text"};
    Figures n1{1, 3, 3, 3, 3, 3, 3, 3, 3, 3, "other text"};
    Figures n2{2, 9, 9, 9, 9, 9, 9, 9, 9, 9, "dropped"};
    Figures m1{1, 5, 5, 3, 3, 2, 3, 3, 2, 5, "own text"};
    // c0 has no partner and is written back unchanged; n2 is dropped.
    EXPECT_EQ(merge(item(c0) + ";" + item(c1), item(n2) + ";;" + item(n1), 1),
              item(c0) + ";" + item(m1));
    // An item without a free text takes the new item's.
    Figures bare{1, 2, 2, 2, 2, 2, 2, 2, 2, 2, nullptr};
    Figures took{1, 5, 5, 3, 3, 2, 3, 3, 2, 5, "other text"};
    EXPECT_EQ(merge(item(bare), item(n1), 1), item(took));
}

TEST(MergeGpuUsage, TextsLeftUnchanged) {
    Figures f{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, nullptr};
    Figures g{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, nullptr};
    std::string two = item(f) + ";" + item(g);
    struct {
        std::string cur, next;
    } cases[] = {
        {two, two + ";" + item(f)},                        // different lengths
        {item(f), item(f) + " Detected"},                  // a reported error
        {item(f), "GPU 0: Detected uncorrectable error"},  // ditto, not even an item
        {"not an item", item(f)},                          // bad current text
        {item(f), "GPU ID: 0#Total Execution Time: x"},    // bad new text
    };
    for (const auto &c : cases) {
        EXPECT_EQ(merge(c.cur, c.next, 1), c.cur) << c.next;
    }
    char *text = strdup(item(f).c_str());
    EXPECT_EQ(mergeGPUUsage(&text, nullptr, 1), text);
    EXPECT_EQ(mergeGPUUsage(nullptr, text, 1), nullptr);
    std::free(text);
    char *none = nullptr;
    EXPECT_EQ(mergeGPUUsage(&none, item(f).c_str(), 1), nullptr);
}

// Usage records with the given host names and HOST_GPU_USAGE values.
std::vector<hostRusageEnt> records(
    const std::vector<std::pair<const char *, std::vector<const char *>>> &spec) {
    std::vector<hostRusageEnt> out(spec.size());
    for (std::size_t i = 0; i < spec.size(); i++) {
        out[i] = hostRusageEnt{};
        out[i].hostName = strdup(spec[i].first);
        out[i].params.count = static_cast<int>(spec[i].second.size());
        out[i].params.entries =
            static_cast<PKVP *>(std::calloc(spec[i].second.size() + 1, sizeof(PKVP)));
        for (std::size_t j = 0; j < spec[i].second.size(); j++) {
            out[i].params.entries[j].key = strdup("HOST_GPU_USAGE");
            out[i].params.entries[j].value = strdup(spec[i].second[j]);
        }
    }
    return out;
}

void release(std::vector<hostRusageEnt> &recs) {
    for (hostRusageEnt &r : recs) {
        std::free(r.hostName);
        freePKVPs(&r.params);
    }
}

TEST(DetectGpuError, CollectsHostsWithinTheCallersArray) {
    auto recs = records(
        {{"h1", {"GPU 0 Detected"}}, {"h2", {"fine"}}, {"h3", {"Detected", "Detected again"}}});
    char *names[2] = {nullptr, nullptr};
    int found = -1;
    // Three finds, room for two: the third is not written past the array.
    EXPECT_EQ(isDetectGPUError(recs.data(), 3, names, 2, &found), 1);
    EXPECT_EQ(found, 2);
    EXPECT_STREQ(names[0], "h1");
    EXPECT_STREQ(names[1], "h3");
    std::free(names[0]);
    std::free(names[1]);

    char *more[4] = {};
    EXPECT_EQ(isDetectGPUError(recs.data(), 3, more, 4, &found), 1);
    EXPECT_EQ(found, 3);
    EXPECT_STREQ(more[2], "h3");  // a host with two finds is listed twice
    for (char *n : more) {
        std::free(n);
    }

    EXPECT_EQ(isDetectGPUError(recs.data() + 1, 1, names, 2, &found), 0);
    EXPECT_EQ(found, 0);
    found = 7;
    EXPECT_EQ(isDetectGPUError(nullptr, 3, names, 2, &found), 0);
    EXPECT_EQ(isDetectGPUError(recs.data(), 0, names, 2, &found), 0);
    EXPECT_EQ(found, 7);
    release(recs);
}

TEST(UsageRecords, FreeAndDumps) {
    auto recs = records({{"h1", {"u"}}});
    auto *arr = static_cast<hostRusageEnt *>(std::calloc(2, sizeof(hostRusageEnt)));
    arr[0] = recs[0];
    arr[0].mem = 10;
    arr[0].utime = 3;
    arr[1].params.count = 1;
    arr[1].params.entries = static_cast<PKVP *>(std::calloc(1, sizeof(PKVP)));
    arr[1].params.entries[0].key = strdup("k");
    {
        LogCapture capture;
        dumpHostRusage(2, arr, nullptr);
        EXPECT_TRUE(LogCapture::saw("------dumpHostRusage in Unknown caller: Begin dumping"));
        EXPECT_TRUE(LogCapture::saw("Rusage on host h1 mem=10 swap=0 utime=3 stime=0"));
        EXPECT_TRUE(LogCapture::saw("host extended info[0] <HOST_GPU_USAGE=u>"));
        EXPECT_TRUE(LogCapture::saw("Rusage on host NULL mem=0"));
        EXPECT_TRUE(LogCapture::saw("host extended info[0] unknown"));
        dumpHostRusage2(LOG_INFO, 1, arr, "caller");
        EXPECT_TRUE(LogCapture::saw("------dumpHostRusage2 in caller: End dumping host rusage"));

        pidInfoEnt pids[1] = {{11, 1, 11, 5}};
        std::int32_t pgids[1] = {11};
        jRusage ru{};
        ru.mem = 64;
        ru.npids = 1;
        ru.pidInfo = pids;
        ru.npgids = 1;
        ru.pgid = pgids;
        dumpJRusage(LOG_INFO, &ru, "job 5");
        EXPECT_TRUE(LogCapture::saw("job 5: Rusage: mem(64) swap(0)"));
        EXPECT_TRUE(LogCapture::saw("pidInfo(0) pid(11) ppid(1) pgid(11) jobid(5)"));
        EXPECT_TRUE(LogCapture::saw("pgid(0): 11"));
    }
    freeNamedPKVPsArray_(2, &arr);
    EXPECT_EQ(arr, nullptr);
    freeNamedPKVPsArray_(2, &arr);
}

TEST(HostClusterNames, OrderCutAndRestore) {
    struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"b", "a@c", -1},  {"a@c", "b", 1}, {"x@c1", "a@c2", -1},
        {"b@c", "a@c", 1}, {"a", "b", -1},  {"a@c", "a@c", 0},
    };
    for (const auto &c : cases) {
        int r = cmpHostClusterNames(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }

    std::vector<hostGpuInfo> info(3);
    for (auto &i : info) {
        std::memset(&i, 0, sizeof i);
    }
    std::strcpy(info[0].hostName, "z@c1");
    std::strcpy(info[1].hostName, "b");
    std::strcpy(info[2].hostName, "a@c0");
    std::qsort(info.data(), info.size(), sizeof(hostGpuInfo), cmpHostClusterNamesCb);
    EXPECT_STREQ(info[0].hostName, "b");
    EXPECT_STREQ(info[1].hostName, "a@c0");
    cutGpuInfoHostClusters(info.data(), 3);
    EXPECT_STREQ(info[1].hostName, "a");
    EXPECT_STREQ(info[2].hostName, "z");
    restoreGpuInfoHostClusters(info.data(), 3);
    EXPECT_STREQ(info[0].hostName, "b");
    EXPECT_STREQ(info[1].hostName, "a@c0");
    EXPECT_STREQ(info[2].hostName, "z@c1");
}

TEST(UsageHelpers, TimeTextsCudaVariablesAndBytes) {
    const char *t1 = timeToDumpStr(0);
    const char *t2 = timeToDumpStr(86400 * 365);
    const char *t3 = timeToDumpStr(1);
    EXPECT_NE(t1, t2);
    EXPECT_NE(t2, t3);
    EXPECT_NE(t1, t3);
    EXPECT_EQ(timeToDumpStr(2), t1);  // the fourth call reuses the first buffer
    EXPECT_EQ(std::strlen(t2), std::strlen("Jan-01-1971_00:00:00"));
    EXPECT_EQ(t2[3], '-');
    EXPECT_EQ(t2[11], '_');

    setenv("CUDA_VISIBLE_DEVICES1", "0", 1);
    setenv("CUDA_VISIBLE_DEVICES2", "1", 1);
    setenv("CUDA_VISIBLE_DEVICES4", "3", 1);
    clearCudaVisibleDevicesN();
    EXPECT_EQ(std::getenv("CUDA_VISIBLE_DEVICES1"), nullptr);
    EXPECT_EQ(std::getenv("CUDA_VISIBLE_DEVICES2"), nullptr);
    EXPECT_STREQ(std::getenv("CUDA_VISIBLE_DEVICES4"), "3");
    unsetenv("CUDA_VISIBLE_DEVICES4");

    char *s = memToStr_("abcdef", 3);
    EXPECT_STREQ(s, "abc");
    std::free(s);
    s = memToStr_("x", 0);
    EXPECT_STREQ(s, "");
    std::free(s);
}

TEST(UsageHelpers, VirtualNodeHosts) {
    hostInfo h{};
    EXPECT_EQ(isVirtualNodeHost(&h), 0);
    h.flagBit4 = 1;
    EXPECT_EQ(isVirtualNodeHost(&h), 1);
    h.flagBit4 = 0;
    char gpu[] = "gpu", vnode[] = "vnode", vnodes[] = "vnodes";
    char *res[] = {gpu, vnodes};
    h.resList = res;
    h.resCount = 2;
    EXPECT_EQ(isVirtualNodeHost(&h), 0);
    res[1] = vnode;
    EXPECT_EQ(isVirtualNodeHost(&h), 1);
    EXPECT_EQ(isVirtualNodeHost(nullptr), 0);
}

}  // namespace
