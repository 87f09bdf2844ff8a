// Reads the input as a configuration file through a memory file: zqv.conf
// by readfileconfenv, the conditional reader line by line, the shared file
// and the cluster file.  First byte: the reader.  Host names resolve through
// a fixed table, so nothing leaves the process.
#include <cstdlib>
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

void readConditional(const char *path) {
    parsedConf *conf = qwz_getconf(path);
    if (conf == nullptr)
        return;
    int lineNum = 0;
    for (int clean = 0; clean < 2; ++clean) {
        while (getNextLineConf(conf, &lineNum, clean) != nullptr) {
        }
    }
    freeParsedConf(conf);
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
    fuzz::MemFile file(in.data(), in.size());
    switch (what % 4) {
        case 0:
            readParams(file.path());
            break;
        case 1:
            readConditional(file.path());
            break;
        case 2:
            freeResTable();
            initResTable();
            qwz_readshared(file.path());
            break;
        case 3:
            freeResTable();
            initResTable();
            qwz_readcluster(file.path(), &qwzInfoRec);
            break;
    }
    return 0;
}
