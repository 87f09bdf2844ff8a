// String-keyed hash table: separate chaining with one ring per bucket, prime
// bucket counts, growth by doubling, and replaceable memory hooks.
//
// The table takes no lock; a table shared between threads is serialised by its
// users.  Keys are copied into the table; data pointers belong to the caller
// until a release operation is asked to free them.
#pragma once

#include <cstddef>
#include <cstdint>

// A pair of ring links; a bucket sentinel is one of these.
struct hLinks {
    hLinks *forw;
    hLinks *back;
};

// One entry: ring links, the caller's data word and the table's copy of the key.
struct hEnt {
    hLinks links;
    void *data;
    char *key;
};

using hZallocFn = void *(*)(std::size_t count, std::size_t size);
using hAllocFn = void *(*)(std::size_t size);
using hFreeFn = void (*)(void *mem);
using hStrdupFn = char *(*)(const char *text);

struct hTab {
    hLinks *buckets;     // size sentinels; null before initialisation and after release
    std::int32_t count;  // entries in the table
    std::int32_t size;   // buckets
    hZallocFn callocFn;  // makes destination tables in h_dupTab_
    hAllocFn mallocFn;   // bucket arrays and entries
    hFreeFn freeFn;      // keys, data, entries, bucket arrays
    hStrdupFn strdupFn;  // key copies
};

// Iteration cursor.
struct hWalk {
    hTab *tab;
    std::int32_t nextBucket;  // index of the next bucket to visit
    hLinks *nextEnt;          // entry returned next (read ahead)
    hLinks *curBucket;        // sentinel of the bucket being walked
};

// The bucket counts, ascending.
constexpr int H_PRIME_COUNT = 28;
extern const std::int32_t hTabPrimes[H_PRIME_COUNT];

// Data callback of h_releaseTabWith_ that leaves every data pointer alone.
#define H_KEEP_DATA (reinterpret_cast<void (*)(void *)>(static_cast<std::uintptr_t>(1)))

// Initialises the table with calloc, malloc, free and strdup as hooks and at
// least `size` buckets (17 for 0 or less).  An existing bucket array is not
// released.  Without memory the table has no buckets and additions fail.
void h_initTab(hTab *tab, int size);
void h_initTabWith_(hTab *tab, int size, hZallocFn callocFn, hAllocFn mallocFn, hFreeFn freeFn,
                    hStrdupFn strdupFn);
// The first bucket count not below the request (2147483647 above them all).
std::int32_t h_bucketCount_(int request);
// The hash of a key: 5381, then hash * 33 + byte (bytes signed), 32 bits.
std::uint32_t h_hashKey_(const char *key);
// The key's bucket index in the table.
std::int32_t h_bucketOf_(const hTab *tab, const char *key);

// The entry of the key, or null (also for a null or empty table).
hEnt *h_getEnt_(const hTab *tab, const char *key);
hEnt *h_getEntInt64_(const hTab *tab, std::uint64_t key);
// Finds or adds the entry of the key; *isNew (when given) is 1 for a new
// entry (data null), 0 for an existing one.  Null when memory runs out; the
// table is then unchanged.  The entry stays valid until it is removed, also
// across growth.
hEnt *h_addEnt_(hTab *tab, const char *key, int *isNew);
hEnt *h_addEntInt64_(hTab *tab, std::uint64_t key, int *isNew);
// As h_addEnt_, but the table uses only its first bucket from now on and
// never grows.
hEnt *h_addEntOneBucket_(hTab *tab, const char *key, int *isNew);
// Unlinks the entry and frees its key, its data (not for the KeepData form)
// and the entry.  A null entry is ignored.
void h_removeEnt_(hTab *tab, hEnt *ent);
void h_removeEntKeepData_(hTab *tab, hEnt *ent);
// 1 when the table has no entries.
int h_tabEmpty_(const hTab *tab);
// 1 when the table exists and has buckets.
int h_tabReady_(const hTab *tab);

// Release every entry with its key, then the buckets; the table is left with
// no buckets, count 0 and size 0.  h_releaseTab_ frees the data with the free
// hook; h_releaseTabWith_ frees it with the hook (null callback), leaves it
// (H_KEEP_DATA) or passes it to the callback; h_releaseTabKeepData_ leaves it.
void h_releaseTab_(hTab *tab);
void h_releaseTabWith_(hTab *tab, void (*destroy)(void *));
void h_releaseTabKeepData_(hTab *tab);

// Walks every entry: buckets in index order, each from newest to oldest.  The
// entry just returned may be removed before the next call.
hEnt *h_iterFirst_(hTab *tab, hWalk *walk);
hEnt *h_iterNext_(hWalk *walk);

// Copies every entry of src into *dest (a new table when *dest is null),
// replacing data of keys already there.  The data becomes copy(src data), or
// the source pointer itself (shared) without a copy function.
void h_dupTab_(hTab **dest, const hTab *src, void *(*copy)(void *));
// Doubles the bucket count, moving entries without copying them.  Without
// memory for the new buckets the table stays as it is.
void h_growTab_(hTab *tab);
// The entry of the ring whose key equals the text, or null.
hEnt *h_findInBucket_(const char *key, hLinks *bucket);

// Ring primitives over hLinks.
void ringInsertBefore_(hLinks *node, hLinks *pos);
void ringUnlink_(hLinks *node);
void ringInit_(hLinks *node);

// Frees a record whose third pointer field owns a text: the text, then the
// record (with free).  Null is ignored.
void h_freeRecordText_(void *record);
