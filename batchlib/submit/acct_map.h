// The user's account map: the file ".zqvhosts" in the home directory says
// under which account a job may run on which host.  It is trusted only when
// it is the user's (or the Administrators') and nobody else may use it; its
// "send" lines become one text that the job file exports as ZJQ_ACCT_MAP.
#pragma once

// Longest host or user name that enters the map.
constexpr int ACCT_MAP_NAME_MAX = 59;

// The account map read for the next job file (heap), or null; the job file
// writer frees and forgets it.
extern char *acctMapText;

// The map text of the user's file (heap; the caller frees it): "host user "
// per "send" line, or null when there is no usable file.  *error is set to 1
// (zjqerrno 55) when memory ran out.
char *acctMapGet(int *error, const char *userName);
// Splits one line into host, user and direction (null when absent): 0 with
// three heap texts, or -1 for an invalid line (zjqerrno 55 when it could not
// be split for want of memory).
int parseAcctMapLine(const char *line, char **host, char **user, char **direction);
