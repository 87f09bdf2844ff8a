// XDR of a running job's resource usage (jRusage and its later additions)
// and of the 19-value resource-usage record.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/runtime/job_rusage.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/zqv_rusage.h"
#include "baselib/xdr/header.h"

// The base usage: mem, swap, the low halves of utime and stime, the process
// records and process groups (length-prefixed elements) and the high halves.
// Decode allocates both arrays (the same routine on a free stream releases
// them); a failed decode releases them and sets their counts to 0.
bool_t xdr_jRusage(XDR *xdrs, jRusage *ru, ZQVHeader *hdr);

// xdr_jRusage, then nthreads (no header or version 13 on), power as a float
// (version 28 on) and the first four hardware counters (version 29 on);
// encoders gate the last two by clientXdrVersion.
bool_t xdr_jRusage2(XDR *xdrs, jRusage *ru, ZQVHeader *hdr);

// xdr_jRusage, then power and four counters as xdr_jRusage2, suppressed on
// decode by bit 2 of the header's reserved1.
bool_t xdr_jRusage3(XDR *xdrs, jRusage *ru, ZQVHeader *hdr);

// From header version 30: power as a double, nHwCounters (5 on encode) and
// that many counters; a decoded count outside 0..5 fails.
bool_t xdr_jRusageExtension(XDR *xdrs, jRusage *ru, ZQVHeader *hdr);

// Whether the time halves below log what they read and write (the
// execution or trace log class is on).
inline bool xdrRusageTimesTraced_() {
    return logClassOn(LC_EXEC | LC_TRACE);
}

// The two halves of a 32-bit time: the value itself, then (for a current
// peer) -1 for a time of -1 and 0 otherwise; the high half is ignored on
// decode.
bool_t xdr_rusage_time_low_half(XDR *xdrs, std::int32_t *t, ZQVHeader *hdr);
bool_t xdr_rusage_time_high_half(XDR *xdrs, std::int32_t *t, ZQVHeader *hdr);

// Size bound: 112 + 8 × npgids + npids × (20 with process records, else 4);
// 0 for none.
int xdrsize_jRusage(const jRusage *ru);
// The older bound with 84 as its constant.
int xdrsize_jRusageShort(const jRusage *ru);

// The 19 doubles in field order.
bool_t xdr_zqvRusage(XDR *xdrs, zqvRusage *ru);
