// The one-line text of a suspended job's suspending reason bits.
#pragma once

#include "batchlib/reasons/pend_reason_text.h"

// The text of suspending reason bits with their subreason and the text of
// the preempting job (may be null).  The first bit found in a fixed order
// decides.  The text belongs to the library and stays valid until the next
// call of either entry point (for the pending-reason form, until the next
// zjq_pendreason).  A null ld logs and gives an empty text.
const char *zjq_suspreason_ex(int reasons, int subreasons, const char *preemptJob,
                              const loadIndexLog *ld);
// The same without the preempting job.
const char *zjq_suspreason(int reasons, int subreasons, const loadIndexLog *ld);
