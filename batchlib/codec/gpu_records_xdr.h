// GPU records of hosts and jobs on the wire: the field-by-field codecs, their
// size bounds, and the descriptor form of the same records.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/records/gpu_alloc.h"

struct jobInfoReply;
struct hostInfoEnt;

// Header flag bit that selects the descriptor form of the GPU records.
constexpr unsigned GPU_HDR_COMPLEX = 0x200;

// ---- Field-by-field form: (stream, record, header) -> 1/0 ----

// ngpus, num_seg, then num_seg mask words.  Free releases the mask.
bool_t xdr_nvlink(XDR *xdrs, nvlink *nv, ZQVHeader *hdr);
// model, five ints, socketid, the NVLink masks (gFlag does not travel).
// Free releases the two texts and the mask.
bool_t xdr_gpuBasicData(XDR *xdrs, gpuBasicData *bd, ZQVHeader *hdr);
// Five ints, two floats, status (at most 20 bytes), error (at most 1024) and
// the running, suspended and pending job IDs.  Free releases the ID arrays.
bool_t xdr_gpuExtData(XDR *xdrs, gpuExtData *ed, ZQVHeader *hdr);
// A counted key/value list held in two members of its record.  A decode
// stores the count and the new array only when every pair was read; free
// does nothing (the owner releases the pairs).
bool_t xdr_kvs(XDR *xdrs, std::int32_t *count, keyVal **kvs, ZQVHeader *hdr);
// id, two presence flags, the records present, the pairs.  A decode
// allocates bdata and edata when present; free releases nothing.
bool_t xdr_gpuData(XDR *xdrs, gpuData *gpu, ZQVHeader *hdr);
// The GPUs of a host: the set gdata slots only, then the host's pairs.  A
// failed decode leaves what it allocated for freeGpuHostData.
bool_t xdr_gpuHostData(XDR *xdrs, gpuHostData *host, ZQVHeader *hdr);
// The GPUs of a job per host and task.  A failed decode releases the whole
// record (members and the record itself: the caller must not touch it).
// After a decode each host's ngpus counts its distinct GPU ids.  Free mode
// releases the members (the record stays with the caller).
bool_t xdr_gpuAlloc(XDR *xdrs, gpuAlloc *alloc, ZQVHeader *hdr);
// A host entry's gpuInfo behind a presence flag.  A decode always attaches a
// fresh zeroed record, filled when the flag is 1; free mode releases the
// attached record and clears the pointer.
bool_t xdr_hostInfoEnt_gpuData(XDR *xdrs, hostInfoEnt *ent, ZQVHeader *hdr);
// The job record's ext.gpuAlloc behind a presence flag.  A decode always
// attaches a fresh zeroed record (null after a failure); free mode releases
// the attached record and clears the pointer.
bool_t xdr_jobInfoReply_gpuAlloc(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr);
// The same in the descriptor form: attaches a zeroed record when none is
// there and codes it with xdr_complex_gpuAlloc.  0 for a null record.
bool_t xdr_jobInfoReply_gpuAllocComplex(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr);

// Sets each host's ngpus to the number of distinct GPU ids over its tasks.
// Null is ignored.
void setGpuAllocHostNgpus(gpuAlloc *alloc);

// Size bounds; 0 for a null record.
int xdrsize_nvlink(const nvlink *nv);
int xdrsize_gpuBasicData(const gpuBasicData *bd);
int xdrsize_gpuExtData(const gpuExtData *ed);
int xdrsize_kvs(std::int32_t count, const keyVal *kvs);
int xdrsize_gpuData(const gpuData *gpu);
int xdrsize_gpuHostData(const gpuHostData *host);

// ---- Descriptor form ----

// The in-place status and error texts as descriptor strings; a decoded text
// must fit its 20- or 1024-byte array with the terminator, else it fails.
bool_t xdr_char20(XDR *xdrs, void *array);
bool_t xdr_char1024(XDR *xdrs, void *array);
int xdrsize_char20(const void *array);
int xdrsize_char1024(const void *array);
extern const fieldTypeInfo gpuChar20Type;
extern const fieldTypeInfo gpuChar1024Type;

extern const STRUCTINFO gpuBasicDataInfo[];
extern const STRUCTINFO gpuMigJobInfoInfo[];
extern const STRUCTINFO gpuExtDataInfo[];
extern const STRUCTINFO gpuDataInfo[];
extern const STRUCTINFO gpuHostDataInfo[];
extern const STRUCTINFO gpuMigAllocInfo[];
extern const STRUCTINFO gpuJobTaskDataInfo[];
extern const STRUCTINFO gpuJobHostDataInfo[];
extern const STRUCTINFO gpuAllocInfo[];

// The record through the descriptor engine by the stream's operation; 1/0.
// A failed decode leaves the record cleared.
bool_t xdr_complex_gpuHostData(XDR *xdrs, gpuHostData *host, ZQVHeader *hdr);
bool_t xdr_complex_gpuAlloc(XDR *xdrs, gpuAlloc *alloc, ZQVHeader *hdr);
bool_t xdr_gpuMigAlloc(XDR *xdrs, gpuMigAlloc *mig, ZQVHeader *hdr);
// Encoded sizes (a null record is sized as an all-zero one), -1 on failure.
int xdrsize_complex_gpuHostData(const gpuHostData *host);
int xdrsize_complex_gpuAlloc(const gpuAlloc *alloc);
int xdrsize_gpuMigAlloc(const gpuMigAlloc *mig);
// Release what the descriptor decode allocated and clear the record; null is
// ignored.
void free_complex_gpuHostData(gpuHostData *host);
void free_complex_gpuAlloc(gpuAlloc *alloc);
void free_gpuMigAlloc(gpuMigAlloc *mig);
