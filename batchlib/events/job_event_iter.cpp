// The next-job-event iterator over the event files or the event search
// service, and the test of whether a record concerns a wanted job.
#include "batchlib/events/job_event_iter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_reader.h"
#include "batchlib/events/event_scramble.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/job_new_record.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

// The identity of the event file the walk opened last.  A log switch is
// told by the back-up number now naming another file: device and inode,
// not the change time, which chmod and link change too.
struct jeFileId {
    // Stays false when stat or fstat fails. The log-switch test in zjqGetNextJobEvent needs both
    // ids set, so a file that cannot be looked up counts as no switch.
    bool set = false;
    dev_t dev = 0;
    ino_t ino = 0;
};
// Filled from the caller's cursor on the first call of zjqGetNextJobEvent, then again after each
// file the walk opens itself. It outlives the closing of that file, because the comparison is made
// after fclose.
jeFileId jeOpenFile;
// Turns true when the walk moves to zjq.events. From then on the renumbering test is skipped until
// resetJobEventWalk clears the mark.
bool jeAtCurrentFile = false;
unsigned jeOpenPause = 2;

logRec *jeFileSlot = nullptr;
logRec *jeVtgSlot = nullptr;

// Asks the open descriptor, so the answer stays that of the file being read even after a log
// switch has given its name to another file.
jeFileId jeIdOfFile(FILE *fp) {
    jeFileId id;
    struct stat st {};
    if (fp != nullptr && ::fstat(fileno(fp), &st) == 0) {
        id.set = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

// Asks by name, so the answer is whichever file bears that name now. Compared with jeOpenFile it
// shows whether the back-ups were renumbered.
jeFileId jeIdOfPath(const char *path) {
    jeFileId id;
    struct stat st {};
    if (::stat(path, &st) == 0) {
        id.set = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

// "%d" at text; false when no number.
bool jeScan(const char *text, std::int32_t *value, const char **end) {
    char *stop = nullptr;
    // The number is read in 64 bits and cut to its low 32, so 4294967297 gives 1. Leading blanks
    // are skipped, which lets a caller scan on from the end of the number before.
    const long long v = std::strtoll(text, &stop, 10);
    if (stop == text)
        return false;
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    *end = stop;
    return true;
}

// Replaces *slot by a heap copy of text; false when memory runs out.
bool jeSetText(char **slot, const char *text) {
    // The copy is made before the old text is freed, so on failure the slot still owns its former
    // string.
    char *copy = strdup(text);
    if (copy == nullptr)
        return false;
    std::free(*slot);
    *slot = copy;
    return true;
}

bool jeAppendLocalId(localJobIdList *list, std::int64_t id) {
    // A list without an array counts as having no room, whatever its size says: the first id then
    // makes room for 100, and a full list of 100 grows to 200.
    if (list->count >= list->size || list->ids == nullptr) {
        const std::int32_t size = (list->ids == nullptr ? 0 : list->size) + 100;
        auto *grown = static_cast<std::int64_t *>(
            std::realloc(list->ids, static_cast<std::size_t>(size) * sizeof(std::int64_t)));
        // A failed realloc leaves the old block alive, and ids and size are set only after
        // success, so the caller can still use and free the list.
        if (grown == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "checkJobEventAndJobId", "malloc");
            return false;
        }
        list->ids = grown;
        list->size = size;
    }
    list->ids[list->count++] = id;
    return true;
}

// The types whose records name no job for this test.
bool jeNamesNoJob(int type) {
    switch (type) {
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 15:
        case 19:
        case 20:
        case 21:
        case 31:
        case 33:
        case 36:
        case 39:
        case 40:
        case 41:
        case 43:
        case 45:
        case 49:
        case 51:
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
        case 66:
        case 67:
        case 70:
        case 71:
        case 76:
        case 77:
            return true;
        default:
            return false;
    }
}

// Where a record's lines come from.
struct jeSource {
    // A non-null fp decides for the file; with null the lines come from the channel chfd. fn is
    // used in trace messages.
    FILE *fp;
    int chfd;
    const char *fn;
};

char *jeNextLine(const jeSource &src) {
    return src.fp != nullptr ? getNextLine_(src.fp, 0) : getNextLineFromVTG(src.chfd);
}

// Reads the head of a plain line by the iterator's rules: the name first
// (an unknown name or a non-job event skips the line: 1), then the version
// and the time.  0 with *body set, 1 to skip, or an error number.
int jeReadPlainHead(char *line, logRec *rec, char **body) {
    eventStateReset(line);
    std::string buf;
    try {
        // One buffer as long as the whole line serves for the name and then the version. The
        // resize may throw, and the catch turns that into an error number for the caller.
        buf.resize(std::strlen(line) + 1);
    } catch (...) {
        return ZJQE_NO_MEM;
    }
    int n = readQuotedStr(line, buf.data());
    if (n < 0 || std::strlen(buf.c_str()) > static_cast<std::size_t>(EVENT_NAME_MAX))
        return ZJQE_EVENT_FORMAT;
    // The name is copied out because buf is used again for the version, while the message text
    // further down still needs the name.
    const std::string name = buf.c_str();
    std::snprintf(eventMsgBuf, sizeof eventMsgBuf, "%s", name.c_str());
    int isJob = 0;
    rec->type = getEventTypeByName(name.c_str(), &isJob);
    // The skip comes before the version and time are looked at, so a malformed head on an unknown
    // or non-job line is passed over instead of ending the read with an error.
    if (rec->type < 0 || !isJob)
        return 1;
    // n is the length readQuotedStr used up. One separator is stepped over as well, unless the
    // text ends there, so the cursor cannot pass the terminating zero.
    char *cursor = line + n;
    if (*cursor != '\0')
        ++cursor;
    n = readQuotedStr(cursor, buf.data());
    if (n < 0 || std::strlen(buf.c_str()) > static_cast<std::size_t>(EVENT_VERSION_MAX))
        return ZJQE_EVENT_FORMAT;
    std::memcpy(rec->version, buf.c_str(), std::strlen(buf.c_str()) + 1);
    // This is process-wide state: the cluster rules in checkJobEventAndJobId and the body readers
    // ask for the version of the current line, so it must be set before either runs.
    curEventVersion = versionTextToNum(rec->version);
    // Written as a negated comparison so that a value that is not a number is refused together
    // with zero and negative versions.
    if (!(curEventVersion > 0.0f))
        return ZJQE_EVENT_FORMAT;
    cursor += n;
    std::int32_t t = 0;
    const char *end = nullptr;
    if (!jeScan(cursor, &t, &end))
        return ZJQE_EVENT_FORMAT;
    rec->eventTime = t;
    cursor = const_cast<char *>(end);
    if (*cursor != '\0')
        ++cursor;
    std::snprintf(eventMsgBuf, sizeof eventMsgBuf, "%s %d", name.c_str(), t);
    *body = cursor;
    return 0;
}

// Runs each line through the same steps: skip comment lines, take the head, test the job, and read
// the full body only for a match. Lines that fail the job test cost no full record, apart from the
// JOB_NEW body the test itself has to read.
logRec *jeNextRecord(logRec **slot, const jeSource &src, int *lineNum, int numIds,
                     std::int64_t *ids, char **clusters, localJobIdList *localIds,
                     char **origClusters) {
    logRec *rec = renewEventSlot(slot);
    if (rec == nullptr)
        return nullptr;
    const bool trace = (logClassMask & LC_TRACE) != 0;
    for (;;) {
        // Counted before the read, so comment lines and skipped events count too, and the number
        // is that of the line at hand when its parsing fails.
        if (lineNum != nullptr)
            ++*lineNum;
        // A null line may mean the end or a lack of memory, and qwzerrno alone tells them apart. A
        // value left from an earlier call would be taken for this one's result.
        qwzerrno = QWZE_NO_ERR;
        char *line = jeNextLine(src);
        if (line == nullptr) {
            zjqerrno = qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : ZJQE_EOF;
            return nullptr;
        }
        if (line[0] == '#')
            continue;
        // Cleared for every line, so that nothing from a skipped line's head stays in the record
        // that is returned in the end.
        std::memset(rec, 0, sizeof *rec);
        char *body = line;
        // A line starting with an underscore goes to decryptLine, which stands in for
        // jeReadPlainHead: the type and the start of the body used below come from it. An unknown
        // event there is skipped just as on a plain line.
        if (line[0] == '_') {
            if (decryptLine(&body, rec) < 0) {
                if (zjqerrno == ZJQE_UNKNOWN_EVENT)
                    continue;
                return nullptr;
            }
        } else {
            if (trace)
                logMessage(LOG_DEBUG2, "%s: line=%s", src.fn, line);
            const int rc = jeReadPlainHead(line, rec, &body);
            if (rc == 1)
                continue;
            if (rc != 0) {
                zjqerrno = rc;
                return nullptr;
            }
        }
        const int match =
            checkJobEventAndJobId(body, rec->type, numIds, ids, clusters, localIds, origClusters);
        if (match < 0)
            return nullptr;
        if (match == 1) {
            if (trace)
                logMessage(LOG_DEBUG2, "%s: log.type=%x", src.fn, rec->type);
            // The outcome of readEventRecord is judged by zjqerrno alone, so an older error has to
            // be cleared first.
            zjqerrno = 0;
            readEventRecord(body, rec);
            return zjqerrno == 0 ? rec : nullptr;
        }
    }
}

// Opens the next event file, three tries with a pause after each failure.
FILE *jeOpenWithRetry(const char *path) {
    // With the default pause of 2 seconds, three failed tries take about 6 seconds before null is
    // returned; a pause of 0 makes the tries follow at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FILE *fp = std::fopen(path, "r");
        if (fp != nullptr)
            return fp;
        if (jeOpenPause > 0)
            ::sleep(jeOpenPause);
    }
    logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "zjqGetNextJobEvent", "fopen", path);
    return nullptr;
}

// Positions the current file at the byte offset on its "#<offset>" head
// line, counting the lines before it.
void jePositionCurrentFile(FILE *fp, const char *path, int *lineNum) {
    static const char fn[] = "zjqGetNextJobEvent";
    char mark = 0;
    long offset = 0;
    // For a head line "#1234" the mark is '#' and the offset 1234, so reading begins at byte 1234.
    // Any other start falls back to offset 0, and the seek below then undoes what fscanf consumed.
    if (std::fscanf(fp, "%c%ld ", &mark, &offset) == 2 && mark == '#') {
        if (lineNum != nullptr) {
            *lineNum = 1;
            countLineNum(fp, offset, lineNum);
        }
    } else {
        logMessage(LOG_INFO, "%s: fscanf(%s) warning: old event file format", fn, path);
        offset = 0;
    }
    // The seek comes last, because the scan and the line counting both work on the same stream and
    // may leave it at another position.
    if (std::fseek(fp, offset, SEEK_SET) != 0)
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "fseek", static_cast<int>(offset));
}

}  // namespace

int checkJobEventAndJobId(char *body, int type, int numIds, std::int64_t *ids, char **clusters,
                          localJobIdList *localIds, char **origClusters) {
    if (type < 1 || type > 84 || body == nullptr)
        return 0;
    if (jeNamesNoJob(type))
        return 0;
    std::int32_t jobNumber = 0;
    std::int32_t second = 0;
    const char *end = nullptr;
    jobNewLog fresh;
    bool isNew = false;
    // Frees the scratch JOB_NEW record on every way out of the function, but only when it was put
    // to use, since for other types it is not initialised.
    struct jeNewRelease {
        jobNewLog *rec;
        const bool *used;
        ~jeNewRelease() {
            if (*used)
                freeJobNewLog(rec);
        }
    } release{&fresh, &isNew};
    switch (type) {
        // A JOB_NEW is read in full because the source cluster and source job id are needed too.
        // The error text is put back afterwards, so a failed trial read leaves no message; a
        // matching line is read again by the body reader, which reports for itself.
        case 1: {
            // The reader's result does not matter here, only the ids.
            const std::string saved = eventErrMsg;
            // Zeroed before isNew is set, so that the release finds null pointers for whatever a
            // broken-off read did not fill.
            std::memset(&fresh, 0, sizeof fresh);
            isNew = true;
            (void)readJobNew(body, &fresh);
            std::snprintf(eventErrMsg, sizeof eventErrMsg, "%s", saved.c_str());
            jobNumber = fresh.jobId;
            break;
        }
        // In these types the job number is the second number: a body starting "7 1234" gives 1234.
        case 4:
        case 5:
        case 72:
            if (!jeScan(body, &second, &end) || !jeScan(end, &jobNumber, &end))
                return 1;
            break;
        // Here the body opens with a quoted item that starts with the job number, so the scan
        // begins one character after the quote.
        case 44:
            if (body[0] != '"' || !jeScan(body + 1, &jobNumber, &end))
                return 1;
            break;
        // The job number comes first, yet the second number must scan as well; without it the line
        // counts as a match and goes on to the body reader.
        case 84:
            if (!jeScan(body, &jobNumber, &end) || !jeScan(end, &second, &end))
                return 1;
            break;
        default:
            if (!jeScan(body, &jobNumber, &end))
                return 1;
    }
    // With no ids given, each job event that got this far is wanted.
    if (numIds <= 0 || ids == nullptr)
        return 1;

    // The local cluster's name is asked for only when clusters are given,
    // and once per call.
    bool localKnown = false;
    const char *local = nullptr;
    auto isLocal = [&](const char *name) {
        if (!localKnown) {
            local = qwz_getclustername();
            localKnown = true;
        }
        return local != nullptr && std::strcmp(name, local) == 0;
    };
    if (isNew && clusters != nullptr) {
        // Each JOB_NEW first restores the cluster text the caller gave. An earlier find replaced
        // it by an empty text, and without the restoring a second job coming from the same wanted
        // id would not compare equal to its cluster.
        for (int k = 0; k < numIds; ++k) {
            if (clusters[k] != nullptr && origClusters != nullptr && origClusters[k] != nullptr &&
                !jeSetText(&clusters[k], origClusters[k])) {
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
            const char *src = fresh.srcCluster;
            if (clusters[k] != nullptr && src != nullptr && src[0] != '\0' &&
                jobIdNumber(ids[k]) == jobIdNumber(fresh.srcJobId) &&
                std::strcmp(clusters[k], src) == 0 && !isLocal(clusters[k]) &&
                localIds != nullptr) {
                std::int64_t localId = 0;
                // The local id joins the list and the cluster text becomes empty, which the test
                // below lets through like the local cluster's name.
                packJobId64(&localId, fresh.jobId, fresh.idx);
                if (!jeAppendLocalId(&localIds[k], localId) || !jeSetText(&clusters[k], "")) {
                    zjqerrno = ZJQE_NO_MEM;
                    return -1;
                }
            }
        }
    }
    for (int k = 0; k < numIds; ++k) {
        // Up to version 3.0 the clusters are left out of the test, and the job number alone
        // decides.
        if (!versionAbove(3.0)) {
            if (jobNumber == jobIdNumber(ids[k]))
                return 1;
        } else if (clusters != nullptr) {
            const localJobIdList *found =
                localIds != nullptr && localIds[k].count > 0 && localIds[k].ids != nullptr
                    ? &localIds[k]
                    : nullptr;
            // A wanted id that local ids stand for is followed by them even
            // after a later JOB_NEW reset its cluster text.
            if (found == nullptr &&
                (clusters[k] == nullptr || (clusters[k][0] != '\0' && !isLocal(clusters[k]))))
                continue;
            // Once local ids are known they replace the wanted id. If job 500 of another cluster
            // runs here as 1234, an event for 1234 matches and one for a local job 500 does not.
            if (found != nullptr) {
                for (int i = 0; i < found->count; ++i)
                    if (jobIdNumber(found->ids[i]) == jobNumber)
                        return 1;
            } else if (jobIdNumber(ids[k]) == jobNumber) {
                return 1;
            }
        } else if (jobIdNumber(ids[k]) == jobNumber) {
            return 1;
        }
    }
    return 0;
}

logRec *zjqGetNextJobRecFromFile(FILE *fp, int *lineNum, int numIds, std::int64_t *ids,
                                 char **clusters, localJobIdList *localIds, char **origClusters) {
    return jeNextRecord(&jeFileSlot, jeSource{fp, -1, "zjqGetNextJobRecFromFile"}, lineNum, numIds,
                        ids, clusters, localIds, origClusters);
}

logRec *zjqGetNextJobRecFromVTG(int chfd, int *lineNum, int numIds, std::int64_t *ids,
                                char **clusters, localJobIdList *localIds, char **origClusters) {
    // The null file pointer is what makes jeNextLine read the channel.
    return jeNextRecord(&jeVtgSlot, jeSource{nullptr, chfd, "zjqGetNextJobRecFromVTG"}, lineNum,
                        numIds, ids, clusters, localIds, origClusters);
}

// Back-ups are numbered with the oldest highest, so the walk counts curNum down, and 0 stands for
// zjq.events. Each turn reads from the open file until a record, an error or the end; at the end
// it picks the next number, opens that file and loops.
logRec *zjqGetNextJobEvent(eventFileCursor *cursor, int *lineNum, int numIds, std::int64_t *ids,
                           jobIdIndexCursor *index, char **clusters, localJobIdList *localIds,
                           char **origClusters) {
    if (cursor == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    if (!jeOpenFile.set && cursor->file != nullptr)
        jeOpenFile = jeIdOfFile(cursor->file);
    for (;;) {
        // -2 (the command's HTTPS client) is no channel: the files are read.
        const bool service = vtgChannel >= 0;
        logRec *rec = nullptr;
        if (service) {
            rec = zjqGetNextJobRecFromVTG(vtgChannel, lineNum, numIds, ids, clusters, localIds,
                                          origClusters);
        } else if (cursor->file != nullptr) {
            rec = zjqGetNextJobRecFromFile(cursor->file, lineNum, numIds, ids, clusters, localIds,
                                           origClusters);
        } else {
            zjqerrno = ZJQE_EOF;
        }
        // Only a plain end of file on a back-up above lastNum moves the walk on. At zjq.events the
        // null goes back to the caller with the file still open, so a later call can read on from
        // there.
        if (service || rec != nullptr || zjqerrno != ZJQE_EOF || cursor->curNum <= 0 ||
            cursor->curNum <= cursor->lastNum)
            return rec;

        // The open back-up is finished: on to the next file.
        if (cursor->file != nullptr)
            std::fclose(cursor->file);
        cursor->file = nullptr;
        // From "/var/log/zjq.events.3" the directory is "/var/log"; a bare "zjq.events.3" gives
        // "." and "/zjq.events.3" gives "/". The last occurrence is searched for, so a directory
        // with the same text in its name does no harm.
        std::string dir(cursor->path);
        const std::size_t at = dir.rfind("zjq.events");
        if (at == std::string::npos || at == 0)
            dir = ".";
        else
            dir.resize(at - 1);
        if (dir.empty())
            dir = "/";

        const int finished = cursor->curNum;
        std::string next;
        bool chosen = false;
        // After back-up 1 only zjq.events is left, so the index need not be asked.
        if (finished == 1) {
            cursor->curNum = 0;
            cursor->lastNum = -1;
            jeAtCurrentFile = true;
            chosen = true;
        } else if (index != nullptr) {
            // The answer is a back-up number, with 0 for zjq.events. A negative one leaves chosen
            // false, and the walk steps down by one file.
            int b = findJobIdInIndex(index, numIds, ids);
            // A block of the open back-up or an older one has been read
            // already: never go back.
            while (b >= finished) b = findJobIdInIndex(index, numIds, ids);
            if (b > 0) {
                cursor->curNum = b;
                chosen = true;
            } else if (b == 0) {
                cursor->curNum = 0;
                cursor->lastNum = -1;
                jeAtCurrentFile = true;
                chosen = true;
            }
        }
        if (!chosen) {
            // Suppose zjq.events.3 was just read and a switch made it zjq.events.4. The name
            // ending in 3 now leads to another file, so curNum goes up to 4 and the step below
            // brings it back to 3, the next unread file. Without this, that file would be missed.
            if (!jeAtCurrentFile && jeOpenFile.set) {
                const std::string same = dir + "/zjq.events." + std::to_string(cursor->curNum);
                const jeFileId now = jeIdOfPath(same.c_str());
                if (now.set && (now.dev != jeOpenFile.dev || now.ino != jeOpenFile.ino))
                    ++cursor->curNum;  // a log switch renumbered the back-ups
            }
            --cursor->curNum;
        }
        next = cursor->curNum == 0 ? dir + "/zjq.events"
                                   : dir + "/zjq.events." + std::to_string(cursor->curNum);
        std::snprintf(cursor->path, sizeof cursor->path, "%s", next.c_str());
        if (lineNum != nullptr)
            *lineNum = 0;
        FILE *fp = jeOpenWithRetry(cursor->path);
        if (fp == nullptr) {
            zjqerrno = ZJQE_SYS_CALL;
            return nullptr;
        }
        jeOpenFile = jeIdOfFile(fp);
        // Back-ups are read from their first byte; zjq.events alone starts at the offset its head
        // line gives.
        if (cursor->curNum == 0)
            jePositionCurrentFile(fp, cursor->path, lineNum);
        cursor->file = fp;
    }
}

void resetJobEventWalk() {
    // With the id unset, the next zjqGetNextJobEvent takes the identity from the file in the
    // caller's cursor again.
    jeOpenFile = jeFileId{};
    jeAtCurrentFile = false;
}

void setJobEventOpenPause(unsigned seconds) {
    jeOpenPause = seconds;
}
