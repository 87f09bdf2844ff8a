// The pending reasons of one job as records: each reason word worded singly,
// the main reason and the reasons of the candidate and non-candidate hosts.
#include "batchlib/reasons/pend_reason_records.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/reasons/pend_reason_table.h"
#include "batchlib/reasons/pend_reason_text.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The reason number given to the main reason when mainReason is -1, a value that points at no
// entry; getPendReasonText supplies its wording.
constexpr int NO_SUITABLE_HOSTS = 62;

// The result and the capacity of each of its arrays.
allLevelReasons result;
reasonMessage *reasonArray = nullptr;
// The first reasonCap records are zeroed, freed or filled at any time, so freeReasonMessage can
// run on each of them; the other two arrays keep the same rule. The capacity says nothing about
// how many records belong to the current job: those counts are in result.
int reasonCap = 0;
reasonMessage *candArray = nullptr;
int candCap = 0;
reasonMessage *nonCandArray = nullptr;
int nonCandCap = 0;

// The single-entry message and the buffer its texts live in.
reasonMessage entryMessage;
reasonMsgBuffer entryBuf;
char *entryHost = nullptr;

void logInvalid(const char *fn) {
    logMessage(LOG_ERR, "%s: The input parameters are invalid.", fn);
}

void freeArray(reasonMessage **array, int *cap) {
    for (int k = 0; k < *cap; k++) freeReasonMessage(&(*array)[k]);
    std::free(*array);
    *array = nullptr;
    *cap = 0;
}

// Grows an array to at least n records, the new part zeroed.
bool reserve(reasonMessage **array, int *cap, int n) {
    if (n <= *cap)
        return true;
    // The new block goes into p first. When realloc fails, the old block still exists and *array
    // and *cap still describe it, so freeArray can release its texts.
    auto *p = static_cast<reasonMessage *>(
        std::realloc(*array, sizeof(reasonMessage) * static_cast<std::size_t>(n)));
    if (p == nullptr)
        return false;
    // Zeroed records have null text pointers, so the freeReasonMessage that precedes a record's
    // first use passes only nulls to free.
    std::memset(p + *cap, 0, sizeof(reasonMessage) * static_cast<std::size_t>(n - *cap));
    *array = p;
    *cap = n;
    return true;
}

// A new copy of text, logged when memory runs out.
char *copyText(const char *fn, const char *text) {
    char *copy = strdup(text);
    if (copy == nullptr)
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "strdup");
    return copy;
}

// Replaces a record by the wording of entry i (left freed when that fails).
void setFromEntry(reasonMessage *rec, const jobInfoHead *head, const pendingReasonInfo *info,
                  int i) {
    // copyReasonMessage overwrites the text pointers without freeing them, so the old texts must
    // go first. If the entry can't be worded, the record stays with reason -1 and null texts but
    // still counts in the result.
    freeReasonMessage(rec);
    if (const reasonMessage *msg = getReasonEntryMessage(head, info, i); msg != nullptr)
        copyReasonMessage(rec, msg);
}

// Replaces a record by the plain text of a reason number.
void setFromNumber(reasonMessage *rec, int reason) {
    freeReasonMessage(rec);
    rec->reason = reason;
    rec->message = copyText("zjq_getAllLevelReason", getPendReasonText(nullptr, reason));
}

}  // namespace

const reasonMessage *getReasonEntryMessage(const jobInfoHead *head, const pendingReasonInfo *info,
                                           int i) {
    const char *fn = "zjq_pendreason_ex";
    if (head == nullptr || info == nullptr || info->entries == nullptr || i < 0 ||
        i >= info->count) {
        logInvalid(fn);
        return nullptr;
    }
    if (entryBuf.msg == nullptr) {
        entryBuf.msg = static_cast<char *>(std::calloc(REASON_MSG_MIN, 1));
        entryBuf.size = entryBuf.msg != nullptr ? REASON_MSG_MIN : 0;
    }
    // Each buffer is made once and kept. When one allocation fails the others stay, and the next
    // call tries again only for those still null.
    if (entryBuf.objects == nullptr)
        entryBuf.objects = static_cast<char *>(std::calloc(REASON_OBJECTS_MAX, 1));
    if (entryHost == nullptr)
        entryHost = static_cast<char *>(std::calloc(REASON_HOST_NAME_ROOM, 1));
    if (entryBuf.msg == nullptr || entryBuf.objects == nullptr || entryHost == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    entryBuf.msg[0] = '\0';
    entryBuf.objects[0] = '\0';
    entryHost[0] = '\0';

    const reasonRefEntry *ent = &info->entries[i];
    const char *rsrc =
        ent->rsrcStrId >= 0 ? getStrFromStringTable(info->strTableId, ent->rsrcStrId) : nullptr;
    if (getReasonMsg(ent->reasonId, rsrc, &entryBuf) < 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "getReasonMsg");
        return nullptr;
    }
    // The objects stay only in the objects text.
    std::size_t len = std::strlen(entryBuf.msg);
    // getObjectsInfo also appends the objects to the message in parentheses. The length taken
    // before the call lets the message be cut back to the reason text alone; an offset stays valid
    // even if the message buffer is moved while growing.
    if (getObjectsInfo(head, info, ent, &entryBuf) < 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "getObjectsInfo");
        return nullptr;
    }
    entryBuf.msg[len] = '\0';

    // The record borrows the static buffers, so it must be copied and never given to
    // freeReasonMessage. Its pointers are set only now because the calls above may have replaced
    // the message buffer.
    entryMessage.reason = ent->reasonId;
    entryMessage.message = entryBuf.msg;
    entryMessage.objects = entryBuf.objects;
    entryMessage.host = nullptr;
    if (info->mainReason != -2 && ent->hostStrId >= 0) {
        if (const char *host = getStrFromStringTable(info->strTableId, ent->hostStrId);
            host != nullptr) {
            // Names longer than REASON_HOST_NAME_ROOM - 1, that is 63 characters, are cut.
            std::snprintf(entryHost, REASON_HOST_NAME_ROOM, "%s", host);
            entryMessage.host = entryHost;
        }
    }
    return &entryMessage;
}

int freeReasonMessage(reasonMessage *msg) {
    if (msg == nullptr) {
        logInvalid("freeReasonMessage");
        return -1;
    }
    std::free(msg->message);
    std::free(msg->objects);
    std::free(msg->host);
    msg->message = msg->objects = msg->host = nullptr;
    msg->reason = -1;
    return 0;
}

int copyReasonMessage(reasonMessage *target, const reasonMessage *src) {
    if (target == nullptr || src == nullptr) {
        logInvalid("copyReasonMessage");
        return -1;
    }
    target->reason = src->reason;
    target->message =
        src->message != nullptr ? copyText("copyReasonMessage", src->message) : nullptr;
    target->objects =
        src->objects != nullptr ? copyText("copyReasonMessage", src->objects) : nullptr;
    target->host = src->host != nullptr ? copyText("copyReasonMessage", src->host) : nullptr;
    return 0;
}

allLevelReasons *zjq_getAllLevelReason(jobInfoRec *job, const jobInfoHead *head) {
    const char *fn = "zjq_getAllLevelReason";
    if (job == nullptr) {
        logInvalid(fn);
        return nullptr;
    }
    const pendingReasonInfo *info = job->pendingReasonInfo;
    // A first entry with reason 0 counts as no detailed information, even if count is above 0.
    bool detailed = head != nullptr && info != nullptr && info->count > 0 &&
                    info->entries != nullptr && info->entries[0].reasonId != 0;
    const int numWords = job->pendReasons != nullptr ? std::max(job->numPendReasons, 0) : 0;
    // Candidate entries are those below numCandidates, within the entries.
    int numCand = 0;
    int numNonCand = 0;
    if (detailed) {
        // With mainReason -2 the single entry 0 serves as main, candidate and non-candidate reason
        // alike, and numCandidates is not looked at.
        if (info->mainReason == -2) {
            numCand = numNonCand = 1;
        } else {
            // The clamp keeps both parts within the entries: with count 5, numCandidates 7 gives 5
            // and 0, and 2 gives 2 and 3.
            numCand = std::clamp(info->numCandidates, 0, info->count);
            numNonCand = info->count - numCand;
        }
    }

    result.numReasons = result.numCandReasons = result.numNonCandReasons = 0;
    result.reasons = result.candReasons = result.nonCandReasons = nullptr;
    // At least one record is asked for, so realloc never gets size 0, whose null result would look
    // like a failure.
    if (!reserve(&reasonArray, &reasonCap, std::max(numWords, 1)) ||
        !reserve(&candArray, &candCap, std::max(numCand, 1)) ||
        !reserve(&nonCandArray, &nonCandCap, std::max(numNonCand, 1))) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "calloc");
        freeArray(&reasonArray, &reasonCap);
        freeArray(&candArray, &candCap);
        freeArray(&nonCandArray, &nonCandCap);
        freeReasonMessage(&result.mainReason);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    // Without detailed information nothing fills the main reason again, so the caller then sees
    // reason -1 and null texts.
    freeReasonMessage(&result.mainReason);

    if (pendReasonLoadIndex == nullptr)
        pendReasonLoadIndex = initLoadIndex(job, nullptr);

    for (int k = 0; k < numWords; k++) {
        reasonMessage *rec = &reasonArray[k];
        freeReasonMessage(rec);
        int word = job->pendReasons[k];
        // The reason number is the low 16 bits of the word: 65598 is 65536 + 62 and gives 62. The
        // whole word, upper bits included, goes to zjq_pendreason for the wording.
        rec->reason = word & 0xffff;
        rec->message = copyText(fn, zjq_pendreason(1, &word, nullptr, pendReasonLoadIndex, -1));
    }
    result.numReasons = numWords;
    result.reasons = numWords > 0 ? reasonArray : nullptr;

    if (!detailed)
        return &result;

    const int m = info->mainReason;
    if (m == -2) {
        setFromEntry(&result.mainReason, head, info, 0);
        setFromEntry(&candArray[0], head, info, 0);
        setFromEntry(&nonCandArray[0], head, info, 0);
    } else {
        // mainReason is an entry index from 0 up, -1 for no suitable hosts, and below -2 a reason
        // number stored as -(number) - 10: -11 gives 1 and -72 gives 62.
        if (m == -1)
            setFromNumber(&result.mainReason, NO_SUITABLE_HOSTS);
        else if (m >= 0)
            setFromEntry(&result.mainReason, head, info, m);
        else
            setFromNumber(&result.mainReason, static_cast<int>(-(static_cast<long long>(m) + 10)));
        for (int i = 0; i < numCand; i++) setFromEntry(&candArray[i], head, info, i);
        // Non-candidate entries follow the candidate ones, so record j comes from entry numCand +
        // j.
        for (int j = 0; j < numNonCand; j++)
            setFromEntry(&nonCandArray[j], head, info, numCand + j);
    }
    result.numCandReasons = numCand;
    result.candReasons = numCand > 0 ? candArray : nullptr;
    result.numNonCandReasons = numNonCand;
    result.nonCandReasons = numNonCand > 0 ? nonCandArray : nullptr;
    return &result;
}
