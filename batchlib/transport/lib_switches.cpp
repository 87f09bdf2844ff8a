// The time hook, default callbacks and small services of the batch library.
#include "batchlib/transport/lib_switches.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "baselib/auth/krb_ticket.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/identity.h"
#include "winlib/posix_time.h"
#include "winlib/qwz_errno.h"

namespace {

TimeHookFn timeHook = nullptr;
switchPauseFn switchPause = sleepMs_;

// One built-in resource row.
struct BuiltInResource {
    const char *name;
    const char *description;
    int valueType;
    int orderType;
    int flags;
    int interval;
};

const BuiltInResource batchBuiltInResources[] = {
    {"slots", "Unused slots of host(batch built-in resource)", 1, 1, 7, 0},
    {"maxslots", "Maximum slots of host(batch built-in resource)", 1, 1, 261, 0},
};

}  // namespace

// ---- Time hook and default callbacks ----

void setTimeHook(TimeHookFn hook) {
    timeHook = hook;
}

std::int64_t callTimeHook(void *a, void *b, void *c, void *d) {
    if (timeHook != nullptr) {
        return timeHook(a, b, c, d);
    }
    return currentTimeSeconds(nullptr);
}

std::int64_t currentTimeSeconds(std::int64_t *now) {
    nt::timeval tv{};
    nt::gettimeofday(&tv, nullptr);
    std::int64_t seconds = static_cast<std::int64_t>(tv.tv_sec);
    if (now != nullptr) {
        *now = seconds;
    }
    return seconds;
}

void noOpCallback(void *) {}

int alwaysOne(void *, void *, void *) {
    return 1;
}

int returnZeroA(void *, int, int, void *) {
    return 0;
}

int returnZeroB(void *, int, int, void *) {
    return 0;
}

int returnZeroC(int, void *, void *, void *) {
    return 0;
}

void pauseIfSet(int value) {
    if (value != 0) {
        switchPause(1001);
    }
}

switchPauseFn setSwitchPause_(switchPauseFn pause) {
    const switchPauseFn old = switchPause;
    switchPause = pause != nullptr ? pause : sleepMs_;
    return old;
}

// ---- Small services ----

void setAuthNonInteractBit(zqvAuth *auth) {
    if (auth == nullptr) {
        return;
    }
    auth->options |= AUTH_OPT_NON_INTERACTIVE;
    if (logClassMask & LC_AUTH) {
        logMessage(LOG_DEBUG, "%s: Set zqvAuth Non-Interactive bit. New options field value = %d",
                   "setAuthNonInteractBit", auth->options);
    }
}

const char *timeStyleText(std::int64_t time, int style) {
    static char text[128];
    time_t t = static_cast<time_t>(time);
    copyBounded_(text, getTimeText(0, style, &t), sizeof text);
    return text;
}

int krb5GetUserFromTicket(char *user, int len) {
    if (user == nullptr || len < 1) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    if (krb5Init(batchParams[BT_ZJQ_KRB_LIB_PATH].value, 0) < 0) {
        zjqerrno = ZJQE_EXT_LIB;
        krb5Unload_();
        return -1;
    }
    // The ticket routine leaves a name that fills its buffer unterminated;
    // it gets one byte less so the name always ends.
    std::memset(user, 0, static_cast<std::size_t>(len));
    if (krb5_get_user_from_ticket(user, 1, len - 1) != 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        qwzerrno = QWZE_EXTERNAL_AUTH;
        krb5Unload_();
        return -1;
    }
    user[len - 1] = '\0';
    if (logClassMask & LC_TRACE) {
        logMessage(LOG_DEBUG3, "%s: Successfully get user <%s> from ticket.",
                   "krb5GetUserFromTicket", user);
    }
    int rc = 0;
    if (getpwnamRetry(user) == nullptr) {
        zjqerrno = ZJQE_PERMISSION;
        rc = -1;
    }
    krb5Unload_();
    return rc;
}

void addBatchBuiltInResource(qwzInfo *info) {
    if (info == nullptr) {
        return;
    }
    const int before = info->nRes;
    for (const BuiltInResource &res : batchBuiltInResources) {
        resourceEntry *row = nextResourceRow(info);
        if (row == nullptr) {
            logMessage(LOG_ERR, "%s: realloc() failed. nRes=%d\n", "addBatchBuiltInResource",
                       info->nRes);
            info->nRes = before;
            return;
        }
        // The row comes zero-filled, so names and descriptions are padded.
        copyBounded_(row->name, res.name, sizeof row->name);
        copyBounded_(row->description, res.description, sizeof row->description);
        row->valueType = res.valueType;
        row->orderType = res.orderType;
        row->flags = res.flags;
        row->interval = res.interval;
        info->nRes++;
    }
}
