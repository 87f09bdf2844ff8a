// The load-information client's process-wide address slots and channels:
// slot 0 the primary socket (local daemon), 1 the master, 2 the unbound
// socket for named hosts, 3 the stream connection.
#pragma once

#include <sys/socket.h>

// Slot numbers.
constexpr int HXD_SLOT_PRIMARY = 0;
constexpr int HXD_SLOT_MASTER = 1;
constexpr int HXD_SLOT_UNBOUND = 2;
constexpr int HXD_SLOT_TCP = 3;
constexpr int HXD_SLOT_COUNT = 4;

// One daemon address with the channel beside it (-1 closed).
struct hxdSlot {
    sockaddr_storage addr;  // 128 bytes, family chosen at initialisation
    int chan;
};

// The four slots; single instance, never freed.
extern hxdSlot hxdSlots_[HXD_SLOT_COUNT];

// Closes the slot's channel when open and marks it closed.
void closeHxdChan_(int slot);

// Marks the channel numbers of slots 0 to 3 as closed (-1) without closing
// them; for a caller that has just closed every channel.  Cannot fail.
void resetHxdChans_();

// The cached channel numbers of the master datagram slot and the stream slot,
// -1 when closed.
int getHxdDgramChan_();
int getHxdStreamChan_();
