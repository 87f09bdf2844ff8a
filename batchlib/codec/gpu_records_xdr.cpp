// GPU records of hosts and jobs on the wire, field by field and through the
// descriptor engine.
#include "batchlib/codec/gpu_records_xdr.h"
