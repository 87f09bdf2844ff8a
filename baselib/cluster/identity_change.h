// Switching the calling thread to a scheduler user: the logon with the
// user's stored password, the impersonation of the kept token, a logon
// token for a user, and the time of the last reboot.
//
// The stored password comes from the load-information daemons when
// ZQV_MASTER_LIST or ZAN_MASTER_LIST is set, else from the password store
// file; the logon is a PAM logon of the user's Linux account with the
// decrypted password (winlib/pam_logon.h).  The state the switch keeps lives
// in winlib/identity_switch.h.
#pragma once

#include <cstdint>

#include "winlib/identity_switch.h"

// Makes the calling thread act as the user, logging on only when the user is
// not the one of the kept token ("_lastuser_" names that one).  0 when the
// thread now impersonates the user (also for "_lastuser_" without a kept
// token, which changes nothing); else 29 (no account), 83, 87 (the logon or
// the impersonation failed), 92 (no usable stored password) or the error
// getPassword left.
int procChangeUser_(const char *user);

// A logon token of the user in a new holder: the caller closes the token
// (closeLogonToken_) and frees the holder.  Null on failure.
logonToken **getTokenForUser_(const char *user);

// The time of the last reboot, in seconds since the epoch, into *bootTime;
// logged at LOG_NOTICE.  0.
int getBootTime(std::int64_t *bootTime);

// The logon the switch makes: the account (in domain) with its password and
// a logon type (LOGON32_LOGON_*).  0 on success, else a Windows error code.
// The default is ntPamLogon of the account; PAM has no logon types.
using LogonUserFunc = int (*)(const char *account, const char *domain, const char *password,
                              int logonType);
// Test seam: replaces the logon (null restores the default); returns the
// previous one.
LogonUserFunc setLogonUserFunc_(LogonUserFunc logon);

// Test seam: replaces the source of the system's major and minor version that
// QWZ_LOGON_SVC is matched against (null restores getVerInfo); returns the
// previous one.
using SystemVersionFunc = int (*)(unsigned *major, unsigned *minor);
SystemVersionFunc setSystemVersionFunc_(SystemVersionFunc version);
