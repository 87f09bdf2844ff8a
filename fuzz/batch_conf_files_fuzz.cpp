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

#include "baselib/conf/conf_cond.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/reader_state.h"
#include "fuzz/conf_cluster.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

char *identityCompile(const char *text) {
    return strdup(text);
}

fuzz::ConfCluster fuzzCluster;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_EXEC | LC_TRACE | LC_FILE;
    fuzzCluster.make();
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
    clusterConf *clusterArg = (what & 0x8) != 0 ? nullptr : &fuzzCluster.cluster;
    if ((what & 0x10) != 0)
        enableNameIndexes(what & 0x40);
    setRegExpCompileHook((what & 0x20) != 0 ? identityCompile : nullptr);
    const int reader = what & 0x3;
    if (reader == 0 || reader == 3)
        zjq_readparam(conf);
    if (reader == 1 || reader == 3)
        zjq_readuser(conf, options, clusterArg);
    if (reader == 2 || reader == 3)
        zjq_readhost(conf, &fuzzCluster.info, options, clusterArg);
    disableNameIndexes();
    setRegExpCompileHook(nullptr);
    freeParsedConf(conf);
    return 0;
}
