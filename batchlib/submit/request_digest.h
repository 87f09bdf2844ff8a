// The keyed digest a submission request carries, when the cluster asks for
// one, inside its external scheduler option text: MD5 over the request's main
// texts, the sender's authentication data, the submission time and a 16-byte
// key; and the framed option text that holds the request's own text, the
// digest and the time.
//
// The key is read from the file that the environment variable
// ZJQ_COMM_INTEGRITY_KEY_FILE names (32 hexadecimal digits; the file must be
// a regular file of the user or of root that nobody else may write, opened
// without following a symbolic link); without that setting, or when the file
// does not qualify, a built-in key is used.  The master checks with the same
// key.
#pragma once

#include <cstdint>
#include <ctime>

struct submitReq;
struct zqvAuth;

// Size of the digest key.
constexpr int DIGEST_KEY_LEN = 16;
// The setting that names the key file.
constexpr const char *DIGEST_KEY_FILE_ENV = "ZJQ_COMM_INTEGRITY_KEY_FILE";

// The request text: the 29 strings from jobName to licenseProject and every
// asked host, concatenated without separators or terminator.  0 with a new
// buffer in *buf (the caller frees it; null when the length is 0) and its
// length in *len; -1 with zjqerrno 55.
int md5StrSubmitReq(const submitReq *req, char **buf, int *len);
// The authentication text: uid, gid, user name, the data length and, for the
// kinds 2 and 3, the data bytes.  0 or -1 with zjqerrno 55, as above.
int md5sfAuthData(const zqvAuth *auth, char **buf, int *len);
// The 32 lower-case hexadecimal digits of the digest of the request text,
// the authentication text, the time text and the key, into out (33 bytes).
// 0 or -1 (zjqerrno 55).
int genDigest(const char *reqText, int reqLen, const zqvAuth *auth, std::time_t submitTime,
              char *out);
// The framed option text "len|text|32|digest|len|time" (caller frees), or
// null with zjqerrno 55.  A null option text counts as empty.
char *getNewExtsched(const char *extsched, const char *digest, std::time_t submitTime);
// Two lower-case hexadecimal digits per byte into out (2 * count + 1 bytes),
// emptied first.
void bytesToHex(const unsigned char *bytes, int count, char *out);

// The key of the setting above, or the built-in one.
void getRequestDigestKey(unsigned char key[DIGEST_KEY_LEN]);
// The key held in a key file: 0 when the file qualifies and holds one, else
// -1 (key untouched).
int loadRequestDigestKey(const char *path, unsigned char key[DIGEST_KEY_LEN]);
