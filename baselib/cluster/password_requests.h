// Users' passwords held by the load-information daemons of the master
// candidate hosts: checking a password text against a Windows server host,
// fetching, updating and removing the stored text (requests 27, 28, 31 and
// 29), and the prompt that gets a user's password for a job session.
//
// Password texts are the printable encrypted forms of winlib/password_cipher.h.
// Requests 27, 28 and 31 carry no authentication of the caller, as the
// daemons' protocol has it.  Failures are reported through qwzerrno.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>

#include "baselib/xdr/header.h"

// Size of the buffer getPassword returns (the reply's counted bytes and a
// terminating NUL).
constexpr int PASSWD_FETCH_SIZE = 65;

// Reply of request 27: the stored text as counted bytes of at most 65.
// Decoding zero-fills the text first and always leaves it NUL-terminated
// (a block of the full 65 bytes loses its last byte); encoding sends the
// text without its NUL.
struct passwdFetchReply {
    char text[PASSWD_FETCH_SIZE];
};
bool_t xdr_passwdFetchReply(XDR *xdrs, passwdFetchReply *reply, ZQVHeader *hdr);

// The master candidate hosts: the blank-separated words of ZAN_MASTER_LIST
// when set, else of ZQV_MASTER_LIST; built on first use and kept for the
// process (owned by the library).  *count receives their number.  Null with
// qwzerrno 98 when memory runs out, or when neither list is set.
char **getMasterCandHosts(int *count);
// For tests: forgets the kept list, so that the next use builds it again.
void forgetMasterCandHosts_();

// 0 when a daemon on a Windows server host accepts the password text, or when
// no master list is configured; else the error number (also in qwzerrno).
int checkPassword(const char *user, const char *passwd);

// The stored password text of the user in a new PASSWD_FETCH_SIZE-byte buffer
// (NUL-terminated) the caller frees with free(); null with qwzerrno set (119
// when no daemon knows the user), and null when no master list is set.
char *getPassword(const char *user);

// Stores the new text (replacing the old one) on the first master candidate
// that accepts it: 0, else the last request's error or -1.
int updatePassword(const char *user, const char *newPasswd, const char *oldPasswd);

// Removes the user's entry from the first master candidate that does it:
// 0, else -1.
int removePassword(const char *user);

// The account form of a scheduler user name sent to the daemons: the name
// itself when it holds a backslash or cannot be mapped, else
// "domain\account"; cut to size - 1 characters.
void formatAccountName(const char *user, char *buf, std::size_t size);

// Sleeps 0 to 1000 ms, the pause between passes of getPassword.
void randomPause();
// Replaces the sleep of randomPause (null restores it); returns the previous.
using PasswdPauseFunc = void (*)(int ms);
PasswdPauseFunc setPasswdPause_(PasswdPauseFunc pause);

// Gets the current user's plain password for a job session: the stored one
// when the daemons still accept it, else up to three typed ones (read without
// echo) that are checked and stored.  0 with the password in buf; 1 on
// failure, with a message printed.
int promptSessionPassword(char *buf, int size);
