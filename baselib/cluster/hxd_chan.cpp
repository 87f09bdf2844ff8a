// The load-information client's cached channels (the client itself is
// completed later; only the cache and its reset exist so far).
#include "baselib/cluster/hxd_chan.h"

namespace {
int hxdDgramChan = -1;
int hxdStreamChan = -1;
}  // namespace

void resetHxdChans_() {
    hxdDgramChan = -1;
    hxdStreamChan = -1;
}

int getHxdDgramChan_() {
    return hxdDgramChan;
}

int getHxdStreamChan_() {
    return hxdStreamChan;
}
