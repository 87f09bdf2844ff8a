// Identity switching: the kept logon token, the last user switched to, the
// profile flags, the logon session id and logon-type hint.
#include "winlib/identity_switch.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "winlib/accounts.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"

logonToken *hCurrentUserToken_ = nullptr;
char lastUser[64] = "";
int userProfileFlag_ = 3;
void *hProfileInfo_ = nullptr;

namespace {

int idswLogonSessionId = 0;
int idswLogonTypeHint = 0;

struct idswTokenFree {
    void operator()(logonToken *token) const { closeLogonToken_(token); }
};

// The credentials a thread had before its first impersonation.
struct idswOwnCreds {
    bool saved = false;
    uid_t euid = 0;
    gid_t egid = 0;
    std::vector<gid_t> groups;
    std::unique_ptr<logonToken, idswTokenFree> as;  // the credentials taken on
};
thread_local idswOwnCreds idswOwn;

// The raw system calls change the calling thread alone.
long idswSetGroups(int count, const gid_t *groups) {
    return syscall(SYS_setgroups, static_cast<size_t>(count), groups);
}
long idswSetResGid(gid_t r, gid_t e, gid_t s) {
    return syscall(SYS_setresgid, r, e, s);
}
// Nothing the account database kept before a change of user is reused after it.
long idswSetResUid(uid_t r, uid_t e, uid_t s) {
    const long rc = syscall(SYS_setresuid, r, e, s);
    win::forgetKeptAccounts();
    return rc;
}

constexpr uid_t kIdswKeepUid = static_cast<uid_t>(-1);
constexpr gid_t kIdswKeepGid = static_cast<gid_t>(-1);

bool idswProfileFlagsChangeable() {
    const char *load = ntGetParam("ZQV_LOAD_USER_PROFILE");
    const char *admin = std::getenv("ZQV_SERVICEISADMIN");
    return load != nullptr && strcasecmp(load, "roaming") == 0 && admin != nullptr &&
           strcasecmp(admin, "yes") == 0;
}

}  // namespace

void setLogonSessionId(int sessionId) {
    idswLogonSessionId = sessionId;
}

int getLogonSessionId_() {
    return idswLogonSessionId;
}

void setLogonTypeHint(int logonType) {
    idswLogonTypeHint = logonType;
}

int getLogonTypeHint_() {
    return idswLogonTypeHint;
}

void setUserProfileFlag(int bits) {
    if (idswProfileFlagsChangeable())
        userProfileFlag_ |= bits;
}

void clearUserProfileFlag(int bits) {
    if (idswProfileFlagsChangeable())
        userProfileFlag_ &= ~bits;
}

void unloadUserProfile_() {
    static const char fn[] = "unloadUserProfile_";
    if (ntLogClassOn(NT_LC_EXEC))
        ntLog(LOG_DEBUG2, "%s: hCurrentUserToken_ %p, hProfileInfo_ %p, flag %d.", fn,
              static_cast<void *>(hCurrentUserToken_), hProfileInfo_, userProfileFlag_);
    if (!(userProfileFlag_ & 4) || hCurrentUserToken_ == nullptr || hProfileInfo_ == nullptr)
        return;
    // No profile is ever loaded on this platform: forgetting the handle is
    // the whole unload.
    hProfileInfo_ = nullptr;
    clearUserProfileFlag(4);
    if (ntLogClassOn(NT_LC_EXEC))
        ntLog(LOG_DEBUG2, "%s: unload user profile successfully", fn);
}

int prepareSessionToken(int sessionId) {
    closeLogonToken_(hCurrentUserToken_);
    hCurrentUserToken_ = nullptr;
    idswLogonSessionId = sessionId;
    // Linux has no terminal sessions to bind a copy of the process token to.
    return 0;
}

logonToken *newLogonToken_(const char *account) {
    if (account == nullptr || *account == '\0') {
        errno = EINVAL;
        return nullptr;
    }
    passwd pw{}, *found = nullptr;
    std::vector<char> buf(4096);
    int rc;
    while ((rc = getpwnam_r(account, &pw, buf.data(), buf.size(), &found)) == ERANGE &&
           buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (rc != 0 || found == nullptr) {
        errno = rc != 0 ? rc : ENOENT;
        return nullptr;
    }
    int count = 32;
    std::vector<gid_t> groups(count);
    while (getgrouplist(account, pw.pw_gid, groups.data(), &count) < 0) {
        if (count <= static_cast<int>(groups.size()))
            count = static_cast<int>(groups.size()) * 2;
        groups.resize(count);
    }
    auto *token = static_cast<logonToken *>(std::calloc(1, sizeof(logonToken)));
    gid_t *copy = static_cast<gid_t *>(std::malloc(sizeof(gid_t) * (count > 0 ? count : 1)));
    if (token == nullptr || copy == nullptr) {
        std::free(token);
        std::free(copy);
        errno = ENOMEM;
        return nullptr;
    }
    std::memcpy(copy, groups.data(), sizeof(gid_t) * count);
    token->uid = pw.pw_uid;
    token->gid = pw.pw_gid;
    token->groupCount = count;
    token->groups = copy;
    return token;
}

logonToken *copyLogonToken_(const logonToken *token) {
    if (token == nullptr)
        return nullptr;
    auto *copy = static_cast<logonToken *>(std::calloc(1, sizeof(logonToken)));
    const int n = token->groupCount;
    gid_t *groups = static_cast<gid_t *>(std::malloc(sizeof(gid_t) * (n > 0 ? n : 1)));
    if (copy == nullptr || groups == nullptr) {
        std::free(copy);
        std::free(groups);
        errno = ENOMEM;
        return nullptr;
    }
    if (n > 0)
        std::memcpy(groups, token->groups, sizeof(gid_t) * n);
    *copy = *token;
    copy->groups = groups;
    return copy;
}

void closeLogonToken_(logonToken *token) {
    if (token == nullptr)
        return;
    std::free(token->groups);
    std::free(token);
}

int impersonateLoggedOnUser_(const logonToken *token) {
    if (token == nullptr) {
        errno = EINVAL;
        return 0;
    }
    // A thread that already impersonates someone becomes itself first, so
    // that it has the privilege to take on the new credentials.
    if (idswOwn.saved && !revertToSelf_())
        return 0;
    idswOwnCreds own;
    uid_t ruid, suid;
    gid_t rgid, sgid;
    if (getresuid(&ruid, &own.euid, &suid) != 0 || getresgid(&rgid, &own.egid, &sgid) != 0)
        return 0;
    int n = getgroups(0, nullptr);
    if (n < 0)
        return 0;
    own.groups.resize(n);
    if (n > 0 && (n = getgroups(n, own.groups.data())) < 0)
        return 0;
    own.groups.resize(n);
    logonToken *taken = copyLogonToken_(token);
    if (taken == nullptr)
        return 0;

    if (idswSetGroups(token->groupCount, token->groups) != 0) {
        closeLogonToken_(taken);
        return 0;
    }
    if (idswSetResGid(kIdswKeepGid, token->gid, kIdswKeepGid) != 0) {
        const int err = errno;
        idswSetGroups(static_cast<int>(own.groups.size()), own.groups.data());
        closeLogonToken_(taken);
        errno = err;
        return 0;
    }
    if (idswSetResUid(kIdswKeepUid, token->uid, kIdswKeepUid) != 0) {
        const int err = errno;
        idswSetResGid(kIdswKeepGid, own.egid, kIdswKeepGid);
        idswSetGroups(static_cast<int>(own.groups.size()), own.groups.data());
        closeLogonToken_(taken);
        errno = err;
        return 0;
    }
    own.saved = true;
    own.as.reset(taken);
    idswOwn = std::move(own);
    win::SID sid;
    win::userSid(token->uid, &sid);
    win::setThreadTokenUser(&sid);
    return 1;
}

logonToken *threadImpersonationToken_() {
    return idswOwn.saved ? copyLogonToken_(idswOwn.as.get()) : nullptr;
}

int revertToSelf_() {
    if (!idswOwn.saved)
        return 1;
    // The user first: its return gives back the privilege the rest needs.
    if (idswSetResUid(kIdswKeepUid, idswOwn.euid, kIdswKeepUid) != 0 ||
        idswSetResGid(kIdswKeepGid, idswOwn.egid, kIdswKeepGid) != 0 ||
        idswSetGroups(static_cast<int>(idswOwn.groups.size()), idswOwn.groups.data()) != 0)
        return 0;
    idswOwn = idswOwnCreds{};
    win::setThreadTokenUser(nullptr);
    return 1;
}

int applyLogonTokenInChild_(const logonToken *token) {
    if (token == nullptr)
        return EINVAL;
    // A child forked by an impersonating thread runs as the user with a real
    // user ID of 0: take the effective ID 0 back to have the privilege.
    idswSetResUid(kIdswKeepUid, 0, kIdswKeepUid);
    if (idswSetGroups(token->groupCount, token->groups) != 0 ||
        idswSetResGid(token->gid, token->gid, token->gid) != 0 ||
        idswSetResUid(token->uid, token->uid, token->uid) != 0)
        return errno;
    return 0;
}
