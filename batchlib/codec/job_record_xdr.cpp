// The full job record of a classic job query on the wire.
#include "batchlib/codec/job_record_xdr.h"
