// Host-topology tree node codec.
#include "baselib/cluster/xtree_xdr.h"

#include <cstdlib>

// Completed later with the topology code: no node can be coded yet.
bool_t xdr_xtree_t(XDR *xdrs, xtree_t *node) {
    (void)xdrs;
    (void)node;
    return FALSE;
}

// Completed later with the topology code.
int xdrsize_xtree_t(const xtree_t *node) {
    (void)node;
    return 0;
}

// Completed later with the topology code: a node has no subtree yet.
void xtreeFree_(xtree_t *node) {
    free(node);
}
