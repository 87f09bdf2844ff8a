// Limit information on the wire: the limit reference table (a row per
// limit, name columns whose cells hold name lists, number columns of
// floats), the limit information replies of the local cluster and in their
// global form, the named list of global replies, and the table paired with a
// usage list per name, with their size estimates.
//
// The codecs take (stream, record, header) and return 1 or 0.  A decode
// that fails releases everything it took and leaves the record empty; the
// free mode releases what a decode allocated.
#pragma once

#include <rpc/xdr.h>

#include "baselib/conf/shared_file.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/limit_rsrc_xdr.h"
#include "batchlib/records/group_info.h"

// The reserved0 bit of the header that announces the rows' extra
// information in a reference table; an encoder that wants it sent sets it.
constexpr unsigned LIMIT_HDR_EXTRA_INFO = 0x2;

// One cell of a name column.
struct Limit_RL_NameList {
    int count;
    char **names;  // owned, count names
    char *text;    // owned
};

struct Limit_RL_Reference {
    int numRows;
    int numNameCols;
    int numNumCols;
    char **nameColTitles;        // owned, numNameCols titles
    char **numColTitles;         // owned, numNumCols titles
    Limit_RL_NameList **cells;   // owned, per row an owned array of numNameCols cells
    float **numbers;             // owned, per row an owned array of numNumCols floats
    char **rowText1;             // owned, a text per row
    char **rowText2;             // owned, a text per row
    Limit_ExtraInfo *extraInfo;  // owned, one per row
};

struct limitInfoReply {
    int value;  // carried unchanged
    Limit_RL_Reference reference;
    Limit_RL_RsrcUsage usage;
    groupInfoReply groups1;
    groupInfoReply groups2;
    qwzInfo sharedInfo;  // the shared configuration of the cluster
};

// The global form: the usage list without its further integer.
struct limitInfoReplyGB {
    int value;
    Limit_RL_Reference reference;
    Limit_RL_RsrcUsage_GB usage;
    groupInfoReply groups1;
    groupInfoReply groups2;
    qwzInfo sharedInfo;
};

struct limitInfoGBList {
    int count;
    char **names;              // owned, count names
    limitInfoReplyGB **infos;  // owned, count separately allocated records
};

struct Limit_RL_RefUsages {
    Limit_RL_Reference reference;
    Limit_RL_RsrcUsage usage;
    int count;
    char **names;                // owned, count names
    Limit_RL_RsrcUsage *usages;  // owned, count lists
};

// The count, the names, the text.
bool_t xdr_Limit_RL_NameList(XDR *xdrs, Limit_RL_NameList *cell, ZQVHeader *hdr);
// The three counts; the name-column titles, the number-column titles; row by
// row each cell as a length-prefixed element; row by row the numbers; every
// row's first text, then every row's second text; and, only when
// LIMIT_HDR_EXTRA_INFO is set in the header's reserved0, every row's extra
// information.  A decode allocates an array only for positive counts, so a
// table of 0 rows has no row arrays.
bool_t xdr_Limit_RL_Reference(XDR *xdrs, Limit_RL_Reference *table, ZQVHeader *hdr);
// The integer, the table, the usage list, the two group lists and the shared
// configuration: always written; read only from a version-15 header on.
bool_t xdr_limitInfoReply(XDR *xdrs, limitInfoReply *reply, ZQVHeader *hdr);
bool_t xdr_limitInfoReplyGB(XDR *xdrs, limitInfoReplyGB *reply, ZQVHeader *hdr);
// The count, the names, then each record as a length-prefixed element.  A
// decode allocates each record just before reading it.
bool_t xdr_limitInfoGBList(XDR *xdrs, limitInfoGBList *list, ZQVHeader *hdr);
// The table, the usage list, the count, the names, then each name's usage
// list as a length-prefixed element.
bool_t xdr_Limit_RL_RefUsages(XDR *xdrs, Limit_RL_RefUsages *rec, ZQVHeader *hdr);

// Upper bounds of the encoded sizes; 0 for a null record.
int xdrsize_Limit_RL_NameList(const Limit_RL_NameList *cell);
int xdrsize_Limit_RL_Reference(const Limit_RL_Reference *table);
int xdrsize_limitInfoReply(const limitInfoReply *reply);
int xdrsize_limitInfoReply(const limitInfoReplyGB *reply);
int xdrsize_limitInfoGBList(const limitInfoGBList *list);
int xdrsize_Limit_RL_RefUsages(const Limit_RL_RefUsages *rec);
// The estimate of a group list inside a limit reply.
int xdrsize_groupInfoReply2(const groupInfoReply *reply);
