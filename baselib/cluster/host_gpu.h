// Host GPU information from the load-information daemon (request 210): the
// per-host GPU records, their two wire forms (fixed, and descriptor-driven
// when bit 1 of the reply header's reserved0 is set), the conversion of a
// decoded reply into the array callers get, and the copy, release and dump
// routines of the multi-instance partition records.
//
// Results are library-owned: the decoded reply lives until the next
// qwz_gethostgpuinfo starts, the expanded array until the next successful
// expansion.  Single-threaded, process-wide state.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/cluster/xtree_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"

// Bit of a reply header's reserved0 selecting the descriptor-driven form.
constexpr std::uint16_t HXD_GPU_DESCRIPTOR_FORM = 0x2;
// Option bit added to the options of every GPU information request.
constexpr int HXD_GPU_REQ_OPTION = 0x800000;

// One key/value pair of a GPU record; both strings owned.
struct gpuKvsPair {
    char *key;
    char *val;
};

// A GPU-instance profile.
struct gpuGiProfile {
    std::int32_t id;
    std::int32_t sliceCount;
    float mem;
    char *name;  // owned
};

// A GPU instance.
struct gpuGpuInst {
    std::int32_t id;
    char *name;  // owned
    std::int32_t profileId;
    std::int32_t start;
    std::int32_t size;
    float mem;
};

// A compute instance.
struct gpuComInst {
    std::int32_t index;
    char *name;  // owned
    std::int32_t id;
    std::int32_t size;
    std::int32_t giId;
};

// The multi-instance partitions of one GPU.
struct gpuMigInfo {
    std::int32_t nGiProfile;
    gpuGiProfile *giProfile;  // owned array
    std::int32_t nGpuInst;
    gpuGpuInst *gpuInst;  // owned array
    std::int32_t nComInst;
    gpuComInst *comInst;  // owned array
};

// Static attributes of one GPU.
struct gpuAttr {
    std::int32_t gID;
    char gBrand[256];
    char gModel[256];
    char gFactor[256];
    float gTotalMem;
    char gBusId[256];
    std::int32_t nvlinkMaskC;
    std::int32_t *nvlinkMasks;  // owned, nvlinkMaskC ints
    std::int32_t gvendor;
    std::int32_t gNumkvs;
    gpuKvsPair *gKvs;  // owned, gNumkvs pairs
    char driverVersion[256];
    std::int32_t gFlag;
    gpuMigInfo *migInfo;  // owned or null
};

// Current load of one GPU.
struct gpuLoad {
    std::int32_t gMode;
    float gUsedMem;
    std::int32_t gStatus;
    char gError[1032];
    std::int32_t gPstate;
    std::int32_t gTemp;
    float gEcc;
    float gUt;
    float gMut;
    float gPower;
    std::int32_t gNumkvs;
    gpuKvsPair *gKvs;  // owned, gNumkvs pairs
};

// The GPUs of one host.
struct hostGpuInfo {
    char hostName[64];
    char gDriver[256];
    std::int32_t gpuC;
    float gMaxFactor;
    float gpu_shared_avg_ut;
    float gpu_shared_avg_mut;
    gpuAttr *gpuAttrV;  // owned, gpuC records
    gpuLoad *gpuLoadV;  // owned, gpuC records
    xtree_t *gpuTop;    // owned or null
    std::int32_t gNumkvs;
    gpuKvsPair *gKvs;  // owned, gNumkvs pairs
};

// The decoded reply: nHost pointers to separately allocated records.
struct hostGpuInfoReply {
    std::int32_t nHost;
    std::int32_t nIndex;
    hostGpuInfo **gpuInfo;
};

// Descriptor tables of the descriptor-driven form.
extern const STRUCTINFO hostGpuInfoInfo[];
extern const STRUCTINFO hostGpuInfoReplyInfo[];
extern const STRUCTINFO gpuAttrInfo[];
extern const STRUCTINFO gpuLoadInfo[];
extern const STRUCTINFO gpuMigInfoInfo[];
extern const STRUCTINFO gpuKvsPairInfo[];

// The GPUs of the hosts that satisfy resReq (null: any), or of the hosts of
// hostList (listSize names, condensed expressions allowed).  Returns the
// library-owned expanded array (valid until the next successful call) with
// the host count in *count, or null with qwzerrno set.
hostGpuInfo *qwz_gethostgpuinfo(const char *resReq, int *count, char **hostList, int listSize,
                                int options);

// Builds a new expanded array from a decoded reply and makes it current
// (releasing the previous one); releases the reply's topology contents.
// Null with qwzerrno 23 when the array cannot be allocated (the previous
// array stays current).
hostGpuInfo *expandHostGpuInfo(hostGpuInfoReply *reply);

// One host record in the form the header selects.  Encode, decode (the
// record zeroed with an initialised gpuTop node beforehand) or free.
bool_t xdr_hostGpuInfo(XDR *xdrs, hostGpuInfo *rec, ZQVHeader *hdr);
// The reply in the form the header selects; decode allocates the pointer
// array and the records, free releases them.
bool_t xdr_hostGpuInfoReply(XDR *xdrs, hostGpuInfoReply *reply, ZQVHeader *hdr);

// A key/value list: the count, then each pair as a length-prefixed element
// of two dynamic strings.  Decoding a count below 1 leaves the list as it
// was; a failing pair releases every pair decoded.
bool_t base_xdr_kvs(XDR *xdrs, std::int32_t *count, gpuKvsPair **kvs, ZQVHeader *hdr);

// Descriptor-only forms and their encoded sizes (0 for a null record).  A
// record decoded this way is cleared first, so it must own nothing yet.
bool_t xdr_hostGpuInfoComplex(XDR *xdrs, hostGpuInfo *rec, ZQVHeader *hdr);
int xdrsize_hostGpuInfoComplex(hostGpuInfo *rec);
bool_t xdr_hostGpuInfoReplyComplex(XDR *xdrs, hostGpuInfoReply *reply, ZQVHeader *hdr);
int xdrsize_hostGpuInfoReplyComplex(hostGpuInfoReply *reply);

// Deep copy of src into dst; 1, or 0 when either is null (nothing changed)
// or memory ran out (dst left empty).
int copyMigInfo(gpuMigInfo *dst, const gpuMigInfo *src);

// Logs the three partition tables at level, each line led by caller
// (default "dumpMigInfo()"); nothing for a null record.
void dumpMigInfo(const gpuMigInfo *info, int level, const char *caller);

// Release routines; each accepts null and leaves counts 0 and pointers null.
void freeKvsPair(gpuKvsPair *pair);
void freeGpuLoad(gpuLoad *load);
void freeGpuAttr(gpuAttr *attr);
void freeMigInfo(gpuMigInfo *info);
void freeHostGpuInfo(hostGpuInfo *rec);
// Pointer forms: release the pointed record and its memory, set it to null.
void freeMigInfoPtr(gpuMigInfo **info);
void freeHostGpuInfoPtr(hostGpuInfo **rec);

// Releases the decoded reply and the expanded array (for tests; the library
// never calls it).
void resetHostGpuState_();
