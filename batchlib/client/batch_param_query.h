// The batch parameter query: the cluster's batch configuration as the
// master batch daemon reports it.
#pragma once

#include "batchlib/codec/batch_param_xdr.h"

// Asks the master for the batch parameters (opcode 20).  names/numNames may
// both be null; options is the request's option word (bit 0x2: the request
// is not interactive).  Returns the library's record, valid until the next
// call (which overwrites it), or null with zjqerrno set: 35 bad arguments,
// 55 no memory, 61 encode or decode failure, the reply code, or what the
// transport set.  On success zjqerrno holds the reply code (0 or 16).
batchParamRec *zjq_getparams(char **names, int *numNames, int options);
