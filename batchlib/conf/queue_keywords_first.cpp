// Queue keywords of the first group: numbers, size limits, switches, shares
// and texts, and the helpers they share with other blocks.
#include "batchlib/conf/queue_keywords_first.h"

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/conf/time_window.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/exit_values.h"
#include "batchlib/conf/live_messages.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/queue_limits.h"
#include "batchlib/conf/queue_reserve.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/share_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

// Bits of the queue attribute word set here.
constexpr int kQAttrExclusive = 0x1;
constexpr int kQAttrFairshare = 0x4;
constexpr int kQAttrPreemptive = 0x8;
constexpr int kQAttrPreemptable = 0x40;
constexpr int kQAttrBackfill = 0x80;
constexpr int kQAttrNoInteractive = 0x800;
constexpr int kQAttrOnlyInteractive = 0x1000;
constexpr int kQAttrIgnoreDeadline = 0x4000;
constexpr int kQAttrCheckpoint = 0x8000;
constexpr int kQAttrRerunnable = 0x10000;
constexpr int kQAttrEnqueInteractiveAhead = 0x80000;
// Bit of the word after it: fairshare without a share list of its own.
constexpr int kQAttr2DefaultShares = 0x40;

bool qkBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool qkIs(const char *value, const char *a, const char *b = nullptr) {
    return strcasecmp(value, a) == 0 || (b != nullptr && strcasecmp(value, b) == 0);
}

// The words of a text, split at blanks.
std::vector<std::string> qkWords(const char *text) {
    std::vector<std::string> words;
    const char *p = text != nullptr ? text : "";
    for (;;) {
        while (*p != '\0' && qkBlank(*p)) p++;
        if (*p == '\0')
            return words;
        const char *start = p;
        while (*p != '\0' && !qkBlank(*p)) p++;
        words.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

// Replaces *member by a copy of text; false after logging the memory failure.
bool qkCopy(const char *text, std::size_t length, char **member) {
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr)
        return queueMemFail("malloc", length + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    std::free(*member);
    *member = copy;
    return true;
}

bool qkCopy(const char *text, char **member) {
    return qkCopy(text, std::strlen(text), member);
}

const char *qkQueueName(const QueueSection &s) {
    return s.q->queue != nullptr ? s.q->queue : "";
}

// An integer keyword: accepted strictly between lower and upper, else the
// message (one %s, and %d as 2147483646 where the message names it).
struct QkIntRow {
    QueueKeyIndex key;
    int queueInfoEnt::*member;
    int upper;
    int lower;
    const char *message;
    bool namesBound;
};

void qkReadInt(QueueSection &s, const QkIntRow &row) {
    if (!queueSet(s, row.key))
        return;
    const char *value = queueValue(s, row.key);
    const int n = strToIntInRange(value, row.upper, row.lower);
    s.q->*row.member = n;
    if (n != INT_MAX)
        return;
    if (row.namesBound)
        queueLog(s, LOG_ERR, row.message, value, INT_MAX - 1);
    else
        queueLog(s, LOG_ERR, row.message, value);
    zjqerrno = ZJQE_ERROR_98;
}

const QkIntRow kQkUjobLimit{QK_UJOB_LIMIT,
                            &queueInfoEnt::userJobLimit,
                            INT_MAX,
                            -1,
                            "UJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored",
                            true};
const QkIntRow kQkQjobLimit{QK_QJOB_LIMIT,
                            &queueInfoEnt::maxJobs,
                            INT_MAX,
                            -1,
                            "QJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored",
                            true};
const QkIntRow kQkHjobLimit{QK_HJOB_LIMIT,
                            &queueInfoEnt::hostJobLimit,
                            INT_MAX,
                            -1,
                            "HJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored",
                            true};
const QkIntRow kQkJobOverrun{
    QK_JOB_OVERRUN,
    &queueInfoEnt::overRunLimit,
    INT_MAX,
    0,
    "JOB_OVERRUN value <%s> is not a positive integer between 1 and %d; ignored",
    true};
const QkIntRow kQkJobUnderrun{
    QK_JOB_UNDERRUN,
    &queueInfoEnt::underRunLimit,
    INT_MAX,
    0,
    "JOB_UNDERRUN value <%s> is not a positive integer between 1 and %d; ignored",
    true};
const QkIntRow kQkSchedDelay{QK_NEW_JOB_SCHED_DELAY,
                             &queueInfoEnt::schedDelay,
                             INT_MAX,
                             -1,
                             "NEW_JOB_SCHED_DELAY value <%s> is not an integer greater than -1; "
                             "ignored",
                             false};
const QkIntRow kQkMig{QK_MIG,
                      &queueInfoEnt::mig,
                      35791394,
                      -1,
                      "Invalid value <%s> for MIG; no MIG threshold is assumed",
                      false};

// A 64-bit size limit into its maximum slot.
struct QkLimitRow {
    QueueKeyIndex key;
    int slot;
    std::int64_t lower;
    const char *message;
};

const QkLimitRow kQkSizeLimits[] = {
    {QK_FILELIMIT, ZQV_RLIMIT_FSIZE, 0,
     "FILELIMIT value <%s> is not an integer between 0 and %lld; ignored"},
    {QK_STACKLIMIT, ZQV_RLIMIT_STACK, 0,
     "STACKLIMIT value <%s> is not an integer between 0 and %lld; ignored"},
    {QK_CORELIMIT, ZQV_RLIMIT_CORE, -1,
     "CORELIMIT value <%s> is not an integer between -1 and %lld; ignored"},
    {QK_SWAPLIMIT, ZQV_RLIMIT_SWAP, 0,
     "SWAPLIMIT value <%s> is not an integer between 0 and %lld; ignored"},
};

void qkReadSizeLimit(QueueSection &s, const QkLimitRow &row) {
    if (!queueSet(s, row.key))
        return;
    const char *value = queueValue(s, row.key);
    const std::int64_t n = strToInt64InRange(value, INT64_MAX, row.lower);
    s.q->maxLimits64[row.slot] = n;
    if (n != INT64_MAX)
        return;
    queueLog(s, LOG_ERR, row.message, value, static_cast<long long>(INT64_MAX));
    zjqerrno = ZJQE_ERROR_98;
}

// A time window keyword into its member.
void qkReadWindow(QueueSection &s, QueueKeyIndex key, char **member) {
    if (!queueSet(s, key))
        return;
    std::free(*member);
    *member = validWindow(queueValue(s, key), s.fileName, s.lineNum, "Queue");
    if (qwzerrno == 68) {
        qwzerrno = 0;
        zjqerrno = ZJQE_ERROR_98;
    }
}

// "infinit" or an integer from 0 to 2147483646; INT_MAX when refused.
int qkBacklog(const char *value, bool *ok) {
    if (strcasecmp(value, "infinit") == 0) {
        *ok = true;
        return INT_MAX;
    }
    const int n = strToIntInRange(value, INT_MAX, -1);
    *ok = n != INT_MAX;
    return n;
}

bool qkHasSndJobsTo(const QueueSection &s) {
    return s.q->sndJobsTo != nullptr && s.q->sndJobsTo[0] != '\0';
}

// FAIRSHARE's own check.  On acceptance *shares is the inner share list (a
// new text); the attribute bit is set.
bool qkFairshareValue(QueueSection &s, char **shares) {
    const char *value = queueValue(s, QK_FAIRSHARE);
    const char *found = std::strstr(value, "USER_SHARES");
    if (found == nullptr) {
        queueLog(s, LOG_ERR, "No USER_SHARES defined in FAIRSHARE parameter; ignoring FAIRSHARE");
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    for (const char *p = value; p < found; p++) {
        if (!qkBlank(*p)) {
            queueLog(s, LOG_ERR,
                     "USER_SHARES must follow the equal sign after keyword FAIRSHARE; ignoring "
                     "<%s>",
                     "FAIRSHARE");
            zjqerrno = ZJQE_ERROR_98;
            return true;
        }
    }
    if (hpartTableCount() > 0) {
        queueLog(s, LOG_ERR,
                 "Fairshare policy cannot be specified when a host partition is defined in the "
                 "system; ignoring <%s>",
                 "FAIRSHARE");
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    int code = 1;
    if (LiC_checkQueueFairShare(found, nullptr, &code) == 1) {
        char *text = nullptr;
        if (!qkCopy(found, &text))
            return false;
        s.q->queueAttributes |= kQAttrFairshare;
        if (stripUserSharesBrackets(&text) == 0) {
            std::free(text);
            text = nullptr;
        }
        *shares = text;
        return true;
    }
    static const struct {
        int code;
        const char *message;
    } refusals[] = {
        {-1, "<%s> in FAIRSHARE parameter doesn't have '[' at beginning; ignoring FAIRSHARE"},
        {-2, "<%s> in FAIRSHARE parameter syntax error; ignoring FAIRSHARE"},
        {-3, "<%s> in FAIRSHARE parameter user share must in square brackets; ignoring FAIRSHARE"},
        {-4,
         "<%s> in FAIRSHARE parameter doesn't have the correct pairs of square brackets; "
         "ignoring FAIRSHARE"},
    };
    for (const auto &r : refusals)
        if (r.code == code)
            queueLog(s, LOG_ERR, r.message, found);
    zjqerrno = ZJQE_ERROR_98;
    return true;
}

// The share list of a fairshare queue into USER_SHARES, "[owner, n] " per
// owner.  False when memory ran out.
bool qkParseQueueShares(QueueSection &s, char *stripped) {
    const char *fairshare = queueValue(s, QK_FAIRSHARE);
    const char *text = nullptr;
    if (stripped != nullptr)
        text = stripped;
    else if (fairshare != nullptr && std::strstr(fairshare, "USER_SHARES") != nullptr)
        text = std::strstr(fairshare, "USER_SHARES");
    else
        text = queueValue(s, QK_USER_SHARES);
    logMessage(LOG_DEBUG, "%s: parsing Fairshare String: %s", s.fileName,
               text != nullptr ? text : "");
    defaultSharesUsed = 0;
    char **names = nullptr;
    int *shares = nullptr;
    const int n = zjq_parseShares(text, s.fileName, s.lineNum, &names, &shares,
                                  " in section Queue ending", nullptr, s.options);
    if (n < 0 && zjqerrno == ZJQE_NO_MEM)
        return false;
    bool ok = true;
    if (n <= 0) {
        // A parse that failed without running out of memory gave no list
        // either.
        queueLog(s, LOG_ERR, "no valid USER_SHARES defined; ignoring FAIRSHARE");
        zjqerrno = ZJQE_ERROR_98;
        s.q->queueAttributes &= ~kQAttrFairshare;
    } else {
        std::string list;
        for (int i = 0; i < n; i++)
            list += "[" + std::string(names[i]) + ", " + std::to_string(shares[i]) + "] ";
        ok = qkCopy(list.c_str(), &s.q->userShares);
        if (ok)
            logMessage(LOG_DEBUG, "%s: queue.userShares = %s", s.fileName, s.q->userShares);
    }
    for (int i = 0; names != nullptr && i < n; i++) std::free(names[i]);
    std::free(names);
    std::free(shares);
    if (ok && defaultSharesUsed != 0)
        s.q->queueAttributes2 |= kQAttr2DefaultShares;
    return ok;
}

}  // namespace

void convCustomizedUnit4ConfLimit(sectKey *keys, const confLimitUnit *units, int count) {
    for (int r = count - 1; r >= 0; r--) {
        const int index = findKeyIndex(keys, units[r].keyword);
        if (index < 0 || keys[index].value == nullptr)
            continue;
        char *value = keys[index].value;
        if ((logClassMask & LC_TRACE) != 0)
            logMessage(LOG_DEBUG, "%s: original LIMIT: %s", "convCustomizedUnit4ConfLimit", value);
        std::string out;
        const char *p = value;
        while (*p != '\0') {
            if (qkBlank(*p)) {
                out += *p++;
                continue;
            }
            const char *start = p;
            while (*p != '\0' && !qkBlank(*p)) p++;
            const std::string word(start, static_cast<std::size_t>(p - start));
            std::size_t digits = word[0] == '-' || word[0] == '+' ? 1 : 0;
            bool plain = digits < word.size();
            for (std::size_t i = digits; i < word.size(); i++)
                plain = plain && word[i] >= '0' && word[i] <= '9';
            const std::int64_t converted =
                plain ? -1 : convUnitString2Int(word.c_str(), units[r].unit);
            out += converted >= 0 ? std::to_string(converted) : word;
        }
        auto *rewritten = static_cast<char *>(std::calloc(out.size() + 1, 1));
        if (rewritten == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "convCustomizedUnit4ConfLimit", "calloc");
            return;
        }
        std::memcpy(rewritten, out.data(), out.size());
        std::free(keys[index].value);
        keys[index].value = rewritten;
        if ((logClassMask & LC_TRACE) != 0)
            logMessage(LOG_DEBUG, "%s: converted LIMIT: %s", "convCustomizedUnit4ConfLimit",
                       rewritten);
    }
}

int parseKeyBracketList(const char *text, kvsList *list, const char **error) {
    *list = kvsList{};
    if (text == nullptr) {
        *error = "function called with null input";
        return -1;
    }
    if (std::strchr(text, ']') == nullptr) {
        *error = "no section found";
        return -1;
    }
    auto trim = [](const char *from, const char *to) {
        while (from < to && qkBlank(*from)) from++;
        while (to > from && qkBlank(to[-1])) to--;
        return std::string(from, static_cast<std::size_t>(to - from));
    };
    std::vector<std::pair<std::string, std::string>> sections;
    const char *keyStart = text;
    const char *valueStart = nullptr;
    std::string key;
    const char *p = text;
    for (; *p != '\0'; p++) {
        if (*p == '[') {
            if (valueStart != nullptr) {
                *error = "mismatching brackets";
                return -1;
            }
            key = trim(keyStart, p);
            if (key.empty()) {
                *error = "expression contains a section without a key";
                return -1;
            }
            valueStart = p + 1;
        } else if (*p == ']') {
            if (valueStart == nullptr) {
                *error = "mismatching brackets";
                return -1;
            }
            sections.emplace_back(key, trim(valueStart, p));
            valueStart = nullptr;
            keyStart = p + 1;
        }
    }
    if (valueStart != nullptr) {
        *error = "mismatching brackets";
        return -1;
    }
    if (!trim(keyStart, p).empty()) {
        *error = "characters appear after the final ']'";
        return -1;
    }
    auto *pairs = static_cast<keyVal *>(std::calloc(sections.size(), sizeof(keyVal)));
    if (pairs == nullptr) {
        *error = "memory allocation failed";
        return -1;
    }
    list->kvs = pairs;
    for (const auto &[k, v] : sections) {
        keyVal &pair = pairs[list->numkvs];
        pair.key = putstr_(k.c_str());
        pair.value = putstr_(v.c_str());
        list->numkvs++;
        if (pair.key == nullptr || pair.value == nullptr) {
            kvsFree(list);
            *error = "memory allocation failed";
            return -1;
        }
    }
    return 0;
}

int parsePamCreds(const char *value, int *mode, int *bits) {
    *mode = -1;
    *bits = 0;
    if (value == nullptr)
        return -1;
    if (qkIs(value, "y", "yes")) {
        *mode = 1;
        *bits = 0x1;
        return 0;
    }
    if (qkIs(value, "n", "no")) {
        *mode = 0;
        return 0;
    }
    const std::vector<std::string> words = qkWords(value);
    int found = 0;
    for (const std::string &word : words) {
        const int bit = qkIs(word.c_str(), "limits")    ? 0x2
                        : qkIs(word.c_str(), "session") ? 0x4
                                                        : 0;
        if (bit == 0 || (found & bit) != 0)
            return -1;
        found |= bit;
    }
    if (found == 0)
        return -1;
    *mode = (found & 0x2) != 0 ? 1 : -1;
    *bits = found;
    return 0;
}

bool parseRequeueExitValues(queueInfoEnt *q, const char *value, const char *fileName,
                            const int *lineNum) {
    char *normal = nullptr;
    const int rc =
        requeueEValuesCheck(&normal, value, fileName, q->queue, *lineNum, EXIT_CALLER_QUEUE);
    std::free(q->requeueEValues);
    q->requeueEValues = normal;
    return rc != -1;
}

bool queueFirstNumbers(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (!queueSet(s, QK_PRIORITY)) {
        q->priority = 1;
    } else {
        const char *value = queueValue(s, QK_PRIORITY);
        q->priority = strToIntInRange(value, INT_MAX, 0);
        if (q->priority == INT_MAX) {
            queueLog(s, LOG_ERR,
                     "Priority value <%s> is not a positive integer between 1 and %d; ignored",
                     value, INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (queueSet(s, QK_NICE)) {
        const char *value = queueValue(s, QK_NICE);
        const int nice = strToIntInRange(value, 32767, -32767);
        if (nice == INT_MAX) {
            queueLog(s, LOG_ERR, "Nice value <%s> must be an integer; ignored", value);
            zjqerrno = ZJQE_ERROR_98;
            q->nice = 32767;
        } else {
            q->nice = static_cast<short>(nice);
        }
    }
    qkReadInt(s, kQkUjobLimit);
    if (queueSet(s, QK_PJOB_LIMIT)) {
        // From 0 up to, not including, 2^31.
        const char *value = queueValue(s, QK_PJOB_LIMIT);
        const float limit = strToFloatInRange(value, 2147483648.0f, -1.0f);
        if (limit == 2147483648.0f || limit < 0.0f) {
            queueLog(s, LOG_ERR,
                     "PJOB_LIMIT value <%s> is not a positive float number between 0 and %f; "
                     "ignored",
                     value, 2147483648.0);
            zjqerrno = ZJQE_ERROR_98;
            q->procJobLimit = 2147483648.0f;
        } else {
            q->procJobLimit = limit;
        }
    }
    qkReadInt(s, kQkQjobLimit);
    qkReadInt(s, kQkHjobLimit);
    qkReadInt(s, kQkJobOverrun);
    qkReadInt(s, kQkJobUnderrun);
    if (queueSet(s, QK_JOB_IDLE)) {
        const char *value = queueValue(s, QK_JOB_IDLE);
        q->idleFactor = strToFloatInRange(value, 1.0f, 0.0f);
        if (q->idleFactor == 2147483648.0f) {
            queueLog(s, LOG_ERR,
                     "JOB_IDLE value <%s> is not a positive float between 0 and %d; ignored", value,
                     1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    qkReadWindow(s, QK_RUN_WINDOW, &q->runWindow);
    qkReadWindow(s, QK_DISPATCH_WINDOW, &q->dispatchWindow);
    return true;
}

bool queueSizeLimits(QueueSection &s) {
    const int unit = limitUnit > 0 ? limitUnit : 1;
    const confLimitUnit units[] = {{"FILELIMIT", 1},    {"DATALIMIT", unit}, {"STACKLIMIT", unit},
                                   {"CORELIMIT", unit}, {"MEMLIMIT", unit},  {"SWAPLIMIT", unit}};
    convCustomizedUnit4ConfLimit(s.keys, units, static_cast<int>(std::size(units)));
    queueInfoEnt *q = s.q;
    auto pair = [&](QueueKeyIndex key, int slot) {
        if (queueSet(s, key))
            parseDefaultMaxLimit(&s.keys[s.numIndx + key], &q->defaultLimits64[slot],
                                 &q->maxLimits64[slot], s.fileName, *s.lineNum, "do_Queues");
    };
    qkReadSizeLimit(s, kQkSizeLimits[0]);
    pair(QK_DATALIMIT, ZQV_RLIMIT_DATA);
    qkReadSizeLimit(s, kQkSizeLimits[1]);
    qkReadSizeLimit(s, kQkSizeLimits[2]);
    pair(QK_MEMLIMIT, ZQV_RLIMIT_RSS);
    qkReadSizeLimit(s, kQkSizeLimits[3]);
    pair(QK_PROCESSLIMIT, ZQV_RLIMIT_PROCESS);
    const char *tasks = nullptr;
    if (queueSet(s, QK_PROCLIMIT) && !queueGiven(s, QK_TASKLIMIT)) {
        queueLog(s, LOG_INFO, "PROCLIMIT is obsolete, please use TASKLIMIT instead");
        tasks = queueValue(s, QK_PROCLIMIT);
    } else if (queueSet(s, QK_TASKLIMIT)) {
        tasks = queueValue(s, QK_TASKLIMIT);
    }
    if (tasks != nullptr && parseTaskLimit(tasks, q, s.fileName, *s.lineNum, "do_Queues") == 0)
        zjqerrno = ZJQE_ERROR_98;
    return true;
}

// CHKPNT: the checkpoint directory and its period in minutes.
static bool qkCheckpoint(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_CHKPNT)) {
        const char *value = queueValue(s, QK_CHKPNT);
        const std::vector<std::string> words = qkWords(value);
        const std::string dir = words.empty() ? "" : words[0];
        const long long minutes =
            words.size() > 1 ? std::strtoll(words[1].c_str(), nullptr, 10) : 0;
        if (dir.size() >= 4001) {
            queueLog(s, LOG_ERR, "CHKPNT of the queue <%s> is too long <%s>; ignoring",
                     qkQueueName(s), value);
            zjqerrno = ZJQE_ERROR_98;
        } else if (minutes < 0) {
            queueLog(s, LOG_ERR, " options for CHKPNT of the queue <%s> is invalid ; ignoring",
                     qkQueueName(s));
            logMessage(LOG_ERR, "%s: invalid checkpoint period", "do_Queues");
            zjqerrno = ZJQE_ERROR_98;
            return false;
        } else {
            if (!qkCopy(dir.c_str(), &q->chkpnt))
                return false;
            q->queueAttributes |= kQAttrCheckpoint;
            const long long seconds = minutes * 60;
            q->chkpntPeriod = seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds);
        }
    }
    return true;
}

// RERUNNABLE, USE_PAM_CREDS, EXCLUSIVE and the yes/no attributes, with the obsolete keys.
static void qkRerunAndBinaries(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueGiven(s, QK_RERUNNABLE)) {
        const char *value = queueValue(s, QK_RERUNNABLE);
        if (qkIs(value, "y", "yes")) {
            q->queueAttributes |= kQAttrRerunnable;
        } else {
            q->queueAttributes &= ~kQAttrRerunnable;
            if (!qkIs(value, "n", "no")) {
                queueLog(s, LOG_ERR,
                         " options for RERUNNABLE of the queue <%s> is not y|yes|n|no; ignoring",
                         qkQueueName(s));
                zjqerrno = ZJQE_ERROR_98;
            }
        }
    }
    if (queueGiven(s, QK_USE_PAM_CREDS) &&
        parsePamCreds(queueValue(s, QK_USE_PAM_CREDS), &q->usePamCreds, &q->usePamCreds2) != 0) {
        queueLog(s, LOG_ERR,
                 " options for USE_PAM_CREDS of the queue <%s> is not "
                 "y|yes|n|no|[limits] [session]; ignoring",
                 qkQueueName(s));
        zjqerrno = ZJQE_ERROR_98;
    }
    checkCU_exclusive(s.fileName, s.lineNum, reinterpret_cast<unsigned *>(&q->queueAttributes),
                      &q->exclusiveCuLevel, &q->exclusiveCuType, &s.keys[s.numIndx + QK_EXCLUSIVE],
                      kQAttrExclusive, "EXCLUSIVE");
    auto binary = [&](QueueKeyIndex key, int bit) {
        if (queueGiven(s, key))
            addBinaryAttributes(s.fileName, *s.lineNum, q, &s.keys[s.numIndx + key],
                                static_cast<unsigned>(bit), kQueueKeyNames[key]);
    };
    binary(QK_BACKFILL, kQAttrBackfill);
    binary(QK_IGNORE_DEADLINE, kQAttrIgnoreDeadline);
    if (queueGiven(s, QK_EXCL_RMTJOB)) {
        queueLog(s, LOG_ERR, "EXCL_RMTJOB is obsolete. This parameter will be ignored.");
        zjqerrno = ZJQE_ERROR_98;
    }
    binary(QK_ENQUE_INTERACTIVE_AHEAD, kQAttrEnqueInteractiveAhead);
    if (queueGiven(s, QK_QLK_FAST_SCHEDULE)) {
        queueLog(s, LOG_ERR, "QLK_FAST_SCHEDULE is obsolete. This parameter will be ignored.");
        zjqerrno = ZJQE_ERROR_98;
    }
}

// IMPT_JOBBKLG and IMPT_TASKBKLG (IMPT_SLOTBKLG is taken as the latter).
static void qkImportBacklogs(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_IMPT_JOBBKLG)) {
        const char *value = queueValue(s, QK_IMPT_JOBBKLG);
        bool ok = false;
        q->imptJobBklg = qkBacklog(value, &ok);
        if (!ok) {
            queueLog(s, LOG_ERR,
                     "IMPT_JOBBKLG value <%s> is not an integer greater than -1; ignored", value);
            q->imptJobBklg = -1;
            zjqerrno = ZJQE_ERROR_98;
        } else if (!queueGiven(s, QK_RCVJOBS_FROM)) {
            queueLog(s, LOG_ERR,
                     "IMPT_JOBBKLG value <%s> does not apply to a local or sent queue; ignored",
                     value);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (queueSet(s, QK_IMPT_SLOTBKLG)) {
        queueLog(s, LOG_INFO,
                 "IMPT_SLOTBKLG is obsolete. Please use IMPT_TASKBKLG. IMPT_SLOTBKLG is taken as "
                 "IMPT_TASKBKLG.");
        sectKey &slot = s.keys[s.numIndx + QK_IMPT_SLOTBKLG];
        sectKey &task = s.keys[s.numIndx + QK_IMPT_TASKBKLG];
        std::free(task.value);
        task.value = slot.value;
        slot.value = nullptr;
    }
    if (queueSet(s, QK_IMPT_TASKBKLG)) {
        const char *value = queueValue(s, QK_IMPT_TASKBKLG);
        bool ok = false;
        const int n = qkBacklog(value, &ok);
        if (!ok) {
            queueLog(s, LOG_ERR,
                     "Value <%s> of IMPT_TASKBKLG is not an integer between 0 and %d. Line ignored",
                     value, INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        } else {
            q->imptTaskBklg = n;
            if (!queueGiven(s, QK_RCVJOBS_FROM)) {
                queueLog(s, LOG_ERR,
                         "IMPT_TASKBKLG must be set on a receive queue. IMPT_TASKBKLG value <%s> "
                         "cannot apply to a local or send queue. Line ignored.",
                         value);
                zjqerrno = ZJQE_ERROR_98;
            }
        }
    }
}

// INTERACTIVE and JOB_ACCEPT_INTERVAL (a number with an optional s or m unit).
static void qkInteractiveAndAcceptInterval(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueGiven(s, QK_INTERACTIVE)) {
        const char *value = queueValue(s, QK_INTERACTIVE);
        if (qkIs(value, "n", "no")) {
            q->queueAttributes |= kQAttrNoInteractive;
        } else if (qkIs(value, "only")) {
            q->queueAttributes |= kQAttrOnlyInteractive;
        } else if (!qkIs(value, "y", "yes")) {
            queueLog(s, LOG_ERR,
                     "INTERACTIVE value <%s> is not one of 'Y', 'y', 'N', 'n' or 'ONLY'; ignored",
                     value);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (queueSet(s, QK_JOB_ACCEPT_INTERVAL)) {
        const char *value = queueValue(s, QK_JOB_ACCEPT_INTERVAL);
        int n = strToIntInRange(value, INT_MAX, -1);
        if (n == INT_MAX) {
            std::string number(value);
            const char unitChar = number.back();
            number.pop_back();
            const int unit = unitChar == 's' || unitChar == 'S'   ? 1
                             : unitChar == 'm' || unitChar == 'M' ? 2
                                                                  : 0;
            if (unit != 0) {
                n = strToIntInRange(number.c_str(), INT_MAX, -1);
                if (n != INT_MAX)
                    q->acceptIntervalUnit = unit;
            }
        }
        q->acceptInterval = n;
        if (n == INT_MAX) {
            queueLog(s, LOG_ERR,
                     "Incorrect JOB_ACCEPT_INTERVAL value <%s>. JOB_ACCEPT_INTERVAL must be an "
                     "integer between 0 and %d. Optional interval units are S|s|M|m. Ignored.",
                     value, INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
}

// POLICIES: each word sets one queue attribute.
static void qkPolicies(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueGiven(s, QK_POLICIES)) {
        for (const std::string &word : qkWords(queueValue(s, QK_POLICIES))) {
            const char *w = word.c_str();
            if (qkIs(w, "FAIRSHARE")) {
                if (hpartTableCount() > 0) {
                    queueLog(s, LOG_ERR,
                             "Fairshare policy cannot be specified when a host partition is "
                             "defined in the system; ignoring <%s>",
                             w);
                    zjqerrno = ZJQE_ERROR_98;
                } else {
                    q->queueAttributes |= kQAttrFairshare;
                }
            } else if (qkIs(w, "PREEMPTIVE")) {
                q->queueAttributes |= kQAttrPreemptive;
            } else if (qkIs(w, "PREEMPTABLE")) {
                q->queueAttributes |= kQAttrPreemptable;
            } else if (qkIs(w, "EXCLUSIVE")) {
                q->queueAttributes |= kQAttrExclusive;
            } else {
                queueLog(s, LOG_ERR, "POLICIES value <%s> unrecognizable; ignored", w);
                zjqerrno = ZJQE_ERROR_98;
            }
        }
    }
}

// FAIRSHARE shares, read only when the fairshare policy is on.
static bool qkShares(QueueSection &s) {
    queueInfoEnt *q = s.q;
    char *stripped = nullptr;
    if (queueGiven(s, QK_FAIRSHARE) && !qkFairshareValue(s, &stripped))
        return false;
    bool ok = true;
    if ((q->queueAttributes & kQAttrFairshare) != 0) {
        ok = qkParseQueueShares(s, stripped);
    } else if (queueGiven(s, QK_USER_SHARES)) {
        queueLog(s, LOG_ERR, "Fairshare policy is not defined; ignoring <%s>", "USER_SHARES");
        zjqerrno = ZJQE_ERROR_98;
    }
    std::free(stripped);
    return ok;
}

bool queueSwitchesAndShares(QueueSection &s) {
    if (!qkCheckpoint(s))
        return false;
    qkRerunAndBinaries(s);
    qkImportBacklogs(s);
    qkInteractiveAndAcceptInterval(s);
    qkReadInt(s, kQkSchedDelay);
    qkPolicies(s);
    return qkShares(s);
}

bool queueRemoteTimesAndTexts(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_MAX_RSCHED_TIME)) {
        const char *value = queueValue(s, QK_MAX_RSCHED_TIME);
        if (!qkHasSndJobsTo(s)) {
            queueLog(s, LOG_ERR,
                     "MAX_RSCHED_TIME cannot be specified for a queue without SNDJOBS_TO; ignored");
            zjqerrno = ZJQE_ERROR_98;
        } else {
            const std::vector<std::string> words = qkWords(value);
            bool ok = !words.empty() && words.size() <= 2;
            int numbers[2] = {0, -1};
            for (std::size_t i = 0; ok && i < words.size(); i++) {
                // A word longer than a number can be is refused like any bad word.
                if (words[i].size() > 15) {
                    ok = false;
                    break;
                }
                numbers[i] = qkBacklog(words[i].c_str(), &ok);
                if (ok && numbers[i] == 0)
                    ok = false;
            }
            if (ok) {
                q->maxRschedTime = numbers[0];
                q->maxRschedTime2 = words.size() > 1 ? numbers[1] : q->maxRschedTime2;
            } else {
                queueLog(s, LOG_ERR, "Invalid value <%s> for MAX_RSCHED_TIME;ignoring", value);
                q->maxRschedTime = 0;
                q->maxRschedTime2 = -1;
                zjqerrno = ZJQE_ERROR_98;
            }
        }
    }
    if (queueGiven(s, QK_ABS_CLUSTER_PREFERENCE)) {
        const char *value = queueValue(s, QK_ABS_CLUSTER_PREFERENCE);
        const bool yes = qkIs(value, "y", "yes");
        const bool no = qkIs(value, "n", "no");
        if (!yes && !no) {
            queueLog(s, LOG_ERR,
                     " options for ABS_CLUSTER_PREFERENCE of the queue <%s> is not y|yes|n|no; "
                     "ignoring",
                     qkQueueName(s));
            q->absClusterPreference = -1;
            zjqerrno = ZJQE_ERROR_98;
        } else if (!qkHasSndJobsTo(s)) {
            queueLog(s, LOG_ERR,
                     "ABS_CLUSTER_PREFERENCE cannot be specified for a queue without SNDJOBS_TO; "
                     "ignored");
            q->absClusterPreference = -1;
            zjqerrno = ZJQE_ERROR_98;
        } else {
            q->absClusterPreference = yes ? 1 : 0;
        }
    }
    if (queueGiven(s, QK_DESCRIPTION)) {
        const char *value = queueValue(s, QK_DESCRIPTION);
        std::size_t length = std::strlen(value);
        if (length > 5120) {
            queueLog(s, LOG_ERR, "Too many characters in DESCRIPTION of the queue; truncated");
            zjqerrno = ZJQE_ERROR_98;
            length = 5119;
        }
        if (!qkCopy(value, length, &q->description))
            return false;
    }
    qkReadInt(s, kQkMig);
    return true;
}

bool queueCommandsAndConds(QueueSection &s) {
    queueInfoEnt *q = s.q;
    const struct {
        QueueKeyIndex key;
        char *queueInfoEnt::*member;
        const char *message;
    } commands[] = {
        {QK_PRE_EXEC, &queueInfoEnt::preCmd,
         "PRE_EXEC of the queue <%s> is too long <%s>; ignoring"},
        {QK_POST_EXEC, &queueInfoEnt::postCmd,
         "POST_EXEC of the queue <%s> is too long <%s>; ignoring"},
        {QK_HOST_PRE_EXEC, &queueInfoEnt::hostPreExec,
         "HOST_PRE_EXEC of the queue <%s> is too long <%s>; ignoring"},
        {QK_HOST_POST_EXEC, &queueInfoEnt::hostPostExec,
         "HOST_POST_EXEC of the queue <%s> is too long <%s>; ignoring"},
    };
    for (const auto &c : commands) {
        if (!queueSet(s, c.key))
            continue;
        const char *value = queueValue(s, c.key);
        if (std::strlen(value) < 4095) {
            if (!qkCopy(value, &(q->*c.member)))
                return false;
        } else {
            queueLog(s, LOG_ERR, c.message, qkQueueName(s), value);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (queueSet(s, QK_REQUEUE_EXIT_VALUES)) {
        const char *value = queueValue(s, QK_REQUEUE_EXIT_VALUES);
        if (std::strlen(value) < 512) {
            if (!parseRequeueExitValues(q, value, s.fileName, s.lineNum) && zjqerrno == ZJQE_NO_MEM)
                return false;
        } else {
            queueLog(s, LOG_ERR,
                     "REQUEUE_EXIT_VALUES  of the queue <%s> is too long <%s>; ignoring",
                     qkQueueName(s), value);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    // A requirement text with its sizes rewritten into the configured unit.
    auto requirement = [&](QueueKeyIndex key, char **member, bool trim) {
        char *text = nullptr;
        if (!qkCopy(queueValue(s, key), &text))
            return false;
        convertCusValInResreq(&text);
        const char *from = text;
        std::size_t length = std::strlen(text);
        if (trim) {
            while (*from != '\0' && qkBlank(*from)) {
                from++;
                length--;
            }
            while (length > 0 && qkBlank(from[length - 1])) length--;
        }
        const bool ok = qkCopy(from, length, member);
        std::free(text);
        return ok;
    };
    if (queueSet(s, QK_RES_REQ) && !requirement(QK_RES_REQ, &q->resReq, true))
        return false;
    if (queueSet(s, QK_SLOT_RESERVE)) {
        if (queueSet(s, QK_RESOURCE_RESERVE)) {
            queueLog(s, LOG_ERR, "RESOURCE_RESERVE has been specified; ignoring SLOT_RESERVE");
            zjqerrno = ZJQE_ERROR_98;
        } else {
            getReserve(&s.keys[s.numIndx + QK_SLOT_RESERVE], q, s.fileName, *s.lineNum);
        }
    }
    if (queueSet(s, QK_RESOURCE_RESERVE))
        getReserve(&s.keys[s.numIndx + QK_RESOURCE_RESERVE], q, s.fileName, *s.lineNum);
    if (queueSet(s, QK_RESUME_COND) && !requirement(QK_RESUME_COND, &q->resumeCond, false))
        return false;
    if (queueSet(s, QK_STOP_COND) && !requirement(QK_STOP_COND, &q->stopCond, false))
        return false;
    if (queueSet(s, QK_JOB_STARTER) && !qkCopy(queueValue(s, QK_JOB_STARTER), &q->jobStarter))
        return false;
    return true;
}
