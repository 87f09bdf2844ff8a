// Two request bodies: the remote-cluster information request (a list of
// cluster names) and the job group request with its optional owner change.
#pragma once

#include <rpc/xdr.h>

#include <ctime>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"

// Header flag bit of version 34 on: the owner change follows.
constexpr unsigned JGRP_HDR_OWNER = 0x1;

struct rmbCluInfoReq {
    int numClusters;
    char **clusters;  // owned names
};

// The count, then each name as a required string.  Free releases the names
// and the array.
bool_t xdr_rmbCluInfoReq(XDR *xdrs, rmbCluInfoReq *req, ZQVHeader *hdr);

// Coded by the descriptor engine.
struct jgrpOwnerChange {
    int new_owner_id;
    char *new_owner;  // owned
};
extern const STRUCTINFO jgrpOwnerChangeInfo[];

struct jgrpReq {
    char *text1;  // owned, as are the other texts
    char *text2;
    char *text3;
    char *text4;
    char *text5;  // from version 17
    time_t time1;
    int value1;
    int value2;  // from version 8
    int value3;  // from version 19; -1 when not given
    int value4;  // does not travel
    jgrpOwnerChange ownerChange;
};

// Every text is required.  Decode clears the record first (it does not free
// what it held); the owner change travels from version 34 when whoever
// encodes the message sets JGRP_HDR_OWNER.  Free releases the texts and,
// under the same condition, the owner change.
bool_t xdr_jgrpReq(XDR *xdrs, jgrpReq *req, ZQVHeader *hdr);

// The engine's encoded size of an owner change, and its release.
int xdrsize_jgrpOwnerChange(jgrpOwnerChange *change);
void freeJgrpOwnerChange(jgrpOwnerChange *change);
