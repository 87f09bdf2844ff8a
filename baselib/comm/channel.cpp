// The channel table of the base communication layer.
#include "baselib/comm/channel.h"

// Completed later with the channel calls; the table needs nothing yet.
int chanTableInit_() {
    return 0;
}
