// Descriptor-engine records decoded from the bytes of the one before.
#include "batchlib/codec/complex_repeat.h"

#include <cstring>

#include "baselib/xdr/xdr_blocks.h"

namespace {

// The structure's size, from its end row.
std::size_t repeatStructSize(const STRUCTINFO *root) {
    const STRUCTINFO *r = root;
    while (r->kind != FIELDTYPE_END) r++;
    return static_cast<std::size_t>(r->offset);
}

}  // namespace

bool complexOwnsNothing_(const void *rec, const STRUCTINFO *root) {
    const char *base = static_cast<const char *>(rec);
    for (const STRUCTINFO *r = root; r->kind != FIELDTYPE_END; r++) {
        const bool ref = r->kind == FIELDTYPE_PTR || r->kind >= 0;
        if (ref || r->type == &fieldTypeTable[FTI_STRING]) {
            void *p;
            std::memcpy(&p, base + r->offset, sizeof p);
            if (p != nullptr)
                return false;
            continue;
        }
        // Any other type that sizes its values itself may own memory.
        if (r->type == nullptr || r->type->sizeFn != nullptr)
            return false;
    }
    return true;
}

bool complexIsKeptValue_(const complexRepeat *keep, const void *rec, std::size_t size) {
    // The bytes go empty whenever the value could not be kept whole.
    return keep != nullptr && rec != nullptr && !keep->bytes.empty() &&
           keep->value.size() == size && std::memcmp(rec, keep->value.data(), size) == 0;
}

bool_t xdr_complexRepeat_(XDR *xdrs, void *rec, const STRUCTINFO *root, complexRepeat *keep) {
    if (xdrs == nullptr || rec == nullptr || root == nullptr || keep == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (complexIsKeptValue_(keep, rec, keep->value.size())) {
            std::memset(rec, 0, keep->value.size());
            return TRUE;
        }
        if (!complexOwnsNothing_(rec, root))
            return freeComplex(rec, root);
        std::memset(rec, 0, repeatStructSize(root));
        return TRUE;
    }
    if (!xdrIsMemDecode_(xdrs))
        return xdr_complex(xdrs, rec, root);
    // The engine's decode reads the record's bytes in order and checks each
    // length against what is left: the bytes that once gave a record give
    // the same record wherever they come again.
    if (complexTakeKeptBytes_(xdrs, keep)) {
        std::memcpy(rec, keep->value.data(), keep->value.size());
        return TRUE;
    }
    const char *start = static_cast<const char *>(xdrs->x_private);
    if (!xdr_complex(xdrs, rec, root))
        return FALSE;
    if (complexOwnsNothing_(rec, root)) {
        const char *end = static_cast<const char *>(xdrs->x_private);
        const auto *bytes = static_cast<const char *>(rec);
        try {
            keep->bytes.assign(start, end);
            keep->value.assign(bytes, bytes + repeatStructSize(root));
        } catch (...) {
            keep->bytes.clear();
        }
    }
    return TRUE;
}
