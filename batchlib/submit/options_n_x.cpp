// The submission options of the letter groups n to x.
#include "batchlib/submit/option_frame.h"

// Completed later: every option of the group raises.
int subOptGroupNtoX(SubOptState &st) {
    return subOptRaise(st);
}
