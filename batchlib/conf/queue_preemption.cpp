// Queue preemption lists.
#include "batchlib/conf/queue_preemption.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Neither keyword is contained in the other, so a strstr search for one cannot stop at the other.
// The search respects case.
const char *const kPreemptiveWord = "PREEMPTIVE";
const char *const kPreemptableWord = "PREEMPTABLE";

// strchr also finds the terminating zero of its set, so without the first test the end of a text
// would count as a blank and the skipping loops would run past it.
bool isPreemptBlank(char c) {
    return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr;
}

// Name index of the reader's queue table for the walk after the last
// section: rebuilt when the walk starts at the table's first queue, so that
// the whole walk costs one pass over the table plus one lookup per listed
// name.  A hit is checked against the table before it is believed; a miss
// or an index that could not be built falls back to the table search.
hTab preemptQueueIndex{};

void rebuildPreemptQueueIndex() {
    // The entries carry slot numbers in their data pointers, not allocated memory, so the table is
    // released without freeing the data.
    if (h_tabReady_(&preemptQueueIndex))
        h_releaseTabKeepData_(&preemptQueueIndex);
    h_initTab(&preemptQueueIndex, readerTabs.numQueues);
    for (int i = 0; i < readerTabs.numQueues; i++) {
        const queueInfoEnt *q = readerTabs.queues[i];
        if (q == nullptr || q->queue == nullptr)
            continue;
        int isNew = 0;
        hEnt *e = h_addEnt_(&preemptQueueIndex, q->queue, &isNew);
        if (e == nullptr) {
            h_releaseTabKeepData_(&preemptQueueIndex);
            return;
        }
        // The slot is stored plus one so that slot 0 does not look like an empty data pointer:
        // slot 0 is kept as 1, slot 4 as 5. When two queues share a name, the first one keeps the
        // entry.
        if (isNew)
            e->data = reinterpret_cast<void *>(static_cast<std::intptr_t>(i) + 1);
    }
}

queueInfoEnt *findPreemptQueue(const char *name) {
    const hEnt *e = h_getEnt_(&preemptQueueIndex, name);
    if (e != nullptr) {
        // Undoes the plus one; an entry without data gives -1 and fails the range test. Slot,
        // pointer and name are all compared because the table may have changed since the index was
        // built.
        const std::intptr_t slot = reinterpret_cast<std::intptr_t>(e->data) - 1;
        if (slot >= 0 && slot < readerTabs.numQueues && readerTabs.queues[slot] != nullptr &&
            readerTabs.queues[slot]->queue != nullptr &&
            std::strcmp(readerTabs.queues[slot]->queue, name) == 0)
            return readerTabs.queues[slot];
    }
    return findQueueEnt(name);
}

// There is no bound check: the caller must have room for n more bytes and the terminator.
// checkPreemptQueues sizes the buffer for this.
void preemptAppend(char *buf, const char *text, std::size_t n) {
    const std::size_t used = std::strlen(buf);
    std::memcpy(buf + used, text, n);
    buf[used + n] = '\0';
}

void preemptAppend(char *buf, const char *text) {
    preemptAppend(buf, text, std::strlen(text));
}

// The queue name of a list word of n bytes into buf (size bytes): 1, or 0
// when the word names no queue (its name is longer than any queue name),
// or -1 when withSuffix is set and the word's +n suffix is malformed.
int preemptListWordName(const char *word, int n, bool withSuffix, char *buf, std::size_t size) {
    // The word fits with its terminator, so the suffix can be checked and cut in the copy:
    // "night+5" leaves "night" and returns 1, "night+x" returns -1.
    if (static_cast<std::size_t>(n) < size) {
        std::memcpy(buf, word, n);
        buf[n] = '\0';
        return withSuffix && checkQueueNumSuffix(buf) == 0 ? -1 : 1;
    }
    // A word too long for the buffer may still hold a short name followed by many digits. The
    // digits are therefore checked in the source text and only the part before the '+' is copied.
    // Without a '+' the loop does not run and the whole length is measured.
    const char *plus = withSuffix ? static_cast<const char *>(std::memchr(word, '+', n)) : nullptr;
    for (const char *d = plus != nullptr ? plus + 1 : word + n; d < word + n; ++d)
        if (!std::isdigit(static_cast<unsigned char>(*d)))
            return -1;
    const std::size_t m = plus != nullptr ? plus - word : n;
    if (m >= size)
        return 0;
    std::memcpy(buf, word, m);
    buf[m] = '\0';
    return 1;
}

}  // namespace

int checkPreemptKeywordBounds(const char *value, const char *position, int keywordLength) {
    // The character before the keyword is read only when the keyword is not at the start of the
    // value. "PREEMPTIVE[a]PREEMPTABLE" passes for both words, "XPREEMPTIVE" fails.
    const bool startOk = position == value || isPreemptBlank(position[-1]) || position[-1] == ']';
    const char after = position[keywordLength];
    const bool endOk = after == '\0' || isPreemptBlank(after) || after == '[';
    if (startOk && endOk)
        return 0;
    zjqerrno = ZJQE_ERROR_98;
    return -1;
}

int checkQueueNumSuffix(char *name) {
    char *plus = std::strchr(name, '+');
    if (plus == nullptr)
        return 1;
    // The first '+' starts the suffix, so "a+1+2" is refused at the second one. A bare '+' with
    // nothing after it passes and is cut. On refusal the name is left unchanged.
    for (const char *p = plus + 1; *p != '\0'; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return 0;
    *plus = '\0';
    return 1;
}

int copyPreemptionQueues(const char *text, char *rebuilt, queueInfoEnt *q, int preemptive) {
    const char *const fname = "copyPreemptionQueues";
    const char *p = text;
    while (isPreemptBlank(*p)) ++p;
    // A keyword without a list is valid: nothing is appended, and the caller keeps the bare
    // keyword.
    if (*p != '[')
        return 0;
    // The first ']' ends the list and bounds each scan below, so words cannot be taken from the
    // text of the other keyword behind it.
    const char *close = std::strchr(p, ']');
    if (close == nullptr) {
        logMessage(LOG_ERR,
                   "%s: Missing <]> in <PREEMPTION> specification for queue <%s>; The line will "
                   "be ignored",
                   fname, q->queue);
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    int accepted = 0;
    for (const char *w = p + 1; w < close;) {
        while (w < close && isPreemptBlank(*w)) ++w;
        const char *end = w;
        while (end < close && !isPreemptBlank(*end)) ++end;
        // Reached when only blanks were left before the bracket.
        if (end == w)
            break;
        const char *const word = w;
        const int n = static_cast<int>(end - w);
        // The cursor moves on before the checks, so each continue below goes to the next word and
        // cannot loop on a bad one.
        w = end;
        char name[QUEUE_INFO_NAME_MAX + 8];
        // The suffix is looked at only for PREEMPTIVE. In a PREEMPTABLE list "night+5" is looked
        // up as a name with the '+' in it.
        const int got = preemptListWordName(word, n, preemptive != 0, name, sizeof name);
        if (got < 0) {
            logMessage(LOG_ERR,
                       "%s: Bad format queue name  <%.*s> in PREEMPTION for queue <%s>; ignored",
                       fname, n, word, q->queue);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        // A name too long to exist is reported in the same way as one that is not in the table.
        const queueInfoEnt *named = got > 0 ? findPreemptQueue(name) : nullptr;
        if (named == nullptr) {
            logMessage(LOG_ERR, "%s: Bad queue name <%.*s> in PREEMPTION for queue <%s>; ignored",
                       fname, n, word, q->queue);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        // Equal priorities are refused here and in the test below, so a queue cannot list itself
        // either way. For a preemptive queue of priority 40, a queue of 30 is accepted and one of
        // 40 is not.
        if (preemptive != 0 && named->priority >= q->priority) {
            logMessage(LOG_ERR,
                       "%s: The priority of queue <%s> is <%d>, which is equal to or greater than "
                       "<%d> -- the priority of the preemptive queue <%s>; The queue name will be "
                       "ignored.",
                       fname, named->queue, named->priority, q->priority, q->queue);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (preemptive == 0 && named->priority <= q->priority) {
            logMessage(LOG_ERR,
                       "%s: The priority of queue <%s> is <%d>, which is equal to or less than "
                       "<%d> -- the priority of the preemptable queue <%s>; The queue name will be "
                       "ignored.",
                       fname, named->queue, named->priority, q->priority, q->queue);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        preemptAppend(rebuilt, accepted == 0 ? "[" : " ");
        // The word goes in as it was written, so an accepted +n suffix survives in the rebuilt
        // text although the lookup used the bare name.
        preemptAppend(rebuilt, word, n);
        accepted++;
    }
    // The opening bracket is written with the first accepted name, so a list that ends here,
    // including "[]", has added nothing to rebuilt.
    if (accepted == 0)
        return -1;
    preemptAppend(rebuilt, "] ");
    return 0;
}

int checkPreemptQueues(queueInfoEnt *q) {
    const char *const fname = "checkPreemptQueues";
    if (q == nullptr)
        return 0;
    // Done before the value is looked at, since the first queue may have no PREEMPTION while later
    // ones need the index.
    if (readerTabs.numQueues > 0 && q == readerTabs.queues[0])
        rebuildPreemptQueueIndex();
    char *value = q->preemption;
    if (value == nullptr)
        return 0;
    const char *const keywords[] = {kPreemptiveWord, kPreemptableWord};
    const int bits[] = {PREEMPTION_ATTR_PREEMPTIVE, PREEMPTION_ATTR_PREEMPTABLE};
    if (std::strstr(value, kPreemptiveWord) == nullptr &&
        std::strstr(value, kPreemptableWord) == nullptr) {
        logMessage(LOG_ERR,
                   "%s: No Valid options specified in <%s> for PREEMPTION in queue <%s>; "
                   "ignored",
                   fname, value, q->queue);
        std::free(value);
        q->preemption = nullptr;
        return 0;
    }
    // Both lists may read the same words (a PREEMPTIVE inside the
    // PREEMPTABLE brackets), so the rebuilt text can hold every word twice.
    const std::size_t len = std::strlen(value);
    char *rebuilt = static_cast<char *>(std::malloc(2 * len + 100));
    if (rebuilt == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "malloc", static_cast<int>(len));
        return -1;
    }
    rebuilt[0] = '\0';
    // The order of the table, not of the value, shapes the result: "PREEMPTABLE[a] PREEMPTIVE[b]"
    // is rebuilt as "PREEMPTIVE[b]  PREEMPTABLE[a]  ".
    for (int k = 0; k < 2; k++) {
        const char *pos = std::strstr(value, keywords[k]);
        if (pos == nullptr)
            continue;
        const int kwLen = static_cast<int>(std::strlen(keywords[k]));
        // A keyword glued to other text is skipped, and the other keyword still gets its turn.
        if (checkPreemptKeywordBounds(value, pos, kwLen) != 0) {
            logMessage(LOG_ERR,
                       "%s: Invalid keyword <%s> specified in <%s> for PREEMPTION in queue <%s>",
                       fname, keywords[k], value, q->queue);
            continue;
        }
        preemptAppend(rebuilt, keywords[k]);
        // A refused list costs the queue its whole value, including a keyword that was accepted in
        // the pass before.
        if (copyPreemptionQueues(pos + kwLen, rebuilt, q, k == 0 ? 1 : 0) != 0) {
            logMessage(LOG_ERR, "%s: %s(%s) failed.", fname, "copyPreemptionQueues", value);
            std::free(value);
            std::free(rebuilt);
            q->preemption = nullptr;
            return -1;
        }
        q->queueAttributes |= bits[k];
        preemptAppend(rebuilt, " ");
        if (std::strstr(pos + kwLen, keywords[k]) != nullptr)
            logMessage(LOG_ERR,
                       "%s: More than one <%s> is specified in PREEMPTION for queue <%s>; Only "
                       "last one will be used",
                       fname, keywords[k], q->queue);
    }
    // The raw value can be freed only now, because pos points into it during the loop. From here
    // the queue owns the rebuilt buffer, unless no keyword passed the bounds check and the buffer
    // is empty.
    std::free(value);
    if (rebuilt[0] != '\0') {
        q->preemption = rebuilt;
    } else {
        std::free(rebuilt);
        q->preemption = nullptr;
    }
    return 0;
}

bool queuePreemption(QueueSection &s) {
    if (!queueSet(s, QK_PREEMPTION))
        return true;
    const char *value = queueValue(s, QK_PREEMPTION);
    // Only the presence of a keyword is tested at this stage. Names and priorities wait for
    // checkPreemptQueues, since a listed queue may come later in the file.
    if (std::strstr(value, kPreemptiveWord) == nullptr &&
        std::strstr(value, kPreemptableWord) == nullptr) {
        queueLog(s, LOG_ERR, "No valid options specified in <%s> for PREEMPTION; ignored", value);
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    // A copy that fails ends the whole read, as every other allocation
    // failure while a value is copied does.
    char *copy = strdup(value);
    if (copy == nullptr)
        return queueMemFail("malloc", std::strlen(value));
    // The old value is given up only after the copy exists, so a failed copy leaves the queue's
    // value intact.
    std::free(s.q->preemption);
    s.q->preemption = copy;
    return true;
}
