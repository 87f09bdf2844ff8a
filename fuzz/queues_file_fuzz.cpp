// Reads the input as a queues file through a memory file with zjq_readqueue.
// First byte: the reader options (bit 0: check against the cluster and
// normalise limits by the fastest host, 0x5; bit 1: keep times as written,
// 0x8; bit 2: expand remote lists, 0x2), a second read of the same file (bit
// 3), and the conditions set true (bit i % 4 + 4 for the i-th name of the
// file).  Every line is formatted and logged to a sink that drops it; the
// reader owns and reuses what it returns, so a leak on any path shows as a
// LeakSanitizer report.
#include <cstdio>
#include <cstring>

#include "baselib/conf/conf_cond.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/queues_file.h"
#include "fuzz/conf_cluster.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropQueueLine(int, const char *) {}

fuzz::ConfCluster queueCluster;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropQueueLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_EXEC | LC_TRACE | LC_FILE;
    queueCluster.make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    fuzz::MemFile file(in.data(), in.size());
    parsedConf *conf = qwz_getconf(file.path());
    if (conf == nullptr)
        return 0;
    for (int i = 0; i < conf->numConds; i++) conf->values[i] = (what >> (4 + i % 4)) & 1;
    int options = 0;
    if ((what & 0x1) != 0)
        options |= 0x5;
    if ((what & 0x2) != 0)
        options |= 0x8;
    if ((what & 0x4) != 0)
        options |= 0x2;
    zjq_readqueue(conf, &queueCluster.info, options, &queueCluster.shared, &queueCluster.cluster);
    if ((what & 0x8) != 0)
        zjq_readqueue(conf, &queueCluster.info, options, &queueCluster.shared,
                      &queueCluster.cluster);
    freeParsedConf(conf);
    return 0;
}
