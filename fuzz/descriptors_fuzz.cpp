// Drives the descriptor engine over every record the batch and base codecs
// describe with descriptor tables, and decodes the field-by-field
// performance-metric record and reply of the same header.  First byte: the
// record (past the descriptor records, the two metric codecs, whose second
// byte is the peer header).  A descriptor decode that fails must leave the
// record cleared; one that succeeds is sized, encoded again with the object
// table of the size walk, rendered as JSON, decoded once more from its own
// encoding and released, so that every walk of the engine meets what a peer
// can send.  A metric record that decodes is written back in the newest
// layout, read again and written once more, and the two writes must agree.
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "fuzz/descriptor_roots.h"
#include "fuzz/fuzz_input.h"

namespace {

// A zero-filled, suitably aligned block for one record.
struct Record {
    explicit Record(std::size_t n)
        : words((n + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1) {}
    void *get() { return words.data(); }
    bool cleared() const {
        const auto *p = reinterpret_cast<const unsigned char *>(words.data());
        for (std::size_t i = 0; i < words.size() * sizeof(std::max_align_t); ++i)
            if (p[i] != 0)
                return false;
        return true;
    }
    std::vector<std::max_align_t> words;
};

// The engine's walks over one record of the root.
void driveEngine(const fuzz::Input &in, const STRUCTINFO *root) {
    const std::size_t recSize = fuzz::descriptorRecordSize(root);
    Record rec(recSize);
    if (!fuzz::decodeFrom(in.data(), in.size(),
                          [&](XDR *x) { return xdr_complex(x, rec.get(), root); })) {
        if (!rec.cleared())
            __builtin_trap();  // a failed decode left part of the record behind
        return;
    }
    complexObjTable *table = nullptr;
    const int wire = xdrsize_complex2(rec.get(), root, &table);
    if (wire > 0 && table != nullptr) {
        std::vector<char> buf(static_cast<std::size_t>(wire));
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
        const bool encoded = xdr_complexWithTable(&x, rec.get(), root, table);
        const unsigned used = xdr_getpos(&x);
        xdr_destroy(&x);
        if (encoded) {
            Record again(recSize);
            if (fuzz::decodeFrom(reinterpret_cast<const std::uint8_t *>(buf.data()), used,
                                 [&](XDR *d) { return xdr_complex(d, again.get(), root); }))
                freeComplex(again.get(), root);
        }
    }
    freeComplexTable_(table);
    char *json = nullptr;
    if (complexToJson_(rec.get(), root, &json) == 0)
        std::free(json);
    freeComplex(rec.get(), root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const unsigned what = in.take() % (fuzz::descriptorRootCount + 2);
    if (what < fuzz::descriptorRootCount) {
        driveEngine(in, fuzz::descriptorRoots[what]);
        return 0;
    }
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    if (what == fuzz::descriptorRootCount)
        fuzz::decodeReencodeThenFree(in, &hdr, xdr_perfMetricRec);
    else
        fuzz::decodeReencodeThenFree(in, &hdr, xdr_perfMetricReply);
    return 0;
}
