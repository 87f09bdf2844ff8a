// The password store file: one 128-byte record per scheduler user, held in
// memory as a table keyed by the lower-cased user name (its first 63
// characters).  Adding or removing an entry changes the table only;
// savePassword writes the whole table back through an owner-only temporary
// file and a rename.  The table, the store path and the load time are
// process-wide and unlocked: one thread at a time uses the store.
//
// The store lies in ZQV_PASSWD_DIR, else ZQV_CONFDIR (settings handed down
// through ntSetIdentityParam); its path is fixed by the first load.
#pragma once

#include <cstdio>

// File name of the store inside its directory.
inline constexpr const char *PASSWD_STORE_FILE = "passwd.zqvuser";

// One record of the store, read and written whole.
struct userPasswdRec {
    char user[64];    // lower-case user name, NUL-filled
    char passwd[64];  // printable encrypted password, NUL-filled when shorter
};

// Loads (or reloads) the table from the store file; a missing file is an
// empty store.  0; -1 with qwzerrno 25 (no directory set), 80 or 98.
int loadPassword();
// Writes the table to the store file.  0, or an error number (also in
// qwzerrno): 25 before any load, 80, 98, 149, a system error code, or the
// result of saferename.
int savePassword();
// A new 65-byte buffer with the user's password text and a NUL (the caller
// frees it), or null with qwzerrno 80, 98 or 119 (no such user).
char *getPassFromTab(const char *user);
// Sets the user's password text (up to 64 bytes; a shorter text is
// NUL-filled).  0; -1 with qwzerrno 80 or 98.
int setPassToTab(const char *user, const char *passwd);
// Removes the user's entry.  0; -1 with qwzerrno 80 or 119.
int removePassFromTab(const char *user);

// A new stream open for writing ("wb") on a new file that only the current
// user may read and write (mode 0600, not inherited by child processes).  An
// existing file of that name, or a link, is removed first and never
// followed.  Null on failure.
FILE *secureFile(const char *path);
// Moves from over to, keeping a backup of an existing to until the swap is
// done.  0; 98 or 80 (also in qwzerrno).
int saferename(const char *from, const char *to);

// For tests: forgets the table, the store path and the load time, as in a
// new process.
void ntResetPasswordStore();
