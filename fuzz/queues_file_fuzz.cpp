// Reads the input as a queues file through a memory file with zjq_readqueue.
// First byte: the reader options (bit 0: check against the cluster and
// normalise limits by the fastest host, 0x5; bit 1: keep times as written,
// 0x8; bit 2: expand remote lists, 0x2), a second read of the same file (bit
// 3).  Every line is formatted and logged to a sink that drops it; the
// reader owns and reuses what it returns, so a leak on any path shows as a
// LeakSanitizer report.
#include <cstdio>
#include <cstring>
#include <utility>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/queues_file.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropQueueLine(int, const char *) {}

// A shared information record with a few load indices and a model, and a
// cluster of two hosts.
qwzInfo queueInfo;
resourceEntry queueResources[4];
clusterConfInfo queueClusterInfo;
clusterHostEntry queueHosts[2];
clusterConf queueCluster;
sharedConf queueShared;

void makeQueueCluster() {
    const char *names[] = {"r15s", "ut", "mem", "ncpus"};
    for (int i = 0; i < 4; i++) {
        std::snprintf(queueResources[i].name, sizeof queueResources[i].name, "%s", names[i]);
        queueResources[i].valueType = RES_NUMERIC;
        queueResources[i].flags = i < 3 ? RESF_BUILTIN | RESF_DYNAMIC : RESF_BUILTIN;
    }
    // The index that is not a load index comes first, so the reader
    // reorders the table.
    std::swap(queueResources[0], queueResources[3]);
    queueInfo.nRes = 4;
    queueInfo.resTable = queueResources;
    queueInfo.numIndx = 3;
    queueInfo.nModels = 1;
    std::snprintf(queueInfo.hostModels[0], MAX_TYPE_NAME_LEN, "%s", "m1");
    queueInfo.cpuFactor[0] = 2.5f;
    std::snprintf(queueClusterInfo.clusterName, sizeof queueClusterInfo.clusterName, "%s", "c1");
    static char model[] = "m1";
    for (int i = 0; i < 2; i++) {
        std::snprintf(queueHosts[i].hostName, sizeof queueHosts[i].hostName, "host%d", i + 1);
        queueHosts[i].hostModel = model;
        queueHosts[i].isServer = 1;
    }
    queueCluster.clinfo = &queueClusterInfo;
    queueCluster.numHosts = 2;
    queueCluster.hosts = queueHosts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropQueueLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_EXEC | LC_TRACE | LC_FILE;
    makeQueueCluster();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    fuzz::MemFile file(in.data(), in.size());
    parsedConf *conf = qwz_getconf(file.path());
    if (conf == nullptr)
        return 0;
    int options = 0;
    if ((what & 0x1) != 0)
        options |= 0x5;
    if ((what & 0x2) != 0)
        options |= 0x8;
    if ((what & 0x4) != 0)
        options |= 0x2;
    zjq_readqueue(conf, &queueInfo, options, &queueShared, &queueCluster);
    if ((what & 0x8) != 0)
        zjq_readqueue(conf, &queueInfo, options, &queueShared, &queueCluster);
    freeParsedConf(conf);
    return 0;
}
