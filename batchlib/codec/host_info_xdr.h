// Host information messages: one batch server host with its limits, load
// thresholds and the figures the master keeps for it, and, from newer peers,
// its network entries, affinity text, topology tree, GPU data and
// attributes; the reply that carries the hosts, and the reply that adds the
// host groups.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/records/group_info.h"

struct xtree_t;
struct gpuHostData;

// Longest host name and window text an entry carries; the buffers the reply
// provides hold one byte more.
constexpr int HOST_INFO_NAME_MAX = 64;
constexpr int HOST_INFO_WINDOWS_MAX = 512;
// Header flag bits of version 34: the GPU data and the attributes follow.
constexpr unsigned HOST_INFO_HDR_GPU = 0x4;
constexpr unsigned HOST_INFO_HDR_ATTR = 0x10;

// The figures the master fills are carried only; their meaning is the
// master's.
struct hostInfoEnt {
    char *host;  // a buffer of HOST_INFO_NAME_MAX + 1 bytes
    float cpuFactor;
    char *windows;    // RUN_WINDOW / DISPATCH_WINDOW, HOST_INFO_WINDOWS_MAX + 1 bytes
    int maxUserJobs;  // JL/U
    int maxJobs;      // MXJ
    int figure1;
    int figure2;
    int figure3;
    int figure4;
    int figure5;
    int figure6;
    int migThreshold;    // MIG
    int numLoadIndices;  // the reply's nIdx; does not travel in the entry
    int *busySched;      // nIdx / 32 + 1 mark words: bit i % 32 of word i / 32
    int *busyStop;
    float *loadSched;  // one threshold per load index
    float *loadStop;
    float *figureA;  // one value per load index
    float *figureB;
    int figure7;
    float floatFigure[5];
    float exitRate;  // EXIT_RATE; 2147483648.0 when not configured
    float floatFigure6;
    char *textFigure;  // owned
    int numNetwork;
    networkInfo *networkInfoArray;  // owned
    char *affinity;                 // AFFINITY, owned
    xtree_t *topology;              // owned, or null
    int figure8;
    int figure9;
    int figure10;
    int figure2x;
    int figure3x;
    int figure4x;
    int figure5x;
    int figure7x;
    gpuHostData *gpuInfo;              // owned, or null
    struct hostAttrInfo hostAttrInfo;  // descriptor-coded attributes
    int attr;    // attribute word of the configuration reader; does not travel
    int chkpnt;  // checkpoint mark (CHKPNT) of the configuration reader; does not travel
};

struct hostInfoEntReply {
    int statusWord;  // carried unchanged
    int numHosts;
    int nIdx;
    int replyFlags;      // from version 5
    hostInfoEnt *hosts;  // a decoded reply points into the codec's storage
};

// A host reply followed by the host groups.
struct hostInfoGrpReply {
    hostInfoEntReply *hosts;
    groupInfoReply *groups;
};

// One entry over the reply's nIdx load indices; decode and encode need the
// buffers and per-index arrays the reply assigns (the codec never allocates
// them).  From version 35, or 34 with the flag bits, the GPU data (in the
// descriptor form under GPU_HDR_COMPLEX) and the attributes follow; an
// encoder at version 34 sets the bits.  Free releases what the entry owns.
bool_t xdr_hostInfoEnt(XDR *xdrs, hostInfoEnt *ent, ZQVHeader *hdr, int *nIdx);

// The reply.  Decode points hosts and their per-index arrays into storage
// the codec keeps until the next decode; every reused entry is released and
// cleared first, so an entry shows only what this reply carries.  Free mode
// releases that storage and reads nothing.
bool_t xdr_hostInfoEntReply(XDR *xdrs, hostInfoEntReply *reply, ZQVHeader *hdr);

// The host reply, then the group reply.  Decode allocates both records (the
// caller frees them with this routine's free mode).
bool_t xdr_hostInfoGrpReply(XDR *xdrs, hostInfoGrpReply *reply, ZQVHeader *hdr);
