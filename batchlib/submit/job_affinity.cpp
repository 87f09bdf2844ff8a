#include "batchlib/submit/job_affinity.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/client/sys_mgmt_req.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_aff_records.h"
#include "batchlib/records/small_parsers.h"

namespace {

// The keywords; the index is the requirement's type.
const char *const kJobAffKeywords[] = {"attribute", "samehost", "samecu"};
constexpr int kJobAffNumKeywords = 3;
// What scanJobAffKeyword gives for a text without a keyword.
constexpr int kJobAffNoKeyword = 3;
constexpr int kJobAffNameMax = 40;  // names are shorter

// Prefix character, kind and text, one row each.
struct jobAffPrefixRow {
    char prefix;
    int kind;
    const char *text;
};
const jobAffPrefixRow kJobAffPrefixes[] = {
    {'!', JOBAFF_PREFERRED_NOT, "!"},
    {'#', JOBAFF_MANDATORY, "#"},
    {'~', JOBAFF_MANDATORY_NOT, "~"},
};

char jobAffMsg[JOBAFF_MSG_SIZE];

bool jobAffIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const jobAffPrefixRow *jobAffPrefixRowOf(char c) {
    for (const jobAffPrefixRow &row : kJobAffPrefixes)
        if (row.prefix == c)
            return &row;
    return nullptr;
}

// Kind of the character before a name or keyword: -1 for the terminator, 1
// for a character that is no prefix.
int jobAffPrefixKind(char c) {
    if (c == '\0')
        return -1;
    const jobAffPrefixRow *row = jobAffPrefixRowOf(c);
    return row != nullptr ? row->kind : JOBAFF_PREFERRED;
}

const char *jobAffPrefixText(int kind) {
    for (const jobAffPrefixRow &row : kJobAffPrefixes)
        if (row.kind == kind)
            return row.text;
    return "";
}

bool jobAffKindSelected(int kind, int selection) {
    if ((selection & 1) != 0 && (kind == JOBAFF_MANDATORY || kind == JOBAFF_MANDATORY_NOT))
        return true;
    return (selection & 2) != 0 && (kind == JOBAFF_PREFERRED || kind == JOBAFF_PREFERRED_NOT);
}

const char *jobAffSkipWhite(const char *p) {
    while (jobAffIsWhite(*p)) p++;
    return p;
}

// Steps over the keyword, white space, the "(" and white space, and cuts
// off the last character (the ")").
char *jobAffInsideParens(char *text, const char *keyword) {
    char *p = text;
    for (std::size_t n = std::strlen(keyword); n > 0 && *p != '\0'; n--) p++;
    while (jobAffIsWhite(*p)) p++;
    if (*p != '\0')
        p++;
    while (jobAffIsWhite(*p)) p++;
    const std::size_t len = std::strlen(p);
    if (len > 0)
        p[len - 1] = '\0';
    return p;
}

int isValidJobAffAttrName(const char *name) {
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return 0;
    std::size_t n = 0;
    for (const char *p = name; *p != '\0'; p++, n++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && std::strchr("=-_.", c) == nullptr)
            return 0;
    }
    if (n >= static_cast<std::size_t>(kJobAffNameMax))
        return 0;
    for (const char *kw : kJobAffKeywords)
        if (std::strcmp(name, kw) == 0)
            return 0;
    return 1;
}

// Digits, optionally "[" digits "]" at the end.
int isValidJobAffJobId(const char *text) {
    const char *p = text;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0')
        return 1;
    if (*p++ != '[' || !std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) p++;
    return p[0] == ']' && p[1] == '\0' ? 1 : 0;
}

// The type of the text's first word, kJobAffNoKeyword for a bare attribute
// list, -1 for a refused first word.
int scanJobAffKeyword(const char *text, int flags) {
    const char *p = text;
    if (jobAffPrefixRowOf(p[0]) != nullptr) {
        if (jobAffIsWhite(p[1])) {
            const char prefix[2] = {p[0], '\0'};
            jobAffSetError("Error in the \"%s\" string: Space is not allowed after \"%s\"", text,
                           prefix);
            return -1;
        }
        p++;
    }
    int type = kJobAffNoKeyword;
    for (int i = 0; i < kJobAffNumKeywords; i++) {
        if (std::strncmp(p, kJobAffKeywords[i], std::strlen(kJobAffKeywords[i])) == 0) {
            type = i;
            break;
        }
    }
    if (type == kJobAffNoKeyword)
        return type;
    p = jobAffSkipWhite(p + std::strlen(kJobAffKeywords[type]));
    if ((flags & JOBAFF_STRICT) != 0) {
        if (*p != '(') {
            if (type == JOBAFF_ATTRIBUTE)
                jobAffSetError("Error in the attributes string near \"%s\": Expecting \"%c\"",
                               kJobAffKeywords[type], '(');
            else
                jobAffSetError("Error in the \"%s\" string near \"%s\": Expecting \"%c\"",
                               kJobAffKeywords[type], kJobAffKeywords[type], '(');
            return -1;
        }
        const std::size_t len = std::strlen(text);
        if (len == 0 || text[len - 1] != ')') {
            jobAffSetError("Error in the attributes string near \"%s\": Expecting \"%c\"", p, ')');
            return -1;
        }
    }
    return type;
}

int parseJobAffAttrList(char *text, jobAffAttrList **out, int type, int flags) {
    const char *emptyMsg = "Error in the jobaff requirement: The attribute string was empty";
    if (jobAffSkipSpaces(&text) < 0) {
        jobAffSetError("%s", emptyMsg);
        return JOBAFF_SYNTAX;
    }
    if (type == JOBAFF_ATTRIBUTE) {
        text = jobAffInsideParens(text, kJobAffKeywords[JOBAFF_ATTRIBUTE]);
        if (jobAffSkipSpaces(&text) < 0) {
            jobAffSetError("%s", emptyMsg);
            return JOBAFF_SYNTAX;
        }
    }
    hTab tab{};
    h_initTab(&tab, 7);
    int rc = JOBAFF_OK;
    jobAffAttrList *list = nullptr;
    char *cursor = text;
    for (char *word = getNextWord(&cursor); word != nullptr; word = getNextWord(&cursor)) {
        const int kind = jobAffPrefixKind(word[0]);
        char *name = word;
        if (jobAffPrefixRowOf(word[0]) != nullptr) {
            name++;
            if (*name == '\0') {
                jobAffSetError(
                    "Error in the attributes string: The attribute name was empty after \"%c\"",
                    word[0]);
                rc = JOBAFF_SYNTAX;
                break;
            }
        }
        if (!isValidJobAffAttrName(name)) {
            jobAffSetError("Error in the attributes string: The attribute is not valid \"%s\"",
                           name);
            rc = JOBAFF_SYNTAX;
            break;
        }
        int isNew = 0;
        hEnt *ent = h_addEnt_(&tab, name, &isNew);
        if (ent == nullptr) {
            jobAffSetError("Memory allocation fail");
            rc = JOBAFF_NO_MEM;
            break;
        }
        if ((flags & JOBAFF_STRICT) != 0 && !isNew) {
            jobAffSetError("Error in attributes string: Duplicate attribute \"%s\"", name);
            rc = JOBAFF_SYNTAX;
            break;
        }
        ent->data = reinterpret_cast<void *>(static_cast<std::intptr_t>(intToLong(kind)));
    }
    if (rc == JOBAFF_OK && (flags & JOBAFF_RECORD) != 0) {
        list = static_cast<jobAffAttrList *>(std::calloc(1, sizeof(jobAffAttrList)));
        if (list != nullptr) {
            list->names = static_cast<char **>(std::calloc(tab.count + 1, sizeof(char *)));
            list->kinds = static_cast<int *>(std::calloc(tab.count + 1, sizeof(int)));
        }
        if (list == nullptr || list->names == nullptr || list->kinds == nullptr) {
            jobAffSetError("Memory allocation fail");
            rc = JOBAFF_NO_MEM;
        } else {
            hWalk walk{};
            for (hEnt *ent = h_iterFirst_(&tab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
                char *copy = putstr_(ent->key);
                if (copy == nullptr) {
                    jobAffSetError("Memory allocation fail");
                    rc = JOBAFF_NO_MEM;
                    break;
                }
                list->names[list->count] = copy;
                list->kinds[list->count] =
                    static_cast<int>(reinterpret_cast<std::intptr_t>(ent->data));
                list->count++;
            }
        }
    }
    h_releaseTabKeepData_(&tab);
    if (rc != JOBAFF_OK) {
        freeJobAffAttrList(list);
        list = nullptr;
    }
    if (out != nullptr)
        *out = list;
    else
        freeJobAffAttrList(list);
    return rc;
}

int parseJobAffSameJob(char *text, jobAffSameJob **out, int type, int flags) {
    const char *keyword = kJobAffKeywords[type];
    if (jobAffSkipSpaces(&text) < 0) {
        jobAffSetError("Empty \"%s\" string", keyword);
        return JOBAFF_SYNTAX;
    }
    const int kind = jobAffPrefixKind(text[0]);
    if (jobAffPrefixRowOf(text[0]) != nullptr)
        text++;
    char *idText = jobAffInsideParens(text, keyword);
    if (jobAffSkipSpaces(&idText) < 0) {
        jobAffSetError("Error in the \"%s\" string: The job ID was empty", keyword);
        return JOBAFF_SYNTAX;
    }
    const std::int64_t jobId = isValidJobAffJobId(idText) ? strToJobId(idText) : -1;
    if (jobId < 0) {
        jobAffSetError("Error in the \"%s\" string: The job ID was not valid \"%s\"", keyword,
                       idText);
        return JOBAFF_SYNTAX;
    }
    auto *data = static_cast<jobAffSameJob *>(std::calloc(1, sizeof(jobAffSameJob)));
    if (data == nullptr) {
        jobAffSetError("Memory allocation fail");
        return JOBAFF_NO_MEM;
    }
    data->jobId = jobId;
    data->kind = kind;
    if ((flags & JOBAFF_RECORD) != 0 && out != nullptr)
        *out = data;
    else
        std::free(data);
    return JOBAFF_OK;
}

// The buffer grown to hold need more characters: by the missing length plus
// 512.  False when memory runs out (the buffer is then freed).
bool jobAffReserve(char **buf, std::size_t *cap, std::size_t used, std::size_t need) {
    if (used + need + 1 <= *cap)
        return true;
    const std::size_t grown = *cap + (used + need + 1 - *cap) + 512;
    char *next = static_cast<char *>(std::realloc(*buf, grown));
    if (next == nullptr) {
        std::free(*buf);
        *buf = nullptr;
        return false;
    }
    *buf = next;
    *cap = grown;
    return true;
}

char *dumpJobAffAttrList(const jobAffAttrList *list, int selection) {
    std::size_t cap = 512;
    char *buf = static_cast<char *>(std::malloc(cap));
    if (buf == nullptr)
        return nullptr;
    std::size_t used =
        static_cast<std::size_t>(std::snprintf(buf, cap, "%s(", kJobAffKeywords[JOBAFF_ATTRIBUTE]));
    int taken = 0;
    for (int i = 0; list != nullptr && i < list->count; i++) {
        if (!jobAffKindSelected(list->kinds[i], selection))
            continue;
        const char *sep = taken > 0 ? " " : "";
        const char *prefix = jobAffPrefixText(list->kinds[i]);
        const std::size_t need =
            std::strlen(sep) + std::strlen(prefix) + std::strlen(list->names[i]);
        if (!jobAffReserve(&buf, &cap, used, need))
            return nullptr;
        used += static_cast<std::size_t>(
            std::snprintf(buf + used, cap - used, "%s%s%s", sep, prefix, list->names[i]));
        taken++;
    }
    if (taken == 0) {
        std::free(buf);
        return nullptr;
    }
    if (!jobAffReserve(&buf, &cap, used, 1))
        return nullptr;
    buf[used++] = ')';
    buf[used] = '\0';
    return buf;
}

}  // namespace

int parseJobAffReq(const char *text, jobAffReq **rec, int flags) {
    char *copy = putstr_(text != nullptr ? text : "");
    if ((flags & JOBAFF_RECORD) != 0 && rec == nullptr) {
        std::free(copy);
        return JOBAFF_NO_MEM;
    }
    auto *record = static_cast<jobAffReq *>(std::calloc(1, sizeof(jobAffReq)));
    if (copy == nullptr || record == nullptr) {
        jobAffSetError("Memory allocation fail");
        std::free(copy);
        std::free(record);
        return JOBAFF_NO_MEM;
    }
    int rc = JOBAFF_OK;
    trimSpaces(copy);
    const int type = copy[0] == '\0' ? -2 : scanJobAffKeyword(copy, flags);
    if (type == -2) {
        jobAffSetError("Error in the jobaff requirement: The jobaff requirement string was empty");
        rc = JOBAFF_SYNTAX;
    } else if (type == -1) {
        rc = JOBAFF_BAD_FIRST;
    } else if (type == JOBAFF_ATTRIBUTE || type == kJobAffNoKeyword) {
        jobAffAttrList *list = nullptr;
        rc = parseJobAffAttrList(copy, &list, type, flags);
        record->type = JOBAFF_ATTRIBUTE;
        record->data = list;
    } else {
        jobAffSameJob *data = nullptr;
        rc = parseJobAffSameJob(copy, &data, type, flags);
        record->type = type;
        record->data = data;
    }
    std::free(copy);
    if (rc != JOBAFF_OK || (flags & JOBAFF_RECORD) == 0) {
        freeJobAffReqRec(record);
        return rc;
    }
    freeJobAffReqRec(*rec);
    *rec = record;
    return JOBAFF_OK;
}

char *jobAffErrorText() {
    return jobAffMsg;
}

int jobAffSetError(const char *fmt, ...) {
    std::memset(jobAffMsg, 0, sizeof jobAffMsg);
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(jobAffMsg, sizeof jobAffMsg, fmt, ap);
    va_end(ap);
    return n;
}

char *dumpJobAffReq(const jobAffReq *rec, int selection) {
    if (rec == nullptr)
        return nullptr;
    if (rec->type == JOBAFF_ATTRIBUTE)
        return dumpJobAffAttrList(static_cast<const jobAffAttrList *>(rec->data), selection);
    if (rec->type == JOBAFF_SAMEHOST || rec->type == JOBAFF_SAMECU) {
        const auto *job = static_cast<const jobAffSameJob *>(rec->data);
        if (job == nullptr || !jobAffKindSelected(job->kind, selection))
            return nullptr;
        char *buf = static_cast<char *>(std::malloc(512));
        if (buf == nullptr)
            return nullptr;
        std::snprintf(buf, 512, "%s%s(%s)", jobAffPrefixText(job->kind), kJobAffKeywords[rec->type],
                      jobIdToStr(job->jobId));
        return buf;
    }
    logMessage(LOG_WARNING, "%s: Unsupported jobaff type <%d>.", "dumpJobAffReq()", rec->type);
    return nullptr;
}

void freeJobAffReqRec(jobAffReq *rec) {
    if (rec == nullptr)
        return;
    if (rec->type == JOBAFF_ATTRIBUTE)
        freeJobAffAttrList(static_cast<jobAffAttrList *>(rec->data));
    else
        std::free(rec->data);
    std::free(rec);
}

void freeJobAffAttrList(jobAffAttrList *list) {
    if (list == nullptr)
        return;
    if (list->names != nullptr)
        for (int i = 0; i < list->count; i++) std::free(list->names[i]);
    std::free(list->names);
    std::free(list->kinds);
    std::free(list);
}

int jobAffSkipSpaces(char **text) {
    if (text == nullptr || *text == nullptr)
        return -1;
    char *p = *text;
    while (jobAffIsWhite(*p)) *p++ = '\0';
    *text = p;
    std::size_t n = std::strlen(p);
    while (n > 0 && jobAffIsWhite(p[n - 1])) p[--n] = '\0';
    return n == 0 ? -1 : 0;
}
