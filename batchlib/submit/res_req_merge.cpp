#include "batchlib/submit/res_req_merge.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

rusageAltList resReqRusageAlts = {nullptr, 0};

namespace {

// The section table: keyword and whether several -R strings may carry it.
struct resReqSectionRow {
    const char *keyword;
    bool mergeable;
};

const resReqSectionRow kResReqSections[RES_REQ_NSECTIONS] = {
    {"select", true}, {"order", true}, {"rusage", true}, {"filter", false},
    {"span", false},  {"same", true},  {"cu", false},    {"affinity", false},
};

const char kResReqMultiSpanMsg[] =
    "Syntax Error: Multiple -R resource requirement strings are not supported on \"span\", "
    "\"cu\" and \"affinity\" sections. Specify multiple -R resource requirement strings only on "
    "order, same, rusage, and select sections.\n";

// The copy of the last string split, and writable " " and "" texts for the
// sections it does not hold.
char *resReqSplitBuf = nullptr;
std::size_t resReqSplitCap = 0;
char resReqSplitPad[RES_REQ_NSECTIONS][2];

// The exclusion list of parseExclUserGroups.
char **resReqExclGroups = nullptr;
int resReqExclCount = 0;
int resReqExclCap = 0;

bool resReqIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void resReqMemFail(const char *call) {
    logMessage(LOG_ERR, "%s: %s() failed, %m.", "sortBySections()", call);
    zjqerrno = ZJQE_NO_MEM;
}

// A heap copy of text, or null.
char *resReqDup(const char *text) {
    const std::size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

void resReqFreeAltArray(char **alts, int count) {
    if (alts == nullptr)
        return;
    for (int i = 0; i < count; i++) std::free(alts[i]);
    std::free(alts);
}

// old and piece joined by ",", blank sides left out as the list keeps them.
char *resReqJoinAlt(const char *old, const char *piece) {
    const bool oldBlank = isBlankStr(old) != 0;
    const bool pieceBlank = isBlankStr(piece) != 0;
    std::string joined;
    if (!oldBlank)
        joined += old;
    joined += ',';
    if (!pieceBlank)
        joined += piece;
    return resReqDup(joined.c_str());
}

// The next piece of an rusage text: '|' runs skipped, then up to the next
// '|', which is overwritten; null at the end.
char *resReqNextPiece(char **cursor) {
    char *p = *cursor;
    while (*p == '|') p++;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *start = p;
    while (*p != '\0' && *p != '|') p++;
    if (*p == '|')
        *p++ = '\0';
    *cursor = p;
    return start;
}

int resReqCountSeparators(const char *text) {
    int k = 0;
    for (const char *p = std::strstr(text, "||"); p != nullptr; p = std::strstr(p + 2, "||")) k++;
    return k;
}

// The section's merged text with the next one: select joined by "&&" in
// parentheses, order and same by ":", an order '!' kept in front.
bool resReqAppend(int section, char **merged, const char *next) {
    std::string text(*merged);
    switch (section) {
        case RES_REQ_SELECT:
            text += "&&(";
            text += next;
            text += ')';
            break;
        case RES_REQ_ORDER:
            if (text[0] != '!' && next[0] == '!')
                text.insert(text.begin(), '!');
            if (next[0] == '!')
                next++;
            text += ':';
            text += next;
            break;
        default:
            text += ':';
            text += next;
            break;
    }
    char *grown = static_cast<char *>(std::realloc(*merged, text.size() + 1));
    if (grown == nullptr) {
        resReqMemFail("realloc");
        return false;
    }
    std::memcpy(grown, text.c_str(), text.size() + 1);
    *merged = grown;
    return true;
}

// The alternatives joined by "||" as the section's new merged text.
bool resReqJoinAlternatives(char **merged, char **alts, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        if (i > 0)
            text += "||";
        text += alts[i];
    }
    char *grown = static_cast<char *>(std::realloc(*merged, text.size() + 1));
    if (grown == nullptr) {
        resReqMemFail("realloc");
        return false;
    }
    std::memcpy(grown, text.c_str(), text.size() + 1);
    *merged = grown;
    return true;
}

void resReqReleaseExcl() {
    if (resReqExclGroups != nullptr) {
        for (int i = 0; i < resReqExclCount; i++) std::free(resReqExclGroups[i]);
        std::free(resReqExclGroups);
    }
    resReqExclGroups = nullptr;
    resReqExclCount = 0;
    resReqExclCap = 0;
}

}  // namespace

const char *resReqSectionKeyword(int section) {
    if (section < 0 || section >= RES_REQ_NSECTIONS)
        return nullptr;
    return kResReqSections[section].keyword;
}

int resetRusageAltList(rusageAltList *list) {
    if (list == nullptr)
        return -1;
    freeRusageAltList(list);
    list->alts = static_cast<char **>(std::calloc(1, sizeof(char *)));
    if (list->alts == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    return 0;
}

void freeRusageAltList(rusageAltList *list) {
    if (list == nullptr)
        return;
    resReqFreeAltArray(list->alts, list->count);
    list->alts = nullptr;
    list->count = 0;
}

void initResReqMergeState(resReqMergeState *state) {
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        state->merged[i] = nullptr;
        state->firstMerge[i] = -1;
        state->counts[i] = 0;
    }
}

void freeResReqMergeState(resReqMergeState *state) {
    for (char *&text : state->merged) {
        std::free(text);
        text = nullptr;
    }
}

int splitReqSections(const char *resReq, char **sections, int *counts) {
    if (resReq == nullptr)
        return -1;
    const std::size_t len = std::strlen(resReq);
    if (resReqSplitBuf == nullptr || resReqSplitCap < len + 1) {
        std::free(resReqSplitBuf);
        resReqSplitCap = 0;
        resReqSplitBuf = static_cast<char *>(std::malloc(len + 1));
        if (resReqSplitBuf == nullptr)
            return -5;
        resReqSplitCap = len + 1;
    }
    std::memcpy(resReqSplitBuf, resReq, len + 1);
    char *buf = resReqSplitBuf;

    // Every keyword's first occurrence that a "[" follows, found before
    // anything is cut.
    char *found[RES_REQ_NSECTIONS];
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        const char *kw = kResReqSections[i].keyword;
        const std::size_t kwLen = std::strlen(kw);
        char *p = std::strstr(buf, kw);
        while (p != nullptr && p[kwLen] != '[') p = std::strstr(p + kwLen, kw);
        found[i] = p;
    }
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        resReqSplitPad[i][0] = '\0';
        resReqSplitPad[i][1] = '\0';
        if (found[i] == nullptr)
            continue;
        char *start = found[i] + std::strlen(kResReqSections[i].keyword) + 1;
        *found[i] = '\0';
        char *close = start;
        while (*close != '\0' && *close != ']') close++;
        if (*close != ']')
            return -1;
        *close = '\0';
        sections[i] = start;
    }
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        if (found[i] == nullptr)
            sections[i] = i == RES_REQ_SELECT ? buf : resReqSplitPad[i];
        char *text = sections[i];
        std::size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
        if (found[i] != nullptr) {
            if (n == 0) {
                resReqSplitPad[i][0] = ' ';
                sections[i] = resReqSplitPad[i];
            }
            counts[i]++;
        }
    }
    return 0;
}

int sortBySections(const char *resReq, char **merged, int *firstMerge, int *counts, char ***alts,
                   int *numAlts) {
    if (merged == nullptr || firstMerge == nullptr || counts == nullptr || alts == nullptr ||
        numAlts == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    char *sect[RES_REQ_NSECTIONS];
    const int rc = splitReqSections(resReq, sect, counts);
    if (rc != 0) {
        zjqerrno = ZJQE_BAD_RESREQ;
        return rc;
    }
    char *work[RES_REQ_NSECTIONS];
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) work[i] = merged[i];

    auto fail = [&](int result) {
        for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
            std::free(work[i]);
            merged[i] = nullptr;
        }
        return result;
    };

    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        if (counts[i] > 1 && (work[i] == nullptr || work[i][0] == '\0')) {
            std::free(work[i]);
            work[i] = putstr_(" ");
            if (work[i] == nullptr) {
                resReqMemFail("putstr_");
                return fail(-1);
            }
        }
    }
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        char *next = sect[i];
        if (next[0] == '\0')
            continue;
        if (work[i] == nullptr) {
            firstMerge[i] = 1;
            work[i] = putstr_(next);
            if (work[i] == nullptr) {
                resReqMemFail("putstr_");
                return fail(-1);
            }
            continue;
        }
        if (!kResReqSections[i].mergeable) {
            std::fputs(kResReqMultiSpanMsg, stderr);
            zjqerrno = ZJQE_BAD_RESREQ;
            return fail(-1);
        }
        if (isBlankStr(next))
            continue;
        if (isBlankStr(work[i])) {
            char *copy = putstr_(next);
            if (copy == nullptr) {
                resReqMemFail("putstr_");
                return fail(-1);
            }
            std::free(work[i]);
            work[i] = copy;
            continue;
        }
        if (firstMerge[i] == 1) {
            if (i == RES_REQ_SELECT) {
                const std::size_t n = std::strlen(work[i]) + 3;
                char *wrapped = static_cast<char *>(std::malloc(n));
                if (wrapped == nullptr) {
                    resReqMemFail("malloc");
                    return fail(-1);
                }
                std::snprintf(wrapped, n, "(%s)", work[i]);
                std::free(work[i]);
                work[i] = wrapped;
            } else if (i == RES_REQ_RUSAGE) {
                if (mergeRusageAlternatives(work[i], alts, numAlts) != 0) {
                    resReqMemFail("malloc");
                    return fail(-1);
                }
            }
            firstMerge[i] = 0;
        }
        if (i == RES_REQ_RUSAGE) {
            if (mergeRusageAlternatives(next, alts, numAlts) != 0) {
                resReqMemFail("malloc");
                return fail(-1);
            }
            if (!resReqJoinAlternatives(&work[i], *alts, *numAlts))
                return fail(-1);
        } else if (!resReqAppend(i, &work[i], next)) {
            return fail(-1);
        }
    }
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        trimWhiteSpace(work[i]);
        merged[i] = work[i];
    }
    return 0;
}

char *mergeSections(char **merged, const int *counts) {
    std::size_t size = 1;
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        const std::size_t kw = std::strlen(kResReqSections[i].keyword);
        if (merged[i] != nullptr)
            size += kw + std::strlen(merged[i]) + 3;
        else if (counts[i] > 0)
            size += kw + 3;
    }
    char *result = static_cast<char *>(std::malloc(size));
    if (result == nullptr) {
        if ((logClassMask & LC_EXEC) != 0)
            logMessage(LOG_DEBUG, "%s: reqSect realloc (%d) failed: %m", "mergeSections()",
                       static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::size_t at = 0;
    result[0] = '\0';
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) {
        const char *kw = kResReqSections[i].keyword;
        if (merged[i] != nullptr)
            at += std::snprintf(result + at, size - at, " %s[%s]", kw, merged[i]);
        else if (counts[i] > 0)
            at += std::snprintf(result + at, size - at, " %s[]", kw);
    }
    return result;
}

int mergeRusageAlternatives(char *rusage, char ***alts, int *numAlts) {
    if (rusage == nullptr || alts == nullptr || numAlts == nullptr)
        return -1;
    const int oldCount = *alts != nullptr ? *numAlts : 0;
    char **old = *alts;
    const int separators = resReqCountSeparators(rusage);

    if (oldCount > 0 && separators == 0) {
        // One text without alternatives: appended to every entry.
        trimWhiteSpace(rusage);
        char **next = static_cast<char **>(std::calloc(oldCount + 1, sizeof(char *)));
        if (next == nullptr)
            return -1;
        for (int j = 0; j < oldCount; j++) {
            std::string entry = isBlankStr(old[j]) ? std::string() : std::string(old[j]);
            entry += ',';
            if (!isBlankStr(rusage))
                entry += rusage;
            next[j] = resReqDup(entry.c_str());
            if (next[j] == nullptr) {
                resReqFreeAltArray(next, j);
                return -1;
            }
        }
        resReqFreeAltArray(old, oldCount);
        *alts = next;
        return 0;
    }

    if (separators >= INT_MAX / 2)
        return -1;
    const int pieces = separators + 1;
    char **piece = static_cast<char **>(std::calloc(pieces, sizeof(char *)));
    if (piece == nullptr)
        return -1;
    static char blankPiece[2] = " ";
    char *cursor = rusage;
    for (int p = 0; p < pieces; p++) {
        char *text = resReqNextPiece(&cursor);
        if (text != nullptr)
            trimWhiteSpace(text);
        piece[p] = text != nullptr && text[0] != '\0' ? text : blankPiece;
    }
    const long long total = oldCount == 0 ? pieces : static_cast<long long>(oldCount) * pieces;
    if (total >= INT_MAX) {
        std::free(piece);
        return -1;
    }
    char **next = static_cast<char **>(std::calloc(total + 1, sizeof(char *)));
    if (next == nullptr) {
        std::free(piece);
        return -1;
    }
    for (long long e = 0; e < total; e++) {
        if (oldCount == 0) {
            next[e] = resReqDup(piece[e]);
        } else {
            // Old entries vary fastest: entry j + old count * p.
            const int j = static_cast<int>(e % oldCount);
            const int p = static_cast<int>(e / oldCount);
            next[e] = resReqJoinAlt(old[j], piece[p]);
        }
        if (next[e] == nullptr) {
            resReqFreeAltArray(next, static_cast<int>(e));
            std::free(piece);
            return -1;
        }
    }
    std::free(piece);
    resReqFreeAltArray(old, oldCount);
    *alts = next;
    *numAlts = static_cast<int>(total);
    return 0;
}

int isCompoundResReq(const char *text) {
    if (text == nullptr)
        return 0;
    return std::strchr(text, '{') != nullptr && std::strchr(text, '}') != nullptr ? 1 : 0;
}

int isMultiPhaseRusage(char *text) {
    if (text == nullptr)
        return 0;
    char *start = std::strstr(text, "rusage");
    if (start == nullptr)
        return 0;
    char *close = std::strchr(start, ']');
    if (close != nullptr)
        *close = '\0';
    const int phased = std::strchr(start, '(') != nullptr ? 1 : 0;
    if (close != nullptr)
        *close = ']';
    return phased;
}

int checkMultiResReqCompat(int severalR, int compound, int multiPhase, char *errBuf) {
    const char *msg = nullptr;
    if (severalR && compound)
        msg = "Compound and alternative resource requirement cannot work with multiple -R options";
    else if (severalR && multiPhase)
        msg = "Multi-phase resource requirement cannot work with multiple -R options";
    if (msg == nullptr)
        return 1;
    if (errBuf != nullptr)
        std::snprintf(errBuf, RES_REQ_MSG_SIZE, "%s", msg);
    else
        std::fputs(msg, stderr);
    return 0;
}

char *replaceDashwithTypeEqualAny(char *resReq) {
    if (resReq == nullptr)
        return nullptr;
    trimWhiteSpace(resReq);
    const char *text = resReq[0] == '\0' ? "select[]" : resReq;
    std::size_t size = 2 * std::strlen(text) + 2;
    if (size < 12)
        size = 12;
    char *result = static_cast<char *>(std::calloc(size, 1));
    if (result == nullptr) {
        std::fprintf(stderr, "%s: %s() failed, %s.", "replaceDashwithTypeEqualAny", "calloc",
                     std::strerror(errno));
        return nullptr;
    }
    std::snprintf(result, size, "%s", std::strcmp(text, "-") == 0 ? "type == any" : text);
    return result;
}

int hasSlotsKeyword(const char *text) {
    if (text == nullptr)
        return 0;
    for (const char *p = std::strstr(text, "slots"); p != nullptr;
         p = std::strstr(p + 1, "slots")) {
        const char after = p[5];
        const bool endOk = after == '\0' || resReqIsWhite(after) || after == '=';
        const bool startOk =
            p == text || resReqIsWhite(p[-1]) || p[-1] == ':' || p[-1] == '|' || p[-1] == ',';
        if (endOk && startOk)
            return 1;
    }
    return 0;
}

int checkBangAtStart(const char *text, int *atStart) {
    if (atStart != nullptr)
        *atStart = 0;
    if (text == nullptr)
        return 1;
    for (const char *p = mbStrChr(text, '!'); p != nullptr; p = mbStrChr(p + 1, '!'))
        if (p != text)
            return 0;
    if (atStart != nullptr)
        *atStart = text[0] == '!' ? 1 : 0;
    return 1;
}

void trimWhiteSpace(char *text) {
    if (text == nullptr || text[0] == '\0')
        return;
    char *p = text;
    while (resReqIsWhite(*p)) p++;
    if (p != text)
        std::memmove(text, p, std::strlen(p) + 1);
    std::size_t n = std::strlen(text);
    while (n > 0 && resReqIsWhite(text[n - 1])) text[--n] = '\0';
}

int isBlankStr(const char *text) {
    if (text == nullptr)
        return 1;
    for (const char *p = text; *p != '\0'; p++)
        if (!resReqIsWhite(*p))
            return 0;
    return 1;
}

char *catWithBlank(char *owned, const char *add) {
    if (add == nullptr)
        return owned;
    if (owned == nullptr)
        return putstr_(add);
    const std::size_t size = std::strlen(owned) + std::strlen(add) + 2;
    char *joined = static_cast<char *>(std::malloc(size));
    if (joined == nullptr)
        return owned;
    std::snprintf(joined, size, "%s %s", owned, add);
    std::free(owned);
    return joined;
}

char *dupTrimWs(const char *text) {
    if (isBlankStr(text))
        return nullptr;
    while (resReqIsWhite(*text)) text++;
    std::size_t n = std::strlen(text);
    while (n > 0 && resReqIsWhite(text[n - 1])) n--;
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

int parseExclUserGroups(const char *value, char ***groups, int *count) {
    resReqReleaseExcl();
    resReqExclGroups = static_cast<char **>(std::calloc(64, sizeof(char *)));
    if (resReqExclGroups == nullptr) {
        qwzerrno = 23;
        return -1;
    }
    resReqExclCap = 64;
    char *copy = putstr_(value);
    if (copy == nullptr) {
        resReqReleaseExcl();
        qwzerrno = 23;
        return -1;
    }
    char *cursor = copy;
    for (char *word = getNextWordBracket(&cursor); word != nullptr;
         word = getNextWordBracket(&cursor)) {
        if (std::strchr(word, '~') == nullptr) {
            std::free(copy);
            resReqReleaseExcl();
            zjqerrno = 830;  // cannot exclude and enforce groups
            return -1;
        }
        if (resReqExclCount == resReqExclCap) {
            char **grown = static_cast<char **>(
                std::realloc(resReqExclGroups, 2 * resReqExclCap * sizeof(char *)));
            if (grown == nullptr) {
                std::free(copy);
                resReqReleaseExcl();
                qwzerrno = 23;
                return -1;
            }
            resReqExclGroups = grown;
            resReqExclCap *= 2;
        }
        const std::size_t n = std::min<std::size_t>(std::strlen(word + 1), 64);
        char *name = static_cast<char *>(std::malloc(n + 1));
        if (name == nullptr) {
            std::free(copy);
            resReqReleaseExcl();
            qwzerrno = 23;
            return -1;
        }
        std::memcpy(name, word + 1, n);
        name[n] = '\0';
        resReqExclGroups[resReqExclCount++] = name;
    }
    std::free(copy);
    if (groups != nullptr)
        *groups = resReqExclGroups;
    if (count != nullptr)
        *count = resReqExclCount;
    return 0;
}
