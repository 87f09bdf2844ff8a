// Printable encrypted forms of user passwords, and the installation's keys.
#include "winlib/password_cipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winlib/crypto.h"
#include "winlib/nt_log.h"
#include "winlib/user_map.h"

namespace {

constexpr unsigned char PWC_FILLER = 0x1C;  // fills the last block
constexpr unsigned char PWC_DES_BASE = 33;  // '!': first character of the DES form
constexpr unsigned char PWC_AES_BASE = 49;  // '1': first character of the AES form
constexpr std::size_t PWC_KEY_FILE_MAX = 4096;

// ---- The installation's keys ---------------------------------------------

struct PwcKeys {
    bool loaded = false;
    std::string dir;        // ZQV_SECUREDIR the keys were read from
    std::string refusedAt;  // key file whose refusal was logged last
    uid_t owner = 0;
    unsigned char des[8];
    unsigned char aesKey[16];
    unsigned char aesIv[16];
};
PwcKeys pwcKeys;

int pwcCipherAes = 0;
bool pwcKeyedFromText = false;
unsigned char pwcKeyedKey[16];

int pwcHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly 2 * n hex digits into out.
bool pwcParseHex(const std::string &text, unsigned char *out, std::size_t n) {
    if (text.size() != 2 * n)
        return false;
    for (std::size_t i = 0; i < n; i++) {
        int hi = pwcHexDigit(text[2 * i]);
        int lo = pwcHexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

std::string pwcTrim(const std::string &s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Parses the lines "name=hex" of the three keys ('#' lines and blank lines
// skipped, other names ignored).  Null, or why the text was refused.
const char *pwcParseKeys(const std::string &text, PwcKeys *k) {
    bool haveDes = false, haveKey = false, haveIv = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = pwcTrim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return "a line is not name=value";
        std::string name = pwcTrim(line.substr(0, eq));
        std::string value = pwcTrim(line.substr(eq + 1));
        bool ok = true;
        if (name == "passwordDesKey")
            ok = haveDes = pwcParseHex(value, k->des, sizeof k->des);
        else if (name == "passwordAesKey")
            ok = haveKey = pwcParseHex(value, k->aesKey, sizeof k->aesKey);
        else if (name == "passwordAesIv")
            ok = haveIv = pwcParseHex(value, k->aesIv, sizeof k->aesIv);
        explicit_bzero(value.data(), value.size());
        explicit_bzero(line.data(), line.size());
        if (!ok)
            return "a key is not of its length in hexadecimal";
    }
    if (!haveDes || !haveKey || !haveIv)
        return "a key is missing";
    return nullptr;
}

// Reads the key file; null, or why it was refused.  The file is judged as
// zqv.sudoers is: a regular file of the required owner (the administrators,
// user ID 0) that neither group nor others may use.
const char *pwcReadKeyFile(const std::string &path, PwcKeys *k) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != k->owner || (st.st_mode & (S_IRWXG | S_IRWXO))) {
        close(fd);
        return "it must be a file of the administrators closed to group and others";
    }
    std::string text;
    char buf[512];
    const char *why = nullptr;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > PWC_KEY_FILE_MAX) {
            why = "it is too long";
            break;
        }
    }
    explicit_bzero(buf, sizeof buf);
    close(fd);
    if (why == nullptr)
        why = pwcParseKeys(text, k);
    explicit_bzero(text.data(), text.size());
    return why;
}

// Reads the keys of the current ZQV_SECUREDIR when they are not held yet;
// a refusal is logged once for each key file.
bool pwcHaveKeys() {
    const char *dirSetting = ntIdentityParam("ZQV_SECUREDIR");
    std::string dir = dirSetting != nullptr ? dirSetting : "";
    if (pwcKeys.loaded && dir == pwcKeys.dir)
        return true;
    pwcKeys.loaded = false;
    pwcKeys.dir = dir;
    std::string path = dir.empty() ? std::string() : dir + "/" + PASSWORD_KEY_FILE;
    const char *why = dir.empty() ? "ZQV_SECUREDIR is not defined" : pwcReadKeyFile(path, &pwcKeys);
    if (why == nullptr) {
        pwcKeys.loaded = true;
        pwcKeys.refusedAt.clear();
        return true;
    }
    explicit_bzero(pwcKeys.des, sizeof pwcKeys.des);
    explicit_bzero(pwcKeys.aesKey, sizeof pwcKeys.aesKey);
    explicit_bzero(pwcKeys.aesIv, sizeof pwcKeys.aesIv);
    std::string at = path.empty() ? std::string("-") : path;
    if (at != pwcKeys.refusedAt) {
        pwcKeys.refusedAt = at;
        ntLog(LOG_ERR, "%s: No password keys from <%s>: %s; passwords cannot be encrypted or read",
              "passwordKeys", path.c_str(), why);
    }
    return false;
}

// ---- The two printable forms ----------------------------------------------

bool pwcPrintable(const unsigned char *bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; i++)
        if (bytes[i] < 0x20 || bytes[i] > 0x7F)
            return false;
    return true;
}

// Two characters per byte: the low four bits plus base, then the high four.
char *pwcEncode(const unsigned char *bytes, std::size_t n, unsigned char base) {
    char *out = static_cast<char *>(std::malloc(2 * n + 1));
    if (out == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < n; i++) {
        out[2 * i] = static_cast<char>((bytes[i] & 0x0F) + base);
        out[2 * i + 1] = static_cast<char>((bytes[i] >> 4) + base);
    }
    out[2 * n] = '\0';
    return out;
}

// The bytes of a text of the form (len characters, len even), into a new
// buffer with room for a NUL.
unsigned char *pwcDecode(const char *text, std::size_t len, unsigned char base) {
    std::size_t n = len / 2;
    auto *out = static_cast<unsigned char *>(std::malloc(n + 1));
    if (out == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < n; i++) {
        unsigned lo = static_cast<unsigned char>(text[2 * i]) - base;
        unsigned hi = static_cast<unsigned char>(text[2 * i + 1]) - base;
        out[i] = static_cast<unsigned char>(lo | hi << 4);
    }
    out[n] = '\0';
    return out;
}

// NUL-ends the plain text at its first filler byte.
char *pwcCutAtFiller(unsigned char *plain) {
    char *text = reinterpret_cast<char *>(plain);
    char *filler = std::strchr(text, static_cast<char>(PWC_FILLER));
    if (filler != nullptr)
        *filler = '\0';
    return text;
}

void pwcFreeClear(unsigned char *buf, std::size_t n) {
    if (buf != nullptr)
        explicit_bzero(buf, n);
    std::free(buf);
}

char *pwcDesEncrypt(const char *text, bool check) {
    if (text == nullptr || !pwcHaveKeys())
        return nullptr;
    std::size_t n = std::strlen(text);
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    if (check && !pwcPrintable(in, n))
        return nullptr;
    std::size_t size = (n / 8 + 1) * 8;
    auto *buf = static_cast<unsigned char *>(std::malloc(size));
    if (buf == nullptr)
        return nullptr;
    std::memset(buf, PWC_FILLER, size);
    std::memcpy(buf, in, n);
    desSetKey(pwcKeys.des, 1);
    for (std::size_t off = 0; off < size; off += 8) desBlock(buf + off, buf + off);
    char *out = pwcEncode(buf, size, PWC_DES_BASE);
    pwcFreeClear(buf, size);
    return out;
}

char *pwcAesEncrypt(const char *text, const unsigned char *key) {
    std::size_t n = std::strlen(text);
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    if (!pwcPrintable(in, n))
        return nullptr;
    std::size_t size = (n + 15) / 16 * 16;
    auto *buf = static_cast<unsigned char *>(std::malloc(size + 1));
    if (buf == nullptr)
        return nullptr;
    std::memset(buf, PWC_FILLER, size);
    std::memcpy(buf, in, n);
    aesCtx ctx;
    char *out = nullptr;
    if (aesSetKeyMode(&ctx, key, 128, AES_MODE_CBC, pwcKeys.aesIv) == 0) {
        for (std::size_t off = 0; off < size; off += 16) aesEncrypt(&ctx, buf + off, buf + off);
        out = pwcEncode(buf, size, PWC_AES_BASE);
    }
    explicit_bzero(&ctx, sizeof ctx);
    pwcFreeClear(buf, size + 1);
    return out;
}

char *pwcAesDecrypt(const char *text, const unsigned char *key) {
    std::size_t len = std::strlen(text);
    if (len == 0 || len % 32 != 0)
        return nullptr;
    unsigned char *buf = pwcDecode(text, len, PWC_AES_BASE);
    if (buf == nullptr)
        return nullptr;
    std::size_t size = len / 2;
    aesCtx ctx;
    if (aesSetKeyMode(&ctx, key, 128, AES_MODE_CBC, pwcKeys.aesIv) != 0) {
        explicit_bzero(&ctx, sizeof ctx);
        pwcFreeClear(buf, size + 1);
        return nullptr;
    }
    for (std::size_t off = 0; off < size; off += 16) aesDecrypt(&ctx, buf + off, buf + off);
    explicit_bzero(&ctx, sizeof ctx);
    return pwcCutAtFiller(buf);
}

const unsigned char *pwcKeyedVariantKey() {
    return pwcKeyedFromText ? pwcKeyedKey : pwcKeys.aesKey;
}

}  // namespace

// ---- Keys ------------------------------------------------------------------

const unsigned char *passwordDesKey() {
    return pwcHaveKeys() ? pwcKeys.des : nullptr;
}

const unsigned char *passwordAesKey() {
    return pwcHaveKeys() ? pwcKeys.aesKey : nullptr;
}

const unsigned char *passwordAesIv() {
    return pwcHaveKeys() ? pwcKeys.aesIv : nullptr;
}

uid_t ntSetPasswordKeyOwner(uid_t owner) {
    uid_t previous = pwcKeys.owner;
    pwcKeys.owner = owner;
    pwcKeys.loaded = false;
    pwcKeys.refusedAt.clear();
    return previous;
}

// ---- DES form --------------------------------------------------------------

char *desEncryptPassword(const char *text) {
    return pwcDesEncrypt(text, true);
}

char *desEncryptBytes(const char *bytes) {
    return pwcDesEncrypt(bytes, false);
}

char *desDecryptPassword(const char *text) {
    if (text == nullptr || !pwcHaveKeys())
        return nullptr;
    std::size_t len = std::strlen(text);
    if (len == 0 || len % 16 != 0)
        return nullptr;
    unsigned char *buf = pwcDecode(text, len, PWC_DES_BASE);
    if (buf == nullptr)
        return nullptr;
    desSetKey(pwcKeys.des, 0);
    for (std::size_t off = 0; off < len / 2; off += 8) desBlock(buf + off, buf + off);
    return pwcCutAtFiller(buf);
}

// ---- AES form --------------------------------------------------------------

char *aesEncryptPassword(const char *text) {
    if (text == nullptr || !pwcHaveKeys())
        return nullptr;
    return pwcAesEncrypt(text, pwcKeys.aesKey);
}

char *aesDecryptPassword(const char *text) {
    if (text == nullptr || !pwcHaveKeys())
        return nullptr;
    return pwcAesDecrypt(text, pwcKeys.aesKey);
}

void aesKeyFromText(const char *keyText) {
    if (keyText == nullptr)
        return;
    std::size_t n = std::strlen(keyText);
    if (n == 0) {
        pwcKeyedFromText = false;
        return;
    }
    for (std::size_t i = 0; i < 16; i++) {
        if (n <= 16) {
            pwcKeyedKey[i] = static_cast<unsigned char>(keyText[i % n]);
            continue;
        }
        int sum = 0, count = 0;
        for (std::size_t j = i; j < n; j += 16, count++)
            sum += static_cast<signed char>(keyText[j]);
        pwcKeyedKey[i] = static_cast<unsigned char>(static_cast<signed char>(sum / count));
    }
    pwcKeyedFromText = true;
}

char *aesEncryptPasswordKeyed(const char *text) {
    if (text == nullptr || !pwcHaveKeys())
        return nullptr;
    return pwcAesEncrypt(text, pwcKeyedVariantKey());
}

char *aesDecryptPasswordKeyed(const char *text) {
    if (text == nullptr || !pwcHaveKeys())
        return nullptr;
    return pwcAesDecrypt(text, pwcKeyedVariantKey());
}

char *encryptPasswordText(const char *keyText, const char *text) {
    if (pwcCipherAes)
        return aesEncryptPassword(text);
    aesKeyFromText(keyText);
    return aesEncryptPasswordKeyed(text);
}

char *decryptPasswordText(const char *keyText, const char *text) {
    if (pwcCipherAes)
        return aesDecryptPassword(text);
    aesKeyFromText(keyText);
    return aesDecryptPasswordKeyed(text);
}

// ---- Cipher choice ---------------------------------------------------------

int passwordCipherIsAes() {
    return pwcCipherAes;
}

void usePasswordCipherAes() {
    pwcCipherAes = 1;
}
