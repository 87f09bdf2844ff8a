// Reads the input as batch configuration files through memory files: the
// conditional reader, then the parameters, users or hosts reader, or all
// four readers in a daemon's order.  First byte: the reader (low two bits;
// 3 reads the parameters, users, hosts and queues files in turn, each
// reader seeing what the ones before it left), a non-zero options word (bit
// 2), no cluster configuration (bit 3), the name indexes on (bit 4), the
// identity compile hook (bit 5) and the User section's group options (bit
// 7).  Second byte: the conditions set true, bit i % 8 for the i-th name of
// a file.  The payload is the file; for reader 3 its parts cut at NUL bytes
// are the four files, a missing part the last one given.  Every line is
// formatted and logged to a sink that drops it; the readers own and reuse
// what they return, so a leak on any path shows as a LeakSanitizer report.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/conf/conf_cond.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "fuzz/conf_cluster.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

char *identityCompile(const char *text) {
    return strdup(text);
}

fuzz::ConfCluster fuzzCluster;

// At most count parts of the text, cut at its NUL bytes.
std::vector<std::string> splitParts(const std::string &text, std::size_t count) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < count) {
        const std::size_t cut = text.find('\0', start);
        if (cut == std::string::npos)
            break;
        parts.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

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
    const std::uint8_t trueMask = in.take();
    const int reader = what & 0x3;
    // The files: one, or the daemon's four.
    std::vector<std::string> parts{in.text()};
    if (reader == 3) {
        parts = splitParts(parts[0], 4);
        while (parts.size() < 4) parts.push_back(parts.back());
    }
    std::vector<std::unique_ptr<fuzz::MemFile>> files;
    std::vector<parsedConf *> confs;
    for (const std::string &part : parts) {
        files.push_back(std::make_unique<fuzz::MemFile>(part.data(), part.size()));
        parsedConf *conf = qwz_getconf(files.back()->path());
        if (conf != nullptr)
            for (int i = 0; i < conf->numConds; i++) conf->values[i] = (trueMask >> (i % 8)) & 1;
        confs.push_back(conf);
    }
    int options = (what & 0x4) != 0 ? 1 : 0;
    // Every line of a User section a group line, one record per group.
    if ((what & 0x80) != 0)
        options |= 0x2 | 0x8;
    clusterConf *clusterArg = (what & 0x8) != 0 ? nullptr : &fuzzCluster.cluster;
    if ((what & 0x10) != 0)
        enableNameIndexes(what & 0x40);
    setRegExpCompileHook((what & 0x20) != 0 ? identityCompile : nullptr);
    // A file that did not read leaves the readers after it to what the
    // earlier ones left, as in a daemon.
    if (reader == 3) {
        if (confs[0] != nullptr)
            zjq_readparam(confs[0]);
        if (confs[1] != nullptr)
            zjq_readuser(confs[1], options, clusterArg);
        if (confs[2] != nullptr)
            zjq_readhost(confs[2], &fuzzCluster.info, options, clusterArg);
        if (confs[3] != nullptr)
            zjq_readqueue(confs[3], &fuzzCluster.info, (options & 1) != 0 ? 0x5 : 0,
                          &fuzzCluster.shared, &fuzzCluster.cluster);
    } else if (confs[0] != nullptr) {
        if (reader == 0)
            zjq_readparam(confs[0]);
        else if (reader == 1)
            zjq_readuser(confs[0], options, clusterArg);
        else
            zjq_readhost(confs[0], &fuzzCluster.info, options, clusterArg);
    }
    disableNameIndexes();
    setRegExpCompileHook(nullptr);
    for (parsedConf *c : confs) freeParsedConf(c);
    return 0;
}
