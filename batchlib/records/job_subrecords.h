// Sub-records of a job record shared by the full record, the field-selected
// frame and the packed usage message: reserved resources, per-host usage
// items, the virtual-machine record and network allocation entries.
#pragma once

#include <cstdint>
#include <ctime>

#include "baselib/conf/pkvps.h"

// One reserved resource of a job.
struct rsvResEnt {
    char *resName;  // owned
    int numHosts;
    float *amounts;  // owned array of numHosts
    int shared;
};

// The usage of a job on one host.
struct jRusageItem {
    char *hostName;  // owned
    std::int64_t mem;
    std::int64_t swap;
    std::int32_t utime;
    std::int32_t stime;
    PKVPs params;
};

// The virtual-machine record of a job; allocated by itself and released
// whole by freeTimedStrLists.
// The flags bit of a virtual machine that is moving to another host.
constexpr int VM_MIGRATING = 0x80;

struct timedStrLists {
    int flags;
    time_t eventTime;
    time_t imageSaveTime;
    char *provisionReq;  // owned
    int numVmHosts;
    char **vmHosts;  // owned
    int numHostList2;
    char **hostList2;  // owned
};

// One network allocation entry.
struct intStrEnt {
    char *networkId;  // owned
    int windows;
};
