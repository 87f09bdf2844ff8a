// MD5 digest, DES and AES-128 block ciphers, the chaining modes, the
// AES-128-CBC buffer encryption and random bytes.
//
// MD5 is written out because its context layout is part of the interface.  The
// DES and AES block transforms come from libcrypto's low-level ciphers, whose
// schedules are kept in the process-wide table and in the context's round-key
// arrays; the chaining modes are done here one block at a time.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "winlib/crypto.h"

#include <openssl/aes.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// ---- MD5 ---------------------------------------------------------------

namespace {

// Computes MD5 digests, runs DES and AES on single blocks, encrypts whole buffers with AES-128-CBC
// and supplies random bytes. MD5 gathers input in its context until 64 bytes are there, so the
// calls must run init, updates, final. The DES key and direction are shared by the whole process,
// while AES keeps keys, mode and chaining value in the caller's context, which every CBC or OFB
// block changes. The buffer functions build on that context and put the random first block in
// front of the ciphertext, where decryption looks for it.
constexpr unsigned char md5Padding[64] = {0x80};

// Needs n from 1 to 31, as a shift by 32 is undefined; the shift table stays between 4 and 23.
inline std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Picks bit by bit: y where x is set, z elsewhere. The next function does the same with z choosing
// between x and y.
inline std::uint32_t md5F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (~x & z);
}
inline std::uint32_t md5G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & z) | (y & ~z);
}
inline std::uint32_t md5H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
inline std::uint32_t md5I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// Per-step shift amounts and additive constants, rounds 1 to 4.
constexpr int md5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t md5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void md5Transform(std::uint32_t state[4], const unsigned char block[64]) {
    std::uint32_t x[16];
    // Builds the words from bytes, lowest first, so the digest does not depend on the byte order
    // of the machine.
    for (int i = 0; i < 16; i++)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; i++) {
        std::uint32_t f;
        int k;
        // Each round visits all sixteen words in its own order: the second starts with words 1, 6,
        // 11, 0 and the third with 5, 8, 11, 14.
        switch (i / 16) {
            case 0:
                f = md5F(b, c, d);
                k = i;
                break;
            case 1:
                f = md5G(b, c, d);
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = md5H(b, c, d);
                k = (3 * i + 5) % 16;
                break;
            default:
                f = md5I(b, c, d);
                k = (7 * i) % 16;
                break;
        }
        std::uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + x[k] + md5T[i], md5Shift[i]);
        a = t;
    }
    // Added to the previous state, not stored over it, which chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

void md5Encode(unsigned char *out, const std::uint32_t *in, unsigned words) {
    for (unsigned i = 0; i < words; i++) {
        out[4 * i] = in[i] & 0xff;
        out[4 * i + 1] = (in[i] >> 8) & 0xff;
        out[4 * i + 2] = (in[i] >> 16) & 0xff;
        out[4 * i + 3] = (in[i] >> 24) & 0xff;
    }
}

}  // namespace

// Must run before the first update, and again before a context is reused, because the final step
// clears it.
void MD5Init(MD5_CTX *ctx) {
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX *ctx, const unsigned char *input, std::uint32_t len) {
    // The count is in bits, so shifting by 3 gives bytes and the mask gives how many of them wait
    // in the buffer.
    unsigned index = (ctx->count[0] >> 3) & 0x3F;
    std::uint32_t bitsLow = len << 3;
    ctx->count[0] += bitsLow;
    // A sum smaller than what was added has wrapped, so a carry goes into the upper word. The
    // shift by 29 below recovers the three top bits of len lost in the multiplication by 8.
    if (ctx->count[0] < bitsLow)
        ctx->count[1]++;
    ctx->count[1] += len >> 29;

    unsigned partLen = 64 - index;
    std::uint32_t i = 0;
    // With 60 bytes waiting and 10 new ones, 4 complete the block and are transformed, and the
    // other 6 start the buffer again. Whole blocks after that are taken straight from the input.
    if (len >= partLen) {
        std::memcpy(&ctx->buffer[index], input, partLen);
        md5Transform(ctx->state, ctx->buffer);
        for (i = partLen; i + 63 < len; i += 64) md5Transform(ctx->state, &input[i]);
        index = 0;
    }
    if (len > i)
        std::memcpy(&ctx->buffer[index], &input[i], len - i);
}

void MD5Final(unsigned char digest[16], MD5_CTX *ctx) {
    unsigned char bits[8];
    // The length is saved before padding, since the padding goes through MD5Update and changes the
    // count.
    md5Encode(bits, ctx->count, 2);
    unsigned index = (ctx->count[0] >> 3) & 0x3f;
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes waiting it
    // adds 53, and 3 + 53 + 8 is one block; with 60 it adds 60, which makes two.
    unsigned padLen = (index < 56) ? (56 - index) : (120 - index);
    MD5Update(ctx, md5Padding, padLen);
    MD5Update(ctx, bits, 8);
    md5Encode(digest, ctx->state, 4);
    std::memset(ctx, 0, sizeof *ctx);
}

// ---- DES ---------------------------------------------------------------

namespace {
// The schedule of the last key set: 16 rounds of two words each.
DES_key_schedule desSchedule;
int desDirection = DES_ENCRYPT;
// Stops the build if the library's schedule is not exactly 32 words of 32 bits.
static_assert(sizeof(DES_key_schedule) == 32 * sizeof(std::uint32_t));
}  // namespace

// Replaces the key and direction for the whole process, so a block always uses the last setting.
// The unchecked call accepts keys with wrong parity and weak keys.
void desSetKey(const unsigned char key[8], int direction) {
    DES_cblock k;
    std::memcpy(k, key, 8);
    DES_set_key_unchecked(&k, &desSchedule);
    desDirection = direction ? DES_ENCRYPT : DES_DECRYPT;
}

// One block in ECB mode: the two halves are little-endian words.  The block
// transform is called directly, since the ECB wrapper's unit brings libcrypto's
// error and initialisation machinery into the program with it.
void desBlock(const unsigned char in[8], unsigned char out[8]) {
    DES_LONG halves[2];
    for (int h = 0; h < 2; h++) {
        const unsigned char *p = in + 4 * h;
        halves[h] = static_cast<DES_LONG>(p[0]) | static_cast<DES_LONG>(p[1]) << 8 |
                    static_cast<DES_LONG>(p[2]) << 16 | static_cast<DES_LONG>(p[3]) << 24;
    }
    // This entry point includes the initial and final permutations. Both halves were read
    // beforehand, so in and out may be the same block.
    DES_encrypt1(halves, &desSchedule, desDirection);
    for (int h = 0; h < 2; h++) {
        unsigned char *p = out + 4 * h;
        for (int b = 0; b < 4; b++) p[b] = static_cast<unsigned char>(halves[h] >> (8 * b));
    }
}

// ---- AES ---------------------------------------------------------------

namespace {
// The round keys live in the context's arrays; libcrypto's key record is
// rebuilt from them around each block.
static_assert(sizeof(AES_KEY::rd_key) <= sizeof(aesCtx::erk));

// Copies the full key array, sized for the longest AES key, so rk must have that much room even
// though a 128-bit key uses just 44 words of it.
void loadKey(AES_KEY *k, const std::uint32_t *rk, int nr) {
    std::memcpy(k->rd_key, rk, sizeof k->rd_key);
    k->rounds = nr;
}

// Works byte by byte, so dst may be either operand, as the chaining modes need.
void xorBlock(unsigned char *dst, const unsigned char *a, const unsigned char *b) {
    for (int i = 0; i < 16; i++) dst[i] = a[i] ^ b[i];
}
}  // namespace

int aesSetKey(aesCtx *ctx, const unsigned char *key, int keyBits) {
    if (keyBits != 128)
        return -1;
    AES_KEY k;
    if (AES_set_encrypt_key(key, 128, &k) != 0)
        return -1;
    std::memcpy(ctx->erk, k.rd_key, sizeof k.rd_key);
    // Decryption needs a schedule of its own, so both are made here and one context serves either
    // direction.
    if (AES_set_decrypt_key(key, 128, &k) != 0)
        return -1;
    std::memcpy(ctx->drk, k.rd_key, sizeof k.rd_key);
    // A 128-bit key means ten rounds.
    ctx->nr = 10;
    OPENSSL_cleanse(&k, sizeof k);
    return 0;
}

int aesSetKeyMode(aesCtx *ctx, const unsigned char *key, int keyBits, int mode,
                  const unsigned char iv[16]) {
    ctx->mode = static_cast<std::uint8_t>(mode);
    // Sixteen bytes are read from iv whatever the mode, so it cannot be null even when blocks are
    // not chained.
    std::memcpy(ctx->iv, iv, 16);
    return aesSetKey(ctx, key, keyBits);
}

void aesEncryptBlock(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]) {
    AES_KEY k;
    loadKey(&k, ctx->erk, ctx->nr);
    AES_encrypt(in, out, &k);
    OPENSSL_cleanse(&k, sizeof k);
}

void aesDecryptBlock(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]) {
    AES_KEY k;
    loadKey(&k, ctx->drk, ctx->nr);
    AES_decrypt(in, out, &k);
    OPENSSL_cleanse(&k, sizeof k);
}

void aesEncrypt(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]) {
    switch (ctx->mode) {
        case AES_MODE_CBC:
            // The chaining value doubles as the work block and then becomes the ciphertext just
            // made, so blocks must be passed in order.
            xorBlock(ctx->iv, ctx->iv, in);
            aesEncryptBlock(ctx, ctx->iv, out);
            std::memcpy(ctx->iv, out, 16);
            break;
        case AES_MODE_OFB:
            // The chaining value is encrypted over and over and the data is only combined with it,
            // which makes encryption and decryption the same operation.
            aesEncryptBlock(ctx, ctx->iv, ctx->iv);
            xorBlock(out, in, ctx->iv);
            break;
        default:
            aesEncryptBlock(ctx, in, out);
            break;
    }
}

void aesDecrypt(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]) {
    unsigned char tmp[16];
    switch (ctx->mode) {
        case AES_MODE_CBC:
            std::memcpy(tmp, in, 16);  // in and out may overlap
            aesDecryptBlock(ctx, in, out);
            xorBlock(out, out, ctx->iv);
            std::memcpy(ctx->iv, tmp, 16);
            break;
        case AES_MODE_OFB:
            // Uses the encryption schedule here as well, since the same key stream has to be
            // produced again.
            aesEncryptBlock(ctx, ctx->iv, ctx->iv);
            xorBlock(out, in, ctx->iv);
            break;
        default:
            aesDecryptBlock(ctx, in, out);
            break;
    }
}

int aes_cbc_encrypt(const unsigned char *data, std::uint32_t len, unsigned char **out,
                    std::uint32_t *outLen, const unsigned char key[16]) {
    // One leading block plus the data with 1 to 16 padding bytes: 20 bytes give 48, and 32 give
    // 64. The 64-bit sum cannot wrap, so the test below catches sizes that outLen could not hold.
    std::uint64_t size = 16 + 16 * (std::uint64_t(len / 16) + 1);
    if (size > 0xFFFFFFFFu)
        return -1;
    auto *buf = static_cast<unsigned char *>(std::malloc(size));
    if (buf == nullptr)
        return -1;
    if (randomBytes(buf, 16) != 16) {
        std::free(buf);
        return -1;
    }
    aesCtx ctx;
    // The context takes a copy of the random block, so chaining leaves the one at the front of the
    // output intact.
    aesSetKeyMode(&ctx, key, 128, AES_MODE_CBC, buf);
    std::uint32_t whole = len / 16 * 16;
    unsigned char *dst = buf + 16;
    for (std::uint32_t i = 0; i < whole; i += 16, dst += 16) aesEncrypt(&ctx, data + i, dst);
    unsigned char last[16];
    unsigned rest = len - whole;
    // Every padding byte holds the padding count: with 4 bytes left over it is 12, and with none a
    // whole block of sixteens is added, so there is always a count to read back.
    unsigned char pad = static_cast<unsigned char>(16 - rest);
    if (rest > 0)
        std::memcpy(last, data + whole, rest);
    std::memset(last + rest, pad, pad);
    aesEncrypt(&ctx, last, dst);
    OPENSSL_cleanse(&ctx, sizeof ctx);
    OPENSSL_cleanse(last, sizeof last);
    *out = buf;
    *outLen = static_cast<std::uint32_t>(size);
    return 0;
}

int aes_cbc_decrypt(const unsigned char *data, int len, unsigned char **out, int *outLen,
                    const unsigned char key[16]) {
    // Malformed input gives -2 and lack of memory -1, so callers can tell them apart.
    if (len < 16 || len % 16 != 0)
        return -2;
    // One byte more than the ciphertext after the first block, and zeroed, so the result always
    // ends in a NUL. On success the caller owns it and releases it with free.
    auto *buf = static_cast<unsigned char *>(std::calloc(len - 15, 1));
    if (buf == nullptr)
        return -1;
    int plainLen = len - 16;
    if (plainLen == 0) {
        *out = buf;
        *outLen = 0;
        return 0;
    }
    aesCtx ctx;
    aesSetKeyMode(&ctx, key, 128, AES_MODE_CBC, data);
    for (int i = 0; i < plainLen; i += 16) aesDecrypt(&ctx, data + 16 + i, buf + i);
    OPENSSL_cleanse(&ctx, sizeof ctx);
    // The last byte is the padding count; the other padding bytes are not
    // looked at.
    const unsigned pad = buf[plainLen - 1];
    // At least 16 bytes were decrypted, so a count within this range cannot reach back before the
    // buffer.
    if (pad < 1 || pad > 16) {
        OPENSSL_cleanse(buf, len - 15);
        std::free(buf);
        return -2;
    }
    std::memset(buf + plainLen - pad, 0, pad);
    *out = buf;
    *outLen = plainLen - static_cast<int>(pad);
    return 0;
}

// ---- Random bytes ------------------------------------------------------

int randomBytes(unsigned char *buf, int count) {
    if (count <= 0)
        return count < 0 ? -1 : 0;
    // The kernel's source directly: libcrypto's generator would link its whole
    // provider machinery into every program, whose relocation each start pays.
    int got = 0;
    while (got < count) {
        // The kernel may deliver fewer bytes than asked, so the loop goes on from where it
        // stopped; an interrupted call is simply repeated.
        ssize_t n = getrandom(buf + got, count - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        got += static_cast<int>(n);
    }
    return count;
}
