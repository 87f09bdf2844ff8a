// Queue job-control and warning actions.
#include "batchlib/conf/queue_job_controls.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/signals.h"
#include "baselib/runtime/text.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Batch signal numbers of the suspensions TERMINATE_WHEN names; the signal
// map entry of signal -n is entry n.
struct JobCtlTerminateCause {
    const char *word;
    int entry;
};
const JobCtlTerminateCause kTerminateCauses[] = {
    {"USER", 4},
    {"LOAD", 5},
    {"WINDOW", 7},
    {"PREEMPT", 6},
};

const char *jobCtlSkipSpace(const char *p) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The three JOB_CONTROLS keywords and the action text each one sets.
char **jobControlSlot(queueInfoEnt *q, std::string_view word) {
    if (word == "SUSPEND")
        return &q->suspendActCmd;
    if (word == "RESUME")
        return &q->resumeActCmd;
    if (word == "TERMINATE")
        return &q->terminateActCmd;
    return nullptr;
}

// A malloc'd copy of n bytes of text; null with the failure logged and
// zjqerrno 55.
char *jobCtlCopyAction(const char *fname, const char *text, std::size_t n) {
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "malloc", static_cast<int>(n + 1));
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// strtol over [begin, end): true with *out when the whole range is one
// decimal number.
bool warnTimeNumber(const char *begin, const char *end, long *out) {
    char *stop = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &stop, 10);
    if (stop == begin || stop != end || errno == ERANGE)
        return false;
    *out = v;
    return true;
}

}  // namespace

int parseSigActCmd(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum,
                   const char *sectionText) {
    const char *const fname = "parseSigActCmd";
    const int line = lineNum != nullptr ? *lineNum : 0;
    const char *section = sectionText != nullptr ? sectionText : "";
    auto refuse = [&](const char *what, int code) {
        if (fileName != nullptr)
            logMessage(LOG_ERR, "%s:File %s %s at line %d: %s", fname, fileName, section, line,
                       what);
        zjqerrno = ZJQE_ERROR_98;
        return code;
    };
    const char *p = jobCtlSkipSpace(value != nullptr ? value : "");
    while (*p != '\0') {
        const char *word = p;
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)) && *p != ',' &&
               *p != '[' && *p != ']')
            ++p;
        if (p == word)
            return refuse("SUSPEND, RESUME or TERMINATE is missing", SIGACT_KEYWORD_MISSING);
        char **slot = jobControlSlot(q, std::string_view(word, p - word));
        if (slot == nullptr)
            return refuse("wrong KEYWORD", SIGACT_KEYWORD_UNKNOWN);
        p = jobCtlSkipSpace(p);
        if (*p != '[')
            return refuse("'[' is missing", SIGACT_OPEN_MISSING);
        const char *action = jobCtlSkipSpace(p + 1);
        const char *close = std::strchr(action, ']');
        if (close == nullptr)
            return refuse("']' is missing", SIGACT_CLOSE_MISSING);
        const std::size_t n = close - action;
        p = jobCtlSkipSpace(close + 1);
        if (n > static_cast<std::size_t>(JOB_CONTROL_ACTION_MAX)) {
            if (fileName != nullptr)
                logMessage(LOG_ERR,
                           "%s: File %s in section Queue ending at line %d:JOB_CONTROLS of the "
                           "queue <%s> is too long;the number of characters must be less than or "
                           "equal to %d; ignoring",
                           fname, fileName, line, q->queue != nullptr ? q->queue : "",
                           JOB_CONTROL_ACTION_MAX);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        const bool chkpnt = std::string_view(action, n) == "CHKPNT";
        if (chkpnt && slot == &q->resumeActCmd) {
            if (fileName != nullptr)
                logMessage(LOG_ERR, "%s: File %s %s at line %d: 'CHKPNT' is not valid in RESUME",
                           fname, fileName, section, line);
            zjqerrno = ZJQE_ERROR_98;
            return SIGACT_CHKPNT_RESUME;
        }
        char *copy =
            chkpnt ? jobCtlCopyAction(fname, "SIG_CHKPNT", 10) : jobCtlCopyAction(fname, action, n);
        if (copy == nullptr)
            return SIGACT_KEYWORD_MISSING;
        std::free(*slot);
        *slot = copy;
    }
    return 0;
}

int parseTerminateWhen(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum,
                       const char *sectionText) {
    const char *p = jobCtlSkipSpace(value != nullptr ? value : "");
    while (*p != '\0') {
        const char *word = p;
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        const std::string_view w(word, p - word);
        const JobCtlTerminateCause *cause = nullptr;
        for (const JobCtlTerminateCause &c : kTerminateCauses)
            if (w == c.word)
                cause = &c;
        if (cause == nullptr) {
            if (fileName != nullptr)
                logMessage(LOG_ERR, "%s:File %s %s at line %d: LOAD, WINDOW or PREEMPT is missing",
                           "parseSigActCmd", fileName, sectionText != nullptr ? sectionText : "",
                           lineNum != nullptr ? *lineNum : 0);
            zjqerrno = ZJQE_ERROR_98;
            return -1;
        }
        q->signalActions[cause->entry] = SIGNAL_MAP_TERMINATE;
        p = jobCtlSkipSpace(p);
    }
    return 0;
}

int parseWarnActCmd(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum) {
    const char *text = value != nullptr ? value : "";
    while (*text != '\0' && std::strchr(" \t\n\v\f\r", *text) != nullptr) ++text;
    char *copy = dupWarningAction(text);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseWarnActCmd", "malloc",
                   static_cast<int>(std::strlen(text) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (sigNameToNum(copy) < 0) {
        std::free(copy);
        logMessage(LOG_ERR,
                   "%s: File %s in section Queue at line %d: Value <%s> of %s is an invalid "
                   "signal; ignored.",
                   "parseWarnActCmd", fileName != nullptr ? fileName : "",
                   lineNum != nullptr ? *lineNum : 0, text, "JOB_WARN_ACTION");
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    std::free(q->jobWarningAction);
    q->jobWarningAction = copy;
    return 0;
}

int parseWarnPeriod(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum) {
    q->jobActionWarningTime = parseWarningTime(value);
    if (q->jobActionWarningTime >= 1)
        return 0;
    q->jobActionWarningTime = -1;
    logMessage(LOG_ERR,
               "%s: File %s in section Queue at line %d: Value <%s> of %s can't be converted to a "
               "positive integer between 1 and %d; ignored.",
               "parseWarnPeriod", fileName != nullptr ? fileName : "",
               lineNum != nullptr ? *lineNum : 0, value != nullptr ? value : "",
               "JOB_WARN_TIME_PERIOD", 35791394);
    zjqerrno = ZJQE_ERROR_98;
    return -1;
}

int parseWarningTime(const char *text) {
    constexpr long kMaxSeconds = 2147483647;
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0])))
        return -1;
    const char *end = text + std::strlen(text);
    const char *colon = mbStrChr(text, ':');
    long hours = 0;
    long minutes = 0;
    if (colon == nullptr) {
        if (!warnTimeNumber(text, end, &minutes) || minutes < 1 || minutes > kMaxSeconds / 60 - 1)
            return -1;
        return static_cast<int>(minutes * 60);
    }
    if (!warnTimeNumber(text, colon, &hours) || hours < 1 || hours > kMaxSeconds / 3600 - 1)
        return -1;
    if (!warnTimeNumber(colon + 1, end, &minutes) || minutes < 0 ||
        minutes >= (kMaxSeconds - hours * 3600) / 60)
        return -1;
    return static_cast<int>(hours * 3600 + minutes * 60);
}

char *dupWarningAction(const char *text) {
    if (text == nullptr)
        return nullptr;
    return strdup(std::strcmp(text, "CHKPNT") == 0 ? "SIG_CHKPNT" : text);
}

bool queueJobControls(QueueSection &s) {
    // A refused value drops the queue; an action that cannot be copied
    // (zjqerrno 55) ends the read.
    const char *section = "in section Queue ending";
    if (queueSet(s, QK_JOB_CONTROLS) &&
        parseSigActCmd(s.q, queueValue(s, QK_JOB_CONTROLS), s.fileName, s.lineNum, section) < 0) {
        if (zjqerrno != ZJQE_NO_MEM)
            zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (queueSet(s, QK_TERMINATE_WHEN) && parseTerminateWhen(s.q, queueValue(s, QK_TERMINATE_WHEN),
                                                             s.fileName, s.lineNum, section) < 0) {
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    return true;
}

bool queueWarningAction(QueueSection &s) {
    // A refused value leaves the default and the queue is kept.
    if (queueSet(s, QK_JOB_WARNING_ACTION) &&
        parseWarnActCmd(s.q, queueValue(s, QK_JOB_WARNING_ACTION), s.fileName, s.lineNum) < 0) {
        if (zjqerrno == ZJQE_NO_MEM)
            return false;
        zjqerrno = ZJQE_ERROR_98;
    }
    if (queueSet(s, QK_JOB_ACTION_WARNING_TIME) &&
        parseWarnPeriod(s.q, queueValue(s, QK_JOB_ACTION_WARNING_TIME), s.fileName, s.lineNum) < 0)
        zjqerrno = ZJQE_ERROR_98;
    return true;
}
