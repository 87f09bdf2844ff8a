// Drives the descriptor engine over every record the batch and base codecs
// describe with descriptor tables.  First byte: the record.  A decode that
// fails must leave the record cleared; one that succeeds is sized, encoded
// again with the object table of the size walk, rendered as JSON, decoded
// once more from its own encoding and released, so that every walk of the
// engine meets what a peer can send.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const STRUCTINFO *root = fuzz::descriptorRoots[in.take() % fuzz::descriptorRootCount];
    const std::size_t recSize = fuzz::descriptorRecordSize(root);
    Record rec(recSize);
    if (!fuzz::decodeFrom(in.data(), in.size(),
                          [&](XDR *x) { return xdr_complex(x, rec.get(), root); })) {
        if (!rec.cleared())
            __builtin_trap();  // a failed decode left part of the record behind
        return 0;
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
    return 0;
}
