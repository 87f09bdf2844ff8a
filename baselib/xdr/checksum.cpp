// Header checksums: the strict checksum word and the enhanced check block.
#include "baselib/xdr/checksum.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/settings.h"
#include "winlib/crypto.h"

namespace {

// Ties an MD5 digest of the encoded body to the header fields and tests that tie again on receipt.
// The sender clears the check fields, digests the body inside the stream's buffer, puts one word
// of the digest in reserved2 and encrypts the digest under a key made from that digest and the
// strict checksum. The receiver digests the body it got, rebuilds the key from its own digest and
// the received checkSum, and decrypts the block for comparison. Both directions share the digest
// word, the key layout and the strict checksum, so a change to one of these alters the wire
// format.
constexpr int DIGEST_LEN = 16;

// The digest bytes that form the digest word, most significant first.
constexpr int DIGEST_WORD_POS[4] = {2, 5, 11, 14};
// The key bytes that take the checksum, least significant byte first.
constexpr int KEY_SUM_POS[4] = {0, 7, 9, 12};

// With 0x12, 0x34, 0x56 and 0x78 at digest positions 2, 5, 11 and 14 the word is 0x12345678.
std::uint32_t digestWord(const unsigned char digest[DIGEST_LEN]) {
    std::uint32_t w = 0;
    for (int pos : DIGEST_WORD_POS) w = (w << 8) | digest[pos];
    return w;
}

// For sum 0xAABBCCDD, key[0] becomes 0xDD, key[7] 0xCC, key[9] 0xBB and key[12] 0xAA; the other
// twelve bytes stay digest bytes.
void buildKey(const unsigned char digest[DIGEST_LEN], std::uint32_t sum,
              unsigned char key[DIGEST_LEN]) {
    std::memcpy(key, digest, DIGEST_LEN);
    for (int i = 0; i < 4; ++i) key[KEY_SUM_POS[i]] = static_cast<unsigned char>(sum >> (8 * i));
}

void digestBytes(const char *data, std::uint32_t len, unsigned char digest[DIGEST_LEN]) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>(data), len);
    MD5Final(digest, &ctx);
}

// The total size of a memory stream's buffer.
std::uint64_t streamCapacity(XDR *xdrs) {
    return static_cast<std::uint64_t>(xdr_getpos(xdrs)) + xdrs->x_handy;
}

// True when the memory stream's buffer holds [offset, offset + len).
bool streamHolds(XDR *xdrs, std::uint64_t offset, std::uint64_t len) {
    // The sum is formed in 64 bits, so a length near 2^32 plus the header size cannot wrap round
    // to a small value.
    return xdrs->x_base != nullptr && offset + len <= streamCapacity(xdrs);
}

bool enhancedConfigured() {
    const char *v = baseParamValue("ZQV_STRICT_CHECKING");
    return v != nullptr && strcasecmp(v, "enhanced") == 0;
}

}  // namespace

std::uint32_t hdrWord0_(const ZQVHeader *hdr) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hdr->opcode)) << 16) |
           hdr->refcode;
}

std::uint32_t hdrWord1_(const ZQVHeader *hdr) {
    return (static_cast<std::uint32_t>(hdr->version) << 24) |
           (static_cast<std::uint32_t>(hdr->pktnum) << 16) | hdr->reserved0;
}

// Example: word 0 0x00010000, length 0x10 and reserved2 5 give 0x00010015; word 1 0x22000000 and
// reserved1 0xC0000000 give 0xE2000000; the result is 0xE2010015.
std::uint32_t strictCheckSum_(const ZQVHeader *hdr) {
    return (hdrWord0_(hdr) ^ hdr->length ^ static_cast<std::uint32_t>(hdr->reserved2)) |
           (hdrWord1_(hdr) ^ hdr->reserved1);
}

int calculateCheckSum(XDR *xdrs, ZQVHeader *hdr) {
    static const char fname[] = "calculateCheckSum()";
    if (xdrs == nullptr || hdr == nullptr) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", fname);
        return -1;
    }
    const int hdrSize = getHdrSize_();
    const std::uint32_t len = hdr->length;

    // A header record reused from an earlier message may still carry these bits, so they go before
    // the mode is tested.
    hdr->reserved1 &= ~(ZQV_HDR_EXTENDED | ZQV_HDR_BODY_SUM);
    if (!enhancedConfigured())
        return 0;

    // The digest reads the encoded body straight from the stream's buffer.
    if (!streamHolds(xdrs, hdrSize, len)) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", fname);
        return -1;
    }

    hdr->reserved2 = 0;
    hdr->checkSum = 0;
    std::memset(hdr->checkBlock, 0, sizeof hdr->checkBlock);
    // The flags and reserved2 must be final before strictCheckSum_ runs below, because both enter
    // the sum that goes into the key.
    hdr->reserved1 |= ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT | ZQV_HDR_BODY_SUM;

    unsigned char digest[DIGEST_LEN];
    digestBytes(xdrs->x_base + hdrSize, len, digest);
    hdr->reserved2 = static_cast<std::int32_t>(digestWord(digest));

    unsigned char key[DIGEST_LEN];
    buildKey(digest, strictCheckSum_(hdr), key);

    unsigned char *cipher = nullptr;
    std::uint32_t cipherLen = 0;
    // The length test guards the copy below, which takes exactly ZQV_CHECK_BLOCK_LEN bytes from
    // the cipher buffer.
    if (aes_cbc_encrypt(digest, DIGEST_LEN, &cipher, &cipherLen, key) != 0 ||
        cipherLen != ZQV_CHECK_BLOCK_LEN) {
        std::free(cipher);
        logMessage(LOG_ERR, "%s: %s() failed.", fname, "aes_cbc_encrypt");
        return -1;
    }
    std::memcpy(hdr->checkBlock, cipher, ZQV_CHECK_BLOCK_LEN);
    std::free(cipher);
    return 1;
}

int validateCheckSum(XDR *xdrs, ZQVHeader *hdr, int withHeader, void * /*unused*/) {
    static const char fname[] = "validateCheckSum()";
    if (xdrs == nullptr || hdr == nullptr) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", fname);
        return -2;
    }
    const std::uint32_t bits = ZQV_HDR_EXTENDED | ZQV_HDR_BODY_SUM;
    if ((hdr->reserved1 & bits) != bits)
        return 0;

    // The length comes from the peer: it must lie within the received buffer.
    const std::uint64_t offset = withHeader ? ZQV_HDR_SIZE_ENHANCED : 0;
    if (!streamHolds(xdrs, offset, hdr->length)) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", fname);
        return -2;
    }

    unsigned char digest[DIGEST_LEN];
    digestBytes(xdrs->x_base + offset, hdr->length, digest);
    // The digest word settles most body mismatches before the cost of a decryption.
    if (digestWord(digest) != static_cast<std::uint32_t>(hdr->reserved2))
        return -1;

    unsigned char key[DIGEST_LEN];
    buildKey(digest, hdr->checkSum, key);

    unsigned char *plain = nullptr;
    int plainLen = 0;
    if (aes_cbc_decrypt(hdr->checkBlock, ZQV_CHECK_BLOCK_LEN, &plain, &plainLen, key) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", fname, "aes_cbc_decrypt");
        return -2;
    }
    const bool same = plainLen == DIGEST_LEN && std::memcmp(plain, digest, DIGEST_LEN) == 0;
    std::free(plain);
    return same ? 1 : -1;
}
