// The authentication record every batch request carries: the external
// authentication program's data for the receiving daemon, the plain user
// identity, or a text preset by the process.
#pragma once

#include "baselib/xdr/auth_xdr.h"

struct xidentEnv;

// The kind of a preset authentication text.
constexpr int ZQV_AUTH_PRESET = 4;

// An optional output pair that the calls only clear.
struct authTokenList {
    int count;
    char **items;
};

// Fills a zeroed record for the master (host null) or the batch daemon of
// host: the external program's data, or the preset text as kind 4.  env
// (may be null) receives the client, server and cluster texts.  0, or -1
// with zjqerrno 53 (cluster or master unknown, program failed), 52 (no
// user name with a preset text) or 55.  The record's data belongs to the
// caller, released after encoding.
int authTicketTokens_(zqvAuth *auth, authTokenList *tokens, const char *host, xidentEnv *env);
// The same for a record whose user name the caller has filled.
int authTicketTokensByName_(zqvAuth *auth, authTokenList *tokens, const char *host);
// The plain identity: uid, user name, gid 0, kind 0, no data.  0, or -1
// (zjqerrno 53; a null record leaves zjqerrno untouched).
int authWithoutXident_(zqvAuth *auth);
// Fills the record the way query calls do: authTicketTokens_ for the master
// when ZQV_AUTH_QUERY_COMMANDS is "y", else authWithoutXident_.
int authForQuery_(zqvAuth *auth);
// Presets a copy of text as the authentication data of every later request
// (null: nothing happens).
void setAuthData(const char *text);
