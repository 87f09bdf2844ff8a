// Defaults of the parameters record that zjq_readparam fills.
#pragma once

struct batchParamRec;

// Gives every member of the record its default: the record is cleared
// first, so every member that has no default of its own is 0 or null, and
// the DEFAULT_RESREQ_ORDER member receives a new copy of "r15s:pg" (null
// when it cannot be allocated).  Frees nothing: the record must be fresh or
// released with freeBatchParamRec first.  A null record is left alone.
void initBatchParamRec(batchParamRec *rec);
