// The information request of the plain information queries (host, group,
// batch parameter and reservation policy queries): option bits, names and a
// resource requirement.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

// Option bits that each add one name after the counted names.
constexpr std::int32_t INFO_REQ_EXTRA_NAME1 = 0x80;
constexpr std::int32_t INFO_REQ_EXTRA_NAME2 = 0x100;

struct infoReq {
    std::int32_t options;
    std::int32_t numNames;
    // numNames names, then the name of bit 0x80 (when set), then that of
    // bit 0x100 (when set).  A decoded request owns numNames + 2 slots.
    char **names;
    char *resReq;  // "" for none
};

// Codes the request.  Decode allocates the zero-filled names array and every
// text (the caller releases them with freeInfoReq, or with this routine on a
// free stream followed by free(names)); a peer below version 4 sends no
// resReq and gets a new "".  Free releases the texts, not the array.  1, or
// 0 at the first failed field; sets no error number.
bool_t xdr_infoReq(XDR *xdrs, infoReq *req, ZQVHeader *hdr);

// Releases the names (and the one or two option-bit names), the names array
// and resReq, clearing each pointer.  Null does nothing; safe to run twice.
void freeInfoReq(infoReq *req);
