// The password store file: one 128-byte record per scheduler user.
#include "winlib/password_store.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "winlib/net_drive.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"
#include "winlib/win_error.h"
#include "winlib/win_path.h"

static_assert(sizeof(userPasswdRec) == 128, "a store record is 128 bytes");

namespace {

constexpr std::size_t PWS_MIN_BUCKETS = 1000;
constexpr std::size_t PWS_KEY_MAX = sizeof(userPasswdRec::user) - 1;  // 63

struct PwsStore {
    std::string path;  // built by the first load
    std::time_t loadTime = 0;
    bool loaded = false;  // the last load succeeded
    std::unordered_map<std::string, userPasswdRec *> table;
    // The records go with the table at process end.
    ~PwsStore() {
        for (auto &entry : table) std::free(entry.second);
    }
};
PwsStore pwsStore;

void pwsTrace(int level, const char *fmt, const char *fn, const char *user = nullptr) {
    if (ntLogClassOn(NT_LC_TRACE))
        ntLog(level, fmt, fn, user);
}

// The key of a user name: its first 63 characters in lower case.
std::string pwsKey(const char *name) {
    std::string key;
    for (std::size_t i = 0; i < PWS_KEY_MAX && name[i] != '\0'; i++)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return key;
}

void pwsEmptyTable() {
    for (auto &entry : pwsStore.table) {
        explicit_bzero(entry.second, sizeof *entry.second);
        std::free(entry.second);
    }
    pwsStore.table.clear();
}

// Enters rec under key, replacing (and freeing) an earlier record.  False
// when memory runs out; rec is then freed.
bool pwsEnter(const std::string &key, userPasswdRec *rec) {
    try {
        auto [it, added] = pwsStore.table.try_emplace(key, rec);
        if (!added) {
            std::free(it->second);
            it->second = rec;
        }
        return true;
    } catch (const std::bad_alloc &) {
        std::free(rec);
        return false;
    }
}

userPasswdRec *pwsFind(const std::string &key) {
    auto it = pwsStore.table.find(key);
    return it != pwsStore.table.end() ? it->second : nullptr;
}

// The file has changed when its modification time is later than the last
// load; a file that cannot be examined has not.
bool pwsFileChanged() {
    struct stat st;
    if (stat(pwsStore.path.c_str(), &st) != 0)
        return false;
    return st.st_mtime > pwsStore.loadTime;
}

// The store directory in its Linux form.
bool pwsBuildPath(const char *fn) {
    const char *dir = ntIdentityParam("ZQV_PASSWD_DIR");
    if (dir == nullptr)
        dir = ntIdentityParam("ZQV_CONFDIR");
    if (dir == nullptr) {
        ntLog(LOG_ERR, "%s: Neither ZQV_PASSWD_DIR nor ZQV_CONFDIR is defined", fn);
        qwzerrno = QWZE_BAD_ENV;
        return false;
    }
    try {
        std::vector<char> buf(std::strlen(dir) + NT_UNIVERSAL_PATH_MAX + 1);
        if (winPathToLinux(dir, buf.data(), buf.size()) == nullptr) {
            qwzerrno = QWZE_BAD_ENV;
            return false;
        }
        pwsStore.path = std::string(buf.data()) + "/" + PASSWD_STORE_FILE;
    } catch (const std::bad_alloc &) {
        ntLog(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        qwzerrno = QWZE_NO_MEM;
        return false;
    }
    if (ntLogClassOn(NT_LC_EXEC | NT_LC_TRACE))
        ntLog(LOG_DEBUG3, "%s: loading from %s", fn, pwsStore.path.c_str());
    return true;
}

// Loads when no load succeeded yet, or again when the file has changed.
bool pwsFresh(const char *fn) {
    if ((!pwsStore.loaded || pwsFileChanged()) && loadPassword() < 0) {
        ntLog(LOG_ERR, "%s: %s() failed.", fn, "loadPassword");
        qwzerrno = QWZE_NO_FILE;
        return false;
    }
    return true;
}

// Sets the password field of the key's entry, adding the entry when needed.
bool pwsSet(const char *fn, const std::string &key, const char *passwd) {
    userPasswdRec *rec = pwsFind(key);
    if (rec == nullptr) {
        rec = static_cast<userPasswdRec *>(std::calloc(1, sizeof *rec));
        if (rec == nullptr || !pwsEnter(key, rec)) {
            ntLog(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            qwzerrno = QWZE_NO_MEM;
            return false;
        }
        std::memcpy(rec->user, key.data(), key.size());
    }
    // strncpy fills the rest of the field with NULs and reads no further
    // than the text's end.
    std::strncpy(rec->passwd, passwd, sizeof rec->passwd);
    return true;
}

}  // namespace

int loadPassword() {
    static const char fn[] = "loadPassword";
    pwsTrace(LOG_DEBUG, "%s: Entering ...", fn);
    pwsStore.loaded = false;
    if (pwsStore.path.empty()) {
        if (!pwsBuildPath(fn))
            return -1;
    } else {
        pwsEmptyTable();
    }
    try {
        if (pwsStore.table.bucket_count() < PWS_MIN_BUCKETS)
            pwsStore.table.reserve(PWS_MIN_BUCKETS);
    } catch (const std::bad_alloc &) {
        ntLog(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        qwzerrno = QWZE_NO_MEM;
        return -1;
    }

    FILE *fp = std::fopen(pwsStore.path.c_str(), "rbe");
    if (fp == nullptr) {
        if (errno == ENOENT) {
            pwsStore.loaded = true;
            return 0;
        }
        ntLog(LOG_ERR, "%s: %s() failed, %m.", fn, "fopen");
        qwzerrno = QWZE_NO_FILE;
        return -1;
    }
    pwsStore.loadTime = std::time(nullptr);
    userPasswdRec in;
    while (std::fread(&in, sizeof in, 1, fp) == 1) {
        auto *rec = static_cast<userPasswdRec *>(std::calloc(1, sizeof(userPasswdRec)));
        std::string key;
        bool ok = rec != nullptr;
        if (ok) {
            key = pwsKey(std::string(in.user, strnlen(in.user, sizeof in.user)).c_str());
            std::memcpy(rec->user, key.data(), key.size());
            std::memcpy(rec->passwd, in.passwd, sizeof rec->passwd);
            ok = pwsEnter(key, rec);
        }
        if (!ok) {
            explicit_bzero(&in, sizeof in);
            std::fclose(fp);
            ntLog(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            qwzerrno = QWZE_NO_MEM;
            return -1;
        }
    }
    explicit_bzero(&in, sizeof in);
    std::fclose(fp);
    pwsStore.loaded = true;
    return 0;
}

char *getPassFromTab(const char *user) {
    static const char fn[] = "getPassFromTab";
    if (user == nullptr) {
        qwzerrno = QWZE_NO_USER_PASSWD;
        return nullptr;
    }
    // An entry found is trusted even when the file has changed since; a
    // missing one is looked up again in the changed file.
    if (!pwsStore.loaded && !pwsFresh(fn))
        return nullptr;
    const std::string key = pwsKey(user);
    userPasswdRec *rec = pwsFind(key);
    if (rec == nullptr && pwsFileChanged()) {
        if (loadPassword() < 0) {
            ntLog(LOG_ERR, "%s: %s() failed.", fn, "loadPassword");
            qwzerrno = QWZE_NO_FILE;
            return nullptr;
        }
        rec = pwsFind(key);
    }
    if (rec == nullptr) {
        qwzerrno = QWZE_NO_USER_PASSWD;
        return nullptr;
    }
    auto *out = static_cast<char *>(std::calloc(1, sizeof rec->passwd + 1));
    if (out == nullptr) {
        qwzerrno = QWZE_NO_MEM;
        return nullptr;
    }
    std::memcpy(out, rec->passwd, sizeof rec->passwd);
    return out;
}

int setPassToTab(const char *user, const char *passwd) {
    static const char fn[] = "setPassToTab";
    if (user == nullptr || passwd == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    pwsTrace(LOG_DEBUG, "%s: Entering... user name:%s ", fn, user);
    if (!pwsFresh(fn))
        return -1;
    const std::string key = pwsKey(user);
    if (!pwsSet(fn, key, passwd))
        return -1;
    const char *oldFormat = ntIdentityParam("ZQV_SAVE_OLD_FORMAT_PASSWD");
    if (oldFormat != nullptr && strcasecmp(oldFormat, "Y") == 0) {
        const std::string shortKey = stripUserDomain(key.c_str());
        if (shortKey != key && pwsFind(shortKey) == nullptr && !pwsSet(fn, shortKey, passwd))
            return -1;
    }
    return 0;
}

int removePassFromTab(const char *user) {
    static const char fn[] = "removePassFromTab";
    if (user == nullptr) {
        qwzerrno = QWZE_NO_USER_PASSWD;
        return -1;
    }
    pwsTrace(LOG_DEBUG, "%s: Entering ... user name:%s ", fn, user);
    if (!pwsFresh(fn))
        return -1;
    auto it = pwsStore.table.find(pwsKey(user));
    if (it == pwsStore.table.end()) {
        if (ntLogClassOn(NT_LC_AUTH))
            ntLog(LOG_DEBUG, "%s: user name %s is not found", fn, user);
        qwzerrno = QWZE_NO_USER_PASSWD;
        return -1;
    }
    explicit_bzero(it->second, sizeof *it->second);
    std::free(it->second);
    pwsStore.table.erase(it);
    return 0;
}

int savePassword() {
    static const char fn[] = "savePassword";
    if (pwsStore.path.empty()) {
        qwzerrno = QWZE_BAD_ENV;
        return QWZE_BAD_ENV;
    }
    // A table whose last load failed does not hold the file's records:
    // writing it would lose them.
    if (!pwsStore.loaded) {
        ntLog(LOG_ERR, "%s: the password file <%s> was not loaded", fn, pwsStore.path.c_str());
        qwzerrno = QWZE_NO_FILE;
        return QWZE_NO_FILE;
    }
    pwsTrace(LOG_DEBUG1, "%s: Entering ...", fn);
    const std::string tmp = pwsStore.path + ".tmp";
    unlink(tmp.c_str());
    FILE *fp = secureFile(tmp.c_str());
    if (fp == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed.", fn, "secureFile");
        qwzerrno = QWZE_NO_FILE;
        return QWZE_NO_FILE;
    }
    if (ntLogClassOn(NT_LC_AUTH))
        ntLog(LOG_DEBUG1, "%s: Save password file, entries %d", fn,
              static_cast<int>(pwsStore.table.size()));
    for (const auto &entry : pwsStore.table) {
        if (std::fwrite(entry.second, sizeof *entry.second, 1, fp) != 1) {
            int err = errno;
            std::fclose(fp);
            unlink(tmp.c_str());
            qwzerrno = err;
            errno = err;
            ntLog(LOG_ERR, "%s: %s() failed.", fn, "fwrite");
            return err;
        }
    }
    if (std::fclose(fp) != 0) {
        int err = errno;
        qwzerrno = err == ENOSPC ? QWZE_NO_SPACE : err;
        ntLog(LOG_ERR, "%s: %s() failed.", fn, "fclose");
        unlink(tmp.c_str());
        return qwzerrno;
    }
    return saferename(tmp.c_str(), pwsStore.path.c_str());
}

FILE *secureFile(const char *path) {
    static const char fn[] = "secureFile";
    if (path == nullptr)
        return nullptr;
    // Only the process's user may read and write the new file.  The name is
    // created new and never followed: whatever held it before, a file or a
    // planted link, is removed first, and a name planted again in between
    // makes the creation fail.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path, flags, 0600);
    if (fd < 0 && errno == EEXIST && unlink(path) == 0)
        fd = open(path, flags, 0600);
    if (fd < 0) {
        win::SetLastError(win::winErrorFromErrno(errno));
        ntLog(LOG_ERR, "%s: %s() failed, %N.", fn, "CreateFile");
        return nullptr;
    }
    // The mode is set whatever the process's file mode mask.
    if (fchmod(fd, 0600) != 0) {
        ntLog(LOG_ERR, "%s: %s() failed. %M.", fn, "SetSecurityDescriptorDacl");
        close(fd);
        unlink(path);
        return nullptr;
    }
    FILE *fp = fdopen(fd, "wb");
    if (fp == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed. %M.", fn, "fdopen");
        close(fd);
        unlink(path);
        return nullptr;
    }
    return fp;
}

int saferename(const char *from, const char *to) {
    static const char fn[] = "saferename";
    struct stat st;
    if (lstat(to, &st) != 0 && errno == ENOENT) {
        if (rename(from, to) != 0) {
            qwzerrno = QWZE_NO_FILE;
            return QWZE_NO_FILE;
        }
        return 0;
    }
    std::string backup;
    try {
        backup = std::string(to) + ".bak";
    } catch (const std::bad_alloc &) {
        ntLog(LOG_ERR, "%s: %s() failed.", fn, "malloc");
        qwzerrno = QWZE_NO_MEM;
        return QWZE_NO_MEM;
    }
    unlink(backup.c_str());
    if (rename(to, backup.c_str()) != 0) {
        qwzerrno = QWZE_NO_FILE;
        return QWZE_NO_FILE;
    }
    if (rename(from, to) != 0) {
        rename(backup.c_str(), to);
        qwzerrno = QWZE_NO_FILE;
        return QWZE_NO_FILE;
    }
    unlink(backup.c_str());
    return 0;
}

void ntResetPasswordStore() {
    pwsEmptyTable();
    pwsStore.path.clear();
    pwsStore.loadTime = 0;
    pwsStore.loaded = false;
}
