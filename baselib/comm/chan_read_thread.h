// The receiving thread of a long stream read ahead: a thread of its own
// receives the socket's bytes into a ring of blocks while the reader works
// on the bytes before them, so that the copies out of the socket overlap
// the decoding instead of coming between its messages.
//
// Only the thread reads the socket once it runs; while it runs, the socket's
// low-water mark is raised so that its waits wake for large receives (the
// mark it had comes back when the thread ends).  The reader takes the
// blocks in the order received and sees the stream end as a receive of its
// own would: the peer's close, a failed receive, or its deadline passing
// while no block is in.
#pragma once

#include "baselib/comm/socket.h"

struct chanReadThread;

// The ring: blocks of CHAN_READ_BLOCK bytes.
constexpr int CHAN_READ_THREAD_BLOCKS = 4;

// Starts the thread on a connected stream socket; null (the caller reads
// the socket itself) when it cannot: no memory, no thread, or a test's
// clock in place of the real one (its waits are on the socket).  phase
// (0 to 7) is the address modulo 8 the next byte of the stream is to have:
// each block's bytes lie at the addresses modulo 8 that the stream's
// offsets give from there on, so that messages the caller reads at word
// boundaries stay at word boundaries however the receives cut the blocks.
chanReadThread *chanReadThreadStart_(int sock, int blockSize, int phase = 0);
// The next block received: its count (1 or more) with *data the bytes,
// valid until the next take or the free; 0 as recvBoundedSome_ ends: the
// peer closed (errno 10054), the receive failed (errno the socket error),
// or the deadline passed or the wait failed (bound->error); -1 when the
// thread was halted and every block it received is taken (the socket is
// then the caller's again), or in a fork of the process that started it.
// The wait is bound's, on the thread's signal instead of the socket; a
// halted thread never waits.
int chanReadThreadTake_(chanReadThread *t, sockRecvBound *bound, char **data);
// Ends the thread's receiving, keeping the blocks it received for the
// takes that follow: whoever reads the socket next comes after them.
void chanReadThreadHalt_(chanReadThread *t);
// The bytes received and not taken.
int chanReadThreadBytes_(chanReadThread *t);
// Ends the thread and frees the ring.  A fork of the process that started
// the thread only forgets it: the thread runs in the parent alone.
void chanReadThreadFree_(chanReadThread *t);
