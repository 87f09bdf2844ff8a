// Directory-service lookups and accounts: the members of a group, a user's
// home directory and profile path, the computers of a domain, whether a user
// administers a host, local account management and the password check by
// logon.
//
// On Linux the user and group databases stand for the directory service:
// - groups come from the group database (the local computer's groups, served
//   under the domain "."), their members written "domain\name";
// - the home directory and the profile path are the user database's home
//   folder (for the caller's own account HOME when it names a folder, as a
//   login shell would);
// - a user administers the local host when it is user ID 0 or a member of the
//   group the account database treats as the administrators; another host
//   cannot be told;
// - the computers of a domain, and creating, removing or changing the
//   password of an account, are not done: those calls fail with a log line;
// - the password check is a PAM logon (winlib/pam_logon.h).
#pragma once

#include <grp.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "winlib/identity.h"

// Where groups come from: fills *gid and *members (member names) for a
// group name that exists and returns true.  The default reads the Linux
// group database (getgrnam_r).
using GroupLookupSource = bool (*)(const char *name, unsigned *gid,
                                   std::vector<std::string> *members);
// Replaces the source (null restores the Linux database); returns the
// previous one.  The source must outlive its use.
GroupLookupSource setGroupLookupSource(GroupLookupSource source);

namespace nt {

// The group of that name: one static record (the account name without its
// domain, the numeric ID, and a null-ended list of members each written
// "domain\name"), whose strings the next call frees; null when the name is
// no group that can be read.
struct group *getgrnam(const char *name);

}  // namespace nt

// nt::getgrnam tried a second time when the first fails.
struct group *getgrnamRetry(const char *name);

// 0 and the home directory of a scheduler user into dir (size bytes, cut to
// size - 1 characters), or -1.  Answers are kept for 86400 seconds per user;
// SKIP_WIN_HOMEDIR set to y or yes (any case) makes a user that is not kept
// fail without a lookup.
int getUserHomeDir(const char *user, char *dir, int size);
// 0 and the profile path of a scheduler user into path (size bytes), or -1.
// Not kept.
int getUserProfilePath(const char *user, char *path, int size);

// The record of nt::getpwnam whose pw_dir is the user's home directory, else
// the system's temporary directory; null when nt::getpwnam fails.
nt::passwd *ntGetpwnamHome(const char *user);

// One computer of a domain.
struct domainHostEnt {
    char hostName[32];  // lower case, NUL-terminated
    std::int32_t flag;  // always 1
};
// 1 with the count and the library-owned list of a domain's computers, or 0.
// Not done on Linux: always 0.
int domainHostEnum(const char *domain, int *count, domainHostEnt **list);

// The error value the directory calls give for what Linux does not do.
constexpr int NT_DIR_NOT_DONE = static_cast<int>(0x80004001u);
// 0 when the account was created (or deleted, or its password changed) on
// the host, else the error value.  Not done on Linux: NT_DIR_NOT_DONE.
int createLocalAcct(const char *user, const char *password, const char *host);
int removeLocalAcct(const char *user, const char *host);
int chgUserPasswd(const char *user, const char *oldPassword, const char *newPassword,
                  const char *host);

// 1 when the scheduler user administers the host (null: the local computer),
// 0 when not, -1 when it cannot be told (any other host, an unknown user).
int isAdminOfHost(const char *host, const char *user);
// *isMember is 1 when the Linux account member belongs to the group (listed,
// or the group is the account's own group), else 0.  0, or 87 for a null
// argument.
int isMemberOfGroup(const struct group *grp, const char *member, int *isMember);
// *isMember is 1 when the Linux account member is in the null-ended member
// list (entries "domain\name" or "name"), else 0.  Linux groups hold no
// groups, so the search ends there.  0, or 87 for a null argument.
int isMemberOfMembers(char *const *members, const char *member, int *isMember);

// 0 when a logon of the scheduler user with the password succeeds, 1326 when
// it is refused, 87 for a null argument or a user that cannot be mapped.
int isPasswdValid(const char *user, const char *password);

// Diagnostic printers of nt::getgrnam and getUserHomeDir results.
void printGroup(const char *name);
void printUserHomeDir(const char *user);

// ---- Test seams ----------------------------------------------------------

// Where home directories come from: true and *home for a Linux account.
// The default reads the Linux user database (getpwnam_r).
using UserHomeSource = bool (*)(const char *account, std::string *home);
UserHomeSource setUserHomeSource(UserHomeSource source);
// The clock of the home-directory cache (time() unless replaced).
using DirLookupClock = std::time_t (*)();
DirLookupClock setDirLookupClock(DirLookupClock clock);
// The number of users the home-directory cache holds; clearHomeDirCache
// empties it.
int homeDirCacheSize();
void clearHomeDirCache();
