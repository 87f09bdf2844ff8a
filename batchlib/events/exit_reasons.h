// The line a job display prints for a job's exit-reason code: the reason's
// name and a sentence explaining it.
#pragma once

// The text "TERM_<NAME>: <sentence>" of an exit-reason code; unknown codes
// give the TERM_UNKNOWN line.  The text is in one process-wide buffer that
// every call overwrites: copy it to keep two at once.  Never null.
const char *getExitReasonMsg(int code);
