// Live reconfiguration's configuration files and the texts it shows about
// them.
#include "batchlib/liveconf/conf_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/client/job_text.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/result_sets.h"
#include "winlib/posix.h"

namespace {

hTab *controlSums = nullptr;

struct LiC_reasonRow {
    unsigned code;
    const char *text;
};

const LiC_reasonRow disableReasons[] = {
    {1, "Live reconfiguration disabled because of internal persistence failure."},
    {2,
     "Live reconfiguration disabled because ZQV_LIVE_CONFDIR parameter is not defined in "
     "zqv.conf."},
    {3, "Live reconfiguration disabled because ZQV_LIVE_CONFDIR directory does not exist."},
    {4, "Live reconfiguration cannot access"},
    {5, "Live reconfiguration disabled due to error writing configuration file"},
    {7, "Live reconfiguration cannot create"},
    {8, "Live reconfiguration disabled due to manual change in configuration file"},
    {9, "Live reconfiguration disabled by incomplete operation."},
    {10, "Live reconfiguration disabled by primary ZQV administrator"},
    {11,
     "Live reconfiguration disabled because request was made to reorder user group, but "
     "zjq.users contains time-based configuration."},
    {12,
     "Live reconfiguration disabled because request was made to reorder host group, but "
     "zjq.hosts contains time-based configuration."},
};

// Advice by code: the text for the load-information daemon, then for qhubd.
struct LiC_adviceRow {
    unsigned code;
    const char *hxd;
    const char *qhb;
};

const char restartHxd[] = "You must run qwzadmin hxdrestart or qwzadmin reconfig to use vqlive.";
const char restartQhb[] = "You must run vqcontrol qhbrestart or vqcontrol reconfig to use vqlive.";
const char accessHxd[] =
    "You must make ZQV_LIVE_CONFDIR accessible and run qwzadmin hxdrestart or "
    "qwzadmin reconfig to use vqlive.";
const char accessQhb[] =
    "You must make ZQV_LIVE_CONFDIR accessible and run vqcontrol qhbrestart or "
    "vqcontrol reconfig to use vqlive.";

const LiC_adviceRow disableAdvice[] = {
    {1, restartHxd, restartQhb},
    {2,
     "You must configure ZQV_LIVE_CONFDIR and run qwzadmin hxdrestart or qwzadmin reconfig to use "
     "vqlive.",
     "You must configure ZQV_LIVE_CONFDIR, run qwzadmin reconfig and vqcontrol qhbrestart to use "
     "vqlive."},
    {3, accessHxd, accessQhb},
    {4, accessHxd, accessQhb},
    {5, accessHxd, accessQhb},
    {7, accessHxd, accessQhb},
    {8, restartHxd, restartQhb},
    {9, restartHxd, restartQhb},
    {10, restartHxd, restartQhb},
    {11, "",
     "To complete this request, remove time-based configuration from zjq.users and run vqcontrol "
     "qhbrestart or vqcontrol reconfig. After removing time-based configuration, run vqlive "
     "again."},
    {12, "",
     "To complete this request, remove time-based configuration from zjq.hosts and run vqcontrol "
     "qhbrestart or vqcontrol reconfig. After removing time-based configuration, run vqlive "
     "again."},
};

// The record under the cursor of LiC_markResultRec, and whether its last
// call marked it.
LiC_resultSetRec *markCursor = nullptr;
bool markCursorMarked = false;

const char *filesOrNull(const char *text) {
    return text != nullptr ? text : "NULL";
}

}  // namespace

const char *LiC_getDisableReason(unsigned code) {
    for (const LiC_reasonRow &row : disableReasons)
        if (row.code == code)
            return row.text;
    return "";
}

const char *LiC_getDisableAdvice(unsigned code, int daemonKind) {
    if (daemonKind != 1 && daemonKind != 2)
        return "";
    for (const LiC_adviceRow &row : disableAdvice)
        if (row.code == code)
            return daemonKind == 1 ? row.hxd : row.qhb;
    return "";
}

int LiC_copyFile(const char *source, const char *target) {
    static const char fn[] = "LiC_copyFile";
    if (source == nullptr || target == nullptr)
        return -1;
    // Files are opened in binary mode here; the platform has no text mode.
    FILE *in = std::fopen(source, "rb");
    if (in == nullptr)
        return -1;
    struct stat st {};
    if (fstat(fileno(in), &st) != 0) {
        std::fclose(in);
        return -1;
    }
    FILE *out = std::fopen(target, "wb");
    if (out == nullptr) {
        std::fclose(in);
        return -1;
    }
    const long long size = st.st_size;
    long long done = 0;
    int rc = 0;
    char block[16384];
    while (done < size) {
        const std::size_t want =
            static_cast<std::size_t>(size - done < static_cast<long long>(sizeof block)
                                         ? size - done
                                         : static_cast<long long>(sizeof block));
        const std::size_t got = std::fread(block, 1, want, in);
        if (got == 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "fread");
            rc = -1;
            break;
        }
        if (std::fwrite(block, 1, got, out) == 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "fwrite");
            rc = -1;
            break;
        }
        done += static_cast<long long>(got);
    }
    std::fclose(in);
    if (std::fclose(out) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "fclose");
        return -1;
    }
    if (rc == 0) {
        utimbuf times{st.st_atime, st.st_mtime};
        if (utime(target, &times) != 0)
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "utime");
    }
    return rc;
}

int LiC_backupConfFile(const char *fileName) {
    if (fileName == nullptr || LiC_getWorkingDir() == nullptr)
        return -1;
    const char *source = LiC_getConfPath(fileName);
    const std::string target = std::string(LiC_getWorkingDir()) + "/" + fileName + ".bak";
    LiC_lock();
    const int rc = source != nullptr ? LiC_copyFile(source, target.c_str()) : -1;
    LiC_unlock();
    if (rc == 0) {
        nt::chown(target.c_str(), static_cast<uid_t>(-1), 0);
        return 0;
    }
    LiC_setDisableCode(LIC_DIS_WRITE, target.c_str());
    return -1;
}

int LiC_mkdirRetry(const char *path) {
    for (int i = 0; i < 2; ++i)
        if (mkdir(path, 0755) == 0)
            return 1;
    return 0;
}

int LiC_mkdirs(const char *path) {
    if (path == nullptr)
        return -1;
    if (LiC_pathExists(path))
        return 0;
    if (!LiC_mkdirRetry(path)) {
        std::string parent = path;
        auto cut = parent.rfind('/');
        if (cut == std::string::npos)
            cut = parent.rfind('\\');
        if (cut == std::string::npos || cut == 0)
            return -1;
        parent.resize(cut);
        if (LiC_mkdirs(parent.c_str()) != 0 || !LiC_mkdirRetry(path))
            return -1;
    }
    nt::chown(path, static_cast<uid_t>(-1), 0);
    return 0;
}

int LiC_isFileWritable(const char *path) {
    if (path == nullptr)
        return 0;
    for (int i = 0; i < 2; ++i) {
        FILE *fp = std::fopen(path, "r+");
        if (fp == nullptr)
            return 0;
        std::fclose(fp);
    }
    return 1;
}

int LiC_initControlSums() {
    LiC_clearControlSums();
    controlSums = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
    if (controlSums == nullptr)
        return -1;
    h_initTab(controlSums, 23);
    return 0;
}

hTab *LiC_getControlSumTable() {
    return controlSums;
}

void LiC_freeControlSum(void *sum) {
    auto *c = static_cast<LiC_confControlSum *>(sum);
    if (c == nullptr)
        return;
    std::free(c->fileName);
    std::free(c);
}

void LiC_clearControlSums() {
    if (controlSums == nullptr)
        return;
    h_releaseTabWith_(controlSums, LiC_freeControlSum);
    std::free(controlSums);
    controlSums = nullptr;
}

LiC_confControlSum *LiC_CreateAConfControlSum(const char *path, const char *fileName, int forced) {
    static const char fn[] = "LiC_CreateAConfControlSum()";
    if (path == nullptr || controlSums == nullptr)
        return nullptr;
    if (h_getEnt_(controlSums, path) != nullptr)
        return nullptr;
    int isNew = 0;
    hEnt *ent = h_addEnt_(controlSums, path, &isNew);
    if (ent == nullptr || !isNew) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "h_addEnt_", path);
        return nullptr;
    }
    auto *sum = static_cast<LiC_confControlSum *>(std::calloc(1, sizeof(LiC_confControlSum)));
    if (sum == nullptr || (sum->fileName = putstr_(fileName)) == nullptr) {
        std::free(sum);
        h_removeEntKeepData_(controlSums, ent);
        logMessage(LOG_ERR, "%s: can not create a check sum for <%s>", fn, path);
        return nullptr;
    }
    if (stat(path, &sum->status) != 0) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "stat", path);
        std::memset(&sum->status, 0, sizeof sum->status);
    }
    sum->forced = forced;
    const char *dir = LiC_getWorkingDir();
    sum->inWorkingDir = forced ? 1 : (dir != nullptr && std::strstr(path, dir) != nullptr ? 1 : 0);
    ent->data = sum;
    return sum;
}

void LiC_freeResultSetRec(LiC_resultSetRec *rec) {
    if (rec == nullptr)
        return;
    LiC_freeLiveConfReq(rec->request);
    for (int i = 0; rec->results != nullptr && i < rec->resultCount; ++i)
        LiC_clearResultEntry(&rec->results[i]);
    std::free(rec->results);
    std::free(rec->caller);
    if (markCursor == rec) {
        markCursor = nullptr;
        markCursorMarked = false;
    }
    std::free(rec);
}

namespace {

// Hands one record to the persist-result routine; the answer of the
// routine, or 0 when none is registered.
int filesHandOver(LiC_resultSetRec *rec, int outcome) {
    LiC_persistResultFn fn = LiC_getPersistResultFunc();
    if (fn == nullptr)
        return 0;
    return fn(rec->request, rec->caller, rec->extra, LiC_getRecordTag(), rec->results,
              rec->resultCount, outcome);
}

}  // namespace

int LiC_flushResultSet(int all) {
    linkedList *set = LiC_getResultSet();
    if (set == nullptr)
        return LiC_getHistoryFailFlag() != 0 ? -1 : 0;
    if (all) {
        for (auto *rec = LiC_first<LiC_resultSetRec>(set); rec != nullptr;) {
            auto *next = LiC_next(set, rec);
            if (rec->flags == 0 && LiC_getDisableCode() == 0) {
                rec = next;
                continue;
            }
            if ((rec->flags & (LIC_RES_SUCCEEDED | LIC_RES_FAILED)) != 0 &&
                LiC_getPersistResultFunc() != nullptr) {
                const int outcome = LiC_takeResultRecStatus(rec);
                if (filesHandOver(rec, outcome) < 0) {
                    LiC_setHistoryFailFlag(1);
                    break;
                }
            }
            listRemoveEntry(set, LiC_link(rec));
            LiC_freeResultSetRec(rec);
            rec = next;
        }
    } else {
        markCursor = nullptr;
        markCursorMarked = false;
        if (auto *rec = LiC_first<LiC_resultSetRec>(set); rec != nullptr) {
            if (LiC_getPersistResultFunc() != nullptr) {
                const int outcome = (rec->flags & LIC_RES_FAILED) != 0 ? 2 : -1;
                if (filesHandOver(rec, outcome) < 0)
                    LiC_setHistoryFailFlag(1);
            }
            listRemoveEntry(set, LiC_link(rec));
            LiC_freeResultSetRec(rec);
        }
    }
    return LiC_getHistoryFailFlag() != 0 ? -1 : 0;
}

void LiC_markRecorded(LiC_resultSetRec **recs, int count) {
    for (int i = 0; recs != nullptr && i < count; ++i)
        if (recs[i] != nullptr)
            recs[i]->flags |= 0x1;
}

void LiC_setResultRecBits(LiC_resultSetRec *rec, int code) {
    if (rec == nullptr)
        return;
    if (code == 1 || code == 4)
        rec->flags |= 0x2;
    else if (code == 2 || code == 5)
        rec->flags |= 0x4;
}

LiC_resultSetRec *LiC_markResultRec(LiC_resultSetRec *rec, int code) {
    linkedList *set = LiC_getResultSet();
    if (rec == nullptr) {
        if (markCursor == nullptr)
            markCursor = LiC_first<LiC_resultSetRec>(set);
        else if (markCursorMarked)
            markCursor = LiC_next(set, markCursor);
    } else {
        markCursor = rec;
    }
    markCursorMarked = false;
    if (markCursor != nullptr && (code == 1 || code == 2 || code == 4 || code == 5)) {
        LiC_setResultRecBits(markCursor, code);
        markCursorMarked = true;
    }
    return markCursor;
}

int LiC_takeResultRecStatus(LiC_resultSetRec *rec) {
    if (rec == nullptr)
        return -1;
    if ((rec->flags & 0x4) != 0) {
        rec->flags = 0x4;
        return 2;
    }
    rec->flags = 0;
    return -1;
}

void dumpLiCPsis_ResultSet(const char *caller) {
    static const char fn[] = "dumpLiCPsis_ResultSet";
    const char *by = caller != nullptr ? caller : fn;
    logMessage(LOG_DEBUG3, "%s by %s: Begin ...", fn, by);
    linkedList *set = LiC_getResultSet();
    if (LiC_first<LiC_resultSetRec>(set) == nullptr)
        logMessage(LOG_DEBUG3, "%s: LiC_Psis_ResultSet is empty", by);
    int i = 0;
    for (auto *rec = LiC_first<LiC_resultSetRec>(set); rec != nullptr; rec = LiC_next(set, rec)) {
        const liveConfReq *req = rec->request;
        logMessage(LOG_DEBUG3,
                   "i=%d caller=%s action=%d identity=%s obj_type=%d key_value=%s comments=%s "
                   "numResul=%d",
                   i++, filesOrNull(rec->caller), req != nullptr ? req->actions : -1,
                   filesOrNull(req != nullptr ? req->identity : nullptr),
                   req != nullptr ? req->object_type : -1,
                   filesOrNull(req != nullptr ? req->key_value : nullptr),
                   filesOrNull(req != nullptr ? req->comments : nullptr), rec->resultCount);
        for (int r = 0; r < rec->resultCount; ++r) {
            const LiC_resultEntry &e = rec->results[r];
            logMessage(LOG_DEBUG3,
                       "result[%d] object=%d identify=%s action=%d keyvalues=%s impactedFile=%s", r,
                       e.object, filesOrNull(e.identity), e.action, filesOrNull(e.keyValues),
                       filesOrNull(e.impactedFile));
        }
    }
    logMessage(LOG_DEBUG3, "%s by %s: End ...", fn, by);
}

int LiC_setKeyValues(char **holder, const char *key, const char *value) {
    static const char fn[] = "LiC_setKeyValues";
    if (holder == nullptr || key == nullptr)
        return -1;
    const std::string pair = std::string(key) + "=" + (value != nullptr ? value : "");
    const std::size_t old = *holder != nullptr ? std::strlen(*holder) : 0;
    const std::size_t need = old + (old > 0 ? 2 : 0) + pair.size() + 1;
    char *grown = static_cast<char *>(std::realloc(*holder, need));
    if (grown == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, *holder == nullptr ? "calloc" : "realloc");
        return -1;
    }
    if (old == 0)
        grown[0] = '\0';
    if (old > 0)
        std::strcat(grown, "; ");
    std::strcat(grown, pair.c_str());
    *holder = grown;
    return 0;
}

int LiC_supportMatrixRow(int objectType, const char *prefix, char **text) {
    if (text == nullptr || objectType < 0 || objectType >= LIC_OBJ_COUNT)
        return -1;
    static const int actions[] = {LIC_ACT_ADDMEMBER, LIC_ACT_RMMEMBER, LIC_ACT_UPDATE,
                                  LIC_ACT_CREATE,    LIC_ACT_DELETE,   LIC_ACT_SET};
    std::string row = prefix != nullptr ? prefix : "";
    for (int action : actions)
        row += textPrintf("%-10s", LiC_isActionAllowed(objectType, action) ? "Y" : "-");
    row += textPrintf("\t#%s\n", LiC_objectTypeName(objectType));
    return appendFmtStr(text, "%s", row.c_str());
}
