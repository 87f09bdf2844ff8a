// The request digest and its framed option text.
#include "batchlib/submit/request_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/crypto.h"

namespace {

// Logs a failed allocation under LC_EXEC, as the digest builders do.
void digestNoMem(const char *fn, long size) {
    if ((logClassMask & LC_EXEC) != 0)
        logMessage(LOG_DEBUG, "%s: buf malloc (%d) failed: %m", fn, static_cast<int>(size));
    zjqerrno = ZJQE_NO_MEM;
}

// The request's strings that take part, in order.
char *submitReq::*const kDigestTexts[] = {
    &submitReq::jobName,
    &submitReq::queue,
    &submitReq::resReq,
    &submitReq::hostSpec,
    &submitReq::dependCond,
    &submitReq::timeEvent,
    &submitReq::subHomeDir,
    &submitReq::inFile,
    &submitReq::outFile,
    &submitReq::errFile,
    &submitReq::command,
    &submitReq::inFileSpool,
    &submitReq::commandSpool,
    &submitReq::chkpntDir,
    &submitReq::jobFile,
    &submitReq::fromHost,
    &submitReq::cwd,
    &submitReq::preExecCmd,
    &submitReq::mailUser,
    &submitReq::projectName,
    &submitReq::loginShell,
    &submitReq::schedHostType,
    &submitReq::userGroup,
    &submitReq::exceptList,
    &submitReq::rsvId,
    &submitReq::warningAction,
    &submitReq::jobGroup,
    &submitReq::sla,
    &submitReq::licenseProject,
};

std::size_t digestTextLen(const char *t) {
    return t != nullptr ? std::strlen(t) : 0;
}

// The built-in key: the digest of a fixed text, made at run time.
void digestBuiltInKey(unsigned char key[DIGEST_KEY_LEN]) {
    static const char seed[] = "ZQV batch request digest key 1";
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>(seed), sizeof seed - 1);
    MD5Final(key, &ctx);
}

int digestHexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = std::tolower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

int md5StrSubmitReq(const submitReq *req, char **buf, int *len) {
    std::size_t total = 0;
    for (char *submitReq::*m : kDigestTexts) total += digestTextLen(req->*m);
    const int hosts = req->askedHosts != nullptr ? req->numAskedHosts : 0;
    for (int i = 0; i < hosts; ++i) total += digestTextLen(req->askedHosts[i]);
    *buf = nullptr;
    *len = 0;
    if (total == 0)
        return 0;
    char *out = static_cast<char *>(std::malloc(total));
    if (out == nullptr) {
        digestNoMem("md5StrSubmitReq", static_cast<long>(total));
        return -1;
    }
    std::size_t at = 0;
    auto put = [&](const char *t) {
        const std::size_t n = digestTextLen(t);
        if (n > 0)
            std::memcpy(out + at, t, n);
        at += n;
    };
    for (char *submitReq::*m : kDigestTexts) put(req->*m);
    for (int i = 0; i < hosts; ++i) put(req->askedHosts[i]);
    *buf = out;
    *len = static_cast<int>(total);
    return 0;
}

int md5sfAuthData(const zqvAuth *auth, char **buf, int *len) {
    char uid[16], gid[16], dlen[16];
    std::snprintf(uid, sizeof uid, "%d", auth->uid);
    std::snprintf(gid, sizeof gid, "%d", auth->gid);
    std::snprintf(dlen, sizeof dlen, "%d", auth->len);
    const bool withData =
        (auth->kind == 2 || auth->kind == 3) && auth->len > 0 && auth->data != nullptr;
    const std::size_t user = strnlen(auth->username, sizeof auth->username);
    const std::size_t total = std::strlen(uid) + std::strlen(gid) + user + std::strlen(dlen) +
                              (withData ? static_cast<std::size_t>(auth->len) : 0);
    char *out = static_cast<char *>(std::malloc(total));
    if (out == nullptr) {
        digestNoMem("md5sfAuthData", static_cast<long>(total));
        *buf = nullptr;
        *len = 0;
        return -1;
    }
    std::size_t at = 0;
    auto put = [&](const char *t, std::size_t n) {
        std::memcpy(out + at, t, n);
        at += n;
    };
    put(uid, std::strlen(uid));
    put(gid, std::strlen(gid));
    put(auth->username, user);
    put(dlen, std::strlen(dlen));
    if (withData)
        put(auth->data, static_cast<std::size_t>(auth->len));
    *buf = out;
    *len = static_cast<int>(total);
    return 0;
}

int genDigest(const char *reqText, int reqLen, const zqvAuth *auth, std::time_t submitTime,
              char *out) {
    char *authText = nullptr;
    int authLen = 0;
    if (md5sfAuthData(auth, &authText, &authLen) < 0)
        return -1;
    char timeText[16];
    std::snprintf(timeText, sizeof timeText, "%d", static_cast<int>(submitTime));
    const int timeLen = static_cast<int>(std::strlen(timeText));
    unsigned char key[DIGEST_KEY_LEN];
    getRequestDigestKey(key);
    const long size = static_cast<long>(reqLen) + authLen + timeLen + DIGEST_KEY_LEN;
    unsigned char *input =
        static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(size)));
    if (input == nullptr) {
        digestNoMem("genDigest", size);
        std::free(authText);
        return -1;
    }
    std::size_t at = 0;
    if (reqLen > 0)
        std::memcpy(input, reqText, static_cast<std::size_t>(reqLen));
    at += static_cast<std::size_t>(reqLen);
    if (authLen > 0)
        std::memcpy(input + at, authText, static_cast<std::size_t>(authLen));
    at += static_cast<std::size_t>(authLen);
    std::memcpy(input + at, timeText, static_cast<std::size_t>(timeLen));
    at += static_cast<std::size_t>(timeLen);
    std::memcpy(input + at, key, DIGEST_KEY_LEN);
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, input, static_cast<std::uint32_t>(size));
    unsigned char digest[16];
    MD5Final(digest, &ctx);
    bytesToHex(digest, 16, out);
    std::free(authText);
    std::free(input);
    return 0;
}

char *getNewExtsched(const char *extsched, const char *digest, std::time_t submitTime) {
    const char *own = extsched != nullptr ? extsched : "";
    char ownLen[16], timeText[16], timeLen[16];
    std::snprintf(ownLen, sizeof ownLen, "%d", static_cast<int>(std::strlen(own)));
    std::snprintf(timeText, sizeof timeText, "%d", static_cast<int>(submitTime));
    std::snprintf(timeLen, sizeof timeLen, "%d", static_cast<int>(std::strlen(timeText)));
    const std::size_t size = std::strlen(ownLen) + std::strlen(own) + std::strlen(timeLen) +
                             std::strlen(timeText) + 2 + 38;
    char *out = static_cast<char *>(std::malloc(size));
    if (out == nullptr) {
        digestNoMem("getNewExtsched", static_cast<long>(size));
        return nullptr;
    }
    std::snprintf(out, size, "%s|%s|32|%.32s|%s|%s", ownLen, own, digest, timeLen, timeText);
    return out;
}

void bytesToHex(const unsigned char *bytes, int count, char *out) {
    static const char digits[] = "0123456789abcdef";
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0xf];
    }
    out[2 * (count > 0 ? count : 0)] = '\0';
}

int loadRequestDigestKey(const char *path, unsigned char key[DIGEST_KEY_LEN]) {
    if (path == nullptr || *path == '\0')
        return -1;
    // Opened first, then the opened file is judged, so that nothing can be
    // put in its place between the test and the read.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    char text[64];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == geteuid() || st.st_uid == 0) &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n < 2 * DIGEST_KEY_LEN)
        return -1;
    unsigned char value[DIGEST_KEY_LEN];
    for (int i = 0; i < DIGEST_KEY_LEN; ++i) {
        const int hi = digestHexValue(static_cast<unsigned char>(text[2 * i]));
        const int lo = digestHexValue(static_cast<unsigned char>(text[2 * i + 1]));
        if (hi < 0 || lo < 0)
            return -1;
        value[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    // Only white space may follow the 32 digits.
    for (ssize_t i = 2 * DIGEST_KEY_LEN; i < n; ++i)
        if (!std::isspace(static_cast<unsigned char>(text[i])))
            return -1;
    std::memcpy(key, value, DIGEST_KEY_LEN);
    return 0;
}

void getRequestDigestKey(unsigned char key[DIGEST_KEY_LEN]) {
    digestBuiltInKey(key);
    const char *path = std::getenv(DIGEST_KEY_FILE_ENV);
    if (path == nullptr || *path == '\0')
        return;
    if (loadRequestDigestKey(path, key) < 0)
        logMessage(LOG_ERR, "%s: key file <%s> is not usable; the built-in key is used",
                   "getRequestDigestKey", path);
}
