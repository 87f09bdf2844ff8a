// Host-name ranges: validation, counting and expansion of condensed host
// expressions.
#include "baselib/conf/host_range.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

namespace {

// Base error number and the batch number the caller is given for it.
struct rangeErrRow {
    int base;
    int batch;
};

const rangeErrRow rangeErrTable[] = {
    {QWZE_RANGE_OPEN_BRACKET, ZJQE_RANGE_OPEN_BRACKET},
    {QWZE_RANGE_END_INDEX, ZJQE_RANGE_END_INDEX},
    {QWZE_RANGE_COMMA, ZJQE_RANGE_COMMA},
    {QWZE_RANGE_CONDENSED, ZJQE_RANGE_CONDENSED},
    {QWZE_RANGE_START_GT_END, ZJQE_RANGE_START_GT_END},
    {QWZE_RANGE_TOO_MANY_DIGITS, ZJQE_RANGE_TOO_MANY_DIGITS},
    {QWZE_RANGE_END_DIGITS, ZJQE_RANGE_END_DIGITS},
    {QWZE_RANGE_END_PREFIX, ZJQE_RANGE_END_PREFIX},
    {QWZE_RANGE_NOT_INDEX, ZJQE_RANGE_NOT_INDEX},
    {QWZE_MAX_ASKED_HOSTS, ZJQE_MAX_ASKED_HOSTS},
    {QWZE_NO_MEM, ZJQE_RANGE_NO_MEM},
};

// Sets both error numbers.
void setRangeError(int base, int *error) {
    qwzerrno = base;
    if (error != nullptr)
        *error = condensedBatchErrno_(base);
}

// Validator transitions; ERR refuses the character, ACC accepts the text.
constexpr int ERR = -1;
constexpr int ACC = 100;
const int stateTable[9][8] = {
    // comma dash  [    ]    digit other end  colon
    {1, 1, 2, ERR, 1, 1, ERR, 1},            // 0 start
    {1, 1, 2, ERR, 1, 1, ACC, 1},            // 1 name text
    {ERR, ERR, ERR, ERR, 3, ERR, ERR, ERR},  // 2 after "["
    {4, 5, ERR, 7, 3, ERR, ERR, 8},          // 3 start index
    {ERR, ERR, ERR, ERR, 3, ERR, ERR, ERR},  // 4 after ","
    {ERR, ERR, ERR, ERR, 6, ERR, ERR, ERR},  // 5 after "-"
    {4, ERR, ERR, 7, 6, ERR, ERR, ERR},      // 6 end index
    {7, 7, ERR, ERR, 7, 7, ACC, 7},          // 7 after "]"
    {ERR, ERR, ERR, ERR, 6, ERR, ERR, ERR},  // 8 after ":"
};

// The error of a character refused in a state.
int refusalError(int state) {
    switch (state) {
        case 2:
            return QWZE_RANGE_OPEN_BRACKET;
        case 3:
        case 6:
            return QWZE_RANGE_NOT_INDEX;
        case 4:
            return QWZE_RANGE_COMMA;
        case 5:
        case 8:
            return QWZE_RANGE_END_INDEX;
        default:
            return QWZE_RANGE_CONDENSED;
    }
}

// One index as written: its value, its digit count and the zeros before its
// first non-zero digit (all of them for an index of zeros only).
struct indexText {
    std::int64_t value = 0;
    int digits = 0;
    int zeros = 0;
    bool nonZeroSeen = false;

    void add(char c) {
        if (digits < 18)
            value = value * 10 + (c - '0');
        digits++;
        if (c != '0')
            nonZeroSeen = true;
        else if (!nonZeroSeen)
            zeros++;
    }
    // Leading zeros as counted for padding: an index of zeros only keeps its
    // last zero as its value.
    int leading() const { return value == 0 ? zeros - 1 : zeros; }
};

// Reads the index at *p (at most its digits) and advances *p.
indexText readIndex(const char *&p, const char *end) {
    indexText t;
    while (p < end && *p >= '0' && *p <= '9') t.add(*p++);
    return t;
}

void freeNameList(char **list, int count) {
    if (list == nullptr)
        return;
    for (int i = 0; i < count; i++) free(list[i]);
    free(list);
}

// Grows *list to hold count + extra names; false when memory runs out or
// the total does not fit in an int.
bool reserveNames(char ***list, int count, std::int64_t extra) {
    std::int64_t want = static_cast<std::int64_t>(count) + extra;
    if (want > INT_MAX)
        return false;
    if (want == 0)
        want = 1;
    auto *grown = static_cast<char **>(realloc(*list, static_cast<size_t>(want) * sizeof(char *)));
    if (grown == nullptr)
        return false;
    *list = grown;
    return true;
}

// The batch error of the last failed expansion (55 after a memory failure).
int lastExpandError = 0;

// The group list of expandCondensedGroup_.
char **groupList = nullptr;
int groupCount = 0;

// The lists of checkCondensedHosts_ and expandCondensedHosts_.
char **checkList = nullptr;
int checkCount = 0;
char **expandList = nullptr;
int expandCount = 0;

// Checks the limit against the names counted so far plus those already in
// the list.
bool withinLimit(int limit, int total, int count, int *error) {
    if (static_cast<std::int64_t>(limit) < static_cast<std::int64_t>(total) + count) {
        setRangeError(QWZE_MAX_ASKED_HOSTS, error);
        return false;
    }
    return true;
}

// Adds a group's names to the running total, saturating at INT_MAX.
void addToTotal(int *total, int n) {
    std::int64_t sum = static_cast<std::int64_t>(*total) + n;
    *total = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// Appends one copy of text to the result list.
bool appendCopy(char ***list, int *listCount, const char *text) {
    if (!reserveNames(list, *listCount, 1))
        return false;
    char *copy = strdup(text);
    if (copy == nullptr)
        return false;
    (*list)[(*listCount)++] = copy;
    return true;
}

// The parser without the release on failure; the caller frees the list.
bool parseInto(const char *expr, int *count, int limit, int *error, int *total, char ***list,
               int *listCount, int keep) {
    static const char fname[] = "condensed_parser";
    if (logClassOn(LC_TRACE | LC_EXEC))
        logMessage(LOG_DEBUG, "%s:%d, condensed_str: %s.", fname, 573, expr);

    int brackets = 0;
    for (const char *p = expr; *p != '\0'; p++)
        if (*p == '[' || *p == ']')
            brackets++;

    if (brackets <= 2) {
        int n = countCondensedHosts_(expr, error);
        if (n < 0)
            return false;
        addToTotal(total, n);
        if (!withinLimit(limit, *total, *count, error))
            return false;
        int got = 0;
        char **names = expandCondensedGroup_(expr, &got);
        if (names == nullptr) {
            if (error != nullptr)
                *error = lastExpandError;
            return false;
        }
        bool ok = true;
        if (keep) {
            ok = appendCopy(list, listCount, expr);
        } else if (reserveNames(list, *listCount, got)) {
            // The group's names move into the result list.
            for (int i = 0; i < got; i++) (*list)[(*listCount)++] = names[i];
            free(names);
            names = nullptr;
            got = 0;
        } else {
            ok = false;
        }
        freeNameList(names, got);
        if (!ok) {
            setRangeError(QWZE_NO_MEM, error);
            return false;
        }
        if (logClassOn(LC_TRACE | LC_EXEC))
            for (int i = 0; i < *listCount; i++)
                logMessage(LOG_DEBUG, "%s:%d, host: %s.", fname, 705, (*list)[i]);
        *count = *listCount;
        return true;
    }

    // Several groups: expand the first, then parse each of its names with
    // the rest of the expression behind it.
    const char *close = strchr(expr, ']');
    if (close == nullptr) {
        setRangeError(QWZE_RANGE_CONDENSED, error);
        return false;
    }
    size_t headLen = static_cast<size_t>(close - expr) + 1;
    char *head = strndup(expr, headLen);
    if (head == nullptr) {
        setRangeError(QWZE_NO_MEM, error);
        return false;
    }
    const char *rest = expr + headLen;
    int n = countCondensedHosts_(head, error);
    if (n < 0) {
        free(head);
        return false;
    }
    addToTotal(total, n);
    if (!withinLimit(limit, *total, *count, error)) {
        free(head);
        return false;
    }
    int got = 0;
    char **names = expandCondensedGroup_(head, &got);
    free(head);
    if (names == nullptr) {
        if (error != nullptr)
            *error = lastExpandError;
        return false;
    }
    bool ok = true;
    for (int i = 0; i < got && ok; i++) {
        int saved = qwzerrno;
        qwzerrno = 0;
        char *word = strdup(names[i]);
        if (word != nullptr)
            word = appendStr_(word, rest);
        if (word == nullptr || qwzerrno == QWZE_NO_MEM) {
            free(word);
            setRangeError(QWZE_NO_MEM, error);
            ok = false;
            break;
        }
        qwzerrno = saved;
        int nested = 0;
        ok = parseInto(word, &nested, limit, error, total, list, listCount, keep);
        free(word);
    }
    freeNameList(names, got);
    if (ok)
        *count = *listCount;
    return ok;
}

}  // namespace

int condensedCharClass_(int c) {
    switch (c) {
        case ',':
            return CC_COMMA;
        case '-':
            return CC_DASH;
        case '[':
            return CC_OPEN;
        case ']':
            return CC_CLOSE;
        case '\0':
            return CC_END;
        case ':':
            return CC_COLON;
        default:
            return c >= '0' && c <= '9' ? CC_DIGIT : CC_OTHER;
    }
}

int condensedBatchErrno_(int baseErr) {
    for (const rangeErrRow &row : rangeErrTable)
        if (row.base == baseErr)
            return row.batch;
    return 0;
}

int countCondensedHosts_(const char *expr, int *error) {
    if (expr == nullptr || strlen(expr) >= 2147483647u) {
        setRangeError(QWZE_RANGE_CONDENSED, error);
        return -1;
    }
    std::int64_t count = 0;
    bool grouped = false;
    bool closed = false;
    indexText start, end;
    bool endWritten = false;
    int state = 0;

    // Checks the element just ended and adds its names; 0 or an error.
    auto endElement = [&]() -> int {
        int err = 0;
        if (start.digits > 9 || end.digits > 9) {
            err = QWZE_RANGE_TOO_MANY_DIGITS;
        } else if (endWritten) {
            if (end.digits < start.digits)
                err = QWZE_RANGE_END_DIGITS;
            else if (end.value < start.value)
                err = QWZE_RANGE_START_GT_END;
            else
                count += end.value - start.value + 1;
        } else {
            count += 1;
        }
        if (err == 0 && start.leading() < end.leading())
            err = QWZE_RANGE_END_PREFIX;
        start = indexText{};
        end = indexText{};
        endWritten = false;
        return err;
    };

    for (const char *p = expr;; p++) {
        int cls = condensedCharClass_(static_cast<unsigned char>(*p));
        int next = stateTable[state][cls];
        if (next == ERR) {
            setRangeError(cls == CC_END ? QWZE_RANGE_CONDENSED : refusalError(state), error);
            return -1;
        }
        if (next == ACC)
            break;
        if (state == 2)
            grouped = true;
        if (next == 3)
            start.add(*p);
        else if (next == 6 && cls == CC_DIGIT) {
            end.add(*p);
            endWritten = true;
        }
        if ((next == 4 || (next == 7 && !closed)) && (state == 3 || state == 6)) {
            if (next == 7)
                closed = true;
            int err = endElement();
            if (err != 0) {
                setRangeError(err, error);
                return -1;
            }
        }
        state = next;
    }
    if (!grouped)
        return 1;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

char *appendStr_(char *str, const char *text) {
    if (text == nullptr)
        return str;
    size_t had = str != nullptr ? strlen(str) : 0;
    size_t add = strlen(text);
    auto *grown = static_cast<char *>(realloc(str, had + add + 1));
    if (grown == nullptr) {
        qwzerrno = QWZE_NO_MEM;
        lastExpandError = ZJQE_RANGE_NO_MEM;
        return str;
    }
    memcpy(grown + had, text, add + 1);
    return grown;
}

char **expandCondensedInto_(const char *expr, int *count, char ***list) {
    auto fail = [&]() -> char ** {
        freeNameList(*list, *count);
        *list = nullptr;
        *count = 0;
        qwzerrno = QWZE_NO_MEM;
        lastExpandError = ZJQE_RANGE_NO_MEM;
        return nullptr;
    };
    if (expr == nullptr || count == nullptr || list == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    const char *open = strchr(expr, '[');
    const char *close = open != nullptr ? strchr(open, ']') : nullptr;
    if (open == nullptr || close == nullptr) {
        if (!appendCopy(list, count, expr))
            return fail();
        return *list;
    }

    // Elements of the group: [start, end] pairs with the padding of each.
    struct element {
        std::int64_t from, to;
        int pad, width;
    };
    size_t room = 1;
    for (const char *p = open; p < close; p++)
        if (*p == ',')
            room++;
    auto *elems = static_cast<element *>(calloc(room, sizeof(element)));
    if (elems == nullptr)
        return fail();
    size_t nElems = 0;
    std::int64_t names = 0;
    for (const char *p = open + 1; p < close && nElems < room;) {
        indexText a = readIndex(p, close);
        indexText b = a;
        if (p < close && (*p == '-' || *p == ':')) {
            p++;
            b = readIndex(p, close);
        }
        while (p < close && *p != ',') p++;
        if (p < close)
            p++;
        if (a.digits == 0 || b.digits == 0 || b.value < a.value)
            continue;
        int pad = b.leading() > 0 ? b.leading() : 0;
        int width = a.digits - pad > 0 ? a.digits - pad : 0;
        elems[nElems++] = {a.value, b.value, pad, width};
        names += b.value - a.value + 1;
    }
    if (!reserveNames(list, *count, names)) {
        free(elems);
        return fail();
    }
    size_t preLen = static_cast<size_t>(open - expr);
    const char *suffix = close + 1;
    size_t sufLen = strlen(suffix);
    for (size_t e = 0; e < nElems; e++) {
        const element &el = elems[e];
        for (std::int64_t v = el.from; v <= el.to; v++) {
            char digits[64];
            int dLen =
                snprintf(digits, sizeof digits, "%0*lld", el.width, static_cast<long long>(v));
            size_t len = preLen + static_cast<size_t>(el.pad) + static_cast<size_t>(dLen) + sufLen;
            auto *name = static_cast<char *>(malloc(len + 1));
            if (name == nullptr) {
                free(elems);
                return fail();
            }
            char *w = name;
            memcpy(w, expr, preLen);
            w += preLen;
            memset(w, '0', static_cast<size_t>(el.pad));
            w += el.pad;
            memcpy(w, digits, static_cast<size_t>(dLen));
            w += dLen;
            memcpy(w, suffix, sufLen + 1);
            (*list)[(*count)++] = name;
        }
    }
    free(elems);
    return *list;
}

char **expandCondensedGroup_(const char *expr, int *count) {
    if (count == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    if (*count == 0) {
        groupList = nullptr;
        groupCount = 0;
    }
    char **out = expandCondensedInto_(expr, &groupCount, &groupList);
    *count = groupCount;
    return out;
}

char **condensed_parser(const char *expr, int *count, int limit, int *error, int *total,
                        char ***list, int *listCount, int keep) {
    if (expr == nullptr || count == nullptr || total == nullptr || list == nullptr ||
        listCount == nullptr) {
        setRangeError(QWZE_RANGE_CONDENSED, error);
        return nullptr;
    }
    if (parseInto(expr, count, limit, error, total, list, listCount, keep))
        return *list;
    // A failure anywhere discards the whole list, earlier calls' names too.
    freeNameList(*list, *listCount);
    *list = nullptr;
    *listCount = 0;
    *count = 0;
    return nullptr;
}

char **checkCondensedHosts_(const char *expr, int *count, int limit, int *error) {
    if (count == nullptr) {
        setRangeError(QWZE_RANGE_CONDENSED, error);
        return nullptr;
    }
    if (*count == 0) {
        checkList = nullptr;
        checkCount = 0;
    }
    int total = 0;
    return condensed_parser(expr, count, limit, error, &total, &checkList, &checkCount, 1);
}

char **expandCondensedHosts_(const char *expr, int *count, int limit, int *error) {
    if (count == nullptr) {
        setRangeError(QWZE_RANGE_CONDENSED, error);
        return nullptr;
    }
    if (*count == 0) {
        expandList = nullptr;
        expandCount = 0;
    }
    int total = 0;
    return condensed_parser(expr, count, limit, error, &total, &expandList, &expandCount, 0);
}

int expandCondensedHostsMax_(const char *expr, int *count, int limit, int *error, char ***list) {
    if (count == nullptr || list == nullptr) {
        setRangeError(QWZE_RANGE_CONDENSED, error);
        return -1;
    }
    int n = countCondensedHosts_(expr, error);
    if (n < 0)
        return -1;
    if (!withinLimit(limit, n, *count, error)) {
        *count = 0;
        return -1;
    }
    if (expandCondensedInto_(expr, count, list) == nullptr) {
        setRangeError(QWZE_NO_MEM, error);
        return -1;
    }
    return 0;
}
