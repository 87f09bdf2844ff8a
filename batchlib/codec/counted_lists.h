// Counted arrays of the small message records: a count word, then the
// elements (strings, ints or length-prefixed records), with the decode-side
// bound and allocation of codec_conventions.h and the matching releases.
#pragma once

#include <rpc/xdr.h>

#include <cstdlib>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

// The least wire bytes of a string element (its length word).
constexpr unsigned CODEC_STR_MIN = 4;

// The count word of an array and, on decode, the array: refuses a negative
// count or one the bytes left cannot hold; the count is stored only with its
// array.  On encode a positive count needs its array.
template <class T>
bool codecCountedArray_(XDR *xdrs, int *count, T **array, unsigned minBytes) {
    int n = *count;
    if (!xdr_int(xdrs, &n))
        return false;
    return codecArrayFor_(xdrs, n, minBytes, array, count);
}

// count required strings, no length words.
inline bool codecStrings_(XDR *xdrs, int count, char **texts) {
    for (int i = 0; i < count; i++) {
        if (!xdr_dynString(xdrs, &texts[i]))
            return false;
    }
    return true;
}

// count ints.
inline bool codecInts_(XDR *xdrs, int count, int *values) {
    for (int i = 0; i < count; i++) {
        if (!xdr_int(xdrs, &values[i]))
            return false;
    }
    return true;
}

// count records, each a length-prefixed element coded by proc.
template <class T>
bool codecElems_(XDR *xdrs, ZQVHeader *hdr, int count, T *array,
                 bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &array[i], hdr, proc))
            return false;
    }
    return true;
}

// Releases a text and clears its pointer.
inline void codecFreeText_(char **text) {
    std::free(*text);
    *text = nullptr;
}

// Releases a counted string array: each text, the array; count 0.
inline void codecFreeStrs_(int *count, char ***texts) {
    if (*texts != nullptr) {
        for (int i = 0; i < *count; i++) std::free((*texts)[i]);
        std::free(*texts);
        *texts = nullptr;
    }
    *count = 0;
}

// Releases a counted array of records: each through proc's free mode, then
// the array; count 0.
template <class T>
void codecFreeElems_(int *count, T **array, bool_t (*proc)(XDR *, T *, ZQVHeader *),
                     ZQVHeader *hdr) {
    if (*array != nullptr) {
        for (int i = 0; i < *count; i++) xdr_freeWith_(proc, &(*array)[i], hdr);
        std::free(*array);
        *array = nullptr;
    }
    *count = 0;
}

// Releases a plain array and clears its pointer.
template <class T>
void codecFreeArray_(T **array) {
    std::free(*array);
    *array = nullptr;
}

// The string estimate of the size routines summed over a counted array, each
// with extra bytes more.
inline int codecStrCosts_(int count, char *const *texts, int extra) {
    int sum = 0;
    for (int i = 0; texts != nullptr && i < count; i++) sum += codecStrCost_(texts[i]) + extra;
    return sum;
}
