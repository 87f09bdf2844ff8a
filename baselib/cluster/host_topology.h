// Host topology trees: copies (whole, CPU levels, chosen processing units),
// comparison, searches and walks, names of levels and attributes, the debug
// dump, the indented printer and the fetch of the local host's tree.
#pragma once

#include <cstdint>

#include "baselib/cluster/xtree_xdr.h"

// A PU-list count that keeps every processing unit.
constexpr int XTREE_ALL_PUS = 2147483647;

// Options of xtreePrint_.
constexpr int XTREE_PRINT_TEXT = 0x1;    // append text after the host line
constexpr int XTREE_PRINT_DETAIL = 0x4;  // identifiers, used memory, PU in-use marks
struct xtreePrintOpts {
    int flags;
    int indent;        // indentation base in columns
    int unit;          // unit index of memory figures; -1 or 0 plain megabytes
    const char *text;  // appended to the host line with XTREE_PRINT_TEXT
};

// A new deep copy of the tree (attributes, strings duplicated, all
// children), or null for a null tree or when the root cannot be allocated.
// An allocation failure further down returns what was built.  Free it with
// xtreeFree_.
xtree_t *xtreeCopy_(const xtree_t *tree);
// A new tree with the root's level, identifier and attributes and, below it,
// only the NUMA, Socket, core and PU nodes, each under its nearest kept
// ancestor.  Null as xtreeCopy_.
xtree_t *xtreeCopyCpu_(const xtree_t *tree);
// A new tree keeping below the root the PUs whose identifier is listed and
// every node on the path to them; count XTREE_ALL_PUS keeps every PU, 0 none.
xtree_t *xtreeCopyPus_(const xtree_t *tree, const std::uint16_t *ids, int count);

// 0 when the trees are equal (level, identifier, child count, children in
// order, Host and NUMA memories within 1e-5 of b's), 1 when not.
int xtreeCompare_(const xtree_t *a, const xtree_t *b);
// Nodes of the level below the root, not counting nodes inside counted ones.
int xtreeCountLevel_(const xtree_t *tree, int level);
// Depth-first search for a node of the level at the given position among its
// siblings; a sibling of a higher level number ends the scan of a node's
// children.  Null when none.
xtree_t *xtreeFindNode_(const xtree_t *tree, int position, int level);
// Calls fn on every node, parent first / children first.  0, or -1 for a
// null tree.
int xtreeWalkPre_(xtree_t *tree, void (*fn)(xtree_t *node));
int xtreeWalkPost_(xtree_t *tree, void *arg, void (*fn)(xtree_t *node, void *arg));

// Names of levels and attribute identifiers ("UNKNOWN" for others); static.
const char *xtreeLevelName_(int level);
const char *xtreeAttrName_(int attrId);
// 1 when id is listed or count is XTREE_ALL_PUS, else 0.
int xtreeIdInList_(int id, const std::uint16_t *ids, int count);
// 0 for Host, NUMA, Socket, core and PU, 1 for every other level.
int xtreeIsOtherLevel_(int level);

// Logs one LOG_DEBUG2 line per node, parent first, from the given depth.
void dumpHostTopology(const xtree_t *tree, int depth);
// Writes the tree to standard output as indented lines; nothing without
// options.
void xtreePrint_(const xtree_t *tree, int depth, const xtreePrintOpts *opts);

// Fetches the local host's tree from its load daemon (request 41): 0 with a
// new tree in *tree (free it with xtreeFree_), 0 with null when the host has
// no GPU topology, -1 with qwzerrno set on failure.
int qwz_gethosttopology(xtree_t **tree);
