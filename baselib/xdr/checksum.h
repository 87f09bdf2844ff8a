// Header checksums: the strict checksum word of the 24 and 72-byte headers and
// the enhanced check block that binds an MD5 digest of the body into a
// 72-byte header.  Both detect damaged or stray messages; they are no
// protection against a peer that forges them, since everything needed to
// recompute them travels in the message.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

// Word 0 (opcode, refcode) and word 1 (version, pktnum, reserved0) as they
// stand on the wire.
std::uint32_t hdrWord0_(const ZQVHeader *hdr);
std::uint32_t hdrWord1_(const ZQVHeader *hdr);

// The strict checksum of a header: (word 0 ^ length ^ reserved2) |
// (word 1 ^ reserved1).
std::uint32_t strictCheckSum_(const ZQVHeader *hdr);

// Fills the enhanced check block of an encoded message.  xdrs is the encode
// memory stream whose buffer holds the header space (getHdrSize_() bytes)
// followed by hdr->length encoded bytes.  1 computed (reserved1 bits 31, 30,
// 29 set, reserved2 and checkBlock filled); 0 not in enhanced mode (bits 31
// and 29 cleared, nothing else touched); -1 bad argument or encryption
// failure.
int calculateCheckSum(XDR *xdrs, ZQVHeader *hdr);

// Checks the enhanced check block of a received message.  xdrs is a memory
// stream over the body, or over the 72-byte header and the body when
// withHeader is nonzero; the last argument is not used.  1 valid; 0 the
// header carries no body sum; -1 mismatch; -2 bad argument (also a length
// beyond the stream's buffer) or decryption failure.
int validateCheckSum(XDR *xdrs, ZQVHeader *hdr, int withHeader, void *unused);
