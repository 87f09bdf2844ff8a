// For targets that compare a one-pass decode with the step-by-step decode of
// the same record: what one decode of the input gives, and the check that
// both ways gave the same.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "baselib/xdr/header.h"
#include "batchlib/records/zjq_errno.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

// The result, where the decode stopped, the error and, when it succeeded,
// the record encoded again (version 34).
struct DecodeOutcome {
    bool ok;
    unsigned pos;
    int err;
    std::vector<char> again;
};

// Decodes the input into rec with code (stream, record, header), inside a
// record-text arena scope when asked, encodes it again into at most room
// bytes past twice the input, and releases it with release (record, header)
// while the scope is open.
template <typename Record, typename Code, typename Release>
DecodeOutcome decodeOutcome(const Input &in, ZQVHeader hdr, bool arenaScope, std::size_t room,
                            Record *rec, Code code, Release release) {
    DecodeOutcome o{};
    PoolTextArena arena;
    {
        PoolRecordTexts texts(arenaScope ? &arena : nullptr, arenaScope);
        zjqerrno = 0;
        o.ok = decodeFrom(in.data(), in.size(), [&](XDR *x) {
            const bool ok = code(x, rec, &hdr);
            o.pos = xdr_getpos(x);
            return ok;
        });
        o.err = zjqerrno;
        if (o.ok) {
            std::vector<char> buf(in.size() * 2 + room);
            XDR out;
            xdrmem_create(&out, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
            ZQVHeader h{};
            h.version = 34;
            if (code(&out, rec, &h))
                o.again.assign(buf.data(), buf.data() + xdr_getpos(&out));
            xdr_destroy(&out);
        }
        release(rec, &hdr);
    }
    poolResetRecordTexts(&arena);
    return o;
}

// Aborts unless the two decodes gave the same.
inline void requireSameOutcome(const DecodeOutcome &a, const DecodeOutcome &b) {
    if (a.ok != b.ok || a.pos != b.pos || a.err != b.err || a.again != b.again)
        std::abort();
}

}  // namespace fuzz
