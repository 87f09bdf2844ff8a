// The channels' read-ahead buffers and the bounded read through them.
#include "baselib/comm/chan_read_ahead.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "baselib/comm/chan_read_thread.h"
#include "baselib/comm/channel.h"
#include "baselib/xdr/header.h"
#include "winlib/qwz_errno.h"

namespace {

// The buffer of one channel: unread bytes are data[begin, end).  It is
// refilled only once empty, so a refill always starts at the front.  kept
// holds the body of a message read for the channel's keeping that the
// buffer could not hand out whole.  data is the channel's own block, or,
// once a receiving thread reads the socket, the thread's block last taken.
struct readAheadSlot {
    char *data = nullptr;
    char *block = nullptr;
    int begin = 0;
    int end = 0;
    bool on = false;
    int refills = 0;
    // What came in since read-ahead began: bytes and messages read.
    long long bytesIn = 0;
    long long messages = 0;
    chanReadThread *thread = nullptr;
    char *kept = nullptr;
    int keptSize = 0;
    // The first two words of the last header taken, as they came and as
    // decoded into the header's first 8 bytes (the packets of a reply
    // mostly repeat them; all zero decodes to all zero).
    std::uint64_t headRaw = 0;
    std::uint64_t headDecoded = 0;
};

// Indexed by channel number, grown as channels ask for read-ahead.
std::vector<readAheadSlot> readAheadSlots;

readAheadSlot *readAheadOf(int chfd) {
    if (chfd < 0 || static_cast<std::size_t>(chfd) >= readAheadSlots.size())
        return nullptr;
    return &readAheadSlots[static_cast<std::size_t>(chfd)];
}

// The slot of a channel, made when it has none; null when out of memory.
readAheadSlot *slotMade(int chfd) {
    if (chfd < 0)
        return nullptr;
    if (static_cast<std::size_t>(chfd) >= readAheadSlots.size()) {
        try {
            readAheadSlots.resize(static_cast<std::size_t>(chfd) + 1);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    return readAheadOf(chfd);
}

int takeFrom(readAheadSlot &slot, char *buf, int n) {
    const int k = std::min(n, slot.end - slot.begin);
    if (k <= 0)
        return 0;
    std::memcpy(buf, slot.data + slot.begin, static_cast<std::size_t>(k));
    slot.begin += k;
    if (slot.begin == slot.end)
        slot.begin = slot.end = 0;
    return k;
}

// A reply longer than this many blocks is received by a thread of its own
// from the next refill on: a short one is not worth the thread.
constexpr int kRefillsBeforeThread = 2;
// ... when its messages so far average at most this many bytes.  The
// thread's copies out of the socket overlap the decoding, and the decoder
// then reads bytes another processor wrote: for short records (a few
// fields each) the copies are a small part of the work and the overlap
// shortens the listing; for long ones (whole job records) they are a large
// part, and the listing would take well over one processor's time, and
// more time in all, for a little less elapsed time.  Those are received by
// the reading thread itself, into a block its own cache still holds.
constexpr long long kThreadMessageMax = 1024;

bool wantsThread(const readAheadSlot &slot) {
    return slot.refills > kRefillsBeforeThread && slot.messages > 0 &&
           slot.bytesIn <= kThreadMessageMax * slot.messages;
}

void endThread(readAheadSlot &slot) {
    chanReadThreadFree_(slot.thread);
    slot.thread = nullptr;
    slot.data = slot.block;
    slot.begin = slot.end = 0;
}

// An empty buffer refilled with the thread's next block: the count, 0 at
// the end of the stream or the deadline, -1 when a halted thread has
// nothing left (it is gone then, and the socket is read again).
int takeFromThread(readAheadSlot &slot, sockRecvBound *rx) {
    char *at = nullptr;
    const int got = chanReadThreadTake_(slot.thread, rx, &at);
    if (got > 0) {
        slot.bytesIn += got;
        slot.data = at;
        slot.begin = 0;
        slot.end = got;
    } else if (got < 0) {
        endThread(slot);
    }
    return got;
}

bool connectedStream(int chfd) {
    const channel *ch = chanSlot_(chfd);
    return ch != nullptr && ch->type == CH_TYPE_TCP && ch->handle >= 0;
}

}  // namespace

int chanSetReadAhead_(int chfd, int on) {
    // Asked again of a channel that reads ahead (each read of a kept query
    // connection asks): its buffers are made, and closing the channel or
    // taking its slot again would have cleared the slot.
    if (on != 0) {
        const readAheadSlot *slot = readAheadOf(chfd);
        if (slot != nullptr && slot->on)
            return 0;
    }
    if (!connectedStream(chfd)) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    readAheadSlot *slot = readAheadOf(chfd);
    if (slot == nullptr && on == 0)
        return 0;
    if (slot == nullptr && (slot = slotMade(chfd)) == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (on != 0 && slot->block == nullptr) {
        slot->block = static_cast<char *>(std::malloc(CHAN_READ_BLOCK));
        if (slot->block == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        slot->data = slot->block;
    }
    // A body that arrives in pieces is gathered in the kept buffer: made
    // with the block, so that a body of up to a block never allocates on
    // the way, however the bytes arrive.
    if (on != 0 && slot->kept == nullptr) {
        slot->kept = static_cast<char *>(std::malloc(CHAN_READ_BLOCK));
        if (slot->kept == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        slot->keptSize = CHAN_READ_BLOCK;
    }
    // Turned off, the socket is read by the channel's calls again once
    // what the thread received is read.
    if (on == 0 && slot->thread != nullptr)
        chanReadThreadHalt_(slot->thread);
    slot->on = on != 0;
    return 0;
}

int chanReadsAhead_(int chfd) {
    const readAheadSlot *slot = readAheadOf(chfd);
    return slot != nullptr && (slot->on || slot->end > slot->begin || slot->thread != nullptr) ? 1
                                                                                               : 0;
}

void chanCountMessage_(int chfd) {
    if (readAheadSlot *slot = readAheadOf(chfd))
        slot->messages++;
}

int chanBuffered_(int chfd) {
    const readAheadSlot *slot = readAheadOf(chfd);
    if (slot == nullptr)
        return 0;
    return slot->end - slot->begin +
           (slot->thread != nullptr ? chanReadThreadBytes_(slot->thread) : 0);
}

int chanTakeBuffered_(int chfd, char *buf, int n) {
    readAheadSlot *slot = readAheadOf(chfd);
    if (slot == nullptr)
        return 0;
    // The caller reads the socket itself after these bytes: the thread
    // stops receiving, and what it received comes first.
    if (slot->thread != nullptr)
        chanReadThreadHalt_(slot->thread);
    int done = takeFrom(*slot, buf, n);
    while (done < n && slot->thread != nullptr) {
        if (takeFromThread(*slot, nullptr) == 0) {
            // The end it met is the socket's to give again.
            endThread(*slot);
            break;
        }
        done += takeFrom(*slot, buf + done, n - done);
    }
    return done;
}

void chanDropReadAhead_(int chfd) {
    readAheadSlot *slot = readAheadOf(chfd);
    if (slot == nullptr)
        return;
    chanReadThreadFree_(slot->thread);
    std::free(slot->block);
    std::free(slot->kept);
    *slot = readAheadSlot{};
}

int chanRecvBounded_(chanBoundedRead *rd, char *buf, int n) {
    if (n <= 0)
        return 0;
    readAheadSlot *slot = readAheadOf(rd->chfd);
    int done = slot != nullptr ? takeFrom(*slot, buf, n) : 0;
    while (done < n) {
        // Once a thread receives the socket, its blocks are the only way in.
        if (slot != nullptr && slot->thread != nullptr) {
            const int got = takeFromThread(*slot, &rd->rx);
            if (got == 0)
                return done;
            if (got > 0)
                done += takeFrom(*slot, buf + done, n - done);
            continue;
        }
        // Without read-ahead, and for a remainder as large as a block, the
        // bytes go straight where they belong.
        if (slot == nullptr || !slot->on || n - done >= CHAN_READ_BLOCK) {
            const int got = recvBounded_(&rd->rx, buf + done, n - done);
            if (slot != nullptr && got > 0)
                slot->bytesIn += got;
            return done + got;
        }
        // The thread's blocks keep the stream's bytes at the word
        // alignment the caller's buffer gives them here (a header buffer
        // or a body's storage, both word-aligned at a message's start), so
        // that the messages taken out of its blocks stay where they lie.
        const int phase = static_cast<int>(reinterpret_cast<std::uintptr_t>(buf + done) % 8);
        ++slot->refills;
        if (wantsThread(*slot) &&
            (slot->thread = chanReadThreadStart_(static_cast<int>(rd->rx.sock), CHAN_READ_BLOCK,
                                                 phase)) != nullptr)
            continue;
        const int got = recvBoundedSome_(&rd->rx, slot->block, CHAN_READ_BLOCK);
        if (got <= 0)
            return done;
        slot->bytesIn += got;
        slot->data = slot->block;
        slot->begin = 0;
        slot->end = got;
        done += takeFrom(*slot, buf + done, n - done);
    }
    return done;
}

int chanRecvBoundedRead_(std::intptr_t rd, char *buf, int len) {
    return chanRecvBounded_(reinterpret_cast<chanBoundedRead *>(rd), buf, len);
}

int chanRecvKept_(chanBoundedRead *rd, int n, char **body) {
    *body = nullptr;
    if (n <= 0)
        return 0;
    readAheadSlot *slot = slotMade(rd->chfd);
    if (slot == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    // A body the buffer holds whole, at a word boundary as the decoders
    // read it, is handed out where it lies: the next refill comes only
    // with the next read of the channel.
    const char *at = slot->data + slot->begin;
    if (slot->end - slot->begin >= n && reinterpret_cast<std::uintptr_t>(at) % 4 == 0) {
        *body = slot->data + slot->begin;
        slot->begin += n;
        if (slot->begin == slot->end)
            slot->begin = slot->end = 0;
        return n;
    }
    if (slot->keptSize < n) {
        char *grown = static_cast<char *>(std::malloc(static_cast<std::size_t>(n)));
        if (grown == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        std::free(slot->kept);
        slot->kept = grown;
        slot->keptSize = n;
    }
    *body = slot->kept;
    return chanRecvBounded_(rd, slot->kept, n);
}

static_assert(CHAN_READ_BLOCK < QWZ_MAX_MSG_BODY, "a buffered body is below the limit");

namespace {

// The header's first two words decode into its first 8 bytes.
static_assert(offsetof(ZQVHeader, opcode) == 0 && offsetof(ZQVHeader, refcode) == 2 &&
              offsetof(ZQVHeader, version) == 4 && offsetof(ZQVHeader, pktnum) == 5 &&
              offsetof(ZQVHeader, reserved0) == 6 && offsetof(ZQVHeader, length) == 8);

std::uint32_t readAheadWord(const char *at) {
    // One load and a byte swap: the words are big-endian on the wire.
    std::uint32_t w = 0;
    std::memcpy(&w, at, sizeof w);
    return __builtin_bswap32(w);
}

// The opcode, refcode, version, packet number and reserved word.
void headWords(const char *at, ZQVHeader *hdr) {
    const std::uint32_t w0 = readAheadWord(at);
    const std::uint32_t w1 = readAheadWord(at + 4);
    hdr->opcode = static_cast<std::int16_t>(static_cast<std::uint16_t>(w0 >> 16));
    hdr->refcode = static_cast<std::uint16_t>(w0 & 0xffff);
    hdr->version = static_cast<std::uint8_t>(w1 >> 24);
    hdr->pktnum = static_cast<std::uint8_t>((w1 >> 16) & 0xff);
    hdr->reserved0 = static_cast<std::uint16_t>(w1 & 0xffff);
}

// The slot of a channel reading ahead whose buffered messages may be taken
// without the general read, or null.
readAheadSlot *takingSlot(int chfd, bool onOnly) {
    // The checking mode first (a cached answer): the take below then calls
    // nothing on its way.
    if (useStrictCheckingZan_() != 0)
        return nullptr;
    readAheadSlot *slot = readAheadOf(chfd);
    if (slot == nullptr || slot->kept == nullptr || (onOnly && !slot->on))
        return nullptr;
    return slot;
}

// chanTakeKeptMessage_ on the slot; onOnly refuses a slot whose read-ahead
// is off.
int takeKeptMessage(int chfd, ZQVHeader *hdr, char **body, bool onOnly) {
    readAheadSlot *slot = takingSlot(chfd, onOnly);
    if (slot == nullptr)
        return -1;
    const int have = slot->end - slot->begin;
    if (have < ZQV_HDR_SIZE_PLAIN)
        return -1;
    const char *at = slot->data + slot->begin;
    const std::uint32_t length = readAheadWord(at + 8);
    const std::uint32_t flags = readAheadWord(at + 12);
    // Bit 31 set (with or without bit 30) means a longer header or a body
    // sum to check: the general read handles both.  A length the buffer
    // holds is far below the limit of a body.
    if ((flags & ZQV_HDR_EXTENDED) != 0 ||
        static_cast<std::uint32_t>(have - ZQV_HDR_SIZE_PLAIN) < length ||
        slot->keptSize < static_cast<int>(length))
        return -1;
    std::uint64_t raw;
    std::memcpy(&raw, at, sizeof raw);
    if (raw == slot->headRaw) {
        std::memcpy(hdr, &slot->headDecoded, sizeof slot->headDecoded);
    } else {
        headWords(at, hdr);
        slot->headRaw = raw;
        std::memcpy(&slot->headDecoded, hdr, sizeof slot->headDecoded);
    }
    hdr->length = length;
    hdr->reserved1 = flags;
    slot->messages++;
    const int n = static_cast<int>(length);
    char *from = slot->data + slot->begin + ZQV_HDR_SIZE_PLAIN;
    slot->begin += ZQV_HDR_SIZE_PLAIN + n;
    if (slot->begin == slot->end)
        slot->begin = slot->end = 0;
    if (n == 0) {
        *body = nullptr;
    } else if (reinterpret_cast<std::uintptr_t>(from) % 4 == 0) {
        // The next refill comes only with the next read of the channel.
        *body = from;
    } else {
        // Off a word boundary (an odd length before it): the decoders read
        // words, so the body moves to the kept storage.
        std::memcpy(slot->kept, from, static_cast<std::size_t>(n));
        *body = slot->kept;
    }
    return n;
}

}  // namespace

int chanTakeKeptMessage_(int chfd, ZQVHeader *hdr, char **body) {
    return takeKeptMessage(chfd, hdr, body, false);
}

int chanTakeAheadMessage_(int chfd, ZQVHeader *hdr, char **body) {
    return takeKeptMessage(chfd, hdr, body, true);
}
