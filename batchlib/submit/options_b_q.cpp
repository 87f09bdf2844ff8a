// The submission options -B to -Q.
#include "batchlib/submit/option_frame.h"

// Completed later: every option of the group raises.
int subOptGroupBtoQ(SubOptState &st) {
    return subOptRaise(st);
}
