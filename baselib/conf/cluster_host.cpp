// The Host section of a cluster file.
#include "baselib/conf/cluster_host.h"

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/xtree_xdr.h"

// Bodies are completed in the next change; they refuse for now.
void initHostSectionKeys(sectKey *, int *, int, int, const qwzInfo *) {}
void freeKeyValues(sectKey *keys) {
    for (sectKey *k = keys; k && k->key; ++k) {
        std::free(k->value);
        k->value = nullptr;
    }
}
unsigned char do_Hosts(FILE *fp, const char *path, int *lineNum, qwzInfo *) {
    doSkipSection(fp, lineNum, path, "host");
    return 1;
}
void setHostThreshold(int, clusterHostEntry *, int, const char *, float) {}
bool addHost(clusterHostEntry *entry, const char *, int *) {
    freeHostEntry(entry);
    return false;
}
void clearHostEntry(clusterHostEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
}
void freeHostEntry(clusterHostEntry *entry) {
    std::free(entry->hostType);
    std::free(entry->hostModel);
    for (int i = 0; entry->resList && i < entry->nRes; ++i) std::free(entry->resList[i]);
    std::free(entry->resList);
    std::free(entry->windows);
    std::free(entry->busyThreshold);
    xtreeFree_(entry->topology);
    entry->hostType = entry->hostModel = entry->windows = nullptr;
    entry->resList = nullptr;
    entry->busyThreshold = nullptr;
    entry->topology = nullptr;
}
