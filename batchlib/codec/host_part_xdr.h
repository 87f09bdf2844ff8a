// Host partition messages: a partition's name, its hosts and the share
// entries of its users and user groups with the figures the master keeps,
// and the reply that carries the partitions.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/load_idx_xdr.h"

// Longest partition name; the inline array holds it and its terminator.
constexpr int HPART_NAME_MAX = 60;

// A share entry of a partition has the wire form of a named counter entry:
// one record and one codec.
using userShareEnt = namedCounterEnt;
inline bool_t xdr_userShareEnt(XDR *xdrs, userShareEnt *ent, ZQVHeader *hdr) {
    return xdr_namedCounterEnt(xdrs, ent, hdr);
}

struct hostPartitionRec {
    char hostPart[64];  // HPART_NAME
    char *hostList;     // HOSTS, owned
    int numUsers;
    userShareEnt *users;  // owned, numUsers entries
    // HOSTS as the file wrote it, owned; never sent.  Initialised here so
    // that a record listed member by member need not name it.
    char *hostsAsWritten = nullptr;
};

struct hostPartReply {
    int statusWord;  // carried unchanged
    int numHparts;
    hostPartitionRec *hparts;  // a decoded reply points into the codec's storage
};

// One partition.  A failed decode leaves no share names behind (the share
// array stays for the free); free releases the host text, the share names
// and the share array.
bool_t xdr_hostPartitionRec(XDR *xdrs, hostPartitionRec *rec, ZQVHeader *hdr);

// The reply.  A decode with partitions first releases the previous reply's
// partitions and keeps the new ones until the next such decode; a reply of
// no partitions is its two ints and leaves hparts as it was.  Free releases
// what the partitions own (and the kept array when hparts is it).
bool_t xdr_hostPartReply(XDR *xdrs, hostPartReply *reply, ZQVHeader *hdr);
