#include "batchlib/events/event_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_reader.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

logRec *evFilesSlot = nullptr;

// Builds "<dir>/zjq.events" or "<dir>/zjq.events.<num>"; false when the path
// would not fit.
bool evFilesPath(char *out, const char *dir, int num) {
    const int n = num == 0 ? std::snprintf(out, ELOG_PATH_MAX, "%s/zjq.events", dir)
                           : std::snprintf(out, ELOG_PATH_MAX, "%s/zjq.events.%d", dir, num);
    if (n < 0 || n >= ELOG_PATH_MAX) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// Reads the head of zjq.events ('#' and a byte offset), counts the lines
// before that offset and seeks there.
void evFilesStartCurrent(FILE *fp, const char *path, int *lineNum, const char *fn,
                         const char *oldFormatMsg, int oldFormatLevel) {
    char c = 0;
    long offset = 0;
    if (std::fscanf(fp, "%c%ld ", &c, &offset) == 2 && c == '#') {
        if (lineNum) {
            *lineNum = 1;
            countLineNum(fp, offset, lineNum);
        }
    } else {
        logMessage(oldFormatLevel, oldFormatMsg, fn, path);
        offset = 0;
    }
    if (offset < 0 || std::fseek(fp, offset, SEEK_SET) != 0)
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "fseek", static_cast<int>(offset));
}

}  // namespace

logRec *zjq_geteventrec(FILE *fp, int *lineNum, char *lineCopy) {
    return readEventFromFile(&evFilesSlot, fp, lineNum, lineCopy, 0, "zjq_geteventrec");
}

elogHandle *zjq_openelog(const elogReq *req, int *lineNum) {
    static const char fn[] = "zjq_openelog";
    auto *h = static_cast<elogHandle *>(std::calloc(1, sizeof(elogHandle)));
    if (!h) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    if (!req) {
        logMessage(LOG_ERR, "%s: event directory is NULL", fn);
        std::free(h);
        return nullptr;
    }
    int cur = -1;
    int last = -1;
    bool newestFound = false;
    char path[ELOG_PATH_MAX];
    for (int i = 1;; ++i) {
        struct stat st;
        if (!evFilesPath(path, req->eventDir, i) || ::stat(path, &st) != 0) {
            if (!newestFound)
                last = i - 1;
            cur = i - 1;
            break;
        }
        FILE *fp = std::fopen(path, "r");
        if (!fp) {
            zjqerrno = ZJQE_SYS_CALL;
            std::free(h);
            return nullptr;
        }
        char c = 0;
        long t = 0;
        const int got = std::fscanf(fp, "%c%ld", &c, &t);
        std::fclose(fp);
        if (got != 2 || c != '#') {
            logMessage(LOG_ERR, "%s: fscanf(%s) failed: old event file format", fn, path);
            if (!newestFound)
                last = i - 1;
            cur = i - 1;
            break;
        }
        if (t < req->windowEnd && !newestFound) {
            newestFound = true;
            last = i - 1;
        }
        if (t <= req->windowStart) {
            cur = i;
            break;
        }
    }
    if (cur == last)
        last = -1;
    if (!evFilesPath(path, req->eventDir, cur)) {
        zjqerrno = ZJQE_SYS_CALL;
        std::free(h);
        return nullptr;
    }
    FILE *fp = std::fopen(path, "r");
    if (!fp) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", fn, "fopen", path);
        zjqerrno = ZJQE_SYS_CALL;
        std::free(h);
        return nullptr;
    }
    if (cur == 0)
        evFilesStartCurrent(fp, path, lineNum, fn,
                            "%s: fscanf(%s) failed: event file is old format", LOG_WARNING);
    h->file = fp;
    std::memcpy(h->path, path, std::strlen(path) + 1);
    h->curNum = cur;
    h->lastNum = last;
    return h;
}

logRec *zjq_getelogrec(elogHandle *h, int *lineNum) {
    static const char fn[] = "zjq_getelogrec";
    if (!h) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    for (;;) {
        logRec *rec = nullptr;
        if (h->file) {
            rec = zjq_geteventrec_decrypt(h->file, lineNum);
            if (!rec && zjqerrno == ZJQE_EOF) {
                std::fclose(h->file);
                h->file = nullptr;
            }
        } else {
            zjqerrno = ZJQE_EOF;
        }
        if (rec)
            return rec;
        if (h->lastNum < 0 || h->lastNum >= h->curNum)
            return nullptr;
        // On to the next newer file; a line that failed ends its file here.
        if (h->file) {
            std::fclose(h->file);
            h->file = nullptr;
        }
        char dir[ELOG_PATH_MAX];
        std::memcpy(dir, h->path, sizeof dir);
        char *slash = std::strrchr(dir, '/');
        if (slash)
            *slash = '\0';
        else
            std::strcpy(dir, ".");
        if (h->curNum == 1) {
            h->curNum = 0;
            h->lastNum = -1;
        } else {
            --h->curNum;
        }
        if (!evFilesPath(h->path, dir, h->curNum)) {
            zjqerrno = ZJQE_SYS_CALL;
            return nullptr;
        }
        FILE *fp = std::fopen(h->path, "r");
        if (!fp) {
            logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", fn, "fopen", h->path);
            zjqerrno = ZJQE_SYS_CALL;
            return nullptr;
        }
        if (h->curNum == 0)
            evFilesStartCurrent(fp, h->path, lineNum, fn,
                                "%s: fscanf(%s) failed: old event file format", LOG_ERR);
        h->file = fp;
        // A file without records moves on to the next one.
    }
}

void zjq_closeelog(elogHandle *h) {
    if (h && h->file) {
        std::fclose(h->file);
        h->file = nullptr;
    }
}

void countLineNum(FILE *fp, long offset, int *lineNum) {
    if (!fp || offset <= 0 || !lineNum)
        return;
    long p = std::ftell(fp);
    if (p < 0 || p >= offset)
        return;
    char block[4096];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, fp);
        if (n == 0)
            break;
        if (n < sizeof block && std::ferror(fp)) {
            logMessage(LOG_ERR, "%s: %s() failed.", "countLineNum", "fread");
            break;
        }
        const bool whole = p + static_cast<long>(n) <= offset;
        const std::size_t span = whole ? n : static_cast<std::size_t>(offset - p);
        const char *q = block;
        const char *end = block + span;
        while ((q = static_cast<const char *>(std::memchr(q, '\n', end - q))) != nullptr) {
            ++*lineNum;
            ++q;
        }
        if (!whole)
            break;
        p += static_cast<long>(n);
        if (p == offset)
            break;
    }
}

std::int64_t zjq_getAcctFileTime(const char *path) {
    if (!path)
        return -1;
    if (zjqerrno == ZJQE_EOF)
        zjqerrno = 0;
    FILE *fp = std::fopen(path, "r");
    if (!fp)
        return -1;
    struct stat st;
    if (::fstat(fileno(fp), &st) != 0) {
        std::fclose(fp);
        return -1;
    }
    std::int64_t result = -1;
    int lineNum = 0;
    for (;;) {
        const logRec *rec = readNextEventRec(fp, &lineNum);
        if (rec) {
            result = rec->eventTime;
            break;
        }
        if (zjqerrno == ZJQE_EOF) {
            if (st.st_size == 0)
                result = static_cast<std::int64_t>(st.st_mtime);
            break;
        }
        // A failure that reads no line would repeat for ever.
        if (zjqerrno == ZJQE_NO_MEM)
            break;
        if (logClassMask & LC_EXEC)
            logMessage(LOG_DEBUG, "%s: Error in reading event file <%s> at line <%d>\n",
                       "zjq_getAcctFileTime", path, lineNum);
    }
    std::fclose(fp);
    return result;
}
