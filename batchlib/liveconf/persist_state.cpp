// The persistence state of live reconfiguration and the checks that set
// it.
#include "batchlib/liveconf/persist_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/liveconf/conf_files.h"
#include "winlib/posix.h"

namespace {

// Starts at 1. While it is 0, LiC_isConfigDisabled answers 1 whatever the code is,
// LiC_setDisableCode accepts only code 0, and LiC_checkHistoryFile and LiC_confMappingReq do
// nothing.
int persistSwitch = 1;
unsigned disableCode = 0;
// Composed anew with each stored code, code 0 included, so a non-empty text does not mean that a
// disabling code is set; ask LiC_isConfigDisabled for that.
char disableMessage[LIC_DISABLE_MSG_SIZE];
// 0 for no failure, 1 for failed recording, 2 for a history file that cannot be written. It is
// separate from disableCode and does not enter into LiC_isConfigDisabled.
int historyFailFlag = 0;
// Non-zero turns LiC_checkWorkingDir into an immediate success and LiC_createControlSums into a
// no-op. The control-sum check and the write-back do not look at it.
int persistCheckMode = 0;
LiC_confPathFn confPathFn = nullptr;
LiC_persistResultFn persistResultFn = nullptr;
void *requester = nullptr;
std::int64_t requestStamp = 0;
// Holds 15 characters and the end zero; a longer tag is cut by snprintf.
char recordTag[16];

void persistDebug(const char *fmt, unsigned oldValue, unsigned newValue) {
    if (logClassFlags[LC2_LIVECONF])
        logMessage(LOG_DEBUG, fmt, oldValue, newValue);
}

// The advice depends on the daemon kind as well as on the code. A path, when given, goes in angle
// brackets between the reason and the advice; snprintf cuts a text that exceeds the buffer.
void persistCompose(unsigned code, const char *path) {
    const char *reason = LiC_getDisableReason(code);
    const char *advice = LiC_getDisableAdvice(code, LiC_getDaemonKind());
    if (path != nullptr)
        std::snprintf(disableMessage, sizeof disableMessage, "%s <%s>.\n%s", reason, path, advice);
    else
        std::snprintf(disableMessage, sizeof disableMessage, "%s\n%s", reason, advice);
}

// Sets the code without the precedence rule (code 0 always applies).
void persistStore(unsigned code, const char *path) {
    persistDebug("Set persist fail flag %d->%d", disableCode, code);
    disableCode = code;
    persistCompose(code, path);
}

}  // namespace

void LiC_enablePersist() {
    persistSwitch = 1;
    if (logClassFlags[LC2_LIVECONF])
        logMessage(LOG_DEBUG, "%s: persistence is enabled...", "LiC_enablePersist");
}

void LiC_disablePersist() {
    persistSwitch = 0;
    if (logClassFlags[LC2_LIVECONF])
        logMessage(LOG_DEBUG, "%s: persistence is disabled.", "LiC_disablePersist");
}

int LiC_isPersistOn() {
    return persistSwitch;
}

// Codes 3, 4 and 7 are real failures too but answer 0: they are stored with their message, yet
// they leave live reconfiguration enabled and may be replaced by a later code.
int LiC_isDisablingCode(unsigned code) {
    switch (code) {
        case 1:
        case 2:
        case 5:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            return 1;
        default:
            return 0;
    }
}

// The first disabling code wins. With 8 stored, a later 4 is ignored and the message of 8 stays;
// with 4 stored, a later 8 or 7 replaces it. Code 0 passes even over a disabling code, so a caller
// passing 0 resets everything.
void LiC_setDisableCode(unsigned code, const char *path) {
    if (code != 0 && (LiC_isDisablingCode(disableCode) || persistSwitch == 0))
        return;
    persistStore(code, path);
}

unsigned LiC_getDisableCode() {
    return disableCode;
}

int LiC_isConfigDisabled() {
    return LiC_isDisablingCode(disableCode) || persistSwitch == 0;
}

const char *LiC_getDisableMessage() {
    return disableMessage;
}

// Replaces the text only; the code stays, and the next stored code overwrites this text.
void LiC_setDisableMessage(const char *text) {
    std::snprintf(disableMessage, sizeof disableMessage, "%s", text != nullptr ? text : "");
}

void LiC_setInternalFailure() {
    LiC_setDisableCode(LIC_DIS_INTERNAL, nullptr);
}

void LiC_setHistoryFailFlag(int value) {
    persistDebug("Set history fail flag %d->%d", static_cast<unsigned>(historyFailFlag),
                 static_cast<unsigned>(value));
    historyFailFlag = value;
}

int LiC_getHistoryFailFlag() {
    return historyFailFlag;
}

// A null path leaves the buffer untouched, even for flag 1, whose message does not use the path.
// With any flag other than 1 or 2 the buffer becomes an empty string.
void LiC_getHistoryFailMessage(char *buffer, int size, const char *path) {
    if (buffer == nullptr || size <= 0 || path == nullptr)
        return;
    if (historyFailFlag == 1)
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s",
                      "Live reconfiguration disabled because of history recording failure.");
    else if (historyFailFlag == 2)
        std::snprintf(buffer, static_cast<std::size_t>(size),
                      "Live reconfiguration cannot access history file <%s>", path);
    else
        buffer[0] = '\0';
}

void LiC_checkHistoryFile(const char *path) {
    if (!persistSwitch || path == nullptr || path[0] == '\0')
        return;
    LiC_lock();
    // A file that does not exist yet is no failure, so only an existing file without write
    // permission sets the flag to 2. Any other outcome sets 0, which also clears an earlier 1.
    const bool refused = LiC_pathExists(path) && !LiC_isFileWritable(path);
    LiC_unlock();
    LiC_setHistoryFailFlag(refused ? 2 : 0);
}

void LiC_setPersistCheckMode(int value) {
    persistDebug("Set persist check mode %d->%d", static_cast<unsigned>(persistCheckMode),
                 static_cast<unsigned>(value));
    persistCheckMode = value;
}

int LiC_getPersistCheckMode() {
    return persistCheckMode;
}

// A null function is refused and the registered one stays, so a resolver can be replaced but not
// removed. The same holds for the persist-result function and the requester.
int LiC_setConfPathFunc(LiC_confPathFn fn) {
    if (fn == nullptr)
        return -1;
    confPathFn = fn;
    return 0;
}

const char *LiC_getConfPath(const char *fileName) {
    return confPathFn != nullptr ? confPathFn(fileName) : nullptr;
}

int LiC_setPersistResultFunc(LiC_persistResultFn fn) {
    if (fn == nullptr)
        return -1;
    persistResultFn = fn;
    return 0;
}

LiC_persistResultFn LiC_getPersistResultFunc() {
    return persistResultFn;
}

int LiC_setRequester(void *context) {
    if (context == nullptr)
        return -1;
    requester = context;
    return 0;
}

void *LiC_getRequester() {
    return requester;
}

const char *LiC_getRequesterName() {
    // The result points into the registered context, so it is usable only as long as the caller
    // keeps that context alive.
    return requester != nullptr ? static_cast<const char *>(requester) + 8 : nullptr;
}

int LiC_setRequestStamp(std::int64_t value) {
    requestStamp = value;
    return 0;
}

std::int64_t LiC_getRequestStamp() {
    return requestStamp;
}

int LiC_setRecordTag(const char *text) {
    std::snprintf(recordTag, sizeof recordTag, "%s", text != nullptr ? text : "");
    return 0;
}

const char *LiC_getRecordTag() {
    return recordTag;
}

int LiC_pathExists(const char *path) {
    if (path == nullptr)
        return 0;
    return access(path, F_OK) == 0 || access(path, F_OK) == 0 ? 1 : 0;
}

int LiC_probeDirWritable(const char *directory) {
    if (directory == nullptr)
        return 0;
    // The probe really creates and removes a file instead of asking for permissions, so an
    // existing ".test" in the directory is truncated and deleted.
    const std::string probe = std::string(directory) + "/" + ".test";
    FILE *fp = std::fopen(probe.c_str(), "w");
    if (fp == nullptr)
        return 0;
    std::fclose(fp);
    std::remove(probe.c_str());
    return 1;
}

int LiC_setFileTimes(const char *path, std::int64_t accessTime, std::int64_t modifyTime) {
    if (path == nullptr)
        return -1;
    // Both times are whole seconds, with the nanosecond parts set to zero.
    // LiC_CheckObjectConfControlSum compares nanoseconds as well, so times set here differ from a
    // recorded status with a fractional second.
    timespec times[2] = {{static_cast<time_t>(accessTime), 0},
                         {static_cast<time_t>(modifyTime), 0}};
    return utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : -1;
}

// Creates the directory if needed and then tries to write in it. Success stores code 0 and so
// clears any earlier code, disabling ones too. Neither failure code set here, LIC_DIS_CREATE or
// LIC_DIS_ACCESS, is a disabling one.
int LiC_checkWorkingDir(const char *directory) {
    static const char fn[] = "LiC_checkWorkingDir";
    if (persistCheckMode)
        return 0;
    LiC_lock();
    if (LiC_mkdirs(directory) != 0) {
        LiC_setDisableCode(LIC_DIS_CREATE, directory);
        logMessage(LOG_WARNING, "%s: %s", fn, disableMessage);
        LiC_unlock();
        return -1;
    }
    if (LiC_probeDirWritable(directory)) {
        LiC_unlock();
        LiC_setDisableCode(LIC_DIS_NONE, nullptr);
        return 0;
    }
    LiC_setDisableCode(LIC_DIS_ACCESS, directory);
    logMessage(LOG_WARNING, "%s: %s", fn, disableMessage);
    LiC_unlock();
    return -1;
}

void LiC_createControlSums() {
    LiC_confMapping *root = LiC_getConfMapping();
    if (persistCheckMode || root == nullptr)
        return;
    LiC_lock();
    for (auto *c = LiC_first<LiC_objectConf>(root->listOfOperationTable); c != nullptr;
         c = LiC_next(root->listOfOperationTable, c)) {
        if (c->fileName == nullptr)
            continue;
        // The 12 characters compared are the whole prefix including its last dot; daemon kind 2
        // keeps no control sum for these files.
        if (LiC_getDaemonKind() == 2 && std::strncmp(c->fileName, "zqv.cluster.", 12) == 0)
            continue;
        const char *path = LiC_getConfPath(c->fileName);
        if (path != nullptr && LiC_pathExists(path))
            LiC_CreateAConfControlSum(path, c->fileName, 0);
    }
    LiC_unlock();
}

// Compares each recorded file with its state on disk and stops at the first mismatch. Without a
// table the walk is empty and the check passes.
int LiC_CheckObjectConfControlSum() {
    static const char fn[] = "LiC_CheckObjectConfControlSum()";
    hTab *sums = LiC_getControlSumTable();
    unsigned found = 0;
    // A copy of the path, because the code is set only after the walk, when the loop's own strings
    // are gone.
    std::string foundPath;
    LiC_lock();
    hWalk walk;
    for (hEnt *ent = sums != nullptr ? h_iterFirst_(sums, &walk) : nullptr; ent != nullptr;
         ent = h_iterNext_(&walk)) {
        auto *sum = static_cast<LiC_confControlSum *>(ent->data);
        if (sum == nullptr)
            continue;
        const char *path = ent->key;
        bool unchanged;
        if (LiC_pathExists(path)) {
            if (sum->forced && !LiC_isFileWritable(path)) {
                found = LIC_DIS_ACCESS;
                foundPath = path;
                break;
            }
            const char *dir = LiC_getWorkingDir();
            // LiC_writeBackConfFile marks a record backedUp before it writes the working-directory
            // copy. A copy found while the mark is still missing is therefore reported as a manual
            // change.
            if (!sum->backedUp && dir != nullptr && sum->fileName != nullptr) {
                const std::string copy = std::string(dir) + "/" + sum->fileName;
                if (LiC_pathExists(copy.c_str())) {
                    found = LIC_DIS_MANUAL;
                    foundPath = copy;
                    break;
                }
            }
            struct stat st {};
            if (stat(path, &st) != 0) {
                // The file can vanish between the existence test and stat; a recorded size of 0
                // then counts as unchanged, as it does for a file missing from the start.
                if (sum->status.st_size == 0) {
                    unchanged = true;
                } else {
                    logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "stat", path);
                    found = LIC_DIS_ACCESS;
                    foundPath = path;
                    break;
                }
            } else {
                // Contents are not read: a file saved again with the same text still counts as
                // changed, because its modification time moved.
                unchanged = st.st_size == sum->status.st_size &&
                            st.st_mtim.tv_sec == sum->status.st_mtim.tv_sec &&
                            st.st_mtim.tv_nsec == sum->status.st_mtim.tv_nsec;
            }
        } else {
            unchanged = sum->status.st_size == 0;
        }
        if (!unchanged) {
            found = LIC_DIS_MANUAL;
            foundPath = path;
            break;
        }
    }
    LiC_unlock();
    if (found != 0) {
        LiC_setDisableCode(found, foundPath.c_str());
        if (logClassFlags[LC2_LIVECONF])
            logMessage(LOG_DEBUG, "%s: %s", fn, disableMessage);
        return -1;
    }
    // A good check clears the hand-edit code and the codes that do not
    // disable; the other disabling codes wait for the teardown or an
    // explicit reset.
    if (disableCode == LIC_DIS_MANUAL || !LiC_isDisablingCode(disableCode))
        persistStore(LIC_DIS_NONE, nullptr);
    return 0;
}

int LiC_writeBackConfFile(LiC_objectConf *objectConf) {
    const int identity = objectConf != nullptr ? objectConf->fileIdentity : 1;
    const char *fileName = objectConf != nullptr ? objectConf->fileName : nullptr;
    LiC_lineListRec *rec = LiC_getLineListRec(identity);
    const char *dir = LiC_getWorkingDir();
    if (rec == nullptr || rec->lineList == nullptr || fileName == nullptr || dir == nullptr)
        return -1;
    hTab *sums = LiC_getControlSumTable();
    const char *confPath = LiC_getConfPath(fileName);
    if (confPath != nullptr && sums != nullptr) {
        hEnt *ent = h_getEnt_(sums, confPath);
        auto *sum = ent != nullptr ? static_cast<LiC_confControlSum *>(ent->data) : nullptr;
        // The original is backed up once, before the first write-back. If that fails, nothing is
        // written and the mark stays 0, so the next call tries again.
        if (sum != nullptr && !sum->backedUp) {
            if (LiC_backupConfFile(fileName) != 0)
                return -1;
            sum->backedUp = 1;
        }
    }
    const std::string target = std::string(dir) + "/" + fileName;
    LiC_lock();
    bool ok = LiC_writeLineList(target.c_str(), rec->lineList) == 0;
    if (ok) {
        nt::chown(target.c_str(), static_cast<uid_t>(-1), 0);
        hEnt *ent = sums != nullptr ? h_getEnt_(sums, target.c_str()) : nullptr;
        if (ent == nullptr) {
            // The working-directory copy is the written file itself.
            if (LiC_confControlSum *sum = LiC_CreateAConfControlSum(target.c_str(), fileName, 1);
                sum != nullptr)
                sum->backedUp = 1;
        } else if (auto *sum = static_cast<LiC_confControlSum *>(ent->data); sum != nullptr) {
            // Taking over the new size and time keeps the daemon's own write from being reported
            // as a manual change by LiC_CheckObjectConfControlSum.
            struct stat st {};
            if (stat(target.c_str(), &st) != 0)
                ok = false;
            else
                sum->status = st;
        }
    }
    if (!ok) {
        // LIC_DIS_WRITE is a disabling code, so one failed write stops live reconfiguration. The
        // earlier returns for missing input or a failed backup set no code here.
        LiC_setDisableCode(LIC_DIS_WRITE, target.c_str());
        LiC_unlock();
        return -1;
    }
    LiC_unlock();
    return 0;
}
