// Identity switching: the kept logon token, the last user switched to, the
// profile flags, the logon session id and logon-type hint that the identity
// switch and the process start share.
//
// On Linux a logon token is a credential record: the user ID, group ID and
// supplementary groups of the account that logged on.  Impersonating it
// changes the calling thread's effective credentials only, through the raw
// system calls (the C library's wrappers would change every thread), which
// needs user ID 0; the thread token user of winlib/accounts.h follows, so the
// identity calls answer for the impersonated user.  Reverting gives the
// thread back the credentials it had before.  User profiles and logon
// sessions have no Linux meaning: their flags are kept, but no profile is
// ever loaded and no token is moved into another session.
//
// All of this state is process-wide and unlocked: one thread at a time
// switches identities.
#pragma once

#include <sys/types.h>

// A logon token: the credentials a start as the user or an impersonation
// takes on.
struct logonToken {
    uid_t uid;
    gid_t gid;
    int groupCount;
    gid_t *groups;  // groupCount supplementary groups
};

// The token of the last successful logon; null when none.
extern logonToken *hCurrentUserToken_;
// The scheduler user of the last successful switch.
extern char lastUser[64];
// Profile bits: 2 unload at once, 4 a profile waits in hProfileInfo_, 8 never
// load.  Initially 3.
extern int userProfileFlag_;
// The loaded profile kept for unloadUserProfile_; always null here.
extern void *hProfileInfo_;

// Logon types of the logon-type hint and of the logon.
constexpr int LOGON32_LOGON_INTERACTIVE = 2;
constexpr int LOGON32_LOGON_BATCH = 4;
constexpr int LOGON32_LOGON_SERVICE = 5;

// The logon session id set for the next start (0: no session change).
void setLogonSessionId(int sessionId);
int getLogonSessionId_();
// The logon type asked for (0: none, 2: an interactive desktop logon).
void setLogonTypeHint(int logonType);
int getLogonTypeHint_();

// Set or clear bits of userProfileFlag_, only when ZQV_LOAD_USER_PROFILE is
// "roaming" and the environment's ZQV_SERVICEISADMIN is "yes" (any case).
void setUserProfileFlag(int bits);
void clearUserProfileFlag(int bits);
// Unloads a profile kept in hProfileInfo_ (bit 4), clearing bit 4.
void unloadUserProfile_();

// Closes the kept token and stores the session id.  A copy of the process
// token cannot be moved into another session here: 0 in every case.
int prepareSessionToken(int sessionId);

// A new token for the local account (its user and group IDs and its groups
// from the user and group databases), or null with errno set (ENOENT for an
// unknown account).
logonToken *newLogonToken_(const char *account);
// A copy of a token; null when memory is short.
logonToken *copyLogonToken_(const logonToken *token);
// Frees a token; null is ignored.
void closeLogonToken_(logonToken *token);

// Makes the calling thread act as the token's user (groups, group, then user
// as its effective credentials) and records the user as the thread token
// user.  1 on success; 0 with errno set, the thread as it was.
int impersonateLoggedOnUser_(const logonToken *token);
// A copy of the token the calling thread impersonates (the caller closes it),
// or null when it impersonates nobody.
logonToken *threadImpersonationToken_();
// Gives the calling thread back the credentials it had before its first
// impersonation.  1 on success (also when it impersonates nobody), 0 with
// errno set.
int revertToSelf_();

// Run in a new child before it runs its program: sets its groups, group and
// user, real, effective and saved, to the token's.  Uses only system calls,
// so it is safe between fork and exec.  0, or the errno value.
int applyLogonTokenInChild_(const logonToken *token);
