// The sub-records of a job record on the wire (reserved resources, per-host
// usage items, the virtual-machine record and network allocation entries),
// shared by the full record, the field-selected frame and the packed usage
// message.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/records/job_subrecords.h"

// Flag bit of reserved0: the usage item carries 64-bit amounts.
constexpr unsigned JRU_HDR_MEM64 = 0x20;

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
