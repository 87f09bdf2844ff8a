// The load-information client's cached channels: its datagram channel and its
// stream channel to the master's daemon.
#pragma once

// Marks both cached channel numbers as closed (-1); cannot fail.  Called
// after every channel has been closed.
void resetHxdChans_();

// The cached channel numbers, -1 when closed.
int getHxdDgramChan_();
int getHxdStreamChan_();
