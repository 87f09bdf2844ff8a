// Read-ahead on stream channels: a receive buffer that belongs to the
// channel and is filled a block at a time, so that one receive brings in
// many messages and their reads wait on the socket only when the buffer is
// short of the next one; and the bounded read of a message through it.
//
// A channel reads ahead only once asked (chanSetReadAhead_).  What its
// buffer holds is taken first by every read of the channel layer
// (chanRpc_, chanRecvAll_, chanReadNonBlock_ and the queued reader) and is
// dropped when the channel is closed or its slot is used again.  Whoever
// reads or waits on the socket itself (chanGetSocket_, a select) does not
// see those bytes: read-ahead is for connections that only the channel
// calls read, such as the record stream of a job query.
#pragma once

#include <cstdint>

#include "baselib/comm/socket.h"

struct ZQVHeader;

// What one refill of the buffer asks the socket for: large, so that a long
// reply takes few receive calls.
constexpr int CHAN_READ_BLOCK = 524288;

// Turns read-ahead on (on not 0) or off for a stream channel; off keeps the
// bytes already buffered for the reads that follow.  0, or -1 with qwzerrno
// 83 (outside the table, or not a connected stream) or 23 (no memory for the
// buffer; the channel then reads as before).
int chanSetReadAhead_(int chfd, int on);
// 1 when the channel reads ahead or still holds buffered bytes: its reads go
// to the buffer and the socket at once and wait only when both are empty.
int chanReadsAhead_(int chfd);
// Counts a message whose header was read off the channel: a channel reading
// ahead gives its socket to a receiving thread only while its messages are
// short on average (chanRecvBounded_).
void chanCountMessage_(int chfd);
// The bytes buffered on the channel and not read yet.
int chanBuffered_(int chfd);
// Moves up to n buffered bytes into buf; the count moved.
int chanTakeBuffered_(int chfd, char *buf, int n);
// Forgets the channel's buffer and its read-ahead: the slot is closed or
// taken for a new channel.
void chanDropReadAhead_(int chfd);

// One message being read from a channel within the deadline of rx.
struct chanBoundedRead {
    int chfd;
    sockRecvBound rx;
};
// recvBounded_ through the channel's buffer: buffered bytes first, then
// (reading ahead) block refills of the buffer, or the socket straight into
// buf for a remainder of a block or more.  Past its first refills, a reply
// of messages of at most 1 KB on average is received ahead by a thread of
// its own (chan_read_thread.h) into a ring of blocks.  The count read, short as
// recvBounded_ leaves it (errno 10054 at the end of the stream, rx.error
// when the deadline passed or the wait failed).
int chanRecvBounded_(chanBoundedRead *rd, char *buf, int n);
// chanRecvBounded_ as the read function of the header readers: the handle
// is a chanBoundedRead pointer.
int chanRecvBoundedRead_(std::intptr_t rd, char *buf, int len);
// The body of a message read for the channel's keeping: n bytes taken
// whole out of the buffer when it holds them (*body then points into it),
// else read through chanRecvBounded_ into storage of the channel that grows
// to the largest body so far and goes with the channel.  *body stays valid
// until the next read of the channel or its close.  The count read, short
// as chanRecvBounded_ leaves it; -1 with qwzerrno 23 when the storage
// cannot grow (nothing read).
int chanRecvKept_(chanBoundedRead *rd, int n, char **body);
// A whole message with a 16-byte header taken out of the buffer of a
// channel that reads ahead, without a wait or a clock: *hdr gets the
// header's first words as the plain header reader decodes them, *body the
// body (null for length 0) in storage of the channel as chanRecvKept_
// leaves it.  The length, or -1 with nothing taken when the buffer does not
// hold the whole message, the checking mode is strict, or the header asks
// more than the plain read of its first words (a long form, a body sum):
// the general read then takes it.
int chanTakeKeptMessage_(int chfd, ZQVHeader *hdr, char **body);
// chanTakeKeptMessage_ for a channel whose read-ahead is on (-1 with nothing
// taken when it is off): a read that would turn read-ahead on first finds
// it on already and may take the message at once.
int chanTakeAheadMessage_(int chfd, ZQVHeader *hdr, char **body);
