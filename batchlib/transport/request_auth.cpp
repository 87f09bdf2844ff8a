// The authentication record of a batch request: the external program's data,
// the plain identity, or a preset text.
#include "batchlib/transport/request_auth.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/auth/user_auth.h"
#include "baselib/auth/xident.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/daemon_ports.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

namespace {

// The preset authentication text, owned, null until setAuthData.
char *presetAuth_ = nullptr;

// The server text handed to the external program for the master; it must
// outlive the call that fills an xidentEnv with it.
char masterServerText_[1024];

// The batch daemon text of a per-host request.
constexpr const char *QND_SERVER_TEXT = "qnoded";

void releaseData(zqvAuth *auth) {
    std::free(auth->data);
    auth->data = nullptr;
    auth->len = 0;
}

// Kind 4 with a copy of the preset text, its NUL counted.  0 or -1 (55).
int presetData(zqvAuth *auth) {
    const std::size_t n = std::strlen(presetAuth_) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    std::memcpy(copy, presetAuth_, n);
    auth->kind = static_cast<zqvAuthKind>(ZQV_AUTH_PRESET);
    auth->data = copy;
    auth->len = static_cast<int>(n);
    return 0;
}

}  // namespace

int authTicketTokens_(zqvAuth *auth, authTokenList *tokens, const char *host, xidentEnv *env) {
    static const char fname[] = "authTicketTokens_";
    if (tokens != nullptr) {
        tokens->count = 0;
        tokens->items = nullptr;
    }
    xidentEnv local{};
    if (env == nullptr)
        env = &local;

    const char *cluster = qwz_getclustername();
    if (cluster == nullptr) {
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    const char *target = host;
    if (host != nullptr) {
        env->server = QND_SERVER_TEXT;
        env->clusterName = cluster;
    } else {
        target = getMasterName();
        if (target == nullptr)
            return -1;
        std::snprintf(masterServerText_, sizeof masterServerText_, "qhubd@%s", cluster);
        env->server = masterServerText_;
    }
    env->client = "user";

    if (presetAuth_ == nullptr) {
        if (getAuth(auth, target, env) == 0)
            return 0;
        zjqerrno = ZJQE_QWZ_LIB;
        releaseData(auth);
        return -1;
    }
    if (getZQVUser_(auth->username, ZQV_AUTH_NAME_MAX) < 0) {
        if (logClassMask & (LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG, "%s: %s() failed. %M.", fname, "getZQVUser_");
        qwzerrno = QWZE_BADUSER;
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    return presetData(auth);
}

int authTicketTokensByName_(zqvAuth *auth, authTokenList *tokens, const char *host) {
    if (tokens != nullptr) {
        tokens->count = 0;
        tokens->items = nullptr;
    }
    xidentEnv env{};
    const char *target = host;
    if (host != nullptr) {
        env.server = QND_SERVER_TEXT;
    } else {
        target = getMasterName();
        if (target == nullptr)
            return -1;
        const char *cluster = qwz_getclustername();
        if (cluster == nullptr) {
            zjqerrno = ZJQE_INTERNAL;
            return -1;
        }
        std::snprintf(masterServerText_, sizeof masterServerText_, "qhubd@%s", cluster);
        env.server = masterServerText_;
    }
    env.client = "user";

    if (presetAuth_ == nullptr) {
        if (getAuthByName_(auth, target, &env) == 0)
            return 0;
        zjqerrno = ZJQE_QWZ_LIB;
        releaseData(auth);
        return -1;
    }
    return presetData(auth);
}

int authWithoutXident_(zqvAuth *auth) {
    static const char fname[] = "authWithoutXident_";
    if (auth == nullptr) {
        logMessage(LOG_ERR, "%s: auth is NULL.", fname);
        return -1;
    }
    std::memset(auth, 0, sizeof *auth);
    auth->uid = nt::getuid();
    if (getZQVUser_(auth->username, ZQV_AUTH_NAME_MAX) < 0) {
        if (logClassMask & (LC_TRACE | LC_AUTH))
            logMessage(LOG_DEBUG, "%s: %s() failed. %M.", fname, "getZQVUser_");
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    auth->gid = static_cast<int>(nt::getgid());
    auth->kind = ZQV_AUTH_UNSET;
    return 0;
}

int authForQuery_(zqvAuth *auth) {
    const char *v = batchParams[BT_ZQV_AUTH_QUERY_COMMANDS].value;
    if (v != nullptr && strcasecmp(v, "y") == 0) {
        if (auth == nullptr)
            return -1;
        std::memset(auth, 0, sizeof *auth);
        return authTicketTokens_(auth, nullptr, nullptr, nullptr);
    }
    return authWithoutXident_(auth);
}

void setAuthData(const char *text) {
    if (text == nullptr)
        return;
    char *copy = strdup(text);
    if (copy == nullptr)
        return;  // the previous text stays
    std::free(presetAuth_);
    presetAuth_ = copy;
}
