// The identity calls over the process's identity operations, the getpwnam
// family and the per-process user cache.
#include "winlib/identity.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

idOps *readyOps() {
    idOps *o = idOpsRecord();
    if (!o->initialized)
        initIdLib(o);
    if (o->failed) {
        qwzerrno = QWZE_INTERNAL;
        return nullptr;
    }
    return o;
}

int result(int code) {
    if (code == 0)
        return 0;
    qwzerrno = code;
    return -1;
}

}  // namespace

int idLibReady() {
    return readyOps() != nullptr ? 1 : 0;
}

int getZQVUser_(char *name, int len) {
    idOps *o = readyOps();
    return o == nullptr ? -1 : result(o->getZQVUser_(name, len));
}

int getZQVUserByName_(const char *account, const char *domain, char *name, int len) {
    idOps *o = readyOps();
    return o == nullptr ? -1 : result(o->getZQVUserByName_(account, domain, name, len));
}

int getZQVUserByUid_(int uid, char *name, int len) {
    idOps *o = readyOps();
    return o == nullptr ? -1 : result(o->getZQVUserByUid_(uid, name, len));
}

int getOSUserName_(const char *zqvName, char *account, int accountLen, char *domain,
                   int domainLen) {
    idOps *o = readyOps();
    return o == nullptr
               ? -1
               : result(o->getOSUserName_(zqvName, account, accountLen, domain, domainLen));
}

int getOSUid_(const char *zqvName, int *uid) {
    idOps *o = readyOps();
    return o == nullptr ? -1 : result(o->getOSUid_(zqvName, uid));
}

// ---- getpwnam family -----------------------------------------------------

namespace {

char pwName[40];
char pwDir[1024];
nt::passwd pwRecord;

// The system's temporary directory into pwDir; false when it does not fit.
bool tempDir() {
    const char *dir = std::getenv("TMPDIR");
    if (dir == nullptr || dir[0] == '\0')
        dir = "/tmp";
    size_t n = std::strlen(dir);
    if (n + 1 > sizeof pwDir)
        return false;
    std::memcpy(pwDir, dir, n + 1);
    return true;
}

}  // namespace

namespace nt {

int getuid() {
    char name[40];
    int uid = -1;
    if (getZQVUser_(name, sizeof name) != 0)
        return -1;
    if (getOSUid_(name, &uid) != 0)
        return -1;
    return uid;
}

passwd *getpwnam(const char *name) {
    return getpwzqvuser_(name);
}

}  // namespace nt

nt::passwd *getpwzqvuser_(const char *name) {
    if (name == nullptr)
        return nullptr;
    char account[40], domain[40];
    int uid = -1;
    if (getOSUserName_(name, account, sizeof account, domain, sizeof domain) != 0)
        return nullptr;
    if (getOSUid_(name, &uid) != 0)
        return nullptr;
    if (!tempDir())
        return nullptr;
    std::memcpy(pwName, account, sizeof pwName);
    pwRecord = {};
    pwRecord.pw_name = pwName;
    pwRecord.pw_uid = uid;
    pwRecord.pw_gid = 0;
    pwRecord.pw_dir = pwDir;
    return &pwRecord;
}

nt::passwd *getpwnamTwice(const char *name) {
    nt::passwd *pw = getpwzqvuser_(name);
    return pw != nullptr ? pw : getpwzqvuser_(name);
}

nt::passwd *getpwnamRetry(const char *name) {
    nt::passwd *pw = getpwnamTwice(name);
    if (pw == nullptr)
        qwzerrno = QWZE_BADUSER;
    return pw;
}

namespace {

void sleepPause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
NtPause retryPause = sleepPause;

}  // namespace

NtPause ntSetIdentityPause(NtPause pause) {
    NtPause old = retryPause;
    retryPause = pause != nullptr ? pause : sleepPause;
    return old;
}

nt::passwd *getpwzqvuserRetry(const char *name, const char *tag) {
    static int retries = -1;
    if (retries < 0) {
        retries = 3;
        const char *v = ntIdentityParam("ZQV_GETPWNAM_RETRY");
        if (v != nullptr) {
            int n = 0;
            const char *end = v + std::strlen(v);
            auto [p, ec] = std::from_chars(v, end, n);
            if (ec == std::errc() && p == end && p != v && n >= 0)
                retries = n;
        }
    }
    for (int pass = 0;; pass++) {
        nt::passwd *pw = getpwnamTwice(name);
        if (pw != nullptr)
            return pw;
        if (pass >= retries)
            break;
        if (ntLogClassOn(NT_LC_EXEC))
            ntLog(LOG_DEBUG1, "%s: getpwzqvuser_(%s) failed %d times:%m", tag, name, pass);
        retryPause(1000);
    }
    qwzerrno = QWZE_BADUSER;
    return nullptr;
}

// ---- User cache ----------------------------------------------------------

namespace {

constexpr std::int64_t recordLife = 86400;
constexpr std::int64_t missingLife = 60;

std::time_t systemClock() {
    return std::time(nullptr);
}
NtClock cacheClock = systemClock;

std::unordered_map<std::string, userCacheEntry> *userCache;

void freeRecord(nt::passwd *rec) {
    if (rec == nullptr)
        return;
    std::free(rec->pw_name);
    std::free(rec->pw_dir);
    std::free(rec);
}

char *copyText(const char *text) {
    return strdup(text != nullptr ? text : "");
}

}  // namespace

NtClock ntSetIdentityClock(NtClock clock) {
    NtClock old = cacheClock;
    cacheClock = clock != nullptr ? clock : systemClock;
    return old;
}

int updateUserCacheEntry(userCacheEntry *entry, const nt::passwd *rec) {
    if (entry == nullptr)
        return QWZE_BAD_ARGS;
    entry->stamp = cacheClock();
    if (rec == nullptr) {
        freeRecord(entry->rec);
        entry->rec = nullptr;
        return 0;
    }
    if (entry->rec == nullptr) {
        entry->rec = static_cast<nt::passwd *>(std::calloc(1, sizeof(nt::passwd)));
        if (entry->rec == nullptr) {
            ntLog(LOG_ERR, "%s: %s() failed, %m.", "updateUserCacheEntry", "calloc");
            return QWZE_NO_MEM;
        }
    }
    std::free(entry->rec->pw_name);
    std::free(entry->rec->pw_dir);
    entry->rec->pw_name = copyText(rec->pw_name);
    entry->rec->pw_dir = copyText(rec->pw_dir);
    entry->rec->pw_uid = rec->pw_uid;
    entry->rec->pw_gid = rec->pw_gid;
    if (entry->rec->pw_name == nullptr || entry->rec->pw_dir == nullptr) {
        freeRecord(entry->rec);
        entry->rec = nullptr;
        ntLog(LOG_ERR, "%s: %s() failed, %m.", "updateUserCacheEntry", "strdup");
        return QWZE_NO_MEM;
    }
    return 0;
}

nt::passwd *getpwzqvuserEnh(const char *name) {
    static const char fname[] = "getpwzqvuserEnh";
    if (name == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    if (userCache == nullptr) {
        ntLog(LOG_DEBUG3, "%s: initFlag, h_initTab", fname);
        userCache = new (std::nothrow) std::unordered_map<std::string, userCacheEntry>;
        if (userCache != nullptr)
            userCache->reserve(10000);
    }
    userCacheEntry *entry = nullptr;
    bool isNew = false;
    if (userCache != nullptr) {
        try {
            auto [it, inserted] = userCache->try_emplace(name, userCacheEntry{0, nullptr});
            entry = &it->second;
            isNew = inserted;
        } catch (...) {
            entry = nullptr;
        }
    }
    if (entry != nullptr && !isNew) {
        std::int64_t age = cacheClock() - entry->stamp;
        if (entry->rec != nullptr && age < recordLife)
            return entry->rec;
        if (entry->rec == nullptr && age < missingLife) {
            qwzerrno = QWZE_BADUSER;
            return nullptr;
        }
    }
    nt::passwd *pw = getpwnamTwice(name);
    if (pw == nullptr)
        qwzerrno = QWZE_BADUSER;
    if (entry == nullptr) {
        ntLog(LOG_ERR, "%s: h_addEnt_() failed", fname);
        return pw;
    }
    if (updateUserCacheEntry(entry, pw) != 0 && isNew && pw != nullptr) {
        // A new entry without its copy: forget it so the next call looks again.
        userCache->erase(name);
        qwzerrno = QWZE_NO_MEM;
    }
    return pw;
}
