// The client side of a request's authentication record: IDs, scheduler user
// name, the kind ZQV_AUTH selects and the external program's data.
#include "baselib/auth/user_auth.h"

#include <strings.h>

#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

namespace {

// ZQV_AUTH texts and their kinds, tested in this order; a text none of them
// matches selects ZQV_AUTH_UNSET.
struct AuthKindRow {
    const char *setting;
    bool anyCase;
    zqvAuthKind kind;
};

const AuthKindRow authKinds[] = {
    {"ident", false, ZQV_AUTH_IDENT},
    {"xident", false, ZQV_AUTH_XIDENT},
    {"none", true, ZQV_AUTH_NONE},
};

// The steps shared by both fill calls once uid (and the name) are written.
int fillKind(zqvAuth *auth, const char *serverHost, const xidentEnv *env) {
    auth->gid = static_cast<std::int32_t>(nt::getgid());
    auth->kind = authKindOf(getAuthSetting_());
    if (auth->kind == ZQV_AUTH_XIDENT)
        return runXIdent(auth, serverHost, env);
    return 0;
}

}  // namespace

zqvAuthKind authKindOf(const char *setting) {
    if (setting == nullptr)
        return ZQV_AUTH_UNSET;
    for (const AuthKindRow &row : authKinds)
        if ((row.anyCase ? strcasecmp(setting, row.setting) : std::strcmp(setting, row.setting)) ==
            0)
            return row.kind;
    return ZQV_AUTH_UNSET;
}

const char *getAuthSetting_() {
    return baseParamValue("ZQV_AUTH");
}

int getAuth(zqvAuth *auth, const char *serverHost, const xidentEnv *env) {
    if (auth == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    auth->uid = nt::getuid();
    if (getZQVUser_(auth->username, ZQV_AUTH_NAME_MAX) != 0) {
        if (logClassMask & (LC_TRACE | LC_AUTH))
            logMessage(LOG_DEBUG, "%s: %s() failed. %M.", "getAuth", "getZQVUser_");
        qwzerrno = QWZE_BADUSER;
        return -1;
    }
    return fillKind(auth, serverHost, env);
}

int getAuthByName_(zqvAuth *auth, const char *serverHost, const xidentEnv *env) {
    if (auth == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    int uid = -1;
    if (getOSUid_(auth->username, &uid) != 0)
        return -1;
    auth->uid = uid;
    return fillKind(auth, serverHost, env);
}
