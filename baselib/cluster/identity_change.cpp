// Switching the calling thread to a scheduler user, logon tokens for users
// and the time of the last reboot.
#include "baselib/cluster/identity_change.h"

#include <strings.h>
#include <time.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/password_requests.h"
#include "baselib/conf/params.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_start.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "winlib/identity.h"
#include "winlib/pam_logon.h"
#include "winlib/password_cipher.h"
#include "winlib/qwz_errno.h"
#include "winlib/registry.h"
#include "winlib/win_error.h"

namespace {

// Account and domain names of the logon: at most 39 characters each.
constexpr int kIdchNameSize = 40;
constexpr const char *kIdchLastUser = "_lastuser_";

int idchPamLogon(const char *account, const char *, const char *password, int) {
    return ntPamLogon(account, password);
}

std::atomic<LogonUserFunc> idchLogon{idchPamLogon};
std::atomic<SystemVersionFunc> idchVersion{getVerInfo};

// Zeroes and frees a text that held a password.
void idchFreeSecret(char *text) {
    if (text == nullptr)
        return;
    volatile char *p = text;
    while (*p != '\0') *p++ = '\0';
    std::free(text);
}

// The user's stored password text, from the daemons when a master list is
// set, else from the store file; null (or an empty text, freed here) when
// there is none.  *err gets the error getPassword left.
char *idchStoredPassword(const char *user, int *err) {
    *err = 0;
    char *text;
    if (baseParams[BP_ZQV_MASTER_LIST].value != nullptr ||
        baseParams[BP_ZAN_MASTER_LIST].value != nullptr) {
        text = getPassword(user);
        if (text == nullptr)
            *err = qwzerrno;
    } else {
        text = getZQVUserPass_(user);
    }
    if (text != nullptr && text[0] == '\0') {
        std::free(text);
        text = nullptr;
    }
    return text;
}

char *idchDecrypt(const char *text) {
    return passwordCipherIsAes() == 1 ? aesDecryptPassword(text) : desDecryptPassword(text);
}

// The logon type of a switch: batch, interactive for the desktop hint, and
// service when QWZ_LOGON_SVC names this system's version.
int idchSwitchLogonType() {
    int type = LOGON32_LOGON_BATCH;
    if (getLogonTypeHint_() == LOGON32_LOGON_INTERACTIVE) {
        type = LOGON32_LOGON_INTERACTIVE;
        logMessage(LOG_DEBUG, "logonType is ZQV_LOGON_DESKTOP");
    }
    const char *svc = std::getenv("QWZ_LOGON_SVC");
    unsigned major = 0, minor = 0;
    // Every system of this platform counts as one of the NT family.
    if (svc != nullptr && idchVersion.load()(&major, &minor) == 0) {
        std::string value(svc, strnlen(svc, 127));
        for (char &c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "nt%u.%u", major, minor);
        if (value.find(wanted) != std::string::npos) {
            type = LOGON32_LOGON_SERVICE;
            logMessage(LOG_NOTICE, "Logon as service, QWZ_LOGON_SVC=%s", svc);
        }
    }
    return type;
}

// Logs the account on and makes its token.  0, or the Windows error code of
// the failed logon (also the last error).
int idchLogonUser(const char *account, const char *domain, const char *password, int type,
                  logonToken **token) {
    *token = nullptr;
    int rc = idchLogon.load()(account, domain, password, type);
    if (rc == 0) {
        *token = newLogonToken_(account);
        if (*token == nullptr)
            rc = errno == ENOMEM ? static_cast<int>(win::ERROR_NOT_ENOUGH_MEMORY)
                                 : static_cast<int>(NT_LOGON_FAILURE);
    }
    if (rc != 0)
        win::SetLastError(static_cast<std::uint32_t>(rc));
    return rc;
}

// A profile is loaded only when bit 8 is clear, ZQV_LOAD_USER_PROFILE is
// "local" or "roaming" and the service runs as an administrator.
bool idchProfileWanted() {
    const char *load = baseParams[BP_ZQV_LOAD_USER_PROFILE].value;
    const char *admin = std::getenv("ZQV_SERVICEISADMIN");
    return !(userProfileFlag_ & 8) && load != nullptr &&
           (strcasecmp(load, "local") == 0 || strcasecmp(load, "roaming") == 0) &&
           admin != nullptr && strcasecmp(admin, "yes") == 0;
}

// The password is fetched and the logon made with the thread's own
// credentials: a thread that acts as a user here could not reach the store
// file or the daemons' privileged ports.  The thread takes the user's
// credentials back when the call fails, unless told to stay itself.
class idchAsSelf {
  public:
    idchAsSelf() : resume_(threadImpersonationToken_()) {
        if (resume_ != nullptr && !revertToSelf_()) {
            closeLogonToken_(resume_);
            resume_ = nullptr;
        }
    }
    ~idchAsSelf() {
        if (resume_ != nullptr) {
            const int err = errno;
            impersonateLoggedOnUser_(resume_);
            closeLogonToken_(resume_);
            errno = err;
        }
    }
    idchAsSelf(const idchAsSelf &) = delete;
    idchAsSelf &operator=(const idchAsSelf &) = delete;
    void stayMyself() {
        closeLogonToken_(resume_);
        resume_ = nullptr;
    }

  private:
    logonToken *resume_;
};

}  // namespace

LogonUserFunc setLogonUserFunc_(LogonUserFunc logon) {
    return idchLogon.exchange(logon != nullptr ? logon : idchPamLogon);
}

SystemVersionFunc setSystemVersionFunc_(SystemVersionFunc version) {
    return idchVersion.exchange(version != nullptr ? version : getVerInfo);
}

int procChangeUser_(const char *user) {
    static const char fn[] = "procChangeUser_";
    if (user == nullptr)
        return QWZE_BADUSER;
    if (logClassOn(LC_EXEC))
        logMessage(LOG_DEBUG2,
                   "%s: Changing to user %s, lastUser %s, hCurrentUserToken_ %p, "
                   "userProfileFlag_ %d",
                   fn, user, lastUser, static_cast<void *>(hCurrentUserToken_), userProfileFlag_);
    const bool toLast = std::strcmp(user, kIdchLastUser) == 0;
    if (hCurrentUserToken_ != nullptr && (toLast || std::strcmp(user, lastUser) == 0)) {
        if (impersonateLoggedOnUser_(hCurrentUserToken_))
            return 0;
        win::setLastErrorFromErrno(errno);
        logMessage(LOG_ERR, "%s: ImpersonateLoggedOnUser(%s) failed error=%d : %N", fn, user,
                   static_cast<int>(win::GetLastError()));
        return QWZE_LOGON_FAIL;
    }
    if (toLast)
        return 0;

    idchAsSelf self;
    char account[kIdchNameSize], domain[kIdchNameSize];
    if (getOSUserName_(user, account, sizeof account, domain, sizeof domain) != 0) {
        logMessage(LOG_ERR, "%s: getOSUserName_(%s) failed: %M", fn, user);
        return QWZE_BADUSER;
    }
    int fetchErr = 0;
    char *stored = idchStoredPassword(user, &fetchErr);
    if (stored == nullptr) {
        logMessage(LOG_ERR, "%s: Unable to get passwd entry for user <%s>", fn, user);
        return fetchErr != 0 && fetchErr != QWZE_NO_USER_PASSWD ? fetchErr : QWZE_NO_PASSWD;
    }
    char *password = idchDecrypt(stored);
    idchFreeSecret(stored);
    if (password == nullptr) {
        logMessage(LOG_ERR, "%s: Unable to decrypt passwd for user <%s>", fn, user);
        return QWZE_NO_PASSWD;
    }

    // From the logon on the old token is gone, whatever the outcome.
    closeLogonToken_(hCurrentUserToken_);
    hCurrentUserToken_ = nullptr;
    const int type = idchSwitchLogonType();
    logonToken *token = nullptr;
    const int rc = idchLogonUser(account, domain, password, type, &token);
    idchFreeSecret(password);
    if (rc != 0) {
        logMessage(LOG_ERR, "%s: LogonUser(%s,%s) failed error=%d: %N", fn, account, domain, rc);
        return QWZE_LOGON_FAIL;
    }
    hCurrentUserToken_ = token;
    // A logon session id asks for the token in another terminal session,
    // which Linux does not have: the token stays as it is.

    // Profiles do not exist on Linux: none is loaded even when wanted.
    if (!idchProfileWanted() && logClassOn(LC_EXEC))
        logMessage(LOG_DEBUG2, "%s: Will not load profile", fn);

    self.stayMyself();
    if (!impersonateLoggedOnUser_(hCurrentUserToken_)) {
        win::setLastErrorFromErrno(errno);
        logMessage(LOG_ERR, "%s: ImpersonateLoggedOnUser(%s) failed error=%d: %N", fn, user,
                   static_cast<int>(win::GetLastError()));
        closeLogonToken_(hCurrentUserToken_);
        hCurrentUserToken_ = nullptr;
        return QWZE_LOGON_FAIL;
    }
    std::snprintf(lastUser, sizeof lastUser, "%.63s", user);
    setDisableUNCCheck();
    if (logClassOn(LC_EXEC))
        logMessage(LOG_DEBUG, "%s: Now impersonating user %s hCurrentUserToken_=%p", fn, user,
                   static_cast<void *>(hCurrentUserToken_));
    return 0;
}

logonToken **getTokenForUser_(const char *user) {
    static const char fn[] = "getTokenForUser_";
    if (user == nullptr)
        return nullptr;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: get a user access token for user %s", fn, user);
    auto **holder = static_cast<logonToken **>(std::calloc(1, sizeof(logonToken *)));
    if (holder == nullptr) {
        logMessage(LOG_ERR, "%s: malloc failed error %N", fn);
        return nullptr;
    }
    idchAsSelf self;
    char account[kIdchNameSize], domain[kIdchNameSize];
    if (getOSUserName_(user, account, sizeof account, domain, sizeof domain) != 0) {
        logMessage(LOG_ERR, "%s: getOSUserName_(%s) failed: %M", fn, user);
        std::free(holder);
        return nullptr;
    }
    int fetchErr = 0;
    char *stored = idchStoredPassword(user, &fetchErr);
    if (stored == nullptr) {
        logMessage(LOG_ERR, "%s: Unable to get passwd entry for user <%s>", fn, user);
        std::free(holder);
        return nullptr;
    }
    char *password = idchDecrypt(stored);
    idchFreeSecret(stored);
    if (password == nullptr) {
        logMessage(LOG_ERR, "%s: Unable to decrypt passwd for user <%s>", fn, user);
        std::free(holder);
        return nullptr;
    }
    if (getLogonTypeHint_() == 0)
        setLogonTypeHint(LOGON32_LOGON_BATCH);
    const int rc = idchLogonUser(account, domain, password, getLogonTypeHint_(), holder);
    idchFreeSecret(password);
    if (rc != 0) {
        logMessage(LOG_ERR, "%s: LogonUser(%s,%s) failed error=%d: %N", fn, account, domain, rc);
        std::free(holder);
        return nullptr;
    }
    return holder;
}

int getBootTime(std::int64_t *bootTime) {
    // The uptime comes from a 64-bit clock, so it does not wrap.
    timespec now{}, up{};
    clock_gettime(CLOCK_REALTIME, &now);
    clock_gettime(CLOCK_BOOTTIME, &up);
    const time_t boot = now.tv_sec - up.tv_sec;
    if (bootTime != nullptr)
        *bootTime = boot;
    logMessage(LOG_NOTICE, "%s: Last reboot on %s", "getBootTime", getTimeText(0, 1, &boot));
    return 0;
}
