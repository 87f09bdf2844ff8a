// MD5 digest, DES and AES-128 block ciphers with their chaining modes, the
// AES-128-CBC buffer encryption with a random vector in front, and random bytes.
#pragma once

#include <cstdint>

// MD5 digest context.  MD5Final clears it after use.
struct MD5_CTX {
    std::uint32_t state[4];    // A, B, C, D
    std::uint32_t count[2];    // number of bits, modulo 2^64, low word first
    unsigned char buffer[64];  // input not yet digested
};

// Starts a digest.
void MD5Init(MD5_CTX *ctx);
// Adds len bytes to the digest; a length of 0 adds nothing.
void MD5Update(MD5_CTX *ctx, const unsigned char *input, std::uint32_t len);
// Pads, writes the 16 digest bytes and clears the context.
void MD5Final(unsigned char digest[16], MD5_CTX *ctx);

// Builds the process-wide DES key schedule (parity bits ignored) for one
// direction: 1 encrypts, 0 decrypts.  Not thread-safe: set the key and
// transform all blocks from one thread.
void desSetKey(const unsigned char key[8], int direction);
// Transforms one 8-byte block with the current schedule; in and out may be the
// same buffer.
void desBlock(const unsigned char in[8], unsigned char out[8]);

// Modes of an AES context.
enum AesMode : std::uint8_t { AES_MODE_ECB = 0, AES_MODE_CBC = 1, AES_MODE_OFB = 2 };

// AES-128 context, held in the caller's storage for one operation.
struct aesCtx {
    std::uint32_t erk[64];  // encryption round keys
    std::uint32_t drk[64];  // decryption round keys
    int nr;                 // number of rounds (10)
    unsigned char iv[16];   // chaining block: the vector at first, then the mode's running value
    std::uint8_t mode;      // AesMode
};

// Builds both round-key schedules; 0, or -1 for a key length other than 128 bits.
int aesSetKey(aesCtx *ctx, const unsigned char *key, int keyBits);
// Stores the mode and the 16-byte vector, then as aesSetKey.
int aesSetKeyMode(aesCtx *ctx, const unsigned char *key, int keyBits, int mode,
                  const unsigned char iv[16]);
// One block through the forward / inverse cipher, whatever the mode.
void aesEncryptBlock(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]);
void aesDecryptBlock(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]);
// One block in the context's mode, advancing the chaining block.
void aesEncrypt(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]);
void aesDecrypt(aesCtx *ctx, const unsigned char in[16], unsigned char out[16]);

// Encrypts len bytes with AES-128-CBC under the 16-byte key into a new buffer
// of 16 random vector bytes followed by the PKCS#7-padded ciphertext
// (16 + 16 * (len / 16 + 1) bytes).  0, or -1 when memory or the random source
// fails.  The caller frees *out with free().
int aes_cbc_encrypt(const unsigned char *data, std::uint32_t len, unsigned char **out,
                    std::uint32_t *outLen, const unsigned char key[16]);
// Decrypts what aes_cbc_encrypt produced.  0 with a new NUL-terminated buffer
// in *out (freed by the caller) and the plaintext length in *outLen; -2 for a
// length that is not a positive multiple of 16 or a last byte (the padding
// count, the only padding byte looked at) outside 1 to 16; -1 when memory
// runs out.  Nothing is stored in the out arguments on failure.
int aes_cbc_decrypt(const unsigned char *data, int len, unsigned char **out, int *outLen,
                    const unsigned char key[16]);

// Fills count bytes from the system's random source; returns count, or -1
// when the source fails.
int randomBytes(unsigned char *buf, int count);
