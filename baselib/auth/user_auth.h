// The authentication record of a request on the client side: user and group
// IDs, the scheduler user name and the kind the cluster's ZQV_AUTH selects,
// with the external authentication program's output for the external kind.
#pragma once

#include "baselib/auth/xident.h"
#include "baselib/xdr/auth_xdr.h"

// The kind that a ZQV_AUTH text selects: "ident" 1 and "xident" 3 (both
// exact), "none" in any letter case 5; null or any other text 0.
zqvAuthKind authKindOf(const char *setting);

// Fills uid, the user name, gid (0) and the kind of the current user; for
// the external kind the data too (auth->data is then malloc'd and the caller
// frees it).  serverHost and env are handed to the external program only.
// 0, or -1: qwzerrno 29 when the user has no scheduler name (nothing but uid
// written), 79 when the external program gave no data (data left empty).
int getAuth(zqvAuth *auth, const char *serverHost, const xidentEnv *env);

// As getAuth for the user whose name the caller put in auth->username; uid
// from that name.  -1 with the identity operations' error when the name maps
// to no user ID (nothing written).
int getAuthByName_(zqvAuth *auth, const char *serverHost, const xidentEnv *env);

// The current ZQV_AUTH text (owned by the parameter table), or null.
const char *getAuthSetting_();
