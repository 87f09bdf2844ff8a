// User mapping: the five identity operations between accounts (a domain and
// an account name), scheduler user names and numeric user IDs; the built-in
// default operations; the identity plug-in library that may replace them; and
// the user-domain helpers.
//
// The plug-in is the shared object "zanid.so" in the server directory
// (ZQV_SERVERDIR).  It is loaded only when it is owned by the administrators
// (uid 0), no access entry lets another account write it, and neither it nor
// its folder is writable by group or others; a plug-in that is present but
// refused leaves every identity call failing for the life of the process.
#pragma once

#include "winlib/accounts.h"

// ---- Settings ------------------------------------------------------------

// Sets one configuration value the mapping reads (the base library calls this
// at start-up from its parameter table): ZQV_SERVERDIR, ZQV_USER_DOMAIN,
// ZQV_WIN_USE_THREAD_TOKEN, ZQV_GETPWNAM_RETRY, ZJQ_UPPERCASE_DOMAIN_NAME,
// and for the password texts and store ZQV_SECUREDIR, ZQV_PASSWD_DIR,
// ZQV_CONFDIR and ZQV_SAVE_OLD_FORMAT_PASSWD, and for password logons
// ZQV_PAM_SERVICE.
// The value is copied; null unsets it (the built-in default then applies).
// 0, or -1 for a name that is none of these.
int ntSetIdentityParam(const char *name, const char *value);
// The current value of one of those settings, or null when unset.  Valid
// until the next ntSetIdentityParam of the same name.
const char *ntIdentityParam(const char *name);

// ---- Operations ----------------------------------------------------------

// The five operations; each returns 0 or a qwzerrno code.  Capacities are in
// bytes and include the terminating NUL.
using GetZQVUserFn = int (*)(char *name, int len);
using GetZQVUserByNameFn = int (*)(const char *account, const char *domain, char *name, int len);
using GetZQVUserByUidFn = int (*)(int uid, char *name, int len);
using GetOSUserNameFn = int (*)(const char *zqvName, char *account, int accountLen, char *domain,
                                int domainLen);
using GetOSUidFn = int (*)(const char *zqvName, int *uid);

// The process's identity operations.
struct idOps {
    int initialized;
    int failed;
    void *handle;  // the plug-in, or null
    GetZQVUserFn getZQVUser_;
    GetZQVUserByNameFn getZQVUserByName_;
    GetZQVUserByUidFn getZQVUserByUid_;
    GetOSUserNameFn getOSUserName_;
    GetOSUidFn getOSUid_;
};

// The file name of the identity plug-in inside the server directory.
extern const char *const idLibName;

// The process-wide operations record (zero until initIdLib fills it).
idOps *idOpsRecord();
// Fills the record: 0 with the plug-in's or the default operations installed;
// -1 with the failed flag set and the operations cleared.
int initIdLib(idOps *ops);
// Installs the five default operations.
void setDefaultIdOps(idOps *ops);

// The default operations.
int defGetZQVUser(char *name, int len);
int defGetZQVUserByName(const char *account, const char *domain, char *name, int len);
int defGetZQVUserByUid(int uid, char *name, int len);
int defGetOSUserName(const char *zqvName, char *account, int accountLen, char *domain,
                     int domainLen);
int defGetOSUid(const char *zqvName, int *uid);

// ---- Domains and identifiers ---------------------------------------------

// 1 when domain equals one of the user domains (ZQV_USER_DOMAIN, separated
// by ':' or blanks; "." is the local computer) ignoring case, else 0.
int isUserDomain(const char *domain);
// isUserDomain of the text before the first backslash of name (cut at 79
// characters); 0 without a backslash.
int hasUserDomainPart(const char *name);
// The first user domain under which the account user exists, as a newly
// allocated copy of the list element ("." stays "."), or null.  Caller frees.
char *findUserDomain(const char *user);
// The identifier of an account name / of a domain into *sid; 0 or a
// qwzerrno code (getDomainSid gives 83 for a name not of the domain kind).
int getAccountSid(const char *account, win::SID *sid);
int getDomainSid(const char *domain, win::SID *sid);
// The tokens a caller's identity is read from.
enum class callerTokenKind { process, thread };
// The user of the token into *user; false when there is no such token (a
// thread that impersonates nobody).
bool getTokenUserSid(callerTokenKind token, win::SID *user);
// The user whose identity counts as the caller's: the process token's user,
// or the thread's impersonated user when the process runs as the local system
// account (unless ZQV_WIN_USE_THREAD_TOKEN is set to other than y).  0, or
// qwzerrno 86.
int getCallerToken(win::SID *user);
// A newly allocated identifier of the account in the domain ("." is the local
// computer), or null with qwzerrno set.  Caller frees with free().
win::SID *GetSIDUser(const char *account, const char *domain);
// The user part of "DOMAIN\\user" when DOMAIN is a user domain, else name
// itself (a pointer into the argument).
const char *stripUserDomain(const char *name);
// Sets the keep-domain flag (scheduler names always carry their domain) to 0
// or 1 and returns the previous value; any other flag returns 3, unchanged.
int setKeepDomain4BaseCmd(int flag);

// True when the library file at path may be loaded: owned by the
// administrators (root), and neither it nor its folder writable by group or
// others.  Refusals are logged.
bool ntTrustedLibrary(const char *path);
