// XDR of the container-image lists of a host and of the cluster, through the
// descriptor engine.
#pragma once

#include "baselib/conf/image_list.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_engine.h"

// Descriptors of the image records; fields numbered from 0 in field order,
// each array counted by the field just before it.
extern const STRUCTINFO dockerImageVersionInfo[];
extern const STRUCTINFO dockerImageInfo[];
extern const STRUCTINFO hostDockerImgsInfo[];
extern const STRUCTINFO clsDockerImgsInfo[];

// Encode, decode (allocating every array and text, released again by the
// same routine on a free stream) or free.  All three arguments are required.
bool_t xdr_hostDockerImgs(XDR *xdrs, hostDockerImgs *imgs, ZQVHeader *hdr);
bool_t xdr_clsDockerImgs(XDR *xdrs, clsDockerImgs *imgs, ZQVHeader *hdr);

// Encoded sizes, 0 for none.
int xdrsize_hostDockerImgs(hostDockerImgs *imgs);
int xdrsize_clsDockerImgs(clsDockerImgs *imgs);
