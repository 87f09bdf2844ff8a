// Queued channel I/O, the select over every channel, and the channel dumps.
#include "baselib/comm/chan_queue.h"

#include <rpc/xdr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/comm/socket.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/checksum.h"
#include "baselib/xdr/header.h"
#include "winlib/qwz_errno.h"
#include "winlib/select.h"
#include "winlib/win_error.h"

namespace {

// Largest size a merged send buffer reaches unless the caller forces the merge.
constexpr std::uint32_t MERGE_LIMIT = 2097152;  // 2 MB

channel *slotOf(int chfd) {
    return chanSlot_(chfd);
}

// Both queues are needed, since a failed chanSetMode can leave a channel with only one.
bool queued(const channel *ch) {
    return ch->send != nullptr && ch->recv != nullptr;
}

// A queue is a ring with a head that carries no message; when empty, the head points to itself. A
// missing queue counts as empty, so callers may pass null.
bool queueEmpty(const chanBuf *head) {
    return head == nullptr || head->forw == head;
}

// Keeps the low 32 bits of the address, which is what the %#x in the log formats takes.
unsigned hexOf(const void *p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// The fixed size the reader takes first: 24 when the load-daemon side is
// strict, else 16.
std::uint32_t fixedHeaderSize() {
    return useStrictCheckingZan_() ? ZQV_HDR_SIZE_STRICT : ZQV_HDR_SIZE_PLAIN;
}

// The size of the header at the start of a buffer holding at least the
// fixed part: 72 when its first 16 bytes announce the long form (the
// header code's one rule, asked through the pre-decoder), else the fixed
// size; -1 when the first 16 bytes cannot be pre-decoded.
int headerSizeOf(const chanBuf *buf) {
    XDR xdrs;
    ZQVHeader hdr{};
    // Only the first 16 bytes are offered to the pre-decoder, so the buffer must hold at least
    // that many.
    xdrmem_create(&xdrs, buf->data, ZQV_HDR_SIZE_PLAIN, XDR_DECODE);
    const int pre = xdr_PreDecodeHeader(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (pre < 0)
        return -1;
    return pre == 1 ? ZQV_HDR_SIZE_ENHANCED : static_cast<int>(fixedHeaderSize());
}

// Decodes the header of size bytes (as headerSizeOf gave it) the way the
// blocking header reader does.  A 16-byte header is the four words the
// pre-decoder fills in.  A shorter form is decoded with zeros behind it: an
// older peer's flag word with bit 31 alone makes the decoder read a check
// block, which must not be bytes of the body.
bool decodeHeader(const chanBuf *buf, int size, ZQVHeader *hdr) {
    char local[ZQV_HDR_SIZE_ENHANCED] = {};
    std::memcpy(local, buf->data, static_cast<std::size_t>(size));
    XDR xdrs;
    xdrmem_create(&xdrs, local, sizeof local, XDR_DECODE);
    // The two decoders report success differently: the pre-decoder with 0, the full one with a
    // nonzero value.
    const bool ok = size == ZQV_HDR_SIZE_PLAIN ? xdr_PreDecodeHeader(&xdrs, hdr) == 0
                                               : xdr_ZANHeader(&xdrs, hdr) != 0;
    xdr_destroy(&xdrs);
    return ok;
}

// True when the buffer holds one whole message: its header is in, decodes,
// and the body it announces is in too.
bool bufComplete(const chanBuf *buf) {
    // len is the number of bytes wanted so far, not the message size, and pos the number received.
    // Equality alone only says that the present stage is finished.
    if (buf->data == nullptr || buf->len == 0 || static_cast<std::uint32_t>(buf->pos) != buf->len ||
        buf->len < fixedHeaderSize())
        return false;
    const int hsize = headerSizeOf(buf);
    if (hsize < 0 || buf->len < static_cast<std::uint32_t>(hsize))
        return false;
    ZQVHeader hdr{};
    if (!decodeHeader(buf, hsize, &hdr))
        return false;
    // Added in 64 bits so that a large announced length cannot wrap. A 16-byte header announcing
    // 100 bytes is complete at len 116, but not at len 16.
    return static_cast<std::uint64_t>(hsize) + hdr.length == buf->len;
}

// Grows the data block to size + 1 bytes, the new part zeroed.
bool growData(chanBuf *buf, std::uint32_t size) {
    // size must not be below the current len, or the length given to memset would wrap. Going from
    // 16 to 116 allocates 117 bytes and zeroes the last 101. If realloc fails, the buffer keeps
    // its old block.
    auto *data = static_cast<char *>(std::realloc(buf->data, size + 1u));
    if (data == nullptr)
        return false;
    std::memset(data + buf->len, 0, size + 1u - buf->len);
    buf->data = data;
    buf->len = size;
    return true;
}

// Without result sets the error shows only in chanerr, which is how chanReadMore learns of it.
void fail(channel *ch, int chfd, chanSets *result, int err) {
    ch->chanerr = err;
    if (result != nullptr)
        chanListAdd_(&result->ex, chfd);
}

// One receive of what the buffer still lacks.  1 progress, 0 would-block
// (try later), -1 failure (chanerr set).
int receiveSome(channel *ch, int chfd, chanBuf *buf, chanSets *result) {
    // Bytes a read of the channel took ahead come before the socket's.
    const int taken =
        chanTakeBuffered_(chfd, buf->data + buf->pos,
                          static_cast<int>(buf->len - static_cast<std::uint32_t>(buf->pos)));
    if (taken > 0) {
        buf->pos += taken;
        return 1;
    }
    // The buffer must lack at least one byte: a result of 0 is taken as the peer having closed the
    // connection.
    const ssize_t cc = ::recv(static_cast<int>(ch->handle), buf->data + buf->pos,
                              buf->len - static_cast<std::uint32_t>(buf->pos), 0);
    if (cc == 0) {
        fail(ch, chfd, result, CHERR_CLOSED);
        return -1;
    }
    if (cc < 0) {
        const int code = win::setLastErrorFromErrno(errno);
        // Neither case is an error of the channel; the buffer keeps its position and a later call
        // goes on from there.
        if (code == win::WSAEWOULDBLOCK || code == win::WSAEINTR)
            return 0;
        fail(ch, chfd, result, CHERR_CLOSED);
        return -1;
    }
    if ((logClassMask & LC_PERFM) != 0)
        logMessage(LOG_DEBUG2, "doread: read %d bytes", static_cast<int>(cc));
    buf->pos += static_cast<std::int32_t>(cc);
    return 1;
}

// A buffer appended to the receive queue with a zeroed block of the fixed
// header size; null when memory runs out.
chanBuf *newReceiveBuffer(channel *ch) {
    chanBuf *buf = nullptr;
    const std::uint32_t fixed = fixedHeaderSize();
    // One byte beyond the header, as growData also allocates, so a zero byte follows the received
    // data. len is set separately because chanAllocBuf_ leaves it 0.
    if (chanAllocBuf_(&buf, static_cast<int>(fixed + 1)) < 0)
        return nullptr;
    buf->len = fixed;
    chanQueueAppend_(buf, ch->recv);
    return buf;
}

// Processes a buffer whose bytes are all in: sizes a header that has just
// completed and reads on, or completes the message.
void advance(channel *ch, int chfd, chanBuf *buf, chanSets *result) {
    // Each pass finishes one stage: the fixed header, the rest of a long header, then the body.
    // Growing the buffer raises len above pos; if the receive does not fill the gap, the loop ends
    // and the next doread continues the same buffer. A plain header with a 100-byte body goes from
    // len 16 to 116.
    while (static_cast<std::uint32_t>(buf->pos) == buf->len) {
        const int hsize = headerSizeOf(buf);
        if (hsize < 0) {
            fail(ch, chfd, result, CHERR_HEADER);
            return;
        }
        if (buf->len < static_cast<std::uint32_t>(hsize)) {
            // The 16 bytes announce the 72-byte form: the rest of the header
            // comes next.
            if (!growData(buf, static_cast<std::uint32_t>(hsize))) {
                fail(ch, chfd, result, CHERR_NOMEM);
                return;
            }
        } else {
            ZQVHeader hdr{};
            if (!decodeHeader(buf, hsize, &hdr)) {
                fail(ch, chfd, result, CHERR_HEADER);
                return;
            }
            // Computed in 64 bits for the same reason as in bufComplete; the cast further down is
            // reached only after the length cap was checked.
            const std::uint64_t whole = static_cast<std::uint64_t>(hsize) + hdr.length;
            // Also true at once for a message without a body, where the header is the whole
            // message.
            if (whole == buf->len) {
                // All three top bits of reserved1 must be set for the checksum to be verified; an
                // empty body is never checked.
                if (hdr.length != 0 && (hdr.reserved1 & 0xE0000000u) == 0xE0000000u) {
                    XDR xdrs;
                    xdrmem_create(&xdrs, buf->data, buf->len, XDR_DECODE);
                    const int ok = validateCheckSum(&xdrs, &hdr, 1, nullptr);
                    xdr_destroy(&xdrs);
                    if (ok < 0) {
                        logMessage(LOG_ERR,
                                   "%s: Checksum validation failed. This occurs when "
                                   "ZQV_STRICT_CHECKING is not enabled properly or the data "
                                   "packet had been modified.",
                                   "doread");
                        // The refused message stays in the queue; this error code is what makes
                        // chanNoMessage_ withhold it.
                        fail(ch, chfd, result, CHERR_HEADER);
                        return;
                    }
                }
                if (result != nullptr)
                    chanListAdd_(&result->rd, chfd);
                return;
            }
            // The body is refused before anything is allocated when the
            // header announces more than the cap.
            if (buf->len != static_cast<std::uint32_t>(hsize) || hdr.length > QWZ_MAX_MSG_BODY) {
                fail(ch, chfd, result, CHERR_HEADER);
                return;
            }
            if (!growData(buf, static_cast<std::uint32_t>(whole))) {
                fail(ch, chfd, result, CHERR_NOMEM);
                return;
            }
        }
        // Tries for the new part right away, as the bytes are often there already; a would-block
        // just leaves the rest for later.
        if (receiveSome(ch, chfd, buf, result) <= 0)
            return;
    }
}

}  // namespace

// ---- Lists ----

void chanListZero_(chanFdList *list) {
    list->count = 0;
}

// A linear search. The lists hold sockets in some places and channel indexes in others, so the
// caller must look for the right kind of number.
int chanListHas_(const chanFdList *list, std::int64_t value) {
    for (std::uint32_t i = 0; i < list->count; ++i)
        if (list->entries[i] == value)
            return 1;
    return 0;
}

// Keeps the list a set. A value that does not fit is dropped without notice, so CHAN_SET_SIZE is
// the most a select can cover.
void chanListAdd_(chanFdList *list, std::int64_t value) {
    if (list->count >= CHAN_SET_SIZE || chanListHas_(list, value))
        return;
    list->entries[list->count++] = value;
}

// Closes the gap and keeps the order. Stopping at the first match is enough because chanListAdd_
// admits no duplicates.
void chanListRemove_(chanFdList *list, std::int64_t value) {
    for (std::uint32_t i = 0; i < list->count; ++i) {
        if (list->entries[i] == value) {
            std::memmove(&list->entries[i], &list->entries[i + 1],
                         (list->count - i - 1) * sizeof list->entries[0]);
            --list->count;
            return;
        }
    }
}

// Clears only the counts; entries beyond a count are stale and must not be read.
void chanSetsZero_(chanSets *sets) {
    sets->rd.count = 0;
    sets->wr.count = 0;
    sets->ex.count = 0;
}

// ---- Buffers and queues ----

chanBuf *chanNewQueue_() {
    auto *head = static_cast<chanBuf *>(std::calloc(1, sizeof(chanBuf)));
    if (head == nullptr)
        return nullptr;
    // Head linked to itself: appending and unlinking then need no special case for an empty queue
    // or its last buffer.
    head->forw = head;
    head->back = head;
    return head;
}

// Inserts just before the head, which is the tail of the ring. The old tail is read from
// head->back, so that field has to be changed last.
void chanQueueAppend_(chanBuf *buf, chanBuf *head) {
    buf->back = head->back;
    buf->forw = head;
    head->back->forw = buf;
    head->back = buf;
}

// Takes the buffer out without freeing it and links it to itself, so unlinking it again does no
// harm.
void chanQueueUnlink_(chanBuf *buf) {
    buf->back->forw = buf->forw;
    buf->forw->back = buf->back;
    buf->forw = buf;
    buf->back = buf;
}

// size is only the room allocated, at least one byte; len and pos start at 0 and the caller sets
// len. On failure *buf is null or untouched, never half built.
int chanAllocBuf_(chanBuf **buf, int size) {
    if (buf == nullptr)
        return -1;
    *buf = static_cast<chanBuf *>(std::calloc(1, sizeof(chanBuf)));
    if (*buf == nullptr)
        return -1;
    (*buf)->data =
        static_cast<char *>(std::calloc(static_cast<std::size_t>(size > 0 ? size : 1), 1));
    if ((*buf)->data == nullptr) {
        std::free(*buf);
        *buf = nullptr;
        return -1;
    }
    (*buf)->forw = *buf;
    (*buf)->back = *buf;
    return 0;
}

// A stashed buffer is left alone and still reported as 0; chanReleaseBuf_ is the one that frees it
// regardless. Neither unlinks, so the buffer must be out of its queue first.
int chanFreeBuf_(chanBuf *buf) {
    if (buf == nullptr || buf->stashed)
        return 0;
    std::free(buf->data);
    std::free(buf);
    return 0;
}

int chanReleaseBuf_(chanBuf *buf) {
    if (buf == nullptr)
        return -1;
    buf->stashed = 0;
    std::free(buf->data);
    std::free(buf);
    return 0;
}

// Frees each buffer whatever its stashed mark says, so no stashed buffer may still be linked. The
// next pointer is read before its buffer is freed.
void chanFreeQueue_(chanBuf *head) {
    if (head == nullptr)
        return;
    for (chanBuf *b = head->forw; b != head;) {
        chanBuf *next = b->forw;
        std::free(b->data);
        std::free(b);
        b = next;
    }
    std::free(head);
}

// ---- Queued mode ----

int chanSetMode(int chfd, int mode) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr || ch->state == CH_FREE || ch->handle == -1) {
        qwzerrno = QWZE_BAD_CHAN;
        return -1;
    }
    const int s = static_cast<int>(ch->handle);
    // Takes precedence when both mode bits are given; with neither bit the call changes nothing
    // and succeeds.
    if (mode & CHAN_MODE_NONBLOCK) {
        if (io_nonblock_(s) < 0) {
            qwzerrno = QWZE_SOCK_SYS;
            return -1;
        }
        // Existing queues are kept, so setting the mode again loses no pending data. If just one
        // allocation fails, a later call adds only the missing queue.
        if (ch->send == nullptr)
            ch->send = chanNewQueue_();
        if (ch->recv == nullptr)
            ch->recv = chanNewQueue_();
        if (ch->send == nullptr || ch->recv == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        return 0;
    }
    // The queues stay when a channel goes back to blocking, so it still passes chanCheck_ and is
    // still served by chanSelect_.
    if ((mode & CHAN_MODE_BLOCK) && io_block_(s) < 0) {
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    return 0;
}

// The gate of the queued calls: after a 0 they use the slot and both queues without testing them
// again. One error code covers a missing socket, a pending connect and missing queues.
int chanCheck_(int chfd) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr) {
        chanErrno = CHANE_BADCHAN;
        return -1;
    }
    // A channel without queues (blocking mode) takes no queued I/O either.
    if (ch->handle == -1 || ch->state == CH_CONNECTING || !queued(ch)) {
        chanErrno = CHANE_CONNECTING;
        return -1;
    }
    return 0;
}

// Sends nothing; dowrite or chanFlush_ does that later and frees the buffer. On -1 the buffer
// still belongs to the caller.
int chanEnqueue_(int chfd, chanBuf *buf) {
    if (chanCheck_(chfd) < 0)
        return -1;
    chanQueueAppend_(buf, slotOf(chfd)->send);
    return 0;
}

int chanEnqueueMergeOpt_(int chfd, chanBuf *buf, int force) {
    if (chanCheck_(chfd) < 0)
        return -1;
    channel *ch = slotOf(chfd);
    chanBuf *last = ch->send->back;
    // The tail must be a real buffer, not the head. A tail of 2000000 bytes takes 97152 more,
    // which is exactly the limit; one byte beyond that is queued separately unless force is set.
    if (last != ch->send &&
        (static_cast<std::uint64_t>(last->len) + buf->len <= MERGE_LIMIT || force)) {
        const std::uint64_t sum = static_cast<std::uint64_t>(last->len) + buf->len;
        // Even a forced merge has to fit the 32-bit len.
        if (sum > 0xFFFFFFFFu) {
            chanErrno = CHANE_MERGE;
            return -1;
        }
        // On failure both buffers are unchanged and buf stays with the caller. The tail's pos is
        // not touched, so data can be joined to a buffer that is already partly sent.
        auto *data = static_cast<char *>(std::realloc(last->data, static_cast<std::size_t>(sum)));
        if (data == nullptr) {
            chanErrno = CHANE_MERGE;
            return -1;
        }
        std::memcpy(data + last->len, buf->data, buf->len);
        last->data = data;
        last->len = static_cast<std::uint32_t>(sum);
        std::free(buf->data);
        // buf no longer exists after a merge, yet the result is the same 0 as for a plain append,
        // so the caller must not use it after success.
        std::free(buf);
        return 0;
    }
    chanQueueAppend_(buf, ch->send);
    return 0;
}

int chanEnqueueMerge_(int chfd, chanBuf *buf) {
    return chanEnqueueMergeOpt_(chfd, buf, 0);
}

int chanDequeue_(int chfd, chanBuf **buf) {
    if (chanCheck_(chfd) < 0)
        return -1;
    if (chanNoMessage_(chfd)) {
        chanErrno = CHANE_NOMESSAGE;
        return -1;
    }
    chanBuf *first = slotOf(chfd)->recv->forw;
    // From here the buffer belongs to the caller, who has to free it.
    chanQueueUnlink_(first);
    *buf = first;
    return 0;
}

int chanNoMessage_(int chfd) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr || ch->recv == nullptr || queueEmpty(ch->recv))
        return 1;
    // A message whose header or checksum was refused is never handed out.
    if (ch->chanerr == CHERR_HEADER && ch->recv->forw == ch->recv->back)
        return 1;
    // Only the front buffer matters: a partly received one means no message yet.
    return bufComplete(ch->recv->forw) ? 0 : 1;
}

int chanFlush_(int chfd) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr || ch->send == nullptr)
        return -1;
    while (!queueEmpty(ch->send)) {
        chanBuf *buf = ch->send->forw;
        if (ch->type != CH_TYPE_TCP)
            return -1;
        // At most 3000 sends per buffer. A partial send advances pos; a buffer that is still
        // unfinished stays at the front, and a later flush or dowrite resumes it there.
        for (int i = 0; i < 3000 && static_cast<std::uint32_t>(buf->pos) < buf->len; ++i) {
            const ssize_t cc =
                ::send(static_cast<int>(ch->handle), buf->data + buf->pos,
                       buf->len - static_cast<std::uint32_t>(buf->pos), MSG_NOSIGNAL);
            if (cc < 0) {
                // errno then holds the translated Windows-style code plus 100000, not a system
                // errno value. Any send error ends the flush, a would-block included.
                errno = win::setLastErrorFromErrno(errno) + 100000;
                return -1;
            }
            buf->pos += static_cast<std::int32_t>(cc);
        }
        if (static_cast<std::uint32_t>(buf->pos) < buf->len)
            return -1;
        chanQueueUnlink_(buf);
        std::free(buf->data);
        std::free(buf);
    }
    return 0;
}

void doread(int chfd, chanSets *result, int readAhead) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr || ch->recv == nullptr || ch->handle == -1)
        return;
    // Input goes to the tail, which is the only buffer that can be incomplete; those before it are
    // whole messages.
    chanBuf *buf = queueEmpty(ch->recv) ? nullptr : ch->recv->back;
    if (buf == nullptr) {
        if (chanAllocBuf_(&buf, 1) < 0) {
            fail(ch, chfd, result, CHERR_NOMEM);
            return;
        }
        chanQueueAppend_(buf, ch->recv);
    }
    // A buffer without a length is a placeholder and is now given room for the fixed header. The
    // old block is freed only once the new one exists, so a failure leaves the buffer intact.
    if (buf->len == 0) {
        const std::uint32_t fixed = fixedHeaderSize();
        auto *data = static_cast<char *>(std::calloc(fixed + 1, 1));
        if (data == nullptr) {
            fail(ch, chfd, result, CHERR_NOMEM);
            return;
        }
        std::free(buf->data);
        buf->data = data;
        buf->len = fixed;
        buf->pos = 0;
    }
    // With a whole message waiting and no read-ahead, the channel is reported readable and the
    // socket is not touched, so further input stays with the system. With read-ahead a new buffer
    // starts the next message.
    if (bufComplete(buf)) {
        if (result != nullptr)
            chanListAdd_(&result->rd, chfd);
        if (!readAhead)
            return;
        buf = newReceiveBuffer(ch);
        if (buf == nullptr) {
            fail(ch, chfd, result, CHERR_NOMEM);
            return;
        }
    }
    if (receiveSome(ch, chfd, buf, result) <= 0)
        return;
    // Returns at once when the present stage is still short of bytes.
    advance(ch, chfd, buf, result);
}

void dowrite(int chfd, chanSets *result) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr || queueEmpty(ch->send))
        return;
    chanBuf *buf = ch->send->forw;
    // One send per call, for the first buffer only; whatever the socket does not take stays queued
    // with pos moved on.
    const ssize_t cc = ::send(static_cast<int>(ch->handle), buf->data + buf->pos,
                              buf->len - static_cast<std::uint32_t>(buf->pos), MSG_NOSIGNAL);
    if (cc >= 0) {
        if ((logClassMask & LC_PERFM) != 0)
            logMessage(LOG_DEBUG2, "dowrite(): write %d bytes to channel %d socket %d",
                       static_cast<int>(cc), chfd, static_cast<int>(ch->handle));
        buf->pos += static_cast<std::int32_t>(cc);
        if (static_cast<std::uint32_t>(buf->pos) >= buf->len) {
            chanQueueUnlink_(buf);
            std::free(buf->data);
            std::free(buf);
        }
        return;
    }
    const int code = win::setLastErrorFromErrno(errno);
    // The buffer keeps its place for the next attempt; chanerr is set only for other errors.
    if (code == win::WSAEWOULDBLOCK || code == win::WSAEINTR)
        return;
    fail(ch, chfd, result, CHERR_WRITE);
}

void chanReadAll_(int chfd, chanSets *result) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr)
        return;
    // The first read needs no poll, since chanSelect_ calls this for a socket already found
    // readable.
    doread(chfd, result, 1);
    if (result != nullptr && chanListHas_(&result->ex, chfd))
        return;
    // Goes on while a poll without waiting finds input, for at most 100 further reads, which
    // bounds the time one busy channel can take from the others.
    for (int i = 0; i < 100 && ch->chanerr == 0; ++i) {
        // Timeout and mask are set anew in each pass because the call can change both.
        timeval zero{0, 0};
        int mask = SELECT_READ | SELECT_EXCEPT;
        if (selectEvents_(ch->handle, &mask, &zero) <= 0)
            return;
        if (mask & SELECT_EXCEPT) {
            if (result != nullptr)
                chanListAdd_(&result->ex, chfd);
            return;
        }
        if (!(mask & SELECT_READ))
            return;
        doread(chfd, result, 1);
    }
}

int chanReadMore(int chfd, int max, void * /*ignored*/, int timeoutMs) {
    if (chanCheck_(chfd) < 0)
        return -1;
    channel *ch = slotOf(chfd);
    int count = 0;
    while (count < max && ch->chanerr == 0) {
        // Applies to each wait, so the whole call may take up to max times timeoutMs. 2500 ms
        // becomes 2 s and 500000 microseconds.
        timeval tv{timeoutMs / 1000, static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
        if (waitReadable_(ch->handle, &tv) <= 0)
            break;
        doread(chfd, nullptr, 1);
        // Counts calls of doread, not messages: one message may take several, and one call may
        // finish a message without needing another.
        ++count;
    }
    if ((logClassMask & LC_PERFM) != 0)
        logMessage(LOG_DEBUG,
                   "chanReadMore(): read %d buffers from socket %d, and store at channel %d", count,
                   static_cast<int>(ch->handle), chfd);
    return count;
}

int chanWriteMore(int chfd, int max, chanSets *result) {
    if (chanCheck_(chfd) < 0)
        return -1;
    channel *ch = slotOf(chfd);
    int count = 0;
    // count is the number of send attempts. One that would block or takes only part of a buffer
    // counts too, so the result can exceed the buffers really finished.
    while (!queueEmpty(ch->send) && count < max && ch->chanerr == 0) {
        dowrite(chfd, result);
        ++count;
    }
    if ((logClassMask & LC_PERFM) != 0)
        logMessage(LOG_DEBUG, "chanWriteMore(): write %d buffers from channel %d to socket %d",
                   count, chfd, static_cast<int>(ch->handle));
    return count;
}

namespace {

void toFdSet(const chanFdList &list, win::fd_set *set) {
    win::fdZero(set);
    for (std::uint32_t i = 0; i < list.count; ++i)
        win::fdSet(static_cast<win::SOCKET>(list.entries[i]), set);
}

void fromFdSet(const win::fd_set &set, chanFdList *list) {
    // Replaces the list with what the set holds after the select, which is the ready sockets.
    list->count = 0;
    for (std::uint32_t i = 0; i < set.fd_count && i < CHAN_SET_SIZE; ++i)
        chanListAdd_(list, set.fd_array[i]);
}

}  // namespace

// Works in two steps: it collects the sockets to watch from the channel table and waits, then does
// the I/O of the queued channels. The sets in hold sockets, result and readMore hold channel
// indexes. If channel 3 on socket 17 has a whole message, 17 is taken out of in->rd and 3 is put
// in result->rd.
int chanSelect_(int widthFlag, chanSets *in, chanSets *result, chanFdList *readMore,
                timeval *timeout) {
    channel *table = nullptr;
    if (in == nullptr || result == nullptr || chanGetTable_(&table) < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const int index = chanGetIndex_();
    const bool comm = (logClassMask & LC_COMM) != 0;
    // in->rd is kept, because the caller may have put sockets of its own there; the other two sets
    // are built from the table alone.
    in->wr.count = 0;
    in->ex.count = 0;
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < in->rd.count; ++i) highest = std::max(highest, in->rd.entries[i]);
    for (int i = 0; i < index; ++i) {
        channel &ch = table[i];
        if (ch.state == CH_HELD || ch.handle == -1)
            continue;
        if (ch.state == CH_FREE) {
            logMessage(LOG_ERR, "%s: channel %d has socket %d but in %s state!", "chanSelect_", i,
                       static_cast<int>(ch.handle), "CH_FREE");
            continue;
        }
        // Of the datagram channels, only listening ones are watched.
        if (ch.type == CH_TYPE_UDP && ch.state != CH_LISTENING)
            continue;
        if (comm)
            logMessage(LOG_DEBUG3, "chanSelect_: Considering channel %d handle %d state %d type %d",
                       i, static_cast<int>(ch.handle), ch.state, ch.type);
        // A TCP channel without queues is read by its owner directly, so it is watched only if the
        // caller put its socket in in->rd.
        if (ch.type == CH_TYPE_TCP && ch.state != CH_CONNECTING && !queued(&ch))
            continue;
        if (ch.state == CH_CONNECTING) {
            // A pending connect shows its completion by the socket becoming writable.
            chanListAdd_(&in->wr, ch.handle);
            chanListAdd_(&in->ex, ch.handle);
        } else {
            if (comm)
                logMessage(LOG_DEBUG3, "chanSelect_: Adding channel %d handle %d ", i,
                           static_cast<int>(ch.handle));
            chanListAdd_(&in->rd, ch.handle);
            chanListAdd_(&in->ex, ch.handle);
            // Watched for writing only while data is queued. An idle socket is nearly always
            // writable and would end every wait at once.
            if (!queueEmpty(ch.send))
                chanListAdd_(&in->wr, ch.handle);
        }
        highest = std::max(highest, ch.handle);
    }
    auto *sets = static_cast<win::fd_set *>(std::malloc(3 * sizeof(win::fd_set)));
    if (sets == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    toFdSet(in->rd, &sets[0]);
    toFdSet(in->wr, &sets[1]);
    toFdSet(in->ex, &sets[2]);
    const int width = widthFlag ? static_cast<int>(highest + 1) : static_cast<int>(CHAN_SET_SIZE);
    int count = ntSelect(width, &sets[0], &sets[1], &sets[2], timeout);
    // After an error the sets in still list what was asked for, not what is ready.
    if (count >= 0) {
        fromFdSet(sets[0], &in->rd);
        fromFdSet(sets[1], &in->wr);
        fromFdSet(sets[2], &in->ex);
    }
    std::free(sets);
    // On a timeout or an error result is not touched, so its contents mean something only after a
    // positive count from the select.
    if (count < 1)
        return count;

    chanSetsZero_(result);
    for (int i = 0; i < index; ++i) {
        channel &ch = table[i];
        if (ch.handle == -1 || ch.state == CH_HELD)
            continue;
        const std::int64_t h = ch.handle;
        // An exception takes the place of all other handling: nothing is read or written, and the
        // socket stays in in->ex.
        if (chanListHas_(&in->ex, h)) {
            chanListAdd_(&result->ex, i);
            continue;
        }
        const bool connecting = ch.state == CH_CONNECTING;
        // Without queues the channel is only reported; its socket also stays in the sets in, and
        // the I/O is left to the owner.
        if (!queued(&ch) && !connecting) {
            if (chanListHas_(&in->rd, h))
                chanListAdd_(&result->rd, i);
            if (chanListHas_(&in->wr, h))
                chanListAdd_(&result->wr, i);
            continue;
        }
        if (connecting) {
            if (chanListHas_(&in->wr, h)) {
                // The connect has finished. The queues are made now, so the channel can take
                // queued I/O from the next call on.
                ch.state = CH_CONNECTED;
                if (ch.send == nullptr)
                    ch.send = chanNewQueue_();
                if (ch.recv == nullptr)
                    ch.recv = chanNewQueue_();
                if (!queued(&ch))
                    fail(&ch, i, result, CHERR_NOMEM);
                chanListAdd_(&result->wr, i);
            }
        } else {
            if (chanListHas_(&in->rd, h)) {
                if (readMore != nullptr && chanListHas_(readMore, i))
                    chanReadAll_(i, result);
                else
                    doread(i, result, 0);
                // Input came but neither completed a message nor failed, so the caller has nothing
                // to do for it. The returned count can therefore drop to 0 although sockets were
                // ready.
                if (!chanListHas_(&result->rd, i) && !chanListHas_(&result->ex, i))
                    --count;
            }
            if (!queueEmpty(ch.send) && chanListHas_(&in->wr, h))
                dowrite(i, result);
            // Reported even when nothing was sent: writing to a queued channel means appending to
            // its queue, which does not depend on the socket.
            chanListAdd_(&result->wr, i);
        }
        // Sockets dealt with here are removed, so what remains in the sets is left for the caller
        // to serve.
        chanListRemove_(&in->rd, h);
        chanListRemove_(&in->wr, h);
        chanListRemove_(&in->ex, h);
    }
    return count;
}

int chanSelectWait_(chanSets *in, chanSets *result, timeval *timeout) {
    return chanSelect_(0, in, result, nullptr, timeout);
}

// Passes the highest socket plus one as the width, where the other two forms pass CHAN_SET_SIZE.
int chanSelectMax_(chanSets *in, chanSets *result, timeval *timeout) {
    return chanSelect_(1, in, result, nullptr, timeout);
}

int chanSelectMore_(chanSets *in, chanSets *result, chanFdList *readMore, timeval *timeout) {
    return chanSelect_(0, in, result, readMore, timeout);
}

// ---- Dumps ----

void dump_buffer(chanBuf *buf, int level) {
    if (buf == nullptr) {
        logMessage(LOG_ERR, "%s: Invalid argument. The buffer is NULL.", "dump_buffer");
        return;
    }
    logMessage(level,
               "%s: Dumping buffer %#x (forw %#x back %#x data %#x pos %d len %d stashed %d)",
               "dump_buffer", hexOf(buf), hexOf(buf->forw), hexOf(buf->back), hexOf(buf->data),
               buf->pos, static_cast<int>(buf->len), buf->stashed);
    // Ends here for a queue head, which has no data, and for a buffer still too short for a
    // header.
    if (buf->data == nullptr || buf->len < static_cast<std::uint32_t>(getHdrSize_()))
        return;
    ZQVHeader hdr{};
    XDR xdrs;
    xdrmem_create(&xdrs, buf->data, buf->len, XDR_DECODE);
    const bool ok = xdr_ZANHeader(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed.", "dump_buffer", "xdr_ZANHeader");
        return;
    }
    logMessage(
        level,
        "%s: Dumping header of data %#x (opcode %d refcode %d version %d pktnum %d reserved0 "
        "%#x length %d, reserved1 %#x reserved2 %#x checkSum %d)",
        "dump_buffer", hexOf(buf->data), hdr.opcode, hdr.refcode, hdr.version, hdr.pktnum,
        hdr.reserved0, static_cast<int>(hdr.length), hdr.reserved1,
        static_cast<unsigned>(hdr.reserved2), static_cast<int>(hdr.checkSum));
}

namespace {

// Shows the head first, then the buffers from oldest to newest; head must not be null.
void dumpRing(chanBuf *head, int level) {
    dump_buffer(head, level);
    for (chanBuf *b = head->forw; b != head; b = b->forw) dump_buffer(b, level);
}

// sent adds up the positions, so for a receive queue it is the number of bytes already received.
struct queueTotals {
    long count = 0;
    long long len = 0;
    long long sent = 0;
};

queueTotals totalsOf(const chanBuf *head) {
    queueTotals t;
    // A missing queue gives zero totals, so the dumps below can be used on channels in blocking
    // mode.
    if (head == nullptr)
        return t;
    for (const chanBuf *b = head->forw; b != head; b = b->forw) {
        ++t.count;
        t.len += b->len;
        t.sent += b->pos;
    }
    return t;
}

}  // namespace

void dump_channel(int chfd, int level, const char *caller) {
    channel *ch = slotOf(chfd);
    // An index at or beyond the table's used part is refused as well. caller must be given here,
    // while chanDumpSummary_ accepts null.
    if (ch == nullptr || chfd >= chanGetIndex_() || caller == nullptr) {
        logMessage(LOG_ERR, "%s: Invalid argument.( chfd %d chanIndex %d caller %#x)",
                   "dump_channel", chfd, chanGetIndex_(), hexOf(caller));
        return;
    }
    logMessage(level,
               "%s/%s: Dumping channel %d (handle %d type %d state %d prestate %d chanerr %d send "
               "%#x recv %#x revents2 %d flag %#x)",
               caller, "dump_channel", chfd, static_cast<int>(ch->handle), ch->type, ch->state,
               ch->prestate, ch->chanerr, hexOf(ch->send), hexOf(ch->recv), ch->revents2, ch->flag);
    if (ch->send != nullptr) {
        logMessage(level, "%s/%s: Dumping sending buffer list of the channel :", caller,
                   "dump_channel");
        dumpRing(ch->send, level);
    }
    if (ch->recv != nullptr) {
        logMessage(level, "%s/%s: Dumping receiving buffer list of the channel :", caller,
                   "dump_channel");
        dumpRing(ch->recv, level);
    }
}

void dump_channel_backlog(int chfd, int level, const char *caller) {
    channel *ch = slotOf(chfd);
    if (ch == nullptr || chfd >= chanGetIndex_() || caller == nullptr) {
        logMessage(LOG_ERR, "%s: Invalid argument.( chfd %d chanIndex %d caller %#x)",
                   "dump_channel_backlog", chfd, chanGetIndex_(), hexOf(caller));
        return;
    }
    const queueTotals s = totalsOf(ch->send);
    // An empty queue logs nothing. The size counts whole buffers, sent parts included, and is
    // rounded down: 1500 bytes show as 1 K.
    if (s.count > 0)
        logMessage(level,
                   "%s/%s: sending buffer of the channel [%d] has [%ld] buffers and [%ld K] data",
                   caller, "dump_channel_backlog", chfd, s.count, static_cast<long>(s.len / 1024));
    const queueTotals r = totalsOf(ch->recv);
    if (r.count > 0)
        logMessage(level,
                   "%s/%s: receiving buffer of the channel [%d] has [%ld] buffers and [%ld K] data",
                   caller, "dump_channel_backlog", chfd, r.count, static_cast<long>(r.len / 1024));
}

void chanDumpQueue_(int level, chanBuf *head, const char *name) {
    // With one buffer of 100 bytes, 40 of them sent, and one of 50 unsent, the line shows 150, 40,
    // 110 and 2.
    const queueTotals t = totalsOf(head);
    logMessage(level, "\t%s: totalLen <%d>, totalSent <%d>, totalLeft <%d>, totalNum <%d>",
               name ? name : "", static_cast<int>(t.len), static_cast<int>(t.sent),
               static_cast<int>(t.len - t.sent), static_cast<int>(t.count));
}

void chanDumpSummary_(const char *caller, int level, int chfd) {
    // -1 stands for no channel and is passed over without a message.
    if (chfd == -1)
        return;
    channel *ch = slotOf(chfd);
    if (ch == nullptr)
        return;
    logMessage(
        level,
        "%s: channel id: <%d>, socket <%d>, type <%d>, state <%d>, prestate <%d>, chanerr<%d>.",
        caller ? caller : "", chfd, static_cast<int>(ch->handle), ch->type, ch->state, ch->prestate,
        ch->chanerr);
    chanDumpQueue_(level, ch->send, "send");
    chanDumpQueue_(level, ch->recv, "recv");
}
