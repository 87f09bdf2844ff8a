// Recycled heap blocks for decoders that take and give back the same shapes
// of storage record after record: a block given back is kept on the
// thread's list of its size class and handed out again, so a reader of
// many records stops calling the allocator once warm.  Every block is an
// ordinary malloc block: what the pool hands out may be released with
// free(), and poolFree takes any malloc block.  The texts of a reader's
// record-text arena (at the end) are the one exception.
//
// Kept in this header alone (inline), so that the batched sanitizer build
// of the library's sources is not regrouped by a source of its own.
#pragma once

#include <malloc.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Under AddressSanitizer a kept block is poisoned until it is handed out
// again, so a use after the give-back is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define ZQV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQV_POOL_ASAN 1
#endif
#endif
#ifdef ZQV_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace block_pool_detail {

// Classes of 16, 32, ... 8192 bytes; larger blocks are not kept.
inline constexpr int kMinShift = 4;
inline constexpr int kClasses = 10;
inline constexpr std::size_t kMaxPooled = std::size_t{1} << (kMinShift + kClasses - 1);
// Blocks kept per class (a record's worth of texts and arrays), and bytes
// kept by a thread in all.
inline constexpr int kPerClass = 512;
inline constexpr std::size_t kMaxKept = std::size_t{1} << 20;

// One block of the record-text arena; its bytes follow it.
struct TextChunk {
    TextChunk *older;
    std::size_t size;
    char *data() { return reinterpret_cast<char *>(this + 1); }
    bool holds(const void *p) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto from = reinterpret_cast<std::uintptr_t>(data());
        return at >= from && at < from + size;
    }
};

// The first chunk's bytes, and the largest chunk kept across a reset.
inline constexpr std::size_t kFirstTextChunk = std::size_t{16} << 10;
inline constexpr std::size_t kKeptTextChunk = std::size_t{256} << 10;
#ifdef ZQV_POOL_ASAN
// Under AddressSanitizer texts are kept apart, so a write past one is seen.
inline constexpr std::size_t kTextGap = 8;
#else
inline constexpr std::size_t kTextGap = 0;
#endif

}  // namespace block_pool_detail

// The texts of one record, owned by its reader (see "Record texts" below).
class PoolTextArena {
  public:
    PoolTextArena() = default;
    ~PoolTextArena() {
        while (chunk != nullptr) {
            block_pool_detail::TextChunk *older = chunk->older;
            std::free(chunk);
            chunk = older;
        }
    }
    PoolTextArena(const PoolTextArena &) = delete;
    PoolTextArena &operator=(const PoolTextArena &) = delete;

    block_pool_detail::TextChunk *chunk = nullptr;  // the newest; older ones live until the reset
    char *next = nullptr;
    char *end = nullptr;
};

namespace block_pool_detail {

// The counts lead and each class's slots follow, so that a new pool writes
// one page and a class's slots are touched only once it keeps blocks.
struct ThreadPool {
    int counts[kClasses] = {};
    std::size_t kept = 0;
    PoolTextArena *texts = nullptr;  // the arena of the open record-text scope
    bool takeTexts = false;          // and whether texts are taken from it
    void *blocks[kClasses][kPerClass];
    ~ThreadPool() {
        for (int c = 0; c < kClasses; ++c) {
            while (counts[c] > 0) std::free(blocks[c][--counts[c]]);
        }
    }
};

// The thread's pool, reached through a plain pointer so that the hot path
// pays no thread-local initialisation check; the pool itself is taken from
// the heap on the thread's first call (a thread that never pools, and every
// thread's start, then pay nothing for its 40 KB) and released when the
// thread ends.  Without memory for it, or once released, blocks go straight
// to and from malloc (a later thread-local destructor may still give blocks
// back).
inline constinit thread_local ThreadPool *tPool = nullptr;
inline constinit thread_local bool tPoolGone = false;

struct PoolOwner {
    ThreadPool *pool = nullptr;
    ~PoolOwner() {
        tPool = nullptr;
        tPoolGone = true;
        if (pool != nullptr) {
            pool->~ThreadPool();
            std::free(pool);
        }
    }
};

[[gnu::noinline]] inline ThreadPool *makePool() {
    if (tPoolGone)
        return nullptr;
    thread_local PoolOwner owner;
    if (owner.pool == nullptr) {
        void *room = std::malloc(sizeof(ThreadPool));
        if (room == nullptr)
            return nullptr;
        owner.pool = new (room) ThreadPool;
    }
    tPool = owner.pool;
    return tPool;
}

inline ThreadPool *pool() {
    ThreadPool *p = tPool;
    return p != nullptr ? p : makePool();
}

inline void poison(void *block, std::size_t n) {
#ifdef ZQV_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(block, n);
#else
    (void)block;
    (void)n;
#endif
}

inline void unpoison(void *block, std::size_t n) {
#ifdef ZQV_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, n);
#else
    (void)block;
    (void)n;
#endif
}

// The class whose blocks hold at least n bytes (n at most kMaxPooled).
inline int classFor(std::size_t n) {
    const int width = n > 1 ? std::bit_width(n - 1) : 0;
    return width > kMinShift ? width - kMinShift : 0;
}

// The class whose size a block of usable size n covers, or -1 below the
// smallest.
inline int classCovered(std::size_t n) {
    const int c = std::bit_width(n) - 1 - kMinShift;
    return c < 0 ? -1 : c < kClasses ? c : kClasses - 1;
}

// True when p is a text of the arena.
inline bool inTexts(const PoolTextArena &a, const void *p) {
    for (TextChunk *c = a.chunk; c != nullptr; c = c->older)
        if (c->holds(p))
            return true;
    return false;
}

// Makes room for need bytes in a new chunk; false when memory runs out.
[[gnu::noinline]] inline bool growTexts(PoolTextArena &a, std::size_t need) {
    std::size_t size = a.chunk != nullptr ? a.chunk->size * 2 : kFirstTextChunk;
    while (size < need) size *= 2;
    auto *c = static_cast<TextChunk *>(std::malloc(sizeof(TextChunk) + size));
    if (c == nullptr)
        return false;
    c->older = a.chunk;
    c->size = size;
    poison(c->data(), size);
    a.chunk = c;
    a.next = c->data();
    a.end = c->data() + size;
    return true;
}

}  // namespace block_pool_detail

// A block of n bytes (at least 1), not cleared; null when memory runs out.
// Under AddressSanitizer only the n bytes asked for are usable, so a write
// past them is reported as it would be for a block of malloc(n).
inline void *poolMalloc(std::size_t n) {
    if (n == 0)
        n = 1;
    if (n > block_pool_detail::kMaxPooled)
        return std::malloc(n);
    block_pool_detail::ThreadPool *pool = block_pool_detail::pool();
    if (pool == nullptr)
        return std::malloc(n);
    const int c = block_pool_detail::classFor(n);
    const std::size_t size = std::size_t{1} << (block_pool_detail::kMinShift + c);
    int &count = pool->counts[c];
    void *block;
    if (count > 0) {
        pool->kept -= size;
        block = pool->blocks[c][--count];
    } else {
        block = std::malloc(size);
        if (block == nullptr)
            return nullptr;
        block_pool_detail::poison(block, size);
    }
    block_pool_detail::unpoison(block, n);
    return block;
}

// A cleared block of count * size bytes; null when the product overflows
// or memory runs out.
inline void *poolCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    const std::size_t n = count * size;
    void *block = poolMalloc(n);
    if (block != nullptr)
        std::memset(block, 0, n);
    return block;
}

// A copy of text in a pooled block; null for a null text or when memory
// runs out.
inline char *poolStrdup(const char *text) {
    if (text == nullptr)
        return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(poolMalloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

// Gives a malloc block back (null is ignored): kept for reuse on the
// calling thread's list of its size, or freed when that list is full or
// the block is larger than the pool keeps.  A text of the record-text
// arena is left to the arena's reset.
inline void poolFree(void *block) {
    if (block == nullptr)
        return;
    block_pool_detail::ThreadPool *pool = block_pool_detail::pool();
    if (pool != nullptr && pool->texts != nullptr &&
        block_pool_detail::inTexts(*pool->texts, block))
        return;  // a record text: it goes with the arena's reset
    const std::size_t usable = malloc_usable_size(block);
    const int c = pool != nullptr && usable <= block_pool_detail::kMaxPooled * 2
                      ? block_pool_detail::classCovered(usable)
                      : -1;
    const std::size_t size = c >= 0 ? std::size_t{1} << (block_pool_detail::kMinShift + c) : 0;
    if (c < 0 || pool->counts[c] == block_pool_detail::kPerClass ||
        pool->kept + size > block_pool_detail::kMaxKept) {
        std::free(block);
        return;
    }
    block_pool_detail::poison(block, size);
    pool->blocks[c][pool->counts[c]++] = block;
    pool->kept += size;
}

// ---- Record texts ----
//
// A reader that decodes record after record into the same storage can have
// the texts of one record taken from a bump arena it owns instead of one
// block each.  While a PoolRecordTexts scope of the arena is open on the
// thread, poolFree of one of its texts does nothing, and (for a decode
// scope) poolRecordText hands out its bytes; poolResetRecordTexts takes
// them all back at once when the record goes.  An arena text must never
// reach free() or realloc(), nor be given back outside a scope of its
// arena: only the decoders whose texts are released by poolFree alone take
// their texts from here, and the reader keeps a scope open wherever its
// record is decoded, completed or released.

// Opens a scope of arena on the calling thread (the previous one comes back
// when it closes): decode set, texts asked for through poolRecordText come
// from the arena; either way poolFree leaves the arena's texts alone.
class PoolRecordTexts {
  public:
    PoolRecordTexts(PoolTextArena *arena, bool decode) : pool_(block_pool_detail::pool()) {
        if (pool_ == nullptr)
            return;
        before_ = pool_->texts;
        takeBefore_ = pool_->takeTexts;
        pool_->texts = arena;
        pool_->takeTexts = decode && arena != nullptr;
    }
    ~PoolRecordTexts() {
        if (pool_ == nullptr)
            return;
        pool_->texts = before_;
        pool_->takeTexts = takeBefore_;
    }
    PoolRecordTexts(const PoolRecordTexts &) = delete;
    PoolRecordTexts &operator=(const PoolRecordTexts &) = delete;

  private:
    block_pool_detail::ThreadPool *pool_;
    PoolTextArena *before_ = nullptr;
    bool takeBefore_ = false;
};

// n bytes (at least 1) for a text: from the arena of an open decode scope,
// else as poolMalloc.  Not cleared; null when memory runs out.
inline char *poolRecordText(std::size_t n) {
    block_pool_detail::ThreadPool *pool = block_pool_detail::tPool;
    if (pool == nullptr || !pool->takeTexts || n > block_pool_detail::kMaxPooled)
        return static_cast<char *>(poolMalloc(n));
    PoolTextArena &a = *pool->texts;
    if (n == 0)
        n = 1;
    const std::size_t need = ((n + 7) & ~std::size_t{7}) + block_pool_detail::kTextGap;
    if (static_cast<std::size_t>(a.end - a.next) < need && !block_pool_detail::growTexts(a, need))
        return nullptr;
    char *text = a.next;
    a.next += need;
    block_pool_detail::unpoison(text, n);
    return text;
}

// The arena poolRecordText takes texts from on the calling thread (that of
// an open decode scope), or null.  For a decoder that takes many texts in a
// row: poolArenaText then skips the thread's pool.
inline PoolTextArena *poolRecordTextArena() {
    block_pool_detail::ThreadPool *pool = block_pool_detail::tPool;
    return pool != nullptr && pool->takeTexts ? pool->texts : nullptr;
}

// poolRecordText(n) while arena (from poolRecordTextArena, may be null) is
// the one it takes from.
// n bytes (at least 1) from the free bytes [next, end) of an arena's
// chunk, next moved past them; null, nothing moved, when they do not fit
// there (or n is too large for the arena).
[[gnu::always_inline]] inline char *poolBumpText(char *&next, const char *end, std::size_t n) {
    const std::size_t need = ((n + 7) & ~std::size_t{7}) + block_pool_detail::kTextGap;
    if (n > block_pool_detail::kMaxPooled || static_cast<std::size_t>(end - next) < need)
        return nullptr;
    char *text = next;
    next += need;
    block_pool_detail::unpoison(text, n);
    return text;
}

[[gnu::always_inline]] inline char *poolArenaText(PoolTextArena *arena, std::size_t n) {
    if (arena != nullptr && n != 0) {
        if (char *text = poolBumpText(arena->next, arena->end, n))
            return text;
    }
    return poolRecordText(n);
}

// Takes every text of the arena back (none may be used after this); keeps
// the newest chunk unless it grew large.
inline void poolResetRecordTexts(PoolTextArena *arena) {
    if (arena == nullptr || arena->chunk == nullptr)
        return;
    PoolTextArena &a = *arena;
    while (a.chunk->older != nullptr) {
        block_pool_detail::TextChunk *older = a.chunk->older;
        a.chunk->older = older->older;
        std::free(older);
    }
    if (a.chunk->size > block_pool_detail::kKeptTextChunk) {
        std::free(a.chunk);
        a.chunk = nullptr;
        a.next = a.end = nullptr;
        return;
    }
    block_pool_detail::poison(a.chunk->data(), a.chunk->size);
    a.next = a.chunk->data();
}
