// Printable encrypted forms of user passwords.
//
// The DES form encrypts with the installation's 8-byte DES key and writes
// each byte as two characters '!' to '0' (low four bits first); the AES form
// encrypts with AES-128-CBC under the installation's key and vector and
// writes each byte as two characters from '1' upward.  A keyed AES variant
// takes its key from a text the caller gives.
//
// The three keys belong to the installation and are not built in: they are
// read on first use from the key file PASSWORD_KEY_FILE in ZQV_SECUREDIR,
// beside zqv.sudoers and accepted on the same terms (a regular file of the
// administrators, user ID 0, closed to group and others), one line
// "name=hex" for each of passwordDesKey (16 hex digits), passwordAesKey and
// passwordAesIv (32 each).  Without an acceptable key file every routine
// here gives null and the refusal is logged once.
//
// Every result is a new allocation the caller frees with free().  The keys,
// the cipher choice and the keyed-variant key are process-wide and unlocked:
// use them from one thread at a time.
#pragma once

#include <sys/types.h>

// The key file's name inside ZQV_SECUREDIR.
inline constexpr const char *PASSWORD_KEY_FILE = "zqv.passwdkeys";

// The installation's keys: 8, 16 and 16 bytes, or null when the key file of
// ZQV_SECUREDIR cannot be read or is refused.
const unsigned char *passwordDesKey();
const unsigned char *passwordAesKey();
const unsigned char *passwordAesIv();

// DES form of a text of characters 0x20 to 0x7F; null for any other byte.
char *desEncryptPassword(const char *text);
// As desEncryptPassword, without the character check.
char *desEncryptBytes(const char *bytes);
// Plain text of a DES-form text; null unless its length is a positive
// multiple of 16.
char *desDecryptPassword(const char *text);

// AES form of a text of characters 0x20 to 0x7F (the empty text gives the
// empty text); null for any other byte.
char *aesEncryptPassword(const char *text);
// Plain text of an AES-form text; null unless its length is a positive
// multiple of 32.
char *aesDecryptPassword(const char *text);

// Replaces the keyed-variant key by one built from the text: a shorter text
// is repeated, a longer one folded (each key byte the truncated mean of the
// signed characters 16 apart).  Null changes nothing; the empty text brings
// back the installation's AES key.
void aesKeyFromText(const char *keyText);
// The AES pair under the keyed-variant key (the installation's AES key until
// aesKeyFromText), always with the installation's vector.
char *aesEncryptPasswordKeyed(const char *text);
char *aesDecryptPasswordKeyed(const char *text);

// The AES form when the AES cipher is chosen (keyText unused), else the
// keyed form under keyText.
char *encryptPasswordText(const char *keyText, const char *text);
char *decryptPasswordText(const char *keyText, const char *text);

// The cipher choice: 0 the DES form (at start), 1 the AES form.
int passwordCipherIsAes();
// Chooses the AES form for the rest of the process.
void usePasswordCipherAes();

// For tests: the owner the key file must have (0 unless changed); returns the
// previous one.  Changing it also forgets the keys read so far.
uid_t ntSetPasswordKeyOwner(uid_t owner);
