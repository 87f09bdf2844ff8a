// The identity calls every subsystem makes: the scheduler user name of the
// caller, of an account or of a numeric ID, the account and numeric ID of a
// scheduler name, the POSIX user calls getuid and getpwnam with their retrying
// forms, and the per-process user cache.
//
// Each call initialises the identity operations on first use (see
// winlib/user_map.h) and returns 0, or -1 with qwzerrno set: 83 when the
// operations could not be initialised, else the operation's code (3 a result
// does not fit or an argument is missing, 29 no such user, 86 a system call
// failed, 98 out of memory).
#pragma once

#include <cstdint>
#include <ctime>

// Writes the caller's scheduler user name into name (len bytes).
int getZQVUser_(char *name, int len);
// Writes the scheduler user name of account in domain.
int getZQVUserByName_(const char *account, const char *domain, char *name, int len);
// Writes the scheduler user name of a numeric user ID.
int getZQVUserByUid_(int uid, char *name, int len);
// Writes the account name and domain of a scheduler user name.
int getOSUserName_(const char *zqvName, char *account, int accountLen, char *domain, int domainLen);
// Stores the numeric ID of a scheduler user name (-1 first).
int getOSUid_(const char *zqvName, int *uid);
// Initialises the operations; 1, or 0 with qwzerrno 83.
int idLibReady();

namespace nt {

// The account record of the getpwnam family: one static record, overwritten
// by the next call of the family (copy it before another thread looks up).
struct passwd {
    char *pw_name;    // account name without domain (a 40-byte buffer)
    char *pw_passwd;  // always null
    std::int32_t pw_uid;
    std::int32_t pw_gid;  // always 0
    char *pw_comment;     // always null
    char *pw_gecos;       // always null
    char *pw_dir;         // the system's temporary directory (at most 1024 bytes)
    char *pw_shell;       // always null
};

// The numeric ID of the current user, or -1.
int getuid();
// The record of a scheduler user name, or null.
passwd *getpwnam(const char *name);

}  // namespace nt

// As nt::getpwnam.
nt::passwd *getpwzqvuser_(const char *name);
// getpwzqvuser_ tried twice; null after both fail, with qwzerrno 29.
nt::passwd *getpwnamRetry(const char *name);
// getpwzqvuser_ tried twice; sets nothing.
nt::passwd *getpwnamTwice(const char *name);
// Tries twice per pass; 1 + ZQV_GETPWNAM_RETRY passes (3 when unset, not a
// whole number or negative; read once per process), a second apart.  Null
// after the last with qwzerrno 29.  tag names the caller in debug lines.
nt::passwd *getpwzqvuserRetry(const char *name, const char *tag);
// The pause between the passes of getpwzqvuserRetry (a real sleep unless
// replaced, so that tests need not wait); returns the previous one.
using NtPause = void (*)(int ms);
NtPause ntSetIdentityPause(NtPause pause);

// One entry of the user cache.
struct userCacheEntry {
    std::int64_t stamp;  // time of the last lookup
    nt::passwd *rec;     // copy of the record, or null: no such user
};
// The record of a name from the per-process cache: a found user is trusted
// for 86400 seconds, a missing one for 60.  Returns the static record of
// getpwzqvuser_ (or a cached copy), or null for a name that is no user.
nt::passwd *getpwzqvuserEnh(const char *name);
// Stores a lookup result (null: no such user) into entry and stamps it.
// 0, 3 for a null entry, 98 when memory runs out.
int updateUserCacheEntry(userCacheEntry *entry, const nt::passwd *rec);

// The clock of the user cache (time() unless replaced); returns the previous.
using NtClock = std::time_t (*)();
NtClock ntSetIdentityClock(NtClock clock);

// The account record of a user whose pw_dir is the user's home directory,
// else the system's temporary directory; null with qwzerrno 29 when the user
// is unknown.  The record is the getpwnam family's static one.  Defined with
// the directory lookups (winlib/dir_lookup.cpp).
nt::passwd *getpwnamWithHome(const char *name);
