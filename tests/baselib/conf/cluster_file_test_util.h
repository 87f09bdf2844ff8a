// Test tools of the cluster-file section tests: a fake resolver that knows a
// few hosts, a resource table with extra rows, and a section body reader.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/resolver.h"
#include "tests/baselib/conf/conf_test_files.h"

namespace clusterfile {

// Host names the fake resolver knows, with their official names.
inline std::map<std::string, std::string> &knownHosts() {
    static std::map<std::string, std::string> m;
    return m;
}

inline int fakeGetaddrinfo(const char *node, const char *, const addrinfo *, addrinfo **res) {
    *res = nullptr;
    // The host-name layer asks with unified (lower-case) names.
    std::string key(node ? node : "");
    for (char &ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto it = node ? knownHosts().find(key) : knownHosts().end();
    if (it == knownHosts().end())
        return EAI_NONAME;
    auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
    auto *sin = static_cast<sockaddr_in *>(std::calloc(1, sizeof(sockaddr_in)));
    sin->sin_family = AF_INET;
    // One distinct address per official name.
    unsigned char last = static_cast<unsigned char>(std::hash<std::string>{}(it->second) % 250 + 1);
    sin->sin_addr.s_addr = htonl(0x0A000000u | last);
    ai->ai_family = AF_INET;
    ai->ai_socktype = SOCK_STREAM;
    ai->ai_addrlen = sizeof(sockaddr_in);
    ai->ai_addr = reinterpret_cast<sockaddr *>(sin);
    ai->ai_canonname = strdup(it->second.c_str());
    *res = ai;
    return 0;
}
inline void fakeFreeaddrinfo(addrinfo *res) {
    while (res) {
        addrinfo *next = res->ai_next;
        std::free(res->ai_addr);
        std::free(res->ai_canonname);
        std::free(res);
        res = next;
    }
}
inline int fakeGetnameinfo(const sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int) {
    return EAI_NONAME;
}
inline hostent *fakeGethostbyaddr(const void *, socklen_t, int) {
    return nullptr;
}
inline int fakeGethostname(char *name, std::size_t len) {
    std::snprintf(name, len, "%s", "hostA");
    return 0;
}
inline std::time_t fakeNow() {
    return std::time(nullptr);
}

// Installs the fake resolver (hostA, hostB, hostC, host1..host3 and an alias
// "aliasB" of hostB) for the life of the object.
class FakeHosts {
  public:
    FakeHosts() {
        knownHosts() = {{"hosta", "hostA"},  {"hostb", "hostB"}, {"hostc", "hostC"},
                        {"aliasb", "hostB"}, {"host1", "host1"}, {"host2", "host2"},
                        {"host3", "host3"}};
        static const ResolverOps ops = {fakeGetaddrinfo,   fakeFreeaddrinfo, fakeGetnameinfo,
                                        fakeGethostbyaddr, fakeGethostname,  fakeNow};
        setResolverOps(&ops);
    }
    ~FakeHosts() { setResolverOps(nullptr); }
};

// Fresh built-in resource table plus extra rows.
inline void initResources() {
    freeResTable();
    ASSERT_EQ(initResTable(), 0);
}
inline resourceEntry *addResource(const char *name, int valueType, int flags, int orderType = 0) {
    resourceEntry *row = nextResourceRow(&qwzInfoRec);
    if (!row)
        return nullptr;
    std::memset(row, 0, sizeof *row);
    std::snprintf(row->name, sizeof row->name, "%s", name);
    row->valueType = valueType;
    row->orderType = orderType;
    row->flags = flags;
    ++qwzInfoRec.nRes;
    return row;
}
inline resourceEntry *resourceNamed(const char *name) {
    int i = findResource(name);
    return i >= 0 ? &qwzInfoRec.resTable[i] : nullptr;
}

// An empty cluster record (made on first use).
inline clusterConf *freshCluster() {
    if (!clusterConfRec) {
        clusterConfRec = static_cast<clusterConf *>(std::calloc(1, sizeof(clusterConf)));
        clusterConfRec->clinfo = &clusterConfInfoRec;
    }
    return clusterConfRec;
}

// Releases what the tests left in the cluster record.
inline void releaseCluster() {
    if (!clusterConfRec)
        return;
    for (int i = 0; clusterConfRec->hosts && i < clusterConfRec->numHosts; ++i)
        freeHostEntry(&clusterConfRec->hosts[i]);
    std::free(clusterConfRec->hosts);
    for (int i = 0; clusterConfRec->shareRes && i < clusterConfRec->numShareRes; ++i) {
        sharedResource &r = clusterConfRec->shareRes[i];
        std::free(r.resourceName);
        for (int k = 0; k < r.nInstances; ++k) {
            std::free(r.instances[k].value);
            for (int h = 0; h < r.instances[k].nHosts; ++h) std::free(r.instances[k].hostList[h]);
            std::free(r.instances[k].hostList);
        }
        std::free(r.instances);
    }
    std::free(clusterConfRec->shareRes);
    std::free(clusterConfRec);
    clusterConfRec = nullptr;
}

// The instances of entry i as "value@host host|value@host".
inline std::string instancesOf(int i) {
    std::string s;
    const sharedResource &r = clusterConfRec->shareRes[i];
    for (int k = 0; k < r.nInstances; ++k) {
        if (k)
            s += "|";
        s += std::string(r.instances[k].value) + "@";
        for (int h = 0; h < r.instances[k].nHosts; ++h)
            s += (h ? " " : "") + std::string(r.instances[k].hostList[h]);
    }
    return s;
}

}  // namespace clusterfile
