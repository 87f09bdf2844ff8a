// The load-daemon side of the message header: its initialiser, its message
// encoder and the header-only and whole-message senders.  The record, wire
// forms and checking modes are those of baselib/xdr/header.h; this side uses
// xdr_ZANHeader and the load-daemon strict test.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

// Sets refcode, pktnum, reserved0, length and reserved1 to 0 and version to
// 34, leaving opcode to the caller; in enhanced mode also zeroes reserved2,
// checkSum and checkBlock.
void initZANHeader(ZQVHeader *hdr);

// Lays header, authentication data (may be null) and body (may be null) into
// an encode stream, the body always seeing version 34; options as for
// xdr_encodeMsg (ZQV_MSG_KEEP_LENGTH, ZQV_MSG_OLD_HEADER).  1, or 0 with no
// header written.
int xdr_encodeMsg_ZAN(XDR *xdrs, void *body, ZQVHeader *hdr, ZQVBodyFunc bodyFunc, unsigned options,
                      zqvAuth *auth);

// Encodes the header into dest (at least getHdrSize_() bytes); 1, or 0 with
// qwzerrno 1.
int encodeHdrToBuf_ZAN(char *dest, ZQVHeader *hdr);

// Sends the header alone with length 0; 0; -1 encode failed (qwzerrno 1); -2
// short write (qwzerrno 2).
int sendHdrOnly_ZAN(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc);

// Encodes header and body (no authentication data, no body sum) into the
// caller's buffer of bufSize bytes and writes them; 0; -1 encode failed
// (qwzerrno 1); -2 short write (qwzerrno 2).
int encodeSendMsg_ZAN(std::intptr_t handle, char *buf, int bufSize, ZQVHeader *hdr, void *body,
                      ZQVWriteFunc writeFunc, ZQVBodyFunc bodyFunc, unsigned options);
