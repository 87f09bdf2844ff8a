// The newer queue members as keyword/value pairs: one table of keywords
// drives the builder, the decoder and the unset values.
#include "batchlib/codec/queue_params_pkvps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The kind picks the conversion in three places that must agree: queueKeyValue turns a member into
// text, queueKeyStore turns received text back into the member, and initPost80_queueParams resets
// it. A new kind needs a case in each of those switches.
enum class QueueKeyKind {
    Int,
    Float,
    Text,          // absent when null or empty
    TextOrEmpty,   // absent only when null
    JobSizeCount,  // the count of the job-size list
    JobSizeList,
};

// Each row sets just the member pointer that its kind reads and leaves the others null, because
// the switches follow the pointer without testing it. The JobSizeList row sets none; its cases
// reach jobSizeList by name.
struct QueueKeyRow {
    const char *keyword;
    QueueKeyKind kind;
    int queueInfoEnt::*intMember;
    float queueInfoEnt::*floatMember;
    char *queueInfoEnt::*textMember;
    // Where this is false, the member keeps its earlier value through a reset, so a decode that
    // brings no pair for KEY_MAX_HOST_LIMIT or QHX_REQ, for example, leaves what the entry already
    // held.
    bool resets;  // initPost80_queueParams stores the unset value
    float unset;  // for ints and floats; texts and the list reset to null
};

// Also the number of entries the builder allocates and sends. The count row has to stay ahead of
// the list row: storing a count drops the array, and queueJobSizes sizes the new array from the
// count already stored.
constexpr int QUEUE_KEY_COUNT = 22;

// In the order the builder writes the pairs.
const QueueKeyRow queueKeyRows[QUEUE_KEY_COUNT] = {
    {"PREEMPT_DELAY", QueueKeyKind::Int, &queueInfoEnt::preemptDelay, nullptr, nullptr, true, -1},
    {"FWD_PEND_JOB_FACTOR", QueueKeyKind::Float, nullptr, &queueInfoEnt::fwdPendJobFactor, nullptr,
     true, -1.0f},
    {"IMPT_TASKBKLG", QueueKeyKind::Int, &queueInfoEnt::imptTaskBklg, nullptr, nullptr, true, -1},
    {"KEY_QUEUEINFOENT_ACP", QueueKeyKind::Int, &queueInfoEnt::queueInfoEntAcp, nullptr, nullptr,
     true, -1},
    {"KEY_MAXWAITTIME", QueueKeyKind::Int, &queueInfoEnt::maxWaitTime, nullptr, nullptr, true, 0},
    {"KEY_SUCCESS_EXIT_VALUES", QueueKeyKind::TextOrEmpty, nullptr, nullptr,
     &queueInfoEnt::successExitValues, true, 0},
    {"MAX_PROTOCOL_INSTANCES", QueueKeyKind::Int, &queueInfoEnt::maxProtocolInstances, nullptr,
     nullptr, true, -1},
    {"NETWORK_REQ", QueueKeyKind::Text, nullptr, nullptr, &queueInfoEnt::networkReq, true, 0},
    {"CPU_FREQUENCY", QueueKeyKind::Int, &queueInfoEnt::cpuFrequency, nullptr, nullptr, true, 0},
    {"KEY_MAX_HOST_LIMIT", QueueKeyKind::Int, &queueInfoEnt::maxHostLimit, nullptr, nullptr, false,
     0},
    {"KEY_NUM_JOB_SIZE_LIST", QueueKeyKind::JobSizeCount, &queueInfoEnt::numJobSizeList, nullptr,
     nullptr, true, 0},
    {"KEY_JOB_SIZE_LIST", QueueKeyKind::JobSizeList, nullptr, nullptr, nullptr, true, 0},
    {"HOST_PRE_PROC", QueueKeyKind::Text, nullptr, nullptr, &queueInfoEnt::hostPreExec, true, 0},
    {"HOST_POST_PROC", QueueKeyKind::Text, nullptr, nullptr, &queueInfoEnt::hostPostExec, true, 0},
    {"LOCAL_MAX_PREEXEC_RETRY_ACTION", QueueKeyKind::Int, &queueInfoEnt::localMaxPreexecRetryAction,
     nullptr, nullptr, true, -1},
    {"CHUNK_MAX_WAIT_TIME", QueueKeyKind::Int, &queueInfoEnt::chunkMaxWaitTime, nullptr, nullptr,
     true, 0},
    {"PEND_TIME_LIMIT", QueueKeyKind::Int, &queueInfoEnt::pendTimeLimit, nullptr, nullptr, true, 0},
    {"ELIGIBLE_PEND_TIME_LIMIT", QueueKeyKind::Int, &queueInfoEnt::eligiblePendTimeLimit, nullptr,
     nullptr, true, 0},
    {"FWD_JOB_FACTOR", QueueKeyKind::Float, nullptr, &queueInfoEnt::fwdJobFactor, nullptr, false,
     0},
    {"QHX_REQ", QueueKeyKind::Text, nullptr, nullptr, &queueInfoEnt::qhxReq, false, 0},
    {"FWD_USERS", QueueKeyKind::Text, nullptr, nullptr, &queueInfoEnt::fwdUsers, false, 0},
    {"ESTIMATED_RUNTIME", QueueKeyKind::Int, &queueInfoEnt::estimatedRuntime, nullptr, nullptr,
     false, 0},
};

// The match is exact and case-sensitive. A null key matches no row and gives null, as an unknown
// keyword does.
const QueueKeyRow *findQueueKey(const char *key) {
    for (const QueueKeyRow &row : queueKeyRows)
        if (key != nullptr && std::strcmp(row.keyword, key) == 0)
            return &row;
    return nullptr;
}

// The value text of a row; *present false for a pair with the key alone.
// False when memory runs out.
bool queueKeyValue(const queueInfoEnt *ent, const QueueKeyRow &row, std::string *out,
                   bool *present) {
    char num[64];  // "%f" of the largest float takes 46
    *present = true;
    switch (row.kind) {
        case QueueKeyKind::Int:
        case QueueKeyKind::JobSizeCount:
            std::snprintf(num, sizeof num, "%d", ent->*row.intMember);
            *out = num;
            return true;
        case QueueKeyKind::Float:
            // Six decimals travel, so -1.0 goes out as "-1.000000" and comes back exactly, while
            // 0.0000004 arrives as 0.
            std::snprintf(num, sizeof num, "%f", static_cast<double>(ent->*row.floatMember));
            *out = num;
            return true;
        case QueueKeyKind::Text:
        case QueueKeyKind::TextOrEmpty: {
            const char *text = ent->*row.textMember;
            *present = text != nullptr && (row.kind == QueueKeyKind::TextOrEmpty || *text != '\0');
            if (*present)
                *out = text;
            return true;
        }
        // Sizes 1, 2 and 4 become "1#2#4#". A null array or a count of 0 gives an empty text that
        // still counts as present, so this pair carries a value in every list built here.
        case QueueKeyKind::JobSizeList:
            out->clear();
            try {
                for (int i = 0; ent->jobSizeList != nullptr && i < ent->numJobSizeList; i++) {
                    std::snprintf(num, sizeof num, "%d#", ent->jobSizeList[i]);
                    *out += num;
                }
            } catch (...) {
                return false;
            }
            return true;
    }
    return false;
}

// The job-size list from its text: each "#"-terminated element into the
// next slot of an array of the count's size.  False when the count is
// beyond the limit or the array cannot be allocated.
bool queueJobSizes(queueInfoEnt *ent, const char *value) {
    const int count = ent->numJobSizeList;
    // With no positive count the text is ignored and no array is made.
    if (count <= 0)
        return true;
    // The count comes from the received pairs, so it is bounded before it decides the size of an
    // allocation.
    if (count > QUEUE_JOB_SIZE_LIST_MAX)
        return false;
    codecFreeArray_(&ent->jobSizeList);
    // Zeroed storage matters: slots the text does not fill read as 0.
    ent->jobSizeList =
        static_cast<int *>(std::calloc(static_cast<std::size_t>(count), sizeof(int)));
    if (ent->jobSizeList == nullptr)
        return false;
    // The splitting below writes terminators into the text, so it works on a copy and leaves the
    // received pair intact.
    char *copy = putstr_(value);
    if (copy == nullptr)
        return false;
    char *at = copy;
    int slot = 0;
    // At most one slot is filled per pass, so slot cannot run past the array and elements beyond
    // the count are dropped. With a count of 3, "4#8#" gives 4, 8, 0; "4#8" gives 4, 0, 0, since
    // an element without its closing mark is not stored.
    for (int pass = 0; pass < count; pass++) {
        char *mark = mbStrChr(at, '#');
        if (mark == nullptr)
            continue;
        *mark = '\0';
        ent->jobSizeList[slot++] = std::atoi(at);
        at = mark + 1;
    }
    std::free(copy);
    return true;
}

// Stores one received pair into the member of its keyword.
bool queueKeyStore(queueInfoEnt *ent, const PKVP &pair) {
    const QueueKeyRow *row = findQueueKey(pair.key);
    // An unknown keyword is skipped as a success, so a peer that sends additional keywords does
    // not make the decode fail.
    if (row == nullptr)
        return true;
    // Bit 1 is the mark the builder sets when a value travels. Without it the value is ignored and
    // a number becomes 0, not its unset value: PREEMPT_DELAY sent as a bare key ends as 0, not -1.
    const char *value = (pair.flags & 1) != 0 ? pair.value : nullptr;
    switch (row->kind) {
        case QueueKeyKind::Int:
            ent->*row->intMember = value != nullptr ? std::atoi(value) : 0;
            return true;
        case QueueKeyKind::JobSizeCount:
            // An array read for an earlier count no longer matches it.
            codecFreeArray_(&ent->jobSizeList);
            ent->numJobSizeList = value != nullptr ? std::atoi(value) : 0;
            return true;
        case QueueKeyKind::Float:
            ent->*row->floatMember = value != nullptr ? static_cast<float>(std::atof(value)) : 0.0f;
            return true;
        case QueueKeyKind::Text:
        case QueueKeyKind::TextOrEmpty: {
            // The copy is made before the old text is released, so running out of memory leaves
            // the member as it was. If a keyword comes twice, the later text replaces the earlier
            // one.
            char *copy = putstr_(value);
            if (copy == nullptr)
                return false;
            std::free(ent->*row->textMember);
            ent->*row->textMember = copy;
            return true;
        }
        case QueueKeyKind::JobSizeList:
            return queueJobSizes(ent, value);
    }
    return true;
}

}  // namespace

// Releases the texts and the job-size list it resets, so those pointers must be null or own their
// storage on entry; an entry with uninitialised members must not be passed.
void initPost80_queueParams(queueInfoEnt *ent) {
    if (ent == nullptr)
        return;
    for (const QueueKeyRow &row : queueKeyRows) {
        if (!row.resets)
            continue;
        switch (row.kind) {
            case QueueKeyKind::Int:
            case QueueKeyKind::JobSizeCount:
                ent->*row.intMember = static_cast<int>(row.unset);
                break;
            case QueueKeyKind::Float:
                ent->*row.floatMember = row.unset;
                break;
            case QueueKeyKind::Text:
            case QueueKeyKind::TextOrEmpty:
                codecFreeText_(&(ent->*row.textMember));
                break;
            case QueueKeyKind::JobSizeList:
                codecFreeArray_(&ent->jobSizeList);
                break;
        }
    }
    ent->unsetValue1 = -1;
    ent->unsetValue2 = -1;
    ent->unsetPtr = nullptr;
}

// Works in two modes over the same loop: with a null list it only measures, with a list it also
// builds, and size may be null in either. Returns 1, or 0 with zjqerrno set. The caller releases a
// built list with freePKVPs; earlier contents of *list are overwritten without being released.
int translatePost80_queueParamsToPKVPs(const queueInfoEnt *ent, PKVPs *list, int *size) {
    if (ent == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return 0;
    }
    // ctime_r needs room for at least 26 bytes. Its text, newline included, becomes the list's own
    // text, or an empty one if the conversion fails.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    if (ctime_r(&now, stamp) == nullptr)
        stamp[0] = '\0';
    int total = 4 + codecStrCost_(stamp);
    if (list != nullptr) {
        *list = PKVPs{};
        list->text = putstr_(stamp);
        // Zeroed entries let freePKVPs run at any point of the fill, since pairs not yet reached
        // hold null pointers.
        list->entries = static_cast<PKVP *>(std::calloc(QUEUE_KEY_COUNT, sizeof(PKVP)));
        if (list->text == nullptr || list->entries == nullptr) {
            freePKVPs(list);
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
        // Set only once both allocations hold, and before the loop, so a failure part-way releases
        // the pairs already filled.
        list->count = QUEUE_KEY_COUNT;
    }
    for (int i = 0; i < QUEUE_KEY_COUNT; i++) {
        const QueueKeyRow &row = queueKeyRows[i];
        std::string value;
        bool present = false;
        if (!queueKeyValue(ent, row, &value, &present)) {
            if (list != nullptr)
                freePKVPs(list);
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
        // The fixed amounts come to 4 + 22 * 16 = 356, before the strings and 8 for each pair
        // without a value.
        total += 16 + codecStrCost_(row.keyword) + (present ? codecStrCost_(value.c_str()) : 8);
        if (list == nullptr)
            continue;
        PKVP &entry = list->entries[i];
        entry.key = putstr_(row.keyword);
        entry.value = present ? putstr_(value.c_str()) : nullptr;
        // A null value is an error only when one was due; an absent value is null by design, and
        // its key still travels.
        if (entry.key == nullptr || (present && entry.value == nullptr)) {
            freePKVPs(list);
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
        entry.flags = present ? 1 : 0;
    }
    if (size != nullptr)
        *size = total;
    return 1;
}

int convertPost80_queueParamsToPKVPs(const queueInfoEnt *ent, PKVPs *list) {
    return translatePost80_queueParamsToPKVPs(ent, list, nullptr);
}

// Measures without looking at a header version, whereas xdr_postZQV80_queueInfoEnt writes nothing
// for versions below 24. A result of 0 means failure, as a successful count includes the fixed
// amounts.
int xdrsize_postZQV80_queueInfoEnt(const queueInfoEnt *ent) {
    int size = 0;
    if (!translatePost80_queueParamsToPKVPs(ent, nullptr, &size)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdrsize_postZQV80_queueInfoEnt",
                   "translatePost80_queueParamsToPKVPs");
        return 0;
    }
    return size;
}

// Encoding builds a temporary pair list from the entry and sends it; decoding reads such a list
// and stores its pairs into the entry. Free mode leaves the entry's texts and job-size list alone,
// so they must be released through releaseQueueInfoEntOwned_.
bool_t xdr_postZQV80_queueInfoEnt(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    const int v = codecVersion_(hdr);
    // No pairs travel below version 24. On decode the members are reset, except for version 23
    // with flags of 2 or more, where they keep what they hold: 23 with 2 keeps them, 23 with 1 and
    // 22 with 5 reset them.
    if (v < 24) {
        const int flags = hdr != nullptr ? static_cast<std::int16_t>(hdr->reserved0) : 0;
        if (xdrs->x_op == XDR_DECODE && !(v == 23 && flags >= 2))
            initPost80_queueParams(ent);
        return TRUE;
    }
    // Starts empty so that decoding has null pointers to fill and every exit can call freePKVPs.
    PKVPs list{};
    if (xdrs->x_op == XDR_ENCODE && !convertPost80_queueParamsToPKVPs(ent, &list)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_postZQV80_queueInfoEnt",
                   "convertPost80_queueParamsToPKVPs");
        // The builder has already released the list when it fails, so this call relies on
        // freePKVPs leaving an emptied list behind.
        freePKVPs(&list);
        return FALSE;
    }
    if (!xdr_PKVPs(xdrs, &list, hdr)) {
        freePKVPs(&list);
        return FALSE;
    }
    bool ok = true;
    if (xdrs->x_op == XDR_DECODE) {
        // The reset waits until the whole list has been read, so a failed read leaves the entry
        // untouched. It must precede the stores, so that keywords the peer left out end with their
        // unset values.
        initPost80_queueParams(ent);
        // Stops at the first pair that cannot be stored; the entry then keeps the pairs stored
        // before it and the call returns FALSE.
        for (int i = 0; ok && list.entries != nullptr && i < list.count; i++)
            ok = queueKeyStore(ent, list.entries[i]);
    }
    freePKVPs(&list);
    return ok ? TRUE : FALSE;
}
