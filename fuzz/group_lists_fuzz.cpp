// Reads the input as the user or host list of a queue or a host partition
// and checks it word by word, as the queues and hosts readers do.  First
// byte: the kind (0 queue users, 1 queue hosts, 2 partition hosts); second:
// the options (bit 0 the checks, bit 1 operating-system groups, bit 2 "~"
// words kept, bit 3 remote members refused); third: bit 0 an earlier
// partition holding h3, bit 1 one holding all.  The rest is the list, also
// given as the text as written.  Hosts h1..h3 are static servers, hgAll
// holds all and hgTwo h1 and h2; names are not looked up.  What a call
// builds is released, so a leak on any path is a LeakSanitizer report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/group_lists.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "fuzz/fuzz_input.h"

namespace {

void listsFuzzDropLine(int, const char *) {}

clusterHostEntry listsFuzzServers[3];
clusterConf listsFuzzCluster;

void listsFuzzGroup(const char *name, const char *members) {
    auto *g = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
    g->groupName = strdup(name);
    g->memberList = strdup(members);
    readerTabs.hgroups[readerTabs.numHgroups] = g;
    indexGroupSlot(readerTabs.hgroups, readerTabs.numHgroups);
    readerTabs.numHgroups++;
}

void listsFuzzPartition(const char *name, const char *hosts) {
    hostPartitionRec p;
    initHpartRec(&p);
    std::snprintf(p.hostPart, sizeof p.hostPart, "%s", name);
    p.hostList = strdup(hosts);
    addHpart(&p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static bool ready = [] {
        setSysLogSink(listsFuzzDropLine);
        logMask = 0;
        ns_setNoLookup_();
        for (int i = 0; i < 3; i++) {
            std::snprintf(listsFuzzServers[i].hostName, sizeof listsFuzzServers[i].hostName, "h%d",
                          i + 1);
            listsFuzzServers[i].isServer = 1;
        }
        listsFuzzCluster.numHosts = 3;
        listsFuzzCluster.hosts = listsFuzzServers;
        return true;
    }();
    (void)ready;
    fuzz::Input in(data, size);
    static const int kinds[] = {GROUP_LIST_QUEUE_USERS, GROUP_LIST_QUEUE_HOSTS,
                                GROUP_LIST_PARTITION_HOSTS};
    const int kind = kinds[in.take() % 3];
    const std::uint8_t optionBits = in.take();
    const int options = (optionBits & 1 ? 0x1 : 0) | (optionBits & 2 ? 0x2 : 0) |
                        (optionBits & 4 ? 0x8 : 0) | (optionBits & 8 ? 0x4000 : 0);
    const std::uint8_t partitions = in.take();
    const std::string text = in.text();

    setReaderClusterConf(&listsFuzzCluster);
    for (int i = 0; i < 3; i++) {
        hostInfoEnt h;
        initHostInfoEnt(&h);
        h.host = listsFuzzServers[i].hostName;
        addHost(&h, nullptr, 0);
    }
    listsFuzzGroup("hgAll", "all");
    listsFuzzGroup("hgTwo", "h1 h2");
    if (partitions & 1)
        listsFuzzPartition("p1", "h3");
    if (partitions & 2)
        listsFuzzPartition("p2", "all");

    char *asWritten = strdup(text.c_str());
    char *list = parseGroups(text.c_str(), "f", 1, " s", kind, options, &asWritten);
    std::free(list);
    std::free(asWritten);

    freeHostTables(1);
    setReaderClusterConf(nullptr);
    return 0;
}
