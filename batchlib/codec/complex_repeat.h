// Descriptor-engine records that repeat from one job record to the next.
// A listing decodes the same few records (the extension record, an empty
// usage key/value list) for every job, mostly in the same bytes each time:
// those bytes and the record they gave are kept, and the next record that
// comes in the same bytes is copied instead of going through the engine.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_engine.h"

// The bytes and the decoded value of the last record of one kind that
// owned nothing (no text, no array, no pointed-to object).
struct complexRepeat {
    std::vector<char> bytes;
    std::vector<char> value;
};

// True when the record at rec holds nothing the engine would release: every
// pointer and array field is null and every field of a type that owns
// memory is empty.
bool complexOwnsNothing_(const void *rec, const STRUCTINFO *root);

// True when the record at rec, of size bytes, is the kept value: a record
// that owns nothing, told by one comparison instead of a walk of its rows.
bool complexIsKeptValue_(const complexRepeat *keep, const void *rec, std::size_t size);

// True when a memory decode stream starts with the kept bytes (which give
// the kept value again): the stream is then moved past them.
[[gnu::always_inline]] inline bool complexTakeKeptBytes_(XDR *xdrs, const complexRepeat *keep) {
    const std::size_t n = keep->bytes.size();
    if (n == 0 || n > xdrs->x_handy || !xdrIsMemDecode_(xdrs) ||
        std::memcmp(xdrs->x_private, keep->bytes.data(), n) != 0)
        return false;
    xdrMemSkip_(xdrs, static_cast<std::uint32_t>(n));
    return true;
}

// xdr_complex, but a decode from a memory stream that holds the kept bytes
// next takes the kept value; a decode whose record owns nothing is kept.
// Free of a record that owns nothing only clears it.  The result is always
// the engine's for the same bytes.
bool_t xdr_complexRepeat_(XDR *xdrs, void *rec, const STRUCTINFO *root, complexRepeat *keep);
