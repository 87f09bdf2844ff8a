// Host-topology tree nodes: arrays, lifecycle, attributes, children and the
// XDR codec.
//
// Wire form of a node: level, identifier and attribute count (ints); per
// attribute an unsigned int with the value type in its top 12 bits and the
// identifier in its low 20, then the value (int, unsigned int, float, two
// ints for a 64-bit value, or a length and opaque bytes for a text); then the
// child count (int) and each child in the same form.
#include "baselib/cluster/xtree_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/cluster_host.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_engine.h"

namespace {

// Elements added each time an array is full.
constexpr int GROW_STEP = 5;
// Deepest nesting a decoded tree may have; real trees are about ten deep.
constexpr int MAX_DECODE_DEPTH = 64;
// Longest text value accepted from the wire.
constexpr std::uint32_t MAX_TEXT_LEN = 65536;
// Smallest encoded attribute (word and a 4-byte value) and node.
constexpr std::uint32_t MIN_ATTR_BYTES = 8;
// Four ints: level, identifier, attribute count and child count, as in a leaf without attributes.
constexpr std::uint32_t MIN_NODE_BYTES = 16;

// ---- Element callbacks ----

int attrInit(void *elem) {
    memset(elem, 0, sizeof(xtreeAttr));
    // Marks the value as absent: attrFree then frees nothing, and the encoder and the size routine
    // skip the attribute.
    static_cast<xtreeAttr *>(elem)->valueType = XTREE_TYPE_UNKNOWN;
    return 0;
}

// The type decides whether the union holds a pointer. For the numeric types the same bytes are a
// number, so the type must always agree with what was stored.
void attrFree(void *elem) {
    auto *a = static_cast<xtreeAttr *>(elem);
    if (a->valueType == XTREE_TYPE_STRING)
        free(a->value.s);
    a->value.s = nullptr;
    a->valueType = XTREE_TYPE_UNKNOWN;
}

// The array holds pointers and each node is its own allocation. A child's address therefore stays
// valid when the array is moved by growth, unlike the address of an attribute, which lives inside
// its array.
int childInit(void *elem) {
    auto *node = static_cast<xtree_t *>(malloc(sizeof(xtree_t)));
    if (node == nullptr)
        return XTREE_ENOMEM;
    xtreeInit_(node);
    *static_cast<xtree_t **>(elem) = node;
    return 0;
}

// Recurses through xtreeFree_, so clearing one child slot releases the whole subtree below it.
void childFree(void *elem) {
    auto **slot = static_cast<xtree_t **>(elem);
    xtreeFree_(*slot);
    *slot = nullptr;
}

// ---- Array helpers ----

void arrayInit(xtreeArray *a, std::int32_t elemSize, int (*init)(void *), void (*fr)(void *)) {
    a->count = 0;
    a->capacity = 0;
    a->growStep = GROW_STEP;
    a->elemSize = elemSize;
    // Nothing is allocated until the first append; decodeNode takes a null pointer here as the
    // sign of an array without storage.
    a->data = nullptr;
    a->initElem = init;
    a->freeElem = fr;
}

// Does no bounds check. The append helpers pass index == count, which is past the used elements
// but must be below capacity.
void *elemAt(const xtreeArray *a, int index) {
    return static_cast<char *>(a->data) + static_cast<size_t>(index) * a->elemSize;
}

// Elements are released before their storage. Step, element size and callbacks are kept, so the
// array can be appended to again.
void arrayClear(xtreeArray *a) {
    if (a->freeElem != nullptr && a->data != nullptr)
        for (int i = 0; i < a->count; i++) a->freeElem(elemAt(a, i));
    free(a->data);
    a->data = nullptr;
    a->count = 0;
    a->capacity = 0;
}

// Capacity rises linearly, 0 to 5 to 10. realloc may move the block, so element pointers taken
// earlier are invalid after a successful growth; on failure the old block and capacity remain as
// they were.
int arrayGrow(xtreeArray *a) {
    int step = a->growStep > 0 ? a->growStep : GROW_STEP;
    if (a->capacity > INT32_MAX - step)
        return XTREE_ENOMEM;
    int cap = a->capacity + step;
    void *grown = realloc(a->data, static_cast<size_t>(cap) * a->elemSize);
    if (grown == nullptr)
        return XTREE_ENOMEM;
    a->data = grown;
    a->capacity = cap;
    return 0;
}

// Appends a new initialised element and returns it through *out.
int arrayAppendNew(xtreeArray *a, void **out) {
    if (a->count >= a->capacity) {
        int rc = arrayGrow(a);
        if (rc < 0)
            return rc;
    }
    void *elem = elemAt(a, a->count);
    memset(elem, 0, static_cast<size_t>(a->elemSize));
    // The slot is not counted yet. If the initialiser refuses it, the array is unchanged and the
    // next append reuses the slot.
    if (a->initElem != nullptr) {
        int rc = a->initElem(elem);
        if (rc < 0)
            return rc;
    }
    a->count++;
    *out = elem;
    return 0;
}

// Appends a copy of an element's bytes.
int arrayAppendCopy(xtreeArray *a, const void *elem) {
    if (a->count >= a->capacity) {
        int rc = arrayGrow(a);
        if (rc < 0)
            return rc;
    }
    // Pointers inside the element are copied as they are, so the array takes over what they own;
    // the caller has to duplicate them first, as xtreeAppendAttrCopy_ does.
    memcpy(elemAt(a, a->count), elem, static_cast<size_t>(a->elemSize));
    a->count++;
    return 0;
}

// ---- Values ----

// A 64-bit value travels as its high and low 32 bits with the top bit of
// each cleared; -1 travels as 0 and -1.
void splitLong(std::int64_t v, std::int32_t *hi, std::int32_t *lo) {
    // Caught before the masks below, which would turn it into another number.
    if (v == -1) {
        *hi = 0;
        *lo = -1;
        return;
    }
    auto u = static_cast<std::uint64_t>(v);
    *hi = static_cast<std::int32_t>((u >> 32) & 0x7FFFFFFFu);
    *lo = static_cast<std::int32_t>(u & 0x7FFFFFFFu);
}

// Widening lo through a signed 64-bit value is what restores -1: hi 0 and lo -1 give all bits set.
// For a non-negative lo the upper half comes from hi alone, so 5 and 7 give 21474836487.
std::int64_t joinLong(std::int32_t hi, std::int32_t lo) {
    auto high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32;
    return static_cast<std::int64_t>(high | static_cast<std::uint64_t>(std::int64_t{lo}));
}

// Must match what encodeValue writes. A text of 5 characters takes 12 bytes: 4 for the length and
// 8 for the bytes padded to a multiple of four. A null text takes 4.
int valueSize(const xtreeAttr *a) {
    switch (a->valueType) {
        case XTREE_TYPE_INT:
        case XTREE_TYPE_UINT:
        case XTREE_TYPE_FLOAT:
            return 4;
        case XTREE_TYPE_LONG64:
            return 8;
        case XTREE_TYPE_STRING: {
            size_t n = a->value.s != nullptr ? strlen(a->value.s) : 0;
            return 4 + static_cast<int>((n + 3) & ~static_cast<size_t>(3));
        }
        default:
            return 0;
    }
}

// Relies on the types from int to string being numbered without a gap. Encoding, decoding, sizing
// and setting all use this one test, so they agree on which attributes count.
bool encodableType(int type) {
    return type >= XTREE_TYPE_INT && type <= XTREE_TYPE_STRING;
}

bool encodeValue(XDR *xdrs, xtreeAttr *a) {
    switch (a->valueType) {
        case XTREE_TYPE_INT:
            return xdr_int(xdrs, &a->value.i);
        case XTREE_TYPE_UINT:
            return xdr_u_int(xdrs, &a->value.u);
        case XTREE_TYPE_FLOAT:
            return xdr_float(xdrs, &a->value.f);
        case XTREE_TYPE_LONG64: {
            std::int32_t hi, lo;
            splitLong(a->value.l, &hi, &lo);
            return xdr_int(xdrs, &hi) && xdr_int(xdrs, &lo);
        }
        case XTREE_TYPE_STRING: {
            // A null text is written as length 0 and therefore comes back as an owned empty
            // string, not as null.
            size_t n = a->value.s != nullptr ? strlen(a->value.s) : 0;
            if (n > INT32_MAX)
                return false;
            int len = static_cast<int>(n);
            if (!xdr_int(xdrs, &len))
                return false;
            // xdr_opaque adds the padding to a multiple of four itself.
            return len == 0 || xdr_opaque(xdrs, a->value.s, static_cast<u_int>(len));
        }
        default:
            return false;
    }
}

// Reads a value of the given type into the attribute; its type is set only
// once the value is complete.
bool decodeValue(XDR *xdrs, xtreeAttr *a, int type) {
    switch (type) {
        case XTREE_TYPE_INT:
            if (!xdr_int(xdrs, &a->value.i))
                return false;
            break;
        case XTREE_TYPE_UINT:
            if (!xdr_u_int(xdrs, &a->value.u))
                return false;
            break;
        case XTREE_TYPE_FLOAT:
            if (!xdr_float(xdrs, &a->value.f))
                return false;
            break;
        case XTREE_TYPE_LONG64: {
            std::int32_t hi, lo;
            if (!xdr_int(xdrs, &hi) || !xdr_int(xdrs, &lo))
                return false;
            a->value.l = joinLong(hi, lo);
            break;
        }
        case XTREE_TYPE_STRING: {
            int len = 0;
            if (!xdr_int(xdrs, &len) || len < 0 || static_cast<std::uint32_t>(len) > MAX_TEXT_LEN)
                return false;
            // The padding must be in the stream too: a length of 5 needs 8 bytes. The sign, the
            // cap and the bytes left are all tested before memory is taken.
            std::uint32_t padded = (static_cast<std::uint32_t>(len) + 3u) & ~3u;
            if (padded > xdrBytesLeft_(xdrs))
                return false;
            // One byte more than the wire length, for the terminator, which is not sent.
            auto *text = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
            if (text == nullptr)
                return false;
            if (len > 0 && !xdr_opaque(xdrs, text, static_cast<u_int>(len))) {
                free(text);
                return false;
            }
            text[len] = '\0';
            a->value.s = text;
            break;
        }
        default:
            return false;
    }
    // Set last: until now the attribute counts as untyped, so cleaning up after a failure does not
    // free a half-read union as a text.
    a->valueType = type;
    return true;
}

// Writes a node before its children, depth first. The attribute count goes out ahead of the
// attributes, so the counting loop and the writing loop must skip the same ones.
bool encodeNode(XDR *xdrs, xtree_t *node) {
    int nAttrs = 0;
    for (int i = 0; i < node->attrs.count; i++)
        if (encodableType(xtreeGetAttr_(node, i)->valueType))
            nAttrs++;
    if (!xdr_int(xdrs, &node->levelType) || !xdr_int(xdrs, &node->logicalId) ||
        !xdr_int(xdrs, &nAttrs))
        return false;
    for (int i = 0; i < node->attrs.count; i++) {
        xtreeAttr *a = xtreeGetAttr_(node, i);
        if (!encodableType(a->valueType))
            continue;
        // Type 3 with identifier 4 becomes 0x300004. Identifiers have to fit in 20 bits to come
        // back unchanged.
        u_int word =
            (static_cast<u_int>(a->valueType) << 20) | (static_cast<u_int>(a->attrId) & 0xFFFFFu);
        if (!xdr_u_int(xdrs, &word) || !encodeValue(xdrs, a))
            return false;
    }
    int nChildren = node->children.count;
    if (!xdr_int(xdrs, &nChildren))
        return false;
    for (int i = 0; i < nChildren; i++)
        if (!encodeNode(xdrs, xtreeGetChild_(node, i)))
            return false;
    return true;
}

bool decodeNode(XDR *xdrs, xtree_t *node, int depth) {
    // The root is depth 0, so a node at depth 64 is accepted and one at 65 fails the whole decode.
    // This bounds the recursion.
    if (depth > MAX_DECODE_DEPTH)
        return false;
    // Gives a zeroed node its element sizes and callbacks. The node must be zeroed or initialised,
    // since xtreeDestroy_ reads its pointers. If only one array lacks storage, the contents of the
    // other are dropped as well.
    if (node->attrs.data == nullptr || node->children.data == nullptr) {
        xtreeDestroy_(node);
        xtreeInit_(node);
    }
    int nAttrs = 0;
    if (!xdr_int(xdrs, &node->levelType) || !xdr_int(xdrs, &node->logicalId) ||
        !xdr_int(xdrs, &nAttrs) || nAttrs < 0 ||
        !xdrCountFits_(xdrs, static_cast<std::uint32_t>(nAttrs), MIN_ATTR_BYTES))
        return false;
    for (int i = 0; i < nAttrs; i++) {
        u_int word = 0;
        if (!xdr_u_int(xdrs, &word))
            return false;
        int type = static_cast<int>(word >> 20);
        // An unknown type has no known length, so the bytes after it could not be located; the
        // decode has to stop.
        if (!encodableType(type))
            return false;
        void *elem = nullptr;
        if (arrayAppendNew(&node->attrs, &elem) < 0)
            return false;
        auto *a = static_cast<xtreeAttr *>(elem);
        a->attrId = static_cast<std::int32_t>(word & 0xFFFFFu);
        // The attribute is already in the array when this fails, but still untyped, so the cleanup
        // finds nothing to free in it.
        if (!decodeValue(xdrs, a, type))
            return false;
    }
    int nChildren = 0;
    if (!xdr_int(xdrs, &nChildren) || nChildren < 0 ||
        !xdrCountFits_(xdrs, static_cast<std::uint32_t>(nChildren), MIN_NODE_BYTES))
        return false;
    for (int i = 0; i < nChildren; i++) {
        xtree_t *child = nullptr;
        // The child is attached before it is decoded. A failure deep in the tree therefore leaves
        // every partial node reachable from the root, where xdr_xtree_t releases them together.
        if (xtreeAddChild_(node, &child) < 0 || !decodeNode(xdrs, child, depth + 1))
            return false;
    }
    return true;
}

}  // namespace

// Overwrites the arrays without releasing them, so it is for fresh memory or a node just
// destroyed.
int xtreeInit_(xtree_t *node) {
    if (node == nullptr)
        return 0;
    node->levelType = 0;
    node->logicalId = 0;
    arrayInit(&node->attrs, sizeof(xtreeAttr), attrInit, attrFree);
    arrayInit(&node->children, sizeof(xtree_t *), childInit, childFree);
    return 0;
}

// The node's own memory, level and identifier are left alone, which lets it serve nodes embedded
// in other storage as well as those xtreeFree_ frees.
int xtreeDestroy_(xtree_t *node) {
    if (node == nullptr)
        return 0;
    arrayClear(&node->children);
    arrayClear(&node->attrs);
    return 0;
}

void xtreeFree_(xtree_t *node) {
    if (node == nullptr)
        return;
    xtreeDestroy_(node);
    free(node);
}

xtreeAttr *xtreeFindAttr_(const xtree_t *node, int attrId) {
    if (node == nullptr)
        return nullptr;
    for (int i = 0; i < node->attrs.count; i++) {
        auto *a = static_cast<xtreeAttr *>(elemAt(&node->attrs, i));
        if (a->attrId == attrId)
            return a;
    }
    return nullptr;
}

xtreeAttr *xtreeGetAttr_(const xtree_t *node, int index) {
    if (node == nullptr || index < 0 || index >= node->attrs.count)
        return nullptr;
    return static_cast<xtreeAttr *>(elemAt(&node->attrs, index));
}

int xtreeSetAttrValue_(xtree_t *node, int attrId, int valueType, std::int64_t integer,
                       double floating, const char *text) {
    if (node == nullptr)
        return XTREE_ENOMEM;
    char *copy = nullptr;
    // The text is duplicated before anything is changed. Running out of memory here leaves the
    // node as it was, and text may even be the attribute's own current string, which is freed
    // further down.
    if (valueType == XTREE_TYPE_STRING && text != nullptr && (copy = strdup(text)) == nullptr)
        return XTREE_ENOMEM;
    xtreeAttr *a = xtreeFindAttr_(node, attrId);
    if (a == nullptr) {
        void *elem = nullptr;
        int rc = arrayAppendNew(&node->attrs, &elem);
        if (rc < 0) {
            free(copy);
            return rc;
        }
        a = static_cast<xtreeAttr *>(elem);
        a->attrId = attrId;
    }
    // A type outside 1 to 5 keeps an existing value; a missing attribute has been appended without
    // one. copy is null here, as only the string type duplicates.
    if (!encodableType(valueType))
        return 0;
    if (a->valueType == XTREE_TYPE_STRING)
        free(a->value.s);
    // Clears all 8 bytes, so a 4-byte value leaves no remains of a longer one beside it.
    a->value.l = 0;
    a->valueType = valueType;
    switch (valueType) {
        case XTREE_TYPE_INT:
            a->value.i = static_cast<std::int32_t>(integer);
            break;
        case XTREE_TYPE_UINT:
            a->value.u = static_cast<std::uint32_t>(integer);
            break;
        case XTREE_TYPE_FLOAT:
            a->value.f = static_cast<float>(floating);
            break;
        case XTREE_TYPE_LONG64:
            a->value.l = integer;
            break;
        // Only the string type gets here, because the other encodable types have their own case. A
        // null text is stored as a null pointer.
        default:
            a->value.s = copy;
            break;
    }
    return 0;
}

// Works on a local copy, so attr may point into this node's own array even though the append can
// move it. attr must not be null.
int xtreeAppendAttrCopy_(xtree_t *node, const xtreeAttr *attr) {
    xtreeAttr copy = *attr;
    if (attr->valueType == XTREE_TYPE_STRING && attr->value.s != nullptr &&
        (copy.value.s = strdup(attr->value.s)) == nullptr)
        return XTREE_ENOMEM;
    int rc = arrayAppendCopy(&node->attrs, &copy);
    if (rc < 0 && attr->valueType == XTREE_TYPE_STRING)
        free(copy.value.s);
    return rc;
}

// The pointer returned stays valid while siblings are added, until this child is dropped or the
// node destroyed.
int xtreeAddChild_(xtree_t *node, xtree_t **child) {
    if (node == nullptr)
        return XTREE_ENOMEM;
    void *elem = nullptr;
    int rc = arrayAppendNew(&node->children, &elem);
    if (rc < 0)
        return rc;
    if (child != nullptr)
        *child = *static_cast<xtree_t **>(elem);
    return 0;
}

xtree_t *xtreeGetChild_(const xtree_t *node, int index) {
    if (node == nullptr || index < 0 || index >= node->children.count)
        return nullptr;
    return *static_cast<xtree_t **>(elemAt(&node->children, index));
}

void xtreeDropLastChild_(xtree_t *node) {
    if (node == nullptr || node->children.count == 0)
        return;
    // Lowered first, so the new count is the index of the dropped child: from 3 to 2, then slot 2
    // is released. The slot's storage stays for the next append.
    node->children.count--;
    if (node->children.freeElem != nullptr)
        node->children.freeElem(elemAt(&node->children, node->children.count));
}

bool_t xdr_xtree_t(XDR *xdrs, xtree_t *node) {
    if (xdrs == nullptr || node == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            return encodeNode(xdrs, node) ? TRUE : FALSE;
        case XDR_DECODE:
            if (decodeNode(xdrs, node, 0))
                return TRUE;
            // Nothing half-decoded is left for the caller to leak.
            xtreeDestroy_(node);
            return FALSE;
        default:
            return FALSE;
    }
}

// Has to stay in step with encodeNode. A leaf with one int attribute is 12 + 8 + 4 = 24 bytes.
int xdrsize_xtree_t(const xtree_t *node) {
    if (node == nullptr)
        return 0;
    int size = 12;
    for (int i = 0; i < node->attrs.count; i++) {
        const xtreeAttr *a = xtreeGetAttr_(node, i);
        if (encodableType(a->valueType))
            size += 4 + valueSize(a);
    }
    size += 4;
    for (int i = 0; i < node->children.count; i++) size += xdrsize_xtree_t(xtreeGetChild_(node, i));
    return size;
}

namespace {

// Gives the codec the untyped signature the descriptor engine calls through; sizeXtreeField does
// the same for the size.
bool_t codeXtreeField(XDR *xdrs, void *value) {
    return xdr_xtree_t(xdrs, static_cast<xtree_t *>(value));
}

int sizeXtreeField(const void *value) {
    return xdrsize_xtree_t(static_cast<const xtree_t *>(value));
}

// The descriptor engine's topology-tree row codes through this record's own
// routines, and host entries of the cluster file release their trees here,
// from the start of the program on.
[[maybe_unused]] const bool recordHooksSet = [] {
    // The initialiser runs for these two calls; the bool only gives them a place among the static
    // initialisers.
    setXtreeFieldRoutines(codeXtreeField, sizeXtreeField);
    // xtreeFree_ frees the node itself, so trees released through this hook must be malloc'ed
    // nodes.
    setTopologyRelease(xtreeFree_);
    return true;
}();

}  // namespace
