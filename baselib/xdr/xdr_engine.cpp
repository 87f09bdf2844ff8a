// Descriptor-driven XDR engine.
//
// Wire form: a metadata block (entry count; per type its index, field count
// and {field id, wire code, referenced type index} triples), one block per
// object (number, type index, element count, byte size S, the elements,
// filler up to S), and an end block of four words of -1.
#include "baselib/xdr/xdr_engine.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"

namespace {

// ---- Primitive codecs ----

bool_t codecInt(XDR *xdrs, void *v) {
    return xdrInt_(xdrs, static_cast<int *>(v));
}

// A 32-bit value as two words, value and sign extension; decode keeps the
// low word.
bool_t codecLong(XDR *xdrs, void *v) {
    // The stored int is widened with its sign before the pair codec writes it low half first: -5
    // travels as FFFFFFFB, FFFFFFFF, while 5 travels as 00000005, 00000000. On decode the high
    // word is read and dropped, so a value outside 32 bits comes back as its low 32 bits rather
    // than failing.
    auto *p = static_cast<std::int32_t *>(v);
    std::int64_t wide = *p;
    if (!xdr_int64Pair(xdrs, &wide))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        *p = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
    return TRUE;
}

bool_t codecString(XDR *xdrs, void *v) {
    return xdr_VAR_string(xdrs, static_cast<char **>(v));
}
// Writes one 4-byte word although the table gives this type 8 wire bytes. As a structure field the
// other 4 are filler from encodeFixed, passed over by skipTo on decode; in a plain array of times
// the words stand back to back and the filler comes once, at the end of the object.
bool_t codecTime(XDR *xdrs, void *v) {
    return xdr_time_t(xdrs, static_cast<time_t *>(v));
}
bool_t codecFloat(XDR *xdrs, void *v) {
    return xdr_float(xdrs, static_cast<float *>(v));
}
bool_t codecOpaque(XDR *xdrs, void *v) {
    return xdr_OPAQUEDATA_(xdrs, static_cast<opaqueData *>(v));
}
bool_t codecDouble(XDR *xdrs, void *v) {
    return xdr_double(xdrs, static_cast<double *>(v));
}
// Routines for the xtree_t row, installed at run time by setXtreeFieldRoutines. The table row
// points at the wrappers codecXtree and sizeXtree, so the row itself stays constant. Until a codec
// is installed, encoding or decoding such a field returns FALSE and its size counts as 0.
std::atomic<bool_t (*)(XDR *, void *)> xtreeCodec{nullptr};
std::atomic<int (*)(const void *)> xtreeSize{nullptr};

bool_t codecXtree(XDR *xdrs, void *v) {
    auto codec = xtreeCodec.load();
    return codec != nullptr ? codec(xdrs, v) : FALSE;
}

// Gets the address of the char pointer, not the text, as the size functions in the table do: they
// are handed the field's address inside the record.
int sizeString(const void *v) {
    return xdrsize_VAR_string(*static_cast<char *const *>(v));
}
int sizeOpaque(const void *v) {
    return xdrsize_OPAQUEDATA_(static_cast<const opaqueData *>(v));
}
int sizeXtree(const void *v) {
    auto size = xtreeSize.load();
    return size != nullptr ? size(v) : 0;
}

// Serves the "long" row too, because that type is also a 4-byte int in memory and is 8 bytes wide
// on the wire alone.
cJSON *jsonInt(const void *v) {
    return cJSON_CreateNumber(*static_cast<const int *>(v));
}
// A null text yields no JSON value. structJson then leaves the member out of its object, while
// inside an array the gap is filled with a JSON null so that later elements keep their positions.
cJSON *jsonString(const void *v) {
    const char *text = *static_cast<char *const *>(v);
    return text == nullptr ? nullptr : cJSON_CreateString(text);
}
cJSON *jsonTime(const void *v) {
    return cJSON_CreateNumber(static_cast<double>(*static_cast<const time_t *>(v)));
}
cJSON *jsonFloat(const void *v) {
    return cJSON_CreateNumber(*static_cast<const float *>(v));
}
cJSON *jsonDouble(const void *v) {
    return cJSON_CreateNumber(*static_cast<const double *>(v));
}

// The table below gives the in-memory sizes of these types as plain numbers, and the engine uses
// them as array strides and allocation sizes. A change of layout must stop the build here instead
// of shifting elements.
static_assert(sizeof(opaqueData) == 16);
static_assert(sizeof(char *) == 8);

// Padded size of an XDR opaque block.
std::uint64_t xdrEnginePadded(std::uint32_t n) {
    // Widened to 64 bits before rounding up, so a length near the top of the range cannot wrap to
    // a small one: 5 gives 8, and 4294967293 gives 4294967296 where 32-bit arithmetic would give 0
    // and pass the check against the bytes left.
    return (std::uint64_t{n} + 3u) & ~std::uint64_t{3};
}

// The thread's storage of the working tables of a decode and of a release
// (type entries, object maps, walk stacks): kept from one record to the
// next, so that a reader of many records does not call the allocator for
// them once warm.
std::pmr::memory_resource *scratch() {
    // The pool takes no lock, so containers built on it must stay on the thread that made them and
    // must not outlive that thread.
    thread_local std::pmr::unsynchronized_pool_resource pool;
    return &pool;
}

// The storage of the metadata a decode keeps of each root: the heap, so
// that it does not hold chunks of the pool the working tables come and go
// in.  It is taken when a root is first met or its sender changes.
std::pmr::memory_resource *keptStore() {
    return std::pmr::new_delete_resource();
}

}  // namespace

// Indexed by the FTI_ constants, so the row order must follow them. The columns are name, size in
// memory, codec, size on the wire, size function for variable values, and JSON conversion. The
// address of a row serves as the identity of its type throughout the engine, so rows are compared
// by pointer. char_array has no codec because its capacity comes from the field; callers go to
// xdr_CHAR_ARRAY instead. A size function also marks a type whose values own memory, which is what
// freeObjectFields looks for.
const fieldTypeInfo fieldTypeTable[FTI_COUNT] = {
    {"int", 4, codecInt, 4, nullptr, jsonInt},
    {"long", 4, codecLong, 8, nullptr, jsonInt},
    {"string", 8, codecString, FIELDWIRE_VARIABLE, sizeString, jsonString},
    {"char_array", 1024, nullptr, FIELDWIRE_CHARARRAY, nullptr, nullptr},
    {"time_t", 8, codecTime, 8, nullptr, jsonTime},
    {"float", 4, codecFloat, 8, nullptr, jsonFloat},
    {"opaque", 16, codecOpaque, FIELDWIRE_VARIABLE, sizeOpaque, nullptr},
    {"double", 8, codecDouble, 8, nullptr, jsonDouble},
    {"xtree_t", 88, codecXtree, FIELDWIRE_VARIABLE, sizeXtree, nullptr},
};

// The two pointers are stored one after the other, not as a pair, so they belong in place before a
// record with an xtree_t field is sized, coded or freed.
void setXtreeFieldRoutines(bool_t (*codec)(XDR *xdrs, void *value),
                           int (*sizeFn)(const void *value)) {
    xtreeCodec.store(codec);
    xtreeSize.store(sizeFn);
}

const fieldTypeInfo *fieldTypeOf(int id) {
    return id >= 0 && id < FTI_COUNT ? &fieldTypeTable[id] : nullptr;
}

// ---- Variable primitive codecs ----

bool_t xdr_VAR_string(XDR *xdrs, char **text) {
    // Codec for a text that may be absent. Null travels as the length -1 and an empty text as the
    // length 0, so the receiver can tell them apart, which a standard XDR string cannot do.
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (*text == nullptr) {
                int absent = -1;
                return xdrInt_(xdrs, &absent);
            }
            // The limit keeps the length word within a signed int. A longer text would read back
            // as a negative length, where -1 already means absent.
            if (!xdr_string(xdrs, text, INT_MAX)) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_VAR_string", "xdr_string");
                return FALSE;
            }
            return TRUE;
        case XDR_DECODE: {
            *text = nullptr;
            // The length is read once to look for -1, then the stream goes back to this position,
            // because xdrStrMax_ expects to read the length word itself.
            u_int pos = xdrGetPos_(xdrs);
            int n = 0;
            if (!xdrInt_(xdrs, &n))
                return FALSE;
            if (n == -1)
                return TRUE;
            // Negative lengths other than -1 are refused, and so is a length whose padded bytes
            // exceed what the stream still holds; both tests come before xdrStrMax_ allocates.
            // With 6 bytes left, a length of 5 fails, as it needs 8.
            if (n < 0 || xdrEnginePadded(static_cast<std::uint32_t>(n)) > xdrBytesLeft_(xdrs) ||
                !xdrSetPos_(xdrs, pos) || !xdrStrMax_(xdrs, text, static_cast<std::uint32_t>(n))) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_VAR_string", "xdr_string");
                return FALSE;
            }
            return TRUE;
        }
        case XDR_FREE:
            // Cleared after the release, so freeing the same field again finds a null pointer and
            // not the old text.
            poolFree(*text);
            *text = nullptr;
            return TRUE;
    }
    return FALSE;
}

// An upper bound that encoders fill up to, not the exact size. Length 5 gives 4 + 8 = 12, which is
// what it takes; length 3 gives 4 + 8 = 12 although 8 bytes are written. It is exact or 4 too
// high, so the encoded text fits. A null text takes just its -1 word.
int xdrsize_VAR_string(const char *text) {
    if (text == nullptr)
        return 4;
    return static_cast<int>(((strlen(text) + 1) & ~static_cast<size_t>(3)) + 8);
}

bool_t xdr_OPAQUEDATA_(XDR *xdrs, opaqueData *od) {
    if (xdrs == nullptr || od == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (!xdrInt_(xdrs, &od->count))
                return FALSE;
            // A positive count without data fails, but by then the count word is already in the
            // stream, so the caller must discard the output. A count of 0 or below is written as
            // it stands, with no bytes after it.
            if (od->count > 0 && (od->data == nullptr ||
                                  !xdr_opaque(xdrs, od->data, static_cast<u_int>(od->count)))) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_OPAQUEDATA_", "xdr_opaque");
                return FALSE;
            }
            return TRUE;
        case XDR_DECODE:
            // Cleared before anything can fail, so a caller that frees the value after a failed
            // decode does not release a stale pointer.
            od->data = nullptr;
            if (!xdrInt_(xdrs, &od->count))
                return FALSE;
            if (od->count <= 0)
                return TRUE;
            // The claimed count is held against the bytes left before calloc, so a short message
            // cannot ask for a huge block.
            if (xdrEnginePadded(static_cast<std::uint32_t>(od->count)) > xdrBytesLeft_(xdrs)) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_OPAQUEDATA_", "xdr_opaque");
                // Count and data are reset together on the failure paths, so no later size or
                // encode call sees a positive count without a block.
                od->count = 0;
                return FALSE;
            }
            od->data = static_cast<char *>(calloc(static_cast<size_t>(od->count), 1));
            if (od->data == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_OPAQUEDATA_", "calloc");
                od->count = 0;
                return FALSE;
            }
            if (!xdr_opaque(xdrs, od->data, static_cast<u_int>(od->count))) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_OPAQUEDATA_", "xdr_opaque");
                free(od->data);
                od->data = nullptr;
                od->count = 0;
                return FALSE;
            }
            return TRUE;
        case XDR_FREE:
            // Uses free because the decode above took the block from calloc, unlike the texts of
            // xdr_VAR_string, which go back through poolFree. Data placed in the field by hand
            // must therefore come from the C allocator.
            free(od->data);
            od->data = nullptr;
            od->count = 0;
            return TRUE;
    }
    return FALSE;
}

// Counts four bytes for each data byte plus 8: a count of 3 gives 20 although 8 bytes are written.
// The surplus goes out as filler. It is part of the size a sender announces, so encoder and sizing
// must keep using the same formula.
int xdrsize_OPAQUEDATA_(const opaqueData *od) {
    if (od == nullptr || od->count <= 0)
        return 8;
    return 4 * od->count + 8;
}

bool_t xdr_CHAR_ARRAY(XDR *xdrs, char *array, int capacity) {
    if (xdrs == nullptr || array == nullptr || capacity <= 0)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE: {
            // The scan stops at capacity, so an array filled to its last byte without a terminator
            // is still encoded without reading beyond it. The receiver needs a capacity above the
            // text's length, since its decode keeps a byte for the terminator.
            u_int len = static_cast<u_int>(strnlen(array, static_cast<size_t>(capacity)));
            // Length word plus padded bytes is the same form as an XDR string, which is why the
            // decode below can use the fixed string reader.
            if (!xdrU32_(xdrs, &len) || (len > 0 && !xdr_opaque(xdrs, array, len))) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_CHAR_ARRAY", "xdr_string");
                return FALSE;
            }
            return TRUE;
        }
        case XDR_DECODE:
            // The text must fit with its terminator; a longer one is refused.
            if (!xdrDecodeFixedStr_(xdrs, array, static_cast<std::size_t>(capacity))) {
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_CHAR_ARRAY", "xdr_string");
                return FALSE;
            }
            return TRUE;
        case XDR_FREE:
            // The characters live inside the record itself, so there is nothing to release.
            return TRUE;
    }
    return FALSE;
}

// ---- Descriptor helpers ----

namespace {

// A kind of 0 or more marks an array field and is at the same time the id of the row that holds
// its element count. FIELDTYPE_PTR marks a pointer to one object.
bool isRef(const STRUCTINFO *row) {
    return row->kind == FIELDTYPE_PTR || row->kind >= 0;
}

// The END row carries the size of the whole structure as its offset, so a descriptor must set it
// to the sizeof of the record; it becomes the stride of arrays and the length cleared on release.
int structSize(const STRUCTINFO *st) {
    const STRUCTINFO *r = st;
    while (r->kind != FIELDTYPE_END) r++;
    return r->offset;
}

// The distance to the next row's offset: an array at 16 followed by a field at 80 has a capacity
// of 64. This needs rows in offset order and no undescribed member right after the array; the END
// row bounds the last field.
int capacityOf(const STRUCTINFO *row) {
    return (row + 1)->offset - row->offset;
}

// Codes: 4 for references, -3 for a character array, -2 for a string, -1 for other variable
// values, else the fixed wire size. The string test must precede the size function test, since the
// string row has a size function too and would otherwise become -1, which puts an extra size word
// in front of the value.
int wireCodeOf(const STRUCTINFO *row) {
    if (row->kind != FIELDTYPE_ELEM)
        return 4;
    const fieldTypeInfo *t = row->type;
    if (t->wireSize == FIELDWIRE_CHARARRAY)
        return -3;
    if (t == &fieldTypeTable[FTI_STRING])
        return -2;
    if (t->sizeFn != nullptr)
        return -1;
    return t->wireSize;
}

const STRUCTINFO *rowById(const STRUCTINFO *st, int id) {
    for (const STRUCTINFO *r = st; r->kind != FIELDTYPE_END; r++)
        if (r->id == id)
            return r;
    return nullptr;
}

// A type of the metadata: a structure or a primitive.
struct TypeEntry {
    // One of st and prim is set. ids, wire and refs run in parallel, one entry for each row of the
    // structure, and stay empty for a primitive, which is also how a receiver recognises one.
    const STRUCTINFO *st = nullptr;
    const fieldTypeInfo *prim = nullptr;
    std::vector<int> ids, wire, refs;
};

struct Meta {
    // The position here is the type index used on the wire. The root is added first and so has
    // index 0, which decoders rely on when they bind it.
    std::vector<TypeEntry> entries;
    std::unordered_map<const void *, int> indexOf;  // descriptor or primitive row
};

// Registers every type reachable from root, depth first in row order.
bool buildMeta(const STRUCTINFO *root, Meta &meta) {
    if (root == nullptr)
        return false;
    std::map<std::string, int> registry;
    // Types are told apart by the address of their descriptor or table row, not by content. Two
    // descriptors with equal rows become two types, and the s: and p: prefixes keep structures and
    // primitives in separate key ranges.
    auto keyOf = [](const STRUCTINFO *st, const fieldTypeInfo *prim) {
        char key[64];
        if (st != nullptr)
            snprintf(key, sizeof key, "s:%p", static_cast<const void *>(st));
        else
            snprintf(key, sizeof key, "p:%p", static_cast<const void *>(prim));
        return std::string(key);
    };
    auto add = [&](const STRUCTINFO *st, const fieldTypeInfo *prim) {
        // The candidate index is the current number of entries and is used only if the key is new,
        // so the map value and the position of the entry pushed below agree. The result tells the
        // walk whether this structure still has to be visited, which is what ends it on
        // self-referencing types.
        auto [it, isNew] = registry.emplace(keyOf(st, prim), static_cast<int>(meta.entries.size()));
        if (isNew) {
            TypeEntry e;
            e.st = st;
            e.prim = prim;
            meta.entries.push_back(e);
            meta.indexOf[st != nullptr ? static_cast<const void *>(st) : prim] = it->second;
        }
        return isNew;
    };
    add(root, nullptr);
    // Depth first: a newly met structure is walked before the rest of its
    // parent's rows.
    struct Frame {
        const STRUCTINFO *row;
    };
    std::vector<Frame> stack{{root}};
    while (!stack.empty()) {
        const STRUCTINFO *row = stack.back().row;
        if (row->kind == FIELDTYPE_END) {
            stack.pop_back();
            continue;
        }
        // The cursor moves on before a nested structure is pushed: push_back may move the frames,
        // and on return the walk must continue with the row after this one.
        stack.back().row++;
        if (row->kind == FIELDTYPE_ELEM) {
            if (row->type == nullptr) {
                logMessage(LOG_DEBUG,
                           "%s: field <%s> of type FIELDTYPE_ELEM must reference a primitive, and "
                           "not reference STRUCTINFO",
                           "createMetadata", row->name != nullptr ? row->name : "");
                return false;
            }
            continue;
        }
        if (row->kind < FIELDTYPE_PTR)
            return false;
        // A reference names either a primitive or a nested structure. Both or neither is refused,
        // because later code picks the element type by testing just one of the two.
        if ((row->type == nullptr) == (row->nested == nullptr))
            return false;
        if (row->type != nullptr) {
            add(nullptr, row->type);
        } else if (add(row->nested, nullptr)) {
            stack.push_back({row->nested});
        }
    }
    // Filled in a second pass, since a row may refer to a type that is registered later or to the
    // structure it belongs to. By now indexOf holds each referenced type, so at() does not throw.
    for (TypeEntry &e : meta.entries) {
        if (e.st == nullptr)
            continue;
        for (const STRUCTINFO *r = e.st; r->kind != FIELDTYPE_END; r++) {
            e.ids.push_back(r->id);
            e.wire.push_back(wireCodeOf(r));
            if (isRef(r))
                e.refs.push_back(meta.indexOf.at(r->type != nullptr
                                                     ? static_cast<const void *>(r->type)
                                                     : static_cast<const void *>(r->nested)));
            else
                e.refs.push_back(-1);
        }
    }
    return true;
}

// 4 bytes for the entry count, 8 for the index and field count of each type, and 12 for each
// field's triple. One structure with three plain fields takes 4 + 8 + 36 = 48.
int metaBytes(const Meta &meta) {
    int total = 4;
    for (const TypeEntry &e : meta.entries) total += 8 + 12 * static_cast<int>(e.ids.size());
    return total;
}

}  // namespace

int createMetadata(const STRUCTINFO *root, int *count, complexMeta **entries) {
    if (count == nullptr || entries == nullptr)
        return -1;
    *count = 0;
    *entries = nullptr;
    // Builds the same tables as the encoder and copies them into plain arrays that the caller
    // returns through freeComplexMeta_. The outputs are set at the very end, so a failure leaves
    // them at 0 and null; exceptions from the containers become -1.
    try {
        Meta meta;
        if (!buildMeta(root, meta))
            return -1;
        int n = static_cast<int>(meta.entries.size());
        auto *out = static_cast<complexMeta *>(calloc(static_cast<size_t>(n), sizeof(complexMeta)));
        if (out == nullptr)
            return -1;
        for (int i = 0; i < n; i++) {
            const TypeEntry &e = meta.entries[i];
            complexMeta &m = out[i];
            m.index = i;
            m.fieldCount = static_cast<int>(e.ids.size());
            m.st = e.st;
            m.prim = e.prim;
            // Primitives keep null arrays, as calloc left them.
            if (m.fieldCount == 0)
                continue;
            size_t bytes = sizeof(int) * static_cast<size_t>(m.fieldCount);
            m.ids = static_cast<int *>(malloc(bytes));
            m.wireCodes = static_cast<int *>(malloc(bytes));
            m.refs = static_cast<int *>(malloc(bytes));
            if (m.ids == nullptr || m.wireCodes == nullptr || m.refs == nullptr) {
                // Entries not reached yet are still zero from calloc, so the normal release
                // routine can run over the whole half-filled array.
                freeComplexMeta_(n, out);
                return -1;
            }
            memcpy(m.ids, e.ids.data(), bytes);
            memcpy(m.wireCodes, e.wire.data(), bytes);
            memcpy(m.refs, e.refs.data(), bytes);
        }
        *count = n;
        *entries = out;
        return 0;
    } catch (...) {
        return -1;
    }
}

void freeComplexMeta_(int count, complexMeta *entries) {
    if (entries == nullptr)
        return;
    for (int i = 0; i < count; i++) {
        free(entries[i].ids);
        free(entries[i].wireCodes);
        free(entries[i].refs);
    }
    free(entries);
}

int xdrsize_complexMeta_(int count, const complexMeta *entries) {
    int total = 4;
    for (int i = 0; i < count && entries != nullptr; i++) total += 8 + 12 * entries[i].fieldCount;
    return total;
}

int complexArrayCount_(const STRUCTINFO *rows, const STRUCTINFO *row, const void *rec) {
    if (rows == nullptr || row == nullptr || rec == nullptr || row->kind < 0)
        return -1;
    // The array row's kind is looked up as a field id: kind 3 means the count is in the field with
    // id 3. That field must be a plain int of the same structure, otherwise the result is -1.
    const STRUCTINFO *count = rowById(rows, row->kind);
    if (count == nullptr || count->kind != FIELDTYPE_ELEM ||
        count->type != &fieldTypeTable[FTI_INT])
        return -1;
    int value;
    // Copied out unchecked, so a negative count in the record is returned as such; callers treat
    // any result below 0 as a bad count.
    memcpy(&value, static_cast<const char *>(rec) + count->offset, sizeof value);
    return value;
}

// ---- Object table ----

namespace {

// An object is one allocation holding count elements of one type, either a structure (st) or a
// primitive (prim). Its index in the table is the number pointers are replaced with on the wire.
struct ObjEntry {
    void *mem;
    const STRUCTINFO *st;
    const fieldTypeInfo *prim;
    int count;
    std::int64_t bytes;  // S, -1 until computed
};

int memSizeOf(const ObjEntry &o) {
    return o.st != nullptr ? structSize(o.st) : o.prim->size;
}

}  // namespace

// Maps memory addresses to object numbers while a record graph is walked. Encoding uses the
// numbers in place of pointers, release uses the list to free each block once, and complexIsTree_
// compares refs with the number of objects. The table does not own the objects; it describes them
// and is valid while the record stays unchanged.
struct complexObjTable {
    explicit complexObjTable(std::pmr::memory_resource *res = std::pmr::new_delete_resource())
        : objs(res), byAddr(res) {}
    std::pmr::vector<ObjEntry> objs;  // by number
    // Numbers by memory once there are more objects than a scan finds
    // quickly (a record is mostly its root and a handful more).
    std::pmr::unordered_map<const void *, int> byAddr;
    // Counts a target again when it has been met before, unlike objs, which holds it once. The
    // difference between the two reveals shared objects and cycles.
    std::int64_t refs = 0;  // pointer and array fields met that point somewhere

    static constexpr std::size_t kScan = 8;
    // The number of the object at mem, or -1.
    int numberOf(const void *mem) const {
        // Up to 8 objects byAddr is empty and must not be consulted; the scan and the hash lookup
        // switch at the same size as add() does.
        if (objs.size() <= kScan) {
            for (std::size_t i = 0; i < objs.size(); i++)
                if (objs[i].mem == mem)
                    return static_cast<int>(i);
            return -1;
        }
        auto it = byAddr.find(mem);
        return it == byAddr.end() ? -1 : it->second;
    }
    // Adds an object whose memory is not in the table yet.
    void add(const ObjEntry &o) {
        objs.push_back(o);
        // The ninth object fills the index with all nine at once; later ones are added singly. An
        // address entered twice would make the map give the later number and the scan the earlier,
        // so callers check numberOf first.
        if (objs.size() == kScan + 1) {
            for (std::size_t i = 0; i < objs.size(); i++) byAddr[objs[i].mem] = static_cast<int>(i);
        } else if (objs.size() > kScan + 1) {
            byAddr[o.mem] = static_cast<int>(objs.size() - 1);
        }
    }
};

namespace {

// Collects every object reachable from rec, numbering them depth first in
// row order.  Lenient collection (for freeing) takes a bad count as 0.
bool collect(void *rec, const STRUCTINFO *root, complexObjTable &table, bool lenient) {
    // The record itself is object 0 with one element. Encoders and decoders depend on that number
    // for the root.
    table.add({rec, root, nullptr, 1, -1});
    struct Frame {
        int obj;
        int elem;
        const STRUCTINFO *row;
    };
    std::pmr::vector<Frame> stack(table.objs.get_allocator());
    stack.push_back({0, 0, root});
    while (!stack.empty()) {
        Frame &f = stack.back();
        // A copy, not a reference, because table.add below can move the vector while these values
        // are still needed.
        const ObjEntry o = table.objs[f.obj];
        if (o.st == nullptr || f.elem >= o.count) {
            stack.pop_back();
            continue;
        }
        if (f.row->kind == FIELDTYPE_END) {
            f.elem++;
            f.row = o.st;
            continue;
        }
        // The cursor advances while f is still valid; the push at the end of the loop may move the
        // frames, and nothing uses f after it.
        const STRUCTINFO *row = f.row++;
        if (!isRef(row))
            continue;
        char *base = static_cast<char *>(o.mem) + static_cast<size_t>(f.elem) * structSize(o.st);
        void *target;
        memcpy(&target, base + row->offset, sizeof target);
        // Counted before the test for known objects, so repeated references show up in refs.
        if (target != nullptr)
            table.refs++;
        // An object already numbered is not walked again, which ends cycles. The first reference
        // to reach an object also fixes its type and element count; a later one with a different
        // count changes nothing.
        if (target == nullptr || table.numberOf(target) >= 0)
            continue;
        int count = row->kind == FIELDTYPE_PTR ? 1 : complexArrayCount_(o.st, row, base);
        if (count < 0) {
            if (!lenient)
                return false;
            // With a count of 0 the block is still listed, and so can be freed, but none of its
            // elements are visited.
            count = 0;
        }
        int number = static_cast<int>(table.objs.size());
        table.add({target, row->type == nullptr ? row->nested : nullptr, row->type, count, -1});
        if (row->type == nullptr)
            stack.push_back({number, 0, row->nested});
    }
    return true;
}

// Byte size on the wire of one structure field.
std::int64_t fieldBytes(const STRUCTINFO *row, const char *base) {
    const void *field = base + row->offset;
    switch (wireCodeOf(row)) {
        case -1:
            // The extra 4 bytes are the size word that encodeObject puts in front of a variable
            // value.
            return std::int64_t{row->type->sizeFn(field)} + 4;
        case -2: {
            const char *text = *static_cast<char *const *>(field);
            // One length word plus the padded text, or 4 too many when the length is a multiple of
            // 4: length 5 gives 4 + 8 = 12 exactly, length 4 gives 12 while 8 are written. The
            // surplus becomes filler at the end of the object, not after the string.
            return text == nullptr ? 4 : static_cast<std::int64_t>(strlen(text) & ~size_t{3}) + 8;
        }
        case -3:
            // The full capacity is reserved whatever the text's length; the 16 extra bytes cover
            // the length word and the padding.
            return std::int64_t{capacityOf(row)} + 16;
        default:
            return wireCodeOf(row);
    }
}

std::int64_t objectBytes(const ObjEntry &o) {
    std::int64_t total = 0;
    int size = memSizeOf(o);
    for (int e = 0; e < o.count; e++) {
        const char *base = static_cast<const char *>(o.mem) + static_cast<size_t>(e) * size;
        if (o.prim != nullptr) {
            // Elements of a primitive array carry no size word of their own, so unlike fieldBytes
            // nothing is added to the size function's result.
            if (o.prim->sizeFn != nullptr)
                total += o.prim->sizeFn(base);
            else if (o.prim->wireSize == FIELDWIRE_CHARARRAY)
                total += o.prim->size + 16;
            else
                total += o.prim->wireSize;
            continue;
        }
        for (const STRUCTINFO *r = o.st; r->kind != FIELDTYPE_END; r++)
            total += fieldBytes(r, base);
    }
    return total;
}

void sizeObjects(complexObjTable &table) {
    // Objects already measured are left alone, so a table from xdrsize_complex2 is not measured
    // twice. The record must therefore not change between sizing and encoding.
    for (ObjEntry &o : table.objs)
        if (o.bytes < 0)
            o.bytes = objectBytes(o);
}

// Releases what the ELEM fields of an object's elements own.
void freeObjectFields(const ObjEntry &o) {
    // A stream with just its operation set is enough, since the codecs touch no buffer when
    // freeing. Only types with a size function own memory. Pointer and array fields are not
    // followed here: their targets are objects of the table and are released on their own.
    XDR fx{};
    fx.x_op = XDR_FREE;
    int size = memSizeOf(o);
    for (int e = 0; e < o.count && o.mem != nullptr; e++) {
        char *base = static_cast<char *>(o.mem) + static_cast<size_t>(e) * size;
        if (o.prim != nullptr) {
            if (o.prim->codec != nullptr && o.prim->sizeFn != nullptr)
                o.prim->codec(&fx, base);
            continue;
        }
        for (const STRUCTINFO *r = o.st; r->kind != FIELDTYPE_END; r++)
            if (r->kind == FIELDTYPE_ELEM && r->type->codec != nullptr &&
                r->type->sizeFn != nullptr)
                r->type->codec(&fx, base + r->offset);
    }
}

// True when no pointer or array field of the structure at rec is set.
bool pointsNowhere(const void *rec, const STRUCTINFO *st) {
    // Lets freeComplex skip the object table for a record that stands alone.
    for (const STRUCTINFO *r = st; r->kind != FIELDTYPE_END; r++) {
        if (!isRef(r))
            continue;
        void *target;
        memcpy(&target, static_cast<const char *>(rec) + r->offset, sizeof target);
        if (target != nullptr)
            return false;
    }
    return true;
}

// Releases every object of the table; the root is cleared, not freed.
void releaseObjects(const complexObjTable &table, void *root, int rootSize) {
    // The table was completed before the first release, so no freed block is read to find another.
    // An object's fields go before its own memory, as their pointers live inside it.
    for (const ObjEntry &o : table.objs) {
        freeObjectFields(o);
        if (o.mem != root)
            poolFree(o.mem);
    }
    // The root belongs to the caller and stays allocated; zeroing it removes the pointers to the
    // blocks just freed, so a second release finds nothing.
    memset(root, 0, static_cast<size_t>(rootSize));
}

// ---- Encoding ----

bool putFiller(XDR *xdrs, std::int64_t n) {
    static const char zeros[256] = {};
    // Written in pieces of at most 256 bytes: 600 goes out as 256, 256 and 88. A negative n skips
    // the loop and fails at the end, so a caller that overran its size gets an error.
    while (n > 0) {
        u_int chunk = n > 256 ? 256u : static_cast<u_int>(n);
        if (!XDR_PUTBYTES(xdrs, zeros, chunk))
            return false;
        n -= chunk;
    }
    return n == 0;
}

// Runs a codec and fills up to size bytes after the start.
bool encodeFixed(XDR *xdrs, bool_t (*codec)(XDR *, void *), void *value, std::int64_t size) {
    u_int start = xdrGetPos_(xdrs);
    if (!codec(xdrs, value))
        return false;
    // Position arithmetic tells how much the codec wrote. For a float field of size 8, used is 4
    // and 4 zero bytes follow. A codec that wrote more than the announced size fails, since a
    // reader steps over the field by that size.
    std::int64_t used = xdrGetPos_(xdrs) - start;
    return used <= size && putFiller(xdrs, size - used);
}

bool encodeObject(XDR *xdrs, const ObjEntry &o, const complexObjTable &table) {
    int size = memSizeOf(o);
    for (int e = 0; e < o.count; e++) {
        char *base = static_cast<char *>(o.mem) + static_cast<size_t>(e) * size;
        if (o.prim != nullptr) {
            // Elements follow one another without filler; encodeComplex fills once up to S after
            // the last one.
            bool ok = o.prim->codec != nullptr ? o.prim->codec(xdrs, base)
                                               : xdr_CHAR_ARRAY(xdrs, base, o.prim->size);
            if (!ok)
                return false;
            continue;
        }
        for (const STRUCTINFO *r = o.st; r->kind != FIELDTYPE_END; r++) {
            void *field = base + r->offset;
            int wc = wireCodeOf(r);
            bool ok;
            if (isRef(r)) {
                void *target;
                // The address is replaced by the target's object number, or -1 for null.
                memcpy(&target, field, sizeof target);
                int number = target == nullptr ? -1 : table.numberOf(target);
                if (target != nullptr && number < 0)
                    throw std::out_of_range("complexObjTable");
                ok = xdrInt_(xdrs, &number);
            } else if (wc == -3) {
                ok = xdr_CHAR_ARRAY(xdrs, static_cast<char *>(field), capacityOf(r));
            } else if (wc == -2) {
                ok = xdr_VAR_string(xdrs, static_cast<char **>(field));
            } else if (wc == -1) {
                int bytes = r->type->sizeFn(field);
                // The size word goes first, so a receiver that does not know the field can step
                // over it.
                ok = xdrInt_(xdrs, &bytes) && encodeFixed(xdrs, r->type->codec, field, bytes);
            } else {
                ok = encodeFixed(xdrs, r->type->codec, field, wc);
            }
            if (!ok)
                return false;
        }
    }
    return true;
}

bool encodeComplex(XDR *xdrs, void *rec, const STRUCTINFO *root, complexObjTable *given) {
    Meta meta;
    if (!buildMeta(root, meta)) {
        logMessage(LOG_WARNING, "%s: %s() failed.", "xdr_complex3", "createMetadata");
        return false;
    }
    complexObjTable own;
    complexObjTable *table = given;
    // A table from an earlier sizing call is used if its object 0 is this very record. Anything
    // else, an empty table included, is ignored and the graph is walked again. A negative array
    // count makes that walk fail before a word is written.
    if (table == nullptr || table->objs.empty() || table->objs[0].mem != rec) {
        if (!collect(rec, root, own, false))
            return false;
        table = &own;
    }
    // Sizes are needed first, because each object's header announces S ahead of its elements.
    sizeObjects(*table);

    int n = static_cast<int>(meta.entries.size());
    if (!xdrInt_(xdrs, &n))
        return false;
    for (int i = 0; i < n; i++) {
        TypeEntry &e = meta.entries[i];
        int fields = static_cast<int>(e.ids.size());
        if (!xdrInt_(xdrs, &i) || !xdrInt_(xdrs, &fields))
            return false;
        for (int j = 0; j < fields; j++)
            if (!xdrInt_(xdrs, &e.ids[j]) || !xdrInt_(xdrs, &e.wire[j]) ||
                !xdrInt_(xdrs, &e.refs[j]))
                return false;
    }
    for (size_t number = 0; number < table->objs.size(); number++) {
        const ObjEntry &o = table->objs[number];
        // An object without bytes (a set array pointer with count 0) cannot
        // travel.
        if (o.bytes <= 0 || o.bytes > INT_MAX)
            return false;
        // Number, type index, element count and S, in the order readBlockHead reads them back.
        int head[4] = {static_cast<int>(number),
                       meta.indexOf.at(o.st != nullptr ? static_cast<const void *>(o.st) : o.prim),
                       o.count, static_cast<int>(o.bytes)};
        for (int &w : head)
            if (!xdrInt_(xdrs, &w))
                return false;
        u_int start = xdrGetPos_(xdrs);
        if (!encodeObject(xdrs, o, *table))
            return false;
        // The sizes are upper bounds, so a remainder is normal and is zero-filled; writing more
        // than S is refused because the reader finds the next object by S.
        std::int64_t used = xdrGetPos_(xdrs) - start;
        if (used > o.bytes || !putFiller(xdrs, o.bytes - used))
            return false;
    }
    int end = -1;
    for (int i = 0; i < 4; i++)
        if (!xdrInt_(xdrs, &end))
            return false;
    return true;
}

// ---- Decoding ----

struct WireEntry {
    // One type as the sender describes it, together with what the receiver makes of it. readMeta
    // fills the first part and bindTypes the rest. ids, wire, refs, rows and mine run in parallel
    // by wire field; a null row means the receiver does not know that field.
    bool present = false;
    std::pmr::vector<int> ids{keptStore()}, wire{keptStore()}, refs{keptStore()};
    const STRUCTINFO *st = nullptr;  // receiver binding
    const fieldTypeInfo *prim = nullptr;
    std::pmr::vector<const STRUCTINFO *> rows{keptStore()};  // receiver row per wire field
    // Per wire field: the receiver's row takes the value as it travels.
    std::pmr::vector<unsigned char> mine{keptStore()};
    int elemSize = 0;          // bytes of one receiver element; 0 when unbound
    std::int64_t minElem = 0;  // least wire bytes of one sender element
};

using WireEntries = std::pmr::vector<WireEntry>;

struct DecodedObj {
    void *mem;
    int typeIndex;
    int count;
};

bool readMeta(XDR *xdrs, WireEntries &entries) {
    int n = 0;
    // An entry takes at least 8 bytes, so a count of 1000 with 100 bytes left is refused before
    // the vector is sized.
    if (!xdrInt_(xdrs, &n) || n < 1 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(n), 8))
        return false;
    entries.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        int index = 0, fields = 0;
        if (!xdrInt_(xdrs, &index) || !xdrInt_(xdrs, &fields))
            return false;
        // Entries may arrive in any order, but an index must be in range and not yet used. As n
        // distinct indexes below n are required, success means each entry has been filled.
        if (index < 0 || index >= n || entries[index].present || fields < 0 ||
            !xdrCountFits_(xdrs, static_cast<std::uint32_t>(fields), 12))
            return false;
        WireEntry &e = entries[index];
        e.present = true;
        e.ids.resize(fields);
        e.wire.resize(fields);
        e.refs.resize(fields);
        for (int j = 0; j < fields; j++) {
            if (!xdrInt_(xdrs, &e.ids[j]) || !xdrInt_(xdrs, &e.wire[j]) ||
                !xdrInt_(xdrs, &e.refs[j]))
                return false;
            // Checked once here so that later code can index entries by refs and take a wire code
            // outside the three negative ones as a byte count.
            if (e.wire[j] < -3 || e.refs[j] < -1 || e.refs[j] >= n)
                return false;
        }
    }
    return true;
}

bool isWirePtr(const WireEntry &e, size_t j) {
    // An int field has wire code 4 as well; the type index in refs is what sets a pointer apart.
    return e.wire[j] == 4 && e.refs[j] != -1;
}

// Least bytes one element of a sender type takes, at least 1.
std::int64_t minElemBytes(const WireEntry &e) {
    // A type without fields is taken as a primitive of one word. Variable fields count 4, their
    // length or size word, so int, string and time_t give 4 + 4 + 8 = 16. The floor of 1 keeps a
    // type whose fields claim 0 bytes from allowing unlimited elements.
    if (e.ids.empty())
        return 4;
    std::int64_t total = 0;
    for (int wc : e.wire) total += wc < 0 ? 4 : wc;
    return total > 0 ? total : 1;
}

// Binds the receiver's types to the sender's entries, starting at the root,
// and works out what the decode of each element needs.
void bindTypes(WireEntries &entries, const STRUCTINFO *root) {
    // Type 0 is the root by convention; other entries are bound as pointer fields known to both
    // sides lead to them.
    entries[0].st = root;
    std::pmr::vector<int> todo(1, 0, scratch());
    while (!todo.empty()) {
        WireEntry &e = entries[todo.back()];
        todo.pop_back();
        e.rows.assign(e.ids.size(), nullptr);
        for (size_t j = 0; j < e.ids.size(); j++) {
            // Fields are matched by id, so the two sides may order them differently or each have
            // some the other lacks.
            const STRUCTINFO *row = rowById(e.st, e.ids[j]);
            e.rows[j] = row;
            if (row == nullptr || !isRef(row) || !isWirePtr(e, j))
                continue;
            WireEntry &target = entries[e.refs[j]];
            // The first binding stands, which also ends the walk on cyclic types. If another row
            // expects a different type for the same entry, decodeField refuses the pointer when it
            // meets one.
            if (target.st != nullptr || target.prim != nullptr)
                continue;
            if (row->type != nullptr) {
                // A sender's type with fields is a structure and is left unbound where the
                // receiver expects a primitive.
                if (target.ids.empty())
                    target.prim = row->type;
            } else {
                target.st = row->nested;
                todo.push_back(e.refs[j]);
            }
        }
    }
    for (WireEntry &e : entries) {
        e.minElem = minElemBytes(e);
        e.elemSize = e.st != nullptr ? structSize(e.st) : e.prim != nullptr ? e.prim->size : 0;
        e.mine.assign(e.ids.size(), 0);
        for (size_t j = 0; j < e.rows.size(); j++) {
            const STRUCTINFO *row = e.rows[j];
            // The value is taken when both sides use the same wire code. An int sent as 4 bytes to
            // a receiver whose field is a long of 8 is skipped, and the field keeps the zero it
            // was given.
            e.mine[j] =
                row != nullptr && row->kind == FIELDTYPE_ELEM && wireCodeOf(row) == e.wire[j];
        }
    }
}

bool bound(const WireEntry &e) {
    return e.st != nullptr || e.prim != nullptr;
}

bool skipTo(XDR *xdrs, u_int start, std::int64_t size) {
    // A field read to its exact end on a memory stream: nothing to move.
    if (xdrIsMemDecode_(xdrs) && size >= 0 &&
        static_cast<std::uint64_t>(static_cast<char *>(xdrs->x_private) - xdrs->x_base) ==
            std::uint64_t{start} + static_cast<std::uint64_t>(size))
        return true;
    // Moves to start plus size wherever the codec stopped, so filler is passed over. A size that
    // ends beyond the buffer fails, and so does a codec that read further than the size allowed.
    if (size < 0 ||
        static_cast<std::uint64_t>(size) > xdrBytesLeft_(xdrs) + (xdrGetPos_(xdrs) - start))
        return false;
    if (xdrGetPos_(xdrs) > start + size)
        return false;
    return xdrSetPos_(xdrs, start + static_cast<u_int>(size));
}

// Skips a string whose length word is next (-1 is an absent text when
// allowAbsent).
bool skipString(XDR *xdrs, bool allowAbsent) {
    int n = 0;
    if (!xdrInt_(xdrs, &n))
        return false;
    // Absent is accepted for wire code -2 and not for -3, matching what xdr_VAR_string and
    // xdr_CHAR_ARRAY accept when they decode.
    if (n == -1 && allowAbsent)
        return true;
    if (n < 0 || xdrEnginePadded(static_cast<std::uint32_t>(n)) > xdrBytesLeft_(xdrs))
        return false;
    return xdrSetPos_(xdrs, xdrGetPos_(xdrs) +
                                static_cast<u_int>(xdrEnginePadded(static_cast<std::uint32_t>(n))));
}

// The metadata of one root as it last came from a memory stream, with its
// entries bound: a reader of many records of one kind reads and binds the
// metadata once, and then only compares the bytes that come with those kept.
struct MetaCache {
    // The exact bytes the entries below were read from. The two must be replaced together, since a
    // match on bytes is taken as proof that the entries apply.
    std::pmr::vector<char> bytes{keptStore()};
    WireEntries entries{keptStore()};
};

// What a decode works with: the sender's entries and the objects decoded.
// The decoded objects in the order met, found by number and by memory: by
// a scan while they are few (a record is mostly its root and a handful
// more), through hash indexes once they are more.
class ObjIndex {
  public:
    explicit ObjIndex(std::pmr::memory_resource *res) : list_(res), byNumber_(res), byMem_(res) {}

    struct Item {
        int number;
        DecodedObj obj;
    };

    // Keeps the list's storage for the next record. Without this call, numbers from the previous
    // record would be found again.
    void clear() {
        list_.clear();
        // Indexes grown by a large record are not cleared bucket by bucket
        // for every small one after it.
        if (byNumber_.bucket_count() > 256) {
            byNumber_ = std::pmr::unordered_map<int, int>(list_.get_allocator().resource());
            byMem_ = std::pmr::unordered_map<const void *, int>(list_.get_allocator().resource());
        }
        byNumber_.clear();
        byMem_.clear();
    }
    std::size_t size() const { return list_.size(); }
    const Item *begin() const { return list_.data(); }
    const Item *end() const { return list_.data() + list_.size(); }

    // The pointer leads into the list and is good until the next add. Numbers come from the sender
    // and need not be consecutive, so they are looked up rather than used as positions.
    const DecodedObj *find(int number) const {
        if (list_.size() <= kScan) {
            for (const Item &i : list_)
                if (i.number == number)
                    return &i.obj;
            return nullptr;
        }
        auto it = byNumber_.find(number);
        return it == byNumber_.end() ? nullptr : &list_[static_cast<std::size_t>(it->second)].obj;
    }
    // The element count of the object at mem, or -1.
    int countAt(const void *mem) const {
        if (list_.size() <= kScan) {
            for (const Item &i : list_)
                if (i.obj.mem == mem)
                    return i.obj.count;
            return -1;
        }
        auto it = byMem_.find(mem);
        return it == byMem_.end() ? -1 : list_[static_cast<std::size_t>(it->second)].obj.count;
    }
    void add(int number, const DecodedObj &obj) {
        list_.push_back({number, obj});
        // Same switch as in complexObjTable: the hash indexes stay empty up to 8 objects and are
        // filled for all nine when the ninth arrives.
        if (list_.size() == kScan + 1) {
            for (std::size_t k = 0; k < list_.size(); k++) index(k);
        } else if (list_.size() > kScan + 1) {
            index(list_.size() - 1);
        }
    }

  private:
    static constexpr std::size_t kScan = 8;
    void index(std::size_t k) {
        byNumber_[list_[k].number] = static_cast<int>(k);
        byMem_[list_[k].obj.mem] = static_cast<int>(k);
    }
    std::pmr::vector<Item> list_;
    std::pmr::unordered_map<int, int> byNumber_;
    std::pmr::unordered_map<const void *, int> byMem_;
};

struct DecodeState {
    const WireEntries *entries = nullptr;
    ObjIndex &objs;
};

// The thread's kept decode storage: the metadata of each root met and the
// working tables, reused from one record to the next.  Only the outermost
// decode of the thread uses it (a value codec may decode a record of its
// own inside).  Built after the thread's pool, so it goes before it.
struct DecodeKeep {
    DecodeKeep() : cache(keptStore()), reach(scratch()) {}
    std::pmr::unordered_map<const STRUCTINFO *, MetaCache> cache;
    complexObjTable reach;
    WireEntries fresh{keptStore()};
    ObjIndex objs{scratch()};
    // Above 0 while a decode of this thread is running, which tells a nested one that the members
    // here are in use.
    int depth = 0;
};

DecodeKeep &decodeKeep() {
    thread_local DecodeKeep keep;
    return keep;
}

// The bound metadata of the next record: the kept one when the stream holds
// the same bytes, else read and bound (and kept when cache is set and the
// stream is a memory stream).  Null when the metadata is refused.
const WireEntries *takeMeta(XDR *xdrs, const STRUCTINFO *root, MetaCache *cache,
                            WireEntries &fresh) {
    const u_int pos = xdrGetPos_(xdrs);
    // A known number of bytes left means a memory stream; just there can the raw metadata be
    // compared and copied.
    const bool mem = xdrBytesLeft_(xdrs) != UINT32_MAX;
    if (cache != nullptr && mem && !cache->bytes.empty() &&
        cache->bytes.size() <= xdrBytesLeft_(xdrs)) {
        const u_int len = static_cast<u_int>(cache->bytes.size());
        // xdr_inline moves the stream past the bytes it hands out. On a match that is where the
        // first object block begins, so the function can return at once; on a mismatch the stream
        // goes back to pos for a normal read. The leading entry count and field counts fix the
        // metadata's length, so equal bytes mean equal metadata.
        const char *at = reinterpret_cast<const char *>(xdr_inline(xdrs, len));
        if (at != nullptr && std::memcmp(at, cache->bytes.data(), len) == 0)
            return &cache->entries;
        if (at != nullptr && !xdrSetPos_(xdrs, pos))
            return nullptr;
    }
    // Entries left from an earlier record would otherwise still be marked present and make
    // readMeta refuse the new ones.
    fresh.clear();
    if (!readMeta(xdrs, fresh) || !fresh[0].present)
        return nullptr;
    bindTypes(fresh, root);
    if (cache == nullptr || !mem)
        return &fresh;
    const u_int end = xdrGetPos_(xdrs);
    const u_int len = end - pos;
    // Goes back to copy the bytes just parsed; the inline read then leaves the stream at end
    // again.
    if (!xdrSetPos_(xdrs, pos))
        return nullptr;
    const char *at = reinterpret_cast<const char *>(xdr_inline(xdrs, len));
    if (at == nullptr) {
        // Not a buffer the bytes can be kept from: decoded without a cache.
        return xdrSetPos_(xdrs, end) ? &fresh : nullptr;
    }
    cache->bytes.assign(at, at + len);
    // The old entries move into fresh, where the next read clears them.
    std::swap(cache->entries, fresh);
    return &cache->entries;
}

bool decodeField(XDR *xdrs, DecodeState &ds, const WireEntry &e, size_t j, char *base) {
    const STRUCTINFO *row = e.rows[j];
    int wc = e.wire[j];
    // The sender's code decides how many bytes to consume, so even an unknown or mismatched
    // pointer field has its word read before it is dropped.
    if (isWirePtr(e, j)) {
        int number = 0;
        if (!xdrInt_(xdrs, &number))
            return false;
        // Not wanted or null: the field keeps the zero from when its object was allocated.
        if (row == nullptr || !isRef(row) || number == -1)
            return true;
        const DecodedObj *obj = ds.objs.find(number);
        // The first pass has listed each object of a bound type, so a number missing here refers
        // to nothing usable, and the decode fails rather than leave a half-linked record.
        if (obj == nullptr)
            return false;
        const WireEntry &target = (*ds.entries)[obj->typeIndex];
        // The object must be of the type the receiver's row points to.
        if (row->type != nullptr ? target.prim != row->type : target.st != row->nested)
            return false;
        // The target may not have been decoded yet; its address is already final, which is why
        // memory is handed out in a pass of its own.
        memcpy(base + row->offset, &obj->mem, sizeof(void *));
        return true;
    }
    const bool mine = e.mine[j] != 0;
    void *field = mine ? base + row->offset : nullptr;
    if (mine && row->type->sizeFn != nullptr && row->type->codec != nullptr) {
        // A field id sent twice: the earlier value is released, not lost.
        XDR fx{};
        fx.x_op = XDR_FREE;
        row->type->codec(&fx, field);
    }
    // Chosen by the sender's wire code. When the field is not taken, the same code tells how to
    // step over it.
    switch (wc) {
        case -3:
            return mine ? xdr_CHAR_ARRAY(xdrs, static_cast<char *>(field), capacityOf(row))
                        : skipString(xdrs, false);
        case -2:
            return mine ? xdr_VAR_string(xdrs, static_cast<char **>(field))
                        : skipString(xdrs, true);
        // The value must end within the announced size. A codec that stops early is fine, since
        // skipTo passes the rest, for instance the filler after opaque data.
        case -1: {
            int size = 0;
            if (!xdrInt_(xdrs, &size) || size < 0)
                return false;
            u_int start = xdrGetPos_(xdrs);
            if (static_cast<std::uint32_t>(size) > xdrBytesLeft_(xdrs))
                return false;
            if (mine && !row->type->codec(xdrs, field))
                return false;
            return skipTo(xdrs, start, size);
        }
        // A fixed field: wc bytes are consumed even if the codec reads fewer, such as 4 of the 8
        // of a float.
        default: {
            u_int start = xdrGetPos_(xdrs);
            if (static_cast<std::uint32_t>(wc) > xdrBytesLeft_(xdrs))
                return false;
            if (mine && !row->type->codec(xdrs, field))
                return false;
            return skipTo(xdrs, start, wc);
        }
    }
}

bool decodeElements(XDR *xdrs, DecodeState &ds, const DecodedObj &obj) {
    const WireEntry &e = (*ds.entries)[obj.typeIndex];
    const int size = e.elemSize;
    for (int i = 0; i < obj.count; i++) {
        // The stride is the receiver's element size, which can differ from the sender's, as the
        // two structures are matched field by field.
        char *base = static_cast<char *>(obj.mem) + static_cast<size_t>(i) * size;
        if (e.prim != nullptr) {
            bool ok = e.prim->codec != nullptr ? e.prim->codec(xdrs, base)
                                               : xdr_CHAR_ARRAY(xdrs, base, e.prim->size);
            if (!ok)
                return false;
            continue;
        }
        for (size_t j = 0; j < e.ids.size(); j++)
            if (!decodeField(xdrs, ds, e, j, base))
                return false;
    }
    return true;
}

bool readBlockHead(XDR *xdrs, int head[4]) {
    for (int i = 0; i < 4; i++)
        if (!xdrInt_(xdrs, &head[i]))
            return false;
    return true;
}

bool isEndBlock(const int head[4]) {
    // All four words must be -1; a single one does not end the list.
    return head[0] == -1 && head[1] == -1 && head[2] == -1 && head[3] == -1;
}

// Arrays must not claim more elements than their object holds, nor any
// when they are not set.
bool checkArrayCounts(const DecodeState &ds) {
    for (const ObjIndex::Item &item : ds.objs) {
        const DecodedObj &obj = item.obj;
        const WireEntry &e = (*ds.entries)[obj.typeIndex];
        if (e.st == nullptr)
            continue;
        const int size = e.elemSize;
        for (int i = 0; i < obj.count; i++) {
            const char *base = static_cast<const char *>(obj.mem) + static_cast<size_t>(i) * size;
            for (const STRUCTINFO *r = e.st; r->kind != FIELDTYPE_END; r++) {
                if (!isRef(r))
                    continue;
                void *target;
                memcpy(&target, base + r->offset, sizeof target);
                // Runs after the second pass because a count field may be decoded after the
                // pointer it belongs to. A record that claims 5 elements of an object sent with 3
                // is refused, while 3 of 5 passes and decodeWith later releases what the other two
                // hold.
                int want = r->kind == FIELDTYPE_PTR ? 1 : complexArrayCount_(e.st, r, base);
                if (target == nullptr) {
                    // A count with no array behind it claims elements that
                    // are not there, as much as a count beyond the array.
                    if (r->kind != FIELDTYPE_PTR && want > 0)
                        return false;
                    continue;
                }
                const int held = ds.objs.countAt(target);
                if (want < 0 || held < 0 || want > held)
                    return false;
            }
        }
    }
    return true;
}

// Frees every decoded object with what its fields own; the root is cleared.
void releaseDecoded(DecodeState &ds, void *rec, const STRUCTINFO *root, bool rootCleared) {
    // Walks the list of decoded objects and not the pointers between them, so half-linked records
    // are covered and each block is freed once.
    for (const ObjIndex::Item &item : ds.objs) {
        const DecodedObj &obj = item.obj;
        const WireEntry &e = (*ds.entries)[obj.typeIndex];
        ObjEntry o{obj.mem, e.st, e.prim, obj.count, -1};
        if (obj.mem == rec && !rootCleared)
            continue;
        freeObjectFields(o);
        if (obj.mem != rec)
            poolFree(obj.mem);
    }
    // Before the first pass has zeroed it, the record still holds the caller's own contents, which
    // are then left untouched.
    if (rootCleared)
        memset(rec, 0, static_cast<size_t>(structSize(root)));
}

bool decodeWith(XDR *xdrs, void *rec, const STRUCTINFO *root, DecodeState &ds,
                complexObjTable &reach) {
    bool rootCleared = false;
    auto fail = [&]() {
        releaseDecoded(ds, rec, root, rootCleared);
        return false;
    };
    const WireEntries &entries = *ds.entries;

    // First pass: give every object of a known type its memory.
    u_int first = xdrGetPos_(xdrs);
    // Two passes are needed because an object may point to one that comes later in the stream, or
    // back to itself. This one reads headers and allocates; the elements are stepped over.
    for (;;) {
        int head[4];
        if (!readBlockHead(xdrs, head))
            return fail();
        if (isEndBlock(head))
            break;
        int number = head[0], typeIndex = head[1], count = head[2], bytes = head[3];
        if (typeIndex < 0 || typeIndex >= static_cast<int>(entries.size()) || bytes < 0 ||
            static_cast<std::uint32_t>(bytes) > xdrBytesLeft_(xdrs))
            return fail();
        u_int start = xdrGetPos_(xdrs);
        const WireEntry &e = entries[typeIndex];
        // Types the receiver does not know get no memory, and their blocks are skipped in both
        // passes.
        if (bound(e)) {
            // A number may appear once, and the announced bytes must be enough for the elements
            // claimed: with minElem 16 and 100 bytes, a count of 6 passes (96) and 7 fails (112).
            // This ties the memory allocated to the size of the message.
            if (ds.objs.find(number) != nullptr || count <= 0 ||
                std::int64_t{count} * e.minElem > bytes)
                return fail();
            void *mem;
            if (number == 0) {
                if (typeIndex != 0 || count != 1)
                    return fail();
                mem = rec;
                // The root is zeroed without releasing what it held, so a caller that reuses a
                // record must free it first. Zeroed memory is also what lets the codecs treat
                // owned fields as empty.
                memset(rec, 0, static_cast<size_t>(e.elemSize));
                rootCleared = true;
            } else {
                mem = poolCalloc(static_cast<size_t>(count), static_cast<size_t>(e.elemSize));
                if (mem == nullptr)
                    return fail();
            }
            ds.objs.add(number, {mem, typeIndex, count});
        }
        if (!xdrSetPos_(xdrs, start + static_cast<u_int>(bytes)))
            return fail();
    }
    // Without an object 0 there is nothing to hand to the caller.
    if (!rootCleared)
        return fail();

    // Second pass: decode the elements of every known object.
    if (!xdrSetPos_(xdrs, first))
        return fail();
    for (;;) {
        int head[4];
        if (!readBlockHead(xdrs, head))
            return fail();
        if (isEndBlock(head))
            break;
        u_int start = xdrGetPos_(xdrs);
        const DecodedObj *obj = ds.objs.find(head[0]);
        // Blocks of unbound types are not in the index and fall through to the skip below.
        if (obj != nullptr && obj->typeIndex == head[1] && !decodeElements(xdrs, ds, *obj))
            return fail();
        if (!skipTo(xdrs, start, head[3]))
            return fail();
    }
    if (!checkArrayCounts(ds))
        return fail();

    // A record of the root alone has nothing else to reach.
    if (ds.objs.size() == 1)
        return true;
    // Objects nothing points to are released.
    if (!collect(rec, root, reach, true))
        return fail();
    // Elements past the count the record gives an object are never reached
    // by the free path either: what they hold is released now.
    for (const ObjIndex::Item &item : ds.objs) {
        const DecodedObj &obj = item.obj;
        const WireEntry &e = entries[obj.typeIndex];
        const int at = reach.numberOf(obj.mem);
        if (at < 0) {
            freeObjectFields({obj.mem, e.st, e.prim, obj.count, -1});
            poolFree(obj.mem);
            continue;
        }
        // The count by which the record reaches the object. With 5 elements decoded and a count of
        // 3, the strings of elements 3 and 4 are released here; the block itself stays in one
        // piece and is freed with the record.
        const int used = std::max(reach.objs[static_cast<std::size_t>(at)].count, 0);
        if (used < obj.count) {
            char *tail = static_cast<char *>(obj.mem) + static_cast<size_t>(used) * e.elemSize;
            freeObjectFields({tail, e.st, e.prim, obj.count - used, -1});
        }
    }
    return true;
}

bool decodeComplex(XDR *xdrs, void *rec, const STRUCTINFO *root) {
    DecodeKeep &keep = decodeKeep();
    // A value codec has started a decode of its own. The outer one still holds pointers into the
    // kept entries and index, so this one builds separate tables and leaves the metadata cache
    // alone.
    if (keep.depth > 0) {
        // Inside a decode of the thread: tables of its own.
        WireEntries fresh(scratch());
        const WireEntries *entries = takeMeta(xdrs, root, nullptr, fresh);
        if (entries == nullptr)
            return false;
        ObjIndex objs(scratch());
        complexObjTable reach(scratch());
        DecodeState ds{entries, objs};
        return decodeWith(xdrs, rec, root, ds, reach);
    }
    // The destructor lowers the depth on every way out, exceptions included; a depth left above 0
    // would keep the thread from using its cache again.
    struct Depth {
        int &depth;
        ~Depth() { depth--; }
    } inside{++keep.depth};
    // A table grown by a large record is not cleared bucket by bucket for
    // every small one after it.
    if (keep.reach.byAddr.bucket_count() > 256)
        keep.reach.byAddr = std::pmr::unordered_map<const void *, int>(scratch());
    keep.objs.clear();
    keep.reach.objs.clear();
    keep.reach.byAddr.clear();
    // The cache is keyed by the receiver's descriptor, because the bound entries hold pointers to
    // its rows. The first record of a root creates an empty entry here.
    const WireEntries *entries = takeMeta(xdrs, root, &keep.cache[root], keep.fresh);
    if (entries == nullptr)
        return false;
    DecodeState ds{entries, keep.objs};
    return decodeWith(xdrs, rec, root, ds, keep.reach);
}

// ---- JSON ----

cJSON *structJson(const char *base, const STRUCTINFO *st, std::unordered_set<const void *> &seen);

cJSON *valueJson(const char *mem, const STRUCTINFO *nested, const fieldTypeInfo *prim,
                 std::unordered_set<const void *> &seen) {
    if (nested != nullptr)
        return structJson(mem, nested, seen);
    return prim->toJson != nullptr ? prim->toJson(mem) : nullptr;
}

cJSON *structJson(const char *base, const STRUCTINFO *st, std::unordered_set<const void *> &seen) {
    cJSON *obj = cJSON_CreateObject();
    if (obj == nullptr)
        return nullptr;
    for (const STRUCTINFO *r = st; r->kind != FIELDTYPE_END; r++) {
        const char *field = base + r->offset;
        cJSON *member = nullptr;
        if (r->kind == FIELDTYPE_ELEM) {
            if (r->type->toJson != nullptr)
                member = r->type->toJson(field);
        } else {
            const char *target;
            memcpy(&target, field, sizeof target);
            // An object is written in full at the first place it is met and left out wherever it
            // is referenced again, so shared objects appear once and cycles end.
            if (target == nullptr || !seen.insert(target).second)
                continue;
            if (r->kind == FIELDTYPE_PTR) {
                member = valueJson(target, r->nested, r->type, seen);
            } else {
                int count = complexArrayCount_(st, r, base);
                if (count < 0)
                    continue;
                // The count is read from the same structure as the array pointer, and a bad count
                // leaves the member out instead of failing the conversion.
                member = cJSON_CreateArray();
                int size = r->type != nullptr ? r->type->size : structSize(r->nested);
                for (int i = 0; member != nullptr && i < count; i++) {
                    cJSON *v =
                        valueJson(target + static_cast<size_t>(i) * size, r->nested, r->type, seen);
                    cJSON_AddItemToArray(member, v != nullptr ? v : cJSON_CreateNull());
                }
            }
        }
        // The JSON object takes ownership of the member, so deleting the top of the tree releases
        // everything below it.
        if (member != nullptr)
            cJSON_AddItemToObject(obj, r->name != nullptr ? r->name : "", member);
    }
    return obj;
}

}  // namespace

int collectComplex(void *rec, const STRUCTINFO *root, complexObjTable **table, cJSON **json) {
    if (table != nullptr)
        *table = nullptr;
    if (json != nullptr)
        *json = nullptr;
    if (rec == nullptr || root == nullptr)
        return -1;
    // On success the table, if asked for, belongs to the caller and goes back through
    // freeComplexTable_; the JSON tree is the caller's as well. A negative array count anywhere in
    // the record fails the whole call.
    try {
        auto *t = new complexObjTable;
        if (!collect(rec, root, *t, false)) {
            delete t;
            return -1;
        }
        if (json != nullptr) {
            // Starts with the record itself, so a pointer back to the root is left out.
            std::unordered_set<const void *> seen{rec};
            *json = structJson(static_cast<const char *>(rec), root, seen);
            if (*json == nullptr) {
                delete t;
                return -1;
            }
        }
        if (table != nullptr)
            *table = t;
        else
            delete t;
        return 0;
    } catch (...) {
        return -1;
    }
}

void freeComplexTable_(complexObjTable *table) {
    delete table;
}

bool_t xdr_complexWithTable(XDR *xdrs, void *rec, const STRUCTINFO *root, complexObjTable *table) {
    if (xdrs == nullptr || rec == nullptr || root == nullptr)
        return FALSE;
    try {
        // The table matters for encoding alone; decode and free build what they need. Exceptions,
        // such as a failed allocation or a pointer missing from the table, end as FALSE and do not
        // reach the caller.
        switch (xdrs->x_op) {
            case XDR_ENCODE:
                return encodeComplex(xdrs, rec, root, table) ? TRUE : FALSE;
            case XDR_DECODE:
                return decodeComplex(xdrs, rec, root) ? TRUE : FALSE;
            case XDR_FREE:
                return freeComplex(rec, root);
        }
    } catch (...) {
    }
    return FALSE;
}

bool_t xdr_complex(XDR *xdrs, void *rec, const STRUCTINFO *root) {
    return xdr_complexWithTable(xdrs, rec, root, nullptr);
}

int xdrsize_complex2(void *rec, const STRUCTINFO *root, complexObjTable **table) {
    if (table != nullptr)
        *table = nullptr;
    if (rec == nullptr || root == nullptr)
        return -1;
    try {
        Meta meta;
        if (!buildMeta(root, meta)) {
            logMessage(LOG_WARNING, "%s: %s() failed.", "xdrsize_complex2", "createMetadata");
            return -1;
        }
        auto *t = new complexObjTable;
        if (!collect(rec, root, *t, false)) {
            logMessage(LOG_WARNING, "%s: %s() failed.", "xdrsize_complex2", "collectComplex");
            delete t;
            return -1;
        }
        sizeObjects(*t);
        // Metadata, 16 bytes for the end block, and a 16-byte header plus S for each object. A
        // lone record of three ints takes 48 + 16 + 16 + 12 = 92. This equals what encodeComplex
        // writes, since objects are filled up to S.
        std::int64_t total = metaBytes(meta) + 16;
        for (const ObjEntry &o : t->objs) total += 16 + o.bytes;
        // Handed over with its sizes worked out, ready for xdr_complexWithTable. The caller also
        // gets it when the total exceeds INT_MAX and the result is -1, so it must be released in
        // that case too.
        if (table != nullptr)
            *table = t;
        else
            delete t;
        return total > INT_MAX ? -1 : static_cast<int>(total);
    } catch (...) {
        return -1;
    }
}

int xdrsize_complex(void *rec, const STRUCTINFO *root) {
    return xdrsize_complex2(rec, root, nullptr);
}

bool_t freeComplex(void *rec, const STRUCTINFO *root) {
    if (rec == nullptr || root == nullptr)
        return TRUE;
    try {
        if (pointsNowhere(rec, root)) {
            // The record alone: what its own fields hold.
            freeObjectFields({rec, root, nullptr, 1, -1});
            memset(rec, 0, static_cast<size_t>(structSize(root)));
            return TRUE;
        }
        complexObjTable table(scratch());
        // Lenient, so that a damaged count does not stop the release: the array's block is still
        // freed, but its elements are not visited.
        collect(rec, root, table, true);
        releaseObjects(table, rec, structSize(root));
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

int complexIsTree_(void *rec, const STRUCTINFO *root) {
    if (rec == nullptr || root == nullptr)
        return -1;
    try {
        complexObjTable table(scratch());
        if (!collect(rec, root, table, false))
            return -1;
        // Every object but the root is reached once; a second way to an
        // object, or one back to the root, adds a reference.
        return table.refs == static_cast<std::int64_t>(table.objs.size()) - 1 ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

int complexToJsonTree_(void *rec, const STRUCTINFO *root, cJSON **tree) {
    if (tree == nullptr)
        return -1;
    return collectComplex(rec, root, nullptr, tree);
}

int complexToJson_(void *rec, const STRUCTINFO *root, char **text) {
    if (text == nullptr)
        return -1;
    *text = nullptr;
    cJSON *tree = nullptr;
    if (complexToJsonTree_(rec, root, &tree) != 0)
        return -1;
    *text = cJSON_Print(tree);
    // The printed text is a separate allocation that passes to the caller, so the tree can go at
    // once.
    cJSON_Delete(tree);
    return *text != nullptr ? 0 : -1;
}

void complexJsonAdd_(cJSON **array, cJSON **object, cJSON **value, const char *name, void *ignored,
                     int arraySwitch) {
    (void)ignored;
    // Without a value nothing is created, so an object with no members does not appear in the
    // array.
    if (value == nullptr || *value == nullptr || object == nullptr)
        return;
    if (*object == nullptr) {
        *object = cJSON_CreateObject();
        if (*object == nullptr)
            return;
        // The new object is attached while still empty; the array then owns it, and members added
        // through the caller's pointer later appear inside it.
        if (arraySwitch && array != nullptr) {
            if (*array == nullptr)
                *array = cJSON_CreateArray();
            if (*array != nullptr)
                cJSON_AddItemToArray(*array, *object);
        }
    }
    // Ownership moves to the object, and the caller's pointer is cleared so that the value is not
    // deleted or added a second time.
    cJSON_AddItemToObject(*object, name != nullptr ? name : "", *value);
    *value = nullptr;
}
