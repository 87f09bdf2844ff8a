// Client of the password service behind its named pipe: looking up the
// stored password text of a user (request 30) and setting it (request 3),
// the password change of the registration command and the resending of a
// user's stored text to the service that holds it.  Every failure is a
// one-line text in the caller's buffer.
#pragma once

#include <cstddef>

// The password change: looks the user (null: the current user) up, encrypts
// the new plain password and sends it with the stored one.  0, or -1 with a
// text in errBuf (none when errBuf is null).
int changePassword(const char *user, const char *newPasswd, char *errBuf, std::size_t size);

// Sends the user's (null: the current user's) stored text back to the
// service that answered its lookup, as both new and old text.  0, or -1 with
// a text in errBuf.  Not reentrant.
int resendPassword(const char *user, char *errBuf, std::size_t size);

// Writes the text of a result of the exchange (reply: the service's reply
// text, for the message of a refusal) into buf; nothing when buf is null.
void passwdServiceErrorText(int result, const char *reply, char *buf, std::size_t size);

// The stored text of a lookup reply "kind 8 text" (the third field) into
// text (size bytes): 0, or -1 (text empty) when the reply has no such field,
// a code other than 8, or a text that does not fit.
int parsePasswdLookupReply_(const char *reply, char *text, std::size_t size);

// The current scheduler user name in buf (emptied first): 0, or -1 for a
// null buffer, a size of 0 or less, or a failed lookup.  The password
// requests to the load-information daemons share it.
int currentZQVUser(char *buf, int size);

// Reads ZQV_CLUSTER_ID from the configuration of ZQV_ENVDIR: 0, or -1 when
// ZQV_ENVDIR is unset or the configuration cannot be read.
int loadClusterId();
