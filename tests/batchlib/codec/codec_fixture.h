// Helpers of the batch codec tests: records filled with test texts, and
// running a typed codec over bytes at a given header version.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "batchlib/records/id_lists.h"
#include "tests/baselib/xdr/xdr_test_util.h"

// The job ID of a job number and an array index.
inline std::int64_t jobIdOf(int number, int index) {
    std::int64_t id = 0;
    packJobId64(&id, number, index);
    return id;
}

// A heap copy of a text, owned by the record it is put in.
inline char *dupText(const char *s) {
    return s != nullptr ? strdup(s) : nullptr;
}

// Encodes rec with proc under a header of the given version; the header
// afterwards (for flag bits) through *out when set.
template <class T>
Bytes encodeRec(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, int version, bool *ok = nullptr,
                ZQVHeader *out = nullptr, unsigned reserved0 = 0) {
    ZQVHeader h = hdrOf(version);
    h.reserved0 = static_cast<std::uint16_t>(reserved0);
    Bytes b = encodeWith([&](XDR *x) { return proc(x, rec, &h); }, ok);
    if (out != nullptr)
        *out = h;
    return b;
}

// Decodes all bytes into rec; pos receives where the codec stopped.
template <class T>
bool decodeRec(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, const Bytes &bytes, int version,
               unsigned reserved0 = 0, unsigned *pos = nullptr) {
    ZQVHeader h = hdrOf(version);
    h.reserved0 = static_cast<std::uint16_t>(reserved0);
    return decodeAll(
        bytes, [&](XDR *x) { return proc(x, rec, &h); }, pos);
}

// Runs proc in free mode with a current header.
template <class T>
void freeRec(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec) {
    ZQVHeader h = hdrOf(34);
    freeWith([&](XDR *x) { return proc(x, rec, &h); });
}
