// Resource-limit usage on the wire: one typed resource item, a set of items,
// a named set, and the two lists of named sets (the local form with a
// further integer and the global form without), with their size and release
// routines.
//
// The codecs take (stream, record, header) and return 1 or 0; every failure
// is logged at LOG_ERR with the routine's name and the failing step, except
// an item of an unknown type.  A decode that fails releases what it took and
// leaves the record empty.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"

// Value types of a resource item.
constexpr int LIMIT_RSRC_BOOLEAN = 0;
constexpr int LIMIT_RSRC_FLOAT = 1;
constexpr int LIMIT_RSRC_STRING = 2;

// The value of an item, as its type says.
union Limit_RsrcValue {
    bool_t bval;
    float fval;
    char *sval;  // owned
};

struct Limit_RsrcInfo {
    char *name;  // owned
    int number;  // carried unchanged
    int type;    // LIMIT_RSRC_*
    Limit_RsrcValue value;
};

struct Limit_RL_ResourceSet {
    int count;
    Limit_RsrcInfo *resourceV;  // owned array of count items
};

// A named set; the set is allocated apart from the item.
struct Limit_RL_RsrcUsageItem {
    char *name;                         // owned
    Limit_RL_ResourceSet *resourceSet;  // owned
};

struct Limit_RL_RsrcUsage {
    int count;
    Limit_RL_RsrcUsageItem *item;  // owned array of count items
    int extra;                     // travels from version 24, see xdr_Limit_RL_RsrcUsage
};

// The global form: no further integer.
struct Limit_RL_RsrcUsage_GB {
    int count;
    Limit_RL_RsrcUsageItem *item;  // owned array of count items
};

// Name, number, type, and the value by type (a boolean, a float or a
// string); another type fails.  Free mode releases the name and a string
// value; a null item in free mode succeeds.
bool_t xdr_Limit_RsrcInfo(XDR *xdrs, Limit_RsrcInfo *item, ZQVHeader *hdr);
// The count, then each item as a length-prefixed element.
bool_t xdr_Limit_RL_ResourceSet(XDR *xdrs, Limit_RL_ResourceSet *set, ZQVHeader *hdr);
// The name, then the set inline.  Decode allocates the set.
bool_t xdr_Limit_RL_RsrcUsageItem(XDR *xdrs, Limit_RL_RsrcUsageItem *item, ZQVHeader *hdr);
// The count, each item as a length-prefixed element, then the further
// integer: a decode reads it from a version-24 header on; an encode writes it
// only when the version of replyPeerHeader (msg_size.h) is 24 or later, so a client, whose
// replyPeerHeader stays zero, never writes it.  A decode from an older peer
// leaves it 0.
bool_t xdr_Limit_RL_RsrcUsage(XDR *xdrs, Limit_RL_RsrcUsage *list, ZQVHeader *hdr);
// The count and the items as length-prefixed elements.
bool_t xdr_Limit_RL_RsrcUsage_GB(XDR *xdrs, Limit_RL_RsrcUsage_GB *list, ZQVHeader *hdr);

// Releases the name and, for a string item, the value, clearing both; a null
// item is ignored.
void free_Limit_RsrcInfo(Limit_RsrcInfo *item);
// Releases every item and the array, leaving the set empty; a null set is
// ignored.
void free_Limit_RL_ResourceSet(Limit_RL_ResourceSet *set);

// Upper bounds of the encoded sizes.  A null item or set gives 0 (logged at
// LOG_DEBUG under the communication log class); a null named set or list -1.
int xdrsize_Core_RsrcInfo(const Limit_RsrcInfo *item);
int xdrsize_Limit_RL_ResourceSet(const Limit_RL_ResourceSet *set);
int xdrsize_Limit_RL_RsrcUsageItem(const Limit_RL_RsrcUsageItem *item);
int xdrsize_Limit_RL_RsrcUsage(const Limit_RL_RsrcUsage *list);
int xdrsize_Limit_RL_RsrcUsage(const Limit_RL_RsrcUsage_GB *list);
