// Keyword members of the batch parameter record from a keyword/value list:
// their defaults and the conversion of each received pair.
#pragma once

#include <rpc/xdr.h>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/batch_param_xdr.h"

// The keyword part of the record.  Below version 19 only the defaults are
// stored.  Encode writes list (nothing when null).  Decode reads into list,
// or into a list of its own that it releases, then stores the defaults and
// every pair whose key is a keyword.  Free does nothing.  1, or 0 when the
// list cannot be coded (keyword members then untouched).
bool_t convertPKVPsToParamInfo(XDR *xdrs, batchParamRec *rec, PKVPs *list, ZQVHeader *hdr);

// Stores the default of every keyword member that has one; a text member
// with a default receives a new copy (the old text is released first).
void initParamInfoDefaults(batchParamRec *rec);

// Releases and clears the keyword part's texts and validSmtList.
void freeParamInfoKeywordMembers(batchParamRec *rec);
