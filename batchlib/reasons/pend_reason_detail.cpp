// The detailed pending-reason text of a job at detail levels 0 to 3: each
// distinct reason once with its objects and hosts, and at levels 2 and 3 the
// host-level reasons grouped into candidate and non-candidate sections.
#include "batchlib/reasons/pend_reason_detail.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/reasons/pend_reason_table.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"

// Turns the reason entries of a job into one text held in a reusable buffer. pendReasonEx prepares
// the buffer, then writes one line per group of equal entries: reason text, objects, hosts. At the
// higher levels finished lines leave the message text for host tables, from which
// puthostReasonsIntoMsg rebuilds the text section by section. The steps share the message, objects
// and host-list texts, the consumed marks and the flags, so allocMemForReasonMsg has to run first.
// Jobs without usable detail go to zjq_pendreason instead. This total counts the text bytes kept
// in the reason informations.
std::int64_t pendReasonCacheTotal = 0;
loadIndexLog *pendReasonLoadIndex = nullptr;

namespace {

// Returned for every failure, never written.
const char emptyText[] = "";

// The buffers of the two entry points; they live for the process.
reasonMsgBuffer exBuf;
// Each entry point has its own buffer, so a call of one does not overwrite the text that the other
// returned.
reasonMsgBuffer qhbBuf;

constexpr int HOST_ROOM_PER_ENTRY = 66;  // 64 bytes of name and ", "

void logBadInput(const char *fn) {
    logMessage(LOG_ERR, "%s: A valid input parameter is expected.", fn);
}

const char *hostWord(int n) {
    return n == 1 ? "host" : "hosts";
}

// The string of a string number of the information's table, or null.
const char *infoString(const pendingReasonInfo *info, int id) {
    // A negative number means that the entry has no such string, so the table is not asked.
    return id < 0 ? nullptr : getStrFromStringTable(info->strTableId, id);
}

// Appends formatted text to the message text, making room first.
int appendMsg(reasonMsgBuffer *buf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The text is formatted twice, first without output to learn its length and then into place; the
// argument list has to be restarted in between because the first pass uses it up. No argument may
// point into buf->msg, since making room can move that buffer.
int appendMsg(reasonMsgBuffer *buf, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0 || ensureEnoughMemForReasonMsg(n, buf) < 0)
        return -1;
    // The end of the text is looked up only after the room is made, when buf->msg has its final
    // address.
    std::size_t len = std::strlen(buf->msg);
    va_start(ap, fmt);
    std::vsnprintf(buf->msg + len, static_cast<std::size_t>(buf->size) - len, fmt, ap);
    va_end(ap);
    return 0;
}

// Appends text to the objects text, cut at its fixed size.
void appendObjects(reasonMsgBuffer *buf, const char *sep, const char *text) {
    std::size_t len = std::strlen(buf->objects);
    // No room is left for even one more character, so the object is dropped; otherwise snprintf
    // cuts it to fit and still terminates the text.
    if (len + 1 >= REASON_OBJECTS_MAX)
        return;
    std::snprintf(buf->objects + len, REASON_OBJECTS_MAX - len, "%s%s", len > 0 ? sep : "", text);
}

// Appends a host name to the host-list text, growing it as needed.
int appendHost(reasonMsgBuffer *buf, const char *name) {
    std::size_t len = buf->hostList != nullptr ? std::strlen(buf->hostList) : 0;
    // The sum is the present text, ", " when this is not the first name, the name and the
    // terminating zero: "h1" followed by "h2" needs 2 + 2 + 2 + 1 = 7 bytes.
    std::size_t need = len + (len > 0 ? 2 : 0) + std::strlen(name) + 1;
    if (buf->hostList == nullptr || need > static_cast<std::size_t>(buf->hostListSize)) {
        // Doubling keeps the number of reallocations low over a long host list; need wins when the
        // doubled size would still be too small.
        std::size_t size = std::max(need, static_cast<std::size_t>(buf->hostListSize) * 2);
        auto *p = static_cast<char *>(std::realloc(buf->hostList, size));
        if (p == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        // Fresh memory from realloc is not cleared, so the text is made empty before anything
        // reads it.
        if (buf->hostList == nullptr)
            p[0] = '\0';
        buf->hostList = p;
        buf->hostListSize = static_cast<int>(size);
    }
    std::snprintf(buf->hostList + len, buf->hostListSize - len, "%s%s", len > 0 ? ", " : "", name);
    return 0;
}

// Pointers and sizes are reset together, so that the next allocMemForReasonMsg starts from
// nothing. The two host tables are not touched; resetHostTable looks after them.
void freeBufferTexts(reasonMsgBuffer *buf) {
    std::free(buf->hostList);
    std::free(buf->msg);
    std::free(buf->objects);
    std::free(buf->consumed);
    std::free(buf->candOrder);
    std::free(buf->nonCandOrder);
    buf->hostList = buf->msg = buf->objects = nullptr;
    buf->consumed = nullptr;
    buf->candOrder = buf->nonCandOrder = nullptr;
    buf->hostListSize = buf->size = buf->hostCapacity = 0;
    buf->numCandOrder = buf->numNonCandOrder = 0;
}

// Resizes an int or pointer array to n zeroed elements.
template <class T>
bool resizeZeroed(T **array, int n) {
    // On failure the old array stays valid and in place for the caller to free. On success its
    // former content is wiped, so nothing may be expected to survive a resize.
    auto *p = static_cast<T *>(std::realloc(*array, sizeof(T) * static_cast<std::size_t>(n)));
    if (p == nullptr)
        return false;
    std::memset(p, 0, sizeof(T) * static_cast<std::size_t>(n));
    *array = p;
    return true;
}

// Empties a host table (records freed) or creates it with the bucket count.
bool resetHostTable(hTab *tab, int buckets) {
    // Releasing the table frees the records that candOrder or nonCandOrder still point to, so the
    // counts of these arrays must already be back at 0.
    if (h_tabReady_(tab))
        h_releaseTabWith_(tab, freeHostGroupRecord);
    h_initTab(tab, buckets);
    if (!h_tabReady_(tab)) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "allocMemForReasonMsg", "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    return true;
}

// Moves the finished line of the message text (with the reason number
// appended as its key) into a host table as a new group.
int moveLineToTable(reasonMsgBuffer *buf, hTab *tab, hostGroupRecord **order, int *numOrder,
                    int reason, int numHosts) {
    // The length before the key suffix is remembered so that the number can be cut off again: the
    // table key is the line plus the reason number, while the record stores the line alone. Two
    // reasons with the same wording thus remain separate groups.
    std::size_t lineLen = std::strlen(buf->msg);
    if (appendMsg(buf, "%d", reason) < 0)
        return -1;
    int isNew = 0;
    hEnt *ent = h_addEnt_(tab, buf->msg, &isNew);
    if (ent == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "getHostListInfo", "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    buf->msg[lineLen] = '\0';
    if (!isNew) {
        logMessage(LOG_WARNING, "%s: Reason message already exists. Ignored.", "getHostListInfo");
        // The ignored line must not run into the next one.
        buf->msg[0] = '\0';
        return 0;
    }
    auto *rec = static_cast<hostGroupRecord *>(std::calloc(1, sizeof(hostGroupRecord)));
    char *line = rec != nullptr ? strdup(buf->msg) : nullptr;
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "getHostListInfo",
                   rec == nullptr ? "calloc" : "strdup");
        std::free(rec);
        // The new table entry has no record yet, so it is taken out again and the table does not
        // keep an entry without data.
        h_removeEntKeepData_(tab, ent);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    rec->numHosts = numHosts;
    rec->line = line;
    ent->data = rec;
    // The order array holds the records in the order of their first entries, which the table does
    // not offer. It has one slot per entry and an entry adds at most one record, so it cannot
    // overflow.
    order[(*numOrder)++] = rec;
    // The message text must be empty again, because the next line is built in it and becomes the
    // next key.
    buf->msg[0] = '\0';
    return 0;
}

// Appends the records of one section, the largest groups first; groups of
// equal size keep the order of their first entries.
int appendGroups(reasonMsgBuffer *buf, hostGroupRecord **order, int n, hostGroupRecord **scratch) {
    // Sorting works on a copy and leaves the order array as it was. The stable sort keeps ties in
    // place: groups A with 2, B with 5 and C with 2 hosts come out as B, A, C.
    std::copy(order, order + n, scratch);
    std::stable_sort(scratch, scratch + n, [](const hostGroupRecord *a, const hostGroupRecord *b) {
        return a->numHosts > b->numHosts;
    });
    for (int k = 0; k < n; k++) {
        if (appendMsg(buf, "  %s\n", scratch[k]->line) < 0)
            return -1;
    }
    return 0;
}

void logFailed(const char *fn, const char *callee) {
    logMessage(LOG_ERR, "%s: %s() failed.", fn, callee);
}

// The detailed path of both entry points.
const char *pendReasonEx(const char *fn, reasonMsgBuffer *buf, int level, jobInfoRec *job,
                         const jobInfoHead *head, int clusterIdx, qwzInfo *clusterInfo) {
    if (job == nullptr || level < 0 || level > 3) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", fn);
        return emptyText;
    }
    pendingReasonInfo *info = job->pendingReasonInfo;
    curPendReasonInfo = info;
    // The destructor resets the global on every way out, so it does not keep pointing at an
    // information that may be gone after the call.
    struct ClearCurrent {
        ~ClearCurrent() { curPendReasonInfo = nullptr; }
    } clearCurrent;

    // The detailed path needs a head, at least one entry with a nonzero first reason, and a level
    // above 0. Any other job is described by zjq_pendreason from its plain reason list.
    bool detailed = head != nullptr && info != nullptr && info->count > 0 &&
                    info->entries != nullptr && info->entries[0].reasonId != 0 && level != 0;
    if (!detailed) {
        if (info == nullptr && level > 0) {
            logMessage(LOG_DEBUG2,
                       "%s: This function dose not support analyzing the pending reason info "
                       "from old QHB(Job Id: %s). The old api will be used instead.",
                       fn, std::to_string(job->jobId).c_str());
        }
        // The load index is built on the first fallback and then reused by later calls.
        if (pendReasonLoadIndex == nullptr)
            pendReasonLoadIndex = initLoadIndex(job, clusterInfo);
        return zjq_pendreason(job->numPendReasons, job->pendReasons, head, pendReasonLoadIndex,
                              clusterIdx);
    }

    if (info->text != nullptr)
        return info->text;
    if (allocMemForReasonMsg(level, head, info, buf) < 0)
        return emptyText;
    // In this mode the title is the whole answer, so the entries are not walked at all.
    if (buf->flags & RMB_ONLY_CAND_TITLE) {
        if (onlyPutCandidateTitleMsg(info, buf) < 0)
            return emptyText;
        return buf->msg;
    }

    const int main = info->mainReason;
    for (int i = 0; i < info->count; i++) {
        // An earlier entry has taken this one into its group, so its host is already named or
        // counted there.
        if (buf->consumed[i])
            continue;
        const reasonRefEntry *ent = &info->entries[i];
        const char *rsrc = infoString(info, ent->rsrcStrId);
        if (appendMsg(buf, " ") < 0)
            return emptyText;
        if (getReasonMsg(ent->reasonId, rsrc, buf) < 0) {
            logFailed(fn, "getReasonMsg");
            return emptyText;
        }
        if (getObjectsInfo(head, info, ent, buf) < 0) {
            logFailed(fn, "getObjectsInfo");
            return emptyText;
        }
        // With a main reason of -2, and at level 1 with -1, the lines carry no host part and
        // entries are not merged.
        bool hasGroup = !(main == -2 || (level == 1 && main == -1));
        if (hasGroup && getHostListInfo(head, info, i, buf) < 0) {
            logFailed(fn, "getHostListInfo");
            return emptyText;
        }
        // Lines stay in the message text unless a host table took them.
        if (level == 1 || (buf->flags & (RMB_CAND_TABLE | RMB_NONCAND_TABLE)) == 0) {
            // getHostListInfo ends its part with a semicolon, so only the newline is missing after
            // it; a line without a host part needs both. The results look like " text: 3 hosts;"
            // and " text;".
            if (appendMsg(buf, hasGroup ? "\n" : ";\n") < 0)
                return emptyText;
        }
        if (buf->hostNamesMode && buf->hostList != nullptr)
            buf->hostList[0] = '\0';
        // The objects text is only appended to by getObjectsInfo, so without this reset the
        // objects of one entry would show up at the next.
        buf->objects[0] = '\0';
    }

    // Flags are set when sections were asked for; the lines then sit in the tables, and the
    // message text is built anew from them.
    if (buf->flags != 0 && puthostReasonsIntoMsg(info, buf) < 0)
        return emptyText;

    auto len = static_cast<std::int64_t>(std::strlen(buf->msg));
    // A copy is kept in the information as long as the total stays below the limit. Beyond it, or
    // when strdup fails, the call still succeeds and the text lives in the buffer alone.
    if (len + pendReasonCacheTotal < PEND_REASON_CACHE_LIMIT) {
        info->text = strdup(buf->msg);
        if (info->text == nullptr)
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "strdup");
        else
            pendReasonCacheTotal += len;
    }
    return buf->msg;
}

}  // namespace

const char *zjq_pendreason_ex(int level, jobInfoRec *job, const jobInfoHead *head, int clusterIdx) {
    return pendReasonEx("zjq_pendreason_ex", &exBuf, level, job, head, clusterIdx, nullptr);
}

const char *zjq_pendreason_ex_qhb(int level, jobInfoRec *job, const jobInfoHead *head,
                                  int clusterIdx, qwzInfo *info) {
    return pendReasonEx("zjq_pendreason_ex_qhb", &qhbBuf, level, job, head, clusterIdx, info);
}

// Prepares buf for one run: grows what is too small, empties what is reused and derives the flags
// from the level and the main reason. It has to run before any other step, since those steps rely
// on the texts, the marks and the flags being set here.
int allocMemForReasonMsg(int level, const jobInfoHead *head, const pendingReasonInfo *info,
                         reasonMsgBuffer *buf) {
    if (info == nullptr || buf == nullptr || info->count < 0) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", "allocMemForReasonMsg");
        return -1;
    }
    const int count = info->count;
    // This mode lists the hosts by name; otherwise a group shows just their number. It needs a
    // head that brings host names along.
    buf->hostNamesMode = info->mainReason != -2 && head != nullptr && head->numHosts > 0 &&
                         head->hostNames != nullptr;

    // Everything is released on a failed allocation, so no half-prepared buffer is left for the
    // next call.
    auto fail = [buf] {
        zjqerrno = ZJQE_NO_MEM;
        freeBufferTexts(buf);
        return -1;
    };
    if (buf->msg == nullptr) {
        // This is only a first size, as appendMsg grows the text when needed. With host names, 10
        // entries give 10 * 66 + 4094 = 4754 bytes.
        int size = buf->hostNamesMode ? count * HOST_ROOM_PER_ENTRY + 4094 : REASON_MSG_MIN;
        buf->msg = static_cast<char *>(std::calloc(static_cast<std::size_t>(size), 1));
        if (buf->msg == nullptr)
            return fail();
        buf->size = size;
    }
    if (buf->objects == nullptr) {
        buf->objects = static_cast<char *>(std::calloc(REASON_OBJECTS_MAX, 1));
        if (buf->objects == nullptr)
            return fail();
    }
    buf->msg[0] = '\0';
    buf->objects[0] = '\0';

    // Marks and group orders cover every entry; the host-list text starts
    // with room for every entry's name.
    int cap = std::max(count, 1);
    // The three arrays are resized together, so hostCapacity holds for each of them;
    // getHostListInfo checks it before it uses the marks.
    if (buf->consumed == nullptr || buf->hostCapacity < cap) {
        if (!resizeZeroed(&buf->consumed, cap) || !resizeZeroed(&buf->candOrder, cap) ||
            !resizeZeroed(&buf->nonCandOrder, cap))
            return fail();
        buf->hostCapacity = cap;
    }
    // Marks from the previous run have to go even when nothing was resized, or entries of this
    // information would be skipped.
    std::memset(buf->consumed, 0, sizeof(int) * static_cast<std::size_t>(buf->hostCapacity));
    if (buf->hostNamesMode) {
        // The last name needs no separator: 3 entries give 3 * 66 - 2 = 196 bytes. appendHost
        // enlarges the text if the names turn out longer.
        int want = cap * HOST_ROOM_PER_ENTRY - 2;
        if (buf->hostList == nullptr || buf->hostListSize < want) {
            auto *p =
                static_cast<char *>(std::realloc(buf->hostList, static_cast<std::size_t>(want)));
            if (p == nullptr)
                return fail();
            buf->hostList = p;
            buf->hostListSize = want;
        }
        buf->hostList[0] = '\0';
    }

    buf->flags = 0;
    // The counts are cleared before the tables are reset below, because the reset frees the
    // records that the order arrays point to.
    buf->numCandOrder = buf->numNonCandOrder = 0;
    // Without flags the lines stay in the message text, one after another. This holds for levels 0
    // and 1, for a main reason of -2 and for an unknown number of candidates.
    if (level < 2 || info->mainReason == -2 || info->numCandidates < 0)
        return 0;
    // A main reason of -1 means that no candidate table is built: level 2 then shows just the
    // candidate title, while level 3 goes on to the non-candidates.
    if (info->mainReason != -1) {
        // Bucket counts follow the entries actually received.
        if (!resetHostTable(&buf->candTab, std::min(info->numCandidates, count)))
            return -1;
        buf->flags |= RMB_CAND_TABLE;
    } else if (level == 2) {
        buf->flags = RMB_ONLY_CAND_TITLE;
    }
    if (level == 3) {
        // Entries from index numCandidates on are the non-candidates. With 10 entries and 4
        // candidates the tables get 4 and 6 buckets; with no entries beyond the candidates a flag
        // asks for a closing line instead.
        if (info->numCandidates < count) {
            if (!resetHostTable(&buf->nonCandTab, count - info->numCandidates))
                return -1;
            buf->flags |= RMB_NONCAND_TABLE;
        } else {
            buf->flags |= RMB_NO_NONCAND;
        }
    }
    return 0;
}

// Makes sure that n more characters and the terminating zero fit behind the present text. buf->msg
// may move, so pointers into it are stale after a successful call.
int ensureEnoughMemForReasonMsg(int n, reasonMsgBuffer *buf) {
    if (buf == nullptr || buf->msg == nullptr || n < 0) {
        logBadInput("ensureEnoughMemForReasonMsg");
        return -1;
    }
    std::size_t len = std::strlen(buf->msg);
    if (static_cast<std::size_t>(buf->size) >= len + static_cast<std::size_t>(n) + 1)
        return 0;
    // Twice the size plus n is always enough, since the text and its zero fit in the old size:
    // size 100, length 90 and n 20 need 111 bytes and get 220.
    std::size_t size = static_cast<std::size_t>(buf->size) * 2 + static_cast<std::size_t>(n);
    // The size is kept in an int, so a larger buffer is refused as if memory had run out.
    if (size > INT32_MAX) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    auto *p = static_cast<char *>(std::realloc(buf->msg, size));
    if (p == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    buf->msg = p;
    buf->size = static_cast<int>(size);
    return 0;
}

// Looks for the wording in three places, the most specific first: the message set for the
// resource, the message set for the reason number, then the built-in text. A resource that has its
// own message is not listed among the objects as well.
int getReasonMsg(int reason, const char *rsrcName, reasonMsgBuffer *buf) {
    if (buf == nullptr || buf->msg == nullptr || buf->objects == nullptr) {
        logBadInput("getReasonMsg");
        return -1;
    }
    const char *text = nullptr;
    // Only reasons from 2601 to 2900 can take their wording from the resource table, which is
    // keyed by the resource name.
    if (h_tabReady_(&rsrcMsgTab) && !h_tabEmpty_(&rsrcMsgTab) && rsrcName != nullptr &&
        reason >= 2601 && reason <= 2900) {
        if (hEnt *ent = h_getEnt_(&rsrcMsgTab, rsrcName); ent != nullptr && ent->data != nullptr)
            text = static_cast<const char *>(ent->data);
        else
            std::snprintf(buf->objects, REASON_OBJECTS_MAX, "Resource: %s", rsrcName);
    }
    if (text == nullptr) {
        if (h_tabReady_(&reasonMsgTab) && !h_tabEmpty_(&reasonMsgTab)) {
            hEnt *ent = h_getEnt_(&reasonMsgTab, std::to_string(reason).c_str());
            if (ent != nullptr && ent->data != nullptr)
                text = static_cast<const char *>(ent->data);
        }
        if (text == nullptr)
            text = getPendReasonText(nullptr, reason);
        if (rsrcName != nullptr && std::strcmp(rsrcName, "-job-") != 0)
            std::snprintf(buf->objects, REASON_OBJECTS_MAX, "Resource: %s", rsrcName);
    }
    // The wording is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands.
    return appendMsg(buf, "%s", text);
}

// Runs after getReasonMsg, which may have put the resource into the objects text; the items here
// are added behind it. The collected text is then written in brackets, for example " (Host: h1,
// obj)", and nothing is written when it is empty.
int getObjectsInfo(const jobInfoHead *head, const pendingReasonInfo *info,
                   const reasonRefEntry *ent, reasonMsgBuffer *buf) {
    (void)head;
    if (info == nullptr || ent == nullptr || buf == nullptr || buf->objects == nullptr ||
        buf->msg == nullptr) {
        logBadInput("getObjectsInfo");
        return -1;
    }
    // With a main reason of -2 no host part follows the line, so the host is shown as one of the
    // objects.
    if (info->mainReason == -2 && ent->hostStrId >= 0) {
        if (const char *host = infoString(info, ent->hostStrId); host != nullptr) {
            std::string item = std::string("Host: ") + host;
            appendObjects(buf, ", ", item.c_str());
        }
    }
    for (int k = 0; k < ent->count && ent->ids != nullptr; k++) {
        if (const char *obj = infoString(info, ent->ids[k]); obj != nullptr)
            appendObjects(buf, ", ", obj);
    }
    if (buf->objects[0] != '\0')
        return appendMsg(buf, " (%s)", buf->objects);
    return 0;
}

// Gathers the later entries with the same reason, resource and objects into the group of entry i,
// writes the host part and, when a table takes the line, moves it there. For reasons 5, 7, 5 with
// equal resource and objects, entry 0 takes entry 2, shows ": 2 hosts;" and leaves entry 1 for the
// next line.
int getHostListInfo(const jobInfoHead *head, const pendingReasonInfo *info, int i,
                    reasonMsgBuffer *buf) {
    if (head == nullptr || info == nullptr || buf == nullptr || buf->msg == nullptr ||
        info->entries == nullptr || i < 0 || i >= info->count || buf->consumed == nullptr ||
        buf->hostCapacity < info->count) {
        logBadInput("getHostListInfo");
        return -1;
    }
    const reasonRefEntry *ent = &info->entries[i];
    int numHosts = 1;
    if (buf->hostNamesMode) {
        if (buf->hostList != nullptr)
            buf->hostList[0] = '\0';
        if (const char *host = infoString(info, ent->hostStrId); host != nullptr) {
            if (appendHost(buf, host) < 0)
                return -1;
        }
    }
    for (int j = i + 1; j < info->count; j++) {
        const reasonRefEntry *other = &info->entries[j];
        // The cheap comparisons come first, and hasSameSchedObj walks the object numbers only for
        // entries that still match.
        if (buf->consumed[j] || other->reasonId != ent->reasonId ||
            other->rsrcStrId != ent->rsrcStrId || hasSameSchedObj(ent, other) != 1)
            continue;
        if (buf->hostNamesMode) {
            if (const char *host = infoString(info, other->hostStrId); host != nullptr) {
                if (appendHost(buf, host) < 0)
                    return -1;
            }
        }
        // The mark makes the loop in pendReasonEx pass over this entry, so that its host is not
        // reported twice.
        buf->consumed[j] = 1;
        numHosts++;
    }

    int rc;
    if (buf->hostNamesMode)
        rc = appendMsg(buf, ": %s;", buf->hostList != nullptr ? buf->hostList : "");
    else
        rc = appendMsg(buf, ": %d %s;", numHosts, hostWord(numHosts));
    if (rc < 0)
        return -1;

    if ((buf->flags & RMB_CAND_TABLE) && i < info->numCandidates)
        return moveLineToTable(buf, &buf->candTab, buf->candOrder, &buf->numCandOrder,
                               ent->reasonId, numHosts);
    if ((buf->flags & RMB_NONCAND_TABLE) && i >= info->numCandidates)
        return moveLineToTable(buf, &buf->nonCandTab, buf->nonCandOrder, &buf->numNonCandOrder,
                               ent->reasonId, numHosts);
    return 0;
}

// Returns 1 for equal objects, 0 for different ones and -1 for bad input, so callers must compare
// with 1. String numbers are compared in their order: 3, 4 and 4, 3 count as different, two
// entries without objects as equal.
int hasSameSchedObj(const reasonRefEntry *a, const reasonRefEntry *b) {
    if (a == nullptr || b == nullptr) {
        logBadInput("hasSameSchedObj");
        return -1;
    }
    if (a->count != b->count)
        return 0;
    for (int k = 0; k < a->count; k++) {
        if (a->ids == nullptr || b->ids == nullptr || a->ids[k] != b->ids[k])
            return 0;
    }
    return 1;
}

int puthostReasonsIntoMsg(const pendingReasonInfo *info, reasonMsgBuffer *buf) {
    if (info == nullptr || buf == nullptr || buf->msg == nullptr) {
        logBadInput("puthostReasonsIntoMsg");
        return -1;
    }
    int total = buf->numCandOrder + buf->numNonCandOrder;
    // One scratch array serves both sections in turn, so the total is more than enough. At least
    // one element is requested because calloc of nothing may return null, which would be taken for
    // a failure.
    auto *scratch = static_cast<hostGroupRecord **>(
        std::calloc(static_cast<std::size_t>(std::max(total, 1)), sizeof(hostGroupRecord *)));
    if (scratch == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "puthostReasonsIntoMsg", "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    struct FreeScratch {
        hostGroupRecord **p;
        ~FreeScratch() { std::free(p); }
    } freeScratch{scratch};

    const int count = info->count;
    const int cand = info->numCandidates;
    const char *word = hostWord(count);
    if (buf->flags & RMB_CAND_TABLE) {
        // What the message text still holds is dropped here, since the lines of this section come
        // from the table.
        buf->msg[0] = '\0';
        if (appendMsg(buf, " Candidate host pending reasons (%d of %d %s):\n", cand, count, word) <
                0 ||
            appendGroups(buf, buf->candOrder, buf->numCandOrder, scratch) < 0)
            return -1;
        // There are no entries beyond the candidates, so the title ends with a full stop and no
        // list follows.
        if ((buf->flags & RMB_NO_NONCAND) &&
            appendMsg(buf, "\n Non-candidate host pending reasons (%d of %d %s).\n", 0, count,
                      word) < 0)
            return -1;
    }
    if (buf->flags & RMB_NONCAND_TABLE) {
        // The two titles share out the entries: with 10 entries and 4 candidates they read "4 of
        // 10 hosts" and "6 of 10 hosts".
        int nonCand = count - cand;
        if (buf->flags & RMB_CAND_TABLE) {
            if (appendMsg(buf, "\n Non-candidate host pending reasons (%d of %d %s):\n", nonCand,
                          count, word) < 0)
                return -1;
        } else {
            // The text is cleared only in this branch; with a candidate table it already holds the
            // finished candidate section.
            buf->msg[0] = '\0';
            if (appendMsg(buf,
                          cand != 0 ? " Candidate host pending reasons (%d of %d %s):\n"
                                    : " Candidate host pending reasons (%d of %d %s).\n",
                          cand, count, word) < 0 ||
                appendMsg(buf, "\n Non-candidate host pending reasons (%d of %d %s):\n", nonCand,
                          count, word) < 0)
                return -1;
        }
        if (appendGroups(buf, buf->nonCandOrder, buf->numNonCandOrder, scratch) < 0)
            return -1;
    }
    return 0;
}

int onlyPutCandidateTitleMsg(const pendingReasonInfo *info, reasonMsgBuffer *buf) {
    if (info == nullptr || buf == nullptr || buf->msg == nullptr) {
        logBadInput("onlyPutCandidateTitleMsg");
        return -1;
    }
    // The title replaces whatever the text held and is the complete message, hence the full stop
    // instead of a colon.
    buf->msg[0] = '\0';
    return appendMsg(buf, " Candidate host pending reasons (0 of %d %s).\n", info->count,
                     hostWord(info->count));
}

int compareHostReason(const void *a, const void *b) {
    if (a == nullptr || b == nullptr) {
        logBadInput("compareHostReason");
        return 0;
    }
    // The arguments point at array elements that are themselves record pointers, so one more
    // dereference is needed to reach a record.
    const hostGroupRecord *x = *static_cast<const hostGroupRecord *const *>(a);
    const hostGroupRecord *y = *static_cast<const hostGroupRecord *const *>(b);
    if (x == nullptr || y == nullptr) {
        logBadInput("compareHostReason");
        return 0;
    }
    return x->numHosts < y->numHosts ? 1 : -1;
}

// Takes a void pointer because resetHostTable hands it to the hash table as the release function
// for its data. The record owns its line, so both are freed here, and null is accepted.
void freeHostGroupRecord(void *record) {
    auto *rec = static_cast<hostGroupRecord *>(record);
    if (rec == nullptr)
        return;
    std::free(rec->line);
    std::free(rec);
}
