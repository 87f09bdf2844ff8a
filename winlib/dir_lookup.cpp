// Directory-service lookups and accounts, answered from the Linux user and
// group databases.
#include "winlib/dir_lookup.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winlib/accounts.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/pam_logon.h"
#include "winlib/qwz_errno.h"
#include "winlib/security.h"
#include "winlib/user_map.h"

namespace {

bool dlLinuxGroupLookup(const char *name, unsigned *gid, std::vector<std::string> *members) {
    std::vector<char> buf(1024);
    for (;;) {
        struct group gr {};
        struct group *found = nullptr;
        const int rc = getgrnam_r(name, &gr, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr)
            return false;
        *gid = static_cast<unsigned>(gr.gr_gid);
        for (char **m = gr.gr_mem; m != nullptr && *m != nullptr; m++) members->emplace_back(*m);
        return true;
    }
}

// The Linux account of that name: its home folder and IDs.
bool dlLinuxAccount(const char *account, std::string *home, uid_t *uid, gid_t *gid) {
    std::vector<char> buf(4096);
    for (;;) {
        struct passwd pw {};
        struct passwd *found = nullptr;
        const int rc = getpwnam_r(account, &pw, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr)
            return false;
        if (home != nullptr)
            *home = pw.pw_dir != nullptr ? pw.pw_dir : "";
        if (uid != nullptr)
            *uid = pw.pw_uid;
        if (gid != nullptr)
            *gid = pw.pw_gid;
        return true;
    }
}

bool dlLinuxHome(const char *account, std::string *home) {
    return dlLinuxAccount(account, home, nullptr, nullptr);
}

std::time_t dlSystemClock() {
    return std::time(nullptr);
}

GroupLookupSource groupSource = dlLinuxGroupLookup;
UserHomeSource homeSource = dlLinuxHome;
DirLookupClock dirClock = dlSystemClock;

// ---- Groups ----------------------------------------------------------------

// The record nt::getgrnam returns and what it owns.
struct group lastGroup {};
bool lastGroupUsed = false;

void dlReleaseGroup() {
    std::free(lastGroup.gr_name);
    for (char **m = lastGroup.gr_mem; m != nullptr && *m != nullptr; m++) std::free(*m);
    std::free(lastGroup.gr_mem);
    lastGroup = {};
}

std::string dlComputerName() {
    char name[win::MAX_COMPUTERNAME_LENGTH + 1];
    win::DWORD size = sizeof name;
    return win::GetComputerName(name, &size) ? std::string(name) : std::string();
}

// A domain that names the local computer, whose accounts Linux holds.
bool dlLocalDomain(const char *domain) {
    if (std::strcmp(domain, ".") == 0)
        return true;
    const std::string host = dlComputerName();
    return !host.empty() && strcasecmp(host.c_str(), domain) == 0;
}

// The account part of "domain\name".
const char *dlAccountPart(const char *name) {
    const char *slash = std::strrchr(name, '\\');
    return slash != nullptr ? slash + 1 : name;
}

// ---- Home directories ------------------------------------------------------

struct homeDirEnt {
    std::string user;
    std::string dir;
    std::int64_t stamp;
};
constexpr std::int64_t homeDirLife = 86400;

// Kept sorted by user name, compared ignoring case.
std::vector<homeDirEnt> homeDirCache;

bool dlUserLess(const homeDirEnt &e, const char *user) {
    return strcasecmp(e.user.c_str(), user) < 0;
}

homeDirEnt *dlFindHome(const char *user) {
    auto it = std::lower_bound(homeDirCache.begin(), homeDirCache.end(), user, dlUserLess);
    if (it == homeDirCache.end() || strcasecmp(it->user.c_str(), user) != 0)
        return nullptr;
    return &*it;
}

void dlStoreHome(const char *user, const std::string &dir, std::int64_t now) {
    if (homeDirEnt *e = dlFindHome(user)) {
        e->dir = dir;
        e->stamp = now;
        return;
    }
    homeDirCache.push_back({user, dir, now});
    std::sort(homeDirCache.begin(), homeDirCache.end(),
              [](const homeDirEnt &a, const homeDirEnt &b) {
                  return strcasecmp(a.user.c_str(), b.user.c_str()) < 0;
              });
}

void dlCopyCut(const std::string &text, char *out, int size) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool dlSkipHomeDir() {
    const char *v = std::getenv("SKIP_WIN_HOMEDIR");
    return v != nullptr && (strcasecmp(v, "y") == 0 || strcasecmp(v, "yes") == 0);
}

// HOME for the caller's own account when it names a folder, as a login shell
// would; such an answer comes from the environment and is not kept.
bool dlOwnHome(const char *account, std::string *home) {
    uid_t uid = 0;
    if (!dlLinuxAccount(account, nullptr, &uid, nullptr) || uid != ::geteuid())
        return false;
    const char *env = std::getenv("HOME");
    struct stat st {};
    if (env == nullptr || env[0] != '/' || stat(env, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *home = env;
    return true;
}

// The home folder of a scheduler user as the user object gives it: steps
// shared by the home directory and the profile path.  level is the level of
// the lookup failures.
bool dlReadUserHome(const char *fname, const char *user, int level, std::string *home,
                    bool *fromEnv) {
    char account[40], domain[40];
    if (getOSUserName_(user, account, sizeof account, domain, sizeof domain) != 0) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %M", fname, "getOSUserName_", user);
        return false;
    }
    // Only the local computer's accounts have an object to read.
    if (!dlLocalDomain(domain)) {
        ntLog(level, "%s: ADsGetObject failed: 0x%x", fname,
              static_cast<unsigned>(NT_DIR_NOT_DONE));
        return false;
    }
    *fromEnv = dlOwnHome(account, home);
    if (*fromEnv)
        return true;
    if (!homeSource(account, home) || home->size() >= 512) {
        ntLog(level, "%s: get user(%s) home directory failed.", fname, user);
        return false;
    }
    return true;
}

}  // namespace

GroupLookupSource setGroupLookupSource(GroupLookupSource source) {
    GroupLookupSource old = groupSource;
    groupSource = source != nullptr ? source : dlLinuxGroupLookup;
    return old;
}

namespace nt {

struct group *getgrnam(const char *name) {
    static const char fname[] = "getgrnam";
    if (name == nullptr || *name == '\0')
        return nullptr;
    char account[40], domain[40];
    if (getOSUserName_(name, account, sizeof account, domain, sizeof domain) != 0) {
        // A plain name that the domains do not map is a group of the local
        // computer: the group database is the local one.
        if (std::strchr(name, '\\') != nullptr || std::strlen(name) >= sizeof account) {
            if (ntLogClassOn(NT_LC_AUTH))
                ntLog(LOG_DEBUG, "%s: %s(%s) failed. %M", fname, "getOSUserName_", name);
            return nullptr;
        }
        std::strcpy(account, name);
        std::strcpy(domain, ".");
    }
    if (!dlLocalDomain(domain)) {
        ntLog(LOG_ERR, "%s: ADsGetObject failed to get group %s: 0x%X", fname, name,
              static_cast<unsigned>(NT_DIR_NOT_DONE));
        return nullptr;
    }
    // The numeric ID is the group identifier's last sub-authority, which on
    // Linux is the group database's ID.
    unsigned gid = 0;
    std::vector<std::string> members;
    if (!groupSource(account, &gid, &members)) {
        if (ntLogClassOn(NT_LC_TRACE))
            ntLog(LOG_DEBUG, "%s: %s(%s) failed. %M", fname, "getOSUid_", name);
        return nullptr;
    }
    if (lastGroupUsed)
        dlReleaseGroup();
    lastGroupUsed = true;
    lastGroup.gr_name = strdup(account);
    if (lastGroup.gr_name == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed, %m.", fname, "strdup");
        return nullptr;
    }
    std::size_t room = 16;
    auto *list = static_cast<char **>(std::calloc(room, sizeof(char *)));
    if (list == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed, %m.", fname, "calloc");
        dlReleaseGroup();
        return nullptr;
    }
    lastGroup.gr_mem = list;
    std::size_t n = 0;
    for (const std::string &m : members) {
        if (n + 2 >= room) {
            auto *grown = static_cast<char **>(std::realloc(list, 2 * room * sizeof(char *)));
            if (grown == nullptr) {
                ntLog(LOG_ERR, "%s: %s() failed, %m.", fname, "realloc");
                dlReleaseGroup();
                return nullptr;
            }
            std::fill(grown + room, grown + 2 * room, nullptr);
            list = lastGroup.gr_mem = grown;
            room *= 2;
        }
        std::string written =
            m.find('\\') != std::string::npos ? m : std::string(domain) + "\\" + m;
        if (written.size() > 511)
            written.resize(511);
        list[n] = strdup(written.c_str());
        if (list[n] == nullptr) {
            ntLog(LOG_ERR, "%s: %s() failed, %m.", fname, "strdup");
            dlReleaseGroup();
            return nullptr;
        }
        n++;
    }
    list[n] = nullptr;
    lastGroup.gr_gid = static_cast<gid_t>(gid);
    return &lastGroup;
}

}  // namespace nt

struct group *getgrnamRetry(const char *name) {
    struct group *found = nt::getgrnam(name);
    return found != nullptr ? found : nt::getgrnam(name);
}

int getUserHomeDir(const char *user, char *dir, int size) {
    static const char fname[] = "getUserHomeDir";
    if (user == nullptr || dir == nullptr || size <= 0) {
        if (ntLogClassOn(NT_LC_TRACE))
            ntLog(LOG_DEBUG2, "%s: failed, user=NULL", fname);
        return -1;
    }
    const std::int64_t now = static_cast<std::int64_t>(dirClock());
    if (const homeDirEnt *e = dlFindHome(user); e != nullptr && now - e->stamp < homeDirLife) {
        dlCopyCut(e->dir, dir, size);
        return 0;
    }
    if (dlSkipHomeDir()) {
        ntLog(LOG_DEBUG, "%s: We no longer get user(%s) home directory.", fname, user);
        return -1;
    }
    std::string home;
    bool fromEnv = false;
    if (!dlReadUserHome(fname, user, LOG_DEBUG, &home, &fromEnv))
        return -1;
    if (!fromEnv)
        dlStoreHome(user, home, now);
    dlCopyCut(home, dir, size);
    return 0;
}

int getUserProfilePath(const char *user, char *path, int size) {
    static const char fname[] = "getUserProfilePath";
    if (user == nullptr || path == nullptr || size <= 0) {
        if (ntLogClassOn(NT_LC_TRACE))
            ntLog(LOG_DEBUG2, "%s: failed, user=NULL", fname);
        return -1;
    }
    std::string home;
    bool fromEnv = false;
    if (!dlReadUserHome(fname, user, LOG_ERR, &home, &fromEnv))
        return -1;
    dlCopyCut(home, path, size);
    return 0;
}

nt::passwd *ntGetpwnamHome(const char *user) {
    static char homeDir[512];
    static char longTempDir[512];
    nt::passwd *pw = nt::getpwnam(user);
    if (pw == nullptr)
        return nullptr;
    if (getUserHomeDir(user, homeDir, sizeof homeDir) == 0 && homeDir[0] != '\0') {
        pw->pw_dir = homeDir;
        return pw;
    }
    // The system's temporary directory; Linux paths have no short form, so
    // the long form is the path itself.
    const char *tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] == '\0')
        tmp = "/tmp";
    if (std::strlen(tmp) >= sizeof homeDir)
        return pw;
    std::strcpy(homeDir, tmp);
    std::strcpy(longTempDir, homeDir);
    pw->pw_dir = longTempDir;
    return pw;
}

nt::passwd *getpwnamWithHome(const char *name) {
    nt::passwd *pw = ntGetpwnamHome(name);
    if (pw == nullptr)
        qwzerrno = QWZE_BADUSER;
    return pw;
}

int domainHostEnum(const char *domain, int *count, domainHostEnt **list) {
    static const char fname[] = "domainHostEnum";
    ntLog(LOG_DEBUG, "Entering domainHostEnum ...");
    ntLog(LOG_DEBUG, "For domain %s", domain != nullptr ? domain : "(null)");
    (void)count;
    (void)list;
    ntLog(LOG_ERR, "%s: the computers of a domain are not listed on this platform", fname);
    return 0;
}

int createLocalAcct(const char *user, const char *password, const char *host) {
    (void)password;
    ntLog(LOG_ERR, "%s: Create user %s on host %s is not done on this platform", "createLocalAcct",
          user != nullptr ? user : "(null)", host != nullptr ? host : "(null)");
    return NT_DIR_NOT_DONE;
}

int removeLocalAcct(const char *user, const char *host) {
    if (ntLogClassOn(NT_LC_TRACE))
        ntLog(LOG_DEBUG, "%s: Delete user %s on host %s is not done on this platform",
              "removeLocalAcct", user != nullptr ? user : "(null)",
              host != nullptr ? host : "(null)");
    return NT_DIR_NOT_DONE;
}

int chgUserPasswd(const char *user, const char *oldPassword, const char *newPassword,
                  const char *host) {
    (void)oldPassword;
    (void)newPassword;
    ntLog(LOG_DEBUG,
          "%s: Failed to change user %s's password on host %s: not done on this platform",
          "chgUserPasswd", user != nullptr ? user : "(null)", host != nullptr ? host : "(null)");
    return NT_DIR_NOT_DONE;
}

int isMemberOfMembers(char *const *members, const char *member, int *isMember) {
    if (members == nullptr || member == nullptr || isMember == nullptr)
        return win::ERROR_INVALID_PARAMETER;
    *isMember = 0;
    for (char *const *m = members; *m != nullptr; m++) {
        if (std::strcmp(dlAccountPart(*m), member) == 0) {
            *isMember = 1;
            break;
        }
    }
    return 0;
}

int isMemberOfGroup(const struct group *grp, const char *member, int *isMember) {
    if (grp == nullptr || member == nullptr || isMember == nullptr)
        return win::ERROR_INVALID_PARAMETER;
    *isMember = 0;
    gid_t own = 0;
    if (dlLinuxAccount(member, nullptr, nullptr, &own) && own == grp->gr_gid) {
        *isMember = 1;
        return 0;
    }
    if (grp->gr_mem == nullptr)
        return 0;
    return isMemberOfMembers(grp->gr_mem, member, isMember);
}

int isAdminOfHost(const char *host, const char *user) {
    static const char fname[] = "isAdminOfHost";
    const std::string local = dlComputerName();
    const char *target = host != nullptr ? host : local.c_str();
    while (*target == '\\') target++;
    char localName[256] = "";
    gethostname(localName, sizeof localName - 1);
    const char *dot = std::strchr(localName, '.');
    const std::size_t shortLen =
        dot != nullptr ? static_cast<std::size_t>(dot - localName) : std::strlen(localName);
    const bool isLocal = strcasecmp(target, local.c_str()) == 0 ||
                         strcasecmp(target, localName) == 0 ||
                         (std::strlen(target) == shortLen && shortLen > 0 &&
                          strncasecmp(target, localName, shortLen) == 0) ||
                         strcasecmp(target, "localhost") == 0;
    if (!isLocal) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %s", fname, "ADsGetObject", target,
              "only the local host can be asked on this platform");
        return -1;
    }
    if (user == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        ntLog(LOG_ERR, "%s: %s(%s) failed. %M", fname, "GetOSUserName", "(null)");
        return -1;
    }
    char account[512], domain[512];
    if (getOSUserName_(user, account, sizeof account, domain, sizeof domain) != 0) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %M", fname, "GetOSUserName", user);
        return -1;
    }
    win::SID *sid = GetSIDUser(account, domain);
    if (sid == nullptr) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %M", fname, "GetSIDUser", user);
        return -1;
    }
    const std::string text = win::sidText(sid);
    std::uint32_t uid = 1;
    const bool isLocalUser = win::uidFromSid(sid, &uid);
    std::free(sid);
    // The local system account, and the superuser, administer the host.
    if (text == "S-1-5-18" || (isLocalUser && uid == 0))
        return 1;
    if (!isLocalUser) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %s", fname, "GetSIDUser", user,
              "not an account of this host");
        return -1;
    }
    char admins[40];
    if (getAdminGroupName(admins) == 0) {
        ntLog(LOG_ERR, "%s: %s() failed, %N.", fname, "lookupAliasFromRid");
        return -1;
    }
    if (ntLogClassOn(NT_LC_TRACE))
        ntLog(LOG_DEBUG, "%s: verify %s local admin right on %s", fname, account, target);
    unsigned gid = 0;
    std::vector<std::string> names;
    if (!groupSource(admins, &gid, &names)) {
        // No group of that name: only the superuser administers the host.
        return 0;
    }
    std::vector<char *> list;
    for (std::string &n : names) list.push_back(n.data());
    list.push_back(nullptr);
    struct group admin {};
    admin.gr_name = admins;
    admin.gr_gid = static_cast<gid_t>(gid);
    admin.gr_mem = list.data();
    int found = 0;
    if (isMemberOfGroup(&admin, account, &found) != 0)
        return -1;
    return found;
}

int isPasswdValid(const char *user, const char *password) {
    static const char fname[] = "isPasswdValid";
    // The choice of ZJQ_LOGON_INTERACTIVE between an interactive and a batch
    // logon has no PAM counterpart: both are the same PAM logon.
    if (user == nullptr || password == nullptr) {
        ntLog(LOG_ERR, "%s: NULL parameters: user:<%p> domain<%p> passwd<%p>.", fname,
              static_cast<const void *>(user), static_cast<const void *>(nullptr),
              static_cast<const void *>(password));
        return NT_LOGON_BAD_ARGS;
    }
    char account[512], domain[512];
    if (getOSUserName_(user, account, sizeof account, domain, sizeof domain) != 0) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %M", fname, "getOSUserName_", user);
        return NT_LOGON_BAD_ARGS;
    }
    int uid = -1;
    if (getOSUid_(user, &uid) != 0) {
        ntLog(LOG_ERR, "%s: %s(%s) failed. %M", fname, "getOSUid_", user);
        return NT_LOGON_BAD_ARGS;
    }
    return ntPamLogon(account, password, fname);
}

void printGroup(const char *name) {
    struct group *g = nt::getgrnam(name);
    if (g == nullptr) {
        std::fprintf(stderr, "Error getting group %s\n", name != nullptr ? name : "(null)");
        return;
    }
    std::printf("Name: %s\n", g->gr_name);
    std::printf("GID: %d\n", static_cast<int>(g->gr_gid));
    std::printf("Members:\n");
    for (int i = 0; g->gr_mem != nullptr && g->gr_mem[i] != nullptr; i++)
        std::printf("[%d] %s\n", i, g->gr_mem[i]);
}

void printUserHomeDir(const char *user) {
    char dir[512] = "";
    const int rc = getUserHomeDir(user, dir, sizeof dir);
    std::printf("Dir for %s: [%d] %s\n", user != nullptr ? user : "(null)", rc, dir);
}

UserHomeSource setUserHomeSource(UserHomeSource source) {
    UserHomeSource old = homeSource;
    homeSource = source != nullptr ? source : dlLinuxHome;
    return old;
}

DirLookupClock setDirLookupClock(DirLookupClock clock) {
    DirLookupClock old = dirClock;
    dirClock = clock != nullptr ? clock : dlSystemClock;
    return old;
}

int homeDirCacheSize() {
    return static_cast<int>(homeDirCache.size());
}

void clearHomeDirCache() {
    homeDirCache.clear();
}
