// XDR of the authentication data that heads every authenticated request,
// the named key/value parameter list and the AFS token block.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"

constexpr int ZQV_AUTH_NAME_MAX = 40;

// Authentication kinds; kinds 2, 3 and 4 carry a data block.
enum zqvAuthKind : std::int32_t {
    ZQV_AUTH_UNSET = 0,
    ZQV_AUTH_IDENT = 1,
    ZQV_AUTH_XIDENT = 3,
    ZQV_AUTH_NONE = 5,
};

struct zqvAuth {
    std::int32_t uid;
    std::int32_t gid;
    char username[ZQV_AUTH_NAME_MAX + 1];
    zqvAuthKind kind;
    std::int32_t len;      // data bytes (kinds 2-4); otherwise a value sent as a one-word element
    char *data;            // owned
    std::int32_t options;  // -1 when received from a peer older than version 6
};

// Encode sets bit 0 of the caller's options.  Decode allocates the data block
// (the caller releases it with the same routine on a free stream); a peer
// older than version 6 gives options -1.  Free releases the data block.
bool_t xdr_zqvAuth(XDR *xdrs, zqvAuth *auth, ZQVHeader *hdr);

// Encoded size bound, 0 for none.
int xdrsize_zqvAuth(const zqvAuth *auth);

// Encode recomputes each entry's flags from its value and extra.  Decode
// allocates every text and the entry array; a failed decode releases all of
// them and leaves the list empty.  Free releases them and empties the list.
bool_t xdr_PKVPs(XDR *xdrs, PKVPs *pairs, ZQVHeader *hdr);

// Encoded size bound, 0 for none.
int xdrsize_PKVPs(const PKVPs *pairs);
// Size bound of one entry, 0 for none.
int xdrsize_PKVP(const PKVP *pair);

// One AFS token.  The blob has the AFS client's token layout: a ticket
// length word t, t ticket bytes, the clear-token length word (24), the clear
// token {handle, 8-byte key, user ID, start time, end time}, a flag word and
// the cell name.  The ticket bytes do not travel.
struct afsToken {
    std::int32_t blobLen;
    char *blob;  // owned, blobLen bytes
    std::int32_t block2Len;
    char *block2;  // owned, block2Len bytes
};

struct afstokens {
    std::int32_t count;
    afsToken *tokens;  // owned array of count
};

// Blobs of received tokens are capped at this size before allocation.
constexpr std::int32_t AFS_TOKEN_BLOB_MAX = 65536;

// Each token travels as a length-prefixed element (extra is handed to the
// element framing).  A token whose layout does not fit its blob, or whose
// clear-token length is not 24, fails the whole block; a failed decode
// releases everything decoded.
bool_t xdr_afstokens(XDR *xdrs, afstokens *toks, ZQVHeader *hdr, void *extra);

// 32 × count + the blob and second block lengths; 0 for none.
int xdrsize_afstokens(const afstokens *toks);

// Releases every token's blocks and the array; count 0 and no array after.
void freeAfsTokens(afstokens *toks);
