// The remote-cluster information reply: the remote-cluster entries, and from
// version 11 the extension record of two named lists of (name, int) pairs,
// with their size estimates.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/batch_structs_xdr.h"

struct rmbCluInfoReply {
    int numClusters;
    rmbCluInfoEnt *clusters;  // a decoded reply points into the codec's storage
};

struct rmbCluInfoExt {
    int extValue;
    int numPairs1;
    strIntPair *pairs1;  // owned
    int numPairs2;
    strIntPair *pairs2;  // owned
};

struct rmbCluInfoReplyExt {
    rmbCluInfoReply reply;
    rmbCluInfoExt ext;
};

// The count and the entries as length-prefixed elements.  A decode first
// releases the entries of the previous decode, then keeps the new ones
// until the next; free mode releases what the entries' codec frees.
bool_t xdr_rmbCluInfoReply(XDR *xdrs, rmbCluInfoReply *reply, ZQVHeader *hdr);
// The reply and, from version 11, the extension record.
bool_t xdr_rmbCluInfoReplyExt(XDR *xdrs, rmbCluInfoReplyExt *reply, ZQVHeader *hdr);
// extValue and the two pair lists.  Decode clears the lists first (it does
// not free what they held); free releases both lists.
bool_t xdr_rmbCluInfoExt(XDR *xdrs, rmbCluInfoExt *ext, ZQVHeader *hdr);
// The pair codecs of the first and of the second list: name, then value.
// Free releases the name.
bool_t xdr_strIntPairA(XDR *xdrs, strIntPair *pair, ZQVHeader *hdr);
bool_t xdr_strIntPairB(XDR *xdrs, strIntPair *pair, ZQVHeader *hdr);

// Upper bounds of the encoded sizes; 0 for a null record.
int xdrsize_rmbCluInfoReply(const rmbCluInfoReply *reply);
int xdrsize_rmbCluInfoExt(const rmbCluInfoExt *ext);
int xdrsize_rmbCluInfoReplyExt(const rmbCluInfoReplyExt *reply);
