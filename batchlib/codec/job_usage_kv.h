// Key/value extension of a job's usage record: the pairs travel through the
// descriptor engine, and memory or swap amounts too large for the 32-bit
// members travel as two reserved keys.
#pragma once

#include <rpc/xdr.h>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/rusage_xdr.h"
#include "baselib/xdr/xdr_engine.h"

// The reserved keys.
inline constexpr const char *JRU_MEM_KEY = "JOBRUSAGE_MEM_KEY";
inline constexpr const char *JRU_SWAP_KEY = "JOBRUSAGE_SWAP_KEY";

// The key/value list of a usage record.
struct jruKVPList {
    int numKVP;
    keyVal *array;  // owned pairs of owned texts
};

extern const STRUCTINFO jruKVPInfo[];

// Encode: while the list travels it holds the reserved pairs for amounts
// above 2147483647; the caller's list is unchanged afterwards.  Decode:
// the list is replaced by the decoded one, reserved keys are folded into
// usage->mem and usage->swap and removed.  Free releases the list.
bool_t xdr_jruKVP(XDR *xdrs, jRusage *usage, jruKVPList *list, ZQVHeader *hdr);
// The same on the usage record's own list (numKVP and kvps): decode replaces
// it, free releases it and leaves it empty, a failed decode leaves it as it
// was.
bool_t xdr_jruKVP(XDR *xdrs, jRusage *usage, ZQVHeader *hdr);
// A decode of the usage record's own list in the one case a listing meets
// job after job: the memory stream's next bytes are those of the empty list
// the last decode of the bound reader (job_decode_reader.h) kept.  Then the stream moves past them,
// the list is emptied (as xdr_jruKVP would leave it) and the result is true; otherwise false and
// nothing changed.
bool jruKVPTakeKeptEmpty_(XDR *xdrs, jRusage *usage);
// The engine's size of the list plus 512.
int xdrsize_jruKVP(jruKVPList *list);

// The plain engine calls on the list.
bool_t xdr_jruKVPList(XDR *xdrs, jruKVPList *list, ZQVHeader *hdr);
int xdrsize_jruKVPList(jruKVPList *list);
