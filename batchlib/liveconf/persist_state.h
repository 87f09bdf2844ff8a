// Whether the persistence of live changes works: the persistence switch,
// the disable code with its message, the history-fail flag, the checks that
// set them (working directory, control sums, write-back of a changed file)
// and the callbacks and context values the hosting daemon registers.
//
// All state is process-wide and used from one thread at a time.
#pragma once

#include <cstdint>

#include "batchlib/liveconf/conf_model.h"

// Disable codes.
enum LiC_disableCode {
    LIC_DIS_NONE = 0,
    LIC_DIS_INTERNAL = 1,
    LIC_DIS_NO_CONFDIR = 2,
    LIC_DIS_NO_DIR = 3,
    LIC_DIS_ACCESS = 4,
    LIC_DIS_WRITE = 5,
    LIC_DIS_CREATE = 7,
    LIC_DIS_MANUAL = 8,
    LIC_DIS_INCOMPLETE = 9,
    LIC_DIS_ADMIN = 10,
    LIC_DIS_UG_TIMECONF = 11,
    LIC_DIS_HG_TIMECONF = 12,
};

// Size of the disable message with its end zero.
constexpr int LIC_DISABLE_MSG_SIZE = 4096;

struct liveConfReq;
struct liveConfResult;

using LiC_confPathFn = const char *(*)(const char *fileName);
// The persist-result routine: request copy, caller text, the record's third
// field, the record tag, the result entries, their count and the outcome
// (2 failed, -1 otherwise); a negative answer means recording failed.
using LiC_persistResultFn = int (*)(liveConfReq *req, const char *caller, void *extra,
                                    const char *tag, liveConfResult *results, int count,
                                    int outcome);

void LiC_enablePersist();
void LiC_disablePersist();
int LiC_isPersistOn();

// 1 for the codes that disable live reconfiguration.
int LiC_isDisablingCode(unsigned code);
void LiC_setDisableCode(unsigned code, const char *path);
unsigned LiC_getDisableCode();
int LiC_isConfigDisabled();
const char *LiC_getDisableMessage();
void LiC_setDisableMessage(const char *text);
// Sets code 1 after an internal failure, under the rules of
// LiC_setDisableCode.
void LiC_setInternalFailure();

void LiC_setHistoryFailFlag(int value);
int LiC_getHistoryFailFlag();
void LiC_getHistoryFailMessage(char *buffer, int size, const char *path);
void LiC_checkHistoryFile(const char *path);

void LiC_setPersistCheckMode(int value);
int LiC_getPersistCheckMode();

int LiC_setConfPathFunc(LiC_confPathFn fn);
// The registered path of a configuration file name (null without a
// resolver, which is also told about a teardown with a null name).
const char *LiC_getConfPath(const char *fileName);
int LiC_setPersistResultFunc(LiC_persistResultFn fn);
LiC_persistResultFn LiC_getPersistResultFunc();
int LiC_setRequester(void *context);
void *LiC_getRequester();
// The requester's user name (the text after the context's first 8 bytes),
// or null.
const char *LiC_getRequesterName();
int LiC_setRequestStamp(std::int64_t value);
std::int64_t LiC_getRequestStamp();
int LiC_setRecordTag(const char *text);
const char *LiC_getRecordTag();

int LiC_checkWorkingDir(const char *directory);
int LiC_pathExists(const char *path);
int LiC_probeDirWritable(const char *directory);
int LiC_setFileTimes(const char *path, std::int64_t accessTime, std::int64_t modifyTime);
void LiC_createControlSums();
int LiC_CheckObjectConfControlSum();
int LiC_writeBackConfFile(LiC_objectConf *objectConf);
