// Queued channel I/O: send and receive queues of buffers on non-blocking
// sockets, the message reader and writer, the select over every channel,
// and the log dumps of channels and buffers.
//
// Queues and result sets belong to the thread that owns the channels;
// nothing here is locked.
#pragma once

#include <sys/time.h>

#include <cstdint>

// One buffer of a send or receive queue, or a queue head (no data).
struct chanBuf {
    chanBuf *forw;         // next buffer of the ring
    chanBuf *back;         // previous buffer of the ring
    char *data;            // the message bytes
    std::int32_t pos;      // bytes sent (send queue) or received (receive queue)
    std::uint32_t len;     // bytes the buffer holds or is to hold
    std::int32_t stashed;  // not 0: data belongs elsewhere; chanFreeBuf_ leaves it
};

// One select list: a count and up to CHAN_SET_SIZE distinct values.
constexpr unsigned CHAN_SET_SIZE = 2048;
struct chanFdList {
    std::uint32_t count;
    std::int64_t entries[CHAN_SET_SIZE];
};

// Read, write and exception lists: socket handles as select input, channel
// numbers as the result of chanSelect_.
struct chanSets {
    chanFdList rd;
    chanFdList wr;
    chanFdList ex;
};

// List helpers: adding keeps values distinct and drops values beyond the
// capacity; removing moves the later entries down.
void chanListZero_(chanFdList *list);
void chanListAdd_(chanFdList *list, std::int64_t value);
void chanListRemove_(chanFdList *list, std::int64_t value);
int chanListHas_(const chanFdList *list, std::int64_t value);
void chanSetsZero_(chanSets *sets);

// ---- Buffers and queues ----

// A new empty queue head, or null when memory runs out.
chanBuf *chanNewQueue_();
// Links the buffer in at the tail of the queue.
void chanQueueAppend_(chanBuf *buf, chanBuf *head);
// Takes the buffer out of its ring (it is then linked to itself).
void chanQueueUnlink_(chanBuf *buf);
// A buffer linked to itself with a zeroed data area of size bytes; pos, len
// and stashed 0 (the caller sets len).  0, or -1 with *buf null.
int chanAllocBuf_(chanBuf **buf, int size);
// Frees the buffer and its data unless it is null or stashed; 0.
int chanFreeBuf_(chanBuf *buf);
// Frees the buffer and its data even when stashed; -1 for null, else 0.
int chanReleaseBuf_(chanBuf *buf);
// Frees every buffer of a queue and the head.
void chanFreeQueue_(chanBuf *head);

// ---- Queued mode ----

constexpr int CHAN_MODE_BLOCK = 1;
constexpr int CHAN_MODE_NONBLOCK = 2;

// Mode 2: non-blocking socket and both queues; mode 1: blocking socket
// (queues kept).  0, or -1 with qwzerrno 82, 7 or 23.
int chanSetMode(int chfd, int mode);
// 0 when the channel takes queued I/O; -1 with chanErrno 8 or 2.
int chanCheck_(int chfd);
// Appends the buffer to the send queue; the channel owns it from then on.
int chanEnqueue_(int chfd, chanBuf *buf);
// Merges the buffer into the last queued one while the two stay within
// 2 MB (always with force), else appends it; the merged buffer is freed.
// 0, or -1 with chanErrno 8, 2 or 6 (both buffers left as they were).
int chanEnqueueMergeOpt_(int chfd, chanBuf *buf, int force);
int chanEnqueueMerge_(int chfd, chanBuf *buf);
// Takes the first complete message off the receive queue; the caller owns
// it.  0, or -1 with chanErrno 8, 2 or 10 (nothing complete).
int chanDequeue_(int chfd, chanBuf **buf);
// 1 when no complete message waits first in the receive queue, else 0.
int chanNoMessage_(int chfd);
// Writes the whole send queue; 0, or -1 when anything is left.
int chanFlush_(int chfd);

// Reads what the socket offers into the receive queue; failures set the
// channel's chanerr and put it into the result's exception list.
void doread(int chfd, chanSets *result, int readAhead);
// One send from the head of the send queue.
void dowrite(int chfd, chanSets *result);
// Reads while the socket stays readable (at most 100 more reads).
void chanReadAll_(int chfd, chanSets *result);
// Reads while the socket turns readable within timeoutMs, at most max
// times; the count, or -1 with chanErrno 8 or 2.
int chanReadMore(int chfd, int max, void *ignored, int timeoutMs);
// At most max writes while the send queue holds data; the count or -1.
int chanWriteMore(int chfd, int max, chanSets *result);

// Waits on every channel and the caller's own handles of in->rd, completes
// connects, writes queued data and reads messages.  result gets channel
// numbers: complete messages (rd), channels that take more (wr) and failed
// ones (ex); in keeps only the caller's ready handles.  widthFlag 1 passes
// the highest handle plus one as width.  The adjusted ready count, 0 on
// time-out (null: no limit), -1 when select fails.
int chanSelect_(int widthFlag, chanSets *in, chanSets *result, chanFdList *readMore,
                timeval *timeout);
int chanSelectWait_(chanSets *in, chanSets *result, timeval *timeout);
int chanSelectMax_(chanSets *in, chanSets *result, timeval *timeout);
int chanSelectMore_(chanSets *in, chanSets *result, chanFdList *readMore, timeval *timeout);

// ---- Dumps (log lines at the given level) ----

void dump_channel(int chfd, int level, const char *caller);
void dump_buffer(chanBuf *buf, int level);
void dump_channel_backlog(int chfd, int level, const char *caller);
void chanDumpSummary_(const char *caller, int level, int chfd);
void chanDumpQueue_(int level, chanBuf *head, const char *name);
