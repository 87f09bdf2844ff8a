// Nested usage-statistics lists (groups of items with sub-items), named
// (name, int) lists behind a selector word, and lists of entries with
// per-item value series.  The usage item and leaf, the named lists and the
// (name, int) pair are the records of batch_structs_xdr.h.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/batch_structs_xdr.h"
#include "batchlib/codec/remote_cluster_info_xdr.h"

// A group of usage items.  Wire order: name, numItems, kind, the items.
struct rsrcUsageBranch {
    char *name;  // owned
    int kind;
    int numItems;
    rsrcUsageItem *items;  // owned
};

struct rsrcUsageTree {
    int treeValue;
    int numGroups;
    rsrcUsageBranch *groups;  // owned
};

// A selector and, when the selector is -1, the named lists.
struct selNamedLists {
    int selector;
    twoStrNamedLists *rec;  // owned
};

// Four texts, an int and five parallel arrays of numItems values; on the
// wire the values go item by item (int, double, double, int, double).
struct fourStrSeriesEnt {
    char *text1;  // owned
    char *text2;
    char *text3;
    char *text4;
    int value;
    int numItems;
    int *itemInt1;  // owned arrays
    double *itemDouble1;
    double *itemDouble2;
    int *itemInt2;
    double *itemDouble3;
};

struct seriesList {
    int numEnts;
    fourStrSeriesEnt *ents;  // owned
};

// Codecs, (stream, record, header) -> 1/0.  Strings are required.  Lists are
// counted arrays of length-prefixed elements; a decoder refuses a negative
// count or one the bytes left cannot hold before allocating, and after a
// failure releases what it took.  Free releases everything and clears.
bool_t xdr_rsrcUsageStats(XDR *xdrs, rsrcUsageStats *stats, ZQVHeader *hdr);
bool_t xdr_rsrcUsageLeaf(XDR *xdrs, rsrcUsageLeaf *leaf, ZQVHeader *hdr);
bool_t xdr_rsrcUsageItem(XDR *xdrs, rsrcUsageItem *item, ZQVHeader *hdr);
// A decode allocates the item array also for numItems 0.
bool_t xdr_rsrcUsageBranch(XDR *xdrs, rsrcUsageBranch *group, ZQVHeader *hdr);
bool_t xdr_rsrcUsageTree(XDR *xdrs, rsrcUsageTree *tree, ZQVHeader *hdr);

// The encoder sends selector -1 exactly when the record is present.
bool_t xdr_selNamedLists(XDR *xdrs, selNamedLists *rec, ZQVHeader *hdr);
bool_t xdr_twoStrNamedLists(XDR *xdrs, twoStrNamedLists *rec, ZQVHeader *hdr);
bool_t xdr_namedStrIntList(XDR *xdrs, namedStrIntList *list, ZQVHeader *hdr);
// A (name, int) pair: the pair codec of the remote-cluster lists.
inline bool_t xdr_strIntPairC(XDR *xdrs, strIntPair *pair, ZQVHeader *hdr) {
    return xdr_strIntPairA(xdrs, pair, hdr);
}
bool_t xdr_seriesList(XDR *xdrs, seriesList *list, ZQVHeader *hdr);
bool_t xdr_fourStrSeriesEnt(XDR *xdrs, fourStrSeriesEnt *ent, ZQVHeader *hdr);

// Upper bounds of the encoded records.
int xdrsize_rsrcUsageTree(const rsrcUsageTree *tree);
int xdrsize_rsrcUsageBranch(const rsrcUsageBranch *group);
int xdrsize_selNamedLists(const selNamedLists *rec);
int xdrsize_seriesList(const seriesList *list);
int xdrsize_fourStrSeriesEnt(const fourStrSeriesEnt *ent);
