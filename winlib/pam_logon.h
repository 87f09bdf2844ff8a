// Password logons through Linux-PAM, the stand-in for the Windows logon of a
// user with a password.
//
// A logon is pam_authenticate then pam_acct_mgmt under one PAM service, with
// a conversation that answers every hidden prompt with the password.  The
// service name is the setting ZQV_PAM_SERVICE (handed down through
// ntSetIdentityParam), "zqv" when unset.  Windows' choice between an
// interactive and a batch logon has no PAM counterpart.
#pragma once

// The service used when ZQV_PAM_SERVICE is unset.
constexpr const char *NT_PAM_DEFAULT_SERVICE = "zqv";

// Results of ntPamLogon, as the Windows logon reports them.
constexpr int NT_LOGON_OK = 0;
constexpr int NT_LOGON_BAD_ARGS = 87;   // a null user or password
constexpr int NT_LOGON_FAILURE = 1326;  // PAM refused the user or the password

// Logs the Linux account user on with password: 0 when PAM accepts both
// steps, 1326 when it refuses (or PAM cannot be started), 87 for a null or
// empty user or a null password.  Nothing is kept open afterwards.  A
// refusal is logged at LOG_WARNING as "<caller>: Failed to logon user <user>.
// <PAM's text>"; the password never is.
int ntPamLogon(const char *user, const char *password, const char *caller = "ntPamLogon");

// The service name a logon uses now: the setting, else the default.
const char *ntPamService();

// Test seam: the folder whose service files PAM reads (pam_start_confdir),
// so tests need not change the system's configuration; null restores the
// system's folder.  The text is copied.
void ntSetPamConfDir(const char *dir);
