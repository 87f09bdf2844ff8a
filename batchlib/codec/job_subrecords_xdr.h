// Sub-records of a job record shared by the full record, the field-selected
// frame and the packed usage message: reserved resources, per-host usage
// items, the virtual-machine record and network allocation entries.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"

// Flag bit of reserved0: the usage item carries 64-bit amounts.
constexpr unsigned JRU_HDR_MEM64 = 0x20;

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

// Element routines: decode allocates the owned members, free releases them.
bool_t xdr_rsvResEnt(XDR *xdrs, rsvResEnt *ent, ZQVHeader *hdr);
bool_t xdr_jRusageItem(XDR *xdrs, jRusageItem *item, ZQVHeader *hdr);
bool_t xdr_intStrEnt(XDR *xdrs, intStrEnt *ent, ZQVHeader *hdr);

// Free releases the whole record; a failed decode releases it too (the
// record included), so the caller drops its pointer after a failure.
bool_t xdr_timedStrLists(XDR *xdrs, timedStrLists *rec, ZQVHeader *hdr);
int xdrsize_timedStrLists(const timedStrLists *rec);

// Frees the texts, both arrays, provisionReq and the record; null ignored.
void freeTimedStrLists(timedStrLists *rec);
