// Queue attribute flags and dispatch options.
#include "batchlib/conf/queue_attributes.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/proc_state.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/relax_dispatch.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace qattr {

bool isYesWord(const char *v) {
    return strcasecmp(v, "y") == 0 || strcasecmp(v, "yes") == 0;
}

bool isNoWord(const char *v) {
    return strcasecmp(v, "n") == 0 || strcasecmp(v, "no") == 0;
}

void setSwitchBit(int *word, const char *fileName, int lineNum, const sectKey *entry,
                  unsigned int bit, const char *keyName) {
    if (entry == nullptr || entry->value == nullptr)
        return;
    if (isYesWord(entry->value)) {
        *word |= static_cast<int>(bit);
        return;
    }
    if (!isNoWord(entry->value)) {
        logMessage(LOG_ERR,
                   "%s: File %s in section Queue ending at line %d: %s value <%s> is not one of "
                   "'Y', 'y', 'n' or 'N'; ignored",
                   "addBinaryAttributes", fileName, lineNum, keyName, entry->value);
        zjqerrno = ZJQE_ERROR_98;
    }
    *word &= ~static_cast<int>(bit);
}

// The text before its first '#'.
std::string beforeComment(const char *text) {
    std::string t(text ? text : "");
    std::size_t hash = t.find('#');
    if (hash != std::string::npos)
        t.erase(hash);
    return t;
}

// The blank-separated words of a text.
std::vector<std::string> blankWords(const std::string &text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const char *blanks = " \t\n\v\f\r";
    while (true) {
        i = text.find_first_not_of(blanks, i);
        if (i == std::string::npos)
            break;
        std::size_t end = text.find_first_of(blanks, i);
        words.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end;
    }
    return words;
}

// An integer from 1 to 2147483646, else INT_MAX.
int positiveSize(const std::string &word) {
    return strToIntInRange(word.c_str(), INT_MAX, 0);
}

}  // namespace qattr

void addBinaryAttributes(const char *fileName, int lineNum, queueInfoEnt *q, sectKey *entry,
                         unsigned int bit, const char *keyName) {
    if (q != nullptr)
        qattr::setSwitchBit(&q->queueAttributes, fileName, lineNum, entry, bit, keyName);
}

void addBinaryAttributesExt(const char *fileName, int lineNum, queueInfoEnt *q, sectKey *entry,
                            unsigned int bit, const char *keyName) {
    if (q != nullptr)
        qattr::setSwitchBit(&q->queueAttributes3, fileName, lineNum, entry, bit, keyName);
}

int parseHostLimitPerJob(const char *text, queueInfoEnt *q, const char *fileName, int lineNum,
                         const char *fname) {
    std::vector<std::string> words = qattr::blankWords(qattr::beforeComment(text));
    if (words.empty())
        return 0;
    int limit = qattr::positiveSize(words[0]);
    if (limit == INT_MAX) {
        logMessage(LOG_ERR,
                   "%s: File %s in section Queue ending at line %d: HOSTLIMIT_PER_JOB value <%s> "
                   "is out of range of [1-2147483646]; ignored",
                   fname, fileName, lineNum, words[0].c_str());
        return 0;
    }
    if (words.size() > 1) {
        logMessage(LOG_ERR,
                   "%s: File %s in section Queue ending at line %d: HOSTLIMIT_PER_JOB has too many "
                   "parameters; ignored. HOSTLIMIT_PER_JOB = maximum",
                   fname, fileName, lineNum);
        return 0;
    }
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG3, "%s: HOSTLIMIT_PER_JOB <%d> in queue <%s> is effective", fname,
                   limit, q->queue ? q->queue : "");
    q->maxHostLimit = limit;
    return 1;
}

int parseJobSizeList(const char *text, queueInfoEnt *q, const char *fileName, int lineNum,
                     const char *fname) {
    std::vector<std::string> words = qattr::blankWords(qattr::beforeComment(text));
    std::vector<int> sizes;
    for (const std::string &w : words) {
        int size = qattr::positiveSize(w);
        if (size == INT_MAX) {
            logMessage(LOG_ERR,
                       "%s: File %s in section Queue ending at line %d: JOB_SIZE_LIST value <%s> "
                       "is out of range of [1-2147483646]; ignored",
                       fname, fileName, lineNum, w.c_str());
            return 0;
        }
        sizes.push_back(size);
    }
    if (sizes.empty()) {
        // Nothing but a comment: no list to take.
        logMessage(LOG_ERR,
                   "%s: File %s in section Queue ending at line %d: JOB_SIZE_LIST value <%s> is "
                   "out of range of [1-2147483646]; ignored",
                   fname, fileName, lineNum, text ? text : "");
        return 0;
    }
    int *array = static_cast<int *>(std::calloc(sizes.size(), sizeof(int)));
    if (array == nullptr) {
        // Ends the read like every other allocation failure of the section.
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "calloc",
                   static_cast<int>(sizes.size() * sizeof(int)));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    std::copy(sizes.begin(), sizes.end(), array);
    std::free(q->jobSizeList);
    q->jobSizeList = array;
    q->numJobSizeList = static_cast<int>(sizes.size());

    bool overridden = q->defProcLimit != INT_MAX && q->defProcLimit != sizes[0];
    q->defProcLimit = sizes[0];
    std::sort(array, array + q->numJobSizeList);
    const int smallest = array[0];
    const int largest = array[q->numJobSizeList - 1];
    if ((q->minProcLimit != INT_MAX && q->minProcLimit != smallest) ||
        (q->procLimit != INT_MAX && q->procLimit != largest))
        overridden = true;
    q->minProcLimit = smallest;
    q->procLimit = largest;
    if (overridden) {
        logMessage(LOG_WARNING,
                   "%s: File %s in section Queue ending at line %d: JOB_SIZE_LIST overrides "
                   "TASKLIMIT to minimum=%d, default=%d, maximum=%d",
                   fname, fileName, lineNum, q->minProcLimit, q->defProcLimit, q->procLimit);
        zjqerrno = ZJQE_ERROR_98;
    }
    return 1;
}

int parseDefragOrderBy(const sectKey *entry, int *order, const char *, int) {
    if (entry == nullptr || entry->value == nullptr || order == nullptr)
        return -1;
    std::vector<std::string> words = qattr::blankWords(entry->value);
    if (words.size() != 1)
        return -1;
    if (words[0] == "freemem") {
        *order = DEFRAG_ORDER_FREEMEM;
        return 0;
    }
    if (words[0] == "vmsize") {
        *order = DEFRAG_ORDER_VMSIZE;
        return 0;
    }
    return -1;
}

void queueSlaGuaranteesIgnore(QueueSection &s) {
    addBinaryAttributesExt(s.fileName, *s.lineNum, s.q,
                           &s.keys[s.numIndx + QK_SLA_GUARANTEES_IGNORE],
                           Q_ATTRIB_EXT_SLA_GUARANTEES_IGNORE, "SLA_GUARANTEES_IGNORE");
}

void queueDispatchByQueue(QueueSection &s) {
    addBinaryAttributes(s.fileName, *s.lineNum, s.q, &s.keys[s.numIndx + QK_DISPATCH_BY_QUEUE],
                        Q_ATTRIB_DISPATCH_BY_QUEUE, "DISPATCH_BY_QUEUE");
}

namespace qattr {

// An integer of the defragmentation keywords: lower < value < INT_MAX, else
// -1 with the "must be an integer" message.
int defragNumber(QueueSection &s, QueueKeyIndex key, int lower) {
    int v = strToIntInRange(queueValue(s, key), INT_MAX, lower);
    if (v == INT_MAX) {
        queueLog(s, LOG_ERR, "%s must be an integer greater than 0 and less than %d; ignored",
                 kQueueKeyNames[key], INT_MAX);
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    return v;
}

// A valid defragmentation value needs VYQ_HOST_DEFRAG_TIMEOUT: -1 without it.
void needDefragTimeout(QueueSection &s, QueueKeyIndex key, int *member) {
    if (*member >= 0 && s.q->defragTimeout < 0) {
        queueLog(s, LOG_ERR, "%s cannot be specified for a queue without %s; ignored",
                 kQueueKeyNames[key], "VYQ_HOST_DEFRAG_TIMEOUT");
        zjqerrno = ZJQE_ERROR_98;
        *member = -1;
    }
}

void queueHostDefrag(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_VYQ_HOST_DEFRAG_TIMEOUT)) {
        q->defragTimeout = defragNumber(s, QK_VYQ_HOST_DEFRAG_TIMEOUT, 0);
        if (q->defragTimeout >= 0) {
            if (isJobvmEnabled()) {
                q->queueAttributes3 |= Q_ATTRIB_EXT_HOST_DEFRAG;
            } else {
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: %s cannot be specified when Flexpool is not "
                           "enabled. Ignoring line.",
                           "do_Queues", s.fileName, *s.lineNum, "VYQ_HOST_DEFRAG_TIMEOUT");
                zjqerrno = ZJQE_ERROR_98;
                q->defragTimeout = -1;
            }
        }
    }
    if (queueSet(s, QK_VYQ_HOST_DEFRAG_MIN_PENDING_TIME)) {
        q->defragMinPendingTime = defragNumber(s, QK_VYQ_HOST_DEFRAG_MIN_PENDING_TIME, -1);
        needDefragTimeout(s, QK_VYQ_HOST_DEFRAG_MIN_PENDING_TIME, &q->defragMinPendingTime);
    }
    if (queueSet(s, QK_VYQ_HOST_DEFRAG_MIN_MEMSIZE)) {
        int v = defragNumber(s, QK_VYQ_HOST_DEFRAG_MIN_MEMSIZE, -1);
        needDefragTimeout(s, QK_VYQ_HOST_DEFRAG_MIN_MEMSIZE, &v);
        q->defragMinMemSize = v;
    }
    if (queueSet(s, QK_VYQ_HOST_DEFRAG_ORDER_BY)) {
        int order = -1;
        if (parseDefragOrderBy(&s.keys[s.numIndx + QK_VYQ_HOST_DEFRAG_ORDER_BY], &order,
                               "do_Queues", *s.lineNum) != 0) {
            queueLog(s, LOG_ERR,
                     "%s value <%s> is not valid. Valid values are vmsize | freemem; ignored",
                     "VYQ_HOST_DEFRAG_ORDER_BY", queueValue(s, QK_VYQ_HOST_DEFRAG_ORDER_BY));
            zjqerrno = ZJQE_ERROR_98;
            order = -1;
        }
        q->defragOrderBy = order;
        needDefragTimeout(s, QK_VYQ_HOST_DEFRAG_ORDER_BY, &q->defragOrderBy);
    }
}

// The ALLOC_REUSE_DURATION text: "max" or "min max".  False (logged) when
// it is not that.
bool readReuseDuration(QueueSection &s, const char *value, const char *text) {
    const char *key = "RELAX_JOB_DISPATCH_ORDER";
    std::vector<std::string> words = blankWords(text);
    int first = INT_MAX;
    int second = INT_MAX;
    bool good = !words.empty() && words.size() <= 2;
    if (good) {
        first = strToIntInRange(words[0].c_str(), INT_MAX, -1);
        good = first != INT_MAX;
    }
    if (good && words.size() == 2) {
        second = strToIntInRange(words[1].c_str(), INT_MAX, 0);
        good = second != INT_MAX;
    }
    if (!good) {
        queueLog(s, LOG_ERR,
                 "Value <%s> of %s does not consist of 1 or 2 positive integers between 0 and %d; "
                 "ignored",
                 value, key, INT_MAX - 1);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (words.size() == 2 && second < first) {
        queueLog(s, LOG_ERR, "Value <%s> of %s minimum is greater than maximum; ignored", value,
                 key);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (words.size() == 1) {
        s.q->relaxJobDispatchOrder = -1;
        s.q->relaxJobDispatchOrder2 = first;
    } else {
        s.q->relaxJobDispatchOrder = first;
        s.q->relaxJobDispatchOrder2 = second;
    }
    return true;
}

void queueRelaxDispatchOrder(QueueSection &s) {
    const char *key = "RELAX_JOB_DISPATCH_ORDER";
    const char *value = queueValue(s, QK_RELAX_JOB_DISPATCH_ORDER);
    if (value == nullptr)
        return;
    int &word = s.q->queueAttributes3;
    char duration[RELAX_DISPATCH_TEXT_SIZE] = "";
    char share[RELAX_DISPATCH_TEXT_SIZE] = "";
    const bool bad = parseRelaxDispatchOrder(value, duration, share) < 0;
    if (getProcRunMode() != 0 || strcasecmp(value, "N") == 0) {
        word &= ~Q_ATTRIB_EXT_RELAX_DISPATCH_ON;
        word |= Q_ATTRIB_EXT_RELAX_DISPATCH_OFF;
        return;
    }
    if (strcasecmp(value, "Y") == 0) {
        word |= Q_ATTRIB_EXT_RELAX_DISPATCH_ON;
        word &= ~Q_ATTRIB_EXT_RELAX_DISPATCH_OFF;
        s.q->relaxJobDispatchOrder = s.q->relaxJobDispatchOrder2 = -1;
        return;
    }
    if (bad || (duration[0] == '\0' && share[0] == '\0')) {
        word &= ~(Q_ATTRIB_EXT_RELAX_DISPATCH_ON | Q_ATTRIB_EXT_RELAX_DISPATCH_OFF);
        queueLog(s, LOG_ERR, "%s value <%s> is not valid; ignored", key, value);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    if (duration[0] != '\0') {
        if (readReuseDuration(s, value, duration)) {
            word |= Q_ATTRIB_EXT_RELAX_DISPATCH_ON;
            word &= ~Q_ATTRIB_EXT_RELAX_DISPATCH_OFF;
        } else {
            word &= ~Q_ATTRIB_EXT_RELAX_DISPATCH_ON;
        }
    }
    if (share[0] == '\0')
        return;
    if (checkReuseShareWords(share) != 0) {
        queueLog(s, LOG_ERR,
                 "SHARE[%s] of %s is not valid. Valid values are user, project, and group, with "
                 "multiple values separated by a space; Ignoring...",
                 share, key);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    if (appendKeyValue(&s.q->queueKvs.kvs, &s.q->queueKvs.numkvs, "RELAX_JOB_DISPATCH_ORDER_SHARE",
                       share) != 0) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "do_Queues", "malloc",
                   static_cast<int>(std::strlen(share)));
        return;
    }
    if (duration[0] == '\0') {
        word |= Q_ATTRIB_EXT_RELAX_DISPATCH_ON;
        word &= ~Q_ATTRIB_EXT_RELAX_DISPATCH_OFF;
    }
}

}  // namespace qattr

bool queueJobSizesAndDefrag(QueueSection &s) {
    if (queueSet(s, QK_HOSTLIMIT_PER_JOB) &&
        parseHostLimitPerJob(queueValue(s, QK_HOSTLIMIT_PER_JOB), s.q, s.fileName, *s.lineNum,
                             "do_Queues") == 0)
        zjqerrno = ZJQE_ERROR_98;
    if (queueSet(s, QK_JOB_SIZE_LIST)) {
        int r = parseJobSizeList(queueValue(s, QK_JOB_SIZE_LIST), s.q, s.fileName, *s.lineNum,
                                 "do_Queues");
        if (r < 0)
            return false;
        if (r == 0) {
            zjqerrno = ZJQE_ERROR_98;
        } else if (uniqIntArray(s.q->jobSizeList, &s.q->numJobSizeList)) {
            queueLog(s, LOG_WARNING,
                     "JOB_SIZE_LIST contains duplicate values; ignoring duplicates");
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    qattr::queueHostDefrag(s);
    addBinaryAttributesExt(s.fileName, *s.lineNum, s.q, &s.keys[s.numIndx + QK_DATA_TRANSFER],
                           Q_ATTRIB_EXT_DATA_TRANSFER, "DATA_TRANSFER");
    qattr::queueRelaxDispatchOrder(s);
    return true;
}
