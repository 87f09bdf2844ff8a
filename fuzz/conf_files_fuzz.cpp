// Reads the input as a configuration file through a memory file: zqv.conf
// by readfileconfenv, the conditional reader line by line, the shared file
// and the cluster file.  First byte: the reader (low two bits) and, for the
// conditional reader, the conditions set true (bit i + 2 for the i-th name
// of the file, every sixth name alike), read before and after they are set.
// The shared file follows an #include: the payload up to its first NUL byte
// is the file, the rest the included file, and every @INC@ of the file
// stands for the included file's path.  Host names resolve through a fixed
// table, so nothing leaves the process.
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/params.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "fuzz/fuzz_input.h"
#include "tests/baselib/hostnames/fake_resolver.h"

namespace {

// A few rows of the kind callers pass, emptied after each input.
void readParams(const char *path) {
    confParamEnt list[] = {{"ZQV_CONFDIR", nullptr},   {"ZQV_SERVERDIR", nullptr},
                           {"ZQV_LOG_MASK", nullptr},  {"ZQV_STRICT_CHECKING", nullptr},
                           {"ZAN_SERVERDIR", nullptr}, {"ZQV_MASTER_LIST", nullptr},
                           {nullptr, nullptr}};
    readfileconfenv(list, nullptr, path, "ZAN_");
    for (confParamEnt &row : list) {
        std::free(row.value);
        row.value = nullptr;
    }
}

// Every line of the true branches, raw and clean, from the start.
void readAllLines(parsedConf *conf) {
    int lineNum = 0;
    for (int clean = 0; clean < 2; ++clean) {
        conf->confhandle->curNode = conf->confhandle->rootNode;
        conf->confhandle->lineCount = 0;
        while (getNextLineConf(conf, &lineNum, clean) != nullptr) {
        }
    }
}

void readConditional(const char *path, unsigned trueMask) {
    parsedConf *conf = qwz_getconf(path);
    if (conf == nullptr)
        return;
    readAllLines(conf);
    if (trueMask != 0) {
        for (int i = 0; i < conf->numConds; ++i)
            conf->values[i] = static_cast<int>((trueMask >> (i % 6)) & 1u);
        readAllLines(conf);
    }
    freeParsedConf(conf);
}

// The shared file with @INC@ standing for the path of the included part.
void readShared(const fuzz::Input &in) {
    const std::string all = in.text();
    const std::size_t cut = all.find('\0');
    const std::string included = cut == std::string::npos ? std::string() : all.substr(cut + 1);
    std::string text = all.substr(0, cut);
    fuzz::MemFile inc(included.data(), included.size());
    const std::string marker = "@INC@";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + std::strlen(inc.path())))
        text.replace(at, marker.size(), inc.path());
    fuzz::MemFile file(text.data(), text.size());
    freeResTable();
    initResTable();
    qwz_readshared(file.path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The hosts of the test configuration files, by the host-name tests'
    // resolver.
    fake::install();
    const char *hosts[] = {"hosta", "hostb", "hostc", "hostd", "host1", "host2", "host3"};
    for (int i = 0; i < 7; ++i)
        fake::forward()[hosts[i]] = {hosts[i], {"10.0.0." + std::to_string(i + 1)}};
    setenv("ZQV_HOST_CACHE_DISABLE", "Y", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    if (what % 4 == 2) {
        readShared(in);
        return 0;
    }
    fuzz::MemFile file(in.data(), in.size());
    switch (what % 4) {
        case 0:
            readParams(file.path());
            break;
        case 1:
            readConditional(file.path(), what >> 2);
            break;
        case 3:
            freeResTable();
            initResTable();
            qwz_readcluster(file.path(), &qwzInfoRec);
            break;
    }
    return 0;
}
