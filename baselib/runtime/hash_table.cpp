// String-keyed hash table with chained buckets and prime bucket counts.
#include "baselib/runtime/hash_table.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

// Maps text keys to caller data through an array of ring sentinels, one per bucket. A key is
// hashed, reduced modulo the bucket count and compared with strcmp along that bucket's ring;
// lookup, addition and growth share this path. The rings know nothing of keys, so entries change
// buckets by relinking and keep their addresses. h_initTab or h_initTabWith_ has to run first,
// because the hooks stored there serve the table's later allocations and releases. The bucket
// counts below must stay ascending for the first-match scan in h_bucketCount_.
const std::int32_t hTabPrimes[H_PRIME_COUNT] = {
    17,       37,       79,        163,       331,       673,        1361,
    2729,     5471,     10949,     21911,     43853,     87719,      175447,
    350899,   701819,   1403641,   2807303,   5614657,   11229331,   22458671,
    44917381, 89834777, 179669557, 359339171, 718678369, 1437356741, 2147483647};

namespace {

hEnt *asEnt(hLinks *links) {
    // Works because links is the first member of hEnt. A bucket sentinel is a bare hLinks, so
    // callers compare with the sentinel before they use the result as an entry.
    return reinterpret_cast<hEnt *>(links);
}

char *stdStrdup(const char *text) {
    return strdup(text);
}

// The decimal text of a 64-bit key; the buffer holds at least 21 bytes.
const char *int64Key(std::uint64_t key, char (&buf)[24]) {
    // The largest key, 18446744073709551615, has 20 digits, so the conversion cannot run out of
    // room. One byte is held back because to_chars writes no terminator.
    auto res = std::to_chars(buf, buf + sizeof(buf) - 1, key);
    *res.ptr = '\0';
    return buf;
}

// Frees every entry with its key; data as `destroy` says (null: the free hook,
// H_KEEP_DATA: left alone, else the callback); then the bucket array.
void releaseAll(hTab *tab, void (*destroy)(void *)) {
    if (tab == nullptr || tab->buckets == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < tab->size; ++i) {
        hLinks *bucket = &tab->buckets[i];
        while (bucket->back != bucket) {
            hEnt *ent = asEnt(bucket->back);
            // Unlinking moves bucket->back on to the next entry, which is what ends the loop. It
            // must come before the frees, since the links lie inside the entry.
            ringUnlink_(&ent->links);
            tab->freeFn(ent->key);
            // H_KEEP_DATA is the address 1, a marker and not a function, so it is ruled out before
            // destroy is ever called.
            if (ent->data != nullptr && destroy != H_KEEP_DATA) {
                if (destroy == nullptr) {
                    tab->freeFn(ent->data);
                } else {
                    destroy(ent->data);
                }
            }
            tab->freeFn(ent);
        }
    }
    tab->freeFn(tab->buckets);
    tab->buckets = nullptr;
    tab->count = 0;
    tab->size = 0;
}

// Makes an array of `size` empty buckets, or null.
hLinks *newBuckets(hAllocFn mallocFn, std::int32_t size) {
    auto *buckets =
        static_cast<hLinks *>(mallocFn(sizeof(hLinks) * static_cast<std::size_t>(size)));
    if (buckets != nullptr) {
        for (std::int32_t i = 0; i < size; ++i) {
            // An empty bucket is a sentinel linked to itself; neither raw nor zeroed memory would
            // pass for one.
            ringInit_(&buckets[i]);
        }
    }
    return buckets;
}

// Finds or adds the key; grows first when allowed and the load is reached.
hEnt *addEnt(hTab *tab, const char *key, int *isNew, bool mayGrow) {
    if (tab == nullptr || key == nullptr || tab->buckets == nullptr || tab->size <= 0) {
        return nullptr;
    }
    std::uint32_t hash = h_hashKey_(key);
    hLinks *bucket = &tab->buckets[hash % static_cast<std::uint32_t>(tab->size)];
    // The search comes before the load test, so asking for a key that is already present never
    // grows the table.
    if (hEnt *ent = h_findInBucket_(key, bucket)) {
        if (isNew != nullptr) {
            *isNew = 0;
        }
        return ent;
    }
    // With 17 buckets the limit is 25.5, so growth is tried when 26 entries are present and a 27th
    // key arrives.
    if (mayGrow && static_cast<double>(tab->count) >= 1.5 * static_cast<double>(tab->size)) {
        h_growTab_(tab);
        // Growth replaces both the array and the size, so the earlier bucket pointer must not be
        // used again. The full hash is still good and is only reduced anew.
        bucket = &tab->buckets[hash % static_cast<std::uint32_t>(tab->size)];
    }
    auto *ent = static_cast<hEnt *>(tab->mallocFn(sizeof(hEnt)));
    if (ent == nullptr) {
        return nullptr;
    }
    ent->key = tab->strdupFn(key);
    if (ent->key == nullptr) {
        tab->freeFn(ent);
        return nullptr;
    }
    ent->data = nullptr;
    // The entry is linked and counted only after both allocations succeeded. Going in before the
    // sentinel makes it the sentinel's back link, where searches start.
    ringInsertBefore_(&ent->links, bucket);
    tab->count += 1;
    if (isNew != nullptr) {
        *isNew = 1;
    }
    return ent;
}

void removeEnt(hTab *tab, hEnt *ent, bool freeData) {
    if (tab == nullptr || ent == nullptr) {
        return;
    }
    // The entry must belong to this table: unlinking does not look at the table, and the count
    // below drops without a check.
    ringUnlink_(&ent->links);
    tab->freeFn(ent->key);
    if (freeData && ent->data != nullptr) {
        tab->freeFn(ent->data);
    }
    tab->freeFn(ent);
    tab->count -= 1;
}

}  // namespace

void h_initTab(hTab *tab, int size) {
    h_initTabWith_(tab, size, calloc, malloc, free, stdStrdup);
}

void h_initTabWith_(hTab *tab, int size, hZallocFn callocFn, hAllocFn mallocFn, hFreeFn freeFn,
                    hStrdupFn strdupFn) {
    tab->callocFn = callocFn;
    tab->mallocFn = mallocFn;
    tab->freeFn = freeFn;
    tab->strdupFn = strdupFn;
    tab->count = 0;
    tab->size = h_bucketCount_(size);
    tab->buckets = newBuckets(mallocFn, tab->size);
    if (tab->buckets == nullptr) {
        // Keeps the size in step with the missing array, so that no index is computed into it.
        tab->size = 0;
    }
}

std::int32_t h_bucketCount_(int request) {
    if (request <= 0) {
        request = 16;
    }
    // The first count that is large enough wins: a request of 16 gives 17, and 18 gives 37.
    for (std::int32_t prime : hTabPrimes) {
        if (prime >= request) {
            return prime;
        }
    }
    return hTabPrimes[H_PRIME_COUNT - 1];
}

std::uint32_t h_hashKey_(const char *key) {
    std::uint32_t hash = 5381;
    for (const char *p = key; *p != '\0'; ++p) {
        // For "a" this is 5381 * 33 + 97 = 177670, which lands in bucket 3 of 17. Going through
        // signed char makes byte 0xFF add -1 whether or not plain char is signed.
        hash = hash * 33 +
               static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    }
    return hash;
}

std::int32_t h_bucketOf_(const hTab *tab, const char *key) {
    if (tab->size <= 0) {
        return 0;
    }
    return static_cast<std::int32_t>(h_hashKey_(key) % static_cast<std::uint32_t>(tab->size));
}

hEnt *h_getEnt_(const hTab *tab, const char *key) {
    if (tab == nullptr || tab->count == 0 || tab->buckets == nullptr || key == nullptr) {
        return nullptr;
    }
    return h_findInBucket_(key, &tab->buckets[h_bucketOf_(tab, key)]);
}

hEnt *h_getEntInt64_(const hTab *tab, std::uint64_t key) {
    char buf[24];
    // The key is stored as decimal text, so the number 42 and the string "42" name the same entry.
    return h_getEnt_(tab, int64Key(key, buf));
}

hEnt *h_addEnt_(hTab *tab, const char *key, int *isNew) {
    return addEnt(tab, key, isNew, true);
}

hEnt *h_addEntInt64_(hTab *tab, std::uint64_t key, int *isNew) {
    char buf[24];
    return h_addEnt_(tab, int64Key(key, buf), isNew);
}

hEnt *h_addEntOneBucket_(hTab *tab, const char *key, int *isNew) {
    if (tab != nullptr && tab->buckets != nullptr && tab->size > 1) {
        // Entries of the other buckets move into the first, so that every
        // entry stays findable.
        hLinks *first = &tab->buckets[0];
        for (std::int32_t i = 1; i < tab->size; ++i) {
            hLinks *bucket = &tab->buckets[i];
            while (bucket->forw != bucket) {
                // Entries leave from the oldest end and join the first ring as its newest, so
                // those of one bucket keep their relative order.
                hLinks *node = bucket->forw;
                ringUnlink_(node);
                ringInsertBefore_(node, first);
            }
        }
        // With size 1 every hash reduces to index 0. The array keeps its full allocation, and the
        // count stands because entries only changed rings.
        tab->size = 1;
    }
    return addEnt(tab, key, isNew, false);
}

void h_removeEnt_(hTab *tab, hEnt *ent) {
    removeEnt(tab, ent, true);
}

void h_removeEntKeepData_(hTab *tab, hEnt *ent) {
    removeEnt(tab, ent, false);
}

int h_tabEmpty_(const hTab *tab) {
    return tab->count == 0 ? 1 : 0;
}

int h_tabReady_(const hTab *tab) {
    return tab != nullptr && tab->buckets != nullptr ? 1 : 0;
}

void h_releaseTab_(hTab *tab) {
    releaseAll(tab, nullptr);
}

void h_releaseTabWith_(hTab *tab, void (*destroy)(void *)) {
    releaseAll(tab, destroy);
}

void h_releaseTabKeepData_(hTab *tab) {
    if (tab->buckets == nullptr) {
        tab->count = 0;
        tab->size = 0;
        return;
    }
    releaseAll(tab, H_KEEP_DATA);
}

hEnt *h_iterFirst_(hTab *tab, hWalk *walk) {
    walk->tab = tab;
    walk->nextBucket = 0;
    walk->nextEnt = nullptr;
    walk->curBucket = nullptr;
    if (tab == nullptr || tab->buckets == nullptr || tab->count == 0) {
        return nullptr;
    }
    return h_iterNext_(walk);
}

hEnt *h_iterNext_(hWalk *walk) {
    hTab *tab = walk->tab;
    if (tab == nullptr || tab->buckets == nullptr) {
        return nullptr;
    }
    // nextEnt is null before the first bucket and equals the sentinel once a ring is used up; the
    // loop also steps over empty buckets.
    while (walk->nextEnt == nullptr || walk->nextEnt == walk->curBucket) {
        if (walk->nextBucket >= tab->size) {
            walk->nextEnt = nullptr;
            return nullptr;
        }
        walk->curBucket = &tab->buckets[walk->nextBucket++];
        walk->nextEnt = walk->curBucket->back;
    }
    hLinks *node = walk->nextEnt;
    // Reading ahead lets the caller remove the returned entry. Removing the one after it, or
    // growing the table, would leave the cursor on stale memory.
    walk->nextEnt = node->back;
    return asEnt(node);
}

void h_dupTab_(hTab **dest, const hTab *src, void *(*copy)(void *)) {
    if (src == nullptr || dest == nullptr) {
        return;
    }
    if (*dest == nullptr) {
        auto *tab = static_cast<hTab *>(src->callocFn(1, sizeof(hTab)));
        if (tab == nullptr) {
            return;
        }
        h_initTabWith_(tab, src->size, src->callocFn, src->mallocFn, src->freeFn, src->strdupFn);
        *dest = tab;
    }
    if (src->buckets == nullptr) {
        return;
    }
    hTab *dst = *dest;
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(const_cast<hTab *>(src), &walk); ent != nullptr;
         ent = h_iterNext_(&walk)) {
        int isNew = 0;
        hEnt *to = h_addEnt_(dst, ent->key, &isNew);
        // A key that cannot be added is skipped and the walk goes on, so the copy may be partial
        // and nothing reports it.
        if (to == nullptr) {
            continue;
        }
        if (!isNew && to->data != nullptr) {
            dst->freeFn(to->data);
            to->data = nullptr;
        }
        // The copy function also receives null data pointers. Without one, both tables hold the
        // same pointer, so only one of them may free it.
        to->data = copy != nullptr ? copy(ent->data) : ent->data;
    }
}

void h_growTab_(hTab *tab) {
    if (tab->buckets == nullptr) {
        return;
    }
    // Doubling needs 64 bits: 1437356741 becomes 2874713482, which is cut to 2147483647. In the
    // small case 17 gives 34, which rounds up to 37.
    std::int64_t doubled = static_cast<std::int64_t>(tab->size) * 2;
    std::int32_t newSize =
        h_bucketCount_(doubled > 2147483647 ? 2147483647 : static_cast<int>(doubled));
    if (newSize == tab->size) {
        return;
    }
    hLinks *fresh = newBuckets(tab->mallocFn, newSize);
    if (fresh == nullptr) {
        return;  // keep the present buckets: a fuller table is better than a lost one
    }
    hLinks *old = tab->buckets;
    std::int32_t oldSize = tab->size;
    // The new array and size go in before the move, because h_bucketOf_ reduces by tab->size.
    tab->buckets = fresh;
    tab->size = newSize;
    tab->count = 0;
    for (std::int32_t i = 0; i < oldSize; ++i) {
        hLinks *bucket = &old[i];
        while (bucket->back != bucket) {
            hLinks *node = bucket->back;
            ringUnlink_(node);
            ringInsertBefore_(node, &fresh[h_bucketOf_(tab, asEnt(node)->key)]);
            tab->count += 1;
        }
    }
    tab->freeFn(old);
}

hEnt *h_findInBucket_(const char *key, hLinks *bucket) {
    for (hLinks *node = bucket->back; node != bucket; node = node->back) {
        if (std::strcmp(asEnt(node)->key, key) == 0) {
            return asEnt(node);
        }
    }
    return nullptr;
}

void ringInsertBefore_(hLinks *node, hLinks *pos) {
    if (node == nullptr || pos == nullptr || node == pos) {
        return;
    }
    // The node's former links are overwritten, so it must not be in a ring at this point.
    node->forw = pos;
    node->back = pos->back;
    pos->back->forw = node;
    pos->back = node;
}

void ringUnlink_(hLinks *node) {
    if (node == nullptr || node->back == node) {
        return;
    }
    node->back->forw = node->forw;
    node->forw->back = node->back;
    // A self-linked node is recognised by the test above, so unlinking it a second time does
    // nothing.
    node->forw = node;
    node->back = node;
}

void ringInit_(hLinks *node) {
    if (node != nullptr) {
        node->forw = node;
        node->back = node;
    }
}

void h_freeRecordText_(void *record) {
    if (record == nullptr) {
        return;
    }
    void **fields = static_cast<void **>(record);
    // The text pointer lives inside the record, so the text goes first. Both use plain free and
    // not a table's hooks.
    free(fields[2]);
    free(record);
}
