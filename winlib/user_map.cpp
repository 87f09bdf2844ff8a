// User mapping: the identity operations, their default rules, the identity
// plug-in and the user-domain helpers.
#include "winlib/user_map.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/qwz_errno.h"
#include "winlib/security.h"
#include "winlib/win_error.h"

using namespace win;

// Translates between system accounts, given as names or SIDs, and scheduler user names, in which a
// configured user domain is normally left out. initIdLib fills an idOps record either with the
// functions of a plug-in library or with the def functions here, which share the helpers for
// composing names and looking up SIDs. The settings table, the keep-domain flag and the
// environment variable ZQV_EXECUTE_DOMAIN are shared state that steers the results. defGetZQVUser
// writes that variable, and defGetOSUserName later reads it to find the domain of a name that has
// none. Settings therefore have to be in place before initIdLib or a translation runs.
const char *const idLibName = "zanid.so";

// ---- Settings ------------------------------------------------------------

namespace {

// set tells an absent setting from one that is present but empty: the first reads back as null,
// the second as an empty string.
struct ParamRow {
    const char *name;
    std::string value;
    bool set;
};

// This table is the complete list of accepted names. A name without a row is rejected by
// ntSetIdentityParam with -1 and reads as null, so a new setting needs a row here.
ParamRow params[] = {
    {"ZQV_SERVERDIR", {}, false},
    {"ZQV_USER_DOMAIN", {}, false},
    {"ZQV_WIN_USE_THREAD_TOKEN", {}, false},
    {"ZQV_GETPWNAM_RETRY", {}, false},
    {"ZJQ_UPPERCASE_DOMAIN_NAME", {}, false},
    // Read by the password texts (the key file) and the password store.
    {"ZQV_SECUREDIR", {}, false},
    {"ZQV_PASSWD_DIR", {}, false},
    {"ZQV_CONFDIR", {}, false},
    {"ZQV_SAVE_OLD_FORMAT_PASSWD", {}, false},
    // The PAM service of password logons.
    {"ZQV_PAM_SERVICE", {}, false},
};

ParamRow *findParam(const char *name) {
    if (name == nullptr)
        return nullptr;
    for (auto &row : params)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// When 1, composeZQVName keeps the domain even if it is a user domain. Changed through
// setKeepDomain4BaseCmd.
int keepDomain = 0;
idOps ops;

}  // namespace

int ntSetIdentityParam(const char *name, const char *value) {
    ParamRow *row = findParam(name);
    if (row == nullptr)
        return -1;
    // A null value unsets the row. Storing a new value can also invalidate a pointer that
    // ntIdentityParam returned earlier for the same name.
    row->set = value != nullptr;
    row->value = value != nullptr ? value : "";
    return 0;
}

const char *ntIdentityParam(const char *name) {
    ParamRow *row = findParam(name);
    // The pointer refers to the table's own string, so callers must not free it, and should copy
    // it if the setting may change while they use it.
    return row != nullptr && row->set ? row->value.c_str() : nullptr;
}

// ---- Helpers -------------------------------------------------------------

namespace {

#define ID_TRACE(...)                      \
    do {                                   \
        if (ntLogClassOn(NT_LC_TRACE))     \
            ntLog(LOG_DEBUG, __VA_ARGS__); \
    } while (false)

// The configured user domains in list order.
std::vector<std::string> userDomains() {
    std::vector<std::string> out;
    const char *list = ntIdentityParam("ZQV_USER_DOMAIN");
    if (list == nullptr)
        return out;
    std::string word;
    for (const char *p = list;; p++) {
        // Colons and white space both separate, and the closing NUL counts as a separator too, so
        // the last word is stored before the loop ends. "A::B C" gives A, B and C, as empty words
        // are dropped.
        if (*p == '\0' || *p == ':' || std::isspace(static_cast<unsigned char>(*p))) {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    return out;
}

std::string computerName() {
    char buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD len = sizeof buf;
    // Failure is reported as an empty string, which callers can test for before building a name
    // from it.
    if (!GetComputerName(buf, &len))
        return {};
    return buf;
}

// Copies text into out of capacity len; false when it does not fit.
bool copyOut(const std::string &text, char *out, int len) {
    // The extra 1 is the closing NUL: "abc" needs a capacity of 4. Text that does not fit is
    // refused whole, never cut, and out is left as it was.
    if (out == nullptr || len <= 0 || text.size() + 1 > static_cast<size_t>(len))
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Upper-cases the characters before the first backslash when the batch
// setting ZJQ_UPPERCASE_DOMAIN_NAME is "yes" or "y".
void upperCaseDomainPart(char *name) {
    const char *v = ntIdentityParam("ZJQ_UPPERCASE_DOMAIN_NAME");
    if (v == nullptr || (strcasecmp(v, "yes") != 0 && strcasecmp(v, "y") != 0))
        return;
    char *slash = std::strchr(name, '\\');
    if (slash == nullptr)
        return;
    // Works in place and stops at the backslash, so the length stays the same and the account
    // keeps its case: "corp\bob" becomes "CORP\bob". A name without a domain part is not changed.
    for (char *p = name; p < slash; p++)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

// Steps shared by the default name operations: compose the scheduler name of
// an account in a domain.
int composeZQVName(const char *account, const char *domain, char *name, int len) {
    // With CORP as a user domain, CORP and bob give "bob", but "CORP\bob" while keepDomain is 1.
    // For any other domain the prefix stays, since the short name could not be traced back to it.
    std::string result = (keepDomain || !isUserDomain(domain))
                             ? std::string(domain) + "\\" + account
                             : std::string(account);
    if (!copyOut(result, name, len))
        return QWZE_BAD_ARGS;
    upperCaseDomainPart(name);
    return 0;
}

bool isLocalSystemSid(const SID *sid) {
    SID system;
    localSystemSid(&system);
    // The count is tested before the first sub-authority is read. The authority bytes are compared
    // as well, because the same number under another authority is a different account.
    return sid->SubAuthorityCount >= 1 && sid->SubAuthority[0] == SECURITY_LOCAL_SYSTEM_RID &&
           std::memcmp(&sid->IdentifierAuthority, &system.IdentifierAuthority, 6) == 0;
}

// The two-call account lookup of getAccountSid and getDomainSid.
int lookupSid(const char *name, SID *sid, SID_NAME_USE *use) {
    // The first call passes no buffers and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
    // having stored the sizes needed; the second does the real lookup. The domain text is fetched
    // because the call delivers it, then dropped.
    DWORD sidLen = 0, domainLen = 0;
    if (LookupAccountName(nullptr, name, nullptr, &sidLen, nullptr, &domainLen, use))
        return QWZE_INTERNAL;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return QWZE_MISC_SYS;
    std::vector<char> domain(domainLen);
    if (sidLen > sizeof(SID))  // no room for the identifier the system reported
        return QWZE_MALLOC;
    if (!LookupAccountName(nullptr, name, sid, &sidLen, domain.data(), &domainLen, use))
        return QWZE_BADUSER;
    return 0;
}

// The account and domain of an identifier into 40-byte buffers.
bool accountOfSid(const SID *sid, char account[40], char domain[40]) {
    DWORD nameLen = 40, domainLen = 40;
    SID_NAME_USE use;
    return LookupAccountSid(nullptr, sid, account, &nameLen, domain, &domainLen, &use) != 0;
}

void failIdLib(idOps *o) {
    // The library is closed before its function pointers are cleared, and none may be used
    // afterwards, since they would point into unloaded code. failed set to 1 tells this state from
    // a record that was never initialised.
    if (o->handle != nullptr)
        dlclose(o->handle);
    o->handle = nullptr;
    o->failed = 1;
    o->getZQVUser_ = nullptr;
    o->getZQVUserByName_ = nullptr;
    o->getZQVUserByUid_ = nullptr;
    o->getOSUserName_ = nullptr;
    o->getOSUid_ = nullptr;
}

// A plug-in is trusted when its descriptor names the administrators as owner
// with no write access for anyone else, and on Linux also when neither the
// file's mode bits nor its folder's let group or others write.
bool trustedLibrary(const char *fname, const std::string &path) {
    securityDescriptorInfo *sd = getQWZSecurityDescriptor(nullptr, path.c_str(), SD_OBJECT_FILE);
    if (sd == nullptr) {
        ntLog(LOG_ERR, "getQWZSecurityDescriptor failed.");
        return false;
    }
    char admin[40];
    getAdminGroupName(admin);
    // From here on a refusal only clears ok instead of returning, so that the descriptor is freed
    // in one place below.
    bool ok = true;
    if (admin[0] == '\0' || strcasecmp(sd->owner, admin) != 0) {
        ntLog(LOG_WARNING, "%s: Library %s is owned by %s, it must be owned by admin.", fname,
              path.c_str(), sd->owner);
        ok = false;
    } else if (sd->numAces == -1) {
        ntLog(LOG_WARNING, "%s: WARNING: Library %s allow all access.", fname, path.c_str());
        ok = false;
    } else {
        for (int i = 0; i < sd->numAces; i++) {
            // Entries bearing the owner's name may write; an entry with write access under any
            // other name is enough to refuse the file. Names are compared without regard to case.
            if ((sd->aces[i].mask & FILE_WRITE_DATA) && strcasecmp(sd->aces[i].name, sd->owner)) {
                ntLog(LOG_WARNING, "%s: WARNING: others has write permission to Library %s.", fname,
                      path.c_str());
                ok = false;
                break;
            }
        }
    }
    freeSecurityDescriptorInfo(sd);
    if (!ok)
        return false;

    // The group entry may bear the owner's name (root and its group), so the
    // mode bits are checked as well, and the folder's, from which the file
    // could otherwise be replaced.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ntLog(LOG_WARNING, "%s: WARNING: others has write permission to Library %s.", fname,
              path.c_str());
        return false;
    }
    // For "/opt/lib/zanid.so" this is "/opt/lib". For "/zanid.so" nothing is left before the
    // slash, hence the replacement by "/".
    std::string dir = path.substr(0, path.find_last_of('/'));
    if (dir.empty())
        dir = "/";
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ntLog(LOG_WARNING, "%s: WARNING: others has write permission to folder %s of Library %s.",
              fname, dir.c_str(), path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// ---- Operations record ---------------------------------------------------

idOps *idOpsRecord() {
    return &ops;
}

void setDefaultIdOps(idOps *o) {
    // Leaves handle, initialized and failed alone: it only swaps the five operations.
    o->getZQVUser_ = defGetZQVUser;
    o->getZQVUserByName_ = defGetZQVUserByName;
    o->getZQVUserByUid_ = defGetZQVUserByUid;
    o->getOSUserName_ = defGetOSUserName;
    o->getOSUid_ = defGetOSUid;
}

int initIdLib(idOps *o) {
    static const char fname[] = "initIdLib";
    // Set before anything is tried, so it is 1 after a failure too; failed tells the two outcomes
    // apart.
    o->initialized = 1;
    const char *serverDir = ntIdentityParam("ZQV_SERVERDIR");
    if (serverDir == nullptr) {
        ID_TRACE("%s: No id library found, using defaults", fname);
        setDefaultIdOps(o);
        return 0;
    }
    std::string path = std::string(serverDir) + "/" + idLibName;
    struct stat st;
    // A library that cannot be found is an ordinary case and leads to the defaults with 0. One
    // that is found but refused below yields -1 with the operations cleared, so a rejected plug-in
    // is not silently replaced by the defaults.
    if (stat(path.c_str(), &st) != 0) {
        setLastErrorFromErrno(errno);
        if (ntLogClassOn(NT_LC_EXEC | NT_LC_TRACE))
            ntLog(LOG_DEBUG, "%s: %s() failed, %m.", fname, "stat");
        ID_TRACE("%s: No id library loaded (%k), using defaults", fname);
        setDefaultIdOps(o);
        return 0;
    }
    if (!trustedLibrary(fname, path)) {
        failIdLib(o);
        return -1;
    }
    ID_TRACE("%s: Loading library from path %s", fname, path.c_str());
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one shows up
    // here and not in the middle of a later call. RTLD_LOCAL keeps its symbols from serving
    // libraries loaded afterwards.
    o->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (o->handle == nullptr) {
        const char *why = dlerror();
        ID_TRACE("%s: dlopen(%s): %s", fname, path.c_str(), why != nullptr ? why : "");
        SetLastError(ERROR_FILE_NOT_FOUND);
        ID_TRACE("%s: No id library loaded (%k), using defaults", fname);
        setDefaultIdOps(o);
        return 0;
    }
    // The order matters: syms[i] belongs to names[i], and the casts below rely on the same
    // positions.
    static const char *const names[] = {"getZQVUser_", "getZQVUserByName_", "getZQVUserByUid_",
                                        "getOSUserName_", "getOSUid_"};
    void *syms[5];
    for (int i = 0; i < 5; i++) {
        syms[i] = dlsym(o->handle, names[i]);
        // One missing symbol rejects the whole library, so a record never mixes plug-in functions
        // with defaults. The record's own pointers are assigned only after all five were found.
        if (syms[i] == nullptr) {
            SetLastError(ERROR_NOT_SUPPORTED);
            ntLog(LOG_ERR, "%s: Error loading symbol %s from library %s: %k", fname, names[i],
                  path.c_str());
            failIdLib(o);
            return -1;
        }
    }
    o->getZQVUser_ = reinterpret_cast<GetZQVUserFn>(syms[0]);
    o->getZQVUserByName_ = reinterpret_cast<GetZQVUserByNameFn>(syms[1]);
    o->getZQVUserByUid_ = reinterpret_cast<GetZQVUserByUidFn>(syms[2]);
    o->getOSUserName_ = reinterpret_cast<GetOSUserNameFn>(syms[3]);
    o->getOSUid_ = reinterpret_cast<GetOSUidFn>(syms[4]);
    return 0;
}

// ---- Default operations --------------------------------------------------

int defGetZQVUser(char *name, int len) {
    static const char fname[] = "defGetZQVUser";
    SID user;
    if (getCallerToken(&user) != 0)
        return qwzerrno;
    std::string host = computerName();
    if (host.empty())
        return QWZE_INTERNAL;
    char account[40], domain[40];
    if (!accountOfSid(&user, account, domain))
        return QWZE_MISC_SYS;
    // An account of this machine gets the domain ".", the form that the user-domain list and
    // GetSIDUser also understand as the local computer.
    if (strcasecmp(domain, host.c_str()) == 0)
        std::strcpy(domain, ".");
    // Published for later calls in this process and for programs it starts: defGetOSUserName uses
    // it to put the domain back on a name that composeZQVName shortened.
    setenv("ZQV_EXECUTE_DOMAIN", domain, 1);
    const char *map = std::getenv("ZQV_ACCOUNT_MAP");
    // Only the first five characters count, so "LOWER" and "lowercase" both switch this on. The
    // account alone is changed, not the domain.
    if (map != nullptr && strncasecmp(map, "lower", 5) == 0)
        for (char *p = account; *p; p++)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    int rc = composeZQVName(account, domain, name, len);
    if (rc != 0)
        return rc;
    const char *exec = std::getenv("ZQV_EXECUTE_DOMAIN");
    ID_TRACE("keepDomain4BaseCmd=%d", keepDomain);
    ID_TRACE("%s ZQV_EXECUTE_DOMAIN=%s", fname, exec != nullptr ? exec : "not defined");
    ID_TRACE("%s(win) zqvUserName is %s ", fname, name);
    return 0;
}

int defGetZQVUserByName(const char *account, const char *domain, char *name, int len) {
    if (account == nullptr || domain == nullptr)
        return QWZE_BAD_ARGS;
    return composeZQVName(account, domain, name, len);
}

int defGetZQVUserByUid(int uid, char *name, int len) {
    if (ntIdentityParam("ZQV_USER_DOMAIN") == nullptr)
        return QWZE_BAD_ARGS;
    // The number is tried in each configured domain in list order, and the first one that yields
    // an account wins. Domains that cannot be resolved are passed over.
    for (const std::string &dom : userDomains()) {
        SID sid;
        if (getDomainSid(dom.c_str(), &sid) != 0)
            continue;
        if (sid.SubAuthorityCount < 1 || sid.SubAuthorityCount > 7)
            return QWZE_INTERNAL;
        // An account's SID is its domain's SID with the account number appended. The check above
        // allows at most 7 sub-authorities, so the new one lands at index 7 at the latest and the
        // count reaches no more than 8.
        sid.SubAuthority[sid.SubAuthorityCount++] = static_cast<std::uint32_t>(uid);
        char account[40], domain[40];
        if (!accountOfSid(&sid, account, domain))
            continue;
        std::string host = computerName();
        if (host.empty())
            return QWZE_MISC_SYS;
        if (strcasecmp(domain, host.c_str()) == 0)
            std::strcpy(domain, ".");
        if (defGetZQVUserByName(account, domain, name, len) == 0)
            return 0;
    }
    return QWZE_BAD_ARGS;
}

int defGetOSUserName(const char *zqvName, char *account, int accountLen, char *domain,
                     int domainLen) {
    static const char fname[] = "defGetOSUserName";
    if (zqvName == nullptr)
        return QWZE_BAD_ARGS;
    // The first backslash splits the name: "CORP\bob" gives CORP and bob. A name with nothing on
    // one side of it, such as "\bob" or "CORP\", is refused as a bad user.
    const char *slash = std::strchr(zqvName, '\\');
    if (slash != nullptr) {
        std::string dom(zqvName, slash - zqvName), acc(slash + 1);
        if (dom.empty() || acc.empty())
            return QWZE_BADUSER;
        if (!copyOut(dom, domain, domainLen) || !copyOut(acc, account, accountLen))
            return QWZE_BAD_ARGS;
    } else {
        if (ntIdentityParam("ZQV_USER_DOMAIN") == nullptr)
            return QWZE_BADUSER;
        std::string dom;
        const char *exec = std::getenv("ZQV_EXECUTE_DOMAIN");
        // The variable counts only while it names a configured user domain. Otherwise the domains
        // are searched for the account, which costs system lookups and takes the first match in
        // list order.
        if (exec != nullptr && isUserDomain(exec)) {
            dom = exec;
        } else {
            char *found = findUserDomain(zqvName);
            if (found == nullptr)
                return QWZE_BADUSER;
            dom = found;
            std::free(found);
        }
        if (!copyOut(dom, domain, domainLen) || !copyOut(zqvName, account, accountLen))
            return QWZE_BAD_ARGS;
    }
    const char *exec = std::getenv("ZQV_EXECUTE_DOMAIN");
    ID_TRACE("%s zqvusername=%s", fname, zqvName);
    ID_TRACE("%s ZQV_EXECUTE_DOMAIN=%s", fname, exec != nullptr ? exec : "not defined");
    ID_TRACE("%s osUserName is %s and domainName is %s  ", fname, account, domain);
    return 0;
}

int defGetOSUid(const char *zqvName, int *uid) {
    if (uid == nullptr)
        return QWZE_BAD_ARGS;
    *uid = -1;
    // *uid is already -1 here, so callers see that value on each failure below. Names of 40
    // characters or more do not fit these buffers and end in QWZE_BAD_ARGS.
    char account[40], domain[40];
    int rc = defGetOSUserName(zqvName, account, sizeof account, domain, sizeof domain);
    if (rc != 0)
        return rc;
    SID *sid = GetSIDUser(account, domain);
    if (sid == nullptr)
        return QWZE_BADUSER;
    *uid = static_cast<int>(sid->SubAuthority[sid->SubAuthorityCount - 1]);
    std::free(sid);
    return 0;
}

// ---- Domains and identifiers ---------------------------------------------

int isUserDomain(const char *domain) {
    if (domain == nullptr)
        return 0;
    for (const std::string &d : userDomains())
        if (strcasecmp(d.c_str(), domain) == 0)
            return 1;
    return 0;
}

int hasUserDomainPart(const char *name) {
    if (name == nullptr)
        return 0;
    // Looks at the first 79 characters at most, so a backslash further on counts as no domain
    // part.
    std::string cut(name, strnlen(name, 79));
    size_t slash = cut.find('\\');
    if (slash == std::string::npos)
        return 0;
    return isUserDomain(cut.substr(0, slash).c_str());
}

char *findUserDomain(const char *user) {
    std::string host = computerName();
    for (const std::string &d : userDomains()) {
        // A "." in the list is looked up under the computer's name, yet the entry is returned as
        // configured, so the caller gets ".".
        std::string full = (d == "." ? host : d) + "\\" + user;
        if (full.size() + 1 > 80)
            return nullptr;
        SID sid;
        if (getAccountSid(full.c_str(), &sid) == 0) {
            // The copy comes from strdup and belongs to the caller, who releases it with free.
            // Null means either that no domain has the account or that memory ran out.
            char *copy = strdup(d.c_str());
            if (copy == nullptr)
                ntLog(LOG_ERR, "No enough memory.\n");
            return copy;
        }
    }
    return nullptr;
}

int getAccountSid(const char *account, SID *sid) {
    SID_NAME_USE use;
    return lookupSid(account, sid, &use);
}

int getDomainSid(const char *domain, SID *sid) {
    std::string name = std::strcmp(domain, ".") == 0 ? computerName() : std::string(domain);
    SID_NAME_USE use = SidTypeUnknown;
    int rc = lookupSid(name.c_str(), sid, &use);
    if (rc != 0)
        return rc;
    // A name can resolve to something other than a domain, such as a user or a group. Its SID must
    // not be used as a base for account numbers, so it counts as a failure even though sid has
    // been filled.
    return use == SidTypeDomain ? 0 : QWZE_INTERNAL;
}

bool getTokenUserSid(callerTokenKind token, SID *user) {
    if (token == callerTokenKind::thread)
        return threadTokenUser(user) != 0;
    processTokenUser(user);
    return true;
}

int getCallerToken(SID *user) {
    getTokenUserSid(callerTokenKind::process, user);
    const char *useThread = ntIdentityParam("ZQV_WIN_USE_THREAD_TOKEN");
    // The thread's identity replaces the process's only when the process runs as the local system
    // account and the setting is absent or "Y" in either case. Any other value, or a thread
    // without a token of its own, leaves the process user in place.
    if ((useThread == nullptr || strcasecmp(useThread, "Y") == 0) && isLocalSystemSid(user)) {
        SID impersonated;
        if (getTokenUserSid(callerTokenKind::thread, &impersonated))
            *user = impersonated;
    }
    return 0;
}

SID *GetSIDUser(const char *account, const char *domain) {
    if (account == nullptr || domain == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    std::string dom = domain;
    if (dom == ".") {
        dom = computerName();
        if (dom.empty()) {
            qwzerrno = QWZE_MISC_SYS;
            return nullptr;
        }
    }
    std::string full = dom + "\\" + account;
    SID sid;
    int rc = getAccountSid(full.c_str(), &sid);
    if (rc != 0) {
        qwzerrno = rc;
        return nullptr;
    }
    // The result outlives this call, so it is copied to the heap; the caller frees it with free,
    // as defGetOSUid does. On a null return qwzerrno holds the reason.
    auto *copy = static_cast<SID *>(std::malloc(sizeof(SID)));
    if (copy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    *copy = sid;
    return copy;
}

const char *stripUserDomain(const char *name) {
    if (name == nullptr)
        return name;
    const char *slash = std::strchr(name, '\\');
    if (slash == nullptr)
        return name;
    std::string domain(name, slash - name);
    // The result points into name or is name itself, so nothing is to be freed and it lives as
    // long as name does. With CORP configured, "CORP\bob" gives "bob", while "OTHER\bob" comes
    // back whole.
    return isUserDomain(domain.c_str()) ? slash + 1 : name;
}

int setKeepDomain4BaseCmd(int flag) {
    if (flag != 0 && flag != 1)
        return QWZE_BAD_ARGS;
    // The earlier flag is returned so that a caller can switch it for one operation and then put
    // it back.
    int old = keepDomain;
    keepDomain = flag;
    return old;
}

bool ntTrustedLibrary(const char *path) {
    return path != nullptr && *path != '\0' && trustedLibrary("ntTrustedLibrary", path);
}
