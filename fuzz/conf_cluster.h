// The small cluster the configuration file targets read against: a shared
// information record with three load indices, one resource that is not a
// load index (first, so that the readers reorder the table) and one host
// model, and a cluster c1 of the server hosts host1 and host2.  Host names
// resolve through a fixed table (host1, host2 and the test files' hosta to
// hostc); any other name is unknown at once, so nothing leaves the process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "tests/baselib/hostnames/fake_resolver.h"

namespace fuzz {

struct ConfCluster {
    qwzInfo info{};
    resourceEntry resources[4]{};
    clusterConfInfo clusterInfo{};
    clusterHostEntry hosts[2]{};
    clusterConf cluster{};
    sharedConf shared{};

    void make() {
        const char *names[] = {"r15s", "ut", "mem", "ncpus"};
        for (int i = 0; i < 4; i++) {
            std::snprintf(resources[i].name, sizeof resources[i].name, "%s", names[i]);
            resources[i].valueType = RES_NUMERIC;
            resources[i].flags = i < 3 ? RESF_BUILTIN | RESF_DYNAMIC : RESF_BUILTIN;
        }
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
        fake::install();
        const char *known[] = {"host1", "host2", "hosta", "hostb", "hostc"};
        for (int i = 0; i < 5; i++)
            fake::forward()[known[i]] = {known[i], {"10.0.0." + std::to_string(i + 1)}};
        setenv("ZQV_HOST_CACHE_DISABLE", "Y", 1);
    }
};

}  // namespace fuzz
