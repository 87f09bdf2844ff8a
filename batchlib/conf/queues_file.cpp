// The queues file reader: the walk over the file's sections and the Queue
// section frame that runs the keyword blocks.
#include "batchlib/conf/queues_file.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/hvalues.h"
#include "batchlib/conf/load_thresholds.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/queue_limits.h"
#include "batchlib/conf/queue_preemption.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"

queuesFileConf *readerQueuesConf = nullptr;

namespace {

constexpr char kQueuesReader[] = "zjq_readqueue";
// Longest queue name accepted.
constexpr std::size_t kQueueNameMax = 59;

// The shared information as the Queue sections see it: its resource table
// rebuilt with the load indices first.
struct QueueReadInfo {
    qwzInfo info;
    std::unique_ptr<resourceEntry[], decltype(&std::free)> table{nullptr, std::free};
};

bool copyQueueReadInfo(const qwzInfo *source, QueueReadInfo *copy) {
    copy->info = *source;
    copy->info.resTable = nullptr;
    const int count = source->nRes > 0 && source->resTable != nullptr ? source->nRes : 0;
    if (count == 0)
        return true;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(resourceEntry);
    copy->table.reset(static_cast<resourceEntry *>(std::malloc(bytes)));
    if (copy->table == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", kQueuesReader, "malloc",
                   static_cast<int>(bytes));
        return false;
    }
    int n = 0;
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < count; i++)
            if (((source->resTable[i].flags & RESF_DYNAMIC) != 0) == (pass == 0))
                copy->table[n++] = source->resTable[i];
    copy->info.resTable = copy->table.get();
    return true;
}

// The Queue keyword table, made afresh by every section.
sectKey *queueKeyTable = nullptr;

void queueRefuse(const char *what) {
    logMessage(LOG_ERR, "%s: %s is Null", kQueuesReader, what);
    zjqerrno = ZJQE_ERROR_97;
}

// A read that failed after the walk began: the queues read so far go with
// their members.
queuesFileConf *failQueuesRead() {
    freeQueueTable(1);
    freeQueueConf(readerQueuesConf, 0);
    zjqerrno = ZJQE_ERROR_97;
    return nullptr;
}

// Ends a section: the table values go, and the record with its members
// unless it was handed to the queue table.
bool endQueueSection(queueInfoEnt *q, bool added) {
    freeKeyValues(queueKeyTable);
    if (!added)
        freeQueueInfoEnt(q);
    return added;
}

// The queue-name checks; false after logging the refusal (98).
bool queueNameAccepted(QueueSection &s) {
    const char *name = queueValue(s, QK_QUEUE_NAME);
    const char *refusal = nullptr;
    if (name == nullptr || *name == '\0')
        refusal = "Queue name is not given; ignoring section";
    else if (std::strcmp(name, "default") == 0)
        refusal = "Queue name <%s> is a reserved word; ignoring the queue section";
    else if (std::strlen(name) > kQueueNameMax)
        refusal = "Queue name <%s> too long; ignoring section";
    else if (std::strpbrk(name, " \t") != nullptr)
        refusal = "Queue name <%s> cannot include blank spaces; ignoring section";
    else if (findQueueEnt(name) != nullptr)
        refusal = "Duplicate queue name <%s>; ignoring section";
    if (refusal == nullptr)
        return true;
    queueLog(s, LOG_ERR, refusal, name);
    zjqerrno = ZJQE_ERROR_98;
    return false;
}

// Reads the load thresholds of the section into the record.
bool readQueueThresholds(QueueSection &s) {
    const std::size_t count = s.numIndx > 0 ? static_cast<std::size_t>(s.numIndx) : 1;
    s.q->loadSched = static_cast<float *>(std::malloc(count * sizeof(float)));
    if (s.q->loadSched == nullptr)
        return queueMemFail("malloc", count * sizeof(float));
    s.q->loadStop = static_cast<float *>(std::malloc(count * sizeof(float)));
    if (s.q->loadStop == nullptr)
        return queueMemFail("malloc", count * sizeof(float));
    initLoadThresholds(s.info, s.q->loadSched, s.q->loadStop);
    getThresh(s.info, s.keys, s.q->loadSched, s.q->loadStop, s.fileName, s.lineNum,
              " in section Queue ending");
    s.q->nIdx = s.numIndx;
    return true;
}

}  // namespace

bool do_Queues(parsedConf *conf, const char *fileName, int *lineNum, qwzInfo *info, int options) {
    static const char fn[] = "do_Queues";
    if (conf == nullptr || info == nullptr || lineNum == nullptr)
        return false;
    const char *file = fileName != nullptr ? fileName : "";
    const int numIndx = info->numIndx > 0 ? info->numIndx : 0;
    const std::size_t entries = static_cast<std::size_t>(numIndx) + QK_COUNT + 1;
    std::free(queueKeyTable);
    queueKeyTable = static_cast<sectKey *>(std::calloc(entries, sizeof(sectKey)));
    if (queueKeyTable == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(entries * sizeof(sectKey)));
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    initHostSectionKeys(queueKeyTable, nullptr, numIndx, 0, info);
    for (int k = 0; k < QK_COUNT; k++) queueKeyTable[numIndx + k].key = kQueueKeyNames[k];

    queueInfoEnt q;
    initQueueInfoEnt(&q);
    q.fwdJobFactor = paramFwdJobFactor;

    char *line = getNextLineConf(conf, lineNum, 1);
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", fn, file, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (isSectionEnd(line, file, lineNum, "Queue")) {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Empty %s section", fn, file, *lineNum,
                   "queue");
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (mbStrChr(line, '=') == nullptr) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Vertical Queue section not implented yet; use "
                   "horizontal format; ignoring section",
                   fn, file, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, file, "Queue");
        return false;
    }
    if (readHvalues_conf(queueKeyTable, line, conf, lineNum, 0, "Queue") < 0) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Incorrect section; ignoring this Queue section", fn,
                   file, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return endQueueSection(&q, false);
    }
    // A value the table could not keep ends the read rather than leaving
    // its keyword silently at the default.
    if (zjqerrno == ZJQE_NO_MEM)
        return endQueueSection(&q, false);

    QueueSection s{&q, queueKeyTable, numIndx, file, lineNum, options, info};
    if (!queueNameAccepted(s))
        return endQueueSection(&q, false);
    const char *name = queueValue(s, QK_QUEUE_NAME);
    const std::size_t nameBytes = std::strlen(name) + 1;
    q.queue = static_cast<char *>(std::malloc(nameBytes));
    if (q.queue == nullptr) {
        queueMemFail("malloc", nameBytes);
        return endQueueSection(&q, false);
    }
    std::memcpy(q.queue, name, nameBytes);
    if (queueSet(s, QK_NQS_QUEUES)) {
        // No NQS queue is ever admitted.
        logMessage(LOG_ERR, "%s: No nqs queue is allowed. Queue %s will be ignored.", fn, q.queue);
        zjqerrno = ZJQE_ERROR_98;
        return endQueueSection(&q, false);
    }

    // The order is binding: later blocks read what earlier ones stored.
    using Block = bool (*)(QueueSection &);
    static const Block firstBlocks[] = {
        queueFirstNumbers,        queueDefaultHostSpec, queueCpuAndRunLimits,   queueWarningAction,
        queueSizeLimits,          queueUserHostLists,   queueSwitchesAndShares, queueRemoteQueues,
        queueRemoteTimesAndTexts, queueAdministrators,  queueCommandsAndConds,  queueJobControls,
        queuePreemption,          readQueueThresholds,  queueSecondGroup,
    };
    for (Block block : firstBlocks)
        if (!block(s))
            return endQueueSection(&q, false);

    if (!addQueue(&q)) {
        // addQueue has freed the members.
        freeKeyValues(queueKeyTable);
        return false;
    }
    return endQueueSection(&q, true);
}

queuesFileConf *zjq_readqueue(parsedConf *conf, qwzInfo *info, int options, sharedConf *shared,
                              clusterConf *cluster) {
    zjqerrno = 0;
    if (info == nullptr) {
        queueRefuse("qwzinfo");
        return nullptr;
    }
    if (options != 0 && shared == nullptr) {
        queueRefuse("sharedConf");
        return nullptr;
    }
    // The substitute hosts come from the cluster configuration given here,
    // so it is copied first.
    if (shared != nullptr)
        readerSharedConf = *shared;
    if (cluster != nullptr)
        setReaderClusterConf(cluster);
    if (options != 0) {
        if (readerUsersConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s is Null", kQueuesReader, "uConf");
            // A default user that could not be stored for lack of memory
            // fails the read like any other memory failure.
            if (setDefaultUser() != 0 || zjqerrno == ZJQE_NO_MEM) {
                logMessage(LOG_ERR, "%s: %s() failed.", kQueuesReader, "setDefaultUser");
                zjqerrno = ZJQE_ERROR_97;
                return nullptr;
            }
        }
        if (readerHostsConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s is Null", kQueuesReader, "hConf");
            if (setDefaultHost(info) != 0) {
                logMessage(LOG_ERR, "%s: %s() failed.", kQueuesReader, "setDefaultHost");
                zjqerrno = ZJQE_ERROR_97;
                return nullptr;
            }
        }
    }
    // The shared information is large: one copy for the process, its
    // rebuilt resource table released on every exit.
    static QueueReadInfo readInfo;
    struct TableRelease {
        ~TableRelease() {
            readInfo.table.reset();
            readInfo.info.resTable = nullptr;
        }
    } tableRelease;
    if (!copyQueueReadInfo(info, &readInfo)) {
        zjqerrno = ZJQE_ERROR_97;
        return nullptr;
    }
    if (conf == nullptr) {
        queueRefuse("conf");
        return nullptr;
    }
    if (conf->confhandle == nullptr) {
        queueRefuse("confhandle");
        return nullptr;
    }

    if (readerQueuesConf == nullptr) {
        readerQueuesConf = static_cast<queuesFileConf *>(std::calloc(1, sizeof(queuesFileConf)));
        if (readerQueuesConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", kQueuesReader, "malloc",
                       static_cast<int>(sizeof(queuesFileConf)));
            zjqerrno = ZJQE_ERROR_97;
            return nullptr;
        }
    }
    // The previous result's records are flat copies of the table's: their
    // members go once, through the table, so a table emptied since leaves
    // nothing to free twice.
    freeQueueConf(readerQueuesConf, 0);
    freeQueueTable(1);
    resetQueueFastestHost();

    confLineStore *store = conf->confhandle;
    const char *fileName = store->fileName != nullptr ? store->fileName : "";
    store->curNode = store->rootNode;
    store->lineCount = 0;
    int lineNum = 0;
    bool found = false;
    for (;;) {
        int otherLines = 0;
        char *rest = skipToBeginLine(conf, &lineNum, &otherLines);
        if (otherLines > 0)
            zjqerrno = ZJQE_ERROR_98;
        if (rest == nullptr)
            break;
        char *cursor = rest;
        const char *word = getNextWord(&cursor);
        if (word == nullptr) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Section name expected after Begin; ignoring "
                       "section",
                       kQueuesReader, fileName, lineNum);
            zjqerrno = ZJQE_ERROR_98;
            doSkipSection_conf(conf, &lineNum, fileName, "unknown");
            continue;
        }
        // The word lives in the word reader's buffer, which the section
        // reader reuses.
        const std::string name(word);
        if (strcasecmp(name.c_str(), "queue") == 0) {
            if (do_Queues(conf, fileName, &lineNum, &readInfo.info, options)) {
                found = true;
            } else if (zjqerrno == ZJQE_NO_MEM) {
                return failQueuesRead();
            } else {
                zjqerrno = ZJQE_ERROR_98;
            }
            continue;
        }
        logMessage(LOG_ERR, "%s: File %s at line %d: Invalid section name <%s>; ignoring section",
                   kQueuesReader, fileName, lineNum, name.c_str());
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, &lineNum, fileName, name.c_str());
    }
    std::free(queueKeyTable);
    queueKeyTable = nullptr;
    if (!found) {
        logMessage(LOG_ERR, "%s: Queue section missing or invalid.", kQueuesReader);
        zjqerrno = ZJQE_ERROR_98;
    }
    const int count = readerTabs.numQueues;
    if (count > 0) {
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(queueInfoEnt);
        auto *queues = static_cast<queueInfoEnt *>(std::malloc(bytes));
        if (queues == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", kQueuesReader, "malloc",
                       static_cast<int>(bytes));
            return failQueuesRead();
        }
        for (int i = 0; i < count; i++) {
            checkPreemptQueues(readerTabs.queues[i]);
            // A preemption list that could not be copied fails the read like
            // every other memory failure.
            if (zjqerrno == ZJQE_NO_MEM) {
                std::free(queues);
                return failQueuesRead();
            }
            queues[i] = *readerTabs.queues[i];
        }
        readerQueuesConf->queues = queues;
        readerQueuesConf->numQueues = count;
    }
    return readerQueuesConf;
}
