// Host-topology tree nodes: the node record with its growable attribute and
// child arrays, node lifecycle and access, and the node's XDR codec and
// encoded size (also the xtree_t field type of the descriptor engine).
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <type_traits>

// Levels of a node.
enum xtreeLevel {
    XTREE_LEVEL_NONE = 0,  // a tree that holds nothing
    XTREE_LEVEL_CLUSTER = 1,
    XTREE_LEVEL_HOST = 2,
    XTREE_LEVEL_NUMA = 3,
    XTREE_LEVEL_SOCKET = 4,
    XTREE_LEVEL_CACHE = 5,
    XTREE_LEVEL_CORE = 6,
    XTREE_LEVEL_PU = 7,
    XTREE_LEVEL_GROUP = 8,
    XTREE_LEVEL_BRIDGE = 9,
    XTREE_LEVEL_PCI_DEVICE = 10,
};

// Attribute identifiers.
enum xtreeAttrIdNum {
    XTREE_ATTR_NAME = 1,
    XTREE_ATTR_FLAGS = 2,
    XTREE_ATTR_CACHE_SIZE = 3,
    XTREE_ATTR_NODE_MEMORY = 4,       // float, megabytes
    XTREE_ATTR_NODE_USED_MEMORY = 5,  // float, megabytes
    XTREE_ATTR_L = 6,
    XTREE_ATTR_BIND_ENABLE = 7,
    XTREE_ATTR_NODE_IN_USE = 8,     // int 1 on a PU in use
    XTREE_ATTR_GPU_BUSID = 11,      // string, on a PCI device
    XTREE_ATTR_AVAIL_GPUS = 12,     // int
    XTREE_ATTR_HOST_FLAG_BIT5 = 14  // int 1 when the host's flag word has bit 5
};

// Value types of an attribute.
enum xtreeValueType {
    XTREE_TYPE_UNKNOWN = 0,
    XTREE_TYPE_INT = 1,
    XTREE_TYPE_UINT = 2,
    XTREE_TYPE_FLOAT = 3,
    XTREE_TYPE_LONG64 = 4,
    XTREE_TYPE_STRING = 5,
};

// Error of the array operations when storage cannot grow.
constexpr int XTREE_ENOMEM = -12;

// One attribute: identifier, value type and the value by type.
struct xtreeAttr {
    std::int32_t attrId;
    std::int32_t valueType;
    union {
        std::int32_t i;   // type 1
        std::uint32_t u;  // type 2
        float f;          // type 3
        std::int64_t l;   // type 4
        char *s;          // type 5, owned
    } value;
    std::int64_t spare;  // unused; keeps the element at 24 bytes
};
static_assert(sizeof(xtreeAttr) == 24);

// A growable array embedded in a node.
struct xtreeArray {
    std::int32_t count;
    std::int32_t capacity;
    std::int32_t growStep;         // 5
    std::int32_t elemSize;         // 24 for attributes, 8 for children
    void *data;                    // owned element storage
    int (*initElem)(void *elem);   // on each new element; negative refuses it
    void (*freeElem)(void *elem);  // on each element when the array is cleared
};

// A node of the tree: its level, its identifier within the level, its
// attributes and its children, both in insertion order.
struct xtree_t {
    std::int32_t levelType;
    std::int32_t logicalId;
    xtreeArray attrs;     // of xtreeAttr
    xtreeArray children;  // of xtree_t * (owned)
};
static_assert(sizeof(xtree_t) == 88);

// Makes an empty node: level and identifier 0, both arrays empty.  0.
int xtreeInit_(xtree_t *node);
// Releases the children (destroyed and freed) and the attributes (strings
// freed), leaving both arrays empty without storage; the node can be filled
// again.  Null is allowed.  0.
int xtreeDestroy_(xtree_t *node);
// Destroys and frees a malloc'ed node; null is ignored.
void xtreeFree_(xtree_t *node);

// The first attribute with the identifier, or null.  Valid until the node's
// attributes change.
xtreeAttr *xtreeFindAttr_(const xtree_t *node, int attrId);
// The attribute at index, or null when index is not below the count.
xtreeAttr *xtreeGetAttr_(const xtree_t *node, int index);

// Sets the attribute, appending it when the node lacks it; the value is
// stored by type (1 and 2 as 32 bits, 3 as a float, 4 as 64 bits, 5 as an
// owned copy of the text; any other type stores nothing).  0, -12 when the
// array cannot grow, or the element initialiser's negative result.
int xtreeSetAttrValue_(xtree_t *node, int attrId, int valueType, std::int64_t integer,
                       double floating, const char *text);
// The value forms of xtreeSetAttrValue_: an integer, a floating value or a
// text, each converted to what the type keeps.
template <class T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) int xtreeSetAttr_(xtree_t *node, int attrId,
                                                                       int valueType, T value) {
    auto v = static_cast<std::int64_t>(value);
    return xtreeSetAttrValue_(node, attrId, valueType, v, static_cast<double>(v), nullptr);
}
inline int xtreeSetAttr_(xtree_t *node, int attrId, int valueType, double value) {
    return xtreeSetAttrValue_(node, attrId, valueType, static_cast<std::int64_t>(value), value,
                              nullptr);
}
inline int xtreeSetAttr_(xtree_t *node, int attrId, int valueType, const char *value) {
    return xtreeSetAttrValue_(node, attrId, valueType, 0, 0.0, value);
}

// Appends a new empty child and returns it through *child (owned by the
// node).  0 or a negative result.
int xtreeAddChild_(xtree_t *node, xtree_t **child);
// The child at index, or null when index is not below the child count.
xtree_t *xtreeGetChild_(const xtree_t *node, int index);
// Removes and destroys the last child; used when a copy discards it.
void xtreeDropLastChild_(xtree_t *node);
// Appends a copy of an attribute (a string value duplicated), even when the
// node has one with the same identifier.  0 or -12.
int xtreeAppendAttrCopy_(xtree_t *node, const xtreeAttr *attr);

// Encodes or decodes a node with its subtree.  Decoding initialises the node
// first when either of its arrays has no storage, then appends what it
// reads; a failed decode leaves the node empty (nothing allocated).  Counts
// are checked against the bytes left and the depth is bounded.  The free
// operation is not supported: it fails without effect (release a decoded
// tree with xtreeDestroy_ or xtreeFree_).
bool_t xdr_xtree_t(XDR *xdrs, xtree_t *node);

// Encoded size of a node and all its children; 0 for none.
int xdrsize_xtree_t(const xtree_t *node);
