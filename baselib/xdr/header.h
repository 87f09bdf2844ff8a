// The message header in front of every batch, load-daemon and remote-execution
// message: the record, its 16, 24 and 72-byte wire forms, the checking modes
// that choose the form, the header codecs, the message encoder and the header
// readers and senders.
//
// Wire form (big-endian 32-bit words):
//   0  opcode (high 16 bits) | refcode (low 16 bits)
//   4  version (bits 31-24) | pktnum (23-16) | reserved0 (15-0)
//   8  length of everything after the header
//  12  reserved1, the flag word
//  16  reserved2                      (24 and 72-byte forms)
//  20  checkSum                       (24 and 72-byte forms)
//  24  checkBlock, 48 raw bytes       (72-byte form)
//
// Process-wide state (the strict answers and the header size) is filled at
// first use and unguarded; the library is used from one thread.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

struct zqvAuth;

// The protocol version every header this system writes carries.
constexpr int ZQV_HDR_VERSION = 34;

// The three header sizes in bytes.
constexpr int ZQV_HDR_SIZE_PLAIN = 16;
constexpr int ZQV_HDR_SIZE_STRICT = 24;
constexpr int ZQV_HDR_SIZE_ENHANCED = 72;

// Length of the enhanced check block.
constexpr int ZQV_CHECK_BLOCK_LEN = 48;

// Flag bits of reserved1.
constexpr std::uint32_t ZQV_HDR_EXTENDED = 0x80000000u;  // the header is 72 bytes
constexpr std::uint32_t ZQV_HDR_CURRENT = 0x40000000u;   // written by a current codec
constexpr std::uint32_t ZQV_HDR_BODY_SUM = 0x20000000u;  // checkBlock and reserved2 hold a body sum

// Option bits of the message encoders.
constexpr unsigned ZQV_MSG_KEEP_LENGTH = 0x1u;        // keep the caller's length
constexpr unsigned ZQV_MSG_KEEP_VERSION = 0x2u;       // body sees the caller's version
constexpr unsigned ZQV_MSG_OLD_HEADER = 0x80000000u;  // 16/24-byte header, no body sum

// The message header record.
struct ZQVHeader {
    std::int16_t opcode;    // request or reply code
    std::uint16_t refcode;  // reference code
    std::uint8_t version;   // protocol version
    std::uint8_t pktnum;    // packet number
    std::uint16_t reserved0;
    std::uint32_t length;                           // bytes after the header
    std::uint32_t reserved1;                        // flag word
    std::int32_t reserved2;                         // sender's process ID, or the body digest word
    std::uint32_t checkSum;                         // strict checksum
    unsigned char checkBlock[ZQV_CHECK_BLOCK_LEN];  // enhanced check block
};

// The optional message extension: three integers sent as one length-prefixed
// element.
struct ZQVMsgExt {
    int value[3];
};

// A body routine: (stream, body record, header); true or false.  Typed codecs
// are passed with a cast to this type.
using ZQVBodyFunc = bool_t (*)(XDR *xdrs, void *body, ZQVHeader *hdr);

// Exact-length transfer functions: (handle, buffer, count) returning the
// number of bytes moved, fewer on end of stream or error.  The handle is a
// channel number, a socket, or an object pointer passed as the second handle
// of the readers.
using ZQVReadFunc = int (*)(std::intptr_t handle, char *buf, int len);
using ZQVWriteFunc = int (*)(std::intptr_t handle, const char *buf, int len);

// ---- Checking modes and sizes ----

// Sets the header for a new batch request: opcode, refcode, pktnum,
// reserved0, length and reserved1 to 0 and version to 34; in enhanced mode
// also reserved2 to the process ID and checkSum and checkBlock to zeros.
void initZQVHeader(ZQVHeader *hdr);

// The process-wide header size (16, 24 or 72); it never shrinks.
int getHdrSize_();
// The old-way header size: 24 when the load-daemon side is strict, else 16.
int getOldHdrSize_();

// 1 when the batch side uses strict checking; re-evaluated after a change of
// the log classes.
int useStrictChecking_();
// 1 when the load-daemon side uses strict checking; evaluated once.
int useStrictCheckingZan_();
// 1 when ZQV_STRICT_CHECKING is "enhanced" (any case); evaluated every call.
int useEnhancedChecking_();

// Forgets the cached strict answers and the header size, as at process start.
// For tests that try several checking modes in one process; the library
// itself never calls it.
void resetHdrCache_();

// ---- Header codecs ----

// Encode or decode a header by the stream's operation; a free stream does
// nothing.  The ZQV codec refuses a header of an old peer in local enhanced
// mode; the ZAN codec accepts it.  Encoding sets version 34 and the flag bits.
bool_t xdr_ZQVHeader(XDR *xdrs, ZQVHeader *hdr);
bool_t xdr_ZANHeader(XDR *xdrs, ZQVHeader *hdr);
// The 16 and 24-byte forms only, the flag word as the record holds it.
bool_t xdr_ZQVHeader_oldWay(XDR *xdrs, ZQVHeader *hdr);
bool_t xdr_ZANHeader_oldWay(XDR *xdrs, ZQVHeader *hdr);

// Reads the first 16 bytes of a header from a decode stream: 1 when they
// announce the 72-byte form, 0 when they are the whole header (or a word could
// not be read), -1 for an encode stream.
int xdr_PreDecodeHeader(XDR *xdrs, ZQVHeader *hdr);

// 72 for a header, 0 for none.
int xdrsize_ZQVHeader(const ZQVHeader *hdr);

// The extension element: three integers behind one length word.
bool_t xdr_msgExt(XDR *xdrs, ZQVMsgExt *ext, ZQVHeader *hdr);

// ---- Message encoder ----

// Lays header, authentication data (may be null), extension (may be null) and
// body (may be null) into an encode stream, filling length from the encoded
// size unless ZQV_MSG_KEEP_LENGTH.  The stream ends positioned after the body.
// 1, or 0 with no header written when any part fails.  The stream's buffer
// must hold getHdrSize_() plus the encoded sizes of the parts.
int xdr_encodeMsgExt(XDR *xdrs, void *body, ZQVHeader *hdr, ZQVMsgExt *ext, ZQVBodyFunc bodyFunc,
                     unsigned options, zqvAuth *auth);
// xdr_encodeMsgExt without an extension.
int xdr_encodeMsg(XDR *xdrs, void *body, ZQVHeader *hdr, ZQVBodyFunc bodyFunc, unsigned options,
                  zqvAuth *auth);

// ---- Readers ----

// Reads a header with readFunc into buf (at least 72 bytes; xdrs is a decode
// stream over buf) and decodes it into hdr.  readFunc gets handle2 when it is
// not null, else handle.  In every checking mode the 72-byte form is read
// when the flag word of the first 16 bytes has bits 31 and 30 both set, as
// xdr_PreDecodeHeader tells it; any other header is read at 16 or 24 bytes.
// Returns 0; -1 when the decode failed (qwzerrno 1); -2 on
// a short read (qwzerrno 2).
int readDecodeHdr__(std::intptr_t handle, void *handle2, char *buf, ZQVReadFunc readFunc, XDR *xdrs,
                    ZQVHeader *hdr);
int readDecodeHdrWith_(std::intptr_t handle, char *buf, ZQVReadFunc readFunc, XDR *xdrs,
                       ZQVHeader *hdr);
int readDecodeHdrPtr_(void *handle2, char *buf, ZQVReadFunc readFunc, XDR *xdrs, ZQVHeader *hdr);
// The same for the 16 and 24-byte forms only.
int readDecodeHdr__oldWay(std::intptr_t handle, void *handle2, char *buf, ZQVReadFunc readFunc,
                          XDR *xdrs, ZQVHeader *hdr);
int readDecodeHdrWith_oldWay(std::intptr_t handle, char *buf, ZQVReadFunc readFunc, XDR *xdrs,
                             ZQVHeader *hdr);

// Reads the hdr->length body bytes into buf, then decodes the authentication
// data (when auth is not null) and the body (when bodyFunc is not null) from
// xdrs, a decode stream over buf.  A length larger than the stream's buffer is
// refused before reading.  0; -1 decode failed or too long (qwzerrno 1); -2
// short read (qwzerrno 2).  What the body routine allocates belongs to the
// caller.
int readDecodeMsg_(std::intptr_t handle, char *buf, ZQVHeader *hdr, ZQVReadFunc readFunc, XDR *xdrs,
                   void *body, ZQVBodyFunc bodyFunc, zqvAuth *auth);

// ---- Header-only messages ----

// Encodes the header into dest (at least getHdrSize_() bytes); 1, or 0 with
// qwzerrno 1.
int encodeHdrToBuf_(char *dest, ZQVHeader *hdr);
int encodeHdrToBuf_oldWay(char *dest, ZQVHeader *hdr);

// Sends the header alone with length 0 through writeFunc; 0; -1 encode failed
// (qwzerrno 1); -2 short write (qwzerrno 2).
int sendHdrOnly_(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc);
int sendHdrOnly_oldWay(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc);
