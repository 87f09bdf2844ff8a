// Reads the input as a configuration file through a memory file: zqv.conf
// by readfileconfenv, the conditional reader line by line, the shared file
// and the cluster file.  First byte: the reader.  Host names resolve through
// a fixed table, so nothing leaves the process.
#include <arpa/inet.h>
#include <netdb.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/params.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/resolver.h"
#include "fuzz/fuzz_input.h"

namespace {

// "host" followed by one letter or digit resolves to an address of its own;
// every other name is unknown.
int tableGetaddrinfo(const char *node, const char *, const addrinfo *, addrinfo **res) {
    *res = nullptr;
    if (node == nullptr || std::strlen(node) != 5 || strncasecmp(node, "host", 4) != 0 ||
        !std::isalnum(static_cast<unsigned char>(node[4])))
        return EAI_NONAME;
    auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
    auto *sin = static_cast<sockaddr_in *>(std::calloc(1, sizeof(sockaddr_in)));
    if (ai == nullptr || sin == nullptr) {
        std::free(ai);
        std::free(sin);
        return EAI_MEMORY;
    }
    sin->sin_family = AF_INET;
    sin->sin_addr.s_addr = htonl(
        0x0A000000u | static_cast<unsigned>(std::tolower(static_cast<unsigned char>(node[4]))));
    ai->ai_family = AF_INET;
    ai->ai_socktype = SOCK_STREAM;
    ai->ai_addrlen = sizeof(sockaddr_in);
    ai->ai_addr = reinterpret_cast<sockaddr *>(sin);
    ai->ai_canonname = strdup(node);
    *res = ai;
    return 0;
}

void tableFreeaddrinfo(addrinfo *res) {
    while (res != nullptr) {
        addrinfo *next = res->ai_next;
        std::free(res->ai_addr);
        std::free(res->ai_canonname);
        std::free(res);
        res = next;
    }
}

int noGetnameinfo(const sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int) {
    return EAI_NONAME;
}
hostent *noGethostbyaddr(const void *, socklen_t, int) {
    return nullptr;
}
int fixedGethostname(char *name, std::size_t len) {
    std::snprintf(name, len, "%s", "hostA");
    return 0;
}
std::time_t fixedNow() {
    return 1700000000;
}

const ResolverOps tableResolver = {tableGetaddrinfo, tableFreeaddrinfo, noGetnameinfo,
                                   noGethostbyaddr,  fixedGethostname,  fixedNow};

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
    setResolverOps(&tableResolver);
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
