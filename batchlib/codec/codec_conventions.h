// Helpers every batch message codec shares: the optional-string forms, the
// version-34 flag-bit gates, and checked allocation of arrays whose counts
// come from the wire.
//
// Each codec has the shape (stream, record, header) -> 1/0; the stream's
// operation selects encode, decode or free.  A decoder bounds every count it
// reads by the bytes left in the stream before allocating, so a damaged or
// hostile count fails the decode instead of exhausting memory.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/short_copy.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/records/zjq_errno.h"

// The largest array a decoder allocates from a peer count, whatever the
// stream holds (elements).
constexpr int ZJQ_XDR_MAX_COUNT = 1 << 24;

// An optional string: a null text is sent as "", decode allocates length + 1
// bytes with malloc, free releases and clears.  0 for a null address.
bool_t xdr_var_string2(XDR *xdrs, char **text);

// As xdr_var_string2, but a decode inside a PoolRecordTexts scope takes the
// text from the thread's record-text arena: such a text is released with
// poolFree only, never with free().
bool_t xdrRecordText_(XDR *xdrs, char **text);

// The next text of a memory decode stream (at most max bytes) as a record
// text (see poolRecordText), when the stream holds it whole: the stream is
// moved past it.  Null, the stream untouched, in every other case (not a
// memory stream, a text too long or cut, no memory): the caller then decodes
// it the usual way, which gives the same text or the error.
[[gnu::always_inline]] inline char *codecRecordTextInPlace_(XDR *xdrs, std::uint32_t max) {
    std::uint32_t len = 0;
    if (!xdrMemPeekWord_(xdrs, &len) || len > max || len >= UINT32_MAX - 8)
        return nullptr;
    const std::uint32_t wire = ((len + 3u) & ~3u) + 4u;
    if (wire > xdrs->x_handy)
        return nullptr;
    char *text = poolRecordText(std::size_t{len} + 1);
    if (text == nullptr)
        return nullptr;
    // Many of a record's texts are empty: no call for them.
    if (len != 0)
        std::memcpy(text, static_cast<const char *>(xdrs->x_private) + 4, len);
    text[len] = '\0';
    xdrMemSkip_(xdrs, wire);
    return text;
}

// Word i of a run of fixed-size fields (see codecWireCursor_::fixed).
[[gnu::always_inline]] inline std::uint32_t codecWord_(const char *run, int i) {
    std::uint32_t raw;
    std::memcpy(&raw, run + 4 * i, 4);
    return __builtin_bswap32(raw);
}
[[gnu::always_inline]] inline std::int32_t codecInt_(const char *run, int i) {
    return static_cast<std::int32_t>(codecWord_(run, i));
}
// The first n words of a run as codecInt_ reads each, four at a time where
// the machine has 128-bit integer registers.
template <int n>
[[gnu::always_inline]] inline void codecInts_(std::int32_t *out, const char *run) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run + 4 * i));
        // The two halves of each word change places, then the two bytes of
        // each half.
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
    }
#endif
    for (; i < n; i++) out[i] = codecInt_(run, i);
}
// A time: the word without sign.
[[gnu::always_inline]] inline time_t codecTime_(const char *run, int i) {
    return static_cast<time_t>(codecWord_(run, i));
}
[[gnu::always_inline]] inline float codecFloat_(const char *run, int i) {
    const std::uint32_t w = codecWord_(run, i);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// A cursor over what a memory decode stream has left, for decoders that
// read a record's usual run of fields in one pass: each read checks the
// bytes left and moves on, and the stream itself moves only at commit.
// Texts come from the thread's record-text arena (see poolRecordText).
class codecWireCursor_ {
  public:
    explicit codecWireCursor_(XDR *xdrs)
        : p_(static_cast<const char *>(xdrs->x_private)),
          left_(xdrs->x_handy),
          texts_(poolRecordTextArena()) {}

    [[gnu::always_inline]] bool word(std::uint32_t *w) {
        if (left_ < 4)
            return false;
        std::uint32_t raw;
        std::memcpy(&raw, p_, 4);
        *w = __builtin_bswap32(raw);
        p_ += 4;
        left_ -= 4;
        return true;
    }
    [[gnu::always_inline]] bool i32(std::int32_t *v) {
        std::uint32_t w;
        if (!word(&w))
            return false;
        *v = static_cast<std::int32_t>(w);
        return true;
    }
    // A time: the word without sign.
    [[gnu::always_inline]] bool time(time_t *t) {
        std::uint32_t w;
        if (!word(&w))
            return false;
        *t = static_cast<time_t>(w);
        return true;
    }
    [[gnu::always_inline]] bool flt(float *f) {
        std::uint32_t w;
        if (!word(&w))
            return false;
        std::memcpy(f, &w, sizeof w);
        return true;
    }
    // A text of at most max bytes, whole in the stream, as a record text.
    [[gnu::always_inline]] bool text(char **out, std::uint32_t max = UINT32_MAX) {
        return textFrom(
            out, max, [this](std::size_t n) __attribute__((always_inline)) {
                return poolArenaText(texts_, n);
            });
    }
    // A text of at most max bytes into a buffer of size bytes.
    [[gnu::always_inline]] bool store(char *cell, std::size_t size, std::uint32_t max) {
        std::uint32_t len;
        if (cell == nullptr || !peekLen(&len) || len > max || len >= size || wireText(len) > left_)
            return false;
        copyShortBytes(cell, p_ + 4, len);
        cell[len] = '\0';
        skip(static_cast<std::uint32_t>(wireText(len)));
        return true;
    }
    // The bytes and length of the next text, of at most max bytes, whole in
    // the stream; the cursor unmoved (skipText passes over it).
    [[gnu::always_inline]] bool peekText(const char **bytes, std::uint32_t *len,
                                         std::uint32_t max) const {
        if (!peekLen(len) || *len > max || wireText(*len) > left_)
            return false;
        *bytes = p_ + 4;
        return true;
    }
    // Passes over a text of len bytes that peekText found whole.
    [[gnu::always_inline]] void skipText(std::uint32_t len) {
        skip(static_cast<std::uint32_t>(wireText(len)));
    }
    // Whether the next n texts are all empty (n length words of 0): then
    // they are passed over.  False, the cursor unmoved, otherwise.
    template <std::uint32_t n>
    [[gnu::always_inline]] bool emptyTexts() {
        if (left_ < 4 * n)
            return false;
        std::uint32_t any = 0;
        for (std::uint32_t i = 0; i < n; i++) {
            std::uint32_t w;
            std::memcpy(&w, p_ + 4 * i, 4);
            any |= w;
        }
        if (any != 0)
            return false;
        skip(4 * n);
        return true;
    }
    // The next n bytes of fixed-size fields, checked once and passed over;
    // null (the cursor unmoved) when fewer are left.  Read with codecWord_.
    [[gnu::always_inline]] const char *fixed(std::uint32_t n) {
        if (left_ < n)
            return nullptr;
        const char *run = p_;
        skip(n);
        return run;
    }
    // len bytes and their padding into data.
    [[gnu::always_inline]] bool opaque(char *data, std::uint32_t len) {
        if (len >= UINT32_MAX - 3 || padded(len) > left_)
            return false;
        std::memcpy(data, p_, len);
        skip(padded(len));
        return true;
    }
    // Whether count elements of at least size bytes each can follow.
    bool fits(std::int32_t count, std::uint32_t size) const {
        return count >= 0 && count <= ZJQ_XDR_MAX_COUNT && std::uint64_t(count) * size <= left_;
    }
    std::uint32_t left() const { return left_; }
    PoolTextArena *arena() const { return texts_; }
    // A place of the cursor, to go back to with rewind.
    struct Mark {
        const char *p;
        std::uint32_t left;
    };
    Mark mark() const { return {p_, left_}; }
    void rewind(Mark m) {
        p_ = m.p;
        left_ = m.left;
    }
    // Narrows the cursor to its next n bytes (at most left()); widen with
    // the result gives the bytes past them back.
    std::uint32_t narrow(std::uint32_t n) {
        const std::uint32_t rest = left_ - n;
        left_ = n;
        return rest;
    }
    void widen(std::uint32_t rest) { left_ += rest; }
    // Passes over every byte left.
    void skipAll() { skip(left_); }
    // The stream moved past what the cursor read.
    void commit(XDR *xdrs) const {
        xdrs->x_private = const_cast<char *>(p_);
        xdrs->x_handy = left_;
    }

  protected:
    // The cursor at the stream's place again (after a routine read it).
    void reread(const XDR *xdrs) {
        p_ = static_cast<const char *>(xdrs->x_private);
        left_ = xdrs->x_handy;
    }
    // text() with the text's n bytes from take(n).
    template <class Take>
    [[gnu::always_inline]] bool textFrom(char **out, std::uint32_t max, Take take) {
        std::uint32_t len;
        if (!peekLen(&len) || len > max || wireText(len) > left_)
            return false;
        char *t = take(std::size_t{len} + 1);
        if (t == nullptr)
            return false;
        copyShortBytes(t, p_ + 4, len);
        t[len] = '\0';
        skip(static_cast<std::uint32_t>(wireText(len)));
        *out = t;
        return true;
    }

  private:
    static std::uint32_t padded(std::uint32_t len) { return (len + 3u) & ~3u; }
    [[gnu::always_inline]] bool peekLen(std::uint32_t *len) const {
        if (left_ < 4)
            return false;
        std::uint32_t raw;
        std::memcpy(&raw, p_, 4);
        *len = __builtin_bswap32(raw);
        return true;
    }
    // A text's bytes on the wire: its length word, the text and its padding
    // (64 bits: no length wraps).
    static std::uint64_t wireText(std::uint32_t len) {
        return ((std::uint64_t{len} + 3u) & ~std::uint64_t{3}) + 4u;
    }
    [[gnu::always_inline]] void skip(std::uint32_t n) {
        p_ += n;
        left_ -= n;
    }

    const char *p_;
    std::uint32_t left_;
    PoolTextArena *texts_;  // where the texts come from, as poolRecordText's
};

// A codecWireCursor_ that holds the free bytes of the record-text arena
// while it lives, so that a text costs no load and store of the arena:
// nothing else may take texts from the arena until it is gone (it gives
// the arena back what it did not use).  Texts and blocks come out as
// poolArenaText gives them.
class codecRunCursor_ : public codecWireCursor_ {
  public:
    explicit codecRunCursor_(XDR *xdrs) : codecWireCursor_(xdrs) {
        if (PoolTextArena *a = arena()) {
            next_ = a->next;
            end_ = a->end;
        }
    }
    ~codecRunCursor_() {
        if (PoolTextArena *a = arena())
            a->next = next_;
    }
    codecRunCursor_(const codecRunCursor_ &) = delete;
    codecRunCursor_ &operator=(const codecRunCursor_ &) = delete;

    // For a routine that reads the stream itself (and may take texts):
    // the stream gets the cursor's place and the arena its free bytes;
    // resume, called after the routine whatever it returned, takes both
    // again.
    void suspend(XDR *xdrs) {
        commit(xdrs);
        if (PoolTextArena *a = arena())
            a->next = next_;
    }
    void resume(const XDR *xdrs) {
        reread(xdrs);
        if (PoolTextArena *a = arena()) {
            next_ = a->next;
            end_ = a->end;
        }
    }

    // An empty text (the usual one) costs a look at its length word and a
    // bump of the arena's free bytes.
    [[gnu::always_inline]] bool text(char **out, std::uint32_t max = UINT32_MAX) {
        if (static_cast<std::size_t>(end_ - next_) >= kEmptyStep && emptyTexts<1>()) {
            *out = takeEmpty(1);
            return true;
        }
        return textFrom(
            out, max, [this](std::size_t n) __attribute__((always_inline)) { return take(n); });
    }
    // Texts in a row, each read as text() reads it.  When all are empty, as
    // most of a record's optional texts are, they come at once: one check of
    // their length words and of the arena's room, their bytes where a take
    // each would put them.
    template <class... Cells>
    [[gnu::always_inline]] bool texts(Cells... cells) {
        constexpr std::uint32_t n = sizeof...(Cells);
        if (static_cast<std::size_t>(end_ - next_) >= n * kEmptyStep && emptyTexts<n>()) {
            char *t = takeEmpty(n);
            ((*cells = t, t += kEmptyStep), ...);
            return true;
        }
        return (text(cells) && ...);
    }
    // Whether the arena's free bytes hold whatever the bytes left can make
    // a decoder take, at most perWord bytes for each 4 of them (perWord at
    // least the take of a text of 1 byte, which a text of 4 wire bytes
    // makes: a longer text takes less per word), and no text is too long
    // for the arena.  Then takeRoomy may stand for take until anything
    // else takes from the arena.
    template <std::size_t perWord>
    bool roomy() const {
        static_assert(perWord >= 8 + block_pool_detail::kTextGap);
        return next_ != nullptr && left() < block_pool_detail::kMaxPooled &&
               static_cast<std::size_t>(end_ - next_) >= perWord * ((left() + 3) / 4);
    }
    // The bytes take(n) makes a decoder take from the arena.
    static constexpr std::size_t takes(std::size_t n) {
        return ((n + 7) & ~std::size_t{7}) + block_pool_detail::kTextGap;
    }
    // take(n) for a cursor found roomy: the same bytes, without a check.
    [[gnu::always_inline]] char *takeRoomy(std::size_t n) {
        char *t = next_;
        if (t == nullptr)
            __builtin_unreachable();  // roomy() saw the arena's bytes
        next_ += takes(n);
        block_pool_detail::unpoison(t, n);
        return t;
    }
    // A text whole in the stream as text() reads it (any length: one
    // longer than the stream fails), from one look at its length word;
    // Roomy: the cursor is roomy.
    template <bool Roomy>
    [[gnu::always_inline]] bool anyText(char **out) {
        const char *at;
        std::uint32_t len;
        if (!peekText(&at, &len, UINT32_MAX))
            return false;
        char *t = Roomy ? takeRoomy(std::size_t{len} + 1) : take(std::size_t{len} + 1);
        if (!Roomy && t == nullptr)
            return false;
        if (Roomy)
            copyWireText(t, at, len);
        else
            copyShortBytes(t, at, len);
        t[len] = '\0';
        skipText(len);
        *out = t;
        return true;
    }
    // The len bytes of a text whose wire bytes start at from into an arena
    // take of len + 1 bytes at to.  A text of at most 8 bytes moves as the
    // one word of 4 or 8 bytes its padding fills on the wire and the take's
    // rounding holds (what lies past the text's end is no part of it);
    // under AddressSanitizer, which guards the take's len + 1 bytes only,
    // exactly.
    [[gnu::always_inline]] static void copyWireText(char *to, const char *from, std::uint32_t len) {
#ifndef ZQV_POOL_ASAN
        if (len <= 8) {
            if (len > 4)
                std::memcpy(to, from, 8);
            else if (len != 0)
                std::memcpy(to, from, 4);
            return;
        }
#endif
        copyShortBytes(to, from, len);
    }
    // n bytes (at least 1) as poolArenaText(arena(), n), not cleared.
    [[gnu::always_inline]] char *take(std::size_t n) {
        if (char *t = poolBumpText(next_, end_, n))
            return t;
        const Taken taken = takeElsewhere(arena(), next_, n);
        next_ = taken.next;
        end_ = taken.end;
        return taken.text;
    }

  private:
    // The bytes poolBumpText takes for a text of 1 byte.
    static constexpr std::size_t kEmptyStep = 8 + block_pool_detail::kTextGap;
    // n empty texts from the free bytes (known to hold them), kEmptyStep
    // apart as n takes of 1 byte would put them; the first is returned.
    [[gnu::always_inline]] char *takeEmpty(std::uint32_t n) {
        char *first = next_;
        for (std::uint32_t i = 0; i < n; i++) {
            block_pool_detail::unpoison(next_, 1);
            *next_ = '\0';
            next_ += kEmptyStep;
        }
        return first;
    }
    // Through the arena itself, which may start a new chunk: the text and
    // the arena's free bytes after it.  Static, so that the cursor itself
    // stays out of memory.
    struct Taken {
        char *text, *next, *end;
    };
    [[gnu::noinline]] static Taken takeElsewhere(PoolTextArena *a, char *next, std::size_t n) {
        if (a == nullptr)
            return {poolArenaText(nullptr, n), nullptr, nullptr};
        a->next = next;
        char *t = poolArenaText(a, n);
        return {t, a->next, a->end};
    }

    char *next_ = nullptr;  // the arena's free bytes (none without an arena)
    char *end_ = nullptr;
};

// Releases texts as poolFree does and clears their cells; a text of the
// open record-text arena (most texts of a listing's record) costs a range
// check of the arena's newest chunk instead of a call.  Made where a record's
// texts are released, used only while that scope lasts.
class codecTextRelease_ {
  public:
    codecTextRelease_() {
        const block_pool_detail::ThreadPool *pool = block_pool_detail::tPool;
        block_pool_detail::TextChunk *chunk =
            pool != nullptr && pool->texts != nullptr ? pool->texts->chunk : nullptr;
        if (chunk != nullptr) {
            from_ = reinterpret_cast<std::uintptr_t>(chunk->data());
            size_ = chunk->size;
        }
    }
    // Whether a block lies in the newest chunk of the open record-text
    // arena: poolFree would leave it alone.
    [[gnu::always_inline]] bool holds(const void *block) const {
        return reinterpret_cast<std::uintptr_t>(block) - from_ < size_;
    }
    // One comparison for a text of the newest chunk; a null cell, like any
    // other address outside it, goes the long way.
    [[gnu::always_inline]] void operator()(char *&cell) const {
        give(cell);
        cell = nullptr;
    }
    // The same release of a text whose cell is not read again (the cell
    // keeps the address).
    [[gnu::always_inline]] void give(char *text) const {
        // The long way makes the address again from the offset, and the
        // empty asm hides where the offset came from: the usual way then
        // keeps no copy of the address (a load, a subtraction, a comparison
        // and the clearing store a cell).
        std::uintptr_t off = reinterpret_cast<std::uintptr_t>(text) - from_;
        asm("" : "+r"(off));
        if (off >= size_) [[unlikely]] {
            if (char *block = reinterpret_cast<char *>(off + from_))
                poolFree(block);
        }
    }

  private:
    std::uintptr_t from_ = 0;  // the newest chunk's bytes (none: every text goes to poolFree)
    std::size_t size_ = 0;
};

// As xdr_var_string2, but decode allocates with calloc and a failure is
// logged; after a failed decode the text is freed and the address cleared.
bool_t xdr_VAR_stringA(XDR *xdrs, char **text);

// The cell's string, or "" for a null cell, on encode; a decode stores a new
// allocation in the cell without freeing the old value (the caller clears it
// first); free leaves the string with its owner.  0 when any argument is null.
bool_t xdr_var_stringOrEmpty(XDR *xdrs, char **cell, ZQVHeader *hdr);

// The header's version, 34 for a null header.  Inline: every record of a
// listing asks it several times.
inline int codecVersion_(const ZQVHeader *hdr) {
    return hdr != nullptr ? hdr->version : ZQV_HDR_VERSION;
}

// True when a decoder reads a field that travels from version 35, or at
// version 34 when the flag bit is set in reserved0.
inline bool codecHasFlagField_(const ZQVHeader *hdr, unsigned bit) {
    const int v = codecVersion_(hdr);
    if (v > 34)
        return true;
    return v == 34 && hdr != nullptr && (hdr->reserved0 & bit) != 0;
}

// For an encoder: sets the flag bit in reserved0 when the outgoing version is
// exactly 34, so the peer knows the field follows.
void codecMarkFlagField_(ZQVHeader *hdr, unsigned bit);

// True when a count read from the wire is not negative, not above
// ZJQ_XDR_MAX_COUNT, and count elements of at least minWireBytes each still
// fit in the stream.  Always true on encode and free.
bool codecCountOk_(XDR *xdrs, int count, unsigned minWireBytes);

// A zero-filled array of count elements of type T for a decoder, or null.
// A count that fails codecCountOk_ gives null with *noMem false; an
// allocation failure gives null with *noMem true.  A count of 0 or less
// gives null with *noMem false (no array is needed).  The caller frees it.
template <class T>
T *codecCallocArray_(XDR *xdrs, int count, unsigned minWireBytes, bool *noMem) {
    *noMem = false;
    if (count <= 0 || !codecCountOk_(xdrs, count, minWireBytes))
        return nullptr;
    T *array = static_cast<T *>(poolCalloc(static_cast<std::size_t>(count), sizeof(T)));
    if (array == nullptr)
        *noMem = true;
    return array;
}

// Readies the array a codec walks after reading its count: on decode, a
// zero-filled array of count elements (null for 0) stored with the count
// (*stored stays 0 on failure); on encode, a positive count must have its
// array.  False on a bad count, a missing array, or no memory (zjqerrno 55).
template <class T>
bool codecArrayFor_(XDR *xdrs, int count, unsigned minWireBytes, T **array, int *stored) {
    if (xdrs->x_op != XDR_DECODE)
        return count <= 0 || *array != nullptr;
    *stored = 0;
    if (count < 0 || !codecCountOk_(xdrs, count, minWireBytes))
        return false;
    bool noMem = false;
    *array = codecCallocArray_<T>(xdrs, count, minWireBytes, &noMem);
    if (count > 0 && *array == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    *stored = count;
    return true;
}

// The string cost of the size routines: ((length + 1) & ~3) + 8, and 8 for a
// null text.
int codecStrCost_(const char *text);
// The exact XDR cost: ((length + 7) & ~3), and 4 for a null text.
int codecStrExact_(const char *text);
