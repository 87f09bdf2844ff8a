// Reads the input as a batch configuration file through a memory file: the
// conditional reader, then the parameters, users or hosts reader.  First
// byte: the reader (low two bits; 3 reads the file as all three in turn), a
// non-zero options word (bit 2), no cluster configuration (bit 3), the name
// indexes on (bit 4), the identity compile hook (bit 5) and the User
// section's group options (bit 7).  Every line is
// formatted and logged to a sink that drops it; the readers own and reuse
// what they return, so a leak on any path shows as a LeakSanitizer report.
#include <cstdio>
#include <cstring>
#include <utility>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/reader_state.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

char *identityCompile(const char *text) {
    return strdup(text);
}

// A shared information record with a few load indices and a model, and a
// cluster of two hosts.
qwzInfo info;
resourceEntry resources[4];
clusterConfInfo clusterInfo;
clusterHostEntry hosts[2];
clusterConf cluster;

void makeCluster() {
    const char *names[] = {"r15s", "ut", "mem", "ncpus"};
    for (int i = 0; i < 4; i++) {
        std::snprintf(resources[i].name, sizeof resources[i].name, "%s", names[i]);
        resources[i].valueType = RES_NUMERIC;
        resources[i].flags = i < 3 ? RESF_BUILTIN | RESF_DYNAMIC : RESF_BUILTIN;
    }
    // The index that is not a load index comes first, so the hosts reader
    // reorders the table.
    std::swap(resources[0], resources[3]);
    info.nRes = 4;
    info.resTable = resources;
    info.numIndx = 3;
    info.nModels = 1;
    std::snprintf(info.hostModels[0], MAX_TYPE_NAME_LEN, "%s", "m1");
    info.cpuFactor[0] = 2.5f;
    std::snprintf(clusterInfo.clusterName, sizeof clusterInfo.clusterName, "%s", "c1");
    static char model[] = "m1";
    for (int i = 0; i < 2; i++) {
        std::snprintf(hosts[i].hostName, sizeof hosts[i].hostName, "host%d", i + 1);
        hosts[i].hostModel = model;
        hosts[i].isServer = 1;
    }
    cluster.clinfo = &clusterInfo;
    cluster.numHosts = 2;
    cluster.hosts = hosts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_EXEC | LC_TRACE | LC_FILE;
    makeCluster();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    fuzz::MemFile file(in.data(), in.size());
    parsedConf *conf = qwz_getconf(file.path());
    if (conf == nullptr)
        return 0;
    int options = (what & 0x4) != 0 ? 1 : 0;
    // Every line of a User section a group line, one record per group.
    if ((what & 0x80) != 0)
        options |= 0x2 | 0x8;
    clusterConf *clusterArg = (what & 0x8) != 0 ? nullptr : &cluster;
    if ((what & 0x10) != 0)
        enableNameIndexes(what & 0x40);
    setRegExpCompileHook((what & 0x20) != 0 ? identityCompile : nullptr);
    const int reader = what & 0x3;
    if (reader == 0 || reader == 3)
        zjq_readparam(conf);
    if (reader == 1 || reader == 3)
        zjq_readuser(conf, options, clusterArg);
    if (reader == 2 || reader == 3)
        zjq_readhost(conf, &info, options, clusterArg);
    disableNameIndexes();
    setRegExpCompileHook(nullptr);
    freeParsedConf(conf);
    return 0;
}
