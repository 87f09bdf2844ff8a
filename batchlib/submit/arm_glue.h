// Application response measurement: the ARM 4.0 agent library loaded at run
// time, its calls wrapped in operations with numbered results, and the
// parent correlator of a submission carried in the environment as base64.
#pragma once

#include <cstdint>

#include "batchlib/records/submit_job_req.h"

// The zqv.conf setting that names the agent library, and its default.
constexpr const char *ARM4_LIB_SETTING = "ZQV_ARM4_LIBRARY";
constexpr const char *ARM4_LIB_DEFAULT = "/usr/lib/libarm4.so";

// The largest correlator of the ARM 4.0 interface; correlators are handled
// as blocks of this size.
constexpr int ARM4_CORRELATOR_MAX = 512;

// Results of the wrapped operations.
enum armResult {
    ARM4_OK = 0,
    ARM4_UNAVAILABLE = 1,
    ARM4_WRONG_STATE = 2,
    ARM4_REGISTER_APP_FAILED = 3,
    ARM4_START_APP_FAILED = 4,
    ARM4_REGISTER_TRAN_FAILED = 5,
    ARM4_START_TRAN_FAILED = 6,
    ARM4_STOP_TRAN_FAILED = 7,
    ARM4_DESTROY_APP_FAILED = 8,
    ARM4_CORRELATOR_LENGTH_FAILED = 9,
};

// An application or transaction identifier of the agent.
struct armId {
    unsigned char bytes[16];
};

// The sub-buffer descriptor handed to the agent (a count and a list).
struct armBuffer4 {
    std::int32_t count;
    void **subBuffers;
};

// The agent's entry points, in the order they are resolved.
using armRegisterApplicationFn = std::int32_t (*)(const char *name, const armId *inputId,
                                                  std::int32_t flags, const armBuffer4 *buffer,
                                                  armId *appId);
using armRegisterTransactionFn = std::int32_t (*)(const armId *appId, const char *name,
                                                  const armId *inputId, std::int32_t flags,
                                                  const armBuffer4 *buffer, armId *tranId);
using armStartApplicationFn = std::int32_t (*)(const armId *appId, const char *group,
                                               const char *instance, std::int32_t flags,
                                               const armBuffer4 *buffer, std::int64_t *appHandle);
using armStartTransactionFn = std::int32_t (*)(std::int64_t appHandle, const armId *tranId,
                                               const unsigned char *parent, std::int32_t flags,
                                               const armBuffer4 *buffer, std::int64_t *tranHandle,
                                               unsigned char *current);
using armStopApplicationFn = std::int32_t (*)(std::int64_t appHandle, std::int32_t flags,
                                              const armBuffer4 *buffer);
using armStopTransactionFn = std::int32_t (*)(std::int64_t tranHandle, std::int32_t status,
                                              std::int32_t flags, const armBuffer4 *buffer);
using armDestroyApplicationFn = std::int32_t (*)(const armId *appId, std::int32_t flags,
                                                 const armBuffer4 *buffer);
using armGetCorrelatorLengthFn = std::int32_t (*)(const unsigned char *correlator,
                                                  std::int16_t *length);

// The library state of the process.
struct armLibState {
    int enabled;        // 0 switches every operation off
    int loadAttempted;  // set at the first use that finds the state enabled
    int loadFailed;     // 1 until a complete load
    void *handle;
    armRegisterApplicationFn arm_register_application;
    armRegisterTransactionFn arm_register_transaction;
    armStartApplicationFn arm_start_application;
    armStartTransactionFn arm_start_transaction;
    armStopApplicationFn arm_stop_application;
    armStopTransactionFn arm_stop_transaction;
    armDestroyApplicationFn arm_destroy_application;
    armGetCorrelatorLengthFn arm_get_correlator_length;
};

// The process-wide state the operations use (not attempted, failed).
extern armLibState armState;

// An application of the caller's.
struct armAppRec {
    std::int64_t appStartHandle;
    armId appId;
    armId tranId;
    char *appGroup;
    char *appInstance;
    armBuffer4 tranBuffer;
    int registered;
    int enabled;  // copied into the library state by armInitialize
};

// A transaction of the caller's.
struct armTranRec {
    std::int64_t tranStartHandle;
    armBuffer4 startBuffer;
    unsigned char currentCorrelator[ARM4_CORRELATOR_MAX];
    unsigned char parentCorrelator[ARM4_CORRELATOR_MAX];
    int started;
};

// Registers and starts the application, and registers the transaction when
// a name is given: 0, 1, 3, 4 or 5.
int armInitialize(armAppRec *app, const char *appName, const char *tranName);
// Starts a transaction of a registered application: 0, 1, 2 or 6.
int armStart(armAppRec *app, armTranRec *tran);
// Stops a started transaction with the status: 0, 1, 2 or 7.
int armStop(armTranRec *tran, int status);
// Destroys the application: 0, 1 or 8.
int armDestroy(armAppRec *app);
// The length of a correlator as the agent reads it: 0, 1 or 9.
int armGetCorrelatorLength(const unsigned char *correlator, std::int16_t *length);
// The base64 text of a whole correlator, newly allocated (*text, free it):
// its length, or -1 (logged).
int armBase64EncodeCorrelator(const unsigned char *correlator, char **text);
// Decodes a correlator text into a zeroed 512-byte block: the number of
// bytes (1 to 512), or -1 with the block untouched.
int armBase64DecodeCorrelator(const char *text, unsigned char *correlator);
// Loads the library the setting names (trusted files only) and resolves the
// entry points: 0, or -1 (logged).
int initARM4Lib(armLibState *state);
// 1 when the entry points of the state can be used, loading the library at
// the first use while enabled; else 0 (qwzerrno 83 when the load failed).
int armIsAvailable(armLibState *state);
// Puts the request's parent correlator, as text, into ZQV_ARM4_PARENT.
void exportArmParentCorrelator(submitJobReq *req);
