// Release routines of the host-attribute records: for each record one that
// frees what it owns and one that frees a heap record through the address of
// its pointer.
//
// Element routines free every owned member, set the pointers they free to
// null and the counts they empty to 0, so a second call does nothing.  The
// single-record routines ignore a null address or pointer and leave the
// pointer null.
#pragma once

#include "batchlib/codec/descriptor_records_xdr.h"

// The hosts one user gave an attribute to, by the name the requests use.
using uHostInfo = attrUserHostInfo;

// Creator, description, every host name and the host array; count 0.
void freeUHostInfo(uHostInfo *rec);
void freeUHostInfoRec_(uHostInfo **rec);

// The name, every user entry and their array; ttl and count 0.
void freeAttrInfo(attrInfo *rec);
void freeAttrInfoRec_(attrInfo **rec);

// Every attribute and their array; count 0.
void freeAttrInfoReply(attrInfoReply *rec);
void freeAttrInfoReplyRec_(attrInfoReply **rec);

// Every attribute name and host name, both arrays, the user and the
// description; action and both counts 0.
void freeAttrInfoReq(attrInfoReq *rec);
void freeAttrInfoReqRec_(attrInfoReq **rec);

// Both names.
void freeAttrErrReply(attrErrReply *rec);
void freeAttrErrReplyRec_(attrErrReply **rec);
