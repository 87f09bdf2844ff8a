// Guaranteed resource pool messages: the pool request, the pool reply with
// its pool entries, consumers and resource entries, their size estimates,
// and the release of a decoded entry array.
#pragma once

#include <rpc/xdr.h>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/descriptor_records_xdr.h"

// The header flags of the optional parts: reserved0 announces a pool's
// summary and the consumers' key/value lists, reserved1 (either bit) a
// consumer's usage and a resource entry's figures.
constexpr unsigned GUAR_POOL_HDR_SUMMARY = 0x1;
constexpr unsigned GUAR_POOL_HDR_KVS = 0x2;
constexpr unsigned GUAR_POOL_HDR_USAGE = 0x6;

struct guarPoolInfoReq {
    int numPools;
    char **poolNames;  // owned
    char *queryText;   // owned; travels from version 26
};

// One consumer (service class) of a pool.
struct guarConsumer {
    char *name;  // owned
    int consumerValues[5];
    int numkvs;
    keyVal *kvs;  // owned pairs
    guarConsumerUsage usage;
};

// One named resource entry of a pool.
struct guarPoolRsrcEnt {
    char *name;  // owned
    int rsrcValues[5];
    guarPoolRsrcInfo rsrcInfo;  // its owner text is owned
};

// One pool; every text and array is owned.
struct guarPoolEnt {
    char *poolName;
    char *poolText;
    int poolType;
    char *poolText2;
    int poolValues[6];
    int numConsumers;
    guarConsumer *consumers;
    char *poolText3;
    char *poolText4;
    int numNames1;
    char **names1;
    int poolValue6;
    int poolValue7;
    int numNames2;
    char **names2;
    int numRsrcEnts;
    guarPoolRsrcEnt *rsrcEnts;
    int numNamedValues;
    char **namedValueNames;  // parallel to namedValues
    int *namedValues;
    int poolValue8;
    guarPoolSummary summary;  // its admins text is owned
};

struct guarPoolInfoReply {
    int numPools;
    guarPoolEnt *pools;  // owned
};

// The count, the names, and from version 26 the query text ("" for a null
// one on encode; a decode from an older peer leaves it null).  A failed
// decode releases the names (qwzerrno 23 when memory runs out).  Free
// releases everything.  0 for a null record.
bool_t xdr_guarPoolInfoReq(XDR *xdrs, guarPoolInfoReq *req, ZQVHeader *hdr);

// The count and the pools as length-prefixed elements.  A failed decode
// releases every pool it read and leaves the reply empty (qwzerrno 23 when
// memory runs out).  Free releases the pools.  0 for a null record.
bool_t xdr_guarPoolInfoReply(XDR *xdrs, guarPoolInfoReply *reply, ZQVHeader *hdr);

// One pool.  The resource entries, named values and poolValue8 travel from
// version 25 (an older peer's pool has none; poolValue8 and the summary
// keep what the record holds); the summary from version 34 when reserved0
// has GUAR_POOL_HDR_SUMMARY, which the encoder sets before sending it.  A
// failed decode releases what the pool holds and empties it.
bool_t xdr_guarPoolEnt(XDR *xdrs, guarPoolEnt *ent, ZQVHeader *hdr);

// One consumer: the name and five values, the key/value pairs only when
// reserved0 has GUAR_POOL_HDR_KVS (set by the caller), the usage from
// version 34 when reserved1 has a bit of GUAR_POOL_HDR_USAGE (the encoder
// sets both).  A failed decode releases the name and pairs.  0 for a null
// record.
bool_t xdr_guarConsumer(XDR *xdrs, guarConsumer *con, ZQVHeader *hdr);

// One resource entry: the name, five values, and the figures under the
// consumer usage's rule.
bool_t xdr_guarPoolRsrcEnt(XDR *xdrs, guarPoolRsrcEnt *ent, ZQVHeader *hdr);

// Upper bounds of the encoded sizes; 0 for a null record.
int xdrsize_guarPoolInfoReq(const guarPoolInfoReq *req);
int xdrsize_guarPoolInfoReply(const guarPoolInfoReply *reply);
int xdrsize_guarPoolEnt(const guarPoolEnt *ent);
int xdrsize_guarConsumer(const guarConsumer *con);
int xdrsize_guarPoolRsrcEnt(const guarPoolRsrcEnt *ent);

// Releases every member each pool owns (texts, consumers with their names
// and pairs, the three string lists, the named values' ints, the resource
// entries with their names and owner texts, the summary's admins text),
// then the array itself.  A null array does nothing.
void freeGuarPoolEntArray(guarPoolEnt *pools, int numPools);

// Decodes the pool reply that ends a reply message, hands its pools to use
// (pools, count) when it decodes, and releases it; a pool reply that does
// not decode is passed over.
template <class Use>
void useTrailingGuarPools(XDR *xdrs, ZQVHeader *hdr, Use use) {
    guarPoolInfoReply pools{};
    if (xdr_guarPoolInfoReply(xdrs, &pools, hdr))
        use(pools.pools, pools.numPools);
    freeGuarPoolEntArray(pools.pools, pools.numPools);
}
