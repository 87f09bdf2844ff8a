// Client-side checks of resource requirement texts: classification, the two
// section splitters and the rusage parser that finds the memory and swap
// maxima.
#include "batchlib/submit/res_req_check.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/tokens.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/compound_res_req.h"

namespace {

const char *const resReqKeywords[RESREQ_NSECTIONS] = {
    "select", "order", "rusage", "filter", "span", "same", "cu", "affinity",
};

// Terms of one rusage alternative at most.
constexpr int RESREQ_MAX_USAGE_TERMS = 255;

bool resCheckIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *resReqOrNull(const char *text) {
    return text != nullptr ? text : "NULL";
}

// A module-level split buffer: grows to the longest text so far plus its
// terminator and is reused.  Its last byte is always a terminator.
struct resReqSplitBuf {
    char *data = nullptr;
    size_t size = 0;
};

resReqSplitBuf newSplitBuf;
resReqSplitBuf oldSplitBuf;

// Copies text into the buffer, growing it when the text is longer.
bool resReqFillBuf(resReqSplitBuf *buf, const char *text) {
    const size_t need = std::strlen(text) + 1;
    if (need > buf->size) {
        auto *grown = static_cast<char *>(resReqMalloc_r(need, "resReqFillBuf"));
        if (grown == nullptr)
            return false;
        std::free(buf->data);
        buf->data = grown;
        buf->size = need;
    }
    std::memcpy(buf->data, text, need);
    buf->data[buf->size - 1] = '\0';
    return true;
}

// A copy of text without one pair of enclosing quotes (the same single or
// double quote at both ends); a one-character text is kept as it is.
char *resReqCopyUnquoted(const char *text, const char *tag) {
    size_t len = std::strlen(text);
    const char *from = text;
    if (len >= 2 && (text[0] == '"' || text[0] == '\'') && text[len - 1] == text[0]) {
        ++from;
        len -= 2;
    }
    auto *copy = static_cast<char *>(resReqMalloc_r(len + 1, tag));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, from, len);
    copy[len] = '\0';
    return copy;
}

// The position of the first occurrence of keyword k at or after p that opens
// a section: at p, or after a blank or "]", and followed by blanks and "[".
// Null when none.
char *resReqFindOpening(char *p, int k) {
    const char *word = resReqKeywords[k];
    const size_t len = std::strlen(word);
    for (char *at = std::strstr(p, word); at != nullptr; at = std::strstr(at + 1, word)) {
        if (at != p && at[-1] != ' ' && at[-1] != ']')
            continue;
        const char *q = at + len;
        while (*q == ' ') ++q;
        if (*q == '[')
            return at;
    }
    return nullptr;
}

// Replaces *values with a new array of n floats; false without memory.
bool resReqNewValues(float **values, int n) {
    auto *fresh = static_cast<float *>(
        resReqCalloc_r(static_cast<size_t>(n), sizeof(float), "parseUsageValues_r"));
    if (fresh == nullptr)
        return false;
    std::free(*values);
    *values = fresh;
    return true;
}

// The value text of the next key token, trimmed of white space; null when
// there is none or it is empty.
char *resReqNextValueText(char **cursor) {
    char *token = getNextKeyToken(cursor);
    if (token == nullptr)
        return nullptr;
    trimWsInPlace(&token);
    return token[0] != '\0' ? token : nullptr;
}

// One duration value in seconds: leading digits, then an optional unit
// letter (m, h or s) that ends the value; minutes without a letter.
bool resReqDurationValue(const char *text, size_t len, float *seconds) {
    size_t digits = 0;
    while (digits < len && text[digits] >= '0' && text[digits] <= '9') ++digits;
    size_t valueLen = len;
    float scale = 60.0f;
    if (digits < len && (text[digits] == 'm' || text[digits] == 'h' || text[digits] == 's')) {
        valueLen = digits;
        scale = text[digits] == 'h' ? 3600.0f : text[digits] == 's' ? 1.0f : 60.0f;
    }
    char buf[64];
    if (valueLen == 0 || valueLen >= sizeof buf)
        return false;
    std::memcpy(buf, text, valueLen);
    buf[valueLen] = '\0';
    if (!isFloatStr(buf))
        return false;
    *seconds = std::strtof(buf, nullptr) * scale;
    return true;
}

// The values of a name=value pair raise the maximum at slot (0 memory, 1
// swap); each must lie in [0, 2^31) as a float.
int resReqKeepMax(char **cursor, float *maxVal, int slot) {
    int count = 0;
    float *values = nullptr;
    if (parseUsageValues_r(cursor, &count, &values) < 0) {
        std::free(values);
        return RESREQ_ERR_USAGE;
    }
    int rc = 0;
    for (int i = 0; i < count; ++i) {
        if (!(values[i] >= 0.0f && values[i] < 2147483648.0f)) {
            rc = RESREQ_ERR_USAGE;
            break;
        }
        if (values[i] > maxVal[slot])
            maxVal[slot] = values[i];
    }
    std::free(values);
    return rc;
}

}  // namespace

void *resReqMalloc_r(size_t size, const char * /*tag*/) {
    return std::malloc(size);
}

void *resReqCalloc_r(size_t count, size_t size, const char * /*tag*/) {
    return std::calloc(count, size);
}

void trimWsInPlace(char **text) {
    if (text == nullptr || *text == nullptr)
        return;
    char *p = *text;
    while (resCheckIsWhite(*p)) ++p;
    char *end = p + std::strlen(p);
    while (end > p && resCheckIsWhite(end[-1])) *--end = '\0';
    *text = p;
}

int isAlternativeResReq_r(const char *text) {
    if (text == nullptr)
        return 0;
    int opens = 0;
    int closes = 0;
    for (const char *p = text; *p != '\0';) {
        if (*p == '{') {
            ++opens;
        } else if (*p == '}') {
            ++closes;
        } else if (p[0] == '|' && p[1] == '|' && opens > 0 && opens == closes) {
            p += 2;
            while (resCheckIsWhite(*p)) ++p;
            if (*p == '{')
                return 1;
            continue;
        }
        ++p;
    }
    return 0;
}

int checkResReqStr_r(const char *text) {
    if (text == nullptr)
        return RESREQ_CLASS_SIMPLE;
    const size_t len = std::strlen(text);
    auto *work = static_cast<char *>(resReqCalloc_r(len + 1, 1, "checkResReqStr_r"));
    if (work == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "checkResReqStr_r");
        return RESREQ_CLASS_UNBALANCED;
    }
    // Affinity sections may hold single "|" and "&": take them out first.
    const char *checked = text;
    bool skipBarScan = false;
    bool removed = false;
    size_t n = 0;
    const char *from = text;
    for (const char *at = std::strstr(from, "affinity"); at != nullptr;
         at = std::strstr(from, "affinity")) {
        const char *q = at + std::strlen("affinity");
        while (resCheckIsWhite(*q)) ++q;
        if (*q != '[') {
            // Not a section: its text stays; the search goes on after the word.
            const size_t keep = static_cast<size_t>(at + std::strlen("affinity") - from);
            std::memcpy(work + n, from, keep);
            n += keep;
            from = at + std::strlen("affinity");
            continue;
        }
        const char *close = std::strchr(q, ']');
        if (close == nullptr) {
            removed = false;
            skipBarScan = true;
            break;
        }
        std::memcpy(work + n, from, static_cast<size_t>(at - from));
        n += static_cast<size_t>(at - from);
        from = close + 1;
        removed = true;
    }
    if (removed) {
        std::strcpy(work + n, from);
        checked = work;
    }
    if (logClassOn(LC_TRACE | LC_RESREQ))
        logMessage(LOG_DEBUG3, "%s: the resReq string to be checked is <%s>", "checkResReqStr_r",
                   checked);

    int result = RESREQ_CLASS_SIMPLE;
    bool decided = false;
    if (!skipBarScan) {
        for (const char *p = checked; *p != '\0'; ++p) {
            if (*p != '|')
                continue;
            if (p[1] != '|') {
                result = RESREQ_CLASS_SINGLE_BAR;
                decided = true;
                break;
            }
            ++p;
        }
    }
    if (!decided) {
        for (const char *p = checked; *p != '\0'; ++p) {
            if (*p != '&')
                continue;
            if (p[1] != '&') {
                result = RESREQ_CLASS_SINGLE_AMP;
                decided = true;
                break;
            }
            ++p;
        }
    }
    if (!decided) {
        int opens = 0;
        int closes = 0;
        for (const char *p = checked; *p != '\0'; ++p) {
            if (*p == '{')
                ++opens;
            else if (*p == '}')
                ++closes;
        }
        if (opens == 0 && closes == 0)
            result = RESREQ_CLASS_SIMPLE;
        else if (opens != closes)
            result = RESREQ_CLASS_UNBALANCED;
        else if (std::strstr(checked, "||") != nullptr && isAlternativeResReq_r(checked))
            result = RESREQ_CLASS_ALTERNATIVE;
        else
            result = RESREQ_CLASS_COMPOUND;
    }
    std::free(work);
    return result;
}

int getMaxValFromRusage_r(const char *text, const submitJobReq *req, float *maxVal) {
    const char *fn = "getMaxValFromRusage_r()";
    const bool trace = logClassOn(LC_TRACE | LC_RESREQ);
    if (trace)
        logMessage(LOG_DEBUG3, "%s: resReq=%s", fn, resReqOrNull(text));
    if (text == nullptr || req == nullptr || maxVal == nullptr) {
        if (trace) {
            if (text == nullptr)
                logMessage(LOG_DEBUG, "%s, Empty resource requirement string", fn);
            else if (req == nullptr)
                logMessage(LOG_DEBUG, "%s, Empty job submit request", fn);
            else
                logMessage(LOG_DEBUG, "%s, maxMemVal is null", fn);
        }
        return -1;
    }
    // With VQPOST_CHK_RESREQ set the rusage sections are not read.
    const int options = (req->options3 & ZJQ_SUB3_CHK_RESREQ) != 0 ? 0x6F : 0x67;
    const int cls = checkResReqStr_r(text);
    if (cls == RESREQ_CLASS_SIMPLE) {
        const int rc = checkResReq_r(text, maxVal, options);
        if (rc != 0 && trace)
            logMessage(LOG_DEBUG, "%s: %s() failed, %s.", fn, "checkResReq_r", text);
        return rc;
    }
    if (cls != RESREQ_CLASS_COMPOUND && cls != RESREQ_CLASS_ALTERNATIVE)
        return -1;
    char *copy = resReqCopyUnquoted(text, "getMaxValFromRusage_r");
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", fn);
        return -1;
    }
    int rc;
    if (cls == RESREQ_CLASS_COMPOUND) {
        rc = checkCompoundResReq_r(copy, maxVal, options);
        if (rc != 0 && trace)
            logMessage(LOG_DEBUG, "%s: %s() failed, %s.", fn, "checkCompoundResReq_r", copy);
    } else {
        rc = checkAlternativeResReq_r(copy, maxVal, options);
        if (rc != 0 && trace)
            logMessage(LOG_DEBUG, "%s: %s() failed, %s.", fn, "checkAlternativeResReq_r", copy);
    }
    std::free(copy);
    return rc != 0 ? -1 : 0;
}

int checkResReq_r(const char *text, float *maxVal, int options) {
    int flags = RESREQ_PARSE_RUSAGE;
    if ((options & RESREQ_CHK_TERM) != 0)
        flags |= RESREQ_PARSE_NO_ALTERNATIVES;
    if ((options & RESREQ_CHK_SECTIONS_ONLY) != 0)
        flags = 0;
    if (parseResReq_r(text, maxVal, flags | RESREQ_PARSE_NEW_SPLITTER) == 0)
        return 0;
    if (parseResReq_r(text, maxVal, flags) == 0)
        return 0;
    if (logClassOn(LC_TRACE | LC_RESREQ))
        logMessage(LOG_DEBUG, "%s: parseResReq_r(%s) failed", "checkResReq_r()",
                   resReqOrNull(text));
    return -1;
}

int parseResReq_r(const char *text, float *maxVal, int flags) {
    if (logClassOn(LC_TRACE | LC_RESREQ))
        logMessage(LOG_DEBUG3, "%s: resReq=%s", "parseResReq_r()", resReqOrNull(text));
    char *sections[RESREQ_NSECTIONS];
    const int split = (flags & RESREQ_PARSE_NEW_SPLITTER) != 0 ? parseSection_new_r(text, sections)
                                                               : parseSection_r(text, sections);
    if (split != 0)
        return split;
    if ((flags & RESREQ_PARSE_RUSAGE) == 0)
        return 0;
    char *rusage = sections[RESREQ_RUSAGE];
    if ((flags & RESREQ_PARSE_NO_ALTERNATIVES) != 0 && std::strstr(rusage, "||") != nullptr)
        return RESREQ_ERR_SYNTAX;

    // Cut the rusage section into its "||" alternatives; the word reader's
    // buffer is overwritten by its next call, so each piece is copied.
    const size_t len = std::strlen(rusage);
    auto *pieces = static_cast<char *>(resReqCalloc_r(len + 2, 1, "parseResReq_r"));
    if (pieces == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "parseResReq_r");
        return RESREQ_ERR_MEMORY;
    }
    // Pieces one after the other, each ended by its terminator; an empty
    // section gives one empty piece.
    size_t used = 0;
    int count = 0;
    int rc = 0;
    char *cursor = rusage;
    for (;;) {
        const char *piece = getNextWordSep(&cursor, "|");
        if (piece == nullptr) {
            if (count == 0) {
                pieces[used++] = '\0';
                ++count;
            }
            break;
        }
        const size_t plen = std::strlen(piece);
        std::memcpy(pieces + used, piece, plen + 1);
        used += plen + 1;
        ++count;
        if (*cursor != '\0' && !(cursor[0] == '|' && cursor[1] == '|' && cursor[2] != '|')) {
            rc = RESREQ_ERR_SYNTAX;
            break;
        }
    }
    const char *piece = pieces;
    for (int i = 0; rc == 0 && i < count; ++i) {
        rc = parseUsage_r(piece, maxVal, flags);
        piece += std::strlen(piece) + 1;
    }
    std::free(pieces);
    return rc;
}

int parseUsage_r(const char *alternative, float *maxVal, int /*flags*/) {
    if (alternative == nullptr)
        return 0;
    const char *p = alternative;
    while (resCheckIsWhite(*p)) ++p;
    if (*p == '\0')
        return 0;
    if (std::strchr(alternative, ',') == nullptr &&
        std::strstr(alternative, ":duration") == nullptr &&
        std::strstr(alternative, ":threshold") == nullptr)
        return parseUsageTerm_r(alternative, maxVal);

    const size_t len = std::strlen(alternative);
    auto *copy = static_cast<char *>(resReqMalloc_r(len + 1, "parseUsage_r"));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "parseUsage_r");
        return RESREQ_ERR_MEMORY;
    }
    std::memcpy(copy, alternative, len + 1);
    int terms = 0;
    for (char *t = copy; *t != '\0'; ++t) {
        if (*t != ',' && (t == copy || t[-1] == ','))
            ++terms;
    }
    int rc = 0;
    if (terms > RESREQ_MAX_USAGE_TERMS) {
        rc = RESREQ_ERR_SYNTAX;
    } else {
        char *save = nullptr;
        for (char *term = strtok_r(copy, ",", &save); rc == 0 && term != nullptr;
             term = strtok_r(nullptr, ",", &save))
            rc = parseUsageTerm_r(term, maxVal);
    }
    std::free(copy);
    return rc;
}

int parseUsageTerm_r(const char *term, float *maxVal) {
    if (term == nullptr)
        return 0;
    const size_t len = std::strlen(term);
    auto *copy = static_cast<char *>(resReqMalloc_r(len + 1, "parseUsageTerm_r"));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "parseUsageTerm_r");
        return RESREQ_ERR_MEMORY;
    }
    std::memcpy(copy, term, len + 1);
    char *end = copy + len;
    while (end > copy && (end[-1] == ' ' || end[-1] == '\t')) *--end = '\0';
    int rc = 0;
    char *cursor = copy;
    for (;;) {
        const char *token = getNextKeyToken(&cursor);
        if (token == nullptr)
            break;
        // The token buffer is overwritten by the value reader.
        char name[512];
        std::strcpy(name, token[0] == '-' ? token + 1 : token);
        if (*cursor != '=') {
            rc = RESREQ_ERR_USAGE;
            break;
        }
        if (std::strcmp(name, "mem") == 0) {
            rc = resReqKeepMax(&cursor, maxVal, 0);
        } else if (std::strcmp(name, "swp") == 0 || std::strcmp(name, "swap") == 0) {
            rc = resReqKeepMax(&cursor, maxVal, 1);
        } else {
            int count = 0;
            float *values = nullptr;
            const int n = std::strcmp(name, "duration") == 0
                              ? parseUsageDuration_r(&cursor, &count, &values)
                              : parseUsageValues_r(&cursor, &count, &values);
            std::free(values);
            if (n < 0 || (std::strcmp(name, "threshold") == 0 && count != 1))
                rc = RESREQ_ERR_USAGE;
        }
        if (rc != 0)
            break;
    }
    std::free(copy);
    return rc;
}

int parseUsageValues_r(char **cursor, int *count, float **values) {
    *count = 0;
    char *text = resReqNextValueText(cursor);
    if (text == nullptr)
        return -1;
    const size_t len = std::strlen(text);
    if (text[0] != '(') {
        if (!isFloatStr(text) || !resReqNewValues(values, 1))
            return -1;
        (*values)[0] = std::strtof(text, nullptr);
        *count = 1;
        return 1;
    }
    if (len < 2 || text[len - 1] != ')')
        return -1;
    text[len - 1] = '\0';
    int n = 0;
    for (char *p = text + 1; *p != '\0';) {
        while (resCheckIsWhite(*p)) ++p;
        if (*p == '\0')
            break;
        ++n;
        while (*p != '\0' && !resCheckIsWhite(*p)) ++p;
    }
    if (n == 0 || !resReqNewValues(values, n))
        return -1;
    int i = 0;
    char *save = nullptr;
    for (char *word = strtok_r(text + 1, " \t\n\v\f\r", &save); word != nullptr;
         word = strtok_r(nullptr, " \t\n\v\f\r", &save)) {
        if (!isFloatStr(word))
            return -1;
        (*values)[i++] = std::strtof(word, nullptr);
    }
    *count = n;
    return n;
}

int parseUsageDuration_r(char **cursor, int *count, float **values) {
    *count = 0;
    char *text = resReqNextValueText(cursor);
    if (text == nullptr)
        return -1;
    const size_t len = std::strlen(text);
    if (text[0] != '(') {
        float seconds = 0;
        if (!resReqDurationValue(text, len, &seconds) || !resReqNewValues(values, 1))
            return -1;
        (*values)[0] = seconds;
        *count = 1;
        return 0;
    }
    if (len < 2 || text[len - 1] != ')')
        return -1;
    text[len - 1] = '\0';
    char *inside = text + 1;
    trimWsInPlace(&inside);
    int n = 0;
    for (const char *p = inside; *p != '\0'; ++p) {
        const char c = *p;
        if (c == 'm' || c == 'h' || c == 's') {
            if (p[1] != '\0' && !resCheckIsWhite(p[1]))
                return -1;
        } else if (!(c >= '0' && c <= '9') && !resCheckIsWhite(c)) {
            return -1;
        }
        if (!resCheckIsWhite(c) && (p == inside || resCheckIsWhite(p[-1])))
            ++n;
    }
    if (n == 0 || !resReqNewValues(values, n))
        return -1;
    int i = 0;
    for (const char *p = inside; *p != '\0';) {
        while (resCheckIsWhite(*p)) ++p;
        if (*p == '\0')
            break;
        const char *start = p;
        while (*p != '\0' && !resCheckIsWhite(*p)) ++p;
        if (!resReqDurationValue(start, static_cast<size_t>(p - start), &(*values)[i++]))
            return -1;
    }
    *count = n;
    return 0;
}

int parseSection_new_r(const char *text, char **sections) {
    const bool trace = logClassOn(LC_TRACE | LC_RESREQ);
    if (trace)
        logMessage(LOG_DEBUG3, "%s: resReq=%s", "parseSection_new_r", resReqOrNull(text));
    if (text == nullptr) {
        if (trace)
            logMessage(LOG_DEBUG, "%s, Empty resource requirement string", "parseSection_new_r");
        return RESREQ_ERR_SYNTAX;
    }
    char *copy = resReqCopyUnquoted(text, "parseSection_new_r");
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "parseSection_new_r");
        return RESREQ_ERR_MEMORY;
    }
    const int rc = fillSections_r(copy, sections);
    std::free(copy);
    return rc;
}

int getNextSection_r(char *pos, char **start, char **next) {
    char *p = pos;
    while (resCheckIsWhite(*p)) ++p;
    if (*p == '\0')
        return RESREQ_PIECE_END;
    int best = -1;
    char *bestAt = nullptr;
    for (int k = 0; k < RESREQ_NSECTIONS; ++k) {
        char *at = resReqFindOpening(p, k);
        if (at != nullptr && (bestAt == nullptr || at < bestAt)) {
            best = k;
            bestAt = at;
        }
    }
    if (bestAt == nullptr) {
        *start = pos;
        *next = pos + std::strlen(pos);
        return RESREQ_PIECE_BARE;
    }
    if (bestAt != p) {
        *start = pos;
        *next = bestAt;
        return RESREQ_PIECE_BARE;
    }
    char *open = std::strchr(bestAt, '[');
    char *close = std::strchr(open + 1, ']');
    if (close == nullptr)
        return RESREQ_PIECE_UNTERMINATED;
    *start = open + 1;
    *next = close;
    return best;
}

int fillSections_r(const char *text, char **sections) {
    if (text == nullptr || sections == nullptr)
        return RESREQ_ERR_SYNTAX;
    if (!resReqFillBuf(&newSplitBuf, text)) {
        logMessage(LOG_ERR, "%s, Memory allocation fail", "fillSections_r");
        return RESREQ_ERR_MEMORY;
    }
    char *buf = newSplitBuf.data;
    char *empty = buf + newSplitBuf.size - 1;
    for (int k = 0; k < RESREQ_NSECTIONS; ++k) sections[k] = empty;
    int seen[RESREQ_NSECTIONS] = {};
    char *pos = buf;
    for (;;) {
        char *start = nullptr;
        char *next = nullptr;
        const int piece = getNextSection_r(pos, &start, &next);
        if (piece == RESREQ_PIECE_END)
            break;
        if (piece == RESREQ_PIECE_UNTERMINATED)
            return RESREQ_ERR_SYNTAX;
        if (piece == RESREQ_PIECE_BARE) {
            // Bare text is a select expression, allowed only in front.
            if (start != buf)
                return RESREQ_ERR_SYNTAX;
            sections[RESREQ_SELECT] = start;
            if (*next == '\0')
                break;
            ++seen[RESREQ_SELECT];
            next[-1] = '\0';
            pos = next;
            continue;
        }
        if (++seen[piece] > 1)
            return RESREQ_ERR_SYNTAX;
        sections[piece] = start;
        *next = '\0';
        pos = next + 1;
    }
    for (int k = 0; k < RESREQ_NSECTIONS; ++k) {
        if (sections[k][0] != '\0')
            trimWsInPlace(&sections[k]);
    }
    return 0;
}

int parseSection_r(const char *text, char **sections) {
    if (text == nullptr || sections == nullptr)
        return RESREQ_ERR_SYNTAX;
    if (!resReqFillBuf(&oldSplitBuf, text))
        return RESREQ_ERR_MEMORY;
    char *buf = oldSplitBuf.data;
    char *empty = buf + oldSplitBuf.size - 1;
    char *found[RESREQ_NSECTIONS];
    for (int k = 0; k < RESREQ_NSECTIONS; ++k) {
        found[k] = nullptr;
        const size_t len = std::strlen(resReqKeywords[k]);
        for (char *at = std::strstr(buf, resReqKeywords[k]); at != nullptr;
             at = std::strstr(at + 1, resReqKeywords[k])) {
            const char *q = at + len;
            while (resCheckIsWhite(*q)) ++q;
            if (*q == '[') {
                found[k] = at;
                break;
            }
        }
    }
    for (int k = 0; k < RESREQ_NSECTIONS; ++k) {
        if (found[k] == nullptr) {
            sections[k] = k == RESREQ_SELECT ? buf : empty;
            continue;
        }
        char *open = std::strchr(found[k], '[');
        found[k][0] = '\0';
        if (open == nullptr)
            return RESREQ_ERR_SYNTAX;
        char *close = std::strchr(open + 1, ']');
        if (close == nullptr)
            return RESREQ_ERR_SYNTAX;
        *close = '\0';
        sections[k] = open + 1;
    }
    for (int k = 0; k < RESREQ_NSECTIONS; ++k) {
        char *end = sections[k] + std::strlen(sections[k]);
        while (end > sections[k] && (end[-1] == ' ' || end[-1] == '\t')) *--end = '\0';
    }
    return 0;
}
