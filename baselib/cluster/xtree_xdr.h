// Host-topology tree nodes as the descriptor engine sees them: the node
// record, its XDR codec, its size bound and its release.
#pragma once

#include <rpc/xdr.h>

// A host-topology tree node (88 bytes in memory); its fields are completed
// with the topology code later.
struct xtree_t {
    unsigned char bytes[88];
};
static_assert(sizeof(xtree_t) == 88);

// Encodes or decodes a node with its children; a free operation or an absent
// node gives FALSE without effect.
bool_t xdr_xtree_t(XDR *xdrs, xtree_t *node);

// Encoded size bound of a node and all its children, 0 for none.
int xdrsize_xtree_t(const xtree_t *node);

// Destroys a node with its subtree and frees it; null is ignored.
void xtreeFree_(xtree_t *node);
