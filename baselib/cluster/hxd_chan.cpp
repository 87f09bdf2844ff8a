// The load-information client's address slots and their channels.
#include "baselib/cluster/hxd_chan.h"

#include "baselib/comm/channel.h"

hxdSlot hxdSlots_[HXD_SLOT_COUNT] = {{{}, -1}, {{}, -1}, {{}, -1}, {{}, -1}};

namespace {

// Closing every channel also closes the slots' channels.
[[maybe_unused]] const bool closeAllHooked = (setChanCloseAllListener(resetHxdChans_), true);

}  // namespace

void closeHxdChan_(int slot) {
    if (slot < 0 || slot >= HXD_SLOT_COUNT || hxdSlots_[slot].chan < 0)
        return;
    chanClose_(hxdSlots_[slot].chan);
    hxdSlots_[slot].chan = -1;
}

void resetHxdChans_() {
    for (hxdSlot &s : hxdSlots_) s.chan = -1;
}

int getHxdDgramChan_() {
    return hxdSlots_[HXD_SLOT_MASTER].chan;
}

int getHxdStreamChan_() {
    return hxdSlots_[HXD_SLOT_TCP].chan;
}
