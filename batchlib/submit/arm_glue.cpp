// Application response measurement: loading of the agent library, the
// wrapped calls and the correlator text.
#include "batchlib/submit/arm_glue.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/dyn_lib.h"
#include "baselib/conf/params.h"
#include "baselib/runtime/base64.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"
#include "winlib/security.h"

// Connects job submission to an ARM4 agent library loaded at run time. The first wrapper call that
// finds measurement enabled runs initARM4Lib through armIsAvailable; it checks the library's
// owner, opens it and fills the function pointers in armState, which the whole process shares. The
// expected order is armInitialize, then armStart and armStop for a transaction, then armDestroy,
// with the registered and started flags in the callers' records guarding part of it. The Base64
// functions need no library; exportArmParentCorrelator uses one to pass a correlator on through
// the environment.
armLibState armState = {0,       0,       1,       nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

// The library path: the setting of zqv.conf, else the default.  It is never
// taken from the environment, so a user cannot point the process at a
// library of their own.
std::string armLibPath() {
    // The entry with the null name ends the list. An absent or empty setting gives the default,
    // and the value is copied into path before it is freed.
    confParamEnt list[] = {{ARM4_LIB_SETTING, nullptr}, {nullptr, nullptr}};
    qwz_readconfenv(list, std::getenv("ZQV_ENVDIR"));
    std::string path =
        list[0].value != nullptr && list[0].value[0] != '\0' ? list[0].value : ARM4_LIB_DEFAULT;
    std::free(list[0].value);
    return path;
}

// The owner must be the administrators and the file must have an access
// list; logged otherwise.
bool armOwnerTrusted(const char *path) {
    securityDescriptorInfo *sd = getQWZSecurityDescriptor(nullptr, path, SD_OBJECT_FILE);
    if (sd == nullptr) {
        logMessage(LOG_ERR, "%s: ARM4: getQWZSecurityDescriptor failed", "initARM4Lib");
        return false;
    }
    char admin[40];
    getAdminGroupName(admin);
    bool ok = true;
    // An empty group name refuses the library too, since no owner can be confirmed against it.
    if (admin[0] == '\0' || strcasecmp(sd->owner, admin) != 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Library %s is owned by %s, it must be owned by admin.",
                   "initARM4Lib", path, sd->owner);
        ok = false;
    } else if (sd->numAces == -1) {
        // A count of -1 means there is no access list, so nothing restricts the file and it is
        // refused even with the right owner.
        logMessage(LOG_WARNING, "%s: ARM4: WARNING: Library %s allow all access.", "initARM4Lib",
                   path);
        ok = false;
    }
    freeSecurityDescriptorInfo(sd);
    return ok;
}

// Needed after a partial lookup: armResolve stores each pointer as it goes, so a failure at the
// fifth name would leave four filled pointers behind.
void armClearEntries(armLibState *state) {
    state->arm_register_application = nullptr;
    state->arm_register_transaction = nullptr;
    state->arm_start_application = nullptr;
    state->arm_start_transaction = nullptr;
    state->arm_stop_application = nullptr;
    state->arm_stop_transaction = nullptr;
    state->arm_destroy_application = nullptr;
    state->arm_get_correlator_length = nullptr;
}

// Fn is deduced from the field passed in, so the cast gives the pointer that field's signature.
// The compiler cannot check that name and field belong together, so each pair must be kept matched
// by hand. A missing symbol stores null and returns false.
template <typename Fn>
bool armResolve(void *handle, const char *name, Fn *out) {
    void *sym = getDynSym_(handle, name);
    *out = reinterpret_cast<Fn>(sym);
    return sym != nullptr;
}

}  // namespace

int initARM4Lib(armLibState *state) {
    const std::string path = armLibPath();
    if ((logClassMask & (LC_EXEC | LC_TRACE)) != 0)
        logMessage(LOG_DEBUG2, "%s: ARM4: lib path = %s", "initARM4Lib", path.c_str());
    // Set before anything can fail, so armIsAvailable does not repeat a failed load, with its file
    // checks and log messages, on every call.
    state->loadAttempted = 1;

    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        logMessage(LOG_DEBUG, "%s: %s() failed, %m.", "initARM4Lib", "stat");
        return -1;
    }
    if (!armOwnerTrusted(path.c_str()))
        return -1;

    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: ARM4: Loading arm4 library ...", "initARM4Lib");
    // The loader checks the file and its folder once more (no write access
    // for group or others), so that nobody can swap the file before it is
    // mapped.
    void *handle = openDynLib_(path.c_str());
    if (handle == nullptr) {
        logMessage(LOG_ERR, "%s: ARM4: Failed to load ARM4 library %s", "initARM4Lib",
                   path.c_str());
        return -1;
    }
    state->handle = handle;
    // The chain stops at the first missing name, so a library lacking one of the eight is refused.
    // That is why the wrappers can call through the pointers without testing them.
    const bool all =
        armResolve(handle, "arm_register_application", &state->arm_register_application) &&
        armResolve(handle, "arm_register_transaction", &state->arm_register_transaction) &&
        armResolve(handle, "arm_start_application", &state->arm_start_application) &&
        armResolve(handle, "arm_start_transaction", &state->arm_start_transaction) &&
        armResolve(handle, "arm_stop_application", &state->arm_stop_application) &&
        armResolve(handle, "arm_stop_transaction", &state->arm_stop_transaction) &&
        armResolve(handle, "arm_destroy_application", &state->arm_destroy_application) &&
        armResolve(handle, "arm_get_correlator_length", &state->arm_get_correlator_length);
    if (!all) {
        logMessage(LOG_ERR, "%s: ARM4: Failed to load symbols from ARM4 library", "initARM4Lib");
        armClearEntries(state);
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG2, "%s: ARM4: Successfully loaded ARM4", "initARM4Lib");
    // Cleared only once all pointers are set. The early returns leave it as it was, and
    // armIsAvailable refuses while it is nonzero.
    state->loadFailed = 0;
    return 0;
}

// The order of the tests matters: with measurement off the library is not loaded and qwzerrno
// keeps its value, whereas a failed load sets qwzerrno on each call.
int armIsAvailable(armLibState *state) {
    if (!state->enabled)
        return 0;
    // The return value can be ignored because loadFailed carries the outcome for this call and
    // later ones.
    if (!state->loadAttempted)
        initARM4Lib(state);
    if (state->loadFailed) {
        qwzerrno = QWZE_INTERNAL;
        return 0;
    }
    return 1;
}

// Fills app with the ids and handles that armStart and armDestroy read back. A failing step
// returns its own code at once and does not undo the steps before it.
int armInitialize(armAppRec *app, const char *appName, const char *tranName) {
    // This goes into the shared state, so the latest call decides for every wrapper, whichever
    // record it is given. Enabling again after a failed load does not retry the load.
    armState.enabled = app->enabled;
    if (!armIsAvailable(&armState))
        return ARM4_UNAVAILABLE;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering ...", "armInitialize");
    // Only a negative code counts as failure, here and in the other wrappers.
    std::int32_t rc = armState.arm_register_application(appName, nullptr, 0, nullptr, &app->appId);
    if (rc < 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Failed to register application %d", "armInitialize", rc);
        app->registered = 0;
        return ARM4_REGISTER_APP_FAILED;
    }
    // Records the registration alone: it is already 1 if the start or the transaction registration
    // below fails.
    app->registered = 1;
    rc = armState.arm_start_application(&app->appId, app->appGroup, app->appInstance, 0, nullptr,
                                        &app->appStartHandle);
    if (rc < 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Failed to start application %d", "armInitialize", rc);
        return ARM4_START_APP_FAILED;
    }
    // A caller that goes on to armStart has to give a name, because armStart hands the agent the
    // tranId filled here.
    if (tranName != nullptr) {
        rc = armState.arm_register_transaction(&app->appId, tranName, nullptr, 0, &app->tranBuffer,
                                               &app->tranId);
        if (rc < 0) {
            logMessage(LOG_WARNING, "%s: ARM4: Failed to register transaction %d", "armInitialize",
                       rc);
            return ARM4_REGISTER_TRAN_FAILED;
        }
    }
    return ARM4_OK;
}

int armStart(armAppRec *app, armTranRec *tran) {
    if (!armIsAvailable(&armState))
        return ARM4_UNAVAILABLE;
    if (!app->registered) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: ARM4: Appliation not registered", "armStart");
        return ARM4_WRONG_STATE;
    }
    // A second start would overwrite tranStartHandle, and the running transaction could then no
    // longer be stopped.
    if (tran->started) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG2, "%s: ARM4: Transaction already started", "armStart");
        return ARM4_WRONG_STATE;
    }
    // parentCorrelator is input and ties this transaction to its parent. The agent writes the
    // handle that armStop needs and this transaction's own correlator into tran.
    const std::int32_t rc = armState.arm_start_transaction(
        app->appStartHandle, &app->tranId, tran->parentCorrelator, 0, &tran->startBuffer,
        &tran->tranStartHandle, tran->currentCorrelator);
    if (rc < 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Failed to start ARM transaction, %d", "armStart", rc);
        return ARM4_START_TRAN_FAILED;
    }
    tran->started = 1;
    return ARM4_OK;
}

int armStop(armTranRec *tran, int status) {
    if (!armIsAvailable(&armState))
        return ARM4_UNAVAILABLE;
    if (!tran->started) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG2, "%s: ARM4: Transaction is not started", "armStop");
        return ARM4_WRONG_STATE;
    }
    // status goes to the agent unchanged; it is the outcome of the transaction, not of this call.
    const std::int32_t rc =
        armState.arm_stop_transaction(tran->tranStartHandle, status, 0, nullptr);
    if (rc < 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Failed to stop ARM transaction, %d", "armStop", rc);
        return ARM4_STOP_TRAN_FAILED;
    }
    // After a failed stop the record still counts as started, so armStop can be called again and
    // armStart refuses it.
    tran->started = 0;
    return ARM4_OK;
}

int armDestroy(armAppRec *app) {
    if (!armIsAvailable(&armState))
        return ARM4_UNAVAILABLE;
    const std::int32_t rc = armState.arm_destroy_application(&app->appId, 0, nullptr);
    if (rc < 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Failed to destroy ARM application, %d", "armDestroy",
                   rc);
        return ARM4_DESTROY_APP_FAILED;
    }
    // From here armStart returns ARM4_WRONG_STATE for this record until armInitialize registers it
    // again.
    app->registered = 0;
    return ARM4_OK;
}

// The agent fills length, so the caller should read it only after ARM4_OK.
int armGetCorrelatorLength(const unsigned char *correlator, std::int16_t *length) {
    if (!armIsAvailable(&armState))
        return ARM4_UNAVAILABLE;
    const std::int32_t rc = armState.arm_get_correlator_length(correlator, length);
    if (rc < 0) {
        logMessage(LOG_WARNING, "%s: ARM4: Failed to get correlator length, %d",
                   "armGetCorrelatorLength", rc);
        return ARM4_CORRELATOR_LENGTH_FAILED;
    }
    return ARM4_OK;
}

// Encodes the full ARM4_CORRELATOR_MAX bytes whatever the correlator's real length, so the buffer
// passed in must be that large. On success the caller owns *text; on failure it is not written.
int armBase64EncodeCorrelator(const unsigned char *correlator, char **text) {
    // Base64 turns 3 bytes into 4 characters, so 1024 characters hold up to 768 bytes. The extra
    // byte is for the terminator.
    constexpr int kArmTextMax = 1024;
    char *out = static_cast<char *>(std::calloc(kArmTextMax + 1, 1));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "armBase64EncodeCorrelator", "calloc");
        return -1;
    }
    if (base64Encode(correlator, ARM4_CORRELATOR_MAX, out, kArmTextMax + 1) > 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: encodeBase64 %s.", "armBase64EncodeCorrelator", out);
        *text = out;
        return static_cast<int>(std::strlen(out));
    }
    logMessage(LOG_WARNING, "%s: encodeBase64 failed.", "armBase64EncodeCorrelator");
    std::free(out);
    return -1;
}

// Decodes into a buffer of its own and checks the size before copying, so a failure leaves
// correlator unchanged. It must have room for ARM4_CORRELATOR_MAX bytes even if the text is short.
int armBase64DecodeCorrelator(const char *text, unsigned char *correlator) {
    if (text == nullptr || correlator == nullptr)
        return -1;
    const std::size_t len = std::strlen(text);
    // Room for what the text can hold, at least one byte for the call.
    const std::size_t room = len * 3 / 4 + 1;
    // Four characters carry at most three bytes: a text of 8 gets 8 * 3 / 4 + 1 = 7 bytes for at
    // most 6 decoded ones, and an empty text gets 1.
    auto *bytes = static_cast<unsigned char *>(std::calloc(room, 1));
    if (bytes == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "armBase64DecodeCorrelator", "calloc");
        return -1;
    }
    const int n = base64Decode(text, bytes, static_cast<int>(room));
    if (n <= 0) {
        logMessage(LOG_WARNING, "%s: decodeBase64 failed.", "armBase64DecodeCorrelator");
        std::free(bytes);
        return -1;
    }
    if (n > ARM4_CORRELATOR_MAX) {
        logMessage(LOG_WARNING, "%s: decodeBase64 error.", "armBase64DecodeCorrelator");
        std::free(bytes);
        return -1;
    }
    // Clears the whole correlator first, so a shorter value leaves no old bytes behind it.
    std::memset(correlator, 0, ARM4_CORRELATOR_MAX);
    std::memcpy(correlator, bytes, static_cast<std::size_t>(n));
    std::free(bytes);
    return n;
}

// Without a correlator, or when the encoding fails, ZQV_ARM4_PARENT stays as it was. Measurement
// is optional, so the caller is told nothing.
void exportArmParentCorrelator(submitJobReq *req) {
    if (req == nullptr || req->armCorrelator == nullptr)
        return;
    char *text = nullptr;
    if (armBase64EncodeCorrelator(reinterpret_cast<const unsigned char *>(req->armCorrelator),
                                  &text) < 0)
        return;
    putEnvVar("ZQV_ARM4_PARENT", text);
    std::free(text);
}
