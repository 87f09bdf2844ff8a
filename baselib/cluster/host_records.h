// Host and cluster records of the load-information protocol: the cluster
// definitions (request 8), the shared name table, one host of the
// host-information reply and the reply itself (requests 6 and 24), and the
// cluster request and reply (request 9), with their XDR codecs by peer
// version.
//
// Every codec has the form (stream, record, header) and returns TRUE or
// FALSE; a field "from version N" travels always when encoding and, when
// decoding, only from a peer of version N or later (else its default).  The
// first failing item ends a routine; a decoder that allocated releases what
// it allocated before it fails.  Counts read from the wire are checked
// against the bytes left before anything is allocated.
#pragma once

#include <rpc/xdr.h>
#include <sys/socket.h>

#include <cstdint>
#include <ctime>

#include "baselib/cluster/xtree_xdr.h"
#include "baselib/conf/shared_file.h"
#include "baselib/xdr/xdr_blocks.h"

// ---- Cluster definitions (request 8) ----

// Resource count and items, types, models, the two index counts, CPU factors,
// and from version 8 architecture names and per-model ints (older: empty
// names and 1).  Decode allocates the resource table (the caller releases a
// previous one first); names go into the record's fixed arrays.  Free mode
// only releases the resource table.
bool_t xdr_qwzInfo(XDR *xdrs, qwzInfo *info, ZQVHeader *hdr);

// ---- Shared name table ----

constexpr int INFO_NAME_SIZE = 40;  // a name area, terminator included
constexpr int INFO_MAX_TYPES = 128;
constexpr int INFO_MAX_MODELS = 1026;

struct infoNameTable {
    int resCount;
    char **resNameList;  // resCount names
    int typeCount;
    char *typeNameList[INFO_MAX_TYPES];
    int modelCount;
    char *modelNameList[INFO_MAX_MODELS];
    float modelCpuFactors[INFO_MAX_MODELS];
};

// The three counts, the resource, type and model names, the CPU factors.
// Decode frees the previous name storage and puts every name of this table in
// one new library-owned block: every name pointer of any table stays valid
// only until the next decode of a name table (replies to requests 6, 9 and
// 24).  Free mode releases the block when the table points into it and clears
// the table.
bool_t xdr_infoNameTable(XDR *xdrs, infoNameTable *table, ZQVHeader *hdr);

// Releases the library's name storage (the names of the last decoded table).
void freeInfoNameStorage_();

// ---- One host of the host-information reply ----

struct shortHInfo {
    char hostName[64];
    int hostType;   // type index
    int hostModel;  // model index
    int limit1;
    int limit2;
    int limit3;
    int limit4;
    int limit5;
    int resClass;          // resource mask
    char *windows;         // owned run-window text, "-" for none
    float *busyThreshold;  // owned, one per load index
    int flags;
    int extInt1;
    int nRInt;           // resource bit words
    int *resBitMaps;     // owned, nRInt words
    int *secondBitMaps;  // owned, nRInt words
    int extInt2;
    int extInt3;
    int extInt4;
    sockaddr_storage hostAddr;  // family 0 for none
    int extInt5;
    int extInt6;
    int extInt7;
    xtree_t *topology;  // owned, or null
    time_t timeValue;
    // The three 64-bit quantities of the reply's last step, each in a field
    // of its own.
    std::int64_t quantity[3];
};

// Host flag bit that announces the three 64-bit quantities.
constexpr int SHORTHINFO_FLAG_QUANTITIES = 0x40;

// One host record; nIdx (the reply's index count) sizes the thresholds.
// Decode allocates the run-window text, the thresholds, both bit arrays
// (nRInt words, the second zeroed until it is read) and the topology tree;
// free mode releases them.  The wire form caps the type index at 25 (peers
// below version 6) or 128, and the model index at 30 (below 6), 128 (below
// 18) or 1026.
bool_t xdr_shortHInfo(XDR *xdrs, shortHInfo *host, ZQVHeader *hdr, int nIdx);
// The same without the topology tree.
bool_t xdr_shortHInfo_old(XDR *xdrs, shortHInfo *host, ZQVHeader *hdr, int nIdx);

// ---- Host-information reply (requests 6 and 24) ----

struct hostInfoReply {
    int nHost;
    int nIndex;
    infoNameTable *nameTable;  // the caller's table, decoded into
    shortHInfo *hostMatrix;    // nHost records
};

// Counts, the name table, the host records as elements, then the per-host
// steps by version.  Decode needs a name table; the host records with their
// arrays and trees are library-owned and stay valid until the next decode of
// a host-information reply, which releases them first.  Free mode releases
// them (and the name storage) when the reply holds them.
bool_t xdr_hostInfoReply(XDR *xdrs, hostInfoReply *reply, ZQVHeader *hdr);

// Releases the library-owned host records of the last decode.
void freeHostInfoHolder_();

// ---- Cluster request and reply (request 9) ----

constexpr int CLUSTER_NAME_SIZE = 40;
constexpr int CLUSTER_RESREQ_MAX = 512;

struct clusterInfoReq {
    char *resReq;  // owned after decoding; "" for none
    int numClusters;
    int options;
    char **clusterNames;  // numClusters names, owned after decoding
};

// Requirement, count, options, names.  Free mode releases what decode
// allocated.
bool_t xdr_clusterInfoReq(XDR *xdrs, clusterInfoReq *req, ZQVHeader *hdr);

struct clusterWireRec {
    char clusterName[CLUSTER_NAME_SIZE];
    char masterName[64];
    char extName[CLUSTER_NAME_SIZE];
    int status;  // bit 0: the cluster can be used
    int int2;
    int int3;
    int int4;
    int resClass;    // resource mask
    int typeClass;   // host-type mask
    int modelClass;  // host-model mask
    int int8;
    int int9;
    int int10;
    int nAdmins;
    char **admins;  // owned
    int *adminIds;  // owned
    int nResBits;
    int *resBitArray;  // owned, nResBits / 32 + 1 words when nResBits > 0
    int int11;
    int nTypeBits;
    int *typeBitArray;
    int nModelBits;
    int *modelBitArray;
    char *extText;  // owned, at most 512 bytes; null when not sent
    char extName2[CLUSTER_NAME_SIZE];
    char extName3[CLUSTER_NAME_SIZE];
};

// Words of a bit array of count bits: count / 32 + 1, none for 0.
int clusterBitWords(int count);

// One cluster record by version; decode allocates the administrators, the
// bit arrays and the text, free mode releases them.
bool_t xdr_clusterWireRec(XDR *xdrs, clusterWireRec *rec, ZQVHeader *hdr);

struct clusterInfoReply {
    int count;
    infoNameTable *nameTable;  // the caller's table, decoded into
    clusterWireRec *clusters;  // count records
};

// Count, the name table as an element, the records as elements.  Decode needs
// a name table; the records are library-owned until the next decode of a
// cluster reply, which releases them first.  Free mode releases them when the
// reply holds them.
bool_t xdr_clusterInfoReply(XDR *xdrs, clusterInfoReply *reply, ZQVHeader *hdr);

// Releases the library-owned cluster records of the last decode.
void freeClusterInfoHolder_();

// The extended cluster record: the cluster record's first seven items, where
// int8 counts a list of names; from version 5 a name table and int8 names;
// the type and model bit arrays; from version 9 a text of at most 40 bytes;
// from version 11 one further name.
struct clusterWireRecExt {
    clusterWireRec rec;  // extName3 unused; extText at most 40 bytes
    infoNameTable nameTable;
    char **nameList;  // rec.int8 names, owned
};

bool_t xdr_clusterWireRecExt(XDR *xdrs, clusterWireRecExt *ext, ZQVHeader *hdr);

// ---- Host information or text ----

struct hostInfoOrText {
    int kind;              // 0: a host-information reply; else a text
    hostInfoReply *reply;  // owned after decoding, with its name table
    char *text;            // owned after decoding
};

// kind, then the reply (kind 0) or the text (empty when missing).
bool_t xdr_hostInfoOrText(XDR *xdrs, hostInfoOrText *rec, ZQVHeader *hdr);
