// The classic pending-reason text of reason words and the wording of load
// index reasons.
#include "batchlib/reasons/pend_reason_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/conf/resources.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/reasons/pend_reason_table.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

// While this is non-null, index names come from its entries instead of the caller's loadIndexLog.
// It is only read here, never set or freed.
const pendingReasonInfo *curPendReasonInfo = nullptr;
// Position in curPendReasonInfo->entries of the word being rendered. zjq_pendreason sets it to the
// word's own position before asking for its text, so entries must run parallel to the reason
// words.
int curPendReasonPos = 0;

namespace {

// Shared by the wording functions below: a returned pointer to it holds its text only until the
// next one runs, so callers append or copy it first. Longer texts are cut off by snprintf.
char reasonText[REASON_TEXT_MAX];
char *loadIndexObjects = nullptr;  // objects buffer of the custom lookups, kept

// Private copy of the caller's words (consumed words are zeroed), the
// result text.
int *wordCopy = nullptr;
// Capacity of wordCopy in words. It grows to the largest request so far and falls back to 0 only
// when an allocation fails.
int wordCopySize = 0;
// Owns the text zjq_pendreason returns, so that pointer is good only until the next call, which
// clears the string.
std::string resultText;

// zjq_pendreason skips words with this number, so they add no line to the result.
constexpr int REASON_JOBS_LIMIT_NOT_RENDERED = 1014;

// How the text of a reason number is found.
enum class Wording { Family, Limit, Single };

// Maps a span of reason numbers to its wording. The family selects the text table and the base
// turns the number into a load index; both are unused, and 0, for rows whose two wordings are
// Limit or Single.
struct ReasonRange {
    int first;
    int last;
    Wording plain;  // job-level words
    Wording host;   // host-level words
    int family;
    int base;  // load index = reason - base
};

// The spans do not overlap, so their order does not matter. The rows from 8001 on continue an
// earlier family past its first 300 indices: 7999 gives 7999 - 7700 = 299 and 8001 gives 8001 -
// 7701 = 300, both in family 7700. Base 4706 makes 4751 and 4752 the indices 45 and 46 that
// getLoadIndexReasonText words itself.
const ReasonRange reasonRanges[] = {
    {2001, 2300, Wording::Family, Wording::Family, 2001, 2001},
    {2301, 2600, Wording::Family, Wording::Family, 2301, 2301},
    {2601, 2900, Wording::Family, Wording::Family, 2601, 2601},
    {3201, 3500, Wording::Family, Wording::Family, 3201, 3201},
    {3501, 3800, Wording::Family, Wording::Family, 3501, 3501},
    {3801, 4100, Wording::Family, Wording::Family, 3801, 3801},
    {4101, 4400, Wording::Family, Wording::Family, 4101, 4101},
    {4401, 4700, Wording::Family, Wording::Family, 4401, 4401},
    {4701, 4706, Wording::Limit, Wording::Limit, 0, 0},
    {4707, 4707, Wording::Limit, Wording::Single, 0, 0},
    {4751, 4800, Wording::Family, Wording::Family, 4751, 4706},
    {4801, 4899, Wording::Limit, Wording::Single, 0, 0},
    {6000, 6299, Wording::Family, Wording::Single, 6000, 6000},
    {6400, 6699, Wording::Family, Wording::Single, 6400, 6400},
    {7101, 7400, Wording::Family, Wording::Family, 7101, 7101},
    {7700, 7999, Wording::Family, Wording::Family, 7700, 7700},
    {8001, 9000, Wording::Family, Wording::Family, 7700, 7701},
    {9001, 10000, Wording::Family, Wording::Family, 7101, 8701},
    {10001, 11000, Wording::Family, Wording::Family, 2001, 9701},
    {12001, 13000, Wording::Family, Wording::Family, 2601, 11701},
    {13001, 14000, Wording::Family, Wording::Family, 3201, 12701},
    {14001, 15000, Wording::Family, Wording::Family, 3501, 13701},
    {15001, 16000, Wording::Family, Wording::Family, 3801, 14701},
    {16001, 17000, Wording::Family, Wording::Family, 4101, 15701},
    {17001, 18000, Wording::Family, Wording::Family, 4401, 16701},
    {18001, 19000, Wording::Family, Wording::Family, 6000, 17701},
    {19001, 20000, Wording::Family, Wording::Family, 6400, 18701},
};

const ReasonRange *rangeOf(int reason) {
    for (const ReasonRange &r : reasonRanges) {
        if (reason >= r.first && reason <= r.last)
            return &r;
    }
    // Numbers in the gaps, such as 4720 or 11500, belong to no span; reasonWording then treats
    // them as Single.
    return nullptr;
}

// Families whose texts speak of a limit. In these the index r15s is presented as "slot", in the
// custom lookup as well as in the built-in text for index 0.
bool isLimitFamily(int family) {
    switch (family) {
        case 3201:
        case 3501:
        case 3801:
        case 4101:
        case 4401:
        case 6400:
        case 7700:
            return true;
        default:
            return false;
    }
}

// Built-in wording of the built-in load indices by family.
struct IndexText {
    int family;
    int idx;
    const char *text;
};

// Complete texts for indices 0 to 10 of the threshold and requirement families. The limit families
// have no rows here because builtInIndexText composes their texts from limitScopes.
const IndexText indexTexts[] = {
    {2001, 0, "The 15s effective CPU queue length (r15s) is beyond threshold"},
    {2001, 1, "The 1 min effective CPU queue length (r1m) is beyond threshold"},
    {2001, 2, "The 15 min effective CPU queue length (r15m) is beyond threshold"},
    {2001, 3, "The CPU utilization (ut) is beyond threshold"},
    {2001, 4, "The paging rate (pg) is beyond threshold"},
    {2001, 5, "The disk IO rate (io) is beyond threshold"},
    {2001, 6, "There are too many login users (ls)"},
    {2001, 7, "The idle time (it) is not long enough"},
    {2001, 8, "The available /tmp space (tmp) is low"},
    {2001, 9, "The available swap space (swp) is low"},
    {2001, 10, "The available memory (mem) is low"},
    {2301, 0, "Queue requirements for reserving resource (r15s) not satisfied "},
    {2301, 1, "Queue requirements for reserving resource (r1m) not satisfied "},
    {2301, 2, "Queue requirements for reserving resource (r15m) not satisfied "},
    {2301, 3, "Queue requirements for reserving resource (ut) not satisfied "},
    {2301, 4, "Queue requirements for reserving resource (pg) not satisfied"},
    {2301, 5, "Queue requirements for reserving resource (io) not satisfied"},
    {2301, 6, "Queue requirements for reserving resource (ls) not satisfied"},
    {2301, 7, "Queue requirements for reserving resource (it) not satisfied"},
    {2301, 8, "Queue requirements for reserving resource (tmp) not satisfied"},
    {2301, 9, "Queue requirements for reserving resource (swp) not satisfied"},
    {2301, 10, "Queue requirements for reserving resource (mem) not satisfied"},
    {2601, 0, "Job requirements for reserving resource (r15s) not satisfied"},
    {2601, 1, "Job requirements for reserving resource (r1m) not satisfied"},
    {2601, 2, "Job requirements for reserving resource (r15m) not satisfied"},
    {2601, 3, "Job requirements for reserving resource (ut) not satisfied"},
    {2601, 4, "Job requirements for reserving resource (pg) not satisfied"},
    {2601, 5, "Job requirements for reserving resource (io) not satisfied"},
    {2601, 6, "Job requirements for reserving resource (ls) not satisfied"},
    {2601, 7, "Job requirements for reserving resource (it) not satisfied"},
    {2601, 8, "Job requirements for reserving resource (tmp) not satisfied"},
    {2601, 9, "Job requirements for reserving resource (swp) not satisfied"},
    {2601, 10, "Job requirements for reserving resource (mem) not satisfied"},
    {7101, 0, "Job requirements for threshold of resource (r15s) not satisfied"},
    {7101, 1, "Job requirements for threshold of resource (r1m) not satisfied"},
    {7101, 2, "Job requirements for threshold of resource (r15m) not satisfied"},
    {7101, 3, "Job requirements for threshold of resource (ut) not satisfied"},
    {7101, 4, "Job requirements for threshold of resource (pg) not satisfied"},
    {7101, 5, "Job requirements for threshold of resource (io) not satisfied"},
    {7101, 6, "Job requirements for threshold of resource (ls) not satisfied"},
    {7101, 7, "Job requirements for threshold of resource (it) not satisfied"},
    {7101, 8, "Job requirements for threshold of resource (tmp) not satisfied"},
    {7101, 9, "Job requirements for threshold of resource (swp) not satisfied"},
    {7101, 10, "Job requirements for threshold of resource (mem) not satisfied"},
};

// Where a limit family's limit is defined, as its texts word it.
struct LimitScope {
    int family;
    const char *scope;
};

// Must cover the same families as isLimitFamily, or the custom lookup and the built-in text would
// name index 0 differently.
const LimitScope limitScopes[] = {
    {3201, "on user or user group"},
    {3501, "on queue"},
    {3801, "on project"},
    {4101, "cluster-wide"},
    {4401, "on host(s) and/or host group"},
    {6400, "on license project"},
    {7700, "on application"},
};

const char *limitScopeOf(int family) {
    for (const LimitScope &s : limitScopes) {
        if (s.family == family)
            return s.scope;
    }
    return nullptr;
}

// Built-in wording of index idx (0 to 10) in a family, into reasonText;
// false when there is none.
bool builtInIndexText(int idx, int family) {
    // Ready-made texts win; only a family without a row for this index goes on to the composed
    // limit wording.
    for (const IndexText &t : indexTexts) {
        if (t.family == family && t.idx == idx) {
            snprintf(reasonText, sizeof reasonText, "%s", t.text);
            return true;
        }
    }
    const char *scope = limitScopeOf(family);
    if (scope == nullptr)
        return false;
    const char *what = nullptr;
    // Only these four indices have a limit text. With 4109, family 4101 and index 8 give "Resource
    // (tmp) limit defined cluster-wide has been reached"; 4102, index 1, gives no text.
    switch (idx) {
        case 0:
            what = "slot";
            break;
        case 8:
            what = "tmp";
            break;
        case 9:
            what = "swp";
            break;
        case 10:
            what = "mem";
            break;
        default:
            return false;
    }
    // For swp and mem the application family uses a different phrase, so 7710 (index 10) reads
    // "Resource (mem) limit defined on application project has been reached", while tmp and slot
    // keep "on application".
    if (family == 7700 && (idx == 9 || idx == 10))
        scope = "on application project";
    snprintf(reasonText, sizeof reasonText, "Resource (%s) limit defined %s has been reached", what,
             scope);
    return true;
}

// Texts of external load indices by family ("%s" is the name).
struct ExtText {
    int family;
    const char *format;
};

// Each format must hold exactly one %s, since it is passed to snprintf with the name as its only
// argument.
const ExtText extTexts[] = {
    {2001, "External load index (%s) is beyond threshold"},
    {2301, "Queue requirements for reserving resource (%s) not satisfied"},
    {2601, "Job's requirements for reserving resource (%s) not satisfied"},
    {3201, "Resource (%s) limit defined on user or user group has been reached"},
    {3501, "Resource (%s) limit defined on queue has been reached"},
    {3801, "Resource (%s) limit defined on project has been reached"},
    {4101, "Resource (%s) limit defined cluster-wide has been reached"},
    {4401, "Resource (%s) limit defined on host(s) and/or host group has been reached"},
    {6000, "Resource (%s) reserved for SLA guarantees, or not enough resources available"},
    {6400, "Resource (%s) limit defined on license project has been reached"},
    {7101, "Job requirements for threshold of resource (%s) not satisfied"},
    {7700, "Resource (%s) limit defined on application has been reached"},
};

struct LimitText {
    int reason;
    const char *text;
};

const LimitText limitTexts[] = {
    {4701, "JOBS limit defined for the user or user group has been reached"},
    {4702, "JOBS limit defined for the queue has been reached"},
    {4703, "JOBS limit defined for the project has been reached"},
    {4704, "JOBS limit defined cluster-wide has been reached"},
    {4705, "JOBS limit defined on host or host group has been reached"},
    {4706, "JOBS limit defined for the license project has been reached"},
    {4707, "JOBS limit defined for the application has been reached"},
    {4801, "FWD_TASKS limit defined for the queue has been reached"},
    {4802, "FWD_TASKS limit defined for the user or user group has been reached"},
    {4803, "FWD_TASKS limit defined for the project has been reached"},
    {4804, "FWD_TASKS limit defined for remote cluster has been reached"},
    {4805, "FWD_TASKS limit defined for the application has been reached"},
};

// The resource name of the detailed entry of the word being rendered, or
// null when the entry names none.
const char *detailedIndexName() {
    // Callers must have checked that curPendReasonInfo is non-null; only the position and the
    // entries array are checked here.
    const pendingReasonInfo *info = curPendReasonInfo;
    if (curPendReasonPos < 0 || curPendReasonPos >= info->count || info->entries == nullptr)
        return nullptr;
    return getStrFromStringTable(info->strTableId, info->entries[curPendReasonPos].rsrcStrId);
}

// Text of one reason number in its plain (job-level) or host form.
const char *reasonWording(int reason, bool hostForm, const loadIndexLog *ld) {
    const ReasonRange *range = rangeOf(reason);
    // A reason outside the spans takes the Single route. The two forms can differ: 4707 is looked
    // up in limitTexts for a job-level word but through getPendReasonText for a host-level one.
    Wording how = range == nullptr ? Wording::Single : (hostForm ? range->host : range->plain);
    switch (how) {
        case Wording::Family:
            return getLoadIndexReasonText(reason - range->base, range->family, ld);
        case Wording::Limit:
            return getJobsLimitReasonText(reason);
        case Wording::Single:
            break;
    }
    // Copied because the result may be a table row's own text or another static buffer; this way
    // each route hands back reasonText.
    snprintf(reasonText, sizeof reasonText, "%s", getPendReasonText(nullptr, reason));
    return reasonText;
}

// The host names that host numbers of the words refer to.
struct HostList {
    const char *const *names = nullptr;
    int count = 0;
};

// The host-list part of a host-level line of reason words[first], consuming
// every later word of the same reason, into hosts (kept by the caller from
// one call to the next).
void gatherHosts(int first, int numWords, const HostList *list, int *hostCount,
                 std::string &hosts) {
    // A word holds the reason in its low 16 bits and the host number in the high 16. For example
    // 133073 is 2 * 65536 + 2001: reason 2001 on host 2.
    const int reason = wordCopy[first] & 0xffff;
    hosts.clear();
    int remote = 0;
    int counted = 0;
    auto addHost = [&](int host) {
        // Counts each host, named or not, because without a list the caller prints just this
        // number.
        counted++;
        if (list == nullptr)
            return;
        // Host numbers start at 1, so host 1 is names[0]. The caller handles host 0 itself and the
        // loop below filters it out, which keeps the subscript from going negative. A number past
        // the list or a null name is counted as remote.
        if (host <= list->count && list->names[host - 1] != nullptr) {
            if (!hosts.empty())
                hosts += ", ";
            hosts += list->names[host - 1];
        } else {
            remote++;
        }
    };
    // The mask drops the sign bits that shifting a negative word, one with a host number of 32768
    // or more, would leave above the low 16.
    addHost((wordCopy[first] >> 16) & 0xffff);
    for (int j = first + 1; j < numWords; j++) {
        const int reasonJ = wordCopy[j] & 0xffff;
        if (logClassOn(LC_SCHED | LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG2, "%s: reasonJ=%d reasonTb[j]=%d", "zjq_pendreason", reasonJ,
                       wordCopy[j]);
        // Zero words were already consumed by an earlier line or were empty from the start. Words
        // of other reasons stay for their own turn in the caller's loop.
        if (wordCopy[j] == 0 || reasonJ != reason)
            continue;
        const int hostJ = (wordCopy[j] >> 16) & 0xffff;
        if (logClassOn(LC_SCHED | LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG2, "%s: j=%d, hostIdJ=%d", "zjq_pendreason", j, hostJ);
        // Zeroing the word keeps the caller's loop from printing a second line for the same
        // reason. A later word with host 0 is consumed too, but adds no host.
        wordCopy[j] = 0;
        if (hostJ > 0)
            addHost(hostJ);
    }
    // Unnamed hosts are summed up at the end. With three names a, b and c, hosts 1, 3 and 9 give
    // "a, c, 1 remoteHost".
    if (list != nullptr && remote > 0) {
        char buf[64];
        snprintf(buf, sizeof buf, "%d %s", remote, "remoteHost");
        if (!hosts.empty())
            hosts += ", ";
        hosts += buf;
    }
    *hostCount = counted;
}

}  // namespace

// buf must hold REASON_TEXT_MAX bytes, and it may be reasonText itself. A null ld or an index
// outside it gives the general sentence, even when a detailed entry could supply the name.
const char *getExtLoadIndexReasonText(char *buf, int idx, int family, const loadIndexLog *ld) {
    if (ld == nullptr || family <= 10 || idx < 0 || idx >= ld->nIdx) {
        snprintf(buf, REASON_TEXT_MAX, "%s", "External load index is beyond threshold");
        return buf;
    }
    // The detailed entry takes precedence over the name at idx. Either may be null, which prints
    // as empty parentheses.
    const char *name = curPendReasonInfo != nullptr ? detailedIndexName() : ld->name[idx];
    // A family without a row in extTexts, such as 4751, therefore yields an empty text instead of
    // what buf held before.
    buf[0] = '\0';
    for (const ExtText &t : extTexts) {
        if (t.family == family) {
            snprintf(buf, REASON_TEXT_MAX, t.format, name != nullptr ? name : "");
            break;
        }
    }
    return buf;
}

// Looks for a wording in this order: the site's custom message, the built-in text for indices 0 to
// 10, the two pending-job limits, then the external index formats. The result is always in
// reasonText.
const char *getLoadIndexReasonText(int idx, int family, const loadIndexLog *ld) {
    const char *name = nullptr;
    if (curPendReasonInfo != nullptr) {
        name = detailedIndexName();
    } else if (ld == nullptr) {
        snprintf(reasonText, sizeof reasonText, "%s",
                 "Invalid argument (loadIndexLog) specified for qwzlib call (zjq_pendreason)");
        return reasonText;
    } else if (idx >= 0 && idx < ld->nIdx) {
        name = ld->name[idx];
    }
    // Has to come before the custom lookup, so that a custom message on a slot limit shows "slot"
    // and not "r15s".
    if (name != nullptr && strcmp(name, "r15s") == 0 && isLimitFamily(family))
        name = "slot";

    // The lookup uses the family number, not the single reason, so one custom message serves the
    // whole family: 2011 and 2005 both ask for 2001. The resource name tells them apart.
    const char *custom = getCustomReasonMsg(family, name, &loadIndexObjects);
    if (custom != nullptr) {
        // The buffer stays null until a lookup with a name has allocated it. When filled it is
        // added in parentheses, as in "<custom> (Resource: mem)".
        if (loadIndexObjects != nullptr && loadIndexObjects[0] != '\0')
            snprintf(reasonText, sizeof reasonText, "%s (%s)", custom, loadIndexObjects);
        else
            snprintf(reasonText, sizeof reasonText, "%s", custom);
        return reasonText;
    }

    // A family without wording for the index gives an empty text rather
    // than the previous reason's.
    reasonText[0] = '\0';
    if (idx >= 0 && idx <= 10) {
        // The result can be ignored: on false reasonText is still the empty string set above.
        builtInIndexText(idx, family);
        return reasonText;
    }
    if (idx == 45 || idx == 46) {
        snprintf(reasonText, sizeof reasonText, "%s",
                 idx == 45
                     ? "ELIGIBLE_PEND_JOBS defined for the user or user group has been reached"
                     : "ELIGIBLE_PEND_JOBS defined for the queue has been reached");
        return reasonText;
    }
    return getExtLoadIndexReasonText(reasonText, idx, family, ld);
}

// Unlike the load index texts, the custom message is looked up by the exact reason number and
// without a resource name, so no objects buffer is needed. A number missing from limitTexts gives
// an empty text.
const char *getJobsLimitReasonText(int reason) {
    const char *custom = getCustomReasonMsg(reason, nullptr, nullptr);
    if (custom != nullptr) {
        snprintf(reasonText, sizeof reasonText, "%s", custom);
        return reasonText;
    }
    reasonText[0] = '\0';
    for (const LimitText &t : limitTexts) {
        if (t.reason == reason) {
            snprintf(reasonText, sizeof reasonText, "%s", t.text);
            break;
        }
    }
    return reasonText;
}

// Job-level words (host 0) get one line each, while host-level words of the same reason are merged
// into one line at the position of the first. On bad arguments or lack of memory the result is an
// empty string, never null, and zjqerrno is set.
const char *zjq_pendreason(int numReasons, const int *reasonWords, const jobInfoHead *head,
                           const loadIndexLog *ld, int clusterIdx) {
    if (logClassOn(LC_SCHED | LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: numReasons=%d", "zjq_pendreason", numReasons);
    resultText.clear();
    if (numReasons <= 0 || reasonWords == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return resultText.c_str();
    }
    if (numReasons > wordCopySize) {
        int *grown = static_cast<int *>(realloc(wordCopy, sizeof(int) * numReasons));
        if (grown == nullptr) {
            // A failed realloc leaves the old block allocated, so it is released here and the size
            // reset to match the null pointer.
            free(wordCopy);
            wordCopy = nullptr;
            wordCopySize = 0;
            zjqerrno = ZJQE_NO_MEM;
            return resultText.c_str();
        }
        wordCopy = grown;
        wordCopySize = numReasons;
    }
    // The caller's array is const, and gatherHosts zeroes words as it consumes them, so the work
    // is done on a copy.
    memcpy(wordCopy, reasonWords, sizeof(int) * numReasons);

    HostList list;
    bool haveList = false;
    // A negative clusterIdx selects the head's own host names, any other value the string list at
    // that index. If the chosen list is missing or empty, the lines give host counts instead of
    // names.
    if (head != nullptr && clusterIdx < 0) {
        if (head->numHosts > 0 && head->hostNames != nullptr) {
            list = {head->hostNames, head->numHosts};
            haveList = true;
        }
    } else if (head != nullptr && clusterIdx < head->numStrLists &&
               head->strListCounts != nullptr && head->strLists != nullptr) {
        if (head->strListCounts[clusterIdx] > 0 && head->strLists[clusterIdx] != nullptr) {
            list = {head->strLists[clusterIdx], head->strListCounts[clusterIdx]};
            haveList = true;
        }
    }

    try {
        for (int i = 0; i < numReasons; i++) {
            const int word = wordCopy[i];
            const int reason = word & 0xffff;
            const int host = (word >> 16) & 0xffff;
            // A zero word is often one that gatherHosts consumed for an earlier line.
            if (word == 0 || reason == 0 || reason == REASON_JOBS_LIMIT_NOT_RENDERED)
                continue;
            if (logClassOn(LC_SCHED | LC_EXEC | LC_TRACE))
                logMessage(LOG_DEBUG2, "%s: hostId=%d, reason=%d reasonTb[%d]=%d", "zjq_pendreason",
                           host, reason, i, word);
            // Must be set before reasonWording, which reaches detailedIndexName through it. For a
            // merged line it is the first word's entry that supplies the name.
            curPendReasonPos = i;
            // The line is appended piece by piece: no text is built per
            // reason.
            if (host == 0) {
                resultText.append(" ").append(reasonWording(reason, false, ld)).append(";\n");
                continue;
            }
            int hostCount = 0;
            // Static so that its capacity is reused from line to line; gatherHosts clears the
            // contents.
            static std::string hosts;
            gatherHosts(i, numReasons, haveList ? &list : nullptr, &hostCount, hosts);
            const char *text = reasonWording(reason, true, ld);
            char unknown[64];
            // Only host-level lines replace an empty text. For instance 3202 on a host is index 1
            // of family 3201, which has no built-in wording, so without a custom message it ends
            // up here.
            if (text[0] == '\0') {
                snprintf(unknown, sizeof unknown, "Unknown suspending reason code <%d>", reason);
                text = unknown;
            }
            resultText.append(" ").append(text);
            if (haveList)
                resultText.append(": ").append(hosts).append(";\n");
            else if (hostCount == 1)
                resultText.append(": 1 host;\n");
            else
                resultText.append(": ").append(std::to_string(hostCount)).append(" hosts;\n");
        }
    } catch (const std::bad_alloc &) {
        // Drops the lines built so far, so the caller gets either the full text or an empty one
        // with zjqerrno set.
        resultText.clear();
        zjqerrno = ZJQE_NO_MEM;
    }
    return resultText.c_str();
}

namespace {

// The order must match the indices 0 to 10 used by indexTexts and builtInIndexText. The casts only
// satisfy the char ** field; these literals must not be written to or freed.
char *builtInIndexNames[] = {
    const_cast<char *>("r15s"), const_cast<char *>("r1m"), const_cast<char *>("r15m"),
    const_cast<char *>("ut"),   const_cast<char *>("pg"),  const_cast<char *>("io"),
    const_cast<char *>("ls"),   const_cast<char *>("it"),  const_cast<char *>("tmp"),
    const_cast<char *>("swp"),  const_cast<char *>("mem")};
loadIndexLog builtInIndexLog{11, builtInIndexNames};

// A null name marks the list as not built yet; once set, it is kept for later calls.
loadIndexLog clusterIndexLog{0, nullptr};

}  // namespace

// Builds the index-to-name list once and returns it to later callers whatever arguments they pass.
// A null result means an allocation failed, with qwzerrno set; without cluster information the
// built-in eleven names are returned and nothing is kept, so the next call tries again.
loadIndexLog *initLoadIndex(const jobInfoRec *job, qwzInfo *info) {
    if (clusterIndexLog.name != nullptr)
        return &clusterIndexLog;
    if (info == nullptr) {
        static std::uint32_t site;
        info = timedCall(1, &site, "qwz_info", [] { return qwz_info(); });
    }
    if (info == nullptr)
        return &builtInIndexLog;

    const int clusterCount = info->numIndx > 0 ? info->numIndx : 0;
    const int jobCount =
        job != nullptr && job->numLoadIndexNames > 0 && job->loadIndexNames != nullptr
            ? job->numLoadIndexNames
            : 0;
    // Job names follow the cluster's, so a name's position is its load index: with 11 cluster
    // names, the job's first name is index 11.
    const int count = clusterCount + jobCount;
    // At least one slot is requested because calloc may return null for zero elements, which would
    // look like a failure here.
    char **names = static_cast<char **>(calloc(count > 0 ? count : 1, sizeof(char *)));
    if (names == nullptr) {
        qwzerrno = QWZE_MALLOC;
        printLibError("initLoadIndex");
        return nullptr;
    }
    // These pointers are borrowed from info, so its resource table must live as long as the kept
    // list. The job's names are duplicated instead and do not depend on the job record.
    for (int i = 0; i < clusterCount; i++) names[i] = info->resTable[i].name;
    for (int i = 0; i < jobCount; i++) {
        // A null name still takes a slot, as an empty string, so the names after it keep their
        // index.
        const char *name = job->loadIndexNames[i] != nullptr ? job->loadIndexNames[i] : "";
        names[clusterCount + i] = strdup(name);
        if (names[clusterCount + i] == nullptr) {
            // Only the duplicates made so far are freed; the cluster names before them belong to
            // info.
            for (int j = 0; j < i; j++) free(names[clusterCount + j]);
            free(names);
            qwzerrno = QWZE_MALLOC;
            printLibError("initLoadIndex");
            return nullptr;
        }
    }
    // Stored only once every name is in place, so a failure above leaves the list unbuilt and a
    // later call starts afresh.
    clusterIndexLog.nIdx = count;
    clusterIndexLog.name = names;
    return &clusterIndexLog;
}
